// The gains that bring a first-generation engine's input to its working
// level: the full-scale factor alone within 2^10 of full scale, and beyond it
// a power of two that puts the peak just below 16-bit full scale, finite
// even for the smallest and largest doubles.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"
#include "velmorin/core/velmorinWorkingLevel.h"

using namespace kolvextest;
using velmorin::level::engineScale;

TEST(WorkingLevel, SamplesFarFromFullScaleAreBroughtJustBelowIt)
{
    const struct {
        double peak, fullScale;
        double gain; // 0: a power of two to [engineScale / 2, engineScale)
    } cases[] = {
        {0.45, 1.0, 32768.0},       {0.45 * 32768.0, 32768.0, 1.0},
        {0.45 * 32768.0, 0.0, 1.0}, {1.0 / 1024.0, 1.0, 32768.0},
        {1024.0, 1.0, 32768.0},     {0.0, 1.0, 32768.0},
        {1e-12, 1.0, 0.0},          {5e34, 1.0, 0.0},
        {3e-8, 32768.0, 0.0},       {1e300, 1.0, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.peak << " of " << c.fullScale);
        Vector x = vectorOf(std::vector<double>{0.0, -c.peak, 0.5 * c.peak});
        const double gain = velmorin::level::sampleGain(x.get(), c.fullScale);
        if (c.gain != 0.0) {
            EXPECT_EQ(gain, c.gain);
            continue;
        }
        EXPECT_GE(c.peak * gain, engineScale / 2.0);
        EXPECT_LT(c.peak * gain, engineScale);
        int exponent = 0;
        EXPECT_EQ(std::frexp(gain, &exponent), 0.5); // a power of two
    }
    // The smallest doubles get the widest gain there is, finite; values
    // that are not numbers are passed over.
    Vector tiny = vectorOf(std::vector<double>{std::numeric_limits<double>::denorm_min(), std::nan("")});
    const double gain = velmorin::level::sampleGain(tiny.get(), 1.0);
    EXPECT_TRUE(std::isfinite(gain));
    EXPECT_GT(gain, 1e300);
    EXPECT_EQ(velmorin::level::sampleGain(nullptr, 1.0), 32768.0);
}

TEST(WorkingLevel, SpectrogramsOfEitherScaleAreKeptAndOthersBrought)
{
    const struct {
        double peak;
        bool kept;
    } cases[] = {{31217.5, true}, {0.95, true}, {1e-3, true}, {1e9, false}, {6e-8, false}, {3e24, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.peak);
        std::vector<double> row = {0.1 * c.peak, c.peak, std::numeric_limits<double>::infinity()};
        const double *rows[] = {row.data()};
        const double gain = velmorin::level::spectrogramGain(rows, 1, static_cast<long>(row.size()));
        if (c.kept) {
            EXPECT_EQ(gain, 1.0);
        } else {
            EXPECT_GE(c.peak * gain, engineScale / 2.0);
            EXPECT_LT(c.peak * gain, engineScale);
        }
    }
    EXPECT_EQ(velmorin::level::spectrogramGain(nullptr, 0, 0), 1.0);
}
