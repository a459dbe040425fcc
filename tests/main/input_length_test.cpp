// Inputs of any length from one sample on are analysed by every engine on
// every road: a frame every millisecond (one at least), outputs as long as
// the frames, a voice found from some 40 ms on. One in which the F0
// analysis finds no voice says once that it is too short to find a pitch,
// an empty one is refused.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"
#include "tests/support/spoiledSignals.h"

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

// The doubles of a binary file of the file road.
std::vector<double> binaryValues(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<double> values;
    for (double v = 0.0; in.read(reinterpret_cast<char *>(&v), sizeof v);) values.push_back(v);
    return values;
}

size_t count(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

const std::string tooShort = "is too short to find a pitch";

// The line of an input of `ms` milliseconds in which no voice is found.
std::string tooShortLine(const std::string &ms)
{
    return "velmorin F0: the input (" + ms + " ms) " + tooShort +
           ", which takes some 45 ms of voice; its frames are unvoiced\n";
}

TEST(ToolInputLength, AnEmptyInputIsRefused)
{
    ScratchDir dir;
    writeVoice(dir / "empty.wav", 0, 16000.0);
    for (const std::vector<std::string> &road :
         {std::vector<std::string>{}, {"-legacy"}, {"-src"}, {"-ana", "-f0file", "f0.txt"}}) {
        std::vector<std::string> args = road;
        args.insert(args.begin(), "-q");
        args.insert(args.end(), {"empty.wav", "out.wav"});
        const Outcome outcome = runTool(dir, args);
        EXPECT_EQ(outcome.status, 1) << testing::PrintToString(args);
        EXPECT_EQ(outcome.err, "velmorin: can't read wave file: " + dir / "empty.wav" + ": it holds no samples\n")
            << testing::PrintToString(args);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
    }
}

// Every engine, every length from the one sample up: the wave road, the
// file road (-src, -ana, -syn) and the parameter file's give a frame every
// millisecond and outputs of their samples; a 120 Hz voice is found from
// 40 ms on, and below that the one line says the input is too short.
TEST(ToolInputLength, ShortInputsAreAnalysedOnEveryEngineAndRoad)
{
    ScratchDir dir;
    const struct {
        long samples;
        long frames;
        bool voiced;
    } lengths[] = {{1, 1, false}, {320, 20, false}, {640, 40, true}, {800, 50, true}, {960, 60, true}};
    const std::vector<std::vector<std::string>> engines = {{}, {"-legacy"}, {"-lx1"}, {"-kv", "8"}, {"-kv", "9"}};
    for (const auto &length : lengths) {
        writeVoice(dir / "in.wav", length.samples, 16000.0);
        for (const auto &engine : engines) {
            SCOPED_TRACE(testing::PrintToString(engine) + " on " + std::to_string(length.samples) + " samples");
            const auto with = [&](std::vector<std::string> args) {
                args.insert(args.begin(), engine.begin(), engine.end());
                args.insert(args.begin(), "-q");
                return args;
            };
            const std::vector<std::string> parts = {"-f0infofile", "lvl.txt", "-apfile", "ap.bin"};
            std::vector<std::string> analysis = with({"-ana", "-f0file", "f0.txt", "in.wav", "sg.bin"});
            std::vector<std::string> synthesis = with({"-syn", "-f", "16000", "-f0file", "f0.txt", "sg.bin", "o2.wav"});
            analysis.insert(analysis.end() - 2, parts.begin(), parts.end());
            synthesis.insert(synthesis.end() - 2, parts.begin(), parts.end());
            const Outcome outcome = runSeeded(
                dir, {with({"in.wav", "o1.wav"}), with({"-src", "-f0infofile", "lvl.txt", "in.wav", "f0.txt"}),
                      analysis, synthesis, with({"in.wav", "p.vlf"}), with({"p.vlf", "o3.wav"})});
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            const std::vector<double> f0 = textValues(dir / "f0.txt");
            ASSERT_EQ(static_cast<long>(f0.size()), length.frames);
            EXPECT_EQ(static_cast<long>(textValues(dir / "lvl.txt").size()), length.frames);
            // The three analyses of the F0 say it once each, or never.
            EXPECT_EQ(count(outcome.err, tooShort), length.voiced ? 0u : 3u) << outcome.err;
            EXPECT_FALSE(contains(outcome.err, "segments")) << outcome.err;
            if (length.voiced) {
                EXPECT_GE(voicedFrames(f0), length.frames / 5);
                EXPECT_NEAR(medianVoicedF0(f0), 120.0, 3.0);
            } else {
                EXPECT_EQ(voicedFrames(f0), 0);
            }
            const std::vector<double> sgram = binaryValues(dir / "sg.bin");
            EXPECT_FALSE(sgram.empty());
            EXPECT_TRUE(std::all_of(sgram.begin(), sgram.end(), [](double v) { return std::isfinite(v); }));
            // The synthesis ends on the last frame.
            for (const char *output : {"o1.wav", "o2.wav", "o3.wav"}) {
                EXPECT_EQ(static_cast<long>(readSamples(dir / output).size()), (length.frames - 1) * 16 + 1) << output;
            }
        }
    }
}

// Noise of the peak given, a 16-bit file's dither for a peak of 0, silence
// for a peak below 0.
std::vector<double> noVoice(long samples, double peak)
{
    const double seconds = static_cast<double>(samples) / 16000.0;
    if (peak < 0.0) return std::vector<double>(static_cast<size_t>(samples), 0.0);
    return peak > 0.0 ? qvtest::steadyNoise(seconds, peak) : qvtest::dither(seconds);
}

// Input without a voice (silence, noise, dither, at any length) has no
// voiced frame and no voiced segment, which one line says: too short to
// find a pitch in a short one, no segments in a longer one (on the engines
// that look for segments), never both.
TEST(ToolInputLength, AnInputWithoutAVoiceIsSaidOnce)
{
    ScratchDir dir;
    const std::string noSegments = "velmorin kolvex F0: number of segments is 0.\n";
    const double silence = -1.0, dither = 0.0;
    const struct {
        long samples;
        double peak;
        const char *engine;
        std::string line;
    } cases[] = {
        {4800, silence, "1004", noSegments},
        {4800, silence, "9", noSegments},
        {320, silence, "1004", tooShortLine("20")},
        {1, silence, "9", tooShortLine("0.0625")},
        {700, silence, "8", tooShortLine("43.75")},
        // Noise and dither of a second that the engines voiced: the
        // tracking's run threshold came from the input's own statistics.
        {16000, 0.1, "1004", noSegments},
        {16000, 0.1, "9", noSegments},
        {16000, 0.1, "1002", noSegments},
        {16000, 0.001, "1004", noSegments},
        {16000, dither, "1004", noSegments},
        {16000, dither, "9", noSegments},
    };
    for (const auto &c : cases) {
        writeSamples(dir / "in.wav", noVoice(c.samples, c.peak));
        const Outcome outcome = runTool(dir, {"-q", "-kv", c.engine, "-src", "in.wav", "f0.txt"});
        SCOPED_TRACE(std::to_string(c.samples) + " samples of peak " + std::to_string(c.peak) + ", engine " + c.engine);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(count(outcome.err, c.line), 1u) << outcome.err;
        EXPECT_EQ(count(outcome.err, "velmorin kolvex F0") + count(outcome.err, tooShort), 1u) << outcome.err;
        EXPECT_EQ(voicedFrames(textValues(dir / "f0.txt")), 0);
    }
}

} // namespace
