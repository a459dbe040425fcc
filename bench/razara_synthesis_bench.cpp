// Graded-excitation synthesis (the later variant and Lx1_r, without and
// with a time map 1.5 times as long, and the map itself) beside the
// second-generation synthesis as the tool's default road calls it, on the
// benchmarks' 10 seconds of speech-like signal at the tool's 1 ms frame
// shift. The analysis is the second generation's spectrogram and sigmoid
// aperiodicity on the signal's own F0, made once; the graded excitation
// reads the aperiodicity in dB as the tool converts it. The counter "rtf"
// is the real-time factor: processing time over input signal time.
#include <algorithm>
#include <cmath>

#include <benchmark/benchmark.h>

#include "bench/road_aperiodicity_step.h"
#include "bench/road_spectrogram_step.h"
#include "bench/road_synthesis_step.h"
#include "bench/speech_like.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinSynth.h"

namespace {

using namespace speechbench;

constexpr double shift = 1.0; // ms
constexpr long fftLength = 1024;
constexpr double stretch = 1.5;

// The signal's F0 (given every 5 ms) on the 1 ms grid, its voicing, and the
// analysis made from them.
struct Analysis {
    qvDVector x = vectorOf(speech().samples);
    qvDVector f0 = nullptr;
    qvDVector vuv = nullptr;
    qvDVector level = nullptr;
    qvDMatrix sgram = nullptr;
    qvDMatrix sigmoidAp = nullptr;
    qvDMatrix apDB = nullptr;
    qvDVector map = nullptr;

    Analysis()
    {
        const std::vector<double> &coarse = speech().f0;
        const long frames = static_cast<long>(static_cast<double>(x->length) / (shift / 1000.0 * fs)) + 1;
        const double ratio = shift / shiftMs;
        f0 = xdvalloc(frames);
        vuv = xdvalloc(frames);
        level = xdvalloc(frames);
        for (long j = 0; j < frames; j++) {
            const auto k =
                std::min(static_cast<size_t>(std::lround(static_cast<double>(j) * ratio)), coarse.size() - 1);
            f0->data[j] = coarse[k];
            vuv->data[j] = coarse[k] > 0.0 ? 1.0 : 0.0;
            level->data[j] = coarse[k] > 0.0 ? 0.9 : 0.1;
        }
        sgram = roadbench::roadSpectrogram(x, f0, shift);
        sigmoidAp = roadbench::roadAperiodicity(x, f0, level, vuv, shift, fs);
        apDB = xvelmorinSigmoidToAperiodicity(sigmoidAp, 0.0, 1.0, 2.0, fs, fftLength, 0);
        map = xvelmorinMakeImap(sgram, shift, 70.0, 5.0, stretch, fs);
    }
    ~Analysis()
    {
        for (qvDVector v : {x, f0, vuv, level, map}) xdvfree(v);
        for (qvDMatrix m : {sgram, sigmoidAp, apDB}) xdmfree(m);
    }
};

const Analysis &analysis()
{
    static const Analysis a;
    return a;
}

qvDVector graded(const Analysis &a, qvDVector map, bool lx1)
{
    return xvelmorinSynthTB07ca(a.sgram, a.f0, a.apDB, map, 1.0, 1.0, map != nullptr ? stretch : 1.0, 70.0, 0.5, 4000.0,
                                0.2, shift, fs, 1, 0, 1, 0, lx1 ? 1 : 0, nullptr, nullptr);
}

void SynthesisGraded(benchmark::State &state)
{
    const Analysis &a = analysis();
    const bool withMap = state.range(0) != 0;
    if (withMap && a.map == nullptr) {
        state.SkipWithError("no time map for this signal");
        return;
    }
    timeRealTime(state, [&] {
        qvDVector y = graded(a, withMap ? a.map : nullptr, state.range(1) != 0);
        benchmark::DoNotOptimize(y->data[0]);
        xdvfree(y);
    });
}
BENCHMARK(SynthesisGraded)
    ->ArgNames({"map", "lx1"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void SynthesisTimeMap(benchmark::State &state)
{
    const Analysis &a = analysis();
    timeRealTime(state, [&] {
        qvDVector map = xvelmorinMakeImap(a.sgram, shift, 70.0, 5.0, stretch, fs);
        benchmark::DoNotOptimize(map);
        xdvfree(map);
    });
}
BENCHMARK(SynthesisTimeMap)->Unit(benchmark::kMillisecond)->UseRealTime();

void SynthesisSecondGeneration(benchmark::State &state)
{
    const Analysis &a = analysis();
    timeRealTime(state, [&] {
        qvDVector y = roadbench::synthesise(a.f0, a.vuv, a.sigmoidAp, a.sgram, shift, fs);
        benchmark::DoNotOptimize(y->data[0]);
        xdvfree(y);
    });
}
BENCHMARK(SynthesisSecondGeneration)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
