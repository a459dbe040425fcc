// The memory estimate of the first generation's F0 analysis, which the tool
// and the API check before the analysis: an upper bound of what it holds.
#include <gtest/gtest.h>

#include "velmorin/core/velmorinLimits.h"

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

} // namespace
