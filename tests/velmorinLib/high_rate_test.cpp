// The engines at the high sampling rates the API takes (up to 1 MHz): the
// first generation's analysis and synthesis of a vowel give the vowel, and
// the second generation's F0 analysis finds its voice.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/velmorinLib/api_test_util.h"

namespace {

using namespace apitest;

struct CopySynthesis {
    std::vector<double> wave; // empty when a computation failed
    double f0 = 0.0;          // the median of the voiced frames
};

// The engine's analysis and synthesis of the samples at the rate, noise
// drawn from one seed.
CopySynthesis copySynthesis(unsigned long engineId, std::vector<double> x, double rate)
{
    Engine engine = engineAt(engineId, rate);
    Source source = sourceFor(engine.get(), engineId);
    Specgram specgram = specgramFor(engine.get(), engineId);
    Synth synth(_velmorinSynthInitialize(engine.get(), nullptr));
    std::vector<double> y = x;
    qvSRand(5);
    if (!velmorinSourceCompute(engine.get(), source.get(), x.data(), static_cast<long>(x.size())) ||
        !velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), y.data(), static_cast<long>(y.size())) ||
        !velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0)) {
        return {};
    }
    return {{synth->wave->data, synth->wave->data + synth->wave->length},
            medianVoicedF0(f0Of(engine.get(), source.get()))};
}

// Each rate finds the vowel's F0 and gives a wave of finite values within
// 2 dB of the level the same vowel has at 16 kHz. The spectrogram's direct-form high-passes grew
// without bound from 128 kHz (peaks of 1e24 and up, then values that were
// not finite, all answered true), and at 500 kHz the F0 analysis asked its
// decimator for a prime factor above 60, which swelled the signal and left
// every frame unvoiced. The engines share the F0 and the spectrogram, so
// the rates share them out (a run at 1 MHz is long under the sanitizers).
TEST(ApiHighRates, FirstGenerationGivesTheSpeech)
{
    const struct {
        unsigned long engineId;
        double rate;
    } cases[] = {{VZ_ENGINE_LX2_B, 128000.0},
                 {VZ_ENGINE_LX1_R, 128000.0},
                 {VZ_ENGINE_LX2_B, 500000.0},
                 {VZ_ENGINE_LX1_R, 1000000.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.engineId << " at " << c.rate << " Hz");
        const CopySynthesis reference = copySynthesis(c.engineId, vowel(0.1), vowelRate);
        ASSERT_FALSE(reference.wave.empty());
        const CopySynthesis result = copySynthesis(c.engineId, vowel(0.1, vowelF0, c.rate), c.rate);
        ASSERT_FALSE(result.wave.empty());
        EXPECT_NEAR(result.f0, vowelF0, 0.05 * vowelF0);
        EXPECT_TRUE(std::all_of(result.wave.begin(), result.wave.end(), [](double v) { return std::isfinite(v); }));
        EXPECT_NEAR(levelDB(result.wave), levelDB(reference.wave), 2.0);
    }
}

// The second generation decimates its F0 analysis towards a nominal rate
// (6 kHz, engine 3000's 4 kHz) by floor(rate / nominal rate): at 606 kHz
// (engine 3003) and 404 kHz (engine 3000) that is 101, a prime whose one
// low-pass swelled the signal, which left every frame unvoiced or gave an
// F0 of some 2 kHz. The nearest smaller factor that decimates intact finds
// the voice the engine finds at 16 kHz (engine 3000 gives an F0 in every
// frame, voiced or not).
TEST(ApiHighRates, SecondGenerationFindsTheVoice)
{
    const struct {
        unsigned long engineId;
        double rate;
    } cases[] = {{VZ_ENGINE_EXP4TEST, 606000.0}, {VZ_ENGINE_GEN8X, 404000.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.engineId << " at " << c.rate << " Hz");
        const std::vector<double> reference = analysedF0Track(c.engineId, vowel(0.15), vowelRate);
        ASSERT_GT(voicedFrames(reference), 100);
        const std::vector<double> f0 = analysedF0Track(c.engineId, vowel(0.15, vowelF0, c.rate), c.rate);
        EXPECT_NEAR(static_cast<double>(voicedFrames(f0)), static_cast<double>(voicedFrames(reference)),
                    0.1 * static_cast<double>(voicedFrames(reference)));
        EXPECT_NEAR(medianVoicedF0(f0), vowelF0, 0.02 * vowelF0);
    }
}

} // namespace
