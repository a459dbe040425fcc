// Float inputs far below and far above full scale: every engine gives the
// speech back, at the input's level or, for a loud input, brought down by
// the peak limit to just below full scale; never a burst, never silence
// reported as success, never a sample that is not a number.
#include <algorithm>
#include <cmath>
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

} // namespace
