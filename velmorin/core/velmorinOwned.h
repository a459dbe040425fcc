#ifndef VELMORIN_OWNED_H
#define VELMORIN_OWNED_H

// Owning handles of the library's records for the engine's sources and the
// tool: the record is freed with its free function when the handle goes, on
// every path.
#include <algorithm>
#include <memory>

#include "matrix/matrix.h"
#include "signal/fft.h"
#include "vector/vector.h"

namespace velmorin {

struct OwnedFree {
    void operator()(qvDVector v) const { xdvfree(v); }
    void operator()(qvLVector v) const { xlvfree(v); }
    void operator()(qvDVectors v) const { xdvsfree(v); }
    void operator()(qvDMatrix m) const { xdmfree(m); }
    void operator()(qvFFTRec *rec) const { qvFreeFFT(rec); }
};

using OwnedVector = std::unique_ptr<_qvDVector, OwnedFree>;
using OwnedLongVector = std::unique_ptr<_qvLVector, OwnedFree>;
using OwnedVectors = std::unique_ptr<_qvDVectors, OwnedFree>;
using OwnedMatrix = std::unique_ptr<_qvDMatrix, OwnedFree>;
using OwnedFFT = std::unique_ptr<qvFFTRec, OwnedFree>;

// New vectors of n zeros, real or complex.
inline qvDVector zeros(long n)
{
    qvDVector v = xdvalloc(n);
    std::fill_n(v->data, n, 0.0);
    return v;
}

inline qvDVector complexZeros(long n)
{
    qvDVector v = xdvrialloc(n);
    std::fill_n(v->data, n, 0.0);
    std::fill_n(v->imag, n, 0.0);
    return v;
}

} // namespace velmorin

#endif
