// The Kevrani smoothing coefficient's range, measured by one criterion: the
// speech-like signal at half full scale, at 8, 16 and 48 kHz, analysed and
// resynthesised as the tool's road does by every engine whose smoothing it
// is (Gen9x and later: 9, 1002 and 1004, the API's 3001 to 3003), each
// synthesis with the noise of four seeds. A coefficient passes where, on
// every engine, rate and seed, the output's level lies within 3 dB of its
// level at the default coefficient -0.09 with that seed, and no sample
// reaches the peak limit (0.9765625 of full scale), past which the tool and
// the API bring the whole output down.
//
// One case a coefficient (in hundredths) and engine, over the rates and
// seeds: "level_min_dB" and "level_max_dB" the output's level less the
// default coefficient's, "peak" the output's largest magnitude, "passes" 1
// when all meet the criterion. (Engine 8 smooths so only under the later
// engines' settings, -kv 8 without -kdef, and is not held to it.)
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
constexpr unsigned seeds[] = {1, 2, 3, 4};

// The speech-like signal at a rate, at the peak of 0.5 the speechlike
// program gives it, with an engine's F0 and aperiodicity.
struct Speech {
    double rate;
    long engine;
    qvDVector x;
    roadbench::Analysis analysis;
    qvDMatrix ap = nullptr;

    Speech(double r, long e) : rate(r), engine(e), x(resampled(r))
    {
        roadbench::extractF0(x, roadbench::batched, analysis, shift, rate, engine);
        ap = roadbench::roadAperiodicity(x, analysis.f0info->vector[2], analysis.f0info->vector[1], analysis.vuv,
                                         shift, rate, fftLength(), engine);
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

const Speech &speechAt(double rate, long engine)
{
    static std::map<std::pair<double, long>, std::unique_ptr<Speech>> made;
    auto &s = made[{rate, engine}];
    if (s == nullptr) s = std::make_unique<Speech>(rate, engine);
    return *s;
}

// The engine's spectrogram with Kevrani smoothing at coefficient q.
qvDMatrix spectrogram(const Speech &s, double q)
{
    velmorin::SpectrogramAnalysis a{.spectrum = velmorin::spectrogram::defaultsFor(s.engine),
                                    .versionId = s.engine,
                                    .shiftm = shift,
                                    .fs = s.rate,
                                    .fftl = s.fftLength()};
    a.spectrum.kevraniSmoothing = QV_TRUE;
    a.spectrum.kevraniCoefficient = q;
    return velmorin::spectrogram::analyse(s.x, s.analysis.f0info->vector[0], a, nullptr, nullptr);
}

struct Output {
    double levelDB = -HUGE_VAL;
    double peak = HUGE_VAL;
};

Output resynthesis(const Speech &s, double q, unsigned seed)
{
    qvDMatrix sgram = spectrogram(s, q);
    if (sgram == nullptr) return {};
    qvSRand(seed);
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

// The output's level at the default coefficient, once per engine, rate and
// seed.
double defaultLevel(const Speech &s, unsigned seed)
{
    static std::map<std::pair<const Speech *, unsigned>, double> levels;
    const auto key = std::make_pair(&s, seed);
    const auto known = levels.find(key);
    return known != levels.end() ? known->second : levels[key] = resynthesis(s, defaultCoefficient, seed).levelDB;
}

// Arguments: the coefficient in hundredths, the engine.
void KevraniRange(benchmark::State &state)
{
    const double q = static_cast<double>(state.range(0)) / 100.0;
    const long engine = state.range(1);
    double lowest = HUGE_VAL, highest = -HUGE_VAL, peak = 0.0;
    for (auto _ : state) {
        for (const double rate : rates) {
            const Speech &s = speechAt(rate, engine);
            for (const unsigned seed : seeds) {
                const Output out = resynthesis(s, q, seed);
                const double level = out.levelDB - defaultLevel(s, seed);
                lowest = std::min(lowest, level);
                highest = std::max(highest, level);
                peak = std::max(peak, out.peak);
            }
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
    for (const long q : {-50, -40, -37, -35, -30, -20, -9, 0, 50, 100, 120, 140, 145, 150, 200}) {
        for (const long engine : {9, 1002, 1004}) b->Args({q, engine});
    }
}

BENCHMARK(KevraniRange)->Apply(coefficients)->ArgNames({"q", "engine"})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
