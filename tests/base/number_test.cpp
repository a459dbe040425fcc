/*
 * Checks the number helpers of base/qvBase.h: rounding, remainders, powers of two, factorials,
 * number text and sample sizes. The longer case lists are tables walked in a loop, with the input
 * streamed into the failure message so that a failing row can be told from the others. The tests
 * share no state, so their order does not matter.
 */
#include <climits>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "base/qvBase.h"

TEST(Round, HalvesGoUp)
{
    struct Case {
        double x;
        double rounded;
    };
    // Halves go towards plus infinity, not away from zero: -2.5 gives -2, while -2.6 gives -3. At
    // 1e15 a double still holds the half exactly.
    const Case cases[] = {{2.5, 3}, {-2.5, -2}, {-2.6, -3}, {-0.5, 0}, {0.49, 0}, {1e15 + 0.5, 1e15 + 1}};
    for (const Case &c : cases) EXPECT_EQ(qvRound(c.x), c.rounded) << c.x;
}

TEST(FixFractionRem, SignsFollowTheValue)
{
    EXPECT_EQ(qvFix(-2.7), -2);
    EXPECT_EQ(qvFix(2.7), 2);
    EXPECT_DOUBLE_EQ(qvFraction(-2.75), -0.75);
    EXPECT_DOUBLE_EQ(qvFraction(2.75), 0.75);
    // The remainder takes the sign of the first operand: -7 is -2 * 3 - 1.
    EXPECT_EQ(qvRem(-7, 3), -1);
    EXPECT_EQ(qvRem(7, -3), 1);
    EXPECT_DOUBLE_EQ(qvRem(5.5, 2), 1.5);
}

TEST(NextPow2, IsAnExponent)
{
    struct Case {
        int n;
        int p;
    };
    // The result is the smallest p with 2^p >= n, but at least 1: 1025 needs 11, as 2^10 is only
    // 1024.
    const Case cases[] = {{-4, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {1024, 10}, {1025, 11}, {1 << 30, 30}};
    for (const Case &c : cases) EXPECT_EQ(qvNextPow2(c.n), c.p) << c.n;
}

TEST(Factorial, WrapsIn32Bits)
{
    EXPECT_EQ(qvFactorial(-1), 1);
    EXPECT_EQ(qvFactorial(0), 1);
    EXPECT_EQ(qvFactorial(5), 120);
    EXPECT_EQ(qvFactorial(12), 479001600);
    // 13! is 6227020800, whose low 32 bits are 1932053504.
    EXPECT_EQ(qvFactorial(13), static_cast<int>(6227020800ULL & 0xFFFFFFFFu));
}

TEST(DoubleToString, CompactText)
{
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {0, "0"},
        {1.5, "1.5"},
        {100, "100"},
        {12345, "1.2345e4"},
        {0.00012, "1.2e-4"},
        {0.001, "0.001"},
        {-2.5e10, "-2.5e10"},
        {9999, "9999"},
        {-0.25, "-0.25"},
        {1.0 / 3, "0.333333"},
        {4.9406564584124654e-324, "4.940656e-324"},
    };
    for (const Case &c : cases) {
        char buf[QV_DOUBLE_STRING_SIZE];
        EXPECT_EQ(qvDoubleToString(buf, c.value), buf);
        EXPECT_STREQ(buf, c.text) << c.value;
    }
}

TEST(DoubleToString, BoundedAndNonFinite)
{
    char buf[8];
    // The limit counts the terminator, so 5 leaves room for four characters.
    qvDoubleToStringN(buf, 5, 12345.678);
    EXPECT_STREQ(buf, "1.23");
    qvDoubleToStringN(buf, sizeof buf, INFINITY);
    EXPECT_STREQ(buf, "inf");
    qvDoubleToStringN(buf, sizeof buf, -INFINITY);
    EXPECT_STREQ(buf, "-inf");
    qvDoubleToStringN(buf, sizeof buf, NAN);
    EXPECT_STREQ(buf, "nan");
}

TEST(SampleDepth, NormalizeFactorAndSampleBytes)
{
    struct Case {
        int bits;
        double factor;
        int bytes;
        int isFloat;
    };
    const Case cases[] = {
        {4, 1, 2, 0},
        {8, 128, 2, 0},
        {12, 128, 2, 0},
        {16, 32768, 2, 0},
        {24, 8388608, 4, 0},
        {31, 8388608, 4, 0},
        {32, 2147483648.0, 4, 0},
        {33, 1, 4, 1},
        {34, 1, 8, 1},
        {64, 1, 8, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(qvGetDoubleNormalizeFactor(c.bits), c.factor) << c.bits;
        // Starts at -1 so that a flag left unwritten fails the comparison below.
        int isFloat = -1;
        EXPECT_EQ(qvGetSampleByte(c.bits, &isFloat), c.bytes) << c.bits;
        EXPECT_EQ(isFloat, c.isFloat) << c.bits;
        EXPECT_EQ(qvGetSampleByte(c.bits, nullptr), c.bytes);
    }
}
