#ifndef QV_TESTS_SPOILED_SIGNALS_H
#define QV_TESTS_SPOILED_SIGNALS_H

// Signals for the tests of a signal's level and its outliers, the same for
// every run: the speech-like signal at a peak of 0.5, faint noise, clicks
// and impulses laid on a signal, sounds (decaying noise, as a clap, a knock
// or a plosive) laid in one, and speech with pauses.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/support/speechLike.h"

namespace qvtest {

inline double peakOf(const std::vector<double> &x)
{
    double peak = 0.0;
    for (double v : x) peak = std::max(peak, std::abs(v));
    return peak;
}

// The speech-like signal with its peak at 0.5.
inline std::vector<double> speechAtHalf(double seconds)
{
    std::vector<double> x = speechLike(seconds).samples;
    const double peak = peakOf(x);
    for (double &v : x) v *= 0.5 / peak;
    return x;
}

// Uniform noise of the peak given (nearly), seeded by state.
inline std::vector<double> steadyNoise(double seconds, double peak, double rate = speechRate, unsigned state = 1)
{
    std::vector<double> x(static_cast<size_t>(seconds * rate));
    for (double &v : x) {
        state = state * 1664525u + 1013904223u;
        v = peak * (2.0 * (state >> 8) / double(1u << 24) - 1.0);
    }
    return x;
}

// A 16-bit file's dither: samples of -1, 0 and 1 (of 32768) drawn evenly,
// seeded by state.
inline std::vector<double> lsbDither(double seconds, double rate = speechRate, unsigned state = 1)
{
    std::vector<double> x = steadyNoise(seconds, 1.5, rate, state);
    for (double &v : x) v = static_cast<double>(std::lround(v)) / 32768.0;
    return x;
}

// The places of count samples spread evenly over length, the first at
// start.
inline std::vector<long> evenly(long count, long length, long start = 80)
{
    std::vector<long> at;
    for (long k = 0; k < count; k++) at.push_back(start + k * (length - start) / count);
    return at;
}

// The places of about a share of length samples, drawn at random.
inline std::vector<long> drawn(double share, long length)
{
    std::vector<long> at;
    unsigned state = 7;
    const auto every = static_cast<unsigned>(std::lround(1.0 / share));
    for (long i = 0; i < length; i++) {
        state = state * 1664525u + 1013904223u;
        if ((state >> 8) % every == 0) at.push_back(i);
    }
    return at;
}

// x with the samples at the places given set to height, their signs
// alternating.
inline std::vector<double> withImpulses(std::vector<double> x, const std::vector<long> &at, double height)
{
    double sign = 1.0;
    for (const long i : at) {
        x[static_cast<size_t>(i)] = sign * height;
        sign = -sign;
    }
    return x;
}

// x with a sound of ms milliseconds from sample at: noise that starts at
// once and decays by 26 dB, its peak given.
inline std::vector<double> withSound(std::vector<double> x, long at, double ms, double peak, double rate = speechRate)
{
    std::vector<double> sound = steadyNoise(ms / 1000.0, 1.0, rate, 99);
    const auto length = static_cast<double>(sound.size());
    for (size_t i = 0; i < sound.size(); i++) sound[i] *= std::exp(-3.0 * static_cast<double>(i) / length);
    const double top = peakOf(sound);
    for (size_t i = 0; i < sound.size(); i++) x[static_cast<size_t>(at) + i] += peak * sound[i] / top;
    return x;
}

// Three stretches of 0.3 s of speech, each followed by the pause given.
inline std::vector<double> withPauses(const std::vector<double> &pause)
{
    const std::vector<double> words = speechAtHalf(0.9);
    const long part = static_cast<long>(words.size() / 3);
    std::vector<double> x;
    for (long k = 0; k < 3; k++) {
        x.insert(x.end(), words.begin() + k * part, words.begin() + (k + 1) * part);
        x.insert(x.end(), pause.begin(), pause.end());
    }
    return x;
}

// A pause of 0.6 s: a breath or a noise swell whose peak lies depth dB
// below the speech's 0.5, over a floor floorDepth dB below it.
inline std::vector<double> breathPause(double depth, double floorDepth)
{
    std::vector<double> x = steadyNoise(0.6, 0.5 * std::pow(10.0, -depth / 20.0), speechRate, 5);
    const std::vector<double> floor = steadyNoise(0.6, 0.5 * std::pow(10.0, -floorDepth / 20.0), speechRate, 11);
    const double middle = static_cast<double>(x.size()) / 2.0;
    for (size_t i = 0; i < x.size(); i++) {
        const double from = (static_cast<double>(i) - middle) / (middle / 3.0);
        x[i] = x[i] * std::exp(-from * from) + floor[i];
    }
    return x;
}

} // namespace qvtest

#endif
