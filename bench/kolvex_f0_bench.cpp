// Second-generation F0 extraction of 10 seconds of 16 kHz speech-like
// signal with each version's default parameters, through the serial driver
// (channel by channel), the batched driver (all channels in one batch) and
// the batched driver with one worker thread per channel. The counter "rtf"
// is the real-time factor (processing time over signal time); "speedup" is
// the serial driver's time over this driver's, for the same version.
#include <map>

#include <benchmark/benchmark.h>

#include "bench/speech_like.h"
#include "velmorin/velmorinHalvo.h"

namespace {

using namespace speechbench;

enum Driver { serial, batched, threaded };

// Seconds per extraction of the serial driver, by version; the serial case
// of a version runs before its other drivers.
std::map<long, double> &serialSeconds()
{
    static std::map<long, double> seconds;
    return seconds;
}

void F0Extraction(benchmark::State &state)
{
    const long version = state.range(0);
    const auto driver = static_cast<Driver>(state.range(1));
    // The batched driver runs the same with or without a thread per channel.
    const velmorin::F0Extraction extraction{.analysis = velmorin::f0::defaultsFor(version),
                                            .versionId = version,
                                            .shiftm = shiftMs,
                                            .fs = fs,
                                            .batched = driver == serial ? QV_FALSE : QV_TRUE};
    qvDVector x = vectorOf(speech().samples);
    useEngine(internalFFT);
    long iterations = 0;
    timeRealTime(state, [&] {
        qvDVectors *candidates = nullptr;
        qvDVectors info = velmorin::f0::extract(x, extraction, nullptr, nullptr, nullptr, &candidates);
        benchmark::DoNotOptimize(info->vector[0]->data[0]);
        tfFreeF0CandidatesSeq(candidates, info->vector[0]->length);
        xdvsfree(info);
        iterations++;
    });
    // The counter holds the sum over the iterations until it is reported.
    const double perExtraction =
        iterations > 0 ? state.counters["rtf"].value * seconds / static_cast<double>(iterations) : 0.0;
    if (driver == serial) {
        serialSeconds()[version] = perExtraction;
    } else if (serialSeconds().contains(version) && perExtraction > 0.0) {
        state.counters["speedup"] = serialSeconds()[version] / perExtraction;
    }
    xdvfree(x);
}
BENCHMARK(F0Extraction)
    ->ArgNames({"version", "driver"})
    ->ArgsProduct({{8, 9, 1004}, {serial, batched, threaded}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
