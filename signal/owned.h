#ifndef QV_SIGNAL_OWNED_H
#define QV_SIGNAL_OWNED_H

// Owning handles of FFT records, beside those of vectors: the record goes
// back through qvFreeFFT when the handle goes, on every path.
#include <memory>

#include "signal/fftRecord.h"
#include "vector/vowned.h"

namespace qv {

struct FFTFree {
    void operator()(qvFFTRec *rec) const { qvFreeFFT(rec); }
};

using OwnedFFT = std::unique_ptr<qvFFTRec, FFTFree>;

} // namespace qv

#endif
