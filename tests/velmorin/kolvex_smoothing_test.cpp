// Low-frequency corrections, cepstral and Kevrani lifters, and the
// exponent-controlled and direct smoothings against their closed forms.
#include <random>

#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"

using namespace kolvextest;

namespace {

// A positive spectrum of fftl values in full FFT order.
std::vector<double> randomSpectrum(long fftl, unsigned seed)
{
    // The fixed seed repeats the same sequence in each run. The distribution may still differ
    // between standard libraries, so the tests work out expected values from the spectrum instead
    // of storing them.
    std::mt19937 generator(seed);
    // The lower bound of 0.2 keeps logarithms and fractional powers well defined.
    std::uniform_real_distribution<double> level(0.2, 5.0);
    std::vector<double> s(fftl);
    for (long k = 0; k <= fftl / 2; k++) s[k] = level(generator);
    // Bins 0 and fftl / 2 are their own mirrors and are skipped. With 64 values, bin 1 goes to 63
    // and bin 31 to 33.
    for (long k = 1; k < fftl / 2; k++) s[fftl - k] = s[k];
    return s;
}

// Two periods end to end form a double spectrum: bin n stands for the frequency n * fs / fftl -
// fs, so DC sits in the middle, at bin fftl.
std::vector<double> twice(const std::vector<double> &s)
{
    std::vector<double> d(s);
    d.insert(d.end(), s.begin(), s.end());
    return d;
}

} // namespace

TEST(KolvexDCCorrectionGen9, AddsTheSpectrumReflectedAboutF0BelowF0)
{
    // On the ramp S[k] = k, the reflection about F adds F - j to bin j, so
    // every bin up to F becomes F; the mirror half follows.
    const long fftl = 64;
    // F0 falls at 10.4 bins, between two bins, so the reflected value must be interpolated: bin 3
    // gets 3 + S(7.4) = 10.4.
    const double fs = 8000.0, f0 = 10.4 * fs / fftl;
    Body body = makeBody(6, 1, 9, false, false, fs);
    std::vector<double> ramp(fftl);
    for (long k = 0; k <= fftl / 2; k++) ramp[k] = static_cast<double>(k);
    for (long k = 1; k < fftl / 2; k++) ramp[fftl - k] = ramp[k];

    std::vector<double> single = ramp;
    tbKolvexDCCorrectionGen9(body.get(), f0, fs, single.data(), QV_FALSE);
    std::vector<double> expected = ramp;
    // The last corrected bin is floor(10.4) = 10. Bin 11 lies above F0 and keeps its value of 11.
    for (long j = 0; j <= 10; j++) expected[j] = 10.4;
    for (long j = 1; j <= 10; j++) expected[fftl - j] = 10.4;
    for (long k = 0; k < fftl; k++) EXPECT_NEAR(single[k], expected[k], 1e-12) << k;

    std::vector<double> doubled = twice(ramp);
    // QV_TRUE says that the data hold two periods, so the correction also has to reach the bins
    // around fftl and the end of the second copy.
    tbKolvexDCCorrectionGen9(body.get(), f0, fs, doubled.data(), QV_TRUE);
    for (long k = 0; k < fftl; k++) EXPECT_NEAR(doubled[k], expected[k], 1e-12) << k;
    for (long j = 1; j <= 10; j++) {
        EXPECT_NEAR(doubled[fftl + j], 10.4, 1e-12) << j;
        EXPECT_NEAR(doubled[2 * fftl - j], 10.4, 1e-12) << j;
    }
    EXPECT_EQ(doubled[fftl], 0.0); // mirrored copies start at bin 1
    EXPECT_EQ(doubled[fftl + 11], 11.0);
}

TEST(KolvexDCCorrectionGen9, AnF0AboveTheSamplingFrequencyStaysInsideTheSpectrum)
{
    // F = 160 bins in a spectrum of 64: the point count would grow to 128.
    const long fftl = 64;
    const double fs = 8000.0;
    Body body = makeBody(6, 1, 9, false, false, fs);
    // The vector has no spare room after bin 63. For these bins the reflection about 160 gives 97
    // or more, which lies outside the data.
    Vector spectrum = vectorOf(randomSpectrum(fftl, 3)); // exactly fftl values
    const std::vector<double> before = valuesOf(spectrum.get());
    Diagnostics diagnostics(80);
    tbKolvexDCCorrectionGen9(body.get(), 2.5 * fs, fs, spectrum->data, QV_FALSE);
    EXPECT_EQ(diagnostics.count("maxFrequencyPoint modified: 33 --> 128"), 1);
    // The values must match bit for bit: with F0 this high, the correction adds nothing to the
    // spectrum.
    EXPECT_EQ(valuesOf(spectrum.get()), before);
}

TEST(KolvexDCCorrection, CrossFadesAroundDCTowardsTheSpectrumReflectedAboutF0)
{
    // A double spectrum rising linearly with |f|: g(f) = 1 + |f| / 1000.
    const long fftl = 256;
    const double fs = 8000.0, f0 = 190.0, bin = fs / fftl;
    Body body = makeBody(8, 1, 8, false, false, fs);
    auto g = [](double f) { return 1.0 + std::abs(f) / 1000.0; };
    std::vector<double> doubled(2 * fftl);
    // Bin 256 is frequency 0 and the values rise to both ends. Unlike the output of twice(), this
    // is not periodic, so a value read from the wrong frequency gives a different result.
    for (long n = 0; n < 2 * fftl; n++) doubled[n] = g(static_cast<double>(n) * bin - fs);
    const std::vector<double> before = doubled;
    tbKolvexDCCorrection(body.get(), body->doubleFrequencyAxis, f0, fs, doubled.data());

    const double bins = f0 / fs * fftl; // 6.08
    for (long i = -6; i <= 6; i++) {
        // The weight falls from 1 at DC to almost 0 at bin 6, just before F0 at 6.08 bins, so the
        // corrected part joins the untouched bins without a step.
        const double w = 0.5 + 0.5 * std::cos(std::numbers::pi * i / bins);
        // For i = 3 the weight is 0.51 and the value lies between g(96.25) = 1.09625 and g(93.75)
        // = 1.09375. The two weights add up to 1, so this is a mean and not a sum as in the Gen9
        // form.
        const double expected = w * g(f0 - std::abs(i) * bin) + (1.0 - w) * g(i * bin);
        EXPECT_NEAR(doubled[fftl + i], expected, 1e-12) << i;
    }
    EXPECT_NEAR(doubled[fftl], g(f0), 1e-12); // full weight at DC
    // Bins beyond 6 on either side of DC are compared exactly, since they must not be written with
    // even a rounding change.
    for (long n = 0; n < 2 * fftl; n++) {
        if (n < fftl - 6 || n > fftl + 6) {
            EXPECT_EQ(doubled[n], before[n]) << n;
        }
    }

    // A constant spectrum is left as it is.
    std::vector<double> flat(2 * fftl, 2.5);
    tbKolvexDCCorrection(body.get(), body->doubleFrequencyAxis, f0, fs, flat.data());
    for (double v : flat) EXPECT_NEAR(v, 2.5, 1e-12);
}

TEST(KolvexLifters, ScaleEachQuefrencyByTheLiftersValue)
{
    // A log spectrum b + a cos(2 pi j0 k / fftl) holds the single quefrency
    // j0: after the lifter it is b + L(j0) a cos(...).
    const long fftl = 256;
    const double fs = 8000.0, f0 = 250.0, a = 0.7, b = 0.3;
    Body body = makeBody(8, 1, 9, false, false, fs);
    auto spectrumOf = [&](long j0) {
        std::vector<double> s(fftl);
        // The cosine is built in the log domain and then raised by exp, because the lifter acts on
        // the cepstrum of the logarithm.
        for (long k = 0; k < fftl; k++) s[k] = std::exp(b + a * std::cos(2.0 * std::numbers::pi * j0 * k / fftl));
        return s;
    };
    auto gainOf = [&](const std::vector<double> &out, long j0) {
        // Recovers L from bin 0 of the log spectrum: b + L a.
        (void)j0;
        // At bin 0 the cosine is 1, so the log value is b + L a. A lift of 1.3 gives 0.3 + 0.91 =
        // 1.21, and (1.21 - 0.3) / 0.7 returns 1.3.
        return (std::log(out[0]) - b) / a;
    };
    const double coefficient = -0.3;
    struct Case {
        long j0;
        double compensation; // 1 - c (1 - cos 2 pi q), q = j0 f0 / fs <= 1
        double kevrani;      // sinc(theta) (1 - 2 q1 + 2 q1 cos 2 theta), theta = pi f0 j0 / fs
        double pureSinc;
    };
    const double q1 = -0.09;
    // The parameter q is the coefficient here, not the ratio j0 f0 / fs of the table. At j0 = 16,
    // theta is pi / 2, which gives 2 / pi * (1 + 4 * 0.09) = 2 / pi * 1.36. The division needs j0
    // above 0.
    auto kevrani = [&](long j0, double q) {
        const double theta = std::numbers::pi * f0 * j0 / fs;
        return std::sin(theta) / theta * (1.0 - 2.0 * q + 2.0 * q * std::cos(2.0 * theta));
    };
    // With f0 / fs = 1 / 32, one period is 32 quefrency steps. The compensation follows 1 + 0.3 (1
    // - cos 2 pi q) up to there and stays at 1 beyond it, while the sinc form keeps its formula
    // and goes negative at 40.
    const Case cases[] = {
        {8, 1.3, kevrani(8, q1), kevrani(8, 0.0)},                        // q = 1/4
        {16, 1.6, 2.0 / std::numbers::pi * 1.36, 2.0 / std::numbers::pi}, // q = 1/2: the largest lift
        {24, 1.3, kevrani(24, q1), kevrani(24, 0.0)},
        {32, 1.0, 0.0, 0.0},                          // one period: no lift; the sinc crosses zero
        {40, 1.0, kevrani(40, q1), kevrani(40, 0.0)}, // beyond one period
    };
    for (const Case &c : cases) {
        Vector compensated = vectorOf(spectrumOf(c.j0));
        // This call works in place, so the vector serves as input and result, and each case builds
        // a new one.
        ASSERT_EQ(tbKolvexCepstrumSmoothing(body.get(), f0, nullptr, coefficient, fs, compensated.get()), QV_TRUE);
        EXPECT_NEAR(gainOf(valuesOf(compensated.get()), c.j0), c.compensation, 1e-9) << c.j0;

        Vector in = vectorOf(spectrumOf(c.j0));
        Vector out = filled(fftl, 0.0);
        ASSERT_EQ(tbKolvexToVelmorinByKevraniSmoothing(body.get(), in.get(), f0, nullptr, q1, fs, QV_FALSE, out.get(),
                                                       nullptr),
                  QV_TRUE);
        EXPECT_NEAR(gainOf(valuesOf(out.get()), c.j0), c.kevrani, 1e-9) << c.j0;
        // A coefficient of 0 leaves the plain sinc. The same input is passed again, so this check
        // also relies on the first call having left it unchanged.
        ASSERT_EQ(tbKolvexToVelmorinByKevraniSmoothing(body.get(), in.get(), f0, nullptr, 0.0, fs, QV_FALSE, out.get(),
                                                       nullptr),
                  QV_TRUE);
        EXPECT_NEAR(gainOf(valuesOf(out.get()), c.j0), c.pureSinc, 1e-9) << c.j0;
    }
}

TEST(KolvexLifters, ListAndOffsetFormsUseEachBlocksOwnF0)
{
    const long fftl = 128;
    const double fs = 8000.0;
    Body batched = makeBody(7, 2, 9, false, false, fs);
    Body single = makeBody(7, 1, 9, false, false, fs);
    const std::vector<double> s0 = randomSpectrum(fftl, 1), s1 = randomSpectrum(fftl, 2);
    // The two blocks have different contents as well as different F0 values, so a block smoothed
    // with its neighbour's F0 or data would not match.
    std::vector<double> both(s0);
    both.insert(both.end(), s1.begin(), s1.end());
    Vector list = vectorOf({180.0, 310.0});
    Vector all = vectorOf(both);
    // The scalar F0 is 0 here because the list supplies one value for each block.
    ASSERT_EQ(tbKolvexCepstrumSmoothing(batched.get(), 0.0, list.get(), -0.3, fs, all.get()), QV_TRUE);
    Vector offset = vectorOf(both);
    // The F0 passed is that of the second block, and the last argument is where that block starts
    // in the vector.
    ASSERT_EQ(tbKolvexCepstrumSmoothingOffset(batched.get(), 310.0, -0.3, fs, offset.get(), fftl), QV_TRUE);
    Vector one = vectorOf(s1);
    // The unbatched result for the same block is the reference for both the list form and the
    // offset form.
    ASSERT_EQ(tbKolvexCepstrumSmoothing(single.get(), 310.0, nullptr, -0.3, fs, one.get()), QV_TRUE);
    for (long k = 0; k < fftl; k++) {
        EXPECT_NEAR(all->data[fftl + k], one->data[k], 1e-9) << k;
        EXPECT_NEAR(offset->data[fftl + k], one->data[k], 1e-9) << k;
        EXPECT_EQ(offset->data[k], s0[k]); // the other slice untouched
    }
    // Block 0 is checked at its own F0 of 180, so a list form that used 310 for both blocks would
    // fail here.
    Vector zero = vectorOf(s0);
    ASSERT_EQ(tbKolvexCepstrumSmoothing(single.get(), 180.0, nullptr, -0.3, fs, zero.get()), QV_TRUE);
    for (long k = 0; k < fftl; k++) EXPECT_NEAR(all->data[k], zero->data[k], 1e-9) << k;
}

TEST(KolvexSmoothing, AConstantSpectrumComesBackConstantThroughEveryPath)
{
    const long fftl = 512;
    const double fs = 16000.0, level = 3.7;
    struct Case {
        const char *name;
        long version;
        bool kevrani;
        double exponent;
        double compensation;
    };
    // A constant has content only at quefrency 0, where both lifters are 1, and the mean of
    // level^e raised to 1 / e is level again. An error in the width or scale of the averaging
    // would change the level.
    const Case cases[] = {
        {"double spectrum, plain average", 8, false, 1.0, 0.0},
        {"double spectrum, exponent 0.166", 8, false, 0.166, 0.0},
        {"double spectrum with lifter", 8, false, 1.0, -0.2},
        {"direct, exponent 1/6 with lifter", 9, false, 1.0 / 6.0, -0.315669},
        {"direct, plain average", 1004, false, 1.0, 0.0},
        {"Kevrani", 1004, true, 1.0, 0.0},
    };
    for (const Case &c : cases) {
        Body body = makeBody(9, 1, c.version, false, false, fs);
        Vector in = filled(fftl, level), out = filled(fftl, 0.0);
        // At 31.25 Hz per bin, these F0 values average over about 1.3, 4.3 and 14.7 bins, so both
        // very narrow and wide windows are covered.
        for (double f0 : {40.0, 133.0, 460.0}) {
            // The Kevrani form is called directly. The other cases go through the dispatching
            // call, where the version of the body decides between the double spectrum and the
            // direct path.
            const qvBool ok = c.kevrani ? tbKolvexToVelmorinByKevraniSmoothing(body.get(), in.get(), f0, nullptr, -0.09,
                                                                               fs, QV_FALSE, out.get(), nullptr)
                                        : tbKolvexToVelmorinExpControl(body.get(), in.get(), f0, 40.0, c.compensation,
                                                                       c.exponent, fs, QV_FALSE, out.get());
            ASSERT_EQ(ok, QV_TRUE) << c.name;
            for (long k = 0; k < fftl; k++) ASSERT_NEAR(out->data[k], level, 1e-9) << c.name << " " << f0 << " " << k;
        }
    }
}

TEST(KolvexSmoothing, DoubleSpectrumSmoothingAveragesThePowerOverOneF0)
{
    // Bin n of the double spectrum spreads its power evenly over
    // [(n - 0.5) df - fs, (n + 0.5) df - fs]; the smoothed value at f is the
    // mean of (power ^ e) over [f - f0/2, f + f0/2], raised by 1/e.
    const long fftl = 256;
    const double fs = 8000.0, df = fs / fftl;
    Body body = makeBody(8, 1, 8, false, false, fs);
    const std::vector<double> spectrum = randomSpectrum(fftl, 7);
    Vector doubled = vectorOf(twice(spectrum));
    for (double exponent : {1.0, 0.166}) {
        // The widths are 3.07 and 7.36 bins, so the edges of the average cut through bins and the
        // partial shares matter.
        for (double f0 : {96.0, 230.0}) {
            Vector out = filled(fftl, 0.0);
            ASSERT_EQ(
                tbKolvexDoubleSpectrumToVelmorinExpControl(body.get(), doubled.get(), f0, 0.0, exponent, fs, out.get()),
                QV_TRUE);
            for (long i = 0; i <= fftl / 2; i++) {
                // For i = 0 and F0 = 96 the band is -48 to 48 Hz: three full bins of 31.25 Hz and
                // 1.125 Hz of the next bin on each side, 96 Hz in all.
                const double lo = i * df - f0 / 2.0, hi = i * df + f0 / 2.0;
                double integral = 0.0;
                for (long n = 0; n < 2 * fftl; n++) {
                    const double left = (n - 0.5) * df - fs, right = (n + 0.5) * df - fs;
                    // For a bin outside the band the difference is negative, and the outer max
                    // turns it into 0.
                    const double overlap = std::max(0.0, std::min(hi, right) - std::max(lo, left));
                    integral += overlap * std::pow(doubled->data[n], exponent);
                }
                // The integral is divided by F0 before the inverse power is taken; with an
                // exponent other than 1 the other order would give a different result.
                const double expected = std::pow(integral / f0, 1.0 / exponent);
                EXPECT_NEAR(out->data[i], expected, 1e-9 * expected) << exponent << " " << f0 << " " << i;
                // Bin 0 has no mirror inside the vector, as fftl - 0 is past its end, and bin fftl
                // / 2 would be compared with itself.
                if (i > 0 && i < fftl / 2) {
                    EXPECT_EQ(out->data[fftl - i], out->data[i]);
                }
            }
            // The call leaves the band edges in the body's work vectors: for bin 3 at F0 = 96 they
            // are 45.75 and 141.75 Hz.
            EXPECT_NEAR(body->centersLow->data[3], 3 * df - f0 / 2.0, 1e-12);
            EXPECT_NEAR(body->centersHigh->data[3], 3 * df + f0 / 2.0, 1e-12);
        }
    }
}

namespace {

// The cumulative sum of the periodic spectrum, linear between integer bins:
// C(p) = sum of s[m mod fftl] for m <= floor(p), plus the fraction of the next.
double periodicCumulative(const std::vector<double> &s, double p)
{
    // The size is cast to a signed type because the indexes below go negative, and a remainder
    // with an unsigned length would be wrong for them.
    const long fftl = static_cast<long>(s.size());
    const long k = static_cast<long>(std::floor(p));
    double c = 0.0;
    // The sum starts two periods below 0, which leaves the same constant in both terms of a
    // difference, where it cancels; p must not lie below that start. In C++ the remainder of -3 by
    // 128 is -3, so the length is added to reach bin 125.
    for (long m = -2 * fftl; m <= k; m++) c += s[((m % fftl) + fftl) % fftl];
    // The fraction is measured from the floor also for negative p: at p = -2.58 the sum runs to
    // bin -3 and takes 0.42 of bin -2.
    return c + (p - std::floor(p)) * s[(((k + 1) % fftl) + fftl) % fftl];
}

// The direct smoothing by its closed form.
std::vector<double> directByDefinition(const std::vector<double> &spectrum, double f0, double fs, double exponent)
{
    const long fftl = static_cast<long>(spectrum.size());
    std::vector<double> raised(spectrum);
    for (double &v : raised) v = std::pow(v, exponent);
    // Half of F0, in bins: 260 Hz with 128 points at 8000 Hz gives 2.08.
    const double h = 0.5 * f0 * fftl / fs;
    std::vector<double> out(fftl);
    for (long i = 0; i <= fftl / 2; i++) {
        // The sum at p includes the whole of bin p, whose cell ends at p + 0.5, hence the shift by
        // half a bin. For i = 0 and h = 2.08, C(1.58) - C(-2.58) takes bins -1 to 1 and 0.58 of
        // bins -2 and 2, 4.16 bins in all, which the factor then divides out.
        const double mean =
            fs / (f0 * fftl) * (periodicCumulative(raised, i + h - 0.5) - periodicCumulative(raised, i - h - 0.5));
        // The floor keeps the base of the power positive even if the difference of the two sums
        // were to round to 0 or below.
        out[i] = std::pow(std::max(mean, 2.2204e-14), 1.0 / exponent);
        // Bin 0 is left out because its mirror would be written past the end.
        if (i > 0) out[fftl - i] = out[i];
    }
    return out;
}

} // namespace

TEST(KolvexSmoothing, DirectSmoothingIsTheMeanOverOneF0OfThePeriodicSpectrum)
{
    const long fftl = 128;
    const double fs = 8000.0;
    const std::vector<double> list{95.0, 260.0, 4000.0}; // the last reaches a quarter period each way
    Body single = makeBody(7, 1, 9, false, false, fs);
    Body batched = makeBody(7, 3, 9, false, false, fs);
    std::vector<double> all;
    // A separate seed for each block gives the blocks different values, so a running sum that
    // carried one block's total into the next without removing it would show.
    for (unsigned b = 0; b < 3; b++) {
        const std::vector<double> s = randomSpectrum(fftl, 11 + b);
        all.insert(all.end(), s.begin(), s.end());
    }
    for (double exponent : {1.0, 1.0 / 6.0}) {
        // Every block of a batch, the running sum carried across blocks.
        Vector in = vectorOf(all), listVector = vectorOf(list), out = filled(3 * fftl, 0.0);
        ASSERT_EQ(tbKolvexToVelmorinDirectExpControl(batched.get(), in.get(), 0.0, listVector.get(), 0.0, exponent, fs,
                                                     QV_FALSE, out.get(), nullptr),
                  QV_TRUE);
        for (long b = 0; b < 3; b++) {
            // The expected values are worked out from this block alone, as though the batch had no
            // neighbours.
            const std::vector<double> block(all.begin() + b * fftl, all.begin() + (b + 1) * fftl);
            const std::vector<double> expected = directByDefinition(block, list[b], fs, exponent);
            Vector one = vectorOf(block), oneOut = filled(fftl, 0.0);
            ASSERT_EQ(tbKolvexToVelmorinDirectExpControl(single.get(), one.get(), list[b], nullptr, 0.0, exponent, fs,
                                                         QV_FALSE, oneOut.get(), nullptr),
                      QV_TRUE);
            // The offset form takes its work space for the running sum from the caller, one block
            // long. The output covers the whole batch and receives only block b.
            Vector cumulative = filled(fftl, 0.0), sliceOut = filled(3 * fftl, -1.0);
            // Input and output offsets are separate arguments, both b * fftl here. The closing
            // null and 0 request no copy of the corrected spectrum.
            ASSERT_EQ(tbKolvexToVelmorinDirectExpControlOffset(batched.get(), in.get(), b * fftl, list[b], 0.0,
                                                               exponent, fs, QV_FALSE, cumulative.get(), sliceOut.get(),
                                                               b * fftl, nullptr, 0),
                      QV_TRUE);
            for (long k = 0; k < fftl; k++) {
                // The tolerance is relative to each expected value. With exponent 1/6, the result
                // is a sixth power, which enlarges a relative error of the mean about six times.
                const double tolerance = 1e-9 * expected[k];
                ASSERT_NEAR(out->data[b * fftl + k], expected[k], tolerance) << exponent << " " << b << " " << k;
                ASSERT_NEAR(oneOut->data[k], expected[k], tolerance) << exponent << " " << b << " " << k;
                ASSERT_NEAR(sliceOut->data[b * fftl + k], expected[k], tolerance) << exponent << " " << b << " " << k;
            }
        }
    }
}

TEST(KolvexSmoothing, TheDirectPathCopiesTheCorrectedSpectrumToTheKolvexSlice)
{
    const long fftl = 256;
    const double fs = 8000.0, f0 = 150.0;
    Body body = makeBody(8, 1, 9, false, false, fs);
    const std::vector<double> spectrum = randomSpectrum(fftl, 5);
    std::vector<double> corrected = spectrum;
    // The expected copy is made by the same correction call that the path under test is expected
    // to use, so the comparison below can be exact.
    tbKolvexDCCorrectionGen9(body.get(), f0, fs, corrected.data(), QV_FALSE);
    Vector in = vectorOf(spectrum), velmorin = filled(fftl, 0.0), kolvex = filled(fftl, 0.0);
    // Exponent 1 and compensation 0 switch off the power law and the lifter, which leaves
    // correction and averaging as the two steps that change the values.
    ASSERT_EQ(tbKolvexToVelmorinDirectExpControl(body.get(), in.get(), f0, nullptr, 0.0, 1.0, fs, QV_TRUE,
                                                 velmorin.get(), kolvex.get()),
              QV_TRUE);
    EXPECT_EQ(valuesOf(kolvex.get()), corrected);
    // The average must be taken over the corrected spectrum; starting from the raw input would
    // give other values near DC.
    const std::vector<double> expected = directByDefinition(corrected, f0, fs, 1.0);
    for (long k = 0; k < fftl; k++) EXPECT_NEAR(velmorin->data[k], expected[k], 1e-9 * expected[k]) << k;
    EXPECT_EQ(valuesOf(in.get()), spectrum); // the input is not changed
}

TEST(KolvexSmoothing, DispatchHoldsF0BetweenTheLowerLimitAndHalfTheSamplingFrequency)
{
    const long fftl = 256;
    const double fs = 8000.0;
    const std::vector<double> spectrum = randomSpectrum(fftl, 9);
    for (long version : {8L, 9L}) {
        Body body = makeBody(8, 1, version, false, false, fs);
        // Each call gets new vectors but shares the body, so equal results also show that work
        // data left by an earlier F0 do not leak into the next call.
        auto smooth = [&](double f0) {
            Vector in = vectorOf(spectrum), out = filled(fftl, 0.0);
            EXPECT_EQ(tbKolvexToVelmorinExpControl(body.get(), in.get(), f0, 70.0, -0.2, 1.0, fs, QV_TRUE, out.get()),
                      QV_TRUE);
            return valuesOf(out.get());
        };
        // F0 = 20 must be raised to the limit of 70 before both correction and smoothing,
        // otherwise the results would not match exactly.
        EXPECT_EQ(smooth(20.0), smooth(70.0)) << version;
        // Three times the rate is lowered to half the rate, 4000 Hz.
        EXPECT_EQ(smooth(3.0 * fs), smooth(fs / 2.0)) << version;
        // This guards the two checks above: they would also pass if the output did not depend on
        // F0 at all.
        EXPECT_NE(smooth(fs / 2.0), smooth(fs / 4.0)) << version;
    }
}

TEST(KolvexSmoothing, SlicesTakeTheOneSidedHalfFromTheMiddleOfADoubleSpectrum)
{
    const long fftl = 16;
    std::vector<double> doubled(2 * fftl);
    // The value gives its own index, so the expected list shows which bin each output came from.
    for (long n = 0; n < 2 * fftl; n++) doubled[n] = 100.0 + n;
    Vector d = vectorOf(doubled), out = filled(fftl, 0.0);
    ASSERT_EQ(tbKolvexDoubleSpectrumToSliceKolvex(d.get(), out.get()), QV_TRUE);
    // DC is at index 16, so the slice takes 116 to 124 and mirrors them. The last value is 117
    // from bin 1 and not 115 from bin -1, which shows that the negative side of the input is not
    // read.
    const std::vector<double> expected{116, 117, 118, 119, 120, 121, 122, 123, 124, 123, 122, 121, 120, 119, 118, 117};
    EXPECT_EQ(valuesOf(out.get()), expected);
    Vector wide = filled(3 * fftl, -1.0);
    // Two double spectra in a row; the call below starts at 32, where the second one begins, and
    // writes to the middle third of the output.
    Vector pair = vectorOf(twice(doubled));
    ASSERT_EQ(tbKolvexDoubleSpectrumToSliceKolvexOffset(fftl, pair.get(), 2 * fftl, wide.get(), fftl), QV_TRUE);
    EXPECT_EQ(valuesOf(wide.get(), fftl, fftl), expected);
    // The values just before and just after the written slice still hold the fill.
    EXPECT_EQ(wide->data[fftl - 1], -1.0);
    EXPECT_EQ(wide->data[2 * fftl], -1.0);
}

TEST(KolvexSmoothing, KevraniWithAListSmoothsEveryBlockAtItsF0AndKeepsTheCorrectedSpectra)
{
    const long fftl = 128;
    const double fs = 8000.0;
    const std::vector<double> list{120.0, 210.0};
    Body batched = makeBody(7, 2, 1004, false, false, fs);
    Body single = makeBody(7, 1, 1004, false, false, fs);
    std::vector<double> both = randomSpectrum(fftl, 21);
    const std::vector<double> second = randomSpectrum(fftl, 22);
    both.insert(both.end(), second.begin(), second.end());
    Vector in = vectorOf(both), listVector = vectorOf(list);
    Vector velmorin = filled(2 * fftl, 0.0), kolvex = filled(2 * fftl, 0.0);
    // QV_TRUE turns on the DC correction, and the last argument receives the corrected spectra
    // before they are smoothed.
    ASSERT_EQ(tbKolvexToVelmorinByKevraniSmoothing(batched.get(), in.get(), 0.0, listVector.get(), -0.09, fs, QV_TRUE,
                                                   velmorin.get(), kolvex.get()),
              QV_TRUE);
    for (long b = 0; b < 2; b++) {
        std::vector<double> block(both.begin() + b * fftl, both.begin() + (b + 1) * fftl);
        Vector one = vectorOf(block), oneOut = filled(fftl, 0.0);
        // This call has to come before the correction of block below: it takes the raw spectrum
        // and corrects it itself, so a corrected input would be corrected twice.
        ASSERT_EQ(tbKolvexToVelmorinByKevraniSmoothing(single.get(), one.get(), list[b], nullptr, -0.09, fs, QV_TRUE,
                                                       oneOut.get(), nullptr),
                  QV_TRUE);
        // The block is changed in place and then serves as the exact expected value for the kept
        // spectrum. Its F0 is that of the list entry, so a batch that used one F0 for both blocks
        // would fail.
        tbKolvexDCCorrectionGen9(single.get(), list[b], fs, block.data(), QV_FALSE);
        EXPECT_EQ(valuesOf(kolvex.get(), b * fftl, fftl), block);
        for (long k = 0; k < fftl; k++)
            EXPECT_NEAR(velmorin->data[b * fftl + k], oneOut->data[k], 1e-9) << b << " " << k;
    }
}
