// Peak memory of the tool's default road (velmorin in.wav out.wav) per
// second of the shared 16 kHz speech-like signal: each run is a child
// process, its peak resident size read when it ends, and the counter is the
// growth from a 5-second to a 15-second input, so the program's own fixed
// size drops out.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/speech_like.h"
#include "main/velmorinTool.h"
#include "vector/vector.h"

namespace {

// The peak resident size in bytes of one run of the tool, or -1.
double peakBytes(double seconds, const std::string &folder)
{
    const std::string in = folder + "/in.wav", out = folder + "/out.wav";
    const qvtest::SpeechLike s = qvtest::speechLike(seconds);
    qvDVector x = speechbench::vectorOf(s.samples);
    const bool written = dvwriteaudio(x, in.c_str(), "output_wav", speechbench::fs, 16, 1, 1.0) == x->length;
    xdvfree(x);
    if (!written) return -1.0;
    const pid_t pid = fork();
    if (pid == 0) {
        const char *argv[] = {"velmorin", "-q", in.c_str(), out.c_str(), nullptr};
        _exit(velmorinMain(4, argv));
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

void DefaultRoadPeakMemory(benchmark::State &state)
{
    char folder[] = "/tmp/velmorin-memory-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    double perSecond = 0.0;
    for (auto _ : state) {
        const double shorter = peakBytes(5.0, folder), longer = peakBytes(15.0, folder);
        if (shorter < 0.0 || longer < 0.0) {
            state.SkipWithError("the tool failed");
            break;
        }
        perSecond = (longer - shorter) / 10.0 / 1e6;
    }
    std::filesystem::remove_all(folder);
    state.counters["peak_MB_per_s"] = perSecond;
}
BENCHMARK(DefaultRoadPeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
