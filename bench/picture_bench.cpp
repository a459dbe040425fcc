// The picture program's time and peak memory on long inputs: 10 minutes
// of the shared speech-like signal at 16 kHz, and 2 minutes of it brought
// to 48 kHz (each sample followed by two drawn on the straight line to the
// next), each drawn at the default 900 x 600 by the program started afresh
// in a child. "wall_s", "cpu_s" and "peak_MB" are the long input's whole
// run; the "_per_min" figures the growth from a run of 10 seconds at the
// same rate to it, per minute of input, so the program's own fixed part
// (its start, its fonts) drops out. "processors" is how many the process
// may use, "load_before" and "load_after" the machine's load average (one
// minute) around the runs: the wall-clock time stands with them.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/speech_like.h"
#include "matrix/matrix.h"
#include "vector/vector.h"

namespace {

struct Run {
    double wallSeconds = -1.0, cpuSeconds = 0.0, peakBytes = 0.0;
};

// The speech-like signal of `seconds` at 16 kHz times `factor`, written as
// a 16-bit WAV file; false when it could not be.
bool writeInput(const std::string &path, double seconds, int factor)
{
    const std::vector<double> base = qvtest::speechLike(seconds).samples;
    std::vector<double> samples;
    samples.reserve(base.size() * static_cast<size_t>(factor));
    for (size_t i = 0; i < base.size(); i++) {
        const double next = i + 1 < base.size() ? base[i + 1] : base[i];
        for (int k = 0; k < factor; k++) samples.push_back(base[i] + (next - base[i]) * k / factor);
    }
    qvDVector x = speechbench::vectorOf(samples);
    const bool written = dvwriteaudio(x, path.c_str(), "output_wav", speechbench::fs * factor, 16, 1, 1.0) == x->length;
    xdvfree(x);
    return written;
}

// One run of the program on the input, started afresh in a child; a wall
// time below 0 when it failed.
Run pictureOf(const std::string &input, const std::string &output)
{
    const char *argv[] = {PICTURE_PROGRAM, "-o", output.c_str(), input.c_str(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull < 0 || dup2(devNull, 1) < 0 || dup2(devNull, 2) < 0) _exit(126);
        execv(PICTURE_PROGRAM, const_cast<char *const *>(argv));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            seconds(usage.ru_utime) + seconds(usage.ru_stime), static_cast<double>(usage.ru_maxrss) * 1024.0};
}

double loadAverage()
{
    double load = -1.0;
    return getloadavg(&load, 1) == 1 ? load : -1.0;
}

// Arguments: the long input's minutes and the rate's factor over 16 kHz.
void LongPicture(benchmark::State &state)
{
    char folder[] = "/tmp/velmorin-picture-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const double minutes = static_cast<double>(state.range(0)), shortSeconds = 10.0;
    const int factor = static_cast<int>(state.range(1));
    const std::string shortInput = std::string(folder) + "/short.wav", longInput = std::string(folder) + "/long.wav";
    const std::string output = std::string(folder) + "/out.png";
    if (!writeInput(shortInput, shortSeconds, factor) || !writeInput(longInput, 60.0 * minutes, factor)) {
        std::filesystem::remove_all(folder);
        state.SkipWithError("the inputs could not be written");
        return;
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    state.counters["processors"] = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : -1;
    state.counters["load_before"] = loadAverage();
    Run shorter, longer;
    for (auto _ : state) {
        shorter = pictureOf(shortInput, output);
        longer = pictureOf(longInput, output);
        if (shorter.wallSeconds < 0.0 || longer.wallSeconds < 0.0) {
            state.SkipWithError("the picture program failed");
            break;
        }
    }
    state.counters["load_after"] = loadAverage();
    std::filesystem::remove_all(folder);
    const double grownMinutes = minutes - shortSeconds / 60.0;
    state.counters["wall_s"] = longer.wallSeconds;
    state.counters["cpu_s"] = longer.cpuSeconds;
    state.counters["peak_MB"] = longer.peakBytes / 1e6;
    state.counters["wall_s_per_min"] = (longer.wallSeconds - shorter.wallSeconds) / grownMinutes;
    state.counters["cpu_s_per_min"] = (longer.cpuSeconds - shorter.cpuSeconds) / grownMinutes;
    state.counters["peak_MB_per_min"] = (longer.peakBytes - shorter.peakBytes) / 1e6 / grownMinutes;
}
BENCHMARK(LongPicture)
    ->ArgNames({"minutes", "rate_x16k"})
    ->Args({10, 1})
    ->Args({2, 3})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
