/*
 * Checks the conversions between times in seconds, their text and the names of time formats. One
 * integer of flags ties them together: in the expected values 1 is milliseconds, 2 seconds, 4
 * points, 0x200 rounds to whole numbers and 0x400 asks for clock text. The tests go from names to
 * flags and back, from seconds to text and from text to seconds, and the last one feeds clock text
 * back to the parser.
 */
#include <string>

#include <gtest/gtest.h>

#include "base/qvBase.h"

TEST(TimeText, FormatNames)
{
    const struct {
        const char *name;
        qvBool result;
        int flags;
    } cases[] = {
        {"msec", 1, 1},    {"m", 1, 1},        {"sec", 1, 2},     {"s", 1, 2},
        {"fmsec", 1, 0x201}, {"ssec", 1, 0x402}, {"ss", 1, 0x402}, {"fssec", 1, 0x602},
        {"sfsec", 1, 0x602}, {"fsm", 1, 0x601}, {"xmsec", 1, 1},   {"minutes", 1, 2},
        {"abfsec", 1, 2},  {"point", 1, 4},    {"pointer", 0, -1}, {"fpoint", 0, -1},
        {"", 0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A refused name must leave the output untouched, so the failing rows expect this -1 back.
        int flags = -1;
        EXPECT_EQ(qvConvertTimeFormatString(c.name, &flags), c.result);
        EXPECT_EQ(flags, c.flags);
    }
    int flags;
    EXPECT_FALSE(qvConvertTimeFormatString(nullptr, &flags));
    EXPECT_FALSE(qvConvertTimeFormatString("sec", nullptr));

    const struct {
        int flags;
        const char *name;
    } names[] = {{1, "msec"}, {2, "sec"}, {4, "point"}, {0x201, "fmsec"}, {0x602, "fssec"}, {0x402, "ssec"}};
    // Several names read as the same flags but one is written: 0x602 comes from "fssec" and
    // "sfsec" and goes out as "fssec".
    for (const auto &n : names) {
        char buf[192];
        EXPECT_TRUE(qvTimeFormatToString(n.flags, buf));
        EXPECT_STREQ(buf, n.name);
    }
    char small[4];
    EXPECT_FALSE(qvTimeFormatToNString(0x602, small, sizeof small));
    EXPECT_FALSE(qvTimeFormatToString(1, nullptr));
}

TEST(TimeText, TimeToText)
{
    // Clock text splits 3725.5 into 3600 + 120 + 5.5, and hours run past 24, as 90061.25 shows.
    // Rounding to whole numbers takes halves upwards: 2.5 gives 3, but -2.5 gives -2.
    const struct {
        double sec;
        int flags;
        const char *text;
    } cases[] = {
        {1.2345, 1, "1234.500"},
        {1.2345, 0x201, "1235"},
        {1.5, 2, "1.500000"},
        {2.5, 0x202, "3"},
        {-2.5, 0x202, "-2"},
        {44100.6, 4, "44101"},
        {3725.5, 0x402, "1:02:05.500000"},
        {3725.5, 0x602, "1:02:06"},
        // The seconds are rounded on their own, without carry.
        {59.6, 0x602, "0:00:60"},
        {59.9999996, 0x402, "0:00:60.000000"},
        {90061.25, 0x402, "25:01:01.250000"},
        {-1.5, 0x402, "-0:00:01.500000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        char buf[192];
        EXPECT_TRUE(qvTimeToString(c.sec, c.flags, buf));
        EXPECT_STREQ(buf, c.text);
    }
    char buf[192];
    EXPECT_FALSE(qvTimeToString(1.0, 0x204, buf));
    EXPECT_FALSE(qvTimeToString(1.0, 0, buf));
    EXPECT_FALSE(qvTimeToString(1.0, 2, nullptr));
    char small[4];
    EXPECT_FALSE(qvTimeToNString(12.5, 2, small, sizeof small));
}

TEST(TimeText, TextToTime)
{
    // A colon in the text decides the format whatever the flags ask for, so the returned flags are
    // compared too. The value is in seconds: "1500" read as milliseconds gives 1.5.
    const struct {
        const char *text;
        int flags;
        int used;
        double value;
    } cases[] = {
        {"1:30", 1, 0x402, 90.0},
        {"1:02:05.5", 0x602, 0x402, 3725.5},
        {"1:02:05.5", 0x602 | 0x1000, 0x402, 3725.5},
        {"12.5", 0x402, 0x402, 12.5},
        {"12.5", 0x602, 0x602, 12.5},
        {"-0:01:30", 2, 0x402, -90.0},
        {"1500", 1, 1, 1.5},
        {"1500", 0x201, 0x201, 1.5},
        {"2.25", 2, 2, 2.25},
        {"2.25", 0x202, 0x202, 2.25},
        {"44100", 4, 4, 44100.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        double value = -1.0;
        EXPECT_EQ(qvStringToTime(c.text, c.flags, &value), c.used);
        EXPECT_DOUBLE_EQ(value, c.value);
    }
    // Failures return 0 and must not write here; the 7.0 is checked after the last of them.
    double value = 7.0;
    EXPECT_EQ(qvStringToTime("abc", 2, &value), 0);
    EXPECT_EQ(qvStringToTime(":", 2, &value), 0);
    EXPECT_EQ(qvStringToTime("1.5", 8, &value), 0);
    EXPECT_EQ(qvStringToTime("", 2, &value), 0);
    EXPECT_EQ(qvStringToTime(nullptr, 2, &value), 0);
    EXPECT_EQ(qvStringToTime("1", 2, nullptr), 0);
    EXPECT_EQ(value, 7.0);
}

TEST(TimeText, ClockTextReadsBack)
{
    for (double sec : {0.0, 0.25, 59.5, 3599.75, 3725.5, 86400.125, -42.5}) {
        SCOPED_TRACE(sec);
        char buf[192];
        ASSERT_TRUE(qvTimeToString(sec, 0x402, buf));
        double value;
        EXPECT_EQ(qvStringToTime(buf, 0x402, &value), 0x402);
        // Clock text carries six decimals, which sets this tolerance.
        EXPECT_NEAR(value, sec, 1e-6);
    }
}
