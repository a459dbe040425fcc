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
#include "bench/speech_like.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinHalvo.h"
#include "velmorin/velmorinSynth.h"

namespace {

using namespace speechbench;

constexpr long version = 1004;

// The road's steps; `whole` runs them all.
enum Step { f0Step, spectrogramStep, aperiodicityStep, synthesisStep, whole };

// F0 information (F0 x V/UV, level, tuned F0) and voicing as the tool makes
// them.
struct Analysis {
    qvDVectors f0info = nullptr;
    qvDVector vuv = nullptr;
    Analysis() = default;
    Analysis(const Analysis &) = delete;
    Analysis &operator=(const Analysis &) = delete;
    ~Analysis()
    {
        xdvsfree(f0info);
        xdvfree(vuv);
    }
};

void extractF0(qvDVector x, double shiftMs, bool serial, Analysis &a)
{
    long numChannels = 0;
    qvDVectors *candidates = nullptr;
    a.f0info = serial ? xvelmorinKolvexF0Gen9(nullptr, nullptr, x, 32.0, 650.0, shiftMs, fs, 6000.0, 512, 3, 4, 3, 5,
                                              0.0, 0.0, 2.5, 0.0, 1.0, 4.0, 0.07, 1, 1, 0, 1, version, nullptr, nullptr,
                                              &numChannels, &candidates)
                      : xvelmorinKolvexF0BatchedGen9(nullptr, nullptr, x, 32.0, 650.0, shiftMs, fs, 6000.0, 512, 3, 4,
                                                     3, 5, 0.0, 0.0, 2.5, 0.0, 1.0, 4.0, 0.07, 1, 1, 0, 1, 0, version,
                                                     nullptr, nullptr, &numChannels, &candidates);
    qvDVector f0 = a.f0info->vector[0], level = a.f0info->vector[1], tuned = a.f0info->vector[2];
    tfAutoF0Tracking(x, tuned, level, candidates, shiftMs, fs, 0.019, 30.0, 0.65,
                     tfCalcF0SkipLimit(shiftMs, 0.0, version), 0.2, 0.5, 0.8, 0.7, 0.75, 0.7, 0.4, 40.0, 0, f0, nullptr,
                     &a.vuv);
    if (a.vuv != nullptr &&
        tfRefineVoicingDecision(x, tuned, a.vuv, level, shiftMs, fs, 0.021, 0.019, -14.0, -24.0, 0.3)) {
        for (long i = 0; i < f0->length; i++) f0->data[i] = tuned->data[i] * a.vuv->data[i];
    }
    tfFreeF0CandidatesSeq(candidates, f0->length);
}

qvDMatrix spectrogram(qvDVector x, double shiftMs, const Analysis &a)
{
    return xvelmorinKolvexBodyGen9Ex(nullptr, nullptr, x, a.f0info->vector[0], 40.0, -0.3, -0.09, 0.166, 2.5, shiftMs,
                                     fs, 1024, 1, 1, 1, 0, version, nullptr, nullptr);
}

qvDMatrix aperiodicity(qvDVector x, double shiftMs, const Analysis &a)
{
    return xvelmorinKolvexAperiodicityRatioSigmoid(x, a.f0info->vector[2], a.f0info->vector[1], a.vuv, shiftMs, fs,
                                                   1024, 2.0, 1, 1, 0, version, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr);
}

qvDVector synthesis(double shiftMs, const Analysis &a, qvDMatrix ap, qvDMatrix sgram)
{
    return xvelmorinKolvexSynthNx(nullptr, nullptr, a.f0info->vector[2], a.vuv, ap, 0.0, sgram, 0.0, 1.0, 1.0, 1.0,
                                  70.0, 0.5, 4000.0, 0.2, shiftMs, fs, 500.0, 1, 0, 0, 1, 0, 1, 0, nullptr, nullptr);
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
