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

struct Params {
    double f0floor, f0ceil, nominal, vuvThreshold, tuning, shaping, compensation, exponent, cfb, bias;
    long perOctave, extraction, refinement, candidates;
    qvBool calibration;
};

Params paramsOf(long version)
{
    Params p{};
    tfGetKolvexDefaultParamsGen9(&p.f0floor, &p.f0ceil, &p.nominal, &p.perOctave, &p.extraction, &p.refinement,
                                 &p.candidates, &p.vuvThreshold, &p.tuning, &p.shaping, &p.compensation, &p.exponent,
                                 &p.cfb, &p.bias, &p.calibration, version);
    return p;
}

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
    const Params p = paramsOf(version);
    const qvBool normalization = version >= 9 ? QV_TRUE : QV_FALSE;
    qvDVector x = vectorOf(speech().samples);
    useEngine(internalFFT);
    long iterations = 0;
    timeRealTime(state, [&] {
        qvDVectors *candidates = nullptr;
        qvDVectors info = nullptr;
        if (driver == serial) {
            info = xvelmorinKolvexF0Gen9(nullptr, nullptr, x, p.f0floor, p.f0ceil, shiftMs, fs, p.nominal, 0,
                                         p.perOctave, p.extraction, p.refinement, p.candidates, p.vuvThreshold,
                                         p.tuning, p.shaping, p.compensation, p.exponent, p.cfb, p.bias, QV_TRUE,
                                         normalization, QV_FALSE, p.calibration, version, nullptr, nullptr, nullptr,
                                         &candidates);
        } else {
            info = xvelmorinKolvexF0BatchedGen9(
                nullptr, nullptr, x, p.f0floor, p.f0ceil, shiftMs, fs, p.nominal, 0, p.perOctave, p.extraction,
                p.refinement, p.candidates, p.vuvThreshold, p.tuning, p.shaping, p.compensation, p.exponent, p.cfb,
                p.bias, QV_TRUE, normalization, QV_FALSE, p.calibration, driver == threaded ? QV_TRUE : QV_FALSE,
                version, nullptr, nullptr, nullptr, &candidates);
        }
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
