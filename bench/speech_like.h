#ifndef VELMORIN_BENCH_SPEECH_LIKE_H
#define VELMORIN_BENCH_SPEECH_LIKE_H

// 10 seconds of 16 kHz speech-like signal for the analysis benchmarks, the
// real-time factor timer and the choice of FFT engine.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/qvPlugin.h"
#include "signal/fft.h"
#include "vector/vector.h"

namespace speechbench {

constexpr double fs = 16000.0;
constexpr double seconds = 10.0;
constexpr double shiftMs = 5.0;

struct Speech {
    std::vector<double> samples;
    std::vector<double> f0; // one per frame, 0 where unvoiced
};

// Syllables of 250 ms: a voiced part (pulses with a drifting F0 through
// three slowly moving formants) and a short noise burst between them.
inline const Speech &speech()
{
    static const Speech s = [] {
        const long length = static_cast<long>(seconds * fs);
        const long frames = static_cast<long>(seconds * 1000.0 / shiftMs);
        Speech out{std::vector<double>(length, 0.0), std::vector<double>(frames, 0.0)};
        std::mt19937 generator(7);
        std::normal_distribution<double> noise(0.0, 0.05);
        std::vector<double> source(length, 0.0);
        double phase = 0.0;
        for (long n = 0; n < length; n++) {
            const double t = n / fs;
            const double inSyllable = std::fmod(t, 0.25);
            const double f0 = 120.0 + 30.0 * std::sin(2.0 * std::numbers::pi * 0.7 * t) - 20.0 * (t / seconds);
            if (inSyllable < 0.2) {
                phase += f0 / fs;
                if (phase >= 1.0) {
                    phase -= 1.0;
                    source[n] = std::sin(std::numbers::pi * inSyllable / 0.2);
                }
                const long frame = static_cast<long>(t * 1000.0 / shiftMs + 0.5);
                if (frame < frames) out.f0[frame] = f0;
            } else {
                source[n] = noise(generator);
            }
        }
        struct Resonator {
            double y1 = 0.0, y2 = 0.0;
        };
        Resonator formants[3];
        for (long n = 0; n < length; n++) {
            const double t = n / fs;
            const double centres[3] = {600.0 + 200.0 * std::sin(2.0 * std::numbers::pi * 1.3 * t),
                                       1500.0 + 400.0 * std::cos(2.0 * std::numbers::pi * 0.9 * t), 2600.0};
            const double bandwidths[3] = {90.0, 120.0, 180.0};
            double v = source[n];
            for (int k = 0; k < 3; k++) {
                const double r = std::exp(-std::numbers::pi * bandwidths[k] / fs);
                const double y = v + 2.0 * r * std::cos(2.0 * std::numbers::pi * centres[k] / fs) * formants[k].y1 -
                                 r * r * formants[k].y2;
                formants[k].y2 = formants[k].y1;
                formants[k].y1 = y;
                v = y;
            }
            out.samples[n] = 0.1 * v;
        }
        return out;
    }();
    return s;
}

inline qvDVector vectorOf(const std::vector<double> &values)
{
    qvDVector v = xdvalloc(static_cast<long>(values.size()));
    std::copy(values.begin(), values.end(), v->data);
    return v;
}

// Runs body once per iteration and reports the real-time factor.
template <class Body>
void timeRealTime(benchmark::State &state, Body body)
{
    double elapsed = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["rtf"] = benchmark::Counter(elapsed / seconds, benchmark::Counter::kAvgIterations);
}

enum Engine { internalFFT, fftwPlugin };

// Makes the engine the default FFT of the records made from now on; false
// when it is not available.
inline bool useEngine(Engine engine)
{
    if (engine == internalFFT) return qvSetDefaultFFTPlugin(nullptr) == 1;
#ifdef QV_FFTW_PLUGIN_DIR
    qvSetPluginSearchPath(QV_FFTW_PLUGIN_DIR);
    return qvSetDefaultFFTPlugin("fftw") == 1;
#else
    return false;
#endif
}

} // namespace speechbench

#endif
