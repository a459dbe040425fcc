#ifndef QV_FFT_H
#define QV_FFT_H

// FFT records, transforms of arrays and the spectral conversions.
#include "signal/fftAlloc.h"
#include "signal/fftArray.h"
#include "signal/fftBatch.h"
#include "signal/fftBlock.h"
#include "signal/fftPlugin.h"
#include "signal/fftRecord.h"
#include "signal/fftVector.h"
#include "signal/shift.h"
#include "signal/spectrum.h"

#endif
