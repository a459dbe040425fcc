// The whole default road of the tool (engine Exp4Test) on 10 seconds of
// 16 kHz speech-like signal, step by step: F0 with tracking and voicing
// refinement (serial, batched, and batched with a thread per channel), the
// spectrogram, the sigmoid aperiodicity and the synthesis. The counter
// "rtf" is the real-time factor: processing time over signal time.
#include <benchmark/benchmark.h>

#include "bench/road_aperiodicity_step.h"
#include "bench/road_f0.h"
#include "bench/road_spectrogram_step.h"
#include "bench/road_synthesis_step.h"
#include "bench/speech_like.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinHalvo.h"
#include "velmorin/velmorinSynth.h"

namespace {

using namespace speechbench;
using namespace roadbench;

qvDMatrix spectrogram(qvDVector x, const Analysis &a)
{
    return roadSpectrogram(x, a.f0info->vector[0], shiftMs);
}

qvDMatrix aperiodicity(qvDVector x, const Analysis &a)
{
    return roadbench::roadAperiodicity(x, a.f0info->vector[2], a.f0info->vector[1], a.vuv, shiftMs, fs);
}

// The analysis every step after F0 starts from, made once.
struct Road {
    qvDVector x = vectorOf(speech().samples);
    Analysis analysis;
    qvDMatrix sgram = nullptr;
    qvDMatrix ap = nullptr;
    Road()
    {
        extractF0(x, batched, analysis);
        sgram = spectrogram(x, analysis);
        ap = aperiodicity(x, analysis);
    }
    ~Road()
    {
        xdvfree(x);
        xdmfree(sgram);
        xdmfree(ap);
    }
};

const Road &road()
{
    static const Road r;
    return r;
}

void F0(benchmark::State &state)
{
    const Road &r = road();
    const auto driver = static_cast<F0Driver>(state.range(0));
    timeRealTime(state, [&] {
        Analysis a;
        extractF0(r.x, driver, a);
        benchmark::DoNotOptimize(a.f0info->vector[0]->data[0]);
    });
}
BENCHMARK(F0)
    ->ArgName("driver")
    ->Arg(serial)
    ->Arg(batched)
    ->Arg(threaded)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void Spectrogram(benchmark::State &state)
{
    const Road &r = road();
    timeRealTime(state, [&] {
        qvDMatrix m = spectrogram(r.x, r.analysis);
        benchmark::DoNotOptimize(m->data[0][0]);
        xdmfree(m);
    });
}
BENCHMARK(Spectrogram)->Unit(benchmark::kMillisecond)->UseRealTime();

void Aperiodicity(benchmark::State &state)
{
    const Road &r = road();
    timeRealTime(state, [&] {
        qvDMatrix m = aperiodicity(r.x, r.analysis);
        benchmark::DoNotOptimize(m->data[0][0]);
        xdmfree(m);
    });
}
BENCHMARK(Aperiodicity)->Unit(benchmark::kMillisecond)->UseRealTime();

void Synthesis(benchmark::State &state)
{
    const Road &r = road();
    timeRealTime(state, [&] {
        qvDVector y = roadbench::synthesise(r.analysis.f0info->vector[2], r.analysis.vuv, r.ap, r.sgram, shiftMs, fs);
        benchmark::DoNotOptimize(y->data[0]);
        xdvfree(y);
    });
}
BENCHMARK(Synthesis)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
