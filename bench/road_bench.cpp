// The whole default road of the tool (engine Exp4Test) on 10 seconds of
// 16 kHz speech-like signal, step by step and whole: F0 with tracking and
// voicing refinement, the spectrogram, the sigmoid aperiodicity and the
// synthesis. Each runs at the tool's default 1 ms shift and at 5 ms, on the
// serial road (the serial F0 driver, a pool of one) and on the worker pool
// with 2, 4 and all processors (the batched F0 driver). The counter "rtf"
// is the real-time factor (processing time over signal time), "speedup"
// the serial road's time over this one's, measured in the same run, and
// "cpu_rtf" the processor time of all the process's threads over signal
// time (on a loaded machine the pool's wall-clock gain is capped by the
// processors it gets; cpu_rtf shows what the threads cost in all).
#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include <benchmark/benchmark.h>

#include "base/qvWorkers.h"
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

// The road's steps; `whole` runs them all.
enum Step { f0Step, spectrogramStep, aperiodicityStep, synthesisStep, whole };

using roadbench::Analysis;

void extractF0(qvDVector x, double shiftMs, bool serial, Analysis &a)
{
    roadbench::extractF0(x, serial ? roadbench::serial : roadbench::batched, a, shiftMs);
}

qvDMatrix spectrogram(qvDVector x, double shiftMs, const Analysis &a)
{
    return roadbench::roadSpectrogram(x, a.f0info->vector[0], shiftMs);
}

qvDMatrix aperiodicity(qvDVector x, double shiftMs, const Analysis &a)
{
    return roadbench::roadAperiodicity(x, a.f0info->vector[2], a.f0info->vector[1], a.vuv, shiftMs, fs);
}

qvDVector synthesis(double shiftMs, const Analysis &a, qvDMatrix ap, qvDMatrix sgram)
{
    return roadbench::synthesise(a.f0info->vector[2], a.vuv, ap, sgram, shiftMs, fs);
}

// The analysis every step after F0 starts from, made once per shift.
struct Road {
    double shiftMs;
    qvDVector x = vectorOf(speech().samples);
    Analysis analysis;
    qvDMatrix sgram = nullptr;
    qvDMatrix ap = nullptr;
    explicit Road(double shift) : shiftMs(shift)
    {
        extractF0(x, shiftMs, false, analysis);
        sgram = spectrogram(x, shiftMs, analysis);
        ap = aperiodicity(x, shiftMs, analysis);
    }
    Road(const Road &) = delete;
    Road &operator=(const Road &) = delete;
    ~Road()
    {
        xdvfree(x);
        xdmfree(sgram);
        xdmfree(ap);
    }
};

const Road &road(long shiftMs)
{
    static std::map<long, std::unique_ptr<Road>> roads;
    auto &r = roads[shiftMs];
    if (r == nullptr) r = std::make_unique<Road>(static_cast<double>(shiftMs));
    return *r;
}

void runStep(Step step, const Road &r, bool serial)
{
    if (step == f0Step || step == whole) {
        Analysis a;
        extractF0(r.x, r.shiftMs, serial, a);
        benchmark::DoNotOptimize(a.f0info->vector[0]->data[0]);
        if (step == whole) {
            qvDMatrix sgram = spectrogram(r.x, r.shiftMs, a);
            qvDMatrix ap = aperiodicity(r.x, r.shiftMs, a);
            qvDVector y = synthesis(r.shiftMs, a, ap, sgram);
            benchmark::DoNotOptimize(y->data[0]);
            xdvfree(y);
            xdmfree(ap);
            xdmfree(sgram);
        }
        return;
    }
    if (step == synthesisStep) {
        qvDVector y = synthesis(r.shiftMs, r.analysis, r.ap, r.sgram);
        benchmark::DoNotOptimize(y->data[0]);
        xdvfree(y);
        return;
    }
    qvDMatrix m =
        step == spectrogramStep ? spectrogram(r.x, r.shiftMs, r.analysis) : aperiodicity(r.x, r.shiftMs, r.analysis);
    benchmark::DoNotOptimize(m->data[0][0]);
    xdmfree(m);
}

// Arguments: step, shift (ms), workers (0: the serial road; -1: all
// processors).
void RoadStep(benchmark::State &state)
{
    static std::map<std::pair<long, long>, double> serialSeconds;
    const auto step = static_cast<Step>(state.range(0));
    const long shiftMs = state.range(1);
    const long workers = state.range(2);
    const bool serial = workers == 0;
    const long processors = std::max(1L, static_cast<long>(std::thread::hardware_concurrency()));
    qvSetWorkerCount(serial ? 1 : workers < 0 ? processors : workers);
    const Road &r = road(shiftMs);
    double elapsed = 0.0;
    const std::clock_t processorStart = std::clock();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        runStep(step, r, serial);
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double processor = static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC;
    qvSetWorkerCount(0);
    const double perIteration = elapsed / static_cast<double>(state.iterations());
    state.counters["rtf"] = perIteration / seconds;
    state.counters["cpu_rtf"] = processor / static_cast<double>(state.iterations()) / seconds;
    const auto key = std::make_pair(static_cast<long>(step), shiftMs);
    if (serial) serialSeconds[key] = perIteration;
    if (serialSeconds.contains(key)) state.counters["speedup"] = serialSeconds[key] / perIteration;
}

void roadArguments(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"step", "shift", "workers"});
    for (long step : {whole, f0Step, spectrogramStep, aperiodicityStep, synthesisStep}) {
        for (long shift : {1L, 5L}) {
            for (long workers : {0L, 1L, 2L, 4L, -1L}) b->Args({step, shift, workers});
        }
    }
}
BENCHMARK(RoadStep)->Name("Road")->Apply(roadArguments)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
