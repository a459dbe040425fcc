// The whole default road of the tool (engine Exp4Test) on 10 seconds of
// 16 kHz speech-like signal, step by step: F0 with tracking and voicing
// refinement (serial, batched, and batched with a thread per channel), the
// spectrogram, the sigmoid aperiodicity and the synthesis. The counter
// "rtf" is the real-time factor: processing time over signal time.
#include <benchmark/benchmark.h>

#include "bench/road_spectrogram_step.h"
#include "bench/speech_like.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinHalvo.h"
#include "velmorin/velmorinSynth.h"

namespace {

using namespace speechbench;

constexpr long version = roadVersion;

enum F0Driver { serial, batched, threaded };

// F0 information (F0 x V/UV, level, tuned F0) and voicing as the tool makes
// them.
struct Analysis {
    qvDVectors f0info = nullptr;
    qvDVector vuv = nullptr;
    ~Analysis()
    {
        xdvsfree(f0info);
        xdvfree(vuv);
    }
};

void extractF0(qvDVector x, F0Driver driver, Analysis &a)
{
    long numChannels = 0;
    qvDVectors *candidates = nullptr;
    a.f0info = driver == serial
                   ? xvelmorinKolvexF0Gen9(nullptr, nullptr, x, 32.0, 650.0, shiftMs, fs, 6000.0, 512, 3, 4, 3, 5, 0.0,
                                           0.0, 2.5, 0.0, 1.0, 4.0, 0.07, 1, 1, 0, 1, version, nullptr, nullptr,
                                           &numChannels, &candidates)
                   : xvelmorinKolvexF0BatchedGen9(nullptr, nullptr, x, 32.0, 650.0, shiftMs, fs, 6000.0, 512, 3, 4, 3,
                                                  5, 0.0, 0.0, 2.5, 0.0, 1.0, 4.0, 0.07, 1, 1, 0, 1,
                                                  driver == threaded, version, nullptr, nullptr, &numChannels,
                                                  &candidates);
    qvDVector f0 = a.f0info->vector[0], level = a.f0info->vector[1], tuned = a.f0info->vector[2];
    tfAutoF0Tracking(x, tuned, level, candidates, shiftMs, fs, 0.019, 30.0, 0.65, tfCalcF0SkipLimit(shiftMs, 0.0, version),
                     0.2, 0.5, 0.8, 0.7, 0.75, 0.7, 0.4, 40.0, 0, f0, nullptr, &a.vuv);
    if (a.vuv != nullptr &&
        tfRefineVoicingDecision(x, tuned, a.vuv, level, shiftMs, fs, 0.021, 0.019, -14.0, -24.0, 0.3)) {
        for (long i = 0; i < f0->length; i++) f0->data[i] = tuned->data[i] * a.vuv->data[i];
    }
    tfFreeF0CandidatesSeq(candidates, f0->length);
}

qvDMatrix spectrogram(qvDVector x, const Analysis &a)
{
    return roadSpectrogram(x, a.f0info->vector[0], shiftMs);
}

qvDMatrix aperiodicity(qvDVector x, const Analysis &a)
{
    return xvelmorinKolvexAperiodicityRatioSigmoid(x, a.f0info->vector[2], a.f0info->vector[1], a.vuv, shiftMs, fs,
                                                   1024, 2.0, 1, 1, 0, version, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr);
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
BENCHMARK(F0)->ArgName("driver")->Arg(serial)->Arg(batched)->Arg(threaded)->Unit(benchmark::kMillisecond)->UseRealTime();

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
        qvDVector y = xvelmorinKolvexSynthNx(nullptr, nullptr, r.analysis.f0info->vector[2], r.analysis.vuv, r.ap, 0.0,
                                             r.sgram, 0.0, 1.0, 1.0, 1.0, 70.0, 0.5, 4000.0, 0.2, shiftMs, fs, 500.0, 1,
                                             0, 0, 1, 0, 1, 0, nullptr, nullptr);
        benchmark::DoNotOptimize(y->data[0]);
        xdvfree(y);
    });
}
BENCHMARK(Synthesis)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
