// GenerateVLF's costs as ratios, on eight 3 s speech-like files (engine
// Exp4Test, the generator's default settings):
// - "parallel/serial": files per second of the per-file conversion with the
//   F0 channels on threads (the default) over serial processing;
// - "run/loop": a whole run through the worker, its progress events and
//   their handshake on the headless back end, over the bare conversion loop
//   (wall time; near 1 when the events cost nothing).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/qvPlugin.h"
#include "bench/speech_like.h"
#include "examplegui/generateVLF.h"
#include "examplegui/vlfConvert.h"
#include "examplegui/vlfTexts.h"
#include "matrix/maudio.h"
#include "platform/window/headless.h"
#include "plugins/wav/qvWavPlugins.h"
#include "toolkit/qvApplication.h"

namespace {

namespace fs = std::filesystem;
constexpr int fileCount = 8;

const fs::path &folder()
{
    static const fs::path path = [] {
        fs::path p = fs::temp_directory_path() / "generatevlf_bench";
        fs::create_directories(p);
        return p;
    }();
    return path;
}

// The eight inputs, written once.
const std::vector<std::string> &inputs()
{
    static const std::vector<std::string> files = [] {
        const qvtest::SpeechLike speech = qvtest::speechLike(3.0);
        std::vector<std::string> names;
        qvDVector x = speechbench::vectorOf(speech.samples);
        for (int i = 0; i < fileCount; i++) {
            names.push_back((folder() / ("in" + std::to_string(i) + ".wav")).string());
            dvwriteaudio(x, names.back().c_str(), "output_wav", speechbench::fs, 16, 1, 0.5);
        }
        xdvfree(x);
        return names;
    }();
    return files;
}

// The generator's end (qvQuit) lets the WAV plug-ins go; each run lists
// them again.
void registerWav()
{
    _qvRegisterPluginRec(&qvWavInputPluginRec()->head, "input_wav", QV_PLUGIN_HOST_VERSION, QV_PLUGIN_HOST_VERSION);
    _qvRegisterPluginRec(&qvWavOutputPluginRec()->head, "output_wav", QV_PLUGIN_HOST_VERSION, QV_PLUGIN_HOST_VERSION);
}

void removeOutputs()
{
    for (const std::string &input : inputs()) fs::remove(fs::path(input).replace_extension(".vlf"));
}

double secondsOf(void (*body)(bool), bool flag)
{
    const auto start = std::chrono::steady_clock::now();
    body(flag);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The conversion loop without a window, as the worker runs it.
void conversionLoop(bool parallel)
{
    VelmorinConfig config;
    _velmorinInitConfig(&config, 1001, velmorinGetEngineVersionIdFromString("Exp4Test"));
    config.frameShift = config.f0FrameShift = 1.0;
    Velmorin engine = _velmorinInitialize(&config);
    velmorinSetParallelProcessingFlag(engine, parallel);
    const VlfRecords records{engine, _velmorinSourceInitialize(engine, nullptr), _velmorinSpecgramInitialize(engine, nullptr)};
    int warmedUp = 0;
    const VlfConvertStep step{1, &warmedUp, nullptr, nullptr};
    for (const std::string &input : inputs()) {
        const std::string output = fs::path(input).replace_extension(".vlf").string();
        benchmark::DoNotOptimize(vlfConvertFile(&records, input.c_str(), output.c_str(), &step, nullptr));
    }
    velmorinSourceDestroy(records.source);
    velmorinSpecgramDestroy(records.specgram);
    velmorinDestroy(engine);
}

qv::window::HeadlessBackend &headless()
{
    static qv::window::HeadlessBackend backend;
    static const bool installed = qvWinInstallBackend(&backend);
    (void)installed;
    return backend;
}

// The generator in-process: start-up, the files, one run, the end.
void workerRun(bool)
{
    qv::window::HeadlessBackend &backend = headless();
    backend.reset();
    backend.setWaitLimit(600000);
    const char *argv[] = {"GenerateVLF"};
    VlfConfig *config = vlfStartUp(1, argv);
    vlfRegisterStringTable();
    qvComponent app = qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "bExitPrompt", 0,
                                      "SLanguage", "C", "bThreadSafe", 1, nullptr);
    VlfWindow window = vlfCreateWindow(config, app);
    for (const std::string &input : inputs()) vlfWindowAddFile(window, input.c_str());
    backend.scriptAnswer(QV_ANSWER_OK);
    vlfWindowSetAnalysis(window, 1);
    while (window->analysis.load()) qvProcessNextEvent(app);
    vlfWindowQuit(window);
}

void RunOverLoop(benchmark::State &state)
{
    setenv("HOME", folder().c_str(), 1);
    qvSetExitFunc([](int) { return 0; });
    inputs();
    double run = 0.0, loop = 0.0;
    for (auto _ : state) {
        registerWav();
        removeOutputs();
        loop += secondsOf(conversionLoop, true);
        removeOutputs();
        run += secondsOf(workerRun, true);
    }
    state.counters["run/loop"] = run / loop;
}

void ParallelOverSerial(benchmark::State &state)
{
    inputs();
    double parallel = 0.0, serial = 0.0;
    for (auto _ : state) {
        parallel += secondsOf(conversionLoop, true);
        serial += secondsOf(conversionLoop, false);
    }
    // Files per second: the inverse ratio of the times.
    state.counters["parallel/serial"] = serial / parallel;
}

} // namespace

BENCHMARK(ParallelOverSerial)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(RunOverLoop)->Unit(benchmark::kMillisecond)->Iterations(2);
