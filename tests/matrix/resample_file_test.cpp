// Sampling-rate conversion of raw sample files: the framed forms against the
// whole-vector conversion and a direct convolution, 16-bit and byte-swapped
// files, and the failures.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "signal/filter.h"
#include "tests/support/base_test_util.h"
#include "tests/matrix/matrix_test_util.h"

namespace {

// A signal with content across the band: three tones and a fixed
// pseudo-random part.
Values testSignal(long n, double rate, double scale = 1.0)
{
    Values x(size_t(n), 0.0);
    unsigned state = 12345;
    for (long k = 0; k < n; k++) {
        state = state * 1103515245u + 12345u;
        const double t = double(k) / rate;
        const double noise = double(state >> 16 & 0x7fff) / 32768.0 - 0.5;
        x[size_t(k)] = scale * (0.4 * std::sin(2 * M_PI * 440 * t) + 0.2 * std::sin(2 * M_PI * 2900 * t + 1) +
                                0.1 * std::cos(2 * M_PI * 6100 * t) + 0.1 * noise);
    }
    return x;
}

bool writeSamples(const std::string &path, const Values &x, bool doubles, int swap = 0)
{
    V v(makeVector(x));
    return (doubles ? dvwritefile(path.c_str(), v, swap) : dvwriteshortfile(path.c_str(), v, swap)) == QV_TRUE;
}

Values readSamples(const std::string &path, bool doubles, int swap = 0)
{
    qvDVector v = doubles ? xdvreadfile(path.c_str(), 0, swap) : xdvreadshortfile(path.c_str(), 0, swap);
    if (v == nullptr) return {};
    Values values = realOf(v);
    xdvfree(v);
    return values;
}

Values rounded(const Values &x)
{
    Values y(x);
    for (double &v : y) v = std::floor(v + 0.5);
    return y;
}

void expectClose(const Values &got, const Values &want, double tol, const std::string &what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t k = 0; k < got.size(); k++) ASSERT_NEAR(got[k], want[k], tol) << what << " at " << k;
}

// Restores the process-wide conversion parameters after a test.
class ConversionFiles : public testing::Test {
  protected:
    void SetUp() override
    {
        getsfcparam(&cutoff_, &sidelobe_, &transition_, &tolerance_, &fftl_);
        getsfcframelength(&frameMs_);
    }
    void TearDown() override
    {
        setsfcparam(cutoff_, sidelobe_, transition_, tolerance_, fftl_);
        setsfcframelength(frameMs_);
    }
    std::string path(const std::string &name) const { return dir_ / name; }

    ScratchDir dir_;

  private:
    double cutoff_ = 0, sidelobe_ = 0, transition_ = 0, tolerance_ = 0, frameMs_ = 0;
    long fftl_ = 0;
};

// What xdvsfconv makes of x.
Values wholeConversion(const Values &x, double i_fs, double o_fs)
{
    V v(makeVector(x));
    V y(xdvsfconv(v, i_fs, o_fs, nullptr));
    return y.p != nullptr ? realOf(y) : Values{};
}

// Frames of the framed converter start anywhere in the output's sampling
// grid (a frame of 30 ms at 44.1 kHz is 1323 samples, 5292 up-sampled by 4,
// not a multiple of 11): the result must still be the whole signal's.
TEST_F(ConversionFiles, FramedConversionEqualsTheWholeVectorOne)
{
    struct Case {
        double iFs, oFs, frameMs;
        long n;
    };
    const Case cases[] = {
        {44100, 16000, 30, 4410 + 17},  // 4/11
        {44100, 16000, 7, 2000},        // frames shorter than the filter
        {16000, 44100, 30, 1601},       // 11/4
        {8000, 12000, 10, 999},         // 3/2
        {48000, 44100, 30, 3000},       // 34/37
        {44100, 16000, 1000, 3000},     // one frame longer than the file
    };
    for (const Case &c : cases) {
        const std::string what = std::to_string(c.iFs) + " -> " + std::to_string(c.oFs) + ", " +
                                 std::to_string(c.frameMs) + " ms";
        setsfcframelength(c.frameMs);
        const Values x = testSignal(c.n, c.iFs);
        ASSERT_TRUE(writeSamples(path("in.dbl"), x, true));
        qvDVector y = xdvsfconvdoublefile(path("in.dbl").c_str(), 0, c.iFs, c.oFs);
        ASSERT_NE(y, nullptr) << what;
        expectClose(realOf(y), wholeConversion(x, c.iFs, c.oFs), 1e-9, what);
        xdvfree(y);
    }
}

TEST_F(ConversionFiles, FramedConversionOfSixteenBitFiles)
{
    const Values x = rounded(testSignal(3000, 44100, 20000));
    ASSERT_TRUE(writeSamples(path("in.raw"), x, false, 1));
    const Values want = wholeConversion(x, 44100, 16000);
    V y(xdvsfconvshortfile(path("in.raw").c_str(), 1, 44100, 16000));
    ASSERT_NE(y.p, nullptr);
    expectClose(realOf(y), want, 1e-7, "values");

    // The frame form writes the same values as 16-bit samples.
    ASSERT_EQ(sfconvframefile(path("in.raw").c_str(), 1, 44100, path("out.raw").c_str(), 1, 16000), QV_TRUE);
    expectClose(readSamples(path("out.raw"), false, 1), rounded(want), 1.0, "samples");
}

// The direct answer of resamplefile: the up-sampled input convolved in full
// with the filter, read every down places from the filter's centre on, at
// every time within the input.
Values directConversion(const Values &x, const Values &filter, long up, long down)
{
    const long n = long(x.size()), taps = long(filter.size()), half = taps / 2;
    Values c(size_t(n * up + taps - 1), 0.0);
    for (long i = 0; i < n; i++) {
        for (long j = 0; j < taps; j++) c[size_t(i * up + j)] += x[size_t(i)] * filter[size_t(j)];
    }
    Values y;
    for (long k = 0; k * down < n * up; k++) {
        const long at = k * down + half;
        y.push_back(at < long(c.size()) ? c[size_t(at)] : 0.0);
    }
    return y;
}

TEST_F(ConversionFiles, ResampleFileFollowsTheConvolution)
{
    struct Case {
        long up, down, n, taps;  // taps 0: the default filter
    };
    const Case cases[] = {
        {3, 2, 5000, 0},    // several frames of 2048
        {1, 11, 4097, 0},   // down-sampling, a frame and a sample
        {4, 11, 2048, 0},   // exactly one frame
        {2, 3, 700, 0},     // one short frame
        {1, 1, 3, 101},     // an input shorter than the filter's delay
        {1, 2, 5, 9},       // the last input sample is an output's
        {5, 1, 10, 400},    // even filter length
    };
    for (const Case &c : cases) {
        const std::string what = std::to_string(c.up) + "/" + std::to_string(c.down) + ", n " + std::to_string(c.n);
        Values h;
        if (c.taps == 0) {
            V filter(xdvresamplefilter(c.up, c.down, 10));
            h = realOf(filter);
        } else {
            h = testSignal(c.taps, 8000);
        }
        const Values x = testSignal(c.n, 8000);
        ASSERT_TRUE(writeSamples(path("in.dbl"), x, true));
        ASSERT_EQ(resampledoublefile(path("in.dbl").c_str(), 0, path("out.dbl").c_str(), 0, makeVector(h), c.up,
                                     c.down),
                  QV_TRUE)
            << what;
        const Values want = directConversion(x, h, c.up, c.down);
        expectClose(readSamples(path("out.dbl"), true), want, 1e-9, what);

        // 16-bit files, both byte-swapped.
        const Values xs = rounded(testSignal(c.n, 8000, 8000));
        ASSERT_TRUE(writeSamples(path("in.raw"), xs, false, 1));
        ASSERT_EQ(resampleshortfile(path("in.raw").c_str(), 1, path("out.raw").c_str(), 1, makeVector(h), c.up,
                                    c.down),
                  QV_TRUE)
            << what;
        expectClose(readSamples(path("out.raw"), false, 1), rounded(directConversion(xs, h, c.up, c.down)), 1.0,
                    what + " (16-bit)");
    }
}

// The long-file forms and the whole-file forms make the same signal; the
// whole-file one rounds its length down, the long-file one up.
TEST_F(ConversionFiles, LongAndWholeFileFormsAgree)
{
    for (bool doubles : {true, false}) {
        const Values x = rounded(testSignal(4000, 44100, 9000));
        ASSERT_TRUE(writeSamples(path("in"), x, doubles));
        const auto longForm = doubles ? sfconvlongdoublefile : sfconvlongshortfile;
        const auto wholeForm = doubles ? sfconvdoublefile : sfconvshortfile;
        ASSERT_EQ(longForm(path("in").c_str(), 0, 44100, path("long").c_str(), 0, 16000), QV_TRUE);
        ASSERT_EQ(wholeForm(path("in").c_str(), 0, 44100, path("whole").c_str(), 0, 16000), QV_TRUE);
        const Values whole = readSamples(path("whole"), doubles), longer = readSamples(path("long"), doubles);
        ASSERT_EQ(long(whole.size()), 4000 * 4 / 11);
        ASSERT_EQ(long(longer.size()), (4000 * 4 + 10) / 11);
        const Values want = doubles ? wholeConversion(x, 44100, 16000) : rounded(wholeConversion(x, 44100, 16000));
        expectClose(whole, want, doubles ? 1e-9 : 0.0, "whole");
        expectClose(Values(longer.begin(), longer.begin() + long(whole.size())), want, doubles ? 1e-9 : 1.0, "long");
    }
}

TEST_F(ConversionFiles, FailuresAnswerFalseAndLoseNothing)
{
    const std::string in = path("in.dbl"), missing = path("missing.dbl"), unwritable = path("no/such/dir/out");
    ASSERT_TRUE(writeSamples(in, testSignal(500, 8000), true));
    // A missing input, an output that cannot be made, and bad ratios: the
    // filter is freed every time (the leak checker sees to that).
    EXPECT_EQ(resampledoublefile(missing.c_str(), 0, path("out").c_str(), 0, xdvresamplefilter(1, 2, 10), 1, 2),
              QV_FALSE);
    EXPECT_FALSE(std::filesystem::exists(path("out")));
    EXPECT_EQ(resampledoublefile(in.c_str(), 0, unwritable.c_str(), 0, xdvresamplefilter(1, 2, 10), 1, 2), QV_FALSE);
    EXPECT_EQ(resampledoublefile(in.c_str(), 0, path("out").c_str(), 0, xdvresamplefilter(1, 2, 10), 0, 2), QV_FALSE);
    EXPECT_EQ(resampledoublefile(in.c_str(), 0, path("out").c_str(), 0, nullptr, 1, 2), QV_FALSE);
    EXPECT_EQ(sfconvlongdoublefile(missing.c_str(), 0, 8000, path("out").c_str(), 0, 16000), QV_FALSE);
    EXPECT_EQ(sfconvdoublefile(missing.c_str(), 0, 8000, path("out").c_str(), 0, 16000), QV_FALSE);
    EXPECT_EQ(xdvsfconvdoublefile(missing.c_str(), 0, 8000, 16000), nullptr);
    EXPECT_EQ(sfconvframefile(missing.c_str(), 0, 8000, path("out").c_str(), 0, 16000), QV_FALSE);
    EXPECT_EQ(sfconvlongdoublefile(in.c_str(), 0, 0, path("out").c_str(), 0, 16000), QV_FALSE);

    // A write that fails is reported, not taken for success.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(resampledoublefile(in.c_str(), 0, "/dev/full", 0, xdvresamplefilter(1, 2, 10), 1, 2), QV_FALSE);
        EXPECT_EQ(sfconvlongdoublefile(in.c_str(), 0, 8000, "/dev/full", 0, 16000), QV_FALSE);
        EXPECT_EQ(sfconvdoublefile(in.c_str(), 0, 8000, "/dev/full", 0, 16000), QV_FALSE);
        ASSERT_TRUE(writeSamples(path("in.raw"), rounded(testSignal(500, 8000, 1000)), false));
        EXPECT_EQ(sfconvframefile(path("in.raw").c_str(), 0, 8000, "/dev/full", 0, 16000), QV_FALSE);
    }
}

} // namespace
