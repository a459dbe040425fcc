#ifndef QV_FILTER_H
#define QV_FILTER_H

// Filtering and resampling: FFT (overlap-add) and direct convolution, FIR
// design by windows, IIR design and filtering (also zero-phase), table
// interpolation and cubic splines, up- and down-sampling, decimation,
// sampling-rate conversion, and Kaiser windows with their parameter
// estimates.
//
// Frequencies are normalised to the Nyquist frequency (1 is half the
// sampling rate); filtering operations take the filter first and the signal
// second. The operations read and write the host arrays of their vectors (a
// vector whose elements a vector plug-in holds is synchronised by the
// caller), except the in-place Kaiser windows, which follow the vector
// plug-in rule.

#include "signal/convolve.h"
#include "signal/decimate.h"
#include "signal/firDesign.h"
#include "signal/iirDesign.h"
#include "signal/iirFilter.h"
#include "signal/interpolate.h"
#include "signal/kaiser.h"
#include "signal/polyphase.h"
#include "signal/resample.h"
#include "signal/spline.h"

#endif
