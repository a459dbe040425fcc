// First-generation spectrogram kernels: windows, blending, the smoothing
// kernel, smoothing along frequency and time, reshaping, mirroring and the
// spectrum interpolation helpers, against their definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/support/kolvex_test_util.h"
#include "vector/scalarmath.h"

using namespace kolvextest;

namespace {

// Owns one FFT record for the length of a test. The tests hand on r.rec and never copy a Record,
// because a copy would free the same record twice.
struct Record {
    qvFFTRec *rec;
    // The order is the exponent of the transform length: 3 goes with the 8-point spectra below and
    // 10 with the 1024-point ones.
    explicit Record(int order) : rec(qvInitFFT(order, 33)) {}
    ~Record() { qvFreeFFT(rec); }
};

// The first row sets the column count, so rows must not be empty and no later row may be longer
// than the first, or the copy would run past its matrix row.
Matrix matrixOf(const std::vector<std::vector<double>> &rows)
{
    Matrix m(xdmalloc(static_cast<long>(rows.size()), static_cast<long>(rows[0].size())));
    for (size_t r = 0; r < rows.size(); r++) std::copy(rows[r].begin(), rows[r].end(), m->data[r]);
    return m;
}

TEST(RazaraBodyKernel, BlendingFollowsItsTableAtTheKnots)
{
    const struct {
        double eta, weight;
    } cases[] = {{1.0, 1.03}, {1.1, 0.83}, {1.4, 0.43}, {1.6, 0.2695}};
    for (const auto &c : cases) EXPECT_NEAR(sbOptimumBlending(c.eta), c.weight, 1e-12) << c.eta;
    // Between knots the spline stays between its neighbours.
    const double between = sbOptimumBlending(1.45);
    // A spline can overshoot between its knots, so 1.45 is held below the weight at 1.4.
    EXPECT_LT(between, 0.43);
    EXPECT_GT(between, 0.343);
}

TEST(RazaraBodyKernel, EightSampleWindowSpansMinusThreeToFour)
{
    const double t0 = 4.0, coef = 1.4;
    Vector w(xsbGetSingleWindow(t0, coef, 8));
    Vector wd(xsbGetDoubleWindow(w.get(), t0, 0.43, 8));
    ASSERT_EQ(w->length, 8);
    double energy = 0.0;
    for (long i = 0; i < 8; i++) energy += w->data[i] * w->data[i];
    EXPECT_NEAR(energy, 1.0, 1e-12);
    // Element i sits at position i - 3: the peak at index 3, the shape a
    // Gaussian of width t0 coef.
    for (long i = 0; i < 8; i++) {
        const double p = static_cast<double>(i - 3);
        // Dividing by the element at index 3 cancels the scaling to unit energy, since the
        // Gaussian is 1 at position 0. At i = 7 the position is 4, and exp(-pi (4 / 5.6)^2) is
        // about 0.20.
        EXPECT_NEAR(w->data[i] / w->data[3], std::exp(-std::numbers::pi * std::pow(p / (t0 * coef), 2.0)), 1e-12);
        // The second window is the first times a sine that is odd about index 3. At i = 5 the
        // position is 2, the sine is 1 and the element is 0.43 w[5].
        EXPECT_NEAR(wd->data[i], 0.43 * w->data[i] * std::sin(std::numbers::pi * p / t0), 1e-12);
    }
    EXPECT_NEAR(wd->data[3], 0.0, 1e-15); // position 0
    // sin(pi) is not exactly 0 in floating point, hence a tolerance instead of equality.
    EXPECT_NEAR(wd->data[7], 0.0, 1e-15); // position 4 = t0
}

TEST(RazaraBodyKernel, SegmentsAreZeroPaddedAndMeanFree)
{
    Vector sig(vectorOf({1.0, 2.0, 3.0, 4.0}));
    // The cut starts two samples before the signal and takes four, so samples 3 and 4 are not
    // reached. The results are multiples of 1/4, which doubles hold exactly, so equality is a fair
    // test.
    Vector cut(xsbCutSignal(sig.get(), -2, 4));
    // 0, 0, 1, 2 less their mean 0.75.
    EXPECT_EQ(valuesOf(cut.get()), (std::vector<double>{-0.75, -0.75, 0.25, 1.25}));
}

TEST(RazaraBodyKernel, PowerSpectraOfTwoWindowsBlend)
{
    Record r(3);
    Vector cx(vectorOf({1.0, 0.0, 0.0, 0.0}));
    Vector w(vectorOf({2.0, 1.0, 1.0, 1.0}));
    // Windowing leaves 2, 0, 0, 0, padded to the transform length of 8. An impulse has a flat
    // spectrum, so the magnitude is 2 in each bin and the exponent 2.0 makes it 4.
    Vector pw(xsbGetPowerSpectrum(r.rec, cx.get(), w.get(), 2.0));
    ASSERT_EQ(pw->length, 8);
    for (long k = 0; k < 8; k++) EXPECT_NEAR(pw->data[k], 4.0, 1e-12); // |2|^2 in every bin
    Vector a(vectorOf({1.0, 4.0})), b(vectorOf({3.0, 5.0, 7.0}));
    // The result takes the length of the first spectrum: 1 + 3 and 4 + 5, while the 7 is not used.
    Vector power(xsbGetDoublePowerSpectrum(a.get(), b.get(), 2.0));
    EXPECT_EQ(valuesOf(power.get()), (std::vector<double>{4.0, 9.0}));
    // The exponent applies to the magnitude, not the power: 9 becomes 9^(0.6 / 2) = 3^0.6, about
    // 1.93.
    Vector root(xsbGetDoublePowerSpectrum(a.get(), b.get(), 0.6));
    EXPECT_NEAR(root->data[1], std::pow(3.0, 0.6), 1e-12);
}

TEST(RazaraBodyKernel, OptimumKernelSolvesAndSharpens)
{
    Vector ovc(xsbOptimumSmoothing(1.4, 0.6));
    ASSERT_EQ(ovc->length, 4);
    for (long i = 0; i < 4; i++) EXPECT_TRUE(std::isfinite(ovc->data[i]));
    // Not the fallback 0, 1, 0, 0: a centre above 1 with negative first
    // neighbours undoes a blur.
    EXPECT_GT(ovc->data[0], 1.0);
    EXPECT_LT(ovc->data[1], 0.0);
}

TEST(RazaraBodyKernel, HalfRectifierAndLifterShapes)
{
    // Values far out (where cosh overflows) stay finite.
    Vector v(vectorOf({-10.0, 0.0, 10.0, 0.7, -1000.0, 1000.0}));
    // Works in place. The values expected below follow (4 v + 1.4 ln(2 cosh(4 v / 1.4))) / 8,
    // which tends to v for large positive v and to 0 for large negative v.
    sbHalfRectifySpectrum(v.get());
    EXPECT_NEAR(v->data[0], 0.0, 1e-10);
    EXPECT_NEAR(v->data[1], 1.4 * std::log(2.0) / 8.0, 1e-15);
    EXPECT_NEAR(v->data[2], 10.0, 1e-10);
    // 4 v / 1.4 is 2 here, so the result is about 0.7032, slightly above the input.
    EXPECT_NEAR(v->data[3], (2.8 + 1.4 * std::log(2.0 * std::cosh(2.0))) / 8.0, 1e-15);
    // The cosh argument would be about 2857 in size, far beyond what a double can hold, so the
    // limits themselves are expected, exactly.
    EXPECT_EQ(v->data[4], 0.0);
    EXPECT_EQ(v->data[5], 1000.0);

    Vector lft(xsbGetSafeguardLifter(1024));
    EXPECT_NEAR(lft->data[0], 1.0, 1e-12);
    EXPECT_NEAR(lft->data[512], 0.0, 1e-6);
    // Bins k and 1024 - k must match for a lifted cepstrum to keep a real spectrum. Bins 0 and 512
    // have no partner and are left out.
    for (long k = 1; k < 512; k++) EXPECT_DOUBLE_EQ(lft->data[k], lft->data[1024 - k]);
}

TEST(RazaraBodyKernel, LowSpectrumBecomesTheReflectionAboveHalfF0)
{
    const long n = 64;
    std::vector<double> ramp(n);
    for (long k = 0; k <= n / 2; k++) ramp[k] = static_cast<double>(k);
    for (long k = 1; k < n / 2; k++) ramp[n - k] = ramp[k];
    Vector pw(vectorOf(ramp));
    // p = n f0 / fs = 10.5: bins 0 .. 5 read the ramp at 10.5 - i.
    sbMirrorLowSpectrum(pw.get(), 10.5 * 16000.0 / n, 16000.0);
    // A bin is 250 Hz wide and the F0 is 2625 Hz, so half the F0 falls at bin 5.25 and bins 0 to 5
    // are replaced. Bin 2 reads position 8.5, halfway between the ramp's 8 and 9.
    for (long i = 0; i < 6; i++) EXPECT_NEAR(pw->data[i], 10.5 - static_cast<double>(i), 1e-12) << i;
    for (long k = 6; k <= n / 2; k++) EXPECT_EQ(pw->data[k], static_cast<double>(k));
    // The upper half has to follow the changed lower half, or the spectrum would no longer be
    // symmetric.
    for (long k = 1; k < n / 2; k++) EXPECT_EQ(pw->data[n - k], pw->data[k]);
}

TEST(RazaraBodyKernel, ConstantSpectrumStaysConstantAlongFrequency)
{
    Record r(10);
    Vector ovc(xsbOptimumSmoothing(1.4, 0.6));
    Vector lft(xsbGetSafeguardLifter(1024));
    Vector pw(filled(1024, 3.0));
    // The cast gives both list entries one type, which the loop's initializer list needs. The
    // lifter is optional, and a constant has nothing but quefrency 0, where the lifter is 1, so
    // both passes expect the same level.
    for (qvDVector lifter : {static_cast<qvDVector>(nullptr), lft.get()}) {
        Vector out(xsbSmoothFrequencyC03ma(r.rec, pw.get(), ovc.get(), lifter, 100.0, 1024));
        ASSERT_NE(out, nullptr);
        for (long k = 1; k < 1024; k++) ASSERT_NEAR(out->data[k], out->data[0], 1e-12 * out->data[0]) << k;
        // Only the rectifier's offset at 1 moves the level.
        EXPECT_NEAR(out->data[0], 3.0 * (4.0 + 1.4 * std::log(2.0 * std::cosh(4.0 / 1.4))) / 8.0, 1e-9);
    }
}

TEST(RazaraBodyKernel, TimeSmoothingKeepsAConstantSpectrogram)
{
    Matrix m = matrixOf(std::vector<std::vector<double>>(30, std::vector<double>(5, 2.5)));
    std::vector<double> track(30);
    // The F0 cycles through 100, 103, 106 and 109 Hz, so the weights differ from frame to frame. A
    // weighted mean of equal values must still return that value.
    for (long i = 0; i < 30; i++) track[i] = 100.0 + 3.0 * static_cast<double>(i % 4);
    Vector f0(vectorOf(track));
    EXPECT_EQ(sbSmoothTimeC03(m.get(), 0, f0.get(), 0, 30, 40.0, 1.0), 30);
    for (long i = 0; i < 30; i++)
        for (long c = 0; c < 5; c++) ASSERT_NEAR(m->data[i][c], 2.5, 1e-12);
}

TEST(RazaraBodyKernel, TimeSmoothingWeighsByTheNextFramesF0)
{
    // Three frames 1 ms apart: cumulative phases 0.1, 0.2, 0.32 cycles.
    Matrix m = matrixOf({{0.0}, {1.0}, {2.0}});
    Vector f0(vectorOf({100.0, 100.0, 120.0}));
    ASSERT_EQ(sbSmoothTimeC03(m.get(), 0, f0.get(), 0, 3, 40.0, 1.0), 3);
    // Frame j weighs (1 - |phase distance|) times the F0 of frame j + 1 (the
    // last frame its own).
    auto mean = [](double w0, double w1, double w2) { return (w1 * 1.0 + w2 * 2.0) / (w0 + w1 + w2); };
    // The weights are 100, 108 and 93.6, so the mean is 295.2 / 301.6, about 0.979.
    EXPECT_NEAR(m->data[0][0], mean(1.0 * 100.0, 0.9 * 120.0, 0.78 * 120.0), 1e-12);
    // Smoothing overwrites m, yet these means use the original levels 0, 1 and 2: a row already
    // smoothed must not feed the next one.
    EXPECT_NEAR(m->data[1][0], mean(0.9 * 100.0, 1.0 * 120.0, 0.88 * 120.0), 1e-12);
    // Seen from frame 2 (120 Hz) both others differ by less than 25 % too.
    EXPECT_NEAR(m->data[2][0], mean(0.78 * 100.0, 0.88 * 120.0, 1.0 * 120.0), 1e-12);
}

TEST(RazaraBodyKernel, TimeSmoothingLeavesAFrameWithoutCloseF0Alone)
{
    Matrix m = matrixOf({{1.0}, {5.0}, {9.0}});
    // The middle frame's neighbours lie at half its F0, outside the 25 % limit, so its mean is
    // taken over itself alone.
    Vector f0(vectorOf({100.0, 200.0, 100.0}));
    sbSmoothTimeC03(m.get(), 0, f0.get(), 0, 3, 40.0, 1.0);
    EXPECT_DOUBLE_EQ(m->data[1][0], 5.0);
}

// The lift's quadratic coefficient by its definition: A b = ovc for the
// upper triangular A, then (b0 + 4 b1 + 9 b2 + 16 b3) pi^2 / 3 + pi / eta^2.
double liftCoefficient(const double *ovc, double eta)
{
    // Back substitution from the last row up, as each b needs the ones after it. The diagonal of A
    // is 1, 1/2, 1/3, 1/4.
    const double b3 = ovc[3] / 0.25;
    const double b2 = (ovc[2] - 0.5 * b3) * 3.0;
    const double b1 = (ovc[1] - 2.0 / 3.0 * b2 - 0.75 * b3) / 0.5;
    const double b0 = ovc[0] - b1 - b2 - b3;
    const double pi = std::numbers::pi;
    return (b0 + 4.0 * b1 + 9.0 * b2 + 16.0 * b3) * pi * pi / 3.0 + pi / (eta * eta);
}

TEST(RazaraBodyKernel, ReshapingLiftsEachQuefrency)
{
    // 129 columns are the half spectrum of a 256-point transform. A cosine with q periods over
    // those 256 bins occupies the single quefrency q, so its lift can be read off directly.
    const long cols = 129, l2 = 256, q = 3;
    const double fs = 16000.0, f0 = 120.0, eta = 1.4;
    Vector ovc(xsbOptimumSmoothing(eta, 0.6));
    std::vector<double> row(cols);
    for (long k = 0; k < cols; k++)
        row[k] = 1.0 + 0.3 * std::cos(2.0 * std::numbers::pi * q * static_cast<double>(k) / l2);
    Vector f0l(filled(2, f0));
    const struct {
        // For mag 0.5 the factor before the coefficient is 0.5 (3 x 120 / 16000)^2, about
        // 0.000253.
        double mag, lift;
    } cases[] = {{0.0, 1.0}, {0.5, 1.0 + 0.5 * std::pow(q / fs, 2.0) * liftCoefficient(ovc->data, eta) * f0 * f0}};
    for (const auto &c : cases) {
        Matrix m = matrixOf({row, row});
        // Five frames are asked for from offset 1 of a two-row matrix, so the work has to end with
        // row 1. The matrix is rebuilt for each case because it is reshaped in place.
        velmorinReshapeSpectrogram(m.get(), 1, f0l.get(), 0, 5, ovc.get(), eta, c.mag, fs, nullptr, nullptr, nullptr,
                                   nullptr);
        EXPECT_EQ(m->data[0][7], row[7]); // before the offset
        for (long k = 0; k < cols; k++) {
            const double expected =
                1.0 + 0.3 * c.lift * std::cos(2.0 * std::numbers::pi * q * static_cast<double>(k) / l2) + 0.1;
            // The constant 1.0 sits at quefrency 0 and is not lifted; 0.1 is added to every bin at
            // the end.
            ASSERT_NEAR(m->data[1][k], expected, 1e-10) << "mag " << c.mag << " bin " << k;
        }
    }
}

TEST(RazaraBodyKernel, ReshapingWithoutLiftHalfRectifiesTheRoundTrip)
{
    std::vector<double> row(65);
    for (long k = 0; k < 65; k++) row[k] = std::sin(0.37 * static_cast<double>(k)) + 0.2;
    Matrix m = matrixOf({row});
    Vector f0l(filled(1, 200.0));
    Vector ovc(xsbOptimumSmoothing(1.4, 0.6));
    velmorinReshapeSpectrogram(m.get(), 0, f0l.get(), 0, 1, ovc.get(), 1.4, 0.0, 16000.0, nullptr, nullptr, nullptr,
                               nullptr);
    // With mag 0 the lift is 1, leaving rectification and the added 0.1: bin 0 goes from 0.2 to
    // 0.3, and bin 12, about -0.76, ends at 0.1.
    for (long k = 0; k < 65; k++) EXPECT_NEAR(m->data[0][k], std::max(row[k], 0.0) + 0.1, 1e-12) << k;
}

TEST(RazaraBodyKernel, ReshapingReportsItsTenPercent)
{
    Matrix m = matrixOf(std::vector<std::vector<double>>(4, std::vector<double>(33, 1.0)));
    Vector f0l(filled(4, 100.0));
    Vector ovc(xsbOptimumSmoothing(1.4, 0.6));
    const struct {
        long stopAt;
        std::vector<long> reported;
        int percent;
        qvBool cancelled;
    } cases[] = {{-1, {53, 55, 58, 60}, 60, 0}, {55, {53, 55}, 60, 1}};
    // Four frames share ten percent from 50 on: 52.5, 55, 57.5 and 60, reported as whole numbers
    // with halves rounded up. After a refusal at 55 nothing more is reported, but percent still
    // ends at 60, so a caller's next stage starts from the same mark.
    for (const auto &c : cases) {
        CallbackLog log(16);
        log.stopAt = c.stopAt;
        int percent = 50;
        qvBool cancelled = 0;
        velmorinReshapeSpectrogram(m.get(), 0, f0l.get(), 0, 4, ovc.get(), 1.4, 0.2, 16000.0, logCallback, &log,
                                   &percent, &cancelled);
        EXPECT_EQ(log.reported, c.reported);
        EXPECT_EQ(percent, c.percent);
        EXPECT_EQ(cancelled, c.cancelled);
    }
}

TEST(RazaraBodyKernel, UnvoicedTargetsFollowRowSumsWhereSteadyAndTheSignalAtOnsets)
{
    Record r(10);
    const long frames = 200;
    // 100 ms of silence, then 100 ms of steady noise (1 ms frames at 16 kHz).
    std::vector<double> signal(frames * 16, 0.0);
    // A fixed seed repeats the same noise on each run, which the tolerances below depend on.
    qvSRand(7);
    for (size_t i = signal.size() / 2; i < signal.size(); i++) signal[i] = qvGauss(0.0, 1.0);
    Vector x(vectorOf(signal));
    // 200 frames of 5 add up to the 1000 passed as the total of the row sums.
    Vector sums(filled(frames, 5.0));
    // The contour of x sums to 4000: about 40 a frame where there is noise.
    Vector target(xsbControlTimeConstUV(r.rec, x.get(), x.get(), sums.get(), 1000.0, 4000.0, 16000.0, 1.0, 1024, 32));
    ASSERT_EQ(target->length, frames);
    // In steady noise the target follows the row sums near 5 and not the signal's 40 a frame.
    for (long j = 130; j < frames - 20; j++) EXPECT_NEAR(target->data[j], 5.0, 1.5) << j;
    double onset = 0.0;
    // The noise starts at frame 100; around it the target must rise to more than three times the
    // row sums.
    for (long j = 95; j < 110; j++) onset = std::max(onset, target->data[j]);
    EXPECT_GT(onset, 15.0);

    Vector h(xsbGetHanningExpWindow(16000.0, 32));
    EXPECT_EQ(h->length, 16 + 64);
    Vector power(xsbGetSignalPower(r.rec, x.get(), h.get(), 1000.0, 16.0, 32, frames));
    double sum = 0.0;
    for (long j = 0; j < frames; j++) sum += power->data[j];
    // The contour is scaled so that its sum equals the total passed in.
    EXPECT_NEAR(sum, 1000.0, 1e-9);
    EXPECT_EQ(power->data[50], 0.0); // in the silence
}

TEST(RazaraBodyKernel, SpectrumInterpolation)
{
    Vector a(vectorOf({0.0, 4.0})), b(vectorOf({8.0, 0.0}));
    const struct {
        double t1, t2, t;
        qvBool nearest;
        std::vector<double> expected;
    } cases[] = {
        {0.0, 10.0, 2.5, 0, {2.0, 3.0}},  {0.0, 10.0, 2.5, 1, {0.0, 4.0}}, {0.0, 10.0, 5.0, 1, {8.0, 0.0}},
        {0.0, 10.0, 10.0, 0, {8.0, 0.0}}, {3.0, 3.0, 7.0, 0, {0.0, 4.0}},
    };
    // A quarter of the way from a to b gives 0 + 0.25 x 8 = 2 and 4 - 0.25 x 4 = 3. With nearest
    // set, the tie at 5.0 goes to the later spectrum. Equal times leave no span to divide by, and
    // the first spectrum is returned whatever t is.
    for (const auto &c : cases) {
        Vector v(xsbGetInterpSpectrum(c.t1, a.get(), c.t2, b.get(), 2, c.t, c.nearest));
        EXPECT_EQ(valuesOf(v.get()), c.expected) << c.t;
    }

    Matrix sgram = matrixOf({{0.0}, {10.0}, {20.0}, {30.0}});
    Vector points(vectorOf({0.0, 1.0, 2.0, 3.0}));
    const struct {
        double pos;
        double expected;
    } grid[] = {{1.5, 15.0}, {2.0, 20.0}, {-1.0, -10.0}, {5.0, 50.0}};
    // Positions outside the points extend the line through the end pair: -1 gives -10 and 5 gives
    // 50.
    for (const auto &g : grid) {
        Vector v(xsbGetInterpSpectrumFromSpecgram(points.get(), 0, sgram.get(), 0, g.pos, 0));
        EXPECT_NEAR(v->data[0], g.expected, 1e-12) << g.pos;
    }
    // One point makes no pair to interpolate, so the row at the spectrogram offset, 2, comes back
    // and position 7 has no effect.
    Vector one(vectorOf({0.0}));
    Vector row(xsbGetInterpSpectrumFromSpecgram(one.get(), 0, sgram.get(), 2, 7.0, 0));
    EXPECT_EQ(row->data[0], 20.0);
}

} // namespace
