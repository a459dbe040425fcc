// The Kevrani smoothing coefficient's range, measured by one criterion: the
// speech-like signal at half full scale, at 8, 16 and 48 kHz, resynthesised
// with Kevrani smoothing on by every second-generation engine that smooths
// so (9, 1002 and 1004, the API's 3001 to 3003, and 8 under the tool's
// settings, as -kv 8 runs it). Each engine's spectrogram is made at the
// coefficient from the default road's F0 and aperiodicity, and synthesised
// with the same seed. A coefficient passes where, on every engine and rate,
// the output's level lies within 3 dB of its level at the default
// coefficient -0.09, and no sample reaches the peak limit (0.9765625 of full
// scale), past which the tool and the API bring the whole output down.
//
// One case a coefficient (in hundredths) and engine, over the three rates:
// "level_min_dB" and "level_max_dB" the output's level less the default
// coefficient's, "peak" the output's largest magnitude, "passes" 1 when all
// meet the criterion.
//
//   build/release/bench/bench_kevrani
//   build/release/bench/bench_kevrani --benchmark_filter='engine:1004'
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include <benchmark/benchmark.h>

#include "bench/road_aperiodicity_step.h"
#include "bench/road_f0.h"
#include "bench/road_synthesis_step.h"
#include "signal/resample.h"
#include "vector/scalarmath.h"
#include "vector/vscoper.h"
#include "velmorin/velmorinBody.h"

namespace {

constexpr double seconds = 3.0;
constexpr double shift = 1.0; // the tool's default frame shift, ms
constexpr double levelBound = 3.0;
constexpr double peakLimit = 0.9765625;
constexpr double defaultCoefficient = -0.09;
constexpr double rates[] = {8000.0, 16000.0, 48000.0};

// The speech-like signal at a rate, at the peak of 0.5 the speechlike
// program gives it, with the default road's F0 and aperiodicity.
struct Speech {
    double rate;
    qvDVector x;
    roadbench::Analysis analysis;
    qvDMatrix ap = nullptr;

    explicit Speech(double r) : rate(r), x(resampled(r))
    {
        roadbench::extractF0(x, roadbench::batched, analysis, shift, rate);
        ap = roadbench::roadAperiodicity(x, analysis.f0info->vector[2], analysis.f0info->vector[1], analysis.vuv,
                                         shift, rate, fftLength());
    }
    Speech(const Speech &) = delete;
    Speech &operator=(const Speech &) = delete;
    ~Speech()
    {
        xdvfree(x);
        xdmfree(ap);
    }

    // The tool's FFT length: a 40 ms frame, 1024 at least.
    long fftLength() const
    {
        long length = 1024;
        while (static_cast<double>(length) < 0.04 * rate) length *= 2;
        return length;
    }

    static qvDVector resampled(double rate)
    {
        qvDVector speech = speechbench::vectorOf(qvtest::speechLike(seconds).samples);
        double peak = 0.0;
        for (long i = 0; i < speech->length; i++) peak = std::max(peak, std::abs(speech->data[i]));
        dvsctimes(speech, 0.5 / peak);
        const auto up = static_cast<long>(rate / 8000.0), down = static_cast<long>(speechbench::fs / 8000.0);
        if (up == down) return speech;
        qvDVector converted = xdvresample(speech, nullptr, up, down);
        xdvfree(speech);
        return converted;
    }
};

const Speech &speechAt(double rate)
{
    static std::map<double, std::unique_ptr<Speech>> made;
    auto &s = made[rate];
    if (s == nullptr) s = std::make_unique<Speech>(rate);
    return *s;
}

// The engine's spectrogram with Kevrani smoothing at coefficient q. Engine 8
// takes the tool's settings, which are the later engines' own.
qvDMatrix spectrogram(const Speech &s, long engine, double q)
{
    velmorin::SpectrogramAnalysis a{.spectrum = velmorin::spectrogram::defaultsFor(engine),
                                    .versionId = engine,
                                    .shiftm = shift,
                                    .fs = s.rate,
                                    .fftl = s.fftLength()};
    a.spectrum.lowerF0Limit = 40.0;
    a.spectrum.correctionForBlackman = 2.5;
    a.spectrum.dcRemoval = QV_TRUE;
    a.spectrum.windowNormalization = QV_TRUE;
    a.spectrum.kevraniSmoothing = QV_TRUE;
    a.spectrum.kevraniCoefficient = q;
    return velmorin::spectrogram::analyse(s.x, s.analysis.f0info->vector[0], a, nullptr, nullptr);
}

struct Output {
    double levelDB = -HUGE_VAL;
    double peak = HUGE_VAL;
};

Output resynthesis(const Speech &s, long engine, double q)
{
    qvDMatrix sgram = spectrogram(s, engine, q);
    if (sgram == nullptr) return {};
    qvSRand(1);
    qvDVector y = roadbench::synthesise(s.analysis.f0info->vector[2], s.analysis.vuv, s.ap, sgram, shift, s.rate);
    xdmfree(sgram);
    if (y == nullptr) return {};
    Output out{0.0, 0.0};
    double power = 0.0;
    for (long i = 0; i < y->length; i++) {
        power += y->data[i] * y->data[i];
        out.peak = std::max(out.peak, std::abs(y->data[i]));
    }
    out.levelDB = 10.0 * std::log10(power / static_cast<double>(std::max(y->length, 1L)));
    xdvfree(y);
    return out;
}

// The output at the default coefficient, once per engine and rate.
double defaultLevel(const Speech &s, long engine)
{
    static std::map<std::pair<long, double>, double> levels;
    const auto key = std::make_pair(engine, s.rate);
    if (levels.find(key) == levels.end()) levels[key] = resynthesis(s, engine, defaultCoefficient).levelDB;
    return levels[key];
}

// Arguments: the coefficient in hundredths, the engine.
void KevraniRange(benchmark::State &state)
{
    const double q = static_cast<double>(state.range(0)) / 100.0;
    const long engine = state.range(1);
    double lowest = HUGE_VAL, highest = -HUGE_VAL, peak = 0.0;
    for (auto _ : state) {
        for (const double rate : rates) {
            const Speech &s = speechAt(rate);
            const Output out = resynthesis(s, engine, q);
            const double level = out.levelDB - defaultLevel(s, engine);
            lowest = std::min(lowest, level);
            highest = std::max(highest, level);
            peak = std::max(peak, out.peak);
        }
    }
    const bool passes = lowest >= -levelBound && highest <= levelBound && peak < peakLimit;
    state.counters["level_min_dB"] = lowest;
    state.counters["level_max_dB"] = highest;
    state.counters["peak"] = peak;
    state.counters["passes"] = passes ? 1.0 : 0.0;
}

void coefficients(benchmark::internal::Benchmark *b)
{
    for (const long q : {-50, -40, -35, -34, -33, -30, -20, -9, 0, 50, 100, 120, 140, 145, 150, 200}) {
        for (const long engine : {8, 9, 1002, 1004}) b->Args({q, engine});
    }
}

BENCHMARK(KevraniRange)->Apply(coefficients)->ArgNames({"q", "engine"})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
