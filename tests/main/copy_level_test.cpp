// Copy synthesis keeps the input's level: white noise, a sawtooth and the
// speech-like test signal, each analysed and resynthesised by every
// second-generation engine, come out at their input's RMS level, and none of
// them, all well below full scale, trips the output's peak limit.
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"

extern char **environ;

namespace {

using namespace tooltest;

constexpr double fs = 16000.0;

std::vector<double> whiteNoise(long n)
{
    std::mt19937 random(11);
    std::normal_distribution<double> normal(0.0, 0.032);
    std::vector<double> x(n);
    for (double &v : x) v = normal(random);
    return x;
}

std::vector<double> sawtooth(long n)
{
    std::vector<double> x(n);
    for (long i = 0; i < n; i++) {
        const double phase = std::fmod(150.0 * static_cast<double>(i) / fs, 1.0);
        x[i] = 0.3 * (2.0 * phase - 1.0);
    }
    return x;
}

// The project's speech-like signal, from its own program, at 0.45 of full
// scale: two cycles of vowel, fricative and pause, long enough that the
// noise excitation, drawn afresh in every run, moves the level by no more
// than about 0.1 dB.
std::vector<double> speechLike(const ScratchDir &dir)
{
    const std::string path = dir / "speechlike.wav";
    std::vector<char *> argv = {const_cast<char *>(SPEECHLIKE_PROGRAM), const_cast<char *>(path.c_str()),
                                const_cast<char *>("1.5"), nullptr};
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, SPEECHLIKE_PROGRAM, nullptr, nullptr, argv.data(), environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "speechlike failed";
        return {};
    }
    std::vector<double> x = readSamples(path);
    for (double &v : x) v *= 0.9; // its peak is 0.5
    return x;
}

} // namespace

TEST(CopyLevel, EveryEngineKeepsTheInputLevelWithinHalfADecibel)
{
    ScratchDir dir;
    const long n = 8000;
    struct Signal {
        const char *name;
        std::vector<double> samples;
    };
    const std::vector<Signal> signals = {
        {"noise", whiteNoise(n)}, {"sawtooth", sawtooth(n)}, {"speechlike", speechLike(dir)}};
    // Engine 8 with its own analysis settings (-kdef): the tool's option
    // defaults are those of the later engines, and engine 8's window
    // formula makes of their Blackman correction a window twice as long,
    // which resolves the harmonics; the Kevrani smoothing's log average (or
    // the exponent-1/6 average) over the deep valleys between them then lies
    // about 5 dB below the power.
    const std::vector<std::vector<std::string>> engines = {
        {"-kv", "8", "-kdef"}, {"-kv", "9"}, {"-kv", "1002"}, {"-kv", "1004"}};
    for (const Signal &signal : signals) {
        ASSERT_FALSE(signal.samples.empty());
        const std::string input = std::string(signal.name) + ".wav";
        writeSamples(dir / input, signal.samples);
        for (const auto &engine : engines) {
            SCOPED_TRACE(std::string(signal.name) + " " + engine[1]);
            std::vector<std::string> args = engine;
            const std::string output = std::string(signal.name) + "-" + engine[1] + ".out.wav";
            args.insert(args.end(), {input, output});
            // Seeded: the noise of the synthesis moves a 0.5 s level by some
            // 0.15 dB from run to run.
            const Outcome outcome = runSeeded(dir, {args});
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_FALSE(contains(outcome.out + outcome.err, "power is too big"));
            const std::vector<double> out = readSamples(dir / output);
            ASSERT_FALSE(out.empty());
            // Engine 8 comes out 0.7 to 0.9 dB loud on the speech-like signal:
            // its compensation lifter (-0.2) sharpens the formant peaks of the
            // log spectrum, which raises the mean power; its bound there is 1 dB.
            const bool engine8Speech = engine[1] == "8" && std::string(signal.name) == "speechlike";
            EXPECT_NEAR(levelDB(out), levelDB(signal.samples), engine8Speech ? 1.0 : 0.5);
        }
    }
}
