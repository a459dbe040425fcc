// One corrupt sample in a float recording: every engine analyses the speech
// around it as it analyses the clean speech, takes the sample as silence
// and says where it lies and how loud it is. A part far below the rest of
// its file is named in a warning.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"
#include "tests/support/speechLike.h"
#include "tests/support/vlf_test_util.h"

namespace {

using namespace tooltest;

// Half a second of the speech-like signal with its peak at 0.5.
std::vector<double> speech()
{
    std::vector<double> x = qvtest::speechLike(0.5).samples;
    double peak = 0.0;
    for (double v : x) peak = std::max(peak, std::abs(v));
    for (double &v : x) v *= 0.5 / peak;
    return x;
}

void writeFloatWave(const std::string &path, const std::vector<double> &x)
{
    writeBytes(path, waveBytes(16000, 3, 32, x));
}

struct Track {
    long voiced = 0;
    double median = 0.0;
    std::string messages;
};

// The F0 track the program finds in the file with the engine's options.
Track trackOf(const ScratchDir &dir, const std::vector<std::string> &engine, const std::string &wav)
{
    std::vector<std::string> args = engine;
    args.insert(args.end(), {"-q", "-src", wav, "out.f0"});
    const Outcome outcome = runTool(dir, args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<double> f0 = textValues(dir / "out.f0");
    return {voicedFrames(f0), medianVoicedF0(f0), outcome.out + outcome.err};
}

} // namespace

// Read at its own height, the click set the working level and the floors
// drawn from the loudest frame: from 1e4 the first generation found no
// voiced frame, from 1e10 no engine did. Taken as silence, it costs what a
// sample of 0 in its place costs.
TEST(Outliers, OneLoudSampleLeavesTheVoicingOfTheSpeech)
{
    const ScratchDir dir;
    const std::vector<double> clean = speech();
    writeFloatWave(dir / "clean.wav", clean);
    const struct {
        std::vector<std::string> engine;
        std::vector<double> clicks;
    } engines[] = {
        {{}, {1e4, 1e10, -1e30}},
        {{"-legacy"}, {1e4, 1e10, -1e30}}, // -lx1's F0 too
        {{"-kv", "8"}, {1e10}},
        {{"-kv", "9"}, {1e10}},
    };
    for (const auto &e : engines) {
        SCOPED_TRACE(e.engine.empty() ? "default" : e.engine[0] + (e.engine.size() > 1 ? " " + e.engine[1] : ""));
        const Track normal = trackOf(dir, e.engine, "clean.wav");
        ASSERT_GT(normal.voiced, 200);
        EXPECT_FALSE(contains(normal.messages, "velmorin: 1 sample"));
        for (const double click : e.clicks) {
            SCOPED_TRACE(click);
            std::vector<double> x = clean;
            x[4000] = click;
            writeFloatWave(dir / "click.wav", x);
            const Track clicked = trackOf(dir, e.engine, "click.wav");
            // A change of this one sample alone, to 0 or to 0.3, moves the
            // default engine's voicing by 35 frames (of 423).
            EXPECT_NEAR(clicked.voiced, normal.voiced, normal.voiced / 10);
            EXPECT_NEAR(clicked.median, normal.median, 0.01 * normal.median);
            EXPECT_TRUE(contains(clicked.messages, "velmorin: 1 sample lies "));
            EXPECT_TRUE(contains(clicked.messages,
                                 " dB above the signal's level, at 0.250 s (sample 4000); it is taken as silence\n"))
                << clicked.messages;
        }
    }
}

// The copy synthesis of speech with a click of 1e10 keeps the level of the
// speech's own copy synthesis: the spectrogram and the aperiodicity of
// either generation, and either synthesiser, read the speech and not the
// click, which once took 8 to 10 dB off the output.
TEST(Outliers, TheCopySynthesisKeepsTheSpeechsLevel)
{
    const ScratchDir dir;
    std::vector<double> x = speech();
    writeFloatWave(dir / "clean.wav", x);
    x[4000] = 1e10;
    writeFloatWave(dir / "click.wav", x);
    for (const std::vector<std::string> &engine :
         {std::vector<std::string>{}, std::vector<std::string>{"-legacy"}, std::vector<std::string>{"-lx1", "-ls"}}) {
        SCOPED_TRACE(engine.empty() ? "default" : engine[0]);
        double levels[2] = {0.0, 0.0};
        for (const int clicked : {0, 1}) {
            std::vector<std::string> args = engine;
            args.insert(args.end(), {"-q", clicked == 1 ? "click.wav" : "clean.wav", "out.wav"});
            const Outcome outcome = runSeeded(dir, {args});
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_FALSE(contains(outcome.err, "power is too big")) << outcome.err;
            levels[clicked] = levelDB(readSamples(dir / "out.wav"));
        }
        EXPECT_NEAR(levels[1], levels[0], 1.0);
    }
}

// A file joined from two levels says once that its quiet half lies 60 dB
// below the level its loud half sets.
TEST(Outliers, APartFarBelowTheRestIsNamedOnce)
{
    const ScratchDir dir;
    std::vector<double> x = speech(), quiet = speech();
    for (double &v : x) v *= 1000.0;
    x.insert(x.end(), quiet.begin(), quiet.end());
    writeFloatWave(dir / "two.wav", x);
    const std::string warning = "velmorin: samples 8000 to 15999 (0.500 s to 1.000 s) lie 60 dB below the level "
                                "set by samples 0 to 7999 (0.000 s to 0.500 s); the analysis may take them for "
                                "silence\n";
    for (const std::vector<std::string> &engine : {std::vector<std::string>{}, std::vector<std::string>{"-legacy"}}) {
        SCOPED_TRACE(engine.empty() ? "default" : engine[0]);
        std::vector<std::string> args = engine;
        args.insert(args.end(), {"-q", "two.wav", "out.vlf"});
        const Outcome outcome = runTool(dir, args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        const std::string printed = outcome.out + outcome.err;
        const size_t at = printed.find(warning);
        ASSERT_NE(at, std::string::npos) << printed;
        EXPECT_EQ(printed.find(warning, at + 1), std::string::npos) << printed;
    }
}
