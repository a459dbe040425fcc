// Float inputs far below and far above full scale: every engine gives the
// speech back, at the input's level or, for a loud input, brought down by
// the peak limit to just below full scale; never a burst, never silence
// reported as success, never a sample that is not a number. The second
// generation analyses a loud input as the same speech at full scale.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"
#include "tests/support/speechLike.h"
#include "tests/support/vlf_test_util.h"

namespace {

using namespace tooltest;

double peakOf(const std::vector<double> &x)
{
    double peak = 0.0;
    for (double v : x) peak = std::max(peak, std::abs(v));
    return peak;
}

struct Synthesised {
    std::vector<double> out;
    std::string messages;
};

// The copy synthesis of speech scaled by gain, written as 32-bit floats.
Synthesised copySynthesis(const ScratchDir &dir, const std::vector<std::string> &engine,
                          const std::vector<double> &speech, double gain)
{
    std::vector<double> scaled = speech;
    for (double &v : scaled) v *= gain;
    writeBytes(dir / "in.wav", waveBytes(16000, 3, 32, scaled));
    std::vector<std::string> args = engine;
    args.insert(args.begin(), "-q");
    args.insert(args.end(), {"in.wav", "out.wav"});
    // Seeded: every level draws the same noise.
    const Outcome outcome = runSeeded(dir, {args});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return {readSamples(dir / "out.wav"), outcome.out + outcome.err};
}

// The first generation keeps the level of a quiet input; the second meets
// the floor of its spectrogram's log (some -100 dB of full scale), quiet
// still.
TEST(LevelRange, EveryEngineGivesTheSpeechOfQuietAndLoudInputs)
{
    ScratchDir dir;
    std::vector<double> speech = qvtest::speechLike(0.5).samples;
    // A peak of 0.1, so that no engine's normal-level output meets the peak
    // limit.
    const double peak = peakOf(speech);
    for (double &v : speech) v *= 0.1 / peak;
    const struct {
        std::vector<std::string> options;
        bool keepsQuietLevel;
    } engines[] = {{{}, false}, {{"-ls"}, false}, {{"-legacy"}, true}, {{"-lx1"}, true}};
    for (const auto &engine : engines) {
        SCOPED_TRACE(engine.options.empty() ? "default" : engine.options[0]);
        const Synthesised normal = copySynthesis(dir, engine.options, speech, 1.0);
        ASSERT_FALSE(normal.out.empty());
        EXPECT_FALSE(contains(normal.messages, "power is too big")) << normal.messages;
        const double normalLevel = levelDB(normal.out);
        const double normalCrest = normalLevel - 20.0 * std::log10(peakOf(normal.out));

        // 1e-12 of full scale comes out 240 dB below the normal level.
        const Synthesised quiet = copySynthesis(dir, engine.options, speech, 1e-12);
        ASSERT_FALSE(quiet.out.empty());
        EXPECT_GT(peakOf(quiet.out), 0.0);
        EXPECT_LT(peakOf(quiet.out), 1e-4);
        if (engine.keepsQuietLevel) {
            EXPECT_NEAR(levelDB(quiet.out) + 240.0, normalLevel, 1.0);
        }
        EXPECT_FALSE(contains(quiet.messages, "power is too big")) << quiet.messages;

        // 1e20 of full scale, and a float's largest samples, are brought
        // down to the peak limit (0.9765625 of full scale, as a float holds
        // it), the speech's shape kept.
        for (const double gain : {1e20, 4e35}) {
            SCOPED_TRACE(gain);
            const Synthesised loud = copySynthesis(dir, engine.options, speech, gain);
            ASSERT_FALSE(loud.out.empty());
            EXPECT_NEAR(peakOf(loud.out), 0.9765625, 1e-6);
            EXPECT_NEAR(levelDB(loud.out) - 20.0 * std::log10(peakOf(loud.out)), normalCrest, 1.0);
            EXPECT_TRUE(contains(loud.messages, "power is too big")) << loud.messages;
        }
    }
}

// The speech-like signal with its peak at 0.75 of full scale.
std::vector<double> speechAtThreeQuarters(double seconds)
{
    std::vector<double> speech = qvtest::speechLike(seconds).samples;
    const double peak = peakOf(speech);
    for (double &v : speech) v *= 0.75 / peak;
    return speech;
}

// The level of a copy synthesis before the peak limit brought it down: the
// run prints the peak it found ("power is too big: PEAK").
double levelBeforeTheLimit(const std::vector<double> &out, const std::string &messages)
{
    const std::string mark = "power is too big: ";
    const size_t at = messages.find(mark);
    if (at == std::string::npos) return levelDB(out);
    const double peak = std::strtod(messages.c_str() + at + mark.size(), nullptr);
    return levelDB(out) + 20.0 * std::log10(peak / peakOf(out));
}

// What the second-generation roads make of one input: the default engine's
// parameter file, engine 9's F0, and the levels of the copy syntheses of
// the parameter file by either synthesiser.
struct SecondGeneration {
    std::map<std::string, Values> parameters;
    std::vector<double> gen9F0;
    double level = 0.0, gradedLevel = 0.0;
};

SecondGeneration secondGeneration(const ScratchDir &dir, const std::vector<double> &speech, double gain)
{
    std::vector<double> scaled = speech;
    for (double &v : scaled) v *= gain;
    writeBytes(dir / "in.wav", waveBytes(16000, 3, 32, scaled));
    SecondGeneration g;
    const Outcome analysis =
        runSeeded(dir, {{"-q", "in.wav", "in.vlf"}, {"-q", "-kv", "9", "-src", "in.wav", "in9.f0"}});
    EXPECT_EQ(analysis.status, 0) << analysis.err;
    g.parameters = chunkValues(dir / "in.vlf");
    g.gen9F0 = textValues(dir / "in9.f0");
    for (const bool graded : {false, true}) {
        std::vector<std::string> synthesis = {"-q", "in.vlf", "out.wav"};
        if (graded) synthesis.insert(synthesis.begin(), "-ls");
        const Outcome outcome = runSeeded(dir, {synthesis});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        (graded ? g.gradedLevel : g.level) =
            levelBeforeTheLimit(readSamples(dir / "out.wav"), outcome.out + outcome.err);
    }
    return g;
}

// A loud input is analysed as the same speech at full scale: the default
// engine and engine 9 give the normal level's F0 and voicing, the parameter
// file holds its aperiodicity and its spectrogram at the input's level, and
// the copy synthesis by either synthesiser follows the input's level (up to
// the peak limit, which brings it down whole). Exact for a power of two.
// Analysed at its own level, such an input loses half its voicing to the
// engine's floors, and its F0 more than doubles.
TEST(LevelRange, SecondGenerationAnalysesLoudInputsAsAtFullScale)
{
    ScratchDir dir;
    const std::vector<double> speech = speechAtThreeQuarters(0.3);
    const SecondGeneration normal = secondGeneration(dir, speech, 1.0);
    const Values &f0 = normal.parameters.at("F0  ");
    ASSERT_GT(voicedFrames(f0), static_cast<double>(f0.size()) / 2.0);
    ASSERT_GT(voicedFrames(normal.gen9F0), static_cast<double>(normal.gen9F0.size()) / 2.0);
    for (const double gain : {4096.0, 32768.0, 1e20}) {
        SCOPED_TRACE(gain);
        const bool exact = std::exp2(std::round(std::log2(gain))) == gain;
        const SecondGeneration loud = secondGeneration(dir, speech, gain);
        // Off a power of two the analysis runs at another level below full
        // scale, whose floors leave their trace: F0, scores and levels within
        // 1e-6, the sigmoid parameters within 0.02 (relative, or absolute
        // below 1), the spectrogram's level within 0.5 dB.
        const struct {
            const char *id;
            bool levelBearing;
            double tolerance;
        } chunks[] = {{"F0  ", false, 1e-6},
                      {"UVF0", false, 1e-6},
                      {"PRLV", false, 1e-6},
                      {"APSG", false, 0.02},
                      {"SPEC", true, 0.0}};
        for (const auto &chunk : chunks) {
            SCOPED_TRACE(chunk.id);
            const Values &a = normal.parameters.at(chunk.id);
            const Values &b = loud.parameters.at(chunk.id);
            ASSERT_EQ(b.size(), a.size());
            const double factor = chunk.levelBearing ? gain : 1.0;
            for (size_t i = 0; i < a.size(); i++) {
                if (exact) {
                    ASSERT_EQ(b[i], a[i] * factor) << i;
                } else if (!chunk.levelBearing) {
                    ASSERT_NEAR(b[i], a[i], chunk.tolerance * std::max(1.0, std::abs(a[i]))) << i;
                }
            }
        }
        EXPECT_EQ(voicedFrames(loud.parameters.at("F0  ")), voicedFrames(f0));
        EXPECT_NEAR(levelDB(loud.parameters.at("SPEC")) - 20.0 * std::log10(gain),
                    levelDB(normal.parameters.at("SPEC")), 0.5);
        ASSERT_EQ(loud.gen9F0.size(), normal.gen9F0.size());
        for (size_t i = 0; i < normal.gen9F0.size(); i++) {
            ASSERT_NEAR(loud.gen9F0[i], normal.gen9F0[i], exact ? 0.0 : 1e-6 * normal.gen9F0[i]) << i;
        }
        EXPECT_NEAR(loud.level - 20.0 * std::log10(gain), normal.level, 0.5);
        EXPECT_NEAR(loud.gradedLevel - 20.0 * std::log10(gain), normal.gradedLevel, 0.5);
    }
}

} // namespace
