#ifndef VELMORIN_WORKING_LEVEL_H
#define VELMORIN_WORKING_LEVEL_H

// The level the first-generation engine works at. Its kernels hold absolute
// floors and thresholds set for 16-bit speech: a signal (or spectrogram)
// many octaves below or above that level would meet them as noise or as an
// overflow. Such a signal is analysed (or synthesised) at the level of
// 16-bit speech and its result brought back by the inverse gain; gains are
// powers of two, so that the round trip is exact, and a signal already near
// its engine's scale is left as it is.
#include "vector/vector.h"

namespace velmorin::level {

// The engine's scale: 16-bit full scale.
inline constexpr double engineScale = 32768.0;

// The factor that brings samples of the given full scale (0 or engineScale:
// 16-bit values already) to 16-bit values, times the power of two that
// brings their largest finite magnitude into [engineScale / 2, engineScale)
// when it lies more than 2^10 below or above engineScale. Silence, an
// empty or a missing vector get the full-scale factor alone.
double sampleGain(qvDVector x, double fullScale);

// The power of two that brings the largest finite value of an amplitude
// spectrogram (rows x cols) into [engineScale / 2, engineScale) when it lies
// outside what the analysis gives for signals within sampleGain's range,
// in 16-bit values or at full scale 1; 1 otherwise, for silence and for
// nothing. Never 0 nor infinite. Non-finite values are passed over.
double spectrogramGain(const double *const *rows, long rowCount, long cols);

} // namespace velmorin::level

#endif
