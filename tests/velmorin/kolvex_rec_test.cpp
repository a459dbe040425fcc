// Second-generation core and body records: sizes and layouts of the work
// vectors per version, inheritance, and the segment formulas.
#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"

using namespace kolvextest;

// Checks which work vectors a record gets, how long they are, and the arithmetic that places
// segments in the signal. The version decides the route and with it the buffers: version 8 gets
// axes and a spectrum of double length, versions 9 and 1004 a cumulative spectrum, and the unused
// ones stay null. The number of channels multiplies the lengths, and the per-thread form adds
// separate buffers and FFT records. A record is created as a core, then given its buffers, and
// released in the opposite order. The formula tests need no record.
TEST(KolvexBodyRec, Version8HoldsTheDoubleSpectrumAxesAndNoCumulativeSpectrum)
{
    const double fs = 16000.0;
    Body body = makeBody(10, 1, 8, false, false, fs);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(tbGetBodyRecFFTLength(body.get()), 1024);
    EXPECT_EQ(tbGetBodyRecFFTOrder(body.get()), 10);
    EXPECT_EQ(tbGetBodyRecFFTBatch(body.get()), 1);
    EXPECT_EQ(tbGetBodyRecVersionId(body.get()), 8);
    EXPECT_EQ(tbGetBodyRecVectorPluginRec(body.get()), nullptr);

    ASSERT_NE(body->doubleSegmentAxis, nullptr);
    ASSERT_EQ(body->doubleSegmentAxis->length, 2048);
    EXPECT_DOUBLE_EQ(body->doubleSegmentAxis->data[0], -fs + fs / 2048.0);
    EXPECT_DOUBLE_EQ(body->doubleSegmentAxis->data[1] - body->doubleSegmentAxis->data[0], fs / 1024.0);
    EXPECT_DOUBLE_EQ(body->doubleSegmentAxis->data[1024], fs / 2048.0);
    ASSERT_NE(body->doubleFrequencyAxis, nullptr);
    ASSERT_EQ(body->doubleFrequencyAxis->length, 2048);
    EXPECT_DOUBLE_EQ(body->doubleFrequencyAxis->data[0], -fs);
    EXPECT_DOUBLE_EQ(body->doubleFrequencyAxis->data[1024], 0.0);
    EXPECT_DOUBLE_EQ(body->doubleFrequencyAxis->data[2047], fs - fs / 1024.0);
    ASSERT_NE(body->doubleSpectrum, nullptr);
    EXPECT_EQ(body->doubleSpectrum->length, 2048);

    EXPECT_EQ(body->cumulativeSpectrum, nullptr);
    EXPECT_EQ(body->cumulativeSpectrumList, nullptr);
    EXPECT_EQ(body->kolvexSpectrumRaw, nullptr);
    EXPECT_EQ(body->sliceKolvex, nullptr);
    EXPECT_EQ(body->sliceVelmorin, nullptr);
    for (qvDVector v : {body->centersLow, body->centersHigh, body->lowLevels, body->highLevels}) {
        EXPECT_EQ(v->length, 513);
    }
    EXPECT_EQ(body->prePowerSpectrum->length, 1024);
    EXPECT_EQ(body->postPowerSpectrum->length, 1024);
}

// The cumulative spectrum exists twice here, as one vector for all the channels and as a list with
// one vector for each, so that threads can work without sharing.
TEST(KolvexBodyRec, Version9PerThreadHoldsOneCumulativeBufferPerChannel)
{
    Body body = makeBody(10, 4, 9, true, true);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(tbGetBodyRecFFTBatch(body.get()), 4);
    EXPECT_EQ(body->doubleSegmentAxis, nullptr);
    EXPECT_EQ(body->doubleFrequencyAxis, nullptr);
    EXPECT_EQ(body->doubleSpectrum, nullptr);
    ASSERT_NE(body->cumulativeSpectrum, nullptr);
    EXPECT_EQ(body->cumulativeSpectrum->length, 4 * 1024);
    ASSERT_NE(body->cumulativeSpectrumList, nullptr);
    ASSERT_EQ(body->cumulativeSpectrumList->num_vector, 4);
    for (long k = 0; k < 4; k++) EXPECT_EQ(body->cumulativeSpectrumList->vector[k]->length, 1024);
    for (qvDVector v : {body->centersLow, body->centersHigh, body->lowLevels, body->highLevels}) {
        // A slice of 513 = 1024 / 2 + 1 bins for each channel, in contrast to the batched form,
        // where one set serves all.
        EXPECT_EQ(v->length, 4 * 513);
    }
    for (qvDVector v : {body->prePowerSpectrum, body->postPowerSpectrum, body->kolvexSpectrumRaw, body->sliceKolvex,
                        body->sliceVelmorin}) {
        EXPECT_EQ(v->length, 4 * 1024);
    }
    // Per-thread FFT records of batch 1, one per channel.
    const VelmorinFFTRec *holder = tbGetBodyRecFFTRec(body.get());
    // An ASSERT, since the loop below indexes the array.
    ASSERT_NE(holder->fftrecs, nullptr);
    EXPECT_EQ(holder->threads, 4);
    for (long k = 0; k < 4; k++) EXPECT_EQ(qvGetFFTBatch(holder->fftrecs[k]), 1);
}

TEST(KolvexBodyRec, Version8BatchedHoldsOneDoubleSpectrumPerChannel)
{
    Body body = makeBody(9, 3, 8);
    ASSERT_NE(body, nullptr);
    // Three channels of twice the FFT length 2^9, 3072 values in all.
    EXPECT_EQ(body->doubleSpectrum->length, 3 * 2 * 512);
    EXPECT_EQ(body->centersLow->length, 257); // shared, not per thread
    EXPECT_EQ(body->kolvexSpectrumRaw->length, 3 * 512);
    // Without threads, a single FFT record transforms the three channels together.
    EXPECT_EQ(qvGetFFTBatch(tbGetBodyRecFFTRec(body.get())->fftrec), 3);
}

namespace {

// A record one level up, as the F0 analysis extends the body record.
struct ExtendedRec : KolvexBodyRec {
    // These initializers do not run for a record made by xkolvexCreateCoreRec, which knows just
    // its size. The zeros that the test finds come from the allocation.
    double extra = 0.0;
    qvDVector own = nullptr;
};

} // namespace

TEST(KolvexBodyRec, AHigherLevelRecordIsOneZeroedAllocationThatLowerFunctionsAccept)
{
    auto *rec = static_cast<ExtendedRec *>(
        xkolvexCreateCoreRec(nullptr, nullptr, 8, 2, 2, 1, 0, 8000.0, 1004, sizeof(ExtendedRec)));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->extra, 0.0);
    EXPECT_EQ(rec->own, nullptr);
    EXPECT_EQ(rec->doubleSpectrum, nullptr);
    EXPECT_EQ(kolvexGetCoreRecVersionId(rec), 1004);
    EXPECT_EQ(kolvexGetCoreRecFFTLength(rec), 256);
    EXPECT_EQ(kolvexGetCoreRecFFTBatch(rec), 2);
    EXPECT_EQ(rec->fastFlag, 1);
    EXPECT_EQ(rec->fs, 8000.0);
    // Creating the core leaves the body buffers null, and this call makes them: two channels of
    // 2^8 bins give the 512 expected next.
    tbInitBodyRecBuffers(rec, 2, QV_FALSE, QV_FALSE);
    EXPECT_EQ(rec->cumulativeSpectrum->length, 512);
    EXPECT_EQ(tbGetBodyRecFFTLength(rec), 256);
    // Must come before the core is destroyed, as it reaches the buffers through the record. It
    // also sets the pointer back to null.
    tbFreeBodyRecBuffers(rec);
    EXPECT_EQ(rec->cumulativeSpectrum, nullptr);
    xkolvexDestroyCoreRec(rec);
}

TEST(KolvexBodyRec, AnFFTOrderThatCannotBeMadeGivesNoRecord)
{
    Diagnostics diagnostics(-1);
    // An order of 40 would need 2^40 points. The failure has to come back as a null record with a
    // message, not as a half-made record.
    EXPECT_EQ(makeBody(40, 1, 9), nullptr);
    EXPECT_NE(diagnostics.text().find("velmorin: cannot initialize FFT.\n"), std::string::npos);
    // Both destroy functions have to accept null, so a caller can clean up after a failed creation
    // without a test.
    xtbDestroyBodyRec(nullptr);
    xkolvexDestroyCoreRec(nullptr);
}

TEST(KolvexSegmentFormulas, BaseEndAndF0AreInverseForBothVersionRules)
{
    struct Case {
        double f0, cfb, fs;
        long version;
        long baseEnd;
    };
    const Case cases[] = {
        {100.0, 2.5, 16000.0, 8, 400},                                  // floor(cfb fs / f0)
        {100.0, 2.5, 16000.0, 9, 200},                                  // round(cfb fs / f0 / 2)
        {100.0, 2.5, 16000.0, 1004, 200}, {70.0, 1.2, 16000.0, 8, 274}, // 274.29 truncated
        {70.0, 1.2, 16000.0, 9, 137},                                   // 137.14 rounded down
        {96.0, 2.5, 16000.0, 9, 208},                                   // 208.33 rounded down
        {90.0, 2.5, 16000.0, 9, 222},                                   // 222.22
        {64.0, 2.5, 16000.0, 9, 313},                                   // 312.5 rounds up
    };
    for (const Case &c : cases) {
        // Version 8 counts the whole cfb / f0 and cuts off the fraction, while 9 and 1004 count
        // half of it and round: at 100 Hz, 2.5 * 16000 / 100 gives 400 against 200.
        EXPECT_EQ(tbCalcSegmentBaseEnd(c.f0, c.cfb, c.fs, c.version), c.baseEnd) << c.f0 << " " << c.version;
    }
    EXPECT_DOUBLE_EQ(tbCalcF0FromSegmentBaseEnd(400, 2.5, 16000.0, 8), 100.0);
    EXPECT_DOUBLE_EQ(tbCalcF0FromSegmentBaseEnd(200, 2.5, 16000.0, 9), 100.0);
    // The inverse starts from the rounded length, so it gives 20000 / 313, about 63.9 Hz, and not
    // the 64 Hz that led to 313.
    EXPECT_DOUBLE_EQ(tbCalcF0FromSegmentBaseEnd(313, 2.5, 16000.0, 9), 2.5 * 16000.0 * 0.5 / 313.0);
}

TEST(KolvexSegmentFormulas, HalfSegmentsAreCentredAQuarterPeriodEitherSide)
{
    // 100 Hz at 16 kHz: 40 samples before and after.
    EXPECT_DOUBLE_EQ(tbCalcSegmentIndexBias(0.5, 100.0, 16000.0, QV_FALSE), 8000.0 - 40.0);
    EXPECT_DOUBLE_EQ(tbCalcSegmentIndexBias(0.5, 100.0, 16000.0, QV_TRUE), 8000.0 + 40.0);
    // The bias keeps its fraction: a quarter period of 300 Hz is 13.33 samples, and rounding it to
    // 13 would fail here.
    EXPECT_DOUBLE_EQ(tbCalcSegmentIndexBias(0.0, 300.0, 16000.0, QV_TRUE), 16000.0 / 1200.0);
}
