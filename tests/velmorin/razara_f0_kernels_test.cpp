// The first-generation F0 kernels against their own definitions: the
// numeric support, the power contours, the tracker on small candidate
// tables, the refinement's traps (point count, running product, read
// offset, rows at the top of the spectrum), the wavelet bank against direct
// filtering, the fixed-point tables, and the F0 utilities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "matrix/mowned.h"
#include "razara_f0_test_util.h"
#include "signal/filter.h"
#include "velmorin/f0/velmorinRazaraF0Work.h"

using f0test::Set;
using f0test::Vector;
using f0test::vectorOf;
using std::numbers::pi;

namespace {

using Matrix = qv::OwnedDMatrix;
using Matrices = qv::OwnedDMatrices;

// The first x.size() points of the linear convolution of x with h.
std::vector<double> convolve(const std::vector<double> &h, const std::vector<double> &x)
{
    std::vector<double> y(x.size(), 0.0);
    for (size_t n = 0; n < x.size(); n++) {
        for (size_t k = 0; k < h.size() && k <= n; k++) y[n] += h[k] * x[n - k];
    }
    return y;
}

std::vector<double> noise(long n, double amplitude)
{
    std::vector<double> x(n);
    for (double &v : x) v = amplitude * qvGauss(0.0, 1.0);
    return x;
}

Matrix matrixOf(const std::vector<std::vector<double>> &rows)
{
    Matrix m(xdmalloc(static_cast<long>(rows.size()), static_cast<long>(rows[0].size())));
    for (long i = 0; i < m->row; i++) std::copy(rows[i].begin(), rows[i].end(), m->data[i]);
    return m;
}

} // namespace

TEST(HalvoSupport, ProfileAndNoiseNormalisation)
{
    Vector x = vectorOf({0.0, 0.5, 1.0, 2.5});
    for (double k : {0.0, 1.0}) {
        Vector p(zGcBs(x.get(), k));
        for (long i = 0; i < x->length; i++) {
            const double y = x->data[i] + 1e-7, s = std::sin(pi * y + 1e-4) / (pi * y + 1e-4);
            EXPECT_NEAR(p->data[i], std::pow(y, k) * std::exp(-pi * y * y) * s * s, 1e-15) << k << " " << i;
        }
    }
    // c1 and c2 are weighted sums of the profile's slope over 0 .. 3.
    for (auto [f, weight] : {std::pair{1.0, 2.0}, {5.0, 1.0}}) {
        double c1 = 0.0, c2 = 0.0;
        auto g = [](double v) {
            const double y = v + 1e-7, s = std::sin(pi * y + 1e-4) / (pi * y + 1e-4);
            return std::exp(-pi * y * y) * s * s;
        };
        for (int i = 0; i < 300; i++) {
            const double xi = i / 100.0, dg = (g((i + 1) / 100.0) - g(xi)) * 100.0 * 0.5 / pi / f;
            c1 += std::pow(2.0 * pi * f * xi * dg, 2.0);
            c2 += std::pow(std::pow(2.0 * pi * f * xi, 2.0) * dg, 2.0);
        }
        double *c = znrmlcf2(f, weight);
        EXPECT_NEAR(c[0], weight * c1 / 100.0, 1e-12 * c1);
        EXPECT_NEAR(c[1], weight * c2 / 100.0, 1e-12 * c2);
        _xqvFree(c);
    }
}

TEST(HalvoSupport, F0FlagsAreZeroOrOne)
{
    Vector f0 = vectorOf({100.0, 100.0, 100.0, 0.0, 100.0});
    Vector irms = vectorOf({0.5, 0.995, 0.994, 0.1, -2.0});
    Vector flags(getf0var(f0.get(), irms.get()));
    EXPECT_EQ(f0test::valuesOf(flags.get()), (std::vector<double>{0.0, 1.0, 0.0, 1.0, 0.0}));
}

TEST(HalvoPower, ContoursFollowTheirDefinition)
{
    // Noise, a gap of silence and noise again at 8 kHz: the smoothed power
    // falls below its floor in the gap, partly to exactly 0.
    qvSRand(3);
    constexpr double rate = 8000.0;
    std::vector<double> x = noise(800, 0.3);
    x.resize(1600, 0.0);
    const std::vector<double> tail = noise(800, 0.05);
    x.insert(x.end(), tail.begin(), tail.end());
    const long n = static_cast<long>(x.size());

    // The definition: the high-pass takes 1 from tap f + 1; the band-pass
    // from tap fl; the floor (contour 0's max / 1e7) is added below itself.
    const long fl = 64, f = 320;
    std::vector<double> hann(2 * fl + 1);
    double sum = 0.0;
    for (long k = 0; k <= 2 * fl; k++) sum += hann[k] = 0.5 - 0.5 * std::cos(2.0 * pi * (k + 1) / (2.0 * fl + 2.0));
    for (double &v : hann) v /= sum;
    Vector hpv(xdvfir1(2 * f, 70.0 / 4000.0));
    std::vector<double> hp = f0test::valuesOf(hpv.get());
    hp[f + 1] -= 1.0;
    for (double &v : hp) v = -v;
    std::vector<double> xe(x);
    xe.resize(n + 2 * hp.size(), 0.0);
    const std::vector<double> y = convolve(hp, xe);
    std::vector<double> m(n + 2 * (2 * fl + 1), 0.0), l(m.size(), 0.0);
    for (long k = 0; k < n; k++) l[k] = (m[k] = y[f + k]) * m[k];
    const std::vector<double> p = convolve(hann, l);
    const double mx = *std::max_element(p.begin(), p.end()), floor = mx / 1e7;
    Vector bpv(xdvfir1bp(2 * fl + 1, 1e-4, 3000.0 / 4000.0));
    std::vector<double> bp = f0test::valuesOf(bpv.get());
    bp[fl] -= 1.0;
    const std::vector<double> band = convolve(bp, m);
    std::vector<double> high(n + 10 * (2 * fl + 1), 0.0);
    for (long k = 0; k < n; k++) high[k] = band[fl + k] * band[fl + k];
    const std::vector<double> ph = convolve(hann, high);

    Set pw(plotcpower(nullptr, vectorOf(x).get(), rate, 1.0, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(pw, nullptr);
    ASSERT_EQ(pw->vector[0]->length, 300);
    long belowFloor = 0;
    for (long j = 0; j < 300; j++) {
        const long at = 8 * j + fl;
        const double p0 = p[at] < floor ? p[at] + floor : p[at], p1 = ph[at] < floor ? ph[at] + floor : ph[at];
        if (p[at] > 0.0 && p[at] < floor) belowFloor++;
        EXPECT_NEAR(pw->vector[0]->data[j], p0, 1e-9 * p0 + 1e-6 * floor) << j;
        EXPECT_NEAR(pw->vector[1]->data[j], p1, 1e-9 * p1 + 1e-6 * floor) << j;
    }
    EXPECT_GT(belowFloor, 0);
}

TEST(HalvoTrack, StartsAtACleanFrameReachesBackAndLinksForward)
{
    // Frames 0-2: a noisy candidate (R 0.95) that stops the backward pass;
    // 3-5: 101 Hz at R 0.5, no start frame; 6-9: a clean 100 Hz (R 0.05).
    // Row 1 is an empty slot everywhere.
    const double empty = 1e6 / (2.0 * pi);
    std::vector<double> f(10), r2(10);
    for (long j = 0; j < 10; j++) {
        f[j] = j < 3 ? 100.0 : j < 6 ? 101.0 : 100.0;
        const double r = j < 3 ? 0.95 : j < 6 ? 0.5 : 0.05;
        r2[j] = r * r;
    }
    Matrices info(xdmsalloc(4));
    info->matrix[0] = matrixOf({f, std::vector<double>(10, empty)}).release();
    info->matrix[1] = matrixOf({r2, std::vector<double>(10, 1e8)}).release();
    info->matrix[2] = matrixOf({std::vector<double>(10, 7.0), std::vector<double>(10, 1e8)}).release();
    info->matrix[3] = matrixOf({std::vector<double>(10, 9.0), std::vector<double>(10, 1e9)}).release();
    // The high band 10 dB below the total, one frame more than candidates.
    Set pw(xdvsalloc(2));
    pw->vector[0] = vectorOf(std::vector<double>(11, 1.0)).release();
    pw->vector[1] = vectorOf(std::vector<double>(11, 0.1)).release();

    Set track(f0track5(info.get(), pw.get(), 1.0, QV_TRUE, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->vector[0]->length, 10);
    for (long j = 0; j < 10; j++) {
        const bool taken = j >= 3;
        EXPECT_EQ(track->vector[0]->data[j], taken ? f[j] : 0.0) << j;
        EXPECT_NEAR(track->vector[1]->data[j], taken ? std::sqrt(r2[j]) : 1.0, 1e-12) << j;
        EXPECT_EQ(track->vector[2]->data[j], taken ? 7.0 : 1.0) << j;
        EXPECT_EQ(track->vector[3]->data[j], taken ? 9.0 : 0.0) << j;
    }
    // Without the pass-through values two members.
    Set plain(f0track5(info.get(), pw.get(), 1.0, QV_FALSE, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->num_vector, 2);
}

TEST(HalvoRefine, WindowPointsAreCountedByRepeatedAddition)
{
    // 0.01 added 100 times stays below 1 by rounding: 100 points, where
    // floor(1 / step) + 1 would give 101.
    EXPECT_EQ(velmorin::halvo::stretchedPointCount(0.01), 100);
    EXPECT_EQ(velmorin::halvo::stretchedPointCount(0.3), 4);
    EXPECT_EQ(velmorin::halvo::stretchedPointCount(0.25), 5);
}

TEST(HalvoRefine, TimeSlopeNormalisationIsARunningProduct)
{
    // Rows of equal instantaneous frequency (no frequency slope) whose
    // change over one sample rises by 1e-3 per bin, at 4 kHz and fftl 8.
    const double fs = 4000.0;
    const long fftl = 8, rows = 5;
    const velmorin::halvo::NoiseNormalisation normalisation(fs, fftl, 1.0, rows);
    double *c = znrmlcf2(1.0, 1.0);
    double expectedMax = 0.0, largest = 0.0;
    for (long k = 0; k < 2; k++) {
        std::vector<double> pif(rows, 1.0 + static_cast<double>(k)), dpif(rows), level(rows);
        for (long b = 0; b < rows; b++) dpif[b] = (1e-3 + 2e-3 * static_cast<double>(k)) * static_cast<double>(b);
        largest = std::max(largest, normalisation.frame(pif.data(), dpif.data(), level.data()));
        double c2acc = c[1];
        for (long b = 0; b < rows; b++) {
            const double fqv = (b + 0.5) * fs / fftl;
            c2acc *= fqv * fqv;
            const double slp = b + 1 < rows ? (pif[b + 1] - pif[b]) / (2.0 * pi * fs / fftl) : 0.0;
            const double dslp = b + 1 < rows ? (dpif[b + 1] - dpif[b]) / (2.0 * pi / fftl) : 0.0;
            const double expected = dslp * dslp / c2acc + slp * slp / c[0];
            EXPECT_NEAR(level[b], expected, 1e-12 * expected) << b << " " << k;
            // Not c2 fqv^2 of the row alone.
            if (b > 0 && b + 1 < rows) {
                EXPECT_LT(level[b], 0.5 * (dslp * dslp / (c[1] * fqv * fqv) + slp * slp / c[0]));
            }
            expectedMax = std::max(expectedMax, expected);
        }
    }
    EXPECT_DOUBLE_EQ(largest, expectedMax);
    _xqvFree(c);
}

TEST(HalvoRefine, SmoothedNoiseIsReadOneFrameLate)
{
    // A single level in frame 20 of 60 smoothed over 2 W + 1 = 9 frames:
    // the two causal smoothers delay it 2 W, the read from 2 W - 1 on
    // leaves it one frame late. Each frame takes only the frames within
    // reach.
    const long w = 4, nfr = 60;
    std::vector<double> row(nfr, 0.0);
    row[20] = 1.0;
    const velmorin::halvo::TimeSmoother smoother(w);
    EXPECT_EQ(smoother.reach(), 2 * w + 1);
    std::vector<double> out(nfr);
    for (long i = 0; i < nfr; i++) {
        const auto level = [&](long j) {
            EXPECT_LE(std::abs(j - i), smoother.reach()) << "frame " << i << " read frame " << j;
            return row[j];
        };
        out[i] = smoother.noiseAt(level, nfr, i, 1e-7);
    }
    EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), 21);
    EXPECT_NEAR(out[21 - 5], out[21 + 5], 1e-12 * out[21]);
}

// Frame by frame, the smoothings give the bits of smoothing a whole row
// with the direct filters (padded past its end), whatever the width.
TEST(HalvoRefine, FrameByFrameSmoothingIsWholeRowSmoothing)
{
    for (long w : {0L, 1L, 4L}) {
        const long nfr = 50, ls = 2 * w + 1, len = nfr + 2 * ls;
        std::vector<double> level(nfr), magnitude(nfr), frequency(nfr);
        for (long j = 0; j < nfr; j++) {
            level[j] = 0.5 + std::sin(0.7 * j) * std::sin(0.7 * j);
            magnitude[j] = 1.0 + std::cos(0.3 * j);
            frequency[j] = 600.0 + 40.0 * std::sin(0.2 * j);
        }
        const double floor = 3e-7;
        const std::vector<double> hann = velmorin::halvo::unitHann(ls);
        std::vector<double> hannsq(hann);
        double sum = 0.0;
        for (double &v : hannsq) sum += (v *= v);
        for (double &v : hannsq) v /= sum;
        std::vector<double> r(len, floor), q1(len), q2(len), pw1(len, 1e-5), pw2(len, 1e-5), s1(len), s2(len);
        for (long j = 0; j < nfr; j++) {
            r[j] += level[j];
            pw1[j] += magnitude[j];
            pw2[j] += magnitude[j] * frequency[j];
        }
        velmorin::halvo::filterDirect(hannsq, r.data(), len, q1.data());
        for (double &v : q1) v = 1.0 / v;
        velmorin::halvo::filterDirect(hann, q1.data(), len, q2.data());
        velmorin::halvo::filterDirect(hann, pw1.data(), len, s1.data());
        velmorin::halvo::filterDirect(hann, pw2.data(), len, s2.data());
        const velmorin::halvo::TimeSmoother smoother(w);
        const auto at = [](const std::vector<double> &v) { return [&v](long j) { return v[j]; }; };
        for (long i = 0; i < nfr; i++) {
            EXPECT_EQ(smoother.noiseAt(at(level), nfr, i, floor), 1.0 / q2[std::max(0L, 2 * w - 1 + i)])
                << w << " " << i;
            EXPECT_EQ(smoother.frequencyAt(at(magnitude), at(frequency), nfr, i), s2[i + w] / s1[i + w])
                << w << " " << i;
        }
    }
}

TEST(HalvoRefine, UnvoicedFramesStayZeroAndHarmonicsAboveTheSpectrumAreSkipped)
{
    // At 900 Hz an unvoiced frame is analysed at 160 Hz: its third
    // harmonic lies past the last of the 129 bins of a 256-point transform.
    qvSRand(5);
    const double rate = 900.0;
    Vector x = vectorOf(f0test::pulseTrain(120.0, rate, 900));
    Vector f0raw = vectorOf(std::vector<double>(100, 0.0));
    for (long k = 40; k < 60; k++) f0raw->data[k] = 118.0;
    Set refined(refineF06(nullptr, x.get(), rate, f0raw.get(), 256, 1.1, 3, 10.0, -1, 5, QV_TRUE, nullptr, nullptr,
                          nullptr, nullptr));
    ASSERT_NE(refined, nullptr);
    ASSERT_EQ(refined->num_vector, 2);
    for (long k = 0; k < 100; k++) {
        if (f0raw->data[k] == 0.0) {
            EXPECT_EQ(refined->vector[0]->data[k], 0.0) << k;
            EXPECT_EQ(refined->vector[1]->data[k], 1.0) << k;
        } else {
            EXPECT_NEAR(refined->vector[0]->data[k], 120.0, 1.2) << k;
            EXPECT_GT(refined->vector[1]->data[k], 0.0) << k;
        }
    }
}

TEST(HalvoWavelet, TheBankIsAFilteringOfTheSignal)
{
    // A channel's row is the signal filtered with the channel's wavelet:
    // impulses at the first and the last sample show the wavelet (after and
    // before its centre), and a noise input gives their direct convolution.
    constexpr double rate = 1000.0;
    constexpr long n = 700, nvc = 3;
    const auto analyse = [&](const std::vector<double> &x) {
        return Matrix(xvzMultAnalytFineCSPB(nullptr, vectorOf(x).get(), rate, 40.0, nvc, 24, 1.2, 1.0, nullptr, nullptr,
                                            nullptr, nullptr));
    };
    std::vector<double> first(n, 0.0), last(n, 0.0);
    first[0] = 1.0;
    last[n - 1] = 1.0;
    const Matrix a = analyse(first), b = analyse(last);
    qvSRand(11);
    const std::vector<double> x = noise(n, 1.0);
    const Matrix y = analyse(x);
    ASSERT_NE(y, nullptr);
    ASSERT_EQ(y->row, nvc);
    ASSERT_EQ(y->col, n);
    for (long ii = 0; ii < nvc; ii++) {
        // Response to an impulse at sample s: h[j - s] at column j, h the
        // wavelet from its bias on; the last impulse gives h[-(n-1) ..].
        const auto h = [&](long k, bool imag) {
            if (k >= 0) return (imag ? a->imag : a->data)[ii][k];
            return k + n - 1 >= 0 ? (imag ? b->imag : b->data)[ii][k + n - 1] : 0.0;
        };
        for (long j = 0; j < n; j += 7) {
            double re = 0.0, im = 0.0;
            for (long s = 0; s < n; s++) {
                re += h(j - s, false) * x[s];
                im += h(j - s, true) * x[s];
            }
            EXPECT_NEAR(y->data[ii][j], re, 1e-9) << ii << " " << j;
            EXPECT_NEAR(y->imag[ii][j], im, 1e-9) << ii << " " << j;
        }
    }
}

TEST(HalvoCandidates, TablesKeepTheFirstFixedPointsInChannelOrder)
{
    // Octave-spaced channels at 4 kHz: with four channels the tables hold
    // one fixed point a frame, with five two; the first four channels are
    // analysed alike, so the one point kept is the other run's first.
    qvSRand(13);
    constexpr double rate = 4000.0;
    Vector x = vectorOf(noise(2000, 0.3));
    const auto candidates = [&](long nvc) {
        return Matrices(fixpF0VexMltpBG4(nullptr, x.get(), rate, 40.0, nvc, 1, 1.2, 5.0, 1.0, 5.0, 0.5, 1, QV_TRUE,
                                         nullptr, nullptr, nullptr, nullptr));
    };
    const Matrices four = candidates(4), five = candidates(5);
    ASSERT_NE(four, nullptr);
    ASSERT_NE(five, nullptr);
    ASSERT_EQ(four->num_matrix, 5);
    EXPECT_EQ(four->matrix[0]->row, 1);
    ASSERT_EQ(five->matrix[0]->row, 2);
    ASSERT_EQ(four->matrix[0]->col, five->matrix[0]->col);
    const double empty = 1e6 / (2.0 * pi);
    long kept = 0, dropped = 0;
    for (long k = 0; k < four->matrix[0]->col; k++) {
        EXPECT_EQ(four->matrix[4]->data[0][k], 0.0);
        if (five->matrix[0]->data[1][k] != empty && five->matrix[0]->data[1][k] < 300.0) dropped++;
        if (four->matrix[0]->data[0][k] == empty) continue;
        kept++;
        EXPECT_EQ(four->matrix[0]->data[0][k], five->matrix[0]->data[0][k]) << k;
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(dropped, 0);
}

TEST(HalvoUtilities, InterpolatedF0)
{
    struct Case {
        double x1, f1, x2, f2, xi;
        int nearer;
        double expected;
    };
    const Case cases[] = {
        {0.0, 100.0, 1.0, 200.0, 0.25, 0, 125.0},                                           // interpolated
        {0.0, 100.0, 1.0, 200.0, 0.25, 1, 100.0},                                           // nearer asked
        {0.0, 100.0, 1.0, 200.0, 0.75, 1, 200.0}, {0.0, 0.0, 1.0, 200.0, 0.25, 0, 0.0},     // one unvoiced: the nearer
        {0.0, 0.0, 1.0, 200.0, 0.5, 0, 200.0},    {0.0, 100.0, 1.0, 900.0, 0.25, 0, 100.0}, // 900 Hz counts as 0
        {0.0, 100.0, 1.0, 700.0, 0.5, 0, 400.0},  {0.0, 30.0, 1.0, 100.0, 0.9, 0, 100.0},   // 30 Hz counts as 0
        {2.0, 100.0, 2.0, 200.0, 2.0, 0, 100.0},                                            // one time: the first
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(vzGetInterpF0(c.x1, c.f1, c.x2, c.f2, c.xi, 40.0, 800.0, c.nearer), c.expected)
            << c.x1 << " " << c.f1 << " " << c.x2 << " " << c.f2 << " " << c.xi;
    }
    // Interpolated past the upper limit.
    EXPECT_EQ(vzGetInterpF0(0.0, 100.0, 1.0, 200.0, 2.0, 40.0, 250.0, 0), 0.0);

    // The F0 list starts one entry later than the points: F0s 100, 120, 0
    // and 140 at 0, 10, 20 and 30 ms.
    Vector points = vectorOf({0.0, 0.01, 0.02, 0.03});
    Vector f0 = vectorOf({-1.0, 100.0, 120.0, 0.0, 140.0});
    const auto at = [&](long pointsOffset, long f0Offset, double pos) {
        return vzGetInterpF0FromVector(points.get(), pointsOffset, f0.get(), f0Offset, pos, 40.0, 800.0, 0);
    };
    EXPECT_DOUBLE_EQ(at(0, 1, 0.005), 110.0);
    EXPECT_DOUBLE_EQ(at(0, 1, 0.018), 0.0);   // next to an unvoiced point: the nearer
    EXPECT_DOUBLE_EQ(at(0, 1, 0.5), 140.0);   // past the end: the last pair
    EXPECT_DOUBLE_EQ(at(0, 1, -0.5), 0.0);    // before the start: extrapolated below 0
    EXPECT_DOUBLE_EQ(at(1, 1, 0.008), 100.0); // from point 1 on; F0 -1 counts as 0
    // Without two points: the entry at the offsets' difference.
    EXPECT_DOUBLE_EQ(vzGetInterpF0FromVector(nullptr, 1, f0.get(), 3, 0.0, 40.0, 800.0, 0), 120.0);
    EXPECT_DOUBLE_EQ(vzGetInterpF0FromVector(nullptr, 1, f0.get(), 2, 0.0, 40.0, 800.0, 0), 100.0);
    EXPECT_DOUBLE_EQ(vzGetInterpF0FromVector(nullptr, 0, f0.get(), 9, 0.0, 40.0, 800.0, 0), 0.0);
}

TEST(HalvoUtilities, CurrentFrameFollowsTheFrameLoops)
{
    vzSetCurrentFrame(17);
    EXPECT_EQ(vz_current_frame.load(), 17);
    // The second-generation frame loop sets it frame by frame.
    const f0test::Defaults d(9);
    Vector x = vectorOf(f0test::pulseTrain(200.0, 16000.0, 4000));
    Set info = f0test::extract(d, x.get(), 16000.0, f0test::Driver::serial);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(vz_current_frame.load(), info->vector[0]->length - 1);
}

TEST(HalvoCandidates, HarmonicAnalysesAgreeOnTheF0)
{
    // The map of the fundamental alone, or combined with the second and
    // third harmonic's: the cleanest candidate of a steady 150 Hz train is
    // 150 Hz in every case.
    constexpr double rate = 8000.0;
    Vector x = vectorOf(f0test::pulseTrain(150.0, rate, 4000));
    for (long nc = 1; nc <= 3; nc++) {
        const Matrices c(fixpF0VexMltpBG4(nullptr, x.get(), rate, 40.0, 72, 24, 1.2, 5.0, 1.0, 5.0, 0.5, nc, QV_FALSE,
                                          nullptr, nullptr, nullptr, nullptr));
        ASSERT_NE(c, nullptr) << nc;
        ASSERT_EQ(c->num_matrix, 2);
        const qvDMatrix f = c->matrix[0], noiseLevel = c->matrix[1];
        for (long k = 20; k < f->col - 20; k += 10) {
            long best = 0;
            for (long i = 1; i < f->row; i++) {
                if (noiseLevel->data[i][k] < noiseLevel->data[best][k]) best = i;
            }
            EXPECT_NEAR(f->data[best][k], 150.0, 1.5) << "nc " << nc << " frame " << k;
        }
    }
}
