// The tool's whole first-generation road (velmorin -legacy -ls at its
// defaults: Halvo F0 and the spectrogram every 1 ms, ERB aperiodicity every
// 5 ms resampled to the F0 frames, graded excitation) beside its whole
// default second-generation road, on the benchmarks' 10 seconds of 16 kHz
// speech-like signal. The counter "rtf" is the real-time factor.
#include <benchmark/benchmark.h>

#include "bench/road_aperiodicity_step.h"
#include "bench/road_f0.h"
#include "bench/road_spectrogram_step.h"
#include "bench/road_synthesis_step.h"
#include "bench/speech_like.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinHalvo.h"
#include "velmorin/velmorinSynth.h"

namespace {

using speechbench::fs;
using velmorin::OwnedMatrix;
using velmorin::OwnedVector;
using velmorin::OwnedVectors;

constexpr double shiftMs = 1.0, apShiftMs = 5.0;
constexpr long fftLength = 1024;

const OwnedVector &signal()
{
    static const OwnedVector x(speechbench::vectorOf(speechbench::speech().samples));
    return x;
}

void LegacyGradedRoad(benchmark::State &state)
{
    qvDVector x = signal().get();
    speechbench::timeRealTime(state, [&] {
        OwnedVectors f0info(xvelmorinHalvo(x, 1.0, 32.0, 650.0, shiftMs, fs, fftLength, 0, 0, nullptr, nullptr));
        qvDVector f0 = f0info->vector[0];
        OwnedMatrix sgram(xvelmorinBodyC03ma(x, f0, 1.4, 0.6, 0.2, 1.0, shiftMs, 40.0, fs, fftLength, 0, 0, nullptr,
                                             nullptr));
        OwnedMatrix erb(xvelmorinAperiodicPartERB2(x, f0, f0info->vector[1], 1.0, shiftMs, apShiftMs, fs,
                                                   fftLength / 2 + 1, nullptr, nullptr));
        OwnedMatrix ap(xvelmorinComputeAperiodicity(erb.get(), apShiftMs, f0->length, shiftMs, fftLength));
        OwnedVector y(xvelmorinSynthTB07ca(sgram.get(), f0, ap.get(), nullptr, 1.0, 1.0, 1.0, 70.0, 0.5, 4000.0, 0.2,
                                           shiftMs, fs, 1, 0, 1, 0, 0, nullptr, nullptr));
        benchmark::DoNotOptimize(y->data[0]);
    });
}
BENCHMARK(LegacyGradedRoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void DefaultRoad(benchmark::State &state)
{
    qvDVector x = signal().get();
    speechbench::timeRealTime(state, [&] {
        roadbench::Analysis a;
        roadbench::extractF0(x, roadbench::batched, a, shiftMs);
        qvDVector tuned = a.f0info->vector[2];
        OwnedMatrix sgram(roadbench::roadSpectrogram(x, a.f0info->vector[0], shiftMs));
        OwnedMatrix ap(roadbench::roadAperiodicity(x, tuned, a.f0info->vector[1], a.vuv, shiftMs, fs));
        OwnedVector y(roadbench::synthesise(tuned, a.vuv, ap.get(), sgram.get(), shiftMs, fs));
        benchmark::DoNotOptimize(y->data[0]);
    });
}
BENCHMARK(DefaultRoad)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
