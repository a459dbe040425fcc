#ifndef QV_FILTER_DEFS_H
#define QV_FILTER_DEFS_H

// Helpers shared by the filter sources.

#include <algorithm>
#include <memory>

#include "signal/fftRecord.h"
#include "vector/vector.h"

namespace qvfilter {

// A new vector of max(length, 0) zeros, complex when asked; null when
// memory runs short.
inline qvDVector zeros(long length, bool complex)
{
    qvDVector v = complex ? xdvrialloc(length) : xdvalloc(length);
    if (v == nullptr) return nullptr;
    std::fill_n(v->data, v->length, 0.0);
    if (complex) std::fill_n(v->imag, v->length, 0.0);
    return v;
}

inline bool isComplex(const _qvDVector *x)
{
    return x->imag != nullptr;
}

struct VectorFree {
    void operator()(qvDVector v) const { xdvfree(v); }
};
using VectorPtr = std::unique_ptr<_qvDVector, VectorFree>;

struct FFTFree {
    void operator()(qvFFTRec *rec) const { qvFreeFFT(rec); }
};
using FFTPtr = std::unique_ptr<qvFFTRec, FFTFree>;

} // namespace qvfilter

#endif
