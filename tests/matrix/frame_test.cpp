#include <unistd.h>

#include <gtest/gtest.h>

#include "base/qvFile.h"
#include "tests/matrix/matrix_test_util.h"

namespace {

// A stream holding the doubles 1, 2, … n, read from the start.
FILE *rampStream(int n)
{
    FILE *fp = tmpfile();
    for (int k = 1; k <= n; k++) {
        const double value = k;
        fwrite(&value, sizeof value, 1, fp);
    }
    rewind(fp);
    return fp;
}

} // namespace

TEST(FrameRead, OverlappingFramesReuseTheKeptSamples)
{
    FILE *fp = rampStream(20);
    V x(xdvinit(0, 0, 8));
    EXPECT_EQ(dvfreadframe(x, -3, 8, 0, 1, fp), 5);
    EXPECT_EQ(realOf(x), (Values{0, 0, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(dvfreadnextframe(x, 4, 8, 0, 1, fp), 4);
    EXPECT_EQ(realOf(x), (Values{2, 3, 4, 5, 6, 7, 8, 9}));
    // A shift past the kept frame skips the samples between.
    EXPECT_EQ(dvfreadnextdoubleframe(x, 10, 8, 0, fp), 8);
    EXPECT_EQ(realOf(x), (Values{12, 13, 14, 15, 16, 17, 18, 19}));
    fclose(fp);
}

TEST(FrameRead, TheEndOfTheStreamGivesZeros)
{
    FILE *fp = rampStream(10);
    V x(xdvinit(9, 0, 8));
    EXPECT_EQ(dvfreaddoubleframe(x, 0, 0, 0, fp), 8);
    EXPECT_EQ(realOf(x), (Values{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(dvfreadnextframe(x, 4, 8, 0, 1, fp), 2);
    EXPECT_EQ(realOf(x), (Values{5, 6, 7, 8, 9, 10, 0, 0}));
    EXPECT_EQ(dvfreadnextframe(x, 4, 8, 0, 1, fp), 0);
    EXPECT_EQ(realOf(x), (Values{9, 10, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(dvfreadnextframe(x, 4, 8, 0, 1, fp), 0);
    EXPECT_EQ(realOf(x), (Values{0, 0, 0, 0, 0, 0, 0, 0}));
    fclose(fp);
}

TEST(FrameRead, ShortSamplesSkippedOnAPipe)
{
    // Big-endian 16-bit samples 1 … 6 behind a pipe, which cannot seek.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const unsigned char bytes[] = {0, 1, 0, 2, 0, 3, 0, 4, 0xff, 0xfb, 0, 6};
    ASSERT_EQ(write(fds[1], bytes, sizeof bytes), ssize_t(sizeof bytes));
    close(fds[1]);
    FILE *fp = fdopen(fds[0], "r");
    V x(xdvinit(9, 0, 4));
    // A working length of 3 reads three samples and clears the rest.
    EXPECT_EQ(dvfreadshortframe(x, 2, 3, 1, fp), 3);
    EXPECT_EQ(realOf(x), (Values{3, 4, -5, 0}));
    EXPECT_EQ(dvfreadnextshortframe(x, 1, 3, 1, fp), 1);
    EXPECT_EQ(realOf(x), (Values{4, -5, 6, 0}));
    fclose(fp);
}

TEST(FrameRead, BadShiftsLeaveVectorAndStreamAlone)
{
    FILE *fp = rampStream(4);
    V x(xdvinit(7, 0, 8));
    long n = -1;
    EXPECT_EQ(stderrOf([&] { n = dvfreadframe(x, -8, 8, 0, 1, fp); }), "-shift must be less than input length\n");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(stderrOf([&] { n = dvfreadnextframe(x, -1, 8, 0, 1, fp); }), "shift must be 0 or more\n");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(realOf(x), Values(8, 7));
    EXPECT_EQ(ftell(fp), 0);
    EXPECT_EQ(dvfreadframe(nullptr, 0, 8, 0, 1, fp), 0);
    fclose(fp);
}

TEST(FrameWrite, WritesThenShiftsTowardsTheStart)
{
    FILE *fp = tmpfile();
    V x(makeVector({1, 2, 3, 4, 5}));
    EXPECT_EQ(dvfwritedoubleframe(x, 3, 5, 0, fp), 5);
    EXPECT_EQ(realOf(x), (Values{4, 5, 0, 0, 0}));
    double written[5];
    rewind(fp);
    ASSERT_EQ(fread(written, sizeof(double), 5, fp), 5u);
    EXPECT_EQ(Values(written, written + 5), (Values{1, 2, 3, 4, 5}));
    fclose(fp);

    fp = tmpfile();
    V y(makeVector({1.5, -1.5, 7}));
    EXPECT_EQ(dvfwriteshortframe(y, -1, 2, 0, fp), 2);
    EXPECT_EQ(realOf(y), (Values{0, 1.5, -1.5}));
    short samples[2];
    rewind(fp);
    ASSERT_EQ(fread(samples, sizeof(short), 2, fp), 2u);
    EXPECT_EQ(samples[0], 2);
    EXPECT_EQ(samples[1], -1);
    EXPECT_EQ(dvfwriteframe(y, LONG_MIN, 0, 0, 1, fp), 3);
    EXPECT_EQ(realOf(y), (Values{0, 0, 0}));
    fclose(fp);
}
