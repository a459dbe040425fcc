#ifndef VELMORIN_LIMITS_H
#define VELMORIN_LIMITS_H

// The values the engine's callers take from outside (the tool's options and
// files, the API's configurations and calls) before they reach the engine,
// and the memory the first-generation F0 analysis needs: one definition
// each, checked by the tool and the API in their own words. Beyond them a
// value reaches a float-to-integer conversion, an allocation the process
// cannot have, or a kernel's loop without end.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "signal/decimate.h"

namespace velmorin::limits {

// Sampling frequencies, Hz.
inline constexpr double lowestRate = 1.0, highestRate = 1e6;
// The largest factor an analysis decimates by: from the highest rate to
// the lowest. A larger one leaves no rate the engine takes, and may not fit
// in a long.
inline constexpr double largestDecimation = highestRate / lowestRate;
// The longest frame shift and frame length, ms.
inline constexpr double longestFrameMs = 1000.0;
// The longest FFT: a second of the highest sampling frequency.
inline constexpr long longestFFT = 1L << 20;
// The longest FFT length a caller may set at a sampling frequency: that of
// the longest frame (a second) at that rate, at least 2. A longer one only
// pads every frame with zeros while the analysis's time and memory grow
// with it.
inline long longestFFTAt(double rate)
{
    const double frame = std::ceil(rate * longestFrameMs / 1000.0);
    long length = 2;
    while (length < frame && length < longestFFT) length *= 2;
    return length;
}
// The length of voice the F0 analysis needs to find its pitch, ms. On a
// steady vowel at 16 kHz the default engine finds one of 80 Hz from 43 ms
// on (48 ms at 8 kHz), one of 120 Hz from 38 ms and one of 200 Hz from 32
// ms; the other engines need as much or less, but for the first
// generation's 80 Hz (52 ms). Every input of a sample or more is analysed;
// a shorter one in which no frame is voiced is said to be too short to
// find a pitch.
inline constexpr double shortestPitchMs = 45.0;
// The largest sample magnitude the analysis takes, in full scales: it sums
// squares of samples, which overflow from some 1e150 on.
inline constexpr double largestSample = 1e100;
// Conversion factors (pitch, frequency axis, time axis, group delay): a
// hundredfold change is beyond any voice, and beyond it sizes and periods
// run away.
inline constexpr double lowestFactor = 0.01, highestFactor = 100.0;
// F0 limits and values, Hz: from below any voice (the F0 and spectrogram
// windows grow as the floor falls) to far above any voice.
inline constexpr double lowestF0 = 10.0, highestF0 = 100000.0;
// The lowest F0 a synthesis places pulses by: the lowest floor at the
// lowest pitch factor, a period of 10 s. An F0 file or an API caller may
// give any F0 above 0, and a far longer period is a noise excitation no
// memory holds (10^13 samples at 1e-9 Hz) and a phase step that rounds to
// nothing.
inline constexpr double lowestSynthesisF0 = lowestF0 * lowestFactor;
// The F0 an analysis reports for a measure f0 against its floor and
// ceiling: a voice at a bound is measured a little past it (the channels'
// top lies at or just above the ceiling, and the refinement reads the
// harmonics to a fraction of a percent), so a measure within a hundredth
// of a bound is held to it; one further out is no voice the analysis was
// asked for (0).
inline constexpr double rangeTolerance = 0.01;
inline double f0HeldWithin(double f0, double f0floor, double f0ceil)
{
    if (f0 >= f0floor && f0 <= f0ceil) return f0;
    if (f0 > f0ceil && f0 <= f0ceil * (1.0 + rangeTolerance)) return f0ceil;
    if (f0 < f0floor && f0 >= f0floor / (1.0 + rangeTolerance)) return f0floor;
    return 0.0;
}
// Second-generation settings: window lengths in periods of the lowest F0
// (defaults 4 and 2.5); channels an octave (48 is one every quarter
// semitone, each an analysis of its own); harmonics; F0 candidates a
// frame; lags on each side of a period in the aperiodicity's predictor
// (each adds four columns to a system solved every frame).
inline constexpr double longestWindowPeriods = 20.0;
inline constexpr long mostChannelsPerOctave = 48, mostHarmonics = 100, mostCandidates = 100, mostSideLags = 10;
// The spectrogram's window factor (its segments span that many periods of
// the F0) and the Kevrani smoothing's coefficient q, which weighs the
// spectrum at -f0, 0 and +f0 by q, 1 - 2q and q: the finest ripple across
// harmonics passes with the gain 1 - 4q. Measured on speech-like signals,
// windows shorter than 0.01 periods fall silent (at 16 kHz -50 dB at 0.005,
// nothing at 0.002).
inline constexpr double shortestSpectrogramWindowPeriods = 0.01;
// The Kevrani coefficient, judged where the smoothing is on (off, it
// decides nothing), keeps a resynthesis's level and peak by one criterion
// (bench/kevrani_bench.cpp): the speech-like signal at half full scale, at
// 8, 16 and 48 kHz, analysed and resynthesised by the engines whose
// smoothing it is (9, 1002 and 1004) with the noise of four seeds, lies
// within 3 dB of its level at the default coefficient -0.09 and no sample
// reaches the peak limit. That holds from -0.37 to 1.45; at -0.3 the output
// lies 2.0 to 2.1 dB above the default's with peaks of 0.62 at most, at
// 1.4 0.7 dB below to 0.4 dB above with peaks of 0.69. Past them it grows
// louder (+3.1 to +3.4 dB at -0.4; +4.3 to +4.8 dB with peaks of 1.2 at
// -0.5) or runs to full scale (peaks of 1.3 at 1.5, of 60 at 2). Engine 8
// smooths so only under the later engines' settings (-kv 8 without -kdef):
// there the output lies up to 3.1 dB below the default's at 0.5 and meets
// the peak limit from 1.2.
inline constexpr double lowestKevraniCoefficient = -0.3, highestKevraniCoefficient = 1.4;
// The sample widths a synthesised wave is written with, in bits, as the
// audio plug-ins count them: integers of 8, 16, 24 and 32 bits, 33 for
// 32-bit floating point and 64 for double.
inline constexpr int writableSampleBits[] = {8, 16, 24, 32, 33, 64};
inline bool writableBits(double bits)
{
    return std::find(std::begin(writableSampleBits), std::end(writableSampleBits), bits) !=
           std::end(writableSampleBits);
}

// The factor an analysis decimates a signal at fs by, towards the rate it
// runs at: floor(fs / rate), or, where that one does not decimate intact (a
// prime above 60, such as 101 at 606 kHz towards 6 kHz), the nearest
// smaller one that does (qvIntactDecimationFactor), so that the analysis
// runs at or a little above that rate. 0 when fs is not from 1 to a
// million times the rate (or either is not a number).
inline long decimationFactor(double fs, double rate)
{
    const double factor = std::floor(fs / rate);
    if (!(factor >= 1.0 && factor <= largestDecimation)) return 0;
    return qvIntactDecimationFactor(static_cast<long>(factor));
}

// The bytes of the first generation's wavelet analysis of `samples` at fs
// between the F0 limits on `workers` threads: two real maps (the
// instantaneous frequency and the noise level) of 24 channels an octave by
// the samples decimated to some six times the F0 ceiling, and each worker's
// transform of a channel, some four times those samples. The decimation
// takes an intact factor as the analysis does, asked for by the ceiling
// rather than the top channel at or below it: at most the analysis's
// factor (or 1 where there is none), so the estimate counts its samples or
// more.
inline double firstGenerationF0Bytes(double samples, double fs, double f0floor, double f0ceil, double workers)
{
    const double channels = std::ceil(std::log2(f0ceil / f0floor) * 24.0);
    const double decimation = 3.0 * static_cast<double>(std::max(1L, decimationFactor(fs, 6.3 * f0ceil)));
    return (2.0 * channels + 4.0 * workers) * (samples / decimation) * static_cast<double>(sizeof(double));
}

} // namespace velmorin::limits

#endif
