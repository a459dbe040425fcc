// F0 candidates of one frame: peak picking and raw F0s, the refinement by
// instantaneous frequency, and the channel-by-channel and batched drivers.
#include <algorithm>

#include <gtest/gtest.h>

#include "f0_test_util.h"

using namespace f0test;

namespace {

constexpr double fs = 8000.0;

// Two parabolic peaks: the higher centred at lag 10.3, the lower at 3.6.
std::vector<double> twoPeaks()
{
    std::vector<double> c(20);
    for (long i = 0; i < 20; i++) {
        const double a = 1.0 - (i - 10.3) * (i - 10.3) / 25.0;
        const double b = 0.5 - (i - 3.6) * (i - 3.6) / 4.0;
        c[i] = std::max(a, b);
    }
    return c;
}

} // namespace

TEST(KolvexF0Candidates, PeaksInOrderWithInterpolatedLags)
{
    Vector curve = vectorOf(twoPeaks());
    std::vector<double> bandPower(20);
    for (long i = 0; i < 20; i++) bandPower[i] = 100.0 + i;
    Vector power = vectorOf(bandPower);
    Set set(xdvsalloc(3));
    set->vector[1] = xdvalloc(7); // members present on entry are replaced
    ASSERT_EQ(tfCalcF0Candidates(curve.get(), power.get(), fs, 3, 0.07, 2.0, set.get()), QV_TRUE);

    qvDVector f0 = set->vector[0], score = set->vector[1], bands = set->vector[2];
    ASSERT_EQ(f0->length, 3);
    EXPECT_NEAR(f0->data[0], fs / (10.3 - 0.07), 1e-9);
    EXPECT_NEAR(f0->data[1], fs / (3.6 - 0.07), 1e-9);
    EXPECT_EQ(f0->data[2], 0.0); // no third peak
    ASSERT_EQ(score->length, 2);
    EXPECT_DOUBLE_EQ(score->data[0], curve->data[10] / 2.0);
    EXPECT_DOUBLE_EQ(score->data[1], curve->data[4] / 2.0);
    ASSERT_EQ(bands->length, 2);
    EXPECT_EQ(bands->data[0], 110.0);
    EXPECT_EQ(bands->data[1], 104.0);

    // A constant of exactly 1 leaves the scores alone; a set of two members
    // gets no band powers.
    Set pair(xdvsalloc(2));
    tfCalcF0Candidates(curve.get(), power.get(), fs, 1, 0.0, 1.0, pair.get());
    EXPECT_EQ(pair->vector[1]->data[0], curve->data[10]);
    EXPECT_NEAR(pair->vector[0]->data[0], fs / 10.3, 1e-9);
    EXPECT_EQ(pair->num_vector, 2);
}

TEST(KolvexF0Candidates, OneSetRefilledFrameAfterFrameMatchesFreshSets)
{
    // Curves with two peaks, one peak and none, in turn: a set filled again
    // and again holds what a fresh set gets, keeping members whose length
    // fits and replacing the others.
    std::vector<double> onePeak(20);
    for (long i = 0; i < 20; i++) onePeak[i] = 1.0 - (i - 7.2) * (i - 7.2) / 30.0;
    const std::vector<std::vector<double>> curves{twoPeaks(), onePeak, std::vector<double>(20, 0.0), twoPeaks(),
                                                  twoPeaks()};
    std::vector<double> bandPower(20);
    for (long i = 0; i < 20; i++) bandPower[i] = 50.0 - i;
    Vector power = vectorOf(bandPower);
    Set reused(xdvsalloc(3));
    Printed printed; // the flat curve's warning
    for (size_t k = 0; k < curves.size(); k++) {
        Vector curve = vectorOf(curves[k]);
        qvDVector before[3];
        long lengthBefore[3];
        for (long m = 0; m < 3; m++) {
            before[m] = reused->vector[m];
            lengthBefore[m] = before[m] != nullptr ? before[m]->length : -1;
        }
        Set fresh(xdvsalloc(3));
        tfCalcF0Candidates(curve.get(), power.get(), fs, 3, 0.07, 2.0, fresh.get());
        tfCalcF0Candidates(curve.get(), power.get(), fs, 3, 0.07, 2.0, reused.get());
        for (long m = 0; m < 3; m++) {
            const qvDVector got = reused->vector[m], want = fresh->vector[m];
            ASSERT_EQ(got->length, want->length) << "curve " << k << ", member " << m;
            for (long i = 0; i < want->length; i++) EXPECT_EQ(got->data[i], want->data[i]) << k << ", " << m;
            if (lengthBefore[m] == want->length) {
                EXPECT_EQ(got, before[m]) << "curve " << k << ", member " << m;
            }
        }
    }
    EXPECT_EQ(reused->vector[0]->length, 3);
}

TEST(KolvexF0Candidates, NoPeakFallsBackToTheFirstLags)
{
    Vector flat = vectorOf(std::vector<double>(16, 0.0));
    Set set(xdvsalloc(3));
    Printed printed;
    tfCalcF0Candidates(flat.get(), nullptr, fs, 4, 0.07, 1.0, set.get());
    EXPECT_TRUE(printed.contains("cumulativePeriodicity has no peak. Maybe input frame is silence.\n"));
    ASSERT_EQ(set->vector[1]->length, 4);
    ASSERT_EQ(set->vector[0]->length, 4);
    for (long i = 0; i < 4; i++) EXPECT_EQ(set->vector[0]->data[i], 0.0); // fine lag 0 (flat neighbours)
    EXPECT_EQ(set->vector[2], nullptr);                                   // no band power given
}

TEST(KolvexF0Candidates, RawF0sAtTheEdgesAndTheBias)
{
    // A peak at lag 0 has itself as left neighbour (y1 = 0): the fine lag is
    // 0 - 0.5 (y2 - 0) / y2 = -0.5.
    Vector falling = vectorOf({1.0, 0.5, 0.2});
    qvLVector index = xlvalloc(1);
    index->data[0] = 0;
    LVector peaks(index);
    Vector level = vectorOf({1.0});
    Vector raw(xtfCalcF0Raws(falling.get(), peaks.get(), level.get(), fs, 2, -1.0));
    ASSERT_EQ(raw->length, 2);
    EXPECT_DOUBLE_EQ(raw->data[0], fs / 0.5);
    EXPECT_EQ(raw->data[1], 0.0);

    // A fine lag of 0.05 lies below a bias of 0.07: no F0.
    Vector curve = vectorOf({0.55, 1.0, 2.45});
    peaks->data[0] = 1;
    Vector below(xtfCalcF0Raws(curve.get(), peaks.get(), level.get(), fs, 1, 0.07));
    EXPECT_EQ(below->data[0], 0.0);
    Vector unbiased(xtfCalcF0Raws(curve.get(), peaks.get(), level.get(), fs, 1, 0.0));
    EXPECT_NEAR(unbiased->data[0], fs / 0.05, 1e-6);
}

TEST(KolvexF0Refinement, InstantaneousFrequencyOnShortAndEdgeSegments)
{
    Vector x = vectorOf({2.0, 0.0, 3.0, 4.0, 0.0, 0.0, 5.0});
    double rms = -1.0;
    // No F0: a three-sample segment around the sample nearest tc.
    EXPECT_EQ(tfBaseF0WithIF(x.get(), fs, 3.0 / fs, 0.0, 3, 9, &rms), 0.0);
    EXPECT_DOUBLE_EQ(rms, std::sqrt(25.0 / 3.0));
    // Past either end the end samples repeat.
    tfBaseF0WithIF(x.get(), fs, 0.0, -1.0, 3, 9, &rms);
    EXPECT_DOUBLE_EQ(rms, std::sqrt(8.0 / 3.0));
    tfBaseF0WithIF(x.get(), fs, 6.0 / fs, 0.0, 3, 9, &rms);
    EXPECT_DOUBLE_EQ(rms, std::sqrt(50.0 / 3.0));
    // No harmonic: the input F0 comes back.
    Printed printed(10);
    EXPECT_EQ(tfBaseF0WithIF(x.get(), fs, 3.0 / fs, 123.0, 0, 9, nullptr), 123.0);
    EXPECT_TRUE(printed.contains("**** sum2 == 0 ****"));
}

namespace {

// The instantaneous-frequency estimate written out from its definition: a
// segment of 2 half + 1 samples (held at the signal's ends), a three-term
// window of pi f0 t / 1.5, and each harmonic's basis from its own phase.
double directBaseF0(const std::vector<double> &x, double tc, double f0, long nh, long version, double *rms)
{
    const long half = static_cast<long>(std::floor(1.5 * fs / f0));
    const long n = 2 * half + 1;
    const auto s0 = static_cast<long>(std::round(tc * fs));
    const double fraction = (tc * fs - static_cast<double>(s0)) / fs;
    std::vector<double> t(n), xw(n);
    double squareSum = 0.0;
    for (long j = 0; j < n; j++) {
        const long k = std::clamp(s0 - half + j, 0L, static_cast<long>(x.size()) - 1);
        t[j] = static_cast<double>(k - s0) / fs + fraction;
        const double a = std::numbers::pi * f0 * t[j] / 1.5;
        xw[j] = x[k] * (0.42 + 0.5 * std::cos(a) + 0.08 * std::cos(2.0 * a));
        squareSum += x[k] * x[k];
    }
    *rms = std::sqrt(squareSum / static_cast<double>(n));
    double weighted = 0.0, weightSum = 0.0;
    for (long h = 1; h <= nh; h++) {
        double xr = 0.0, xi = 0.0, yr = 0.0, yi = 0.0;
        for (long j = 0; j < n; j++) {
            const double phase = 2.0 * std::numbers::pi * static_cast<double>(h) * f0 * t[j];
            xr += xw[j] * std::cos(phase);
            xi -= xw[j] * std::sin(phase);
            yr += t[j] * xw[j] * std::cos(phase);
            yi -= t[j] * xw[j] * std::sin(phase);
        }
        const double magnitude = std::hypot(xr, xi);
        const double norm = version <= 8 ? magnitude : magnitude * magnitude;
        const double frequency = h * f0 + (xr * yi - xi * yr) / norm * fs / (2.0 * std::numbers::pi);
        weighted += frequency / static_cast<double>(h) * std::sqrt(magnitude);
        weightSum += std::sqrt(magnitude);
    }
    return weighted / weightSum;
}

} // namespace

TEST(KolvexF0Refinement, InstantaneousFrequencyMatchesItsDefinition)
{
    // Segments inside the signal, held at either end, and wholly outside it,
    // probed near the true F0 (away from it the estimate divides by weak
    // harmonics and magnifies rounding); the low F0 gives segments of several
    // hundred samples.
    struct Case {
        double f0, probe;
    };
    for (const Case c : {Case{123.0, 121.0}, Case{123.0, 126.0}, Case{45.0, 44.0}}) {
        const std::vector<double> samples = pulseTrain(c.f0, fs, 4000);
        Vector x = vectorOf(samples);
        for (long version : {8L, 9L}) {
            for (double tc : {0.25, 0.2501, 0.01, 0.4912, -0.05, 0.6}) {
                double rms = -1.0, expectedRms = -2.0;
                const double expected = directBaseF0(samples, tc, c.probe, 4, version, &expectedRms);
                EXPECT_NEAR(tfBaseF0WithIF(x.get(), fs, tc, c.probe, 4, version, &rms), expected,
                            1e-9 * std::abs(expected))
                    << "version " << version << " f0 " << c.f0 << " probe " << c.probe << " tc " << tc;
                EXPECT_DOUBLE_EQ(rms, expectedRms);
            }
        }
    }
}

TEST(KolvexF0Refinement, FixedPointReachesTheTrueF0)
{
    struct Case {
        double f0, raw;
        long version;
        double tolerance;
    };
    const Case cases[] = {
        {173.0, 168.0, 9, 2e-4},
        {173.0, 178.0, 1004, 2e-4},
        {95.0, 97.0, 8, 2e-3},
        {310.0, 301.0, 9, 2e-4},
    };
    for (const Case &c : cases) {
        Vector x = vectorOf(pulseTrain(c.f0, fs, 4000));
        const double refined = tfRefineF0(x.get(), 32.0, 650.0, fs, 0.25, c.raw, 3, c.version);
        EXPECT_NEAR(refined / c.f0, 1.0, c.tolerance) << c.f0 << " version " << c.version;
    }
    // Silence has no fixed point: fs / 2, held to fsd / 2 by the refinement.
    Vector silence = vectorOf(std::vector<double>(4000, 0.0));
    EXPECT_EQ(tfRefineF0AssumptionGB(silence.get(), fs, 0.25, 100.0, 0.995, 3, 9), fs / 2.0);
    EXPECT_EQ(tfRefineF0(silence.get(), 32.0, 650.0, fs, 0.25, 100.0, 3, 9), fs / 2.0);
    // A raw F0 below the floor starts from the floor.
    Vector low = vectorOf(pulseTrain(60.0, fs, 4000));
    EXPECT_NEAR(tfRefineF0(low.get(), 58.0, 650.0, fs, 0.25, 10.0, 3, 9) / 60.0, 1.0, 1e-3);
}

class KolvexF0Drivers : public testing::TestWithParam<long> {};

TEST_P(KolvexF0Drivers, SerialAndBatchedGiveTheSameCandidates)
{
    ChannelRecords records(GetParam(), fs);
    ASSERT_NE(records.serial, nullptr);
    ASSERT_NE(records.batched, nullptr);
    Vector x = vectorOf(glottalSource(137.0, fs, 2400));
    for (double tc : {0.0, 0.1, 0.2375}) {
        Set serial = records.run(Driver::serial, x.get(), tc);
        Set batched = records.run(Driver::batched, x.get(), tc);
        expectSameSets(serial.get(), batched.get());
        EXPECT_EQ(serial->vector[0]->length, 5);
    }
    // The band powers of the top candidates are those of real channels.
    if (GetParam() >= 9) {
        Set set = records.run(Driver::serial, x.get(), 0.1);
        EXPECT_GT(set->vector[2]->data[0], 0.0);
        EXPECT_EQ(set->vector[2]->length, set->vector[1]->length);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, KolvexF0Drivers, testing::Values(8L, 9L, 1004L));

TEST(KolvexF0Drivers, SingleBandUsesChannelZeroOnly)
{
    ChannelRecords records(9, fs);
    Vector x = vectorOf(pulseTrain(records.d.f0floor * 1.02, fs, 4000));
    Set set(xdvsalloc(3));
    const Defaults &d = records.d;
    tfKolvexF0GB(records.serial.get(), x.get(), 0.25, d.f0floor, d.f0ceil, fs, d.channelsPerOctave,
                 d.harmonicsForExtraction, 1, d.tuning, d.shaping, d.compensation, d.exponent, d.cfb, d.bias, 1.0, 1, 1,
                 1, 0, set.get());
    // Only lags around the floor's period carry periodicity.
    long peak = 0;
    dvmax(records.serial->cumulativePeriodicity, &peak);
    EXPECT_NEAR(static_cast<double>(peak), fs / (d.f0floor * 1.02), 3.0);
    for (long i = 0; i < 100; i++) EXPECT_EQ(records.serial->cumulativePeriodicity->data[i], 0.0) << i;
}
