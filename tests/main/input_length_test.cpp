// The shortest input the engines analyse: a shorter one is refused with its
// length and the minimum before any analysis, an empty one says that it
// holds no samples, and one of the minimum's length is analysed by every
// engine to a voiced F0 track.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"

namespace {

using namespace tooltest;

// `samples` of a voiced signal of 120 Hz at the rate, peak 0.5.
void writeVoice(const std::string &path, long samples, double rate)
{
    kolvextest::Vector v(xdvalloc(samples));
    const std::vector<double> voice = kolvextest::voicedSignal(120.0, rate, samples);
    double peak = 1e-12;
    for (double s : voice) peak = std::max(peak, std::abs(s));
    for (long i = 0; i < samples; i++) v->data[i] = 0.5 * voice[static_cast<size_t>(i)] / peak;
    ASSERT_EQ(dvwriteaudio(v.get(), path.c_str(), "output_wav", rate, 16, 1, 1.0), samples);
}

TEST(ToolInputLength, InputsShorterThanTheShortestAreRefused)
{
    ScratchDir dir;
    const auto refusal = [&](const std::string &name, const std::string &why) {
        return "velmorin: can't read wave file: " + dir / name + ": it " + why + "\n";
    };
    const struct {
        long samples;
        double rate;
        std::vector<std::string> road;
        std::string why;
    } cases[] = {
        {0, 16000.0, {}, "holds no samples"},
        {1, 16000.0, {}, "holds 1 sample (0.0625 ms at 16000 Hz), fewer than the 960 (60 ms) the engines analyse"},
        {10, 16000.0, {}, "holds 10 samples (0.625 ms at 16000 Hz), fewer than the 960 (60 ms) the engines analyse"},
        {10,
         16000.0,
         {"-legacy"},
         "holds 10 samples (0.625 ms at 16000 Hz), fewer than the 960 (60 ms) the engines "
         "analyse"},
        {959,
         16000.0,
         {"-src"},
         "holds 959 samples (59.9375 ms at 16000 Hz), fewer than the 960 (60 ms) the engines "
         "analyse"},
        {479,
         8000.0,
         {"-ana", "-f0file", "f0.txt"},
         "holds 479 samples (59.875 ms at 8000 Hz), fewer than the 480 (60 ms) the engines analyse"},
    };
    for (const auto &c : cases) {
        const std::string name = "in" + std::to_string(c.samples) + ".wav";
        writeVoice(dir / name, c.samples, c.rate);
        std::vector<std::string> args = c.road;
        args.insert(args.begin(), "-q");
        args.insert(args.end(), {name, "out.wav"});
        const Outcome outcome = runTool(dir, args);
        EXPECT_EQ(outcome.status, 1) << testing::PrintToString(args);
        // The one line: no engine ran, nothing was written.
        EXPECT_EQ(outcome.err, refusal(name, c.why)) << testing::PrintToString(args);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
    }
}

// At the minimum every engine finds the voice: most frames voiced, their
// median F0 near 120 Hz, and the output as long as the analysis's frames.
TEST(ToolInputLength, TheShortestInputIsAnalysedByEveryEngine)
{
    ScratchDir dir;
    writeVoice(dir / "in.wav", 960, 16000.0);
    const std::vector<std::vector<std::string>> engines = {
        {}, {"-legacy"}, {"-lx1"}, {"-kv", "8", "-kdef"}, {"-kv", "9"}};
    for (const auto &engine : engines) {
        std::vector<std::string> args = engine;
        args.insert(args.begin(), {"-q", "-src"});
        args.insert(args.end(), {"in.wav", "f0.txt"});
        const Outcome outcome = runTool(dir, args);
        ASSERT_EQ(outcome.status, 0) << testing::PrintToString(engine) << "\n" << outcome.err;
        EXPECT_FALSE(contains(outcome.err, "segments")) << outcome.err;
        const std::vector<double> f0 = textValues(dir / "f0.txt");
        ASSERT_EQ(f0.size(), 60u) << testing::PrintToString(engine);
        ASSERT_GE(voicedFrames(f0), 30) << testing::PrintToString(engine);
        EXPECT_NEAR(medianVoicedF0(f0), 120.0, 6.0) << testing::PrintToString(engine);
    }
    const Outcome outcome = runTool(dir, {"-q", "in.wav", "out.wav"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(readSamples(dir / "out.wav").size(), 945u);
}

// Input without a voice (silence here) has no voiced segment: the F0
// analysis says so once.
TEST(ToolInputLength, AnInputWithoutAVoiceIsSaidOnce)
{
    ScratchDir dir;
    kolvextest::Vector silence(xdvalloc(4800));
    for (long i = 0; i < silence->length; i++) silence->data[i] = 0.0;
    ASSERT_EQ(dvwriteaudio(silence.get(), (dir / "in.wav").c_str(), "output_wav", 16000.0, 16, 1, 1.0), 4800);
    for (const char *engine : {"1004", "9"}) {
        const Outcome outcome = runTool(dir, {"-q", "-kv", engine, "-src", "in.wav", "f0.txt"});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::string warning = "velmorin kolvex F0: number of segments is 0.\n";
        const size_t at = outcome.err.find(warning);
        EXPECT_NE(at, std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find(warning, at + 1), std::string::npos) << engine << "\n" << outcome.err;
    }
}

} // namespace
