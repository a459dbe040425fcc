// The first-generation roads on inputs they must take whatever they hold:
// every common sampling frequency, a constant signal, and samples stored
// as floats. Each run ends with status 0 and its output: never on a
// signal, a sanitizer's report or a failed analysis.
#include <algorithm>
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

// Speech followed by seconds of digital zeros, as a recorder pads a file or
// a voice-activity cut leaves it, goes through the roads whole: the zeros'
// frames unvoiced and their output silent, the output as long as the input
// to within a frame. The spectrogram's high-passes ring on through the
// zeros, and from some 3 s on the spectrogram held values that were not
// numbers (status 1, nothing written). The runs share out the modes of the
// spectrogram (fast, Lx1, frames of 5 ms) and the parameter file's road.
TEST(RazaraInputs, SecondsOfZerosAfterAVoiceGoThroughSilent)
{
    ScratchDir dir;
    const long voice = 4800, samples = voice + 56000; // 0.3 s of a vowel, 3.5 s of zeros
    {
        const std::vector<double> vowel = kolvextest::voicedSignal(125.0, 16000.0, voice);
        const double peak = std::abs(*std::max_element(vowel.begin(), vowel.end(),
                                                       [](double a, double b) { return std::abs(a) < std::abs(b); }));
        kolvextest::Vector x(kolvextest::filled(samples, 0.0));
        for (long i = 0; i < voice; i++) x->data[i] = 0.5 * vowel[i] / peak;
        ASSERT_EQ(dvwriteaudio(x.get(), (dir / "in.wav").c_str(), "output_wav", 16000.0, 16, 1, 1.0), samples);
    }
    const Outcome outcome = runSeeded(dir, {{"-q", "-legacy", "-fast", "in.wav", "fast.wav"},
                                            {"-q", "-lx1", "-shift", "5", "in.wav", "lx1.vlf"},
                                            {"-q", "lx1.vlf", "lx1.wav"},
                                            {"-q", "-legacy", "-src", "in.wav", "f0.txt"}});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<double> f0 = textValues(dir / "f0.txt");
    ASSERT_EQ(static_cast<long>(f0.size()), samples / 16);
    EXPECT_GT(voicedFrames({f0.begin(), f0.begin() + voice / 16}), 200);
    EXPECT_EQ(voicedFrames({f0.begin() + voice / 16 + 50, f0.end()}), 0);
    const struct {
        const char *output;
        long frameSamples;
    } outputs[] = {{"fast.wav", 16}, {"lx1.wav", 80}};
    for (const auto &o : outputs) {
        const std::vector<double> y = readSamples(dir / o.output);
        EXPECT_NEAR(static_cast<double>(y.size()), static_cast<double>(samples), static_cast<double>(o.frameSamples))
            << o.output;
        ASSERT_GT(y.size(), static_cast<size_t>(voice + 800)) << o.output;
        EXPECT_GT(kolvextest::levelDB({y.begin(), y.begin() + voice}), -40.0) << o.output;
        double tail = 0.0;
        for (size_t i = voice + 800; i < y.size(); i++) tail = std::max(tail, std::abs(y[i]));
        EXPECT_LT(tail, 1e-4) << o.output;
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
