// The gains that bring a first-generation engine's input to its working
// level.
#include "velmorin/core/velmorinWorkingLevel.h"

#include <algorithm>
#include <cmath>

namespace {

// A signal whose peak lies within 2^10 of the engine's scale either way
// (some -60 dB to +60 dB of full scale) is analysed as it is. Beyond that
// the floors of the analysis (some -110 dB of 16-bit full scale) reach the
// quieter half of speech's spectrum, and the squares of loud samples the
// range of single precision.
constexpr int sampleOctaves = 10;
// A spectrogram's peak lies some one octave above its signal's, in 16-bit
// values or 15 octaves below them at full scale 1: every spectrogram of a
// signal in sampleGain's range is synthesised as it is.
constexpr int spectrogramOctavesBelow = 25, spectrogramOctavesAbove = 11;
// Beyond this a power of two is no longer a normal double.
constexpr int widestExponent = 1000;

double largestMagnitude(const double *values, long count, double largest)
{
    for (long i = 0; i < count; i++) {
        const double magnitude = std::abs(values[i]);
        if (std::isfinite(magnitude)) largest = std::max(largest, magnitude);
    }
    return largest;
}

// The power of two that brings peak into [engineScale / 2, engineScale)
// when peak / engineScale lies outside [2^-below, 2^above]; 1 otherwise.
double levelGain(double peak, int below, int above)
{
    using velmorin::level::engineScale;
    if (!(peak > 0.0)) return 1.0;
    const double relative = peak / engineScale;
    if (relative >= std::ldexp(1.0, -below) && relative <= std::ldexp(1.0, above)) return 1.0;
    int exponent = 0;
    std::frexp(relative, &exponent); // relative = m 2^exponent, m in [0.5, 1)
    return std::ldexp(1.0, std::clamp(-exponent, -widestExponent, widestExponent));
}

} // namespace

double velmorin::level::sampleGain(qvDVector x, double fullScale)
{
    const double toEngine = fullScale != 0.0 && fullScale != engineScale ? engineScale / fullScale : 1.0;
    if (x == nullptr || x->length < 1) return toEngine;
    const double peak = largestMagnitude(x->data, x->length, 0.0) * std::abs(toEngine);
    return toEngine * levelGain(peak, sampleOctaves, sampleOctaves);
}

double velmorin::level::spectrogramGain(const double *const *rows, long rowCount, long cols)
{
    double peak = 0.0;
    for (long i = 0; rows != nullptr && i < rowCount; i++) peak = largestMagnitude(rows[i], cols, peak);
    return levelGain(peak, spectrogramOctavesBelow, spectrogramOctavesAbove);
}
