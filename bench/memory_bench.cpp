// Peak memory of the tool's roads per second of the shared 16 kHz
// speech-like signal: each run is a child process, its peak resident size
// read when it ends. "peak_MB_per_s" is the growth from a shorter to a
// longer input, so the program's own fixed size drops out; "peak_MB" the
// longer input's whole peak. The default road (velmorin in.wav out.wav)
// from 5 to 15 seconds, the first generation's (-legacy) from 30 to 60.
#include <fcntl.h>

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/speech_like.h"
#include "matrix/matrix.h"
#include "vector/vector.h"

namespace {

// The peak resident size in bytes of one run of the program (with `option`
// when it is not empty), started afresh in a child, or -1.
double peakBytes(double seconds, const std::string &folder, const char *option)
{
    const std::string in = folder + "/in.wav", out = folder + "/out.wav";
    {
        const qvtest::SpeechLike s = qvtest::speechLike(seconds);
        qvDVector x = speechbench::vectorOf(s.samples);
        const bool written = dvwriteaudio(x, in.c_str(), "output_wav", speechbench::fs, 16, 1, 1.0) == x->length;
        xdvfree(x);
        if (!written) return -1.0;
    }
    std::vector<const char *> argv = {VELMORIN_PROGRAM, "-q"};
    if (option[0] != '\0') argv.push_back(option);
    argv.insert(argv.end(), {in.c_str(), out.c_str(), nullptr});
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0 && (dup2(devNull, 1) < 0 || dup2(devNull, 2) < 0)) _exit(126);
        execv(VELMORIN_PROGRAM, const_cast<char *const *>(argv.data()));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

// Arguments: the shorter and the longer input's seconds; `option` picks
// the road.
void RoadPeakMemory(benchmark::State &state, const char *option)
{
    char folder[] = "/tmp/velmorin-memory-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const auto shorterSeconds = static_cast<double>(state.range(0));
    const auto longerSeconds = static_cast<double>(state.range(1));
    double perSecond = 0.0, longerPeak = 0.0;
    for (auto _ : state) {
        const double shorter = peakBytes(shorterSeconds, folder, option);
        const double longer = peakBytes(longerSeconds, folder, option);
        if (shorter < 0.0 || longer < 0.0) {
            state.SkipWithError("the tool failed");
            break;
        }
        perSecond = (longer - shorter) / (longerSeconds - shorterSeconds) / 1e6;
        longerPeak = longer / 1e6;
    }
    std::filesystem::remove_all(folder);
    state.counters["peak_MB_per_s"] = perSecond;
    state.counters["peak_MB"] = longerPeak;
}
BENCHMARK_CAPTURE(RoadPeakMemory, Default, "")->Args({5, 15})->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(RoadPeakMemory, Legacy, "-legacy")->Args({30, 60})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
