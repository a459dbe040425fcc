// The first-generation roads on inputs they must take whatever they hold:
// every common sampling frequency, a constant signal, and samples stored
// as floats. Each run ends with status 0 and its output: never on a
// signal, a sanitizer's report or a failed analysis.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"

namespace {

using namespace tooltest;

const std::vector<std::vector<std::string>> roads = {{"-legacy"}, {"-lx1"}, {"-legacy", "-ls"}};

double levelDB(const std::string &path)
{
    double rate = 0.0;
    long bits = 0, channels = 0;
    kolvextest::Vector x(xdvreadaudio(path.c_str(), "input_wav", &rate, &bits, &channels, 1.0));
    if (x == nullptr || x->length == 0) return -400.0;
    double sum = 0.0;
    for (long i = 0; i < x->length; i++) sum += x->data[i] * x->data[i];
    return 10.0 * std::log10(sum / static_cast<double>(x->length) + 1e-40);
}

// Every common sampling frequency goes through every road to a synthesis
// that is not silent (at 192 kHz the F0 analysis decimates by 114, which
// it does in two stages).
TEST(RazaraInputs, EveryRateGoesThrough)
{
    ScratchDir dir;
    for (const double rate : {8000.0, 16000.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
        const std::string input = "in" + std::to_string(static_cast<long>(rate)) + ".wav";
        writeVowel(dir / input, 125.0, 0.15, rate);
        for (const auto &road : roads) {
            std::filesystem::remove(dir / "out.wav");
            std::vector<std::string> args = road;
            args.insert(args.end(), {input, "out.wav"});
            const Outcome outcome = runTool(dir, args);
            ASSERT_EQ(outcome.status, 0) << testing::PrintToString(args) << "\n" << outcome.err;
            EXPECT_FALSE(contains(outcome.err, "runtime error")) << testing::PrintToString(args) << "\n" << outcome.err;
            EXPECT_GT(levelDB(dir / "out.wav"), -40.0) << testing::PrintToString(args);
        }
    }
}

// Every rate the tool takes, up to 1 MHz, gives the speech: its level stays
// within 2 dB of the same vowel's at 16 kHz. From 128 kHz the direct-form
// high-passes of the spectrogram grew without bound, which made the output
// noise at full scale or, once the values were not finite, silence, with
// status 0. The engines share the F0 and the spectrogram that broke, so
// the rates share them out (a run at 1 MHz is long under the sanitizers):
// 128 kHz where the first high-pass broke, 500 kHz, and 1 MHz where the
// second one broke too.
TEST(RazaraInputs, HighRatesGiveTheSpeech)
{
    ScratchDir dir;
    const auto levelAt = [&](const std::string &engine, double rate) {
        const std::string input = "in" + std::to_string(static_cast<long>(rate)) + ".wav";
        if (!std::filesystem::exists(dir / input)) writeVowel(dir / input, 125.0, 0.1, rate, 0.0);
        std::filesystem::remove(dir / "out.wav");
        const Outcome outcome = runTool(dir, {"-q", engine, input, "out.wav"});
        EXPECT_EQ(outcome.status, 0) << engine << " at " << rate << "\n" << outcome.err;
        return levelDB(dir / "out.wav");
    };
    const struct {
        const char *engine;
        double rate;
    } cases[] = {{"-legacy", 128000.0}, {"-lx1", 128000.0}, {"-legacy", 500000.0}, {"-lx1", 1000000.0}};
    const double legacy = levelAt("-legacy", 16000.0), lx1 = levelAt("-lx1", 16000.0);
    ASSERT_GT(legacy, -40.0);
    ASSERT_GT(lx1, -40.0);
    for (const auto &c : cases) {
        const double reference = std::string(c.engine) == "-lx1" ? lx1 : legacy;
        EXPECT_NEAR(levelAt(c.engine, c.rate), reference, 2.0) << c.engine << " at " << c.rate;
    }
}

// A constant signal has no period: like digital silence it is analysed as
// unvoiced, and every road goes through to its output.
TEST(RazaraInputs, AConstantSignalIsUnvoiced)
{
    ScratchDir dir;
    kolvextest::Vector dc(xdvalloc(16000));
    for (long i = 0; i < dc->length; i++) dc->data[i] = 0.3;
    ASSERT_EQ(dvwriteaudio(dc.get(), (dir / "dc.wav").c_str(), "output_wav", 16000.0, 16, 1, 1.0), dc->length);
    for (const auto &road : roads) {
        std::vector<std::string> args = road;
        args.insert(args.end(), {"dc.wav", "out.wav"});
        const Outcome outcome = runTool(dir, args);
        EXPECT_EQ(outcome.status, 0) << testing::PrintToString(args) << "\n" << outcome.err;
    }
    for (const char *engine : {"-legacy", "-lx1"}) {
        const Outcome outcome = runTool(dir, {engine, "-src", "dc.wav", "f0.txt"});
        ASSERT_EQ(outcome.status, 0) << engine << "\n" << outcome.err;
        std::istringstream in(fileText(dir / "f0.txt"));
        long frames = 0, voiced = 0;
        for (std::string value; in >> value; frames++) {
            if (value != "0.000000000000") voiced++;
        }
        EXPECT_GT(frames, 900) << engine;
        EXPECT_EQ(voiced, 0) << engine;
    }
}

// The first generation analyses at its own full scale: a signal stored as
// floats comes out at the level of the same signal stored as 16-bit samples.
TEST(RazaraInputs, FloatSamplesKeepTheirLevel)
{
    ScratchDir dir;
    writeVowel(dir / "int.wav", 125.0, 0.3);
    {
        double rate = 0.0;
        long bits = 0, channels = 0;
        kolvextest::Vector x(xdvreadaudio((dir / "int.wav").c_str(), "input_wav", &rate, &bits, &channels, 1.0));
        ASSERT_NE(x, nullptr);
        ASSERT_EQ(dvwriteaudio(x.get(), (dir / "float.wav").c_str(), "output_wav", rate, 33, 1, 1.0), x->length);
    }
    for (const auto &road : roads) {
        for (const char *input : {"int", "float"}) {
            std::vector<std::string> args = road;
            args.insert(args.end(), {std::string(input) + ".wav", std::string(input) + "-out.wav"});
            const Outcome outcome = runTool(dir, args);
            ASSERT_EQ(outcome.status, 0) << testing::PrintToString(args) << "\n" << outcome.err;
        }
        const double fromInt = levelDB(dir / "int-out.wav"), fromFloat = levelDB(dir / "float-out.wav");
        EXPECT_GT(fromInt, -40.0) << testing::PrintToString(road);
        EXPECT_NEAR(fromFloat, fromInt, 0.5) << testing::PrintToString(road);
    }
}

} // namespace
