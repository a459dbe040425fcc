// The memory estimate of the first generation's F0 analysis, which the tool
// and the API check before the analysis: an upper bound of what it holds;
// the decimation factors; how a refused value is shown.
#include <cmath>

#include <gtest/gtest.h>

#include "velmorin/core/velmorinLimits.h"
#include "velmorin/core/velmorinShownValue.h"

namespace {

using velmorin::limits::firstGenerationF0Bytes;

// With an F0 ceiling of 800 Hz the analysis asks to decimate by
// floor(rate / 5040) (6.3 times the ceiling), its maps by three times
// that. At 642.6 kHz it asks for 127, a prime it cannot decimate by intact, and takes 126: the
// estimate counts as many samples as at 637.56 kHz, which asks for 126
// (not the fewer a factor of 127 would leave).
TEST(FirstGenerationF0Bytes, CountTheSamplesOfTheIntactFactor)
{
    const double samples = 1e6, asking127 = 642600.0, asking126 = 637560.0;
    EXPECT_EQ(firstGenerationF0Bytes(samples, asking127, 40.0, 800.0, 4.0),
              firstGenerationF0Bytes(samples, asking126, 40.0, 800.0, 4.0));
}


// An analysis decimates towards the rate it runs at by floor(rate /
// nominal), or by the nearest smaller factor that decimates intact; a rate
// below the nominal one, or a million times it and more, has no factor.
TEST(Limits, TheDecimationFactorIsIntact)
{
    const struct {
        double fs, nominal;
        long factor;
    } cases[] = {{16000.0, 6000.0, 2},      {48000.0, 4000.0, 12}, {606000.0, 6000.0, 100}, {404000.0, 4000.0, 100},
                 {1e6, 6000.0, 165},        {1e6, 1.0, 1000000},   {5999.0, 6000.0, 0},     {1e6, 0.999, 0},
                 {std::nan(""), 6000.0, 0}, {16000.0, 0.0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(velmorin::limits::decimationFactor(c.fs, c.nominal), c.factor) << c.fs << " towards " << c.nominal;
    }
}

// A value a refusal judged is shown with the digits that tell why: never
// rounded onto the limit it passed ("1e+06 Hz is outside 1 Hz to 1 MHz",
// "an F0 of 8000 above 8000 Hz").
TEST(Limits, ARefusedValueIsShownApartFromTheLimit)
{
    const struct {
        double value;
        const char *shown;
    } cases[] = {{16000.0, "16000"},
                 {1e6, "1000000"},
                 {2e6, "2000000"},
                 {4294967295.0, "4294967295"},
                 {1000001.0, "1000001"},
                 {1000000.5, "1000000.5"},
                 {8000.000000001, "8000.000000001"},
                 {22050.5, "22050.5"},
                 {0.9999999, "0.9999999"},
                 {0.0624999, "0.0624999"},
                 {-3.0, "-3"},
                 {1e300, "1e+300"},
                 {std::nan(""), "nan"},
                 {-HUGE_VAL, "-inf"}};
    for (const auto &c : cases) EXPECT_EQ(velmorin::shownValue(c.value), c.shown) << c.shown;
}

} // namespace
