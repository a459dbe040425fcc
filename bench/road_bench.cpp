// The whole default road of the tool (engine Exp4Test, 1 ms shift) on 30
// and 60 seconds of the 16 kHz speech-like signal, and each of its steps on
// 30 seconds: F0 with tracking and voicing refinement, the spectrogram, the
// sigmoid aperiodicity and the synthesis. Each runs on the serial road (the
// serial F0 driver on a pool of one, as the tool's -serial) and on pools of
// 1, 2, 4 and 8 workers (the batched F0 driver).
//
// Counters: "rtf" is the real-time factor (wall-clock time over signal
// time); "cpu_rtf" the processor time of all the process's threads over
// signal time (on a loaded machine a pool's wall-clock gain is capped by
// the processors it gets; cpu_rtf shows what the threads cost in all);
// "vs_one" the time of a pool of one over this one's, "vs_serial" the
// serial road's over this one's, both measured in the same run (so run the
// cases in their listed order, without random interleaving).
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <tuple>

#include <benchmark/benchmark.h>

#include "base/qvWorkers.h"
#include "bench/road_aperiodicity_step.h"
#include "bench/road_f0.h"
#include "bench/road_spectrogram_step.h"
#include "bench/road_synthesis_step.h"
#include "bench/speech_like.h"

namespace {

using roadbench::Analysis;

constexpr double roadShiftMs = 1.0;

// The road's steps; `whole` runs them all.
enum Step { f0Step, spectrogramStep, aperiodicityStep, synthesisStep, whole };

void extractF0(qvDVector x, bool serial, Analysis &a)
{
    roadbench::extractF0(x, serial ? roadbench::serial : roadbench::batched, a, roadShiftMs);
}

qvDMatrix spectrogram(qvDVector x, const Analysis &a)
{
    return roadbench::roadSpectrogram(x, a.f0info->vector[0], roadShiftMs);
}

qvDMatrix aperiodicity(qvDVector x, const Analysis &a)
{
    return roadbench::roadAperiodicity(x, a.f0info->vector[2], a.f0info->vector[1], a.vuv, roadShiftMs, roadbench::fs);
}

qvDVector synthesis(const Analysis &a, qvDMatrix ap, qvDMatrix sgram)
{
    return roadbench::synthesise(a.f0info->vector[2], a.vuv, ap, sgram, roadShiftMs, roadbench::fs);
}

// The signal and the analysis every step after F0 starts from, made once
// per length.
struct Road {
    double seconds;
    qvDVector x;
    Analysis analysis;
    qvDMatrix sgram = nullptr;
    qvDMatrix ap = nullptr;
    explicit Road(double length) : seconds(length), x(speechbench::vectorOf(qvtest::speechLike(length).samples))
    {
        extractF0(x, false, analysis);
        sgram = spectrogram(x, analysis);
        ap = aperiodicity(x, analysis);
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

const Road &road(long seconds)
{
    static std::map<long, std::unique_ptr<Road>> roads;
    auto &r = roads[seconds];
    if (r == nullptr) r = std::make_unique<Road>(static_cast<double>(seconds));
    return *r;
}

void runStep(Step step, const Road &r, bool serial)
{
    if (step == f0Step || step == whole) {
        Analysis a;
        extractF0(r.x, serial, a);
        benchmark::DoNotOptimize(a.f0info->vector[0]->data[0]);
        if (step == whole) {
            qvDMatrix sgram = spectrogram(r.x, a);
            qvDMatrix ap = aperiodicity(r.x, a);
            qvDVector y = synthesis(a, ap, sgram);
            benchmark::DoNotOptimize(y->data[0]);
            xdvfree(y);
            xdmfree(ap);
            xdmfree(sgram);
        }
        return;
    }
    if (step == synthesisStep) {
        qvDVector y = synthesis(r.analysis, r.ap, r.sgram);
        benchmark::DoNotOptimize(y->data[0]);
        xdvfree(y);
        return;
    }
    qvDMatrix m = step == spectrogramStep ? spectrogram(r.x, r.analysis) : aperiodicity(r.x, r.analysis);
    benchmark::DoNotOptimize(m->data[0][0]);
    xdmfree(m);
}

// Arguments: step, seconds of signal, workers (0: the serial road).
void RoadStep(benchmark::State &state)
{
    // Wall-clock seconds per run of a pool of one and of the serial road,
    // by step and length.
    static std::map<std::tuple<long, long, bool>, double> reference;
    const auto step = static_cast<Step>(state.range(0));
    const long seconds = state.range(1);
    const long workers = state.range(2);
    const bool serial = workers == 0;
    const Road &r = road(seconds);
    qvSetWorkerCount(serial ? 1 : workers);
    double elapsed = 0.0;
    const std::clock_t processorStart = std::clock();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        runStep(step, r, serial);
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double processor = static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC;
    qvSetWorkerCount(0);
    const double iterations = static_cast<double>(state.iterations());
    const double perRun = elapsed / iterations;
    state.counters["rtf"] = perRun / r.seconds;
    state.counters["cpu_rtf"] = processor / iterations / r.seconds;
    if (serial || workers == 1) reference[{step, seconds, serial}] = perRun;
    for (const bool bySerial : {false, true}) {
        const auto found = reference.find({step, seconds, bySerial});
        if (found != reference.end()) state.counters[bySerial ? "vs_serial" : "vs_one"] = found->second / perRun;
    }
}

void roadArguments(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"step", "seconds", "workers"});
    const long pools[] = {0, 1, 2, 4, 8};
    for (long seconds : {30L, 60L}) {
        for (long workers : pools) b->Args({whole, seconds, workers});
    }
    for (long step : {f0Step, spectrogramStep, aperiodicityStep, synthesisStep}) {
        for (long workers : pools) b->Args({step, 30, workers});
    }
}
BENCHMARK(RoadStep)->Name("Road")->Apply(roadArguments)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
