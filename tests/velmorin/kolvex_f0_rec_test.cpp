// The F0 record, the channel geometry, the lag filter, the periodicity of one
// channel and the band-power interpolation.
#include <gtest/gtest.h>

#include "f0_test_util.h"

using namespace f0test;

namespace {

constexpr double fs = 8000.0;

Rec makeRec(long version, long batch = 1, bool threads = false, long channels = 15, long order = 10)
{
    return Rec(xtfCreateF0Rec(nullptr, nullptr, order, batch, channels, 0, threads ? 1 : 0, fs, version));
}

} // namespace

TEST(KolvexF0Channels, MaxChannelAndOctaves)
{
    struct Case {
        double floor, ceil;
        long perOctave, maxChannel;
        double octaves;
    };
    const Case cases[] = {
        {32.0, 650.0, 3, 14, 14.0 / 3.0}, // log2(650/32) x 3 = 13.03, raised to 14
        {100.0, 200.0, 2, 2, 1.0},        // exactly one octave
        {32.0, 300.0, 2, 7, 3.5},         // the version 8 defaults
        {100.0, 110.0, 3, 1, 1.0 / 3.0},  // less than one spacing still reaches above the ceiling
    };
    for (const Case &c : cases) {
        double octaves = 0.0;
        EXPECT_EQ(tfGetKolvexF0MaxChannel(c.floor, c.ceil, c.perOctave, &octaves), c.maxChannel) << c.ceil;
        EXPECT_DOUBLE_EQ(octaves, c.octaves) << c.ceil;
        EXPECT_EQ(tfGetKolvexF0MaxChannel(c.floor, c.ceil, c.perOctave, nullptr), c.maxChannel);
    }
}

TEST(KolvexF0Channels, ReferenceFrequenciesRiseByOctaveSteps)
{
    EXPECT_DOUBLE_EQ(tfGetKolvexF0ReferenceFreq(32.0, 3, 0), 32.0);
    EXPECT_DOUBLE_EQ(tfGetKolvexF0ReferenceFreq(32.0, 3, 3), 64.0);
    EXPECT_NEAR(tfGetKolvexF0ReferenceFreq(32.0, 3, 14), 812.7, 0.05);

    Rec rec = makeRec(9);
    Vector list(xtfGetKolvexF0FreqList(rec.get(), 32.0, 650.0, 3, 15));
    ASSERT_EQ(list->length, 15);
    for (long k = 0; k < 15; k++) EXPECT_DOUBLE_EQ(list->data[k], tfGetKolvexF0ReferenceFreq(32.0, 3, k));
    xtfFreeKolvexF0FreqList(nullptr);
}

TEST(KolvexF0Channels, FrameLengthAndFloorAgree)
{
    // Version 9 at 8000 Hz, floor 32 Hz, correction 4: half-segment
    // round(4 x 8000 / 32 / 2) = 500, post centre 62.5 -> 63 samples after.
    EXPECT_EQ(tfGetKolvexF0RequiredFrameLength(32.0, 4.0, fs, 9), 2 * (500 + 63) + 1);
    // Version 8: floor(2 x 8000 / 32) = 500 as well.
    EXPECT_EQ(tfGetKolvexF0RequiredFrameLength(32.0, 2.0, fs, 8), 2 * (500 + 63) + 1);

    // 100 ms at 8000 Hz: h = 400; version 9: 0.25 x 8000 / 400 + 4 x 8000 / 400 / 2 = 45.
    EXPECT_DOUBLE_EQ(tfCalcKolvexF0FloorFromFrameLength(100.0, 4.0, fs, 9), 45.0);
    EXPECT_DOUBLE_EQ(tfCalcKolvexF0FloorFromFrameLength(100.0, 4.0, fs, 8), 85.0);
    // 70 ms: h = 280, 7.142857... + 57.142857... = 64.2857..., raised to 64.29.
    const double raised = tfCalcKolvexF0FloorFromFrameLength(70.0, 4.0, fs, 9);
    EXPECT_NEAR(raised, 64.29, 1e-9);
    EXPECT_GE(raised, 0.25 * fs / 280.0 + 2.0 * fs / 280.0);
}

TEST(KolvexF0Record, BuffersFollowVersionAndThreads)
{
    Rec gen8 = makeRec(8);
    ASSERT_NE(gen8, nullptr);
    const long fftl = tfGetF0RecFFTLength(gen8.get());
    const long bins = fftl / 2 + 1;
    EXPECT_EQ(fftl, 1024);
    EXPECT_EQ(gen8->lagAxis, nullptr);
    EXPECT_EQ(gen8->cumulativePPower, nullptr);
    EXPECT_EQ(gen8->bandTableInv, nullptr);
    EXPECT_EQ(gen8->bandPower, nullptr);
    EXPECT_EQ(gen8->lagFilter->length, bins);
    EXPECT_EQ(gen8->normalizedSpectrum->length, fftl);
    EXPECT_EQ(gen8->periodicity->length, bins);
    EXPECT_NE(gen8->sliceKolvex, nullptr); // the body's normalized-spectrum buffers

    Rec gen9 = makeRec(9, 4, true, 4);
    ASSERT_NE(gen9, nullptr);
    EXPECT_EQ(tfGetF0RecFFTBatch(gen9.get()), 4);
    EXPECT_EQ(gen9->lagFilter->length, 4 * bins);
    EXPECT_EQ(gen9->modulationCorrelation->length, 4 * fftl);
    EXPECT_EQ(gen9->bandTableInv->length, 6);
    EXPECT_EQ(gen9->bandPower->length, 6);
    ASSERT_EQ(gen9->lagAxis->length, bins);
    EXPECT_DOUBLE_EQ(gen9->lagAxis->data[0], 0.1 / fs);
    EXPECT_DOUBLE_EQ(gen9->lagAxis->data[1], 1.0 / fs);
    EXPECT_DOUBLE_EQ(gen9->lagAxis->data[bins - 1], 512.0 / fs);
    EXPECT_EQ(gen9->threcs, nullptr); // no worker before the first threaded frame
    EXPECT_EQ(tfGetF0RecSize(), sizeof(KolvexF0Rec));
    EXPECT_EQ(tfGetF0RecVersionId(gen9.get()), 9);
    EXPECT_EQ(tfGetF0RecFFTOrder(gen9.get()), 10);

    xtfDestroyF0Rec(nullptr);
}

TEST(KolvexF0LagFilter, RaisedCosineAndSum)
{
    Vector filter = vectorOf(std::vector<double>(12, -1.0));
    // Period 2 bins, 2 cycles: weights at i / 4 of a half cosine.
    const double sum = tfCalcF0BandPeriodicityLagFilter(filter.get(), 3, 5, 2, 2.0);
    const std::vector<double> expected{1.0, 0.5 + 0.5 * std::cos(std::numbers::pi / 4), 0.5,
                                       0.5 - 0.5 * std::cos(std::numbers::pi / 4), 0.0};
    double expectedSum = 0.0;
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_NEAR(filter->data[3 + i], expected[i], 1e-15) << i;
        expectedSum += expected[i];
    }
    EXPECT_NEAR(sum, expectedSum, 1e-14);
    EXPECT_EQ(filter->data[2], -1.0);
    EXPECT_EQ(filter->data[8], -1.0);
    EXPECT_EQ(tfCalcF0BandPeriodicityLagFilter(filter.get(), 0, 0, 2, 2.0), 0.0);
    EXPECT_EQ(filter->data[0], -1.0);

    // A long filter keeps to the cosine over its whole length.
    Vector wide = vectorOf(std::vector<double>(1000, -1.0));
    tfCalcF0BandPeriodicityLagFilter(wide.get(), 0, 1000, 3, 300.0);
    for (long i = 0; i < 1000; i++) {
        EXPECT_NEAR(wide->data[i], 0.5 + 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / 900.0), 1e-14) << i;
    }
}

namespace {

// A packed real spectrum of `bins` lag bins whose real parts are all 1 and
// imaginary parts 9 (which the update must not read), the last bin's real
// part (element 1) 1 as well.
std::vector<double> flatCorrelation(long fftl)
{
    std::vector<double> block(fftl, 9.0);
    for (long i = 0; i < fftl / 2; i++) block[2 * i] = 1.0;
    block[1] = 1.0;
    return block;
}

} // namespace

TEST(KolvexF0Periodicity, LagWindowPeaksAtThePeriod)
{
    const long fftl = 1024, bins = fftl / 2 + 1;
    const std::vector<double> block = flatCorrelation(fftl);
    Vector periodicity = vectorOf(std::vector<double>(bins, -5.0));
    // 100 Hz at 8000 Hz: the period is 80 lags; shaping 2.5 reaches zero at
    // 80 x 2^(+-0.4).
    tfUpdateBandPeriodicity(block.data(), 0, 0, 9, periodicity.get(), 100.0, 50.0, fs, 0.0, 2.5);
    EXPECT_DOUBLE_EQ(periodicity->data[80], 1.0);
    long first = -1, last = -1;
    for (long i = 0; i < bins; i++) {
        EXPECT_GE(periodicity->data[i], 0.0);
        EXPECT_LE(periodicity->data[i], 1.0);
        if (periodicity->data[i] > 0.0) {
            if (first < 0) first = i;
            last = i;
        }
    }
    EXPECT_EQ(first, static_cast<long>(std::floor(80.0 * std::exp2(-0.4))) + 1);
    EXPECT_EQ(last, static_cast<long>(std::ceil(80.0 * std::exp2(0.4))) - 1);
    // The window on the log-lag scale: lag 80 x 2^0.2 lies half way down.
    const double lag = 80.0 * std::exp2(0.2);
    const long near = std::lround(lag);
    EXPECT_NEAR(periodicity->data[near],
                0.5 + 0.5 * std::cos(std::numbers::pi * std::log2(static_cast<double>(near) / 80.0) * 2.5), 1e-12);

    // Tuning multiplies by (F0 / floor)^tuning; version 8 shifts the lag by
    // one sample (the peak moves to index 79).
    tfUpdateBandPeriodicity(block.data(), 0, 0, 9, periodicity.get(), 100.0, 50.0, fs, 0.5, 2.5);
    EXPECT_DOUBLE_EQ(periodicity->data[80], std::sqrt(2.0));
    tfUpdateBandPeriodicity(block.data(), 0, 0, 8, periodicity.get(), 100.0, 50.0, fs, 0.0, 2.5);
    EXPECT_DOUBLE_EQ(periodicity->data[79], 1.0);
    EXPECT_LT(periodicity->data[80], 1.0);

    // The reciprocal scale also peaks at the period and is zero far from it.
    tfUpdateBandPeriodicity(block.data(), 0, 1, 9, periodicity.get(), 100.0, 50.0, fs, 0.0, 2.5);
    EXPECT_DOUBLE_EQ(periodicity->data[80], 1.0);
    EXPECT_EQ(periodicity->data[40], 0.0);
    EXPECT_EQ(periodicity->data[400], 0.0);
}

TEST(KolvexF0Periodicity, ReadsRealPartsOfTheBlockAtItsOffset)
{
    const long fftl = 16, bins = 9;
    std::vector<double> data(3 * fftl, 0.0);
    for (long i = 0; i < fftl; i++) data[fftl + i] = 100.0 + i; // block 1
    Vector periodicity = vectorOf(std::vector<double>(bins, 0.0));
    // Shaping 0 keeps every lag with weight 1.
    tfUpdateBandPeriodicity(data.data(), fftl, 0, 9, periodicity.get(), 1000.0, 500.0, 16.0, 0.0, 0.0);
    for (long i = 0; i < bins - 1; i++) EXPECT_EQ(periodicity->data[i], 100.0 + 2 * i) << i;
    EXPECT_EQ(periodicity->data[bins - 1], 101.0); // the Nyquist bin sits at element 1
}

TEST(KolvexF0Periodicity, APulseTrainPeaksAtItsPeriodInItsChannel)
{
    Rec rec = makeRec(9);
    Vector x = vectorOf(pulseTrain(100.0, fs, 2400));
    Vector periodicity = vectorOf(std::vector<double>(513, 0.0));
    double power = -1.0;
    tfGetKolvexF0BandPeriodicity(rec.get(), x.get(), 0.15, 100.0, 32.0, fs, 4, 0.0, 2.5, 0.0, 1.0, 4.0, 1, 1, 0,
                                 periodicity.get(), &power);
    long peak = 0;
    dvmax(periodicity.get(), &peak);
    EXPECT_EQ(peak, 80);
    EXPECT_GT(periodicity->data[80], 0.5);
    EXPECT_GT(power, 0.0);
    // A channel an octave away sees far less of the same period.
    Vector other = vectorOf(std::vector<double>(513, 0.0));
    tfGetKolvexF0BandPeriodicity(rec.get(), x.get(), 0.15, 200.0, 32.0, fs, 4, 0.0, 2.5, 0.0, 1.0, 4.0, 1, 1, 0,
                                 other.get(), nullptr);
    EXPECT_LT(dvmax(other.get(), nullptr), 0.5 * periodicity->data[80]);
}

TEST(KolvexF0BandPower, EndsExtrapolatedThenInterpolatedOntoLags)
{
    Vector table = vectorOf({0.0, 0.01, 0.02, 0.04, 0.0});
    Vector power = vectorOf({0.0, 3.0, 2.0, 1.0, 0.0});
    Vector lags = vectorOf({0.005, 0.015, 0.03, 0.05});
    Vector out = vectorOf({0, 0, 0, 0});
    tfCalcCumulativePPower(table.get(), power.get(), lags.get(), out.get());
    EXPECT_DOUBLE_EQ(table->data[0], 0.01 / 1.1);
    EXPECT_DOUBLE_EQ(table->data[4], 0.04 / 0.9);
    EXPECT_EQ(power->data[0], 3.0);
    EXPECT_EQ(power->data[4], 1.0);
    EXPECT_DOUBLE_EQ(out->data[1], 2.5);
    EXPECT_DOUBLE_EQ(out->data[2], 1.5);
    EXPECT_DOUBLE_EQ(out->data[0], 3.0); // left of the first channel: the extrapolated flat end
    EXPECT_DOUBLE_EQ(out->data[3], 1.0);

    // One entry: nothing to extrapolate (and no table to interpolate over).
    Vector oneTable = vectorOf({0.25});
    Vector onePower = vectorOf({7.0});
    Vector oneOut = vectorOf({-1.0});
    Printed printed;
    tfCalcCumulativePPower(oneTable.get(), onePower.get(), lags.get(), oneOut.get());
    EXPECT_EQ(oneTable->data[0], 0.25);
    EXPECT_EQ(onePower->data[0], 7.0);
}
