// The windowed segment pair and the two-window power spectrum.
#include <complex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"

using namespace kolvextest;

namespace {

// segments() passes this rate on, so expected times and centres worked out in these tests must
// divide by the same value. The test that runs at 8000 declares its own rate.
constexpr double fs = 16000.0;

// The window is 1 at t = 0 and 0 at |t| = 1 / f0, where the terms are 0.42 - 0.5 + 0.08. It is not
// clipped and rises again further out, so callers keep t within one period of f0.
double blackman(double f0, double t)
{
    return 0.42 + 0.5 * std::cos(std::numbers::pi * f0 * t) + 0.08 * std::cos(2.0 * std::numbers::pi * f0 * t);
}

// Holds both outputs of one call. The centres lie a quarter period of f0 before and after the
// position: at 0.1 s and 100 Hz, 40 samples either side of 1600.
struct Segments {
    Vector pre, post;
};

// A helper that returns a value cannot use the ASSERT macros of GoogleTest, so a failed call is
// recorded with EXPECT and the caller still receives the prefilled vectors.
Segments segments(const std::vector<double> &signal, double position, double f0, double cfb, bool dcRemoval,
                  bool normalization, long version, long length)
{
    Vector x = vectorOf(signal);
    // The fill of -1 makes an output sample that was left unwritten differ from the exact zero
    // expected after the end of the window.
    Segments s{filled(length, -1.0), filled(length, -1.0)};
    EXPECT_EQ(tbKolvexGetWindowedSegment(x.get(), position, f0, cfb, fs, dcRemoval, normalization, version, s.pre.get(),
                                         0, s.post.get(), 0, length),
              QV_TRUE);
    return s;
}

// Each value tells its own index when start is 0, so a centre that is off by one sample shows up
// as an error of one window weight.
std::vector<double> ramp(long n, double start)
{
    std::vector<double> x(n);
    for (long i = 0; i < n; i++) x[i] = start + static_cast<double>(i);
    return x;
}

double sum(qvDVector v)
{
    double s = 0.0;
    for (long i = 0; i < v->length; i++) s += v->data[i];
    return s;
}

// |DFT|^2 of n values, by the definition.
std::vector<double> powerByDefinition(const std::vector<double> &x)
{
    const size_t n = x.size();
    std::vector<double> power(n);
    for (size_t k = 0; k < n; k++) {
        std::complex<double> acc = 0.0;
        // The product k * i is reduced modulo n before it becomes a double, which keeps the angle
        // within one turn and its rounding small. With n = 128 and k = i = 127, 16129 becomes 1.
        for (size_t i = 0; i < n; i++)
            acc += x[i] * std::polar(1.0, -2.0 * std::numbers::pi * double(k * i % n) / double(n));
        // std::norm is the squared magnitude, and no division by n follows, so the result compares
        // directly with an unscaled forward transform.
        power[k] = std::norm(acc);
    }
    return power;
}

} // namespace

TEST(KolvexWindowedSegment, IsABlackmanWindowOfTheVersionsWidthCentredOnEachSide)
{
    // f0 100 Hz, correction 2.5, version 8: 400 samples each side, the window
    // reaching 0 at +-1/f0 of the stretched time axis; centres 40 samples
    // either side of sample 1600.
    const long length = 1024;
    Segments s = segments(ramp(4000, 0.0), 0.1, 100.0, 2.5, false, false, 8, length);
    // This is fs * cfb / f0 = 16000 * 2.5 / 100. The window covers indexes 0 to 800 with its peak
    // at 400, which leaves the rest of the 1024 values for padding.
    const long baseEnd = 400;
    for (long i : {0L, 1L, 100L, 399L, 400L, 555L, 800L}) {
        // The correction stretches the time axis: index 0 gives -400 / 40000 = -0.01 s, exactly
        // one period of 100 Hz before the centre.
        const double t = static_cast<double>(i - baseEnd) / (fs * 2.5);
        const double w = blackman(100.0, t);
        EXPECT_NEAR(s.pre->data[i], w * static_cast<double>(1560 - baseEnd + i), 1e-9) << i;
        EXPECT_NEAR(s.post->data[i], w * static_cast<double>(1640 - baseEnd + i), 1e-9) << i;
    }
    EXPECT_NEAR(s.pre->data[0], 0.0, 1e-9);
    EXPECT_NEAR(s.pre->data[baseEnd], 1560.0, 1e-9);
    // The padding must be written as exact zeros, since a transform of the whole length would
    // otherwise take in stale values.
    for (long i = 2 * baseEnd + 1; i < length; i++) ASSERT_EQ(s.pre->data[i], 0.0) << i;

    // Version 9 halves the segment (200 samples) and the stretch (cfb / 2);
    // at 110 Hz the centres are fractional: 1563.64 and 1636.36.
    Segments v9 = segments(ramp(4000, 0.0), 0.1, 110.0, 2.5, false, false, 9, length);
    // 16000 * 1.25 / 110 is 181.8, which is rounded to 182 samples each side.
    const long baseEnd9 = tbCalcSegmentBaseEnd(110.0, 2.5, fs, 9);
    EXPECT_EQ(baseEnd9, 182);
    // The centre is 1600 - 36.36 = 1563.64. The samples are taken around 1564, and the difference
    // of -0.36 sample has to go into the window's time instead.
    const double preBias = (0.1 - 1.0 / 440.0) * fs;
    const double preRounded = std::floor(preBias + 0.5);
    for (long i : {0L, 50L, 182L, 300L, 364L}) {
        // Only the index term is stretched by 1.25; the fraction left from rounding is divided by
        // the plain rate. Leaving it out would shift the window by about a third of a sample.
        const double t = static_cast<double>(i - baseEnd9) / (fs * 1.25) + (preBias - preRounded) / fs;
        EXPECT_NEAR(v9.pre->data[i], blackman(110.0, t) * (preRounded - baseEnd9 + i), 1e-9) << i;
    }
    EXPECT_EQ(v9.pre->data[2 * baseEnd9 + 1], 0.0);
}

TEST(KolvexWindowedSegment, DcRemovalTakesTheWindowWeightedMeanFromVersion9AndThePlainMeanBefore)
{
    std::vector<double> x = voicedSignal(125.0, fs, 4000);
    // A large offset makes the choice of mean matter; a signal already close to zero mean would
    // hardly tell the two rules apart.
    for (double &v : x) v += 3.0;
    // Version 9: both windowed segments sum to 0.
    Segments v9 = segments(x, 0.12, 125.0, 2.5, true, false, 9, 512);
    // Subtracting m = sum(w x) / sum(w) before weighting makes sum(w (x - m)) vanish, whatever the
    // signal is.
    EXPECT_NEAR(sum(v9.pre.get()), 0.0, 1e-9);
    EXPECT_NEAR(sum(v9.post.get()), 0.0, 1e-9);

    // Version 8: the plain mean of the 2 baseEnd + 1 samples, then the window.
    const double f0 = 125.0, cfb = 1.2;
    // The smaller correction of 1.2 gives about 154 samples each side, which fits in 512. With 2.5
    // it would be 320 each side, or 641 samples, and the window would be cut short.
    const long baseEnd = tbCalcSegmentBaseEnd(f0, cfb, fs, 8);
    Segments v8 = segments(x, 0.12, f0, cfb, true, false, 8, 512);
    // QV_TRUE selects the later of the two centres, to match v8.post below. It is 1920 + 32 =
    // 1952, a whole sample, so the window formula needs no fraction term here.
    const long centre = static_cast<long>(std::floor(tbCalcSegmentIndexBias(0.12, f0, fs, QV_TRUE) + 0.5));
    double mean = 0.0;
    for (long k = -baseEnd; k <= baseEnd; k++) mean += x[centre + k];
    mean /= static_cast<double>(2 * baseEnd + 1);
    for (long i : {10L, baseEnd, baseEnd + 37}) {
        const double w = blackman(f0, static_cast<double>(i - baseEnd) / (fs * cfb));
        EXPECT_NEAR(v8.post->data[i], w * (x[centre - baseEnd + i] - mean), 1e-9) << i;
    }
    EXPECT_GT(std::abs(sum(v8.post.get())), 1e-3); // not weighted: no zero sum
}

TEST(KolvexWindowedSegment, WindowNormalizationGivesUnitEnergyToAConstant)
{
    for (long version : {8L, 9L}) {
        Segments s = segments(std::vector<double>(3000, 1.0), 0.09, 140.0, 2.5, false, true, version, 1024);
        // The centres, 1411.43 and 1468.57, round in opposite directions, so the two windows are
        // sampled differently and each needs its own energy of 1.
        double prePower = 0.0, postPower = 0.0;
        for (long i = 0; i < 1024; i++) {
            prePower += s.pre->data[i] * s.pre->data[i];
            postPower += s.post->data[i] * s.post->data[i];
        }
        EXPECT_NEAR(prePower, 1.0, 1e-12) << version;
        EXPECT_NEAR(postPower, 1.0, 1e-12) << version;
    }
}

TEST(KolvexWindowedSegment, ASegmentBeforeTheSignalRepeatsTheFirstSampleAndSaysSoOnce)
{
    // The recorder has to exist before the call whose messages are counted.
    Diagnostics diagnostics(10);
    // Position 0 at 100 Hz, version 9: pre centre -40, post centre +40, 200
    // samples each side.
    Segments s = segments(ramp(1000, 5.0), 0.0, 100.0, 2.5, false, false, 9, 512);
    // Index i reads sample i - 240, so index 239 is sample -1, the last one that has to be
    // replaced by the first value, 5.
    for (long i : {0L, 100L, 239L}) {
        const double t = static_cast<double>(i - 200) / (fs * 1.25);
        EXPECT_NEAR(s.pre->data[i], blackman(100.0, t) * 5.0, 1e-9) << i;
    }
    // Index 241 is sample 1, with value 6, and lies 41 samples after the centre at 200. From here
    // on the real signal is used.
    EXPECT_NEAR(s.pre->data[241], blackman(100.0, 41.0 / (fs * 1.25)) * 6.0, 1e-9);
    EXPECT_EQ(diagnostics.count("preIndex = -240 over signal range (length = 1000)\n"), 1);
    EXPECT_EQ(diagnostics.count("postIndex = -160 over signal range (length = 1000)\n"), 1);
    EXPECT_EQ(diagnostics.count("index over signal range: preOverFlag = 1, postOverFlag = 1\n"), 1);
    // The three messages above are the total: one for each side and one summary, not one for every
    // sample out of range.
    EXPECT_EQ(diagnostics.count("over signal range"), 3);
}

TEST(KolvexWindowedSegment, RepeatedWindowsEqualFreshOnes)
{
    // A thread keeps the windows of its latest calls. Requests that share a
    // window (the same F0 and fraction at frames a whole number of samples
    // apart), that differ only in the segment length that cuts the window
    // short, and more distinct windows than are kept, in one order on one
    // thread and in reverse on a fresh one: every segment bit for bit alike.
    const std::vector<double> signal = voicedSignal(150.0, fs, 16000);
    struct Request {
        double position, f0;
        long length;
    };
    std::vector<Request> requests;
    // The second round asks for each window again after many others have been requested, so both
    // reused and rebuilt windows are compared.
    for (int round = 0; round < 2; round++) {
        for (long k = 0; k < 40; k++) {
            const double f0 = 60.0 + 7.5 * static_cast<double>(k);
            // These positions are 4000, 3984 or 3968 samples before 0.5, so at one F0 the requests
            // have the same fraction and differ only in where they read the signal.
            requests.push_back({0.25 + static_cast<double>(k % 3) * 0.001, f0, 1024});
            requests.push_back({0.5, f0, 128});
            requests.push_back({0.5, f0, 192});
        }
    }
    auto run = [&](bool reverse) {
        std::vector<std::vector<double>> out(requests.size());
        // Each run has a new thread, so it starts without windows kept from the other run. The
        // join follows at once, which keeps the captured references valid and the runs apart.
        std::thread worker([&] {
            for (size_t n = 0; n < requests.size(); n++) {
                const size_t r = reverse ? requests.size() - 1 - n : n;
                Segments s = segments(signal, requests[r].position, requests[r].f0, 2.5, true, true, 1004,
                                      requests[r].length);
                // Results are stored under the request's own index and not in order of execution,
                // so the forward and reverse runs can be compared entry by entry.
                out[r] = valuesOf(s.pre.get());
                const std::vector<double> post = valuesOf(s.post.get());
                out[r].insert(out[r].end(), post.begin(), post.end());
            }
        });
        worker.join();
        return out;
    };
    const auto forward = run(false), backward = run(true);
    for (size_t r = 0; r < requests.size(); r++) EXPECT_EQ(forward[r], backward[r]) << r;
}

TEST(KolvexWindowedSegment, RefusesOutputsTooShortForTheSegment)
{
    Vector x = vectorOf(ramp(100, 0.0));
    Vector a = filled(64, 0.0), b = filled(64, 0.0);
    // Offset 1 plus 64 values would reach index 64 of a vector that ends at index 63.
    EXPECT_EQ(tbKolvexGetWindowedSegment(x.get(), 0.001, 200.0, 2.5, fs, 0, 0, 9, a.get(), 1, b.get(), 0, 64),
              QV_FALSE);
    EXPECT_EQ(tbKolvexGetWindowedSegment(nullptr, 0.001, 200.0, 2.5, fs, 0, 0, 9, a.get(), 0, b.get(), 0, 64),
              QV_FALSE);
}

TEST(KolvexTwoWindowSpectrum, IsTheSumOfThePowerSpectraOfTheTwoSegments)
{
    const double rate = 8000.0;
    const std::vector<double> signal = voicedSignal(190.0, rate, 2000);
    Vector x = vectorOf(signal);
    for (long version : {8L, 9L}) {
        // The order 7 stands for 2^7 = 128 points, the length of the vectors below, and the body
        // is made for the same rate that the calls pass.
        Body body = makeBody(7, 1, version, false, false, rate);
        Vector pre = filled(128, 0.0), post = filled(128, 0.0), out = filled(128, 0.0);
        ASSERT_EQ(
            tbKolvexGetWindowedSegment(x.get(), 0.1, 200.0, 1.2, rate, 1, 1, version, pre.get(), 0, post.get(), 0, 128),
            QV_TRUE);
        ASSERT_EQ(tbKolvexGeneralBody(body.get(), x.get(), 0.1, 200.0, 70.0, 1.2, rate, 1, 1, out.get()), QV_TRUE);
        const std::vector<double> prePower = powerByDefinition(valuesOf(pre.get()));
        const std::vector<double> postPower = powerByDefinition(valuesOf(post.get()));
        for (long k = 0; k < 128; k++) {
            // The tolerance grows with the power, because rounding errors of the transform scale
            // with the size of the values.
            EXPECT_NEAR(out->data[k], prePower[k] + postPower[k], 1e-9 * (1.0 + prePower[k])) << version << " " << k;
        }
    }
}

TEST(KolvexTwoWindowSpectrum, OffsetAndBatchedFormsEqualTheWholeForm)
{
    const std::vector<double> signal = voicedSignal(125.0, fs, 6000);
    Vector x = vectorOf(signal);
    const double lower = 70.0;
    // The last entry lies below the limit of 70, so the batched form has to raise it by itself;
    // the single calls below receive the raised value through std::max.
    const std::vector<double> list{100.0, 150.0, 60.0};
    for (long version : {8L, 9L}) {
        Body single = makeBody(10, 1, version, false);
        Body batched = makeBody(10, 3, version, true);
        Vector all = filled(3 * 1024, -1.0);
        Vector listVector = vectorOf(list);
        ASSERT_EQ(
            tbKolvexGeneralBodyBatched(batched.get(), x.get(), 0.2, listVector.get(), lower, 2.5, fs, 1, 1, all.get()),
            QV_TRUE);
        for (long b = 0; b < 3; b++) {
            Vector one = filled(1024, 0.0);
            ASSERT_EQ(tbKolvexGeneralBody(single.get(), x.get(), 0.2, std::max(lower, list[b]), lower, 2.5, fs, 1, 1,
                                          one.get()),
                      QV_TRUE);
            // The slice is as long as the whole batch and filled with -1, so a write outside block
            // b can be seen.
            Vector slice = filled(3 * 1024, -1.0), postSlice = filled(3 * 1024, 0.0);
            ASSERT_EQ(tbKolvexGeneralBodyOffset(tbGetBodyRecFFTRec(single.get())->fftrec, x.get(), 0.2,
                                                std::max(lower, list[b]), lower, 2.5, fs, 1, 1, version,
                                                postSlice.get(), slice.get(), b * 1024),
                      QV_TRUE);
            for (long k = 0; k < 1024; k++) {
                ASSERT_NEAR(all->data[b * 1024 + k], one->data[k], 1e-9 * (1.0 + one->data[k])) << b << " " << k;
                ASSERT_NEAR(slice->data[b * 1024 + k], one->data[k], 1e-9 * (1.0 + one->data[k])) << b << " " << k;
            }
            EXPECT_EQ(slice->data[((b + 1) % 3) * 1024], -1.0); // other slices untouched
        }
    }
}
