/*
 * Pins the absolute-maximum routines to hand-worked vectors: the value returned and the elements
 * left behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/matrix/matrix_test_util.h"

TEST(Level, AbsMaxTakesTheLargerMagnitude)
{
    V x(makeVector({3, -7, 5}));
    EXPECT_EQ(dvabsmax(x), 7);
    V y(makeVector({-1, 4}));
    // The peak before scaling comes back: {-1, 4} returns 4 and is multiplied by 2 / 4.
    EXPECT_EQ(dvscaleabsmax(y, 2), 4);
    EXPECT_EQ(realOf(y), (Values{-0.5, 2}));
    V silent(makeVector({0, 0}));
    EXPECT_EQ(dvscaleabsmax(silent, 2), 0);
    EXPECT_EQ(realOf(silent), (Values{0, 0}));
}

TEST(Level, LimitScalesDownWithWarnings)
{
    // Both elements shrink by 32767 / 40000, so -20000, half the peak, ends at half the limit.
    V loud(makeVector({40000, -20000}));
    double before = 0;
    EXPECT_EQ(stderrOf([&] { before = dvlimitabsmax(loud, 32767); }),
              "power is too big: 40000.000000\nexecute normalization\n");
    EXPECT_EQ(before, 40000);
    EXPECT_DOUBLE_EQ(loud->data[0], 32767);
    EXPECT_DOUBLE_EQ(loud->data[1], -32767.0 / 2);

    V quiet(makeVector({30000, -100}));
    EXPECT_EQ(stderrOf([&] { before = dvlimitabsmax(quiet, 32767); }), "");
    EXPECT_EQ(before, 30000);
    EXPECT_EQ(realOf(quiet), (Values{30000, -100}));
}
