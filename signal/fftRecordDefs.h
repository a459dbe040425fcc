#ifndef QV_FFT_RECORD_DEFS_H
#define QV_FFT_RECORD_DEFS_H

// The inside of an FFT record, shared by the signal library's sources.

#include <memory>

#include "signal/fftKernel.h"
#include "signal/fftRecord.h"

struct qvFFTRec {
    int order = 0;
    int batch = 1;
    int fftl = 1;
    int precision = 0;
    int support_batch = 0;
    int internal = 0;
    // The internal FFT's tables for the current order.
    std::unique_ptr<qvfft::Tables> tables;
};

#endif
