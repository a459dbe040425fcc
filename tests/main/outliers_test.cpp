// Clicks and impulses in a float recording, however many, and full-scale
// clicks in a quiet 16-bit one: every engine analyses the speech around
// them as it analyses the clean speech, sets them aside and says once how
// many there were, on every road. A sound of milliseconds in faint noise
// keeps its level in the output, a pulse train over dither or faint noise
// keeps its voice, and pauses far below the speech print nothing.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"
#include "tests/support/spoiledSignals.h"
#include "tests/support/vlf_test_util.h"

namespace {

using namespace tooltest;
using namespace qvtest;

// A wave of 32-bit floats, or of 16-bit samples.
void writeWave(const std::string &path, const std::vector<double> &x, int bits)
{
    writeBytes(path, waveBytes(16000, bits == 32 ? 3 : 1, bits, x));
}

void writeFloatWave(const std::string &path, const std::vector<double> &x)
{
    writeWave(path, x, 32);
}

struct Track {
    long voiced = 0;
    double median = 0.0;
    std::string messages;
};

// The F0 track the program finds in the file with the engine's options
// (and the extra options given).
Track trackOf(const ScratchDir &dir, const std::vector<std::string> &engine, const std::string &wav,
              const std::vector<std::string> &extra = {})
{
    std::vector<std::string> args = engine;
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-q", "-src", wav, "out.f0"});
    const Outcome outcome = runTool(dir, args);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<double> f0 = textValues(dir / "out.f0");
    return {voicedFrames(f0), medianVoicedF0(f0), outcome.out + outcome.err};
}

// The words of a command line, for a trace; "default" for none.
std::string nameOf(const std::vector<std::string> &words)
{
    std::string name;
    for (const std::string &word : words) name += (name.empty() ? "" : " ") + word;
    return name.empty() ? "default" : name;
}

// How many times part is in text.
long timesIn(const std::string &text, const std::string &part)
{
    long times = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) times++;
    return times;
}

const std::vector<std::vector<std::string>> everyEngine = {{}, {"-legacy"}, {"-lx1"}, {"-kv", "8"}, {"-kv", "9"}};

} // namespace

// Read at their height, five clicks set the level of the whole file, and
// so the floors drawn from the loudest frame: the first generation found no
// voiced frame, the second a sixth of them; impulses in a thousandth of the
// samples took most of the voicing of every engine. Full-scale clicks in a
// quiet 16-bit recording (its peak 46 dB below full scale) stand 57 dB
// above its level and were read so too. Set aside, they cost the voicing
// next to nothing. Impulses in a tenth of the samples leave no level to
// serve, which is said. Frames of 5 ms keep the runs short.
TEST(Outliers, ClicksAndImpulsesLeaveEveryEngineTheVoicingOfTheSpeech)
{
    const std::vector<std::string> frames = {"-shift", "5"};
    const ScratchDir dir;
    const std::vector<double> clean = speechAtHalf(0.5), quiet = quietSpeech(0.5);
    const long n = static_cast<long>(clean.size());
    const std::string aside = " above the signal's level, ";
    struct Spoiled {
        const char *name;
        std::vector<double> x;
        std::string warning;
        long within = 0; // the voicing keeps the clean's to 1 / within (0: the recording's)
    };
    const struct {
        const char *name;
        std::vector<double> clean;
        int bits;    // 32: floats, 16: 16-bit
        long within; // the voicing keeps the clean's to 1 / within
        std::vector<Spoiled> spoiled;
    } recordings[] = {
        {"floats at a peak of 0.5",
         clean,
         32,
         25,
         {
             {"1 click", withImpulses(clean, {4000}, 1e6), "velmorin: 1 sample lies "},
             {"2 clicks", withImpulses(clean, evenly(2, n), 1e6), "velmorin: 2 samples lie up to "},
             {"5 clicks", withImpulses(clean, evenly(5, n), 1e6), "velmorin: 5 samples lie up to "},
             {"10 clicks", withImpulses(clean, evenly(10, n), 1e4), "velmorin: 10 samples lie up to "},
             {"100 clicks", withImpulses(clean, evenly(100, n), 1e6), "velmorin: 100 samples lie up to "},
             {"0.1 % impulses", withImpulses(clean, drawn(0.001, n), 1e3), "velmorin: 6 samples lie up to "},
             {"1 % impulses", withImpulses(clean, drawn(0.01, n), 1e3), "velmorin: 75 samples lie up to "},
         }},
        {"16-bit, 46 dB below full scale",
         quiet,
         16,
         50,
         {
             {"1 full-scale click", withImpulses(quiet, {4000}, 1.0), "velmorin: 1 sample lies "},
             {"3 full-scale clicks", withImpulses(quiet, evenly(3, n), 1.0), "velmorin: 3 samples lie up to "},
             // A click in every frame: each disturbs its own.
             {"100 full-scale clicks", withImpulses(quiet, evenly(100, n), 1.0), "velmorin: 100 samples lie up to ",
              10},
         }},
    };
    for (const auto &recording : recordings) {
        SCOPED_TRACE(recording.name);
        writeWave(dir / "clean.wav", recording.clean, recording.bits);
        for (const auto &engine : everyEngine) {
            SCOPED_TRACE(nameOf(engine));
            const Track normal = trackOf(dir, engine, "clean.wav", frames);
            ASSERT_GT(normal.voiced, 60);
            EXPECT_FALSE(contains(normal.messages, aside)) << normal.messages;
            for (const auto &s : recording.spoiled) {
                SCOPED_TRACE(s.name);
                writeWave(dir / "spoiled.wav", s.x, recording.bits);
                const Track spoilt = trackOf(dir, engine, "spoiled.wav", frames);
                EXPECT_NEAR(spoilt.voiced, normal.voiced, normal.voiced / (s.within > 0 ? s.within : recording.within));
                EXPECT_NEAR(spoilt.median, normal.median, 0.01 * normal.median);
                EXPECT_EQ(timesIn(spoilt.messages, s.warning), 1) << spoilt.messages;
                EXPECT_EQ(timesIn(spoilt.messages, aside), 1) << spoilt.messages;
            }
        }
    }
    writeFloatWave(dir / "dense.wav", withImpulses(clean, drawn(0.1, n), 1e3));
    const Track dense = trackOf(dir, {}, "dense.wav", frames);
    EXPECT_EQ(timesIn(dense.messages, "too densely for any level to serve it; it is analysed as it is\n"), 1)
        << dense.messages;
}

// A voice's pulse train (60 to 100 Hz, each period off by up to 40 %, of
// either sign and any height) and a pulse wave of 100 Hz, over a 16-bit
// file's dither or noise 60 dB below them, are the signal, not clicks: the
// default engine and engine 9 voice them as they voice the same pulses over
// digital silence, and no line names them. Cut as clicks they left no
// voice, and a pulse wave was said to be too dense for any level.
// (Alternating pulses jittered by 30 % or more score like noise for runs of
// a period or two of their F0, half their rate: half a second of them is
// not voiced even over silence. No line names them either: the recording
// shapes' table.)
TEST(Outliers, PulseTrainsOverAFloorKeepTheirVoice)
{
    const std::vector<std::string> frames = {"-shift", "5"};
    const ScratchDir dir;
    const double seconds = 0.5;
    const std::vector<double> silence(static_cast<size_t>(seconds * 16000), 0.0);
    const struct {
        const char *name;
        Pulses pulses;
        bool overNoise; // over noise 60 dB below as well as over dither
    } shapes[] = {
        {"a jitter of 20 %", {.jitter = 0.2}, true},
        {"alternating pulses of any height, 20 % jitter", {.jitter = 0.2, .alternating = true, .varying = true}, true},
        {"pulses of any height, 40 % jitter", {.jitter = 0.4, .varying = true}, true},
        {"a pulse wave of 5 % duty", {.width = 8, .lowF0 = 100.0}, false},
        {"a pulse wave of 12.5 % duty", {.width = 20, .lowF0 = 100.0}, false},
    };
    for (const std::vector<std::string> &engine : {std::vector<std::string>{}, std::vector<std::string>{"-kv", "9"}}) {
        SCOPED_TRACE(nameOf(engine));
        for (const auto &shape : shapes) {
            SCOPED_TRACE(shape.name);
            writeWave(dir / "zeros.wav", withPulseTrain(silence, shape.pulses), 16);
            const Track overZeros = trackOf(dir, engine, "zeros.wav", frames);
            ASSERT_GT(overZeros.voiced, 60);
            std::vector<std::pair<const char *, std::vector<double>>> floors = {{"dither", dither(seconds)}};
            if (shape.overNoise) floors.emplace_back("noise 60 dB below", steadyNoise(seconds, 0.5e-3));
            for (const auto &[floorName, floor] : floors) {
                SCOPED_TRACE(floorName);
                writeWave(dir / "floor.wav", withPulseTrain(floor, shape.pulses), 16);
                const Track overFloor = trackOf(dir, engine, "floor.wav", frames);
                EXPECT_NEAR(overFloor.voiced, overZeros.voiced, overZeros.voiced / 10);
                EXPECT_FALSE(contains(overFloor.messages, "velmorin: ")) << overFloor.messages;
            }
        }
    }
}

// Each road that reads the wave says once what it set aside: the F0 alone,
// the analysis alone (-ana, which has no F0 analysis of its own), a
// parameter file and a copy synthesis, with either generation; the
// analysis alone once kept quiet.
TEST(Outliers, EveryRoadSaysItOnce)
{
    const ScratchDir dir;
    writeFloatWave(dir / "click.wav", withImpulses(speechAtHalf(0.5), evenly(5, 8000), 1e6));
    const std::string warning = "velmorin: 5 samples lie up to ";
    ASSERT_EQ(runTool(dir, {"-q", "-src", "click.wav", "road.f0"}).status, 0);
    for (const bool legacy : {false, true}) {
        const std::vector<std::vector<std::string>> roads = {
            {"-q", "-src", "click.wav", "out.f0"},
            {"-q", "-ana", "-f0file", "road.f0", "click.wav", "out.sgram"},
            {"-q", "click.wav", "out.vlf"},
            {"-q", "click.wav", "out.wav"},
        };
        for (std::vector<std::string> road : roads) {
            if (legacy) road.insert(road.begin(), "-legacy");
            SCOPED_TRACE(nameOf(road));
            const Outcome outcome = runTool(dir, road);
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_EQ(timesIn(outcome.out + outcome.err, warning), 1) << outcome.out + outcome.err;
        }
    }
}

// A clap, a knock or a plosive of 5 ms or more in a quiet room (noise some
// 74 dB below it) is a sound, not an outlier: the copy synthesis keeps it
// near its level, where setting it aside left 3 % of its peak. None is
// named in a warning.
TEST(Outliers, SoundsInFaintNoiseKeepTheirLevelInTheOutput)
{
    const ScratchDir dir;
    const double peak = 0.39;
    for (const double ms : {5.0, 10.0, 30.0, 80.0}) {
        SCOPED_TRACE(ms);
        writeFloatWave(dir / "sound.wav", withSound(steadyNoise(0.5, 1e-4), 4000, ms, peak));
        for (const std::vector<std::string> &engine :
             {std::vector<std::string>{}, std::vector<std::string>{"-legacy"}}) {
            SCOPED_TRACE(nameOf(engine));
            std::vector<std::string> args = engine;
            args.insert(args.end(), {"-q", "sound.wav", "out.wav"});
            const Outcome outcome = runSeeded(dir, {args});
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_FALSE(contains(outcome.err + outcome.out, " above the signal's level")) << outcome.err;
            const std::vector<double> out = readSamples(dir / "out.wav");
            ASSERT_GE(out.size(), 6000U);
            const std::vector<double> stretch(out.begin() + 3900,
                                              out.begin() + 4000 + static_cast<long>(ms * 16) + 100);
            EXPECT_GT(peakOf(stretch), 0.4 * peak);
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
    std::vector<double> x = speechAtHalf(0.5);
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

// Pauses holding room noise, breaths or silence 40 to 60 dB below the
// speech, and a file joined from two levels 50 dB apart, print no warning:
// nothing in them tells a stretch the analysis loses from a pause.
TEST(Outliers, PartsFarBelowTheSpeechPrintNothing)
{
    const ScratchDir dir;
    const std::vector<double> speech = speechAtHalf(0.5);
    std::vector<double> twoLevels = speech;
    for (double v : speech) twoLevels.push_back(v * 0.00316);
    const struct {
        const char *name;
        std::vector<double> x;
    } cases[] = {
        {"room noise 45 dB below", withPauses(steadyNoise(0.6, 0.0028))},
        {"breaths 45 dB below", withPauses(breathPause(45, 80))},
        {"a noise swell 45 dB below over a floor 70 dB below", withPauses(breathPause(45, 70))},
        {"breaths 60 dB below over room noise 50 dB below", withPauses(breathPause(60, 50))},
        {"two levels 50 dB apart", twoLevels},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFloatWave(dir / "pauses.wav", c.x);
        for (const std::vector<std::string> &engine :
             {std::vector<std::string>{}, std::vector<std::string>{"-legacy"}}) {
            SCOPED_TRACE(nameOf(engine));
            const Track track = trackOf(dir, engine, "pauses.wav");
            EXPECT_FALSE(contains(track.messages, "velmorin: ")) << track.messages;
        }
    }
}
