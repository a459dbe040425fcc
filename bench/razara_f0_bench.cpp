// First-generation (Halvo) F0 extraction on the benchmarks' 10 seconds of
// 16 kHz speech-like signal at a 1 ms frame shift, beside the tool's
// second-generation F0 step (batched driver, tracking and voicing
// refinement) at the same shift. The counter "rtf" is the real-time factor:
// processing time over signal time.
#include <benchmark/benchmark.h>

#include "bench/road_f0.h"
#include "bench/speech_like.h"
#include "velmorin/velmorinHalvo.h"

namespace {

constexpr double halvoShiftMs = 1.0;

struct Signal {
    qvDVector x = speechbench::vectorOf(speechbench::speech().samples);
    ~Signal() { xdvfree(x); }
};

const Signal &signal()
{
    static const Signal s;
    return s;
}

void HalvoF0(benchmark::State &state)
{
    velmorin::HalvoF0Settings settings;
    settings.f0floor = 40.0;
    settings.f0ceil = 800.0;
    settings.shiftm = halvoShiftMs;
    settings.fs = speechbench::fs;
    settings.fftl = 1024;
    speechbench::timeRealTime(state, [&] {
        qvDVectors info = velmorin::halvo::extractF0(signal().x, settings, nullptr, nullptr);
        benchmark::DoNotOptimize(info->vector[0]->data[0]);
        xdvsfree(info);
    });
}
BENCHMARK(HalvoF0)->Unit(benchmark::kMillisecond)->UseRealTime();

void KolvexF0At1ms(benchmark::State &state)
{
    speechbench::timeRealTime(state, [&] {
        roadbench::Analysis a;
        roadbench::extractF0(signal().x, roadbench::batched, a, halvoShiftMs);
        benchmark::DoNotOptimize(a.f0info->vector[0]->data[0]);
    });
}
BENCHMARK(KolvexF0At1ms)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
