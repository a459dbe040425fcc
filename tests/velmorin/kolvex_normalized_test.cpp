// Normalized spectra: single, batched and per-channel forms.
#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"

using namespace kolvextest;

namespace {

// Takes one calculation, kolvex / velmorin - 1 per bin, through its single, batched and threaded
// entry points and uses the single one on a fresh one-channel record as the reference. The
// settings of a version come first, the FFT order follows from them, and the record is built with
// that order, so a changed setting has to pass through the same steps again. Results for several
// channels lie end to end in one vector, channel b starting at bin b * fftl. Further tests rebuild
// the result from its separate smoothing steps, watch shared buffers for stray writes, and check
// which arguments are refused.
constexpr double fs = 16000.0;

// The analysis parameters of an engine version's defaults.
struct Params {
    long version;
    double lower, compensation, exponent, cfb;
    qvBool dcRemoval;
    // Follows from lower, cfb, fs and version. A test that changes one of these must compute it
    // again before it makes a record.
    long order;
};

Params defaultsOf(long version)
{
    Params p{};
    p.version = version;
    // The normalized spectrum calls take no Kevrani settings, so these two outputs are received
    // here and dropped.
    double kevrani = 0.0;
    qvBool kevraniSmoothing = 0;
    tbGetKolvexDefaultParamsGen9(&p.lower, &p.compensation, &kevrani, &p.exponent, &p.cfb, &p.dcRemoval,
                                 &kevraniSmoothing, version);
    p.order = tbGetKolvexFFTPow2Gen9(p.lower, p.cfb, fs, 0, version);
    return p;
}

// The normalized spectrum of channel f0 by the single form, on a record of
// batch 1.
std::vector<double> single(const Params &p, qvDVector x, double tc, double f0)
{
    // A new record for each call, so that nothing left in the buffers by another channel or call
    // can reach the reference.
    Body body = makeBody(p.order, 1, p.version);
    const long fftl = tbGetBodyRecFFTLength(body.get());
    Vector out = filled(fftl, 0.0);
    EXPECT_EQ(tbGetKolvexNormalizedSpectrum(body.get(), x, tc, f0, p.lower, p.cfb, p.compensation, p.exponent, fs,
                                            p.dcRemoval, 1, 1, out.get(), nullptr, nullptr),
              QV_TRUE);
    return valuesOf(out.get());
}

// The tolerance is absolute near zero and relative for large values: 1e-9 at an expected 0, 1e-7
// at an expected 99. A failed ASSERT returns from this helper alone, so the calling test goes on
// with its next case.
void expectClose(const std::vector<double> &actual, const std::vector<double> &expected, const std::string &what)
{
    // Has to come first, because the loop indexes both vectors by the length of expected.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t k = 0; k < expected.size(); k++) {
        ASSERT_NEAR(actual[k], expected[k], 1e-9 * (1.0 + std::abs(expected[k]))) << what << " bin " << k;
    }
}

} // namespace

TEST(KolvexNormalizedSpectrum, AHarmonicSignalAtTheTrialF0DipsBetweenHarmonicsAndRisesAtThem)
{
    // Equal harmonics of 125 Hz (8 bins of 1024); windows of 2.5 periods
    // each side (version 9 counts the correction for half a segment).
    Vector x = vectorOf(voicedSignal(125.0, fs, 8000, {}));
    // The two cfb values give the same segment: version 8 takes 2.5 * 16000 / 125 = 320 samples,
    // version 9 takes half of 5.0 * 16000 / 125, again 320. One pair of limits therefore fits both
    // versions.
    for (const auto &[version, cfb] : {std::pair{8L, 2.5}, std::pair{9L, 5.0}}) {
        Params p = defaultsOf(version);
        p.cfb = cfb;
        // cfb is no longer the default, so the order found by defaultsOf need not fit the new
        // segment length.
        p.order = tbGetKolvexFFTPow2Gen9(p.lower, p.cfb, fs, 0, version);
        const std::vector<double> n = single(p, x.get(), 0.2, 125.0);
        // The period is 128 samples, so harmonics lie fftl / 128 bins apart. With order 10 that is
        // 8 bins, and the midpoint between two harmonics is 4 bins further on.
        const long binsPerHarmonic = (1L << p.order) / 128;
        // The highest midpoint tested is 39.5 * 125 = 4937.5 Hz, well below the Nyquist frequency
        // of 8000 Hz.
        for (long h = 2; h < 40; h++) {
            // Above 1.0 means that the power at the harmonic is more than twice the smoothed
            // level.
            EXPECT_GT(n[h * binsPerHarmonic], 1.0) << version << " harmonic " << h;
            // A bin without power would give 0 - 1 = -1, so below -0.9 means that less than a
            // tenth of the smoothed level is left between harmonics.
            EXPECT_LT(n[h * binsPerHarmonic + binsPerHarmonic / 2], -0.9) << version << " harmonic " << h;
        }
    }
}

TEST(KolvexNormalizedSpectrum, BatchedChannelsEqualTheSingleFormPerChannel)
{
    Vector x = vectorOf(voicedSignal(118.0, fs, 8000));
    const std::vector<double> channels{90.0, 130.0, 240.0};
    for (long version : {8L, 9L, 1004L}) {
        const Params p = defaultsOf(version);
        // One record of batch 3 serves all the channels, in contrast to the one-channel records
        // made inside single.
        Body body = makeBody(p.order, 3, version);
        const long fftl = tbGetBodyRecFFTLength(body.get());
        Vector list = vectorOf(channels), out = filled(3 * fftl, 0.0);
        ASSERT_EQ(tbGetKolvexNormalizedSpectrumBatched(body.get(), x.get(), 0.21, list.get(), p.lower, p.cfb,
                                                       p.compensation, p.exponent, fs, p.dcRemoval, 1, 1, out.get(),
                                                       nullptr, nullptr),
                  QV_TRUE);
        for (long b = 0; b < 3; b++) {
            expectClose(valuesOf(out.get(), b * fftl, fftl), single(p, x.get(), 0.21, channels[b]),
                        "version " + std::to_string(version) + " channel " + std::to_string(b));
        }
        // The record's slices hold the pieces: kolvex / velmorin - 1.
        for (long k = 0; k < 3 * fftl; k += 97) {
            // The calls to single used their own records, so these slices still hold the batched
            // result. The step of 97 shares no factor with the power-of-two fftl, so the sampled
            // bins fall at different places in each channel's slice.
            EXPECT_NEAR(body->sliceKolvex->data[k] / body->sliceVelmorin->data[k] - 1.0, out->data[k], 1e-12);
        }
    }
}

TEST(KolvexNormalizedSpectrum, BatchedWindowsTakeTheLowerLimitButTheSmoothingTheListsOwnF0)
{
    // One channel at 50 Hz under a lower limit of 70 Hz.
    Vector x = vectorOf(voicedSignal(118.0, fs, 8000));
    for (long version : {8L, 9L}) {
        const Params p = defaultsOf(version);
        Body batched = makeBody(p.order, 1, version);
        // The separate steps run on a second record, so they cannot pick up buffers that the
        // batched call has filled.
        Body parts = makeBody(p.order, 1, version);
        const long fftl = tbGetBodyRecFFTLength(batched.get());
        Vector list = vectorOf({50.0}), out = filled(fftl, 0.0);
        ASSERT_EQ(tbGetKolvexNormalizedSpectrumBatched(batched.get(), x.get(), 0.2, list.get(), 70.0, p.cfb,
                                                       p.compensation, p.exponent, fs, p.dcRemoval, 1, 1, out.get(),
                                                       nullptr, nullptr),
                  QV_TRUE);
        Vector raw = filled(fftl, 0.0), velmorin = filled(fftl, 0.0), kolvex = filled(fftl, 0.0);
        // The window stage gets 70 Hz as its F0, the limit and not the 50 Hz of the list, while
        // the smoothing below gets 50. A batched form that used one value for both stages would
        // differ from this result.
        ASSERT_EQ(tbKolvexGeneralBody(parts.get(), x.get(), 0.2, 70.0, 70.0, p.cfb, fs, p.dcRemoval, 1, raw.get()),
                  QV_TRUE);
        // From version 9 on, one call smooths the raw spectrum directly and gives both velmorin
        // and kolvex.
        if (version > 8) {
            ASSERT_EQ(tbKolvexToVelmorinDirectExpControl(parts.get(), raw.get(), 50.0, nullptr, p.compensation,
                                                         p.exponent, fs, 1, velmorin.get(), kolvex.get()),
                      QV_TRUE);
        } else {
            // Version 8 goes by way of the double spectrum, which must be filled before the next
            // two calls: both read it, one to smooth it into velmorin and the other to take kolvex
            // from it.
            ASSERT_EQ(tbKolvexToDoubleSpectrum(parts.get(), raw.get(), 50.0, fs, 1, parts->doubleSpectrum), QV_TRUE);
            ASSERT_EQ(tbKolvexDoubleSpectrumToVelmorinExpControl(parts.get(), parts->doubleSpectrum, 50.0,
                                                                 p.compensation, p.exponent, fs, velmorin.get()),
                      QV_TRUE);
            ASSERT_EQ(tbKolvexDoubleSpectrumToSliceKolvex(parts->doubleSpectrum, kolvex.get()), QV_TRUE);
        }
        std::vector<double> expected(fftl);
        // For example, a kolvex of 3 over a velmorin of 2 gives 0.5; equal values give 0.
        for (long k = 0; k < fftl; k++) expected[k] = kolvex->data[k] / velmorin->data[k] - 1.0;
        expectClose(valuesOf(out.get()), expected, "version " + std::to_string(version));
    }
}

TEST(KolvexNormalizedSpectrum, EachChannelOfTheThreadedFormEqualsTheSingleFormAndStaysInItsSlices)
{
    Vector x = vectorOf(voicedSignal(118.0, fs, 8000));
    const std::vector<double> channels{80.0, 110.0, 170.0, 260.0};
    for (long version : {8L, 9L}) {
        const Params p = defaultsOf(version);
        Body body = makeBody(p.order, 4, version, true, true);
        const long fftl = tbGetBodyRecFFTLength(body.get());
        // The bins from 0 to the Nyquist frequency with both ends counted, 513 for an fftl of
        // 1024. The centre and level vectors have slices of this length.
        const long hfftl = fftl / 2 + 1;
        // A ratio of powers less 1 cannot fall below -1, so a -5 left in the output cannot be
        // taken for a result.
        Vector out = filled(4 * fftl, -5.0);
        // Every shared buffer starts as a sentinel; channel 2 may write only
        // its own slices.
        std::vector<std::pair<qvDVector, long>> shared{{body->kolvexSpectrumRaw, fftl},
                                                       {body->postPowerSpectrum, fftl},
                                                       {body->sliceVelmorin, fftl},
                                                       {body->sliceKolvex, fftl},
                                                       {out.get(), fftl}};
        // The buffers to watch depend on the version: a version 9 record has no double spectrum,
        // and filling that null vector would crash.
        if (version < 9) {
            shared.insert(shared.end(), {{body->doubleSpectrum, 2 * fftl},
                                         {body->centersLow, hfftl},
                                         {body->centersHigh, hfftl},
                                         {body->lowLevels, hfftl},
                                         {body->highLevels, hfftl}});
        } else {
            // A slice length of 0 marks a vector without channel slices, which must keep the
            // sentinel throughout. The exception is channel 2's own cumulative buffer, let through
            // in the check below.
            for (long k = 0; k < 4; k++) shared.push_back({body->cumulativeSpectrumList->vector[k], 0});
            shared.push_back({body->cumulativeSpectrum, 0});
        }
        // Must come after the record is made and before the call, so that any value other than -5
        // was written by the call.
        for (auto &[v, slice] : shared) std::fill(v->data, v->data + v->length, -5.0);
        ASSERT_EQ(tbGetKolvexNormalizedSpectrumThreaded(body.get(), x.get(), 0.23, 2, channels[2], p.lower, p.cfb,
                                                        p.compensation, p.exponent, fs, p.dcRemoval, 1, 1, out.get(),
                                                        nullptr, nullptr),
                  QV_TRUE);
        for (auto &[v, slice] : shared) {
            // With an fftl of 1024, channel 2 owns indices 2048 to 3071. For a slice length of 0
            // both limits are 0, so no index is skipped.
            const long first = slice > 0 ? 2 * slice : 0, last = slice > 0 ? 3 * slice : 0; // slice 2
            for (long i = 0; i < v->length; i++) {
                if (i >= first && i < last) continue;
                // Leaves the loop at the first index, before the ASSERT, since this buffer is
                // channel 2's work space and may hold anything.
                if (version >= 9 && v == body->cumulativeSpectrumList->vector[2]) break; // channel 2's own buffer
                ASSERT_EQ(v->data[i], -5.0) << "version " << version << " index " << i;
            }
        }
        expectClose(valuesOf(out.get(), 2 * fftl, fftl), single(p, x.get(), 0.23, channels[2]),
                    "version " + std::to_string(version));

        // The other channels, one after another on the calling thread.
        for (long k : {0L, 1L, 3L}) {
            // The record is used again with whatever channel 2 left in it, so a channel that
            // depended on the state of the buffers would differ from its reference.
            ASSERT_EQ(tbGetKolvexNormalizedSpectrumThreaded(body.get(), x.get(), 0.23, k, channels[k], p.lower, p.cfb,
                                                            p.compensation, p.exponent, fs, p.dcRemoval, 1, 1,
                                                            out.get(), nullptr, nullptr),
                      QV_TRUE);
            expectClose(valuesOf(out.get(), k * fftl, fftl), single(p, x.get(), 0.23, channels[k]),
                        "version " + std::to_string(version) + " channel " + std::to_string(k));
        }
    }
}

TEST(KolvexNormalizedSpectrum, OutputsDefaultToTheRecordsSlices)
{
    Vector x = vectorOf(voicedSignal(118.0, fs, 8000));
    const Params p = defaultsOf(9);
    Body body = makeBody(p.order, 1, 9);
    const long fftl = tbGetBodyRecFFTLength(body.get());
    Vector velmorin = filled(fftl, 0.0), kolvex = filled(fftl, 0.0);
    // The first output is null in both calls, so neither has a vector for the normalized spectrum;
    // what differs is where velmorin and kolvex go.
    ASSERT_EQ(tbGetKolvexNormalizedSpectrum(body.get(), x.get(), 0.2, 118.0, p.lower, p.cfb, p.compensation, p.exponent,
                                            fs, 1, 1, 1, nullptr, velmorin.get(), kolvex.get()),
              QV_TRUE);
    ASSERT_EQ(tbGetKolvexNormalizedSpectrum(body.get(), x.get(), 0.2, 118.0, p.lower, p.cfb, p.compensation, p.exponent,
                                            fs, 1, 1, 1, nullptr, nullptr, nullptr),
              QV_TRUE);
    // Compared exactly and without a tolerance, because both calls do the same arithmetic and
    // differ in the destination alone.
    EXPECT_EQ(valuesOf(body->sliceVelmorin), valuesOf(velmorin.get()));
    EXPECT_EQ(valuesOf(body->sliceKolvex), valuesOf(kolvex.get()));
}

TEST(KolvexNormalizedSpectrum, RefusesRecordsAndArgumentsThatCannotHoldTheResult)
{
    Vector x = vectorOf(voicedSignal(118.0, fs, 4000));
    // Room for three channels of 1024 bins, so the size of the output is not what causes the
    // refusals that use it.
    Vector out = filled(3 * 1024, 0.0);
    Body plain = makeBody(10, 1, 9, false); // no normalized-spectrum buffers
    EXPECT_EQ(tbGetKolvexNormalizedSpectrum(plain.get(), x.get(), 0.1, 100.0, 40.0, 2.5, 0.0, 1.0, fs, 1, 1, 1,
                                            out.get(), nullptr, nullptr),
              QV_FALSE);
    Body three = makeBody(10, 3, 9, true, true);
    // Two F0s for a record of three channels.
    Vector shortList = vectorOf({100.0, 200.0});
    EXPECT_EQ(tbGetKolvexNormalizedSpectrumBatched(three.get(), x.get(), 0.1, shortList.get(), 40.0, 2.5, 0.0, 1.0, fs,
                                                   1, 1, 1, out.get(), nullptr, nullptr),
              QV_FALSE);
    // The valid channel indices are 0 to 2; these two lie just outside each end.
    for (long index : {-1L, 3L}) {
        EXPECT_EQ(tbGetKolvexNormalizedSpectrumThreaded(three.get(), x.get(), 0.1, index, 100.0, 40.0, 2.5, 0.0, 1.0,
                                                        fs, 1, 1, 1, out.get(), nullptr, nullptr),
                  QV_FALSE);
    }
    // Long enough for channel 0 alone. Channel 1 would write bins 1024 to 2047, so the vector is
    // refused although it holds one whole spectrum.
    Vector tooShort = filled(1024, 0.0);
    EXPECT_EQ(tbGetKolvexNormalizedSpectrumThreaded(three.get(), x.get(), 0.1, 1, 100.0, 40.0, 2.5, 0.0, 1.0, fs, 1, 1,
                                                    1, tooShort.get(), nullptr, nullptr),
              QV_FALSE);
}
