#ifndef VELMORIN_BENCH_SPEECH_LIKE_H
#define VELMORIN_BENCH_SPEECH_LIKE_H

// 10 seconds of 16 kHz speech-like signal for the analysis benchmarks, the
// real-time factor timer and the choice of FFT engine.
#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/qvPlugin.h"
#include "signal/fft.h"
#include "tests/support/speechLike.h"
#include "vector/vector.h"

namespace speechbench {

constexpr double fs = qvtest::speechRate;
constexpr double seconds = 10.0;
constexpr double shiftMs = qvtest::speechShiftMs;

// The benchmarks' 10 seconds of the shared speech-like signal, made once.
inline const qvtest::SpeechLike &speech()
{
    static const qvtest::SpeechLike s = qvtest::speechLike(seconds);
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
