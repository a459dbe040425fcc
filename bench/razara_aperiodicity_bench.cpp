// The first-generation aperiodicity methods (the oldest, Part4, and the ERB
// method) on the benchmarks' 10 s speech-like signal with its own F0 at the
// tool's 1 ms F0 shift, beside the second-generation sigmoid aperiodicity
// of the default road on the same F0. The aperiodicity shift is 1 ms (the
// F0 grid, like the second generation) or the tool's default 5 ms. The
// counter "rtf" is the real-time factor: processing time over signal time.
#include <algorithm>

#include <benchmark/benchmark.h>

#include "bench/road_aperiodicity_step.h"
#include "bench/speech_like.h"
#include "velmorin/velmorinAperiodicity.h"

namespace {

using namespace speechbench;

constexpr double f0ShiftMs = 1.0;
constexpr long bins = 513; // the tool's 1024-point FFT

// The signal with its F0 (each 5 ms value held over its own ms), a
// periodicity level and the voicing, made once.
struct Input {
    qvDVector x = vectorOf(speech().samples);
    qvDVector f0 = nullptr, level = nullptr, vuv = nullptr;
    Input()
    {
        const std::vector<double> &track = speech().f0;
        const long perFrame = static_cast<long>(qvtest::speechShiftMs / f0ShiftMs);
        const long frames = static_cast<long>(track.size()) * perFrame;
        f0 = xdvalloc(frames);
        level = xdvalloc(frames);
        vuv = xdvalloc(frames);
        for (long i = 0; i < frames; i++) {
            const long source = std::min((i + perFrame / 2) / perFrame, static_cast<long>(track.size()) - 1);
            f0->data[i] = track[static_cast<size_t>(source)];
            vuv->data[i] = f0->data[i] > 0.0 ? 1.0 : 0.0;
            level->data[i] = f0->data[i] > 0.0 ? 0.9 : 0.1;
        }
    }
    ~Input()
    {
        xdvfree(x);
        xdvfree(f0);
        xdvfree(level);
        xdvfree(vuv);
    }
};

const Input &input()
{
    static const Input in;
    return in;
}

template <class Step>
void timeStep(benchmark::State &state, Step step)
{
    const Input &in = input();
    timeRealTime(state, [&] {
        qvDMatrix ap = step(in);
        benchmark::DoNotOptimize(ap->data[0][0]);
        xdmfree(ap);
    });
}

void RazaraApPart4(benchmark::State &state)
{
    const double apShiftMs = static_cast<double>(state.range(0));
    timeStep(state, [&](const Input &in) {
        return xvelmorinAperiodicPart4(in.x, in.f0, 1.0, f0ShiftMs, apShiftMs, fs, bins, nullptr, nullptr);
    });
}
BENCHMARK(RazaraApPart4)->ArgName("apshift")->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void RazaraApERB2(benchmark::State &state)
{
    const double apShiftMs = static_cast<double>(state.range(0));
    timeStep(state, [&](const Input &in) {
        return xvelmorinAperiodicPartERB2(in.x, in.f0, in.level, 1.0, f0ShiftMs, apShiftMs, fs, bins, nullptr, nullptr);
    });
}
BENCHMARK(RazaraApERB2)->ArgName("apshift")->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The second generation's step on the same F0, for the ratio.
void RazaraApRoadSigmoid(benchmark::State &state)
{
    timeStep(state,
             [](const Input &in) { return roadbench::roadAperiodicity(in.x, in.f0, in.level, in.vuv, f0ShiftMs, fs); });
}
BENCHMARK(RazaraApRoadSigmoid)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
