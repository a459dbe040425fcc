// Samples far below and far above full scale through the engine API: every
// engine analyses and resynthesises them as it does the same speech at a
// normal level, the results scaled by the same factor; the second
// generation analyses loud samples as the same speech at full scale.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvBase.h"
#include "tests/support/speechLike.h"
#include "tests/velmorinLib/api_test_util.h"

namespace {

using namespace apitest;

struct CopySynthesis {
    std::vector<double> wave;
    std::vector<double> aperiodicity; // every value of every frame
    std::vector<double> f0;
};

// Analysis and synthesis of the samples times gain by the engine; the
// noise of the synthesis drawn from the same seed every time.
CopySynthesis copySynthesis(unsigned long engineId, const std::vector<double> &speech, double gain)
{
    Engine engine = engineAt(engineId, qvtest::speechRate);
    Source source = sourceFor(engine.get(), engineId);
    Specgram specgram = specgramFor(engine.get(), engineId);
    Synth synth(_velmorinSynthInitialize(engine.get(), nullptr));
    std::vector<double> x = speech;
    for (double &v : x) v *= gain;
    std::vector<double> y = x;
    CopySynthesis result;
    EXPECT_TRUE(velmorinSourceCompute(engine.get(), source.get(), x.data(), static_cast<long>(x.size())));
    EXPECT_TRUE(
        velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), y.data(), static_cast<long>(y.size())));
    qvSRand(5);
    EXPECT_TRUE(velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0));
    if (synth->wave != nullptr) result.wave.assign(synth->wave->data, synth->wave->data + synth->wave->length);
    result.f0 = f0Of(engine.get(), source.get());
    const long columns = std::max(0L, velmorinSourceGetAperiodicityFrequencyLength(source.get()));
    for (long i = 0; i < velmorinSourceGetAperiodicityNumFrames(source.get()); i++) {
        const double *row = velmorinSourceGetAperiodicityPointer(engine.get(), source.get(), i);
        if (row != nullptr) result.aperiodicity.insert(result.aperiodicity.end(), row, row + columns);
    }
    return result;
}

// The first generation keeps the level of a quiet input, and its
// aperiodicity; the second meets the floor of its spectrogram's log (some
// -100 dB of full scale), quiet still, and its sigmoid aperiodicity moves
// with the level. A loud input the second generation analyses as the same
// speech at full scale: the normal level's F0 and voicing, exactly for a
// power of two (within 1e-6 otherwise).
TEST(ApiLevelRange, EveryEngineScalesItsCopySynthesisWithTheInput)
{
    // The peak at 0.75 of full scale, where the second generation works.
    std::vector<double> speech = qvtest::speechLike(0.5).samples;
    const double peak = std::abs(
        *std::max_element(speech.begin(), speech.end(), [](double a, double b) { return std::abs(a) < std::abs(b); }));
    for (double &v : speech) v *= 0.75 / peak;
    const struct {
        unsigned long id;
        bool firstGeneration;
        std::vector<double> gains;
    } engines[] = {{VZ_ENGINE_EXP4TEST, false, {1e-12, 4096.0, 32768.0, 1e20}},
                   {VZ_ENGINE_LX2_B, true, {1e-12, 1e20}},
                   {VZ_ENGINE_LX1_R, true, {1e-12, 1e20}}};
    for (const auto &engine : engines) {
        const CopySynthesis normal = copySynthesis(engine.id, speech, 1.0);
        ASSERT_FALSE(normal.wave.empty()) << engine.id;
        ASSERT_FALSE(normal.aperiodicity.empty()) << engine.id;
        const auto [lowest, highest] = std::minmax_element(normal.aperiodicity.begin(), normal.aperiodicity.end());
        for (const double gain : engine.gains) {
            SCOPED_TRACE(testing::Message() << engine.id << " at " << gain);
            const CopySynthesis scaled = copySynthesis(engine.id, speech, gain);
            ASSERT_FALSE(scaled.wave.empty());
            const double peak = *std::max_element(scaled.wave.begin(), scaled.wave.end(),
                                                  [](double a, double b) { return std::abs(a) < std::abs(b); });
            EXPECT_GT(std::abs(peak), 0.0);
            if (gain < 1.0) {
                EXPECT_LT(std::abs(peak), 1e-4);
            }
            if (!engine.firstGeneration && gain < 1.0) continue;
            EXPECT_NEAR(levelDB(scaled.wave) - 20.0 * std::log10(gain), levelDB(normal.wave), 0.5);
            if (!engine.firstGeneration) {
                const bool exact = std::exp2(std::round(std::log2(gain))) == gain;
                EXPECT_EQ(voicedFrames(scaled.f0), voicedFrames(normal.f0));
                ASSERT_EQ(scaled.f0.size(), normal.f0.size());
                for (size_t i = 0; i < normal.f0.size(); i++) {
                    ASSERT_NEAR(scaled.f0[i], normal.f0[i], exact ? 0.0 : 1e-6 * normal.f0[i]) << i;
                }
                continue;
            }
            // The aperiodicity (dB) is a ratio: the level leaves it where
            // the normal level's analysis has it, at or below 0 dB.
            ASSERT_EQ(scaled.aperiodicity.size(), normal.aperiodicity.size());
            const auto [low, high] = std::minmax_element(scaled.aperiodicity.begin(), scaled.aperiodicity.end());
            EXPECT_GE(*low, *lowest - 1.0);
            EXPECT_LE(*high, std::min(*highest + 1.0, 0.0));
        }
    }
}

// Speech followed by seconds of digital zeros: the first generation
// analyses and synthesises it whole, the zeros' frames unvoiced and their
// wave silent. The spectrogram's high-passes ring on through the zeros,
// and some 3 s on the spectrogram held values that were not numbers, so
// that the computation failed.
TEST(ApiLevelRange, SecondsOfZerosAfterAVoiceGoThroughSilent)
{
    std::vector<double> speech = vowel(0.3);
    const size_t voice = speech.size();
    speech.resize(voice + static_cast<size_t>(3.5 * vowelRate), 0.0);
    for (const unsigned long engineId : {VZ_ENGINE_LX2_B, VZ_ENGINE_LX1_R}) {
        SCOPED_TRACE(engineId);
        const CopySynthesis copy = copySynthesis(engineId, speech, 1.0);
        ASSERT_EQ(copy.f0.size(), speech.size() / 16);
        EXPECT_GT(voicedFrames({copy.f0.begin(), copy.f0.begin() + voice / 16}), 200);
        EXPECT_EQ(voicedFrames({copy.f0.begin() + voice / 16 + 50, copy.f0.end()}), 0);
        EXPECT_NEAR(static_cast<double>(copy.wave.size()), static_cast<double>(speech.size()), 16.0);
        ASSERT_GT(copy.wave.size(), voice + 800);
        EXPECT_GT(levelDB({copy.wave.begin(), copy.wave.begin() + static_cast<long>(voice)}), -40.0);
        double tail = 0.0;
        for (size_t i = voice + 800; i < copy.wave.size(); i++) tail = std::max(tail, std::abs(copy.wave[i]));
        EXPECT_LT(tail, 1e-4);
    }
}

} // namespace
