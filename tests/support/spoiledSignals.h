#ifndef QV_TESTS_SPOILED_SIGNALS_H
#define QV_TESTS_SPOILED_SIGNALS_H

// Signals for the tests of a signal's level and its outliers, the same for
// every run: the speech-like signal at a peak of 0.5 and as a quiet 16-bit
// recording, faint noise and a 16-bit file's dither, clicks and impulses
// laid on a signal, pulse trains and pulse waves laid on a floor, sounds
// (decaying noise, as a clap, a knock or a plosive) laid in one, and speech
// with pauses.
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

// The speech-like signal of a quiet 16-bit recording: its peak 46 dB below
// full scale, in steps of 1 / 32768.
inline std::vector<double> quietSpeech(double seconds)
{
    std::vector<double> x = speechAtHalf(seconds);
    const double gain = 2.0 * std::pow(10.0, -46.0 / 20.0);
    for (double &v : x) v = std::round(v * gain * 32768.0) / 32768.0;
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

// A 16-bit file's dither: a step of 1 / 32768 up, down or none, each drawn
// a third of the time, seeded by state.
inline std::vector<double> dither(double seconds, double rate = speechRate, unsigned state = 3)
{
    std::vector<double> x(static_cast<size_t>(seconds * rate));
    for (double &v : x) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<double>(static_cast<int>((state >> 8) % 3) - 1) / 32768.0;
    }
    return x;
}

// The pulses of a voice's test signal: an F0 gliding from lowF0 to highF0,
// each period off by up to a share jitter of it either way at random, the
// signs all positive or alternating, the heights all 0.5 or drawn from 0.2
// to 0.5, each pulse width samples wide (a pulse wave when it is more than
// one).
struct Pulses {
    double jitter = 0.0;
    bool alternating = false;
    bool varying = false;
    long width = 1;
    double lowF0 = 60.0, highF0 = 100.0;
};

// floor (at rate) with the pulses laid on it, from its fifth millisecond.
inline std::vector<double> withPulseTrain(std::vector<double> floor, const Pulses &p, double rate = speechRate)
{
    unsigned state = 17;
    const auto drawn = [&state] { // evenly in [0, 1)
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / double(1u << 24);
    };
    const auto length = static_cast<double>(floor.size());
    double sign = 1.0;
    for (double t = 0.005 * rate; t + static_cast<double>(p.width) < length;) {
        const double height = p.varying ? 0.2 + 0.3 * drawn() : 0.5;
        for (long k = 0; k < p.width; k++) floor[static_cast<size_t>(t) + static_cast<size_t>(k)] = sign * height;
        if (p.alternating) sign = -sign;
        const double f0 = p.lowF0 + (p.highF0 - p.lowF0) * t / length;
        t += rate / f0 * (1.0 + p.jitter * (2.0 * drawn() - 1.0));
    }
    return floor;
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
