#ifndef VELMORIN_WORKING_LEVEL_H
#define VELMORIN_WORKING_LEVEL_H

// The levels the engines work at. Their kernels hold absolute floors and
// thresholds set for signals of a known scale: a signal (or spectrogram) far
// from it would meet them as noise or as an overflow. Such a signal is
// analysed (or synthesised) at its engine's level and its result brought
// back by the inverse gain; gains are powers of two, so that the round trip
// is exact, and a signal already near its engine's scale is left as it is.
//
// The first generation works at 16-bit speech and brings signals from either
// side. The second works at full scale 1 and brings only loud signals down:
// its floors take a signal far below full scale as silence, which is its
// design.
#include "vector/vector.h"
#include "velmorin/core/velmorinSignalLevel.h"

namespace velmorin::level {

// The first generation's scale: 16-bit full scale.
inline constexpr double engineScale = 32768.0;

// The quietest sample the first generation's spectrogram takes for sound
// at its level, 2^-400 of a 16-bit step: below it a sample is digital
// silence. A recursive filter rings on without end through the zeros that
// follow a signal (its 70 Hz high-pass falls some 1000 dB a second), and
// after some 3 s the powers of a frame of that ringing reach the smallest
// doubles, where some bins underflow to 0 beside others that do not: the
// smoothing of such a spectrum dips below 0, and a power of it is not a
// number. A frame of samples at this level keeps its powers some 10^30
// above that.
inline constexpr double quietestSample = 0x1p-400;

// The factor that brings samples of the given full scale (0 or engineScale:
// 16-bit values already) to 16-bit values, times the power of two that
// brings peak (their largest magnitude, OutlierFreeSamples::peak) into
// [engineScale / 2, engineScale) when it lies more than 2^10 below or above
// engineScale. A peak of 0 gets the full-scale factor alone.
double sampleGain(double peak, double fullScale);

// The power of two that brings the largest finite value of an amplitude
// spectrogram (rows x cols) into [engineScale / 2, engineScale) when it lies
// outside what the analysis gives for signals within sampleGain's range,
// in 16-bit values or at full scale 1; 1 otherwise, for silence and for
// nothing. Never 0 nor infinite. Non-finite values are passed over.
double spectrogramGain(const double *const *rows, long rowCount, long cols);

// The second generation's gain for samples at full scale 1 whose largest
// magnitude is peak: the power of two that brings the peak into [1/2, 1)
// when it is above twice full scale; 1 for every other signal, quiet ones
// included.
double loudSampleGain(double peak);

// The samples a second-generation analysis reads: x (at rate fs) with its
// outliers set aside (velmorin/core/velmorinSignalLevel.h), times
// loudSampleGain of their peak. x itself when it has no outliers and that
// gain is 1; else a copy, which this owns.
class WorkingSamples {
public:
    WorkingSamples(qvDVector x, double fs);

    // Null when x is, or when the copy could not be made.
    qvDVector samples() const { return outlierFree_.samples(); }
    double gain() const { return gain_; }

private:
    OutlierFreeSamples outlierFree_;
    double gain_;
};

} // namespace velmorin::level

#endif
