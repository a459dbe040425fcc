// Normalisation by the active level: the mean power of the blocks above a
// thirtieth of the mean block power is brought 22 dB below the level.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"
#include "velmorin/velmorinSynth.h"

using kolvextest::Vector;
using kolvextest::vectorOf;

TEST(RazaraSynthLevel, ActivePowerIsBroughtTwentyTwoDecibelsBelowTheLevel)
{
    // Blocks of 10 ms at 16 kHz: 160 samples.
    const double fs = 16000.0, level = 0.5;
    const double target = std::pow(10.0, (20.0 * std::log10(level) - 22.0) / 20.0);
    struct Case {
        std::vector<double> wave;
        double activePower; // of the wave as given
    };
    auto constant = [](long n, double a) { return std::vector<double>(n, a); };
    std::vector<double> halfSilent = constant(1600, 0.2);
    halfSilent.insert(halfSilent.end(), 1600, 0.0);
    const std::vector<Case> cases{
        {constant(1600, 0.2), 0.04},
        // Silent blocks (each zero counts as 1e-6) lie below the threshold.
        {halfSilent, 0.04},
        // The last, partial block is divided by the full block length: one
        // block of 0.04 and one of 0.02, both active.
        {constant(240, 0.2), 0.03},
    };
    for (size_t i = 0; i < cases.size(); i++) {
        Vector wave = vectorOf(cases[i].wave);
        ASSERT_TRUE(velmorinNormalizeActiveLevel(wave.get(), 10.0, level, fs)) << i;
        const double gain = target / std::sqrt(cases[i].activePower);
        for (long n = 0; n < wave->length; n++) {
            ASSERT_NEAR(wave->data[n], cases[i].wave[n] * gain, 1e-12) << i << " " << n;
        }
    }
    // Digital silence has a level of its own and stays silent.
    Vector silence = vectorOf(constant(320, 0.0));
    EXPECT_TRUE(velmorinNormalizeActiveLevel(silence.get(), 10.0, level, fs));
    EXPECT_EQ(silence->data[0], 0.0);

    // Nothing to measure by: the wave is left alone.
    Vector wave = vectorOf(constant(320, 0.2));
    EXPECT_FALSE(velmorinNormalizeActiveLevel(wave.get(), 0.0, level, fs));
    EXPECT_FALSE(velmorinNormalizeActiveLevel(wave.get(), 10.0, 0.0, fs));
    EXPECT_FALSE(velmorinNormalizeActiveLevel(wave.get(), 10.0, level, -fs));
    Vector empty = vectorOf({});
    EXPECT_FALSE(velmorinNormalizeActiveLevel(empty.get(), 10.0, level, fs));
    EXPECT_EQ(wave->data[0], 0.2);
}
