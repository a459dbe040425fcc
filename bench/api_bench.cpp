// The engine API's costs as ratios, engine 3003 on the benchmarks' 10 s
// speech-like signal (5 ms frames):
// - "api/direct": the synchronous API road (F0, aperiodicity, spectrogram,
//   synthesis) over the same steps called directly on the engine;
// - "async/sync": the asynchronous road (F0, then the aperiodicity beside the
//   spectrogram, then the synthesis, waiting on the job record's event) over
//   the synchronous API road, wall time;
// - "job/call": a job's start, done callback and join on a 0.1 s input over
//   the same F0 computation called synchronously.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/speech_like.h"
#include "matrix/maudio.h"
#include "vector/scalarmath.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinHalvo.h"
#include "velmorin/velmorinSynth.h"
#include "velmorinLib/velmorin.h"

namespace {

using namespace speechbench;

constexpr long version = 1004;

double secondsOf(const std::function<void()> &body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The samples as a WAV file that the engine reads (the job record works on
// the engine's own samples).
std::string waveFile(const std::vector<double> &samples, const char *name)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    qvDVector x = vectorOf(samples);
    dvwriteaudio(x, path.c_str(), "output_wav", fs, 32, 1, 1.0);
    xdvfree(x);
    return path;
}

// The engine, with the file read, and the records of one API road.
struct ApiRoad {
    Velmorin engine = nullptr;
    VelmorinSource source = nullptr;
    VelmorinSpecgram specgram = nullptr;
    VelmorinSynth synth = nullptr;

    explicit ApiRoad(const std::string &path)
    {
        VelmorinConfig config;
        _velmorinInitConfig(&config, 1001, 3003);
        config.frameShift = shiftMs;
        engine = _velmorinInitialize(&config);
        velmorinReadAudioFile(engine, path.c_str(), nullptr);
        source = _velmorinSourceInitialize(engine, nullptr);
        specgram = _velmorinSpecgramInitialize(engine, nullptr);
        synth = _velmorinSynthInitialize(engine, nullptr);
    }
    ~ApiRoad()
    {
        velmorinSynthDestroy(synth);
        velmorinSpecgramDestroy(specgram);
        velmorinSourceDestroy(source);
        velmorinDestroy(engine);
    }
    ApiRoad(const ApiRoad &) = delete;
    ApiRoad &operator=(const ApiRoad &) = delete;

    void run()
    {
        velmorinSourceCompute(engine, source, nullptr, 0);
        velmorinSpecgramCompute(engine, source, specgram, nullptr, 0);
        velmorinSynthCompute(engine, source, specgram, synth, 1.0, 1.0, 1.0);
    }
};

// The same steps on the engine's entry points, with the API's settings.
void directRoad(qvDVector x)
{
    qvDVectors *candidates = nullptr;
    const velmorin::F0Extraction extraction{
        .analysis = velmorin::f0::defaultsFor(version), .versionId = version, .shiftm = shiftMs, .fs = fs};
    qvDVectors info = velmorin::f0::extract(x, extraction, nullptr, nullptr, nullptr, &candidates);
    qvDVector f0 = info->vector[0], level = info->vector[1], tuned = info->vector[2];
    velmorin::F0TrackingSettings tracking = velmorin::f0::trackingFor(shiftMs, version);
    tracking.fs = fs;
    qvDVector vuv = velmorin::f0::trackVoicing(x, info, candidates, extraction, tracking, nullptr);
    velmorin::AperiodicitySettings aperiodicity = velmorin::aperiodicity::defaultsFor(version);
    aperiodicity.shiftm = shiftMs;
    aperiodicity.fs = fs;
    aperiodicity.fftl = 512;
    qvDMatrix ap = velmorin::aperiodicity::analyse(x, tuned, level, vuv, aperiodicity, nullptr, nullptr);
    const velmorin::SpectrogramAnalysis spectrogram{.spectrum = velmorin::spectrogram::defaultsFor(version),
                                                    .versionId = version,
                                                    .shiftm = shiftMs,
                                                    .fs = fs,
                                                    .fftl = 512};
    qvDMatrix sgram = velmorin::spectrogram::analyse(x, f0, spectrogram, nullptr, nullptr);
    velmorin::SynthesisSettings synthesis;
    synthesis.shiftm = shiftMs;
    synthesis.fs = fs;
    qvDVector out = velmorin::synthesis::synthesise(tuned, vuv, ap, sgram, synthesis, nullptr, nullptr);
    benchmark::DoNotOptimize(out);
    xdvfree(out);
    xdmfree(sgram);
    xdmfree(ap);
    xdvfree(vuv);
    tfFreeF0CandidatesSeq(candidates, f0->length);
    xdvsfree(info);
}

vzBool setEventAtDone(VelmorinAsync async, vzCallbackType, void *, void *)
{
    velmorinAsyncSetEvent(async);
    return 1;
}

// F0, then the aperiodicity beside the spectrogram, then the synthesis.
void asyncRoad(ApiRoad &road)
{
    VelmorinAsync async = velmorinAsyncInitialize(
        road.engine, VZ_CALLBACK_F0_DONE | VZ_CALLBACK_AP_DONE | VZ_CALLBACK_SPECGRAM_DONE | VZ_CALLBACK_SYNTH_DONE,
        setEventAtDone, nullptr);
    auto waitFor = [&](const std::function<bool()> &ready) {
        while (!ready()) {
            velmorinAsyncWaitEvent(async);
            velmorinAsyncResetEvent(async);
        }
    };
    velmorinAsyncResetEvent(async);
    velmorinSourceComputeF0Async(async, road.source);
    waitFor([&] { return velmorinSourceGetState(road.source) == VZ_STATE_F0_COMPUTED; });
    velmorinSourceComputeAperiodicityAsync(async, road.source);
    velmorinSpecgramComputeAsync(async, road.source, road.specgram);
    waitFor([&] {
        return velmorinSourceGetState(road.source) == VZ_STATE_AP_COMPUTED &&
               velmorinSpecgramGetState(road.specgram) == VZ_STATE_SPECGRAM_COMPUTED;
    });
    velmorinSynthComputeAsync(async, road.source, road.specgram, road.synth, 1.0, 1.0, 1.0);
    waitFor([&] { return velmorinSynthGetState(road.synth) == VZ_STATE_SYNTH_COMPUTED; });
    velmorinAsyncDestroy(async);
}

void SyncApiOverDirect(benchmark::State &state)
{
    ApiRoad road(waveFile(speech().samples, "api_bench_speech.wav"));
    long length = 0;
    const double *samples = velmorinGetAudioData(road.engine, &length);
    qvDVector x = vectorOf(std::vector<double>(samples, samples + length));
    double api = 0.0, direct = 0.0;
    for (auto _ : state) {
        qvSRand(1);
        api += secondsOf([&] { road.run(); });
        qvSRand(1);
        direct += secondsOf([&] { directRoad(x); });
    }
    xdvfree(x);
    state.counters["api/direct"] = api / direct;
}

void AsyncOverSync(benchmark::State &state)
{
    ApiRoad road(waveFile(speech().samples, "api_bench_speech.wav"));
    double async = 0.0, sync = 0.0;
    for (auto _ : state) {
        sync += secondsOf([&] { road.run(); });
        async += secondsOf([&] { asyncRoad(road); });
    }
    state.counters["async/sync"] = async / sync;
}

// One spectrogram of a 0.1 s input: as a job, and as a call.
void JobOverCall(benchmark::State &state)
{
    const std::vector<double> shortInput(speech().samples.begin(),
                                         speech().samples.begin() + static_cast<long>(0.1 * fs));
    ApiRoad road(waveFile(shortInput, "api_bench_short.wav"));
    velmorinSourceCompute(road.engine, road.source, nullptr, 0);
    double job = 0.0, call = 0.0;
    for (auto _ : state) {
        call += secondsOf([&] { velmorinSpecgramCompute(road.engine, road.source, road.specgram, nullptr, 0); });
        job += secondsOf([&] {
            VelmorinAsync async =
                velmorinAsyncInitialize(road.engine, VZ_CALLBACK_SPECGRAM_DONE, setEventAtDone, nullptr);
            velmorinSpecgramComputeAsync(async, road.source, road.specgram);
            velmorinAsyncWaitEvent(async);
            velmorinAsyncDestroy(async);
        });
    }
    state.counters["job/call"] = job / call;
}

BENCHMARK(SyncApiOverDirect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(AsyncOverSync)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(JobOverCall)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
