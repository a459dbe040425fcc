// The gains that bring an engine's input to its working level.
#include "velmorin/core/velmorinWorkingLevel.h"

#include <algorithm>
#include <cmath>

namespace {

using velmorin::level::engineScale;

// A signal whose peak lies within 2^10 of the first generation's scale
// either way (some -60 dB to +60 dB of full scale) is analysed as it is.
// Beyond that the floors of the analysis (some -110 dB of 16-bit full
// scale) reach the quieter half of speech's spectrum, and the squares of
// loud samples the range of single precision.
constexpr int sampleOctaves = 10;
// A spectrogram's peak lies some one octave above its signal's, in 16-bit
// values or 15 octaves below them at full scale 1: every spectrogram of a
// signal in sampleGain's range is synthesised as it is.
constexpr int spectrogramOctavesBelow = 25, spectrogramOctavesAbove = 11;
// The loudest peak the second generation analyses as it is, in full scales.
// Where its windows reach digital silence, its spectra meet their floors
// (1e-10 before a logarithm, 2.2e-14 before a root), and there the ratio of
// a channel's spectrum to its smoothed one grows with the square of the
// level, until periodicity scores far above 1 take over the tracking's
// statistics: the speech-like signal begins to lose voicing and F0 between
// 128 and 256 full scales, and the harshest signal measured, full-scale
// square-wave bursts between stretches of digital silence, at 2.6. Every
// signal measured is analysed correctly at full scale and at twice it, and
// float files slightly over full scale are common: up to twice full scale a
// signal is analysed as it is, a louder one just below full scale.
constexpr double loudestKept = 2.0;
// Beyond this a power of two is no longer a normal double.
constexpr int widestExponent = 1000;

// The power of two that brings relative (a peak over its engine's scale)
// into [1/2, 1) when it lies outside [lowest, highest]; 1 otherwise.
double levelGain(double relative, double lowest, double highest)
{
    if (!(relative > 0.0) || (relative >= lowest && relative <= highest)) return 1.0;
    int exponent = 0;
    std::frexp(relative, &exponent); // relative = m 2^exponent, m in [0.5, 1)
    return std::ldexp(1.0, std::clamp(-exponent, -widestExponent, widestExponent));
}

double octaveBound(int octaves)
{
    return std::ldexp(1.0, octaves);
}

} // namespace

double velmorin::level::sampleGain(double peak, double fullScale)
{
    const double toEngine = fullScale != 0.0 && fullScale != engineScale ? engineScale / fullScale : 1.0;
    const double relative = peak * std::abs(toEngine) / engineScale;
    return toEngine * levelGain(relative, octaveBound(-sampleOctaves), octaveBound(sampleOctaves));
}

double velmorin::level::spectrogramGain(const double *const *rows, long rowCount, long cols)
{
    double peak = 0.0;
    for (long i = 0; rows != nullptr && i < rowCount; i++)
        peak = velmorin::level::largestMagnitude(rows[i], cols, peak);
    return levelGain(peak / engineScale, octaveBound(-spectrogramOctavesBelow), octaveBound(spectrogramOctavesAbove));
}

double velmorin::level::loudSampleGain(double peak)
{
    return levelGain(peak, 0.0, loudestKept);
}

velmorin::level::WorkingSamples::WorkingSamples(qvDVector x, double fs)
    : outlierFree_(x, fs), gain_(loudSampleGain(outlierFree_.peak()))
{
    outlierFree_.scale(gain_);
}
