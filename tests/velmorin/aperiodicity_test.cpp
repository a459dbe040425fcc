// Second-generation aperiodicity: defaults, sigmoid spectra and resampling
// against closed forms, the band residuals of periodic, noisy and silent
// signals, the sigmoid fit and its solve, and the entry point on a pulse
// train and noise.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <tuple>

#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"
#include "matrix/lu.h"
#include "matrix/svd.h"
#include "signal/filter.h"
#include "vector/vmath.h"
#include "vector/window.h"
#include "velmorin/core/velmorinSortedInterp.h"
#include "velmorin/velmorinAperiodicity.h"

using namespace kolvextest;

namespace {

// Most signals here share this rate: a 5 ms shift is then 80 samples, and an FFT of 1024 gives
// bins 15.625 Hz apart. Tests that need another rate pass their own and must not use framesOf,
// which is tied to these two values.
constexpr double fs = 16000.0;
constexpr double shiftm = 5.0;

// The seed makes a signal repeatable, and each test picks its own. The standard fixes the output
// of mt19937 but not that of normal_distribution, so the exact samples can differ between standard
// libraries; bounds tested on noise need a margin.
Vector noise(long length, unsigned seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<double> normal(0.0, 0.1);
    Vector v(xdvalloc(length));
    for (long i = 0; i < length; i++) v->data[i] = normal(generator);
    return v;
}

Vector pulseTrain(double f0, long length)
{
    std::vector<double> x = voicedSignal(f0, fs, length);
    // The comparison is by absolute value, so a negative peak counts too. The signal must have at
    // least one nonzero sample, since the scaling below divides by this peak.
    const double peak = std::abs(*std::max_element(x.begin(), x.end(), [](double a, double b) {
        return std::abs(a) < std::abs(b);
    }));
    for (double &v : x) v *= 0.5 / peak;
    return vectorOf(x);
}

// Copies the row into a vector, so that two rows can be compared with one == and are printed by
// gtest when they differ.
std::vector<double> rowOf(const Matrix &m, long i) { return std::vector<double>(m->data[i], m->data[i] + m->col); }

// One frame per full shift plus the one at time 0: 4800 samples / 80 give 60, so 61 frames. A
// signal shorter than one shift still has one frame, as the 5-sample case of the block test needs.
long framesOf(long samples) { return static_cast<long>(samples / (shiftm / 1000.0 * fs)) + 1; }

// Mean dB aperiodicity of the middle frames below maxHz, from the entry
// point's sigmoid parameters.
double meanAperiodicityDB(qvDVector x, double f0Value, double periodicity, double maxHz)
{
    const long frames = framesOf(x->length);
    Vector f0 = filled(frames, f0Value);
    Vector level = filled(frames, periodicity);
    Matrix p(xvelmorinKolvexAperiodicityRatioSigmoid(x, f0.get(), level.get(), nullptr, shiftm, fs, 1024, 2.0, 1, 1, 0,
                                                     1004, nullptr, nullptr, nullptr, nullptr, nullptr));
    // The ASSERT macros return nothing and so cannot be used in a function with a double result.
    // The failure is recorded here, and the 0.0 below only keeps the null matrix from being read.
    EXPECT_NE(p, nullptr);
    if (p == nullptr) return 0.0;
    EXPECT_EQ(p->row, frames);
    EXPECT_EQ(p->col, 2);
    // Each row holds the slope of the logistic over log2 frequency and its offset. The fit bounds
    // the slope from below and the offset from above, so these limits hold for every frame
    // whatever the signal.
    for (long i = 0; i < frames; i++) {
        EXPECT_GE(p->data[i][0], 0.001);
        EXPECT_LE(p->data[i][1], -0.001);
    }
    // The exponent 2.0 must be the one given to the fit above, since the parameters describe the
    // curve before it is raised to that power. The last argument 0 asks for dB.
    Matrix ap(xvelmorinSigmoidToAperiodicity(p.get(), 0.0, 1.0, 2.0, fs, 1024, 0));
    double sum = 0.0;
    long count = 0;
    // The highest bin at or below maxHz: 3000 / 16000 * 1024 = 192.
    const long top = static_cast<long>(maxHz / fs * 1024);
    // Only the middle half is averaged, which leaves out frames whose analysis may reach past the
    // ends of the signal. With 101 frames these are 25 to 74, so 50 frames of 192 bins when maxHz
    // is 3000.
    for (long i = frames / 4; i < 3 * frames / 4; i++) {
        for (long k = 1; k <= top; k++, count++) sum += ap->data[i][k];
    }
    return sum / static_cast<double>(count);
}

// The F0 normalisation done plainly on whole signals: x upsampled four
// times through h (head added to its first samples), the warped time of
// every upsampled sample, the signal resampled on the warped axis, and
// xdvdecimate. `warpedLength` receives the length of the resampled signal.
Vector normalisedWhole(qvDVector x, qvDVector f0, double targetF0, qvDVector h, const std::vector<double> &head,
                       long *warpedLength)
{
    const double fs4 = 4.0 * fs;
    // Length of the full convolution when every sample of x is followed by three zeros. For 5
    // samples and 7 taps it is 4 * 5 + 6 = 26, of which the last three stay zero because no sample
    // reaches them.
    const long taps = h->length, n = 4 * x->length + taps - 1, frames = f0->length;
    std::vector<double> up(static_cast<size_t>(n), 0.0);
    for (long m = 0; m < x->length; m++) {
        for (long j = 0; j < taps; j++) up[4 * m + j] += x->data[m] * h->data[j];
    }
    for (size_t i = 0; i < head.size(); i++) up[i] += head[i];
    std::vector<double> frameTimes(frames), clamped(frames), warped(n);
    // An unvoiced frame has F0 0 and is clamped up to the target, which gives a warping ratio of
    // 1: such stretches keep their length. The ratio therefore cannot fall below 1, and time is
    // only ever stretched.
    for (long k = 0; k < frames; k++) {
        frameTimes[k] = static_cast<double>(k) * shiftm / 1000.0;
        clamped[k] = std::clamp(f0->data[k], targetF0, 800.0);
    }
    velmorin::SortedInterpolator f0At(frameTimes.data(), clamped.data(), frames);
    double sum = 0.0;
    // A running sum of F0 / target / fs4, so the first entry is already one step and not 0. At 200
    // Hz with a target of 100 Hz each sample advances by 2 / fs4 seconds. The order of the
    // divisions matters: the result is compared bit for bit, and regrouping them could change the
    // rounding.
    for (long i = 0; i < n; i++) warped[i] = sum += f0At(static_cast<double>(i) / fs4) / targetF0 / fs4;
    *warpedLength = static_cast<long>(std::floor(warped[n - 1] * fs4)) + 1;
    Vector uniform(xdvalloc(*warpedLength));
    velmorin::SortedInterpolator at(warped.data(), up.data(), n);
    // Reads the signal at even steps of the warped axis. Where the ratio is 2, two output samples
    // fall between neighbouring input samples, which halves the pitch.
    for (long j = 0; j < uniform->length; j++) uniform->data[j] = at(static_cast<double>(j) / fs4);
    // Brings the rate back from fs4 to fs, so the returned signal is about a quarter of
    // warpedLength long.
    return Vector(xdvdecimate(uniform.get(), 4));
}

} // namespace

TEST(AperiodicityDefaults, SigmoidFromVersion1002)
{
    for (auto [version, sigmoid] : {std::pair{8L, 0}, {9L, 0}, {1001L, 0}, {1002L, 1}, {1004L, 1}}) {
        double exponent = 0.0;
        long margin = 0;
        // Starts at a value that is neither 0 nor 1, so a call that left the flag alone would fail
        // for every version in the list.
        qvBool flag = -1;
        taRSGetKolvexDefaultParams(&exponent, &margin, &flag, version);
        EXPECT_EQ(exponent, 2.0);
        EXPECT_EQ(margin, 1);
        EXPECT_EQ(flag, sigmoid) << version;
    }
    // All three outputs are optional; this call must simply return without writing through a null
    // pointer.
    taRSGetKolvexDefaultParams(nullptr, nullptr, nullptr, 9);
}

TEST(AperiodicitySigmoid, SpectrumIsTheLogisticOfLogFrequency)
{
    Matrix p(xdmalloc(1, 2));
    // Slope 1 and offset -8 give a logit of log2(f) - 8. The logistic is then 1 / (1 + e^log2(256
    // / f)), which equals 1 / (1 + (256 / f)^(1 / ln 2)), the form used in the expectations below.
    p->data[0][0] = 1.0;
    p->data[0][1] = -8.0; // 50 % at 2^8 = 256 Hz
    Matrix linear(xvelmorinSigmoidToAperiodicity(p.get(), 0.0, 1.0, 1.0, fs, 1024, 1));
    Matrix dB(xvelmorinSigmoidToAperiodicity(p.get(), 0.0, 1.0, 1.0, fs, 1024, 0));
    // Bins 0 to 1024 / 2, both ends included.
    ASSERT_EQ(linear->col, 513);
    // Bin 16 is 250 Hz, just below the 50 % point.
    EXPECT_NEAR(linear->data[0][16], 1.0 / (1.0 + std::pow(256.0 / 250.0, 1.0 / std::log(2.0))), 1e-12);
    EXPECT_NEAR(dB->data[0][16], 20.0 * std::log10(linear->data[0][16]), 1e-9);
    // Bin 0 is read at half a bin.
    EXPECT_NEAR(linear->data[0][0], 1.0 / (1.0 + std::pow(256.0 / 7.8125, 1.0 / std::log(2.0))), 1e-15);
    // With a positive slope the curve must rise strictly, and this includes the step from the
    // specially read bin 0 to bin 1.
    for (long k = 1; k < 513; k++) EXPECT_GT(linear->data[0][k], linear->data[0][k - 1]);
    // At 8000 Hz the logit is 12.97 - 8 = 4.97, which gives about 0.993.
    EXPECT_GT(linear->data[0][512], 0.99);

    // The 50 % point is held at 50 Hz or more, the slope at 0.001 or more.
    Vector low(xtaAperiodicityDisplayFast(1.0, -2.0, 0.0, 1.0, 1.0, fs, 1024));
    // An offset of -2 puts the 50 % point at 2^2 = 4 Hz, which is raised to 50 Hz; hence 50 and
    // not 4 in the expected value.
    EXPECT_NEAR(low->data[0], 1.0 / (1.0 + std::pow(50.0 / 7.8125, 1.0 / std::log(2.0))), 1e-15);
    // The slope of -1 is raised to 0.001, so flat that the logistic stays close to 0.5 over the
    // whole band. The exponent 2 turns that into 0.25.
    Vector flat(xtaAperiodicityDisplayFast(-1.0, -2.0, 0.0, 1.0, 2.0, fs, 1024));
    for (long k = 0; k < 513; k += 64) EXPECT_NEAR(flat->data[k], 0.25, 0.01);
    // Whole and fractional exponents raise the same logistic.
    Vector plain(xtaAperiodicityDisplayFast(1.0, -8.0, 0.0, 1.0, 1.0, fs, 1024));
    for (double exponent : {2.0, 4.0, 2.5, 8.0, 9.0}) {
        Vector raised(xtaAperiodicityDisplayFast(1.0, -8.0, 0.0, 1.0, exponent, fs, 1024));
        for (long k = 0; k < 513; k += 32) {
            // The tolerance is scaled by the expected value because the values get very small: the
            // plain curve is about 0.0065 at bin 0, and its ninth power is near 2e-20, which a
            // fixed 1e-14 would accept even if it came out as zero.
            const double expected = std::pow(plain->data[k], exponent);
            EXPECT_NEAR(raised->data[k], expected, 1e-14 * expected) << exponent << " " << k;
        }
    }
    EXPECT_EQ(xvelmorinSigmoidToAperiodicity(nullptr, 0.0, 1.0, 2.0, fs, 1024, 0), nullptr);
}

TEST(AperiodicityResampling, RowsFollowTheF0GridAndHoldTheLastRow)
{
    Matrix ap(xdmalloc(10, 3));
    for (long i = 0; i < 10; i++) {
        // Each value encodes its place, row in the tens and column in the units, so an
        // interpolated result shows which rows and which column it came from.
        for (long j = 0; j < 3; j++) ap->data[i][j] = static_cast<double>(10 * i + j);
    }
    // With equal shifts the rows come back unchanged and the requested count of 99 is not applied:
    // the result has the 10 rows of the input.
    Matrix same(xvelmorinComputeAperiodicity(ap.get(), 5.0, 99, 5.0, 1024));
    ASSERT_EQ(same->row, 10);
    for (long i = 0; i < 10; i++) EXPECT_EQ(rowOf(same, i), rowOf(ap, i));

    // Ten rows at 5 ms cover 0 to 45 ms, but 60 rows at 1 ms reach 59 ms. The first 45 rows are
    // interpolated, and those from 45 on have no later row to lean on.
    Matrix fine(xvelmorinComputeAperiodicity(ap.get(), 5.0, 60, 1.0, 1024));
    ASSERT_EQ(fine->row, 60);
    ASSERT_EQ(fine->col, 3);
    EXPECT_NEAR(fine->data[2][1], 4.0 + 1.0, 1e-12); // 2 ms: 0.4 of the way to row 1
    // 44 ms lies at row 8.8, so the tens part is 88, and column 2 adds 2.
    EXPECT_NEAR(fine->data[44][2], 88.0 + 2.0, 1e-12);
    for (long i = 45; i < 60; i++) EXPECT_EQ(rowOf(fine, i), rowOf(ap, 9)) << i;
    // A shift of 0 gives the input rows no time axis, so there is nothing to interpolate on and
    // the answer is null.
    EXPECT_EQ(xvelmorinComputeAperiodicity(ap.get(), 0.0, 60, 1.0, 1024), nullptr);
}

TEST(AperiodicityResidual, TargetF0IsTheLowestVoicedF0WithinLimits)
{
    // Without any voiced frame there is no lowest F0, and the upper limit is returned.
    EXPECT_EQ(taCalcTargetF0(vectorOf({0.0, 0.0}).get(), nullptr, 32.0, 200.0), 200.0);
    // The frame at 0 is unvoiced and does not count; the lowest voiced value is 20, which is
    // raised to the lower limit of 32.
    EXPECT_EQ(taCalcTargetF0(vectorOf({120.0, 20.0, 0.0}).get(), nullptr, 32.0, 200.0), 32.0);
    EXPECT_EQ(taCalcTargetF0(vectorOf({120.0, 90.0, 150.0}).get(), nullptr, 32.0, 200.0), 90.0);
    // The voicing vector decides which frames count.
    EXPECT_EQ(taCalcTargetF0(vectorOf({120.0, 90.0}).get(), vectorOf({1.0, 0.0}).get(), 32.0, 200.0), 120.0);
}

TEST(AperiodicityResidual, NormalisationWarpsTheSignalToTheTargetF0)
{
    // 200 Hz warped to 100 Hz lasts twice as long; frame times double.
    const long length = 3200;
    Vector x = pulseTrain(200.0, length);
    const long frames = framesOf(length);
    Vector f0 = filled(frames, 200.0);
    // The call hands back an allocated vector through this raw pointer, and the Vector made from
    // it below takes over the ownership.
    qvDVector mapRaw = nullptr;
    Vector y(xtaNormalizeSignalSimple(x.get(), f0.get(), shiftm, fs, 100.0, &mapRaw));
    Vector map(mapRaw);
    EXPECT_NEAR(static_cast<double>(y->length), 2.0 * length, 8.0);
    ASSERT_EQ(map->length, frames);
    // Entry k is where the time of frame k lies in the warped signal: frame 10, at 50 ms, moves to
    // 100 ms. The tolerance of 1 ms is 16 samples.
    for (long k = 1; k < frames; k++) EXPECT_NEAR(map->data[k], 2.0 * k * shiftm / 1000.0, 1e-3) << k;
    // An F0 already at the target keeps the length.
    Vector flat = filled(frames, 100.0);
    // The signal still has a pitch of 200 Hz, but the length follows the F0 track alone, so a
    // track at the target leaves it as it was. This call also passes null for the map, which is
    // optional.
    Vector z(xtaNormalizeSignalSimple(x.get(), flat.get(), shiftm, fs, 100.0, nullptr));
    EXPECT_NEAR(static_cast<double>(z->length), static_cast<double>(length), 4.0);
}

TEST(AperiodicityResidual, NormalisationCarriesTheUpsampledConvolutionsTail)
{
    // The carry takes the last taps - 1 values of x at four times its rate
    // (three zeros after every sample) convolved with h, and adds what it
    // held to the head.
    const long length = 400;
    Vector x = noise(length, 4);
    Vector h = vectorOf({0.5, -1.0, 2.0, 3.0, -0.25, 1.5, 0.75});
    // For 400 samples and 7 taps this is 1606, so the carry holds the values from 1600 to 1605.
    const long taps = h->length, total = 4 * length + taps - 1;
    std::vector<double> expected(total, 0.0);
    for (long m = 0; m < length; m++) {
        for (long j = 0; j < taps; j++) expected[4 * m + j] += x->data[m] * h->data[j];
    }
    // An F0 above the target makes the signal really warp, so the check below also shows that the
    // carry is taken from the upsampled signal before the warping.
    Vector f0 = filled(framesOf(length), 120.0);
    Vector carry = filled(taps - 1, 0.0);
    Vector y(xtaNormalizeSignal(x.get(), f0.get(), shiftm, fs, 100.0, h.get(), carry.get(), nullptr));
    ASSERT_NE(y, nullptr);
    // The last sample, m = 399, starts at 1596 and reaches 1602, so the first three entries are
    // its products with h[4], h[5] and h[6]. The other three are zero, from the zeros that follow
    // the last sample.
    for (long k = 0; k < taps - 1; k++) {
        EXPECT_NEAR(carry->data[k], expected[total - (taps - 1) + k], 1e-12) << k;
    }
}

TEST(AperiodicityResidual, NormalisationInBlocksEqualsTheWholeSignalOne)
{
    // Noise under an F0 gliding from 120 to 300 Hz (unvoiced frames held at
    // the target), warped to 100 Hz: the warped signal, at four times the
    // rate, is some 8 times as long as x. Blocks of every size, some of them
    // ending exactly where the reflected head, the signal and the reflected
    // tail of the decimation's zero-phase filter (24 samples each side) meet,
    // give the whole-signal result bit for bit.
    struct Case {
        const char *what;
        long length;
        std::vector<double> carry;
    };
    const Case cases[] = {{"a quarter of a second", 4000, {}},
                          {"with a carry", 1200, {0.5, -0.25, 1.0, 0.125, -2.0, 0.75}},
                          {"shorter than the reflections", 5, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Vector x = noise(c.length, 5);
        const long frames = framesOf(c.length);
        Vector f0(xdvalloc(frames));
        for (long k = 0; k < frames; k++) {
            // Frames 3, 20, 37 and so on are unvoiced, which makes the ratio jump to 1 and back
            // inside the glide. The 5-sample case has a single frame, and that one is voiced.
            f0->data[k] = k % 17 == 3 ? 0.0 : 120.0 + 180.0 * static_cast<double>(k) / static_cast<double>(frames);
        }
        // Seven taps go with a carry of six values, the size of the list in the second case.
        Vector h(xdvhanning(7));
        long warped = 0;
        Vector whole = normalisedWhole(x.get(), f0.get(), 100.0, h.get(), c.carry, &warped);
        ASSERT_NE(whole, nullptr);
        // The length the decimation filter runs over: the warped signal with 24 reflected samples
        // at each end.
        const long total = warped + 48;
        // 24 ends a block exactly after the head, and warped + 24 exactly where the tail begins;
        // 25 ends one sample past the head. The sizes around total cover a last block of one
        // sample, a single full block and a block longer than the data.
        for (long block : {1L, 7L, 24L, 25L, 4096L, warped + 24, total - 1, total, total + 1, 0L}) {
            SCOPED_TRACE(block);
            // Made anew for each block size, because the call overwrites the carry with the tail
            // of the convolution and a second run would start from a different head.
            Vector carry = vectorOf(c.carry);
            qvDVector carryIn = c.carry.empty() ? nullptr : carry.get();
            // Block 0 stands for the default length.
            Vector y(block > 0 ? xtaNormalizeSignalInBlocks(x.get(), f0.get(), shiftm, fs, 100.0, h.get(), carryIn,
                                                            nullptr, block)
                               : xtaNormalizeSignal(x.get(), f0.get(), shiftm, fs, 100.0, h.get(), carryIn, nullptr));
            ASSERT_NE(y, nullptr);
            // Must hold before the comparison below, which walks the whole vector by the length of
            // y alone.
            ASSERT_EQ(y->length, whole->length);
            // Exact equality is wanted, since splitting into blocks must not change the
            // arithmetic. Comparing the position of the first difference with the length makes a
            // failure name the sample where the results part.
            const auto mismatch = std::mismatch(y->data, y->data + y->length, whole->data);
            EXPECT_EQ(mismatch.first - y->data, y->length) << "first difference";
        }
    }
    // A block length of 0 given directly is refused with null; the default length comes from
    // calling xtaNormalizeSignal instead.
    Vector x = noise(100, 6), f0 = filled(framesOf(100), 150.0), h(xdvhanning(7));
    EXPECT_EQ(xtaNormalizeSignalInBlocks(x.get(), f0.get(), shiftm, fs, 100.0, h.get(), nullptr, nullptr, 0), nullptr);
}

TEST(AperiodicityResidual, PredictionResidualOfPeriodicNoisyAndSilentFrames)
{
    const long length = 4800;
    Vector periodic = pulseTrain(125.0, length);
    Vector random = noise(length, 1);
    Vector silent = filled(length, 0.0);
    const long frames = framesOf(length);
    Vector f0 = filled(frames, 125.0);
    f0->data[frames / 2] = 20.0; // below 32 Hz
    // cancel starts at -1 to show that the call sets it to 0 itself, and pct must grow from 0 by
    // exactly the share of 10 that the call was given.
    auto residual = [&](qvDVector x) {
        double pct = 0.0;
        int cancel = -1;
        Vector r(xtaF0PredictionResidualFixSegmentW(x, nullptr, f0.get(), 0.0, shiftm, fs, 1, 0.0, 30.0, nullptr,
                                                    nullptr, nullptr, &pct, 10.0, &cancel));
        EXPECT_EQ(cancel, 0);
        EXPECT_EQ(pct, 10.0);
        return r;
    };
    Vector p = residual(periodic.get()), n = residual(random.get()), s = residual(silent.get());
    // The first and last 10 frames, 50 ms at each end, are left out so that the bounds are tested
    // away from the ends of the signal.
    for (long i = 10; i < frames - 10; i++) {
        // An F0 below the lower limit gives no usable period, so the frame counts as fully
        // unpredictable with exactly 1, even where the signal is periodic or silent.
        if (i == frames / 2) {
            EXPECT_EQ(p->data[i], 1.0);
            EXPECT_EQ(s->data[i], 1.0);
            continue;
        }
        EXPECT_LT(p->data[i], 0.05) << i;
        EXPECT_GT(n->data[i], 0.6) << i;
        // Silence leaves no energy to divide by; such a frame gets this fixed small value, which
        // is compared exactly because nothing is computed.
        EXPECT_EQ(s->data[i], 0.0013) << i;
    }
    double pct = 0.0;
    int cancel = 0;
    // A null F0 vector is refused here, although a fixed F0 of 100 is passed beside it.
    EXPECT_EQ(xtaF0PredictionResidualFixSegmentW(periodic.get(), nullptr, nullptr, 100.0, shiftm, fs, 1, 0.0, 30.0,
                                                 nullptr, nullptr, nullptr, &pct, 1.0, &cancel),
              nullptr);
}

TEST(AperiodicityResidual, BandsHalveFromAQuarterOfTheRate)
{
    struct Case {
        double rate;
        std::vector<double> cutOffs;
    };
    // At 16 kHz the cut-offs are 4000, 2000 and 1000, and the next, 500, would lie below the 600
    // given to the call. At 2400 Hz a quarter of the rate is 600 itself, no cut-off is left, and
    // the whole band is analysed as one.
    for (const Case &c : {Case{16000.0, {1000.0, 2000.0, 4000.0}}, Case{2400.0, {}}}) {
        const long length = static_cast<long>(0.2 * c.rate);
        Vector x = noise(length, 2);
        // Counts the frames of 200 ms directly, because framesOf assumes 16 kHz and would be wrong
        // for the second case.
        const long frames = static_cast<long>(200.0 / shiftm) + 1;
        Vector f0 = filled(frames, 150.0);
        qvDVector mapRaw = nullptr;
        // The target equals the F0, so this signal is hardly changed; the test is about the bands,
        // not the warping.
        Vector y(xtaNormalizeSignalSimple(x.get(), f0.get(), shiftm, c.rate, 150.0, &mapRaw));
        Vector map(mapRaw);
        qvDVector cutOffsRaw = nullptr;
        qvDMatrix directRaw = nullptr, stretchedRaw = nullptr;
        double pct = 1.0;
        int cancel = -1;
        ASSERT_EQ(taCalcResidualMatrices(x.get(), f0.get(), y.get(), map.get(), 150.0, shiftm, c.rate, 1024, 600.0, 1,
                                         30.0, 0, 1004, nullptr, nullptr, &cutOffsRaw, &directRaw, &stretchedRaw,
                                         &pct, 80.0, &cancel),
                  1);
        Vector cutOffs(cutOffsRaw);
        Matrix direct(directRaw), stretched(stretchedRaw);
        EXPECT_EQ(valuesOf(cutOffs.get()), c.cutOffs);
        // N cut-offs split the spectrum into N + 1 bands, one column each: 4 columns at 16 kHz and
        // 1 at 2400 Hz.
        EXPECT_EQ(direct->col, static_cast<long>(c.cutOffs.size()) + 1);
        EXPECT_EQ(stretched->col, direct->col);
        EXPECT_EQ(direct->row, frames);
        for (long i = 5; i < frames - 5; i++) EXPECT_GT(direct->data[i][0], 0.5) << c.rate << " " << i;
    }
}

TEST(AperiodicityEntry, PulseTrainIsPeriodicAndNoiseIsAperiodic)
{
    const long length = 8000;
    Vector periodic = pulseTrain(120.0, length);
    Vector random = noise(length, 3);
    // The periodicity level is part of the input: 0.95 for the pulse train and 0 for the noise.
    // The test thus covers the signal and the level together, not the signal analysis alone.
    const double pulseDB = meanAperiodicityDB(periodic.get(), 120.0, 0.95, 3000.0);
    const double noiseDB = meanAperiodicityDB(random.get(), 120.0, 0.0, 3000.0);
    // First measured: -22.8 dB for the pulse train, -6.7 dB for the noise
    // (the fit's slope floor keeps noise below 0 dB at low frequencies).
    EXPECT_LT(pulseDB, -15.0);
    EXPECT_GT(noiseDB, -9.0);
}

TEST(AperiodicityEntry, NonSigmoidFormGivesASpectrumPerFrame)
{
    const long length = 4800;
    Vector x = pulseTrain(150.0, length);
    const long frames = framesOf(length);
    Vector f0 = filled(frames, 150.0);
    // One unvoiced frame near the start, far from frame frames / 2, whose low bins are averaged
    // below.
    f0->data[3] = 0.0;
    Matrix dB(xvelmorinKolvexAperiodicityRatio(x.get(), f0.get(), nullptr, shiftm, fs, 1024, 1, 0, 9, nullptr,
                                               nullptr));
    ASSERT_NE(dB, nullptr);
    ASSERT_EQ(dB->row, frames);
    ASSERT_EQ(dB->col, 513);
    // An unvoiced frame is fully aperiodic.
    for (long k = 0; k < 513; k++) EXPECT_EQ(dB->data[3][k], 0.0);
    double low = 0.0;
    // Bins 1 to 63, about 16 to 984 Hz; dividing each of the 63 terms makes low their mean.
    for (long k = 1; k < 64; k++) low += dB->data[frames / 2][k] / 63.0;
    EXPECT_LT(low, -20.0);
    for (long i = 0; i < frames; i++) {
        // Aperiodicity is a share of the whole and so at most 0 dB; the small allowance is for
        // rounding.
        for (long k = 0; k < 513; k++) EXPECT_LE(dB->data[i][k], 1e-9);
    }
}

TEST(AperiodicityEntry, ReportsProgressAndStopsWhenTheCallbackSaysSo)
{
    const long length = 3200;
    Vector x = pulseTrain(150.0, length);
    const long frames = framesOf(length);
    Vector f0 = filled(frames, 150.0);
    auto run = [&](CallbackLog &p) {
        return Matrix(xvelmorinKolvexAperiodicityRatioSigmoid(x.get(), f0.get(), nullptr, nullptr, shiftm, fs, 1024,
                                                              2.0, 1, 1, 0, 1004, logCallback, &p, nullptr, nullptr,
                                                              nullptr));
    };
    // An uninterrupted run fixes the shape of the reports: 0, then 1, then values that do not
    // fall, and 100 last.
    CallbackLog all{4};
    ASSERT_NE(run(all), nullptr);
    ASSERT_GE(all.reported.size(), 3u);
    EXPECT_EQ(all.reported[0], 0);
    EXPECT_EQ(all.reported[1], 1);
    EXPECT_TRUE(std::is_sorted(all.reported.begin(), all.reported.end()));
    EXPECT_EQ(all.reported.back(), 100);
    // Every value here must be one that the full run reports, or the callback would not stop
    // there. Stopping at 100 still yields null, so a refusal in the last report discards a
    // finished result.
    for (long stop : {0L, 1L, 40L, 90L, 100L}) {
        CallbackLog stopping{4};
        stopping.stopAt = stop;
        EXPECT_EQ(run(stopping), nullptr) << stop;
        // The value that stopped the run must also be the last one logged, so no report follows a
        // refusal.
        EXPECT_EQ(stopping.reported.back(), stop);
    }
}

TEST(AperiodicityGen8, CalibrationTableAndF0Guard)
{
    EXPECT_NEAR(taGetCR(2.5), 0.022280320122, 1e-15);
    // 12.5 ms lies midway between two rows of the table, so linear interpolation gives their plain
    // average.
    EXPECT_NEAR(taGetCR(12.5), (0.022775532521 + 0.02349876989) / 2.0, 1e-15);
    // Outside 1 .. 20 ms, extrapolated from the 20 and 25 ms rows.
    const double slope = (0.022700176125 - 0.021784787314) / 5.0;
    EXPECT_NEAR(taGetCR(0.5), 0.021784787314 + slope * (0.5 - 20.0), 1e-15);
    EXPECT_NEAR(taGetCR(30.0), 0.021784787314 + slope * 10.0, 1e-15);

    // Frame by frame: 0 is unvoiced and takes the default of 100, 30 is raised to 40, 300 stays,
    // 700 is kept although it is above 400, and 900 becomes 400.
    Vector safe(taSafeF0(vectorOf({0.0, 30.0, 300.0, 700.0, 900.0}).get(), 100.0, 40.0, 400.0));
    EXPECT_EQ(valuesOf(safe.get()), (std::vector<double>{100.0, 40.0, 300.0, 700.0, 400.0}));

    // The soft clip of m = (CP - mean square) / (CP - CR) into [0, 1]: ln 2 /
    // 20 from either end at m = 0 and m = 1, and no overflow far outside.
    const double CP = 0.39481399999999994 * 0.39481399999999994, CR = taGetCR(5.0);
    EXPECT_NEAR(taPeriodicityToAperiodicityValue(CP, CP, CR, 20.0, 0.0, 1.0), std::log(2.0) / 20.0, 1e-8);
    EXPECT_NEAR(taPeriodicityToAperiodicityValue(CR, CP, CR, 20.0, 0.0, 1.0), 1.0 - std::log(2.0) / 20.0, 1e-8);
    EXPECT_NEAR(taPeriodicityToAperiodicityValue(10.0, CP, CR, 20.0, 0.0, 1.0), 0.0, 1e-12);
    // Here m is in the millions, where a direct exp(20 * m) would exceed the range of a double;
    // the clip must still settle on 1.
    EXPECT_NEAR(taPeriodicityToAperiodicityValue(-1e6, CP, CR, 20.0, 0.0, 1.0), 1.0, 1e-12);
    // The squares of the two rows are 1 and 4. The rows before 0 add nothing to the sum but still
    // count in the divisor of 5, so the mean square is exactly 1, the value the closed form below
    // is given.
    Matrix b(xdmalloc(2, 1));
    b->data[0][0] = 1.0;
    b->data[1][0] = 2.0;
    // Rows -3 .. 1: (1 + 4) / 5.
    EXPECT_DOUBLE_EQ(taPeriodicityToAperiodicity(b.get(), 1, 0, 3, CP, CR, 20.0, 0.0, 1.0),
                     taPeriodicityToAperiodicityValue(1.0, CP, CR, 20.0, 0.0, 1.0));
}

TEST(AperiodicityGen8, PulseTrainIsPeriodicNoiseIsAperiodicAndTheLastRowStaysZero)
{
    const long length = 4800;
    const long frames = framesOf(length);
    Vector f0 = filled(frames, 125.0);
    auto meanDB = [&](qvDVector x, CallbackLog *log) {
        Matrix ap(xvelmorinKolvexAperiodicPart(x, f0.get(), 40.0, 800.0, shiftm, fs, 257, 0,
                                               log != nullptr ? logCallback : nullptr, log));
        EXPECT_NE(ap, nullptr);
        if (ap == nullptr) return 0.0;
        EXPECT_EQ(ap->row, frames);
        EXPECT_EQ(ap->col, 257);
        // The last frame is not analysed and keeps 0 in every bin, which is why the mean below
        // must not include it.
        for (long k = 0; k < 257; k++) EXPECT_EQ(ap->data[frames - 1][k], 0.0);
        double sum = 0.0;
        for (long i = 5; i < frames - 5; i++) {
            for (long k = 4; k < 96; k++) sum += ap->data[i][k];
        }
        return sum / static_cast<double>((frames - 10) * 92);
    };
    CallbackLog log(4);
    // The temporary vector lives until the end of this full expression, so the raw pointer stays
    // valid for the whole call.
    const double pulseDB = meanDB(pulseTrain(125.0, length).get(), &log);
    const double noiseDB = meanDB(noise(length, 7).get(), nullptr);
    // First measured: -120.7 dB for the pulse train, -0.1 dB for the noise
    // (bins 4 .. 95, 250 .. 3000 Hz).
    EXPECT_LT(pulseDB, -30.0);
    EXPECT_GT(noiseDB, -3.0);
    // 0 at the start, then at each of the frames + 2 steps, then 100.
    ASSERT_EQ(static_cast<long>(log.reported.size()), frames + 4);
    EXPECT_EQ(log.reported[0], 0);
    // Integer division, as in the code under test: with 61 frames there are 63 steps, step 1
    // reports 1 and the last, step 62, reports 6200 / 63 = 98. The closing 100 is a report of its
    // own.
    for (long ii = 0; ii < frames + 2; ii++) EXPECT_EQ(log.reported[ii + 1], ii * 100 / (frames + 2));
    EXPECT_EQ(log.reported.back(), 100);
}

TEST(AperiodicitySigmoidFit, FramesWithoutStretchedBandsFitTheDirectBandsAlone)
{
    // Three bands (cut-offs 1000 and 2000 Hz at 8 kHz); the direct ratios
    // rise with frequency, the stretched ones are flat.
    const double rate = 8000.0;
    Vector cutOffs = vectorOf({1000.0, 2000.0});
    // The geometric centre of each octave band, its upper edge over the square root of 2: about
    // 707, 1414 and 2828 Hz. The top band ends at half the rate, 4000 Hz, which is not in the list
    // of cut-offs.
    Vector centers = vectorOf({1000.0 / std::sqrt(2.0), 2000.0 / std::sqrt(2.0), 4000.0 / std::sqrt(2.0)});
    Matrix direct(xdmalloc(1, 3)), stretched(xdmalloc(1, 3));
    const double d[3] = {0.01, 0.1, 0.6};
    for (long j = 0; j < 3; j++) {
        direct->data[0][j] = d[j];
        stretched->data[0][j] = 0.5;
    }
    // F0 0 and F0 far above the target both leave no stretched centre below
    // fs / 2; the fit then uses the direct bands alone.
    for (double f0 : {0.0, 5000.0}) {
        // The residual and the spread start at -1, so the checks for 0 or more fail if the fit
        // does not write them.
        double residual = -1.0, mean = 0.0, spread = -1.0;
        Vector p(xtaAperiodicityRatioSigmoidFrame(direct.get(), stretched.get(), 0, centers.get(), cutOffs.get(), 1.0,
                                                  f0, 100.0, 2.0, rate, &residual, &mean, &spread));
        ASSERT_EQ(p->length, 2);
        EXPECT_TRUE(std::isfinite(p->data[0]) && std::isfinite(p->data[1])) << f0;
        EXPECT_GT(p->data[0], 0.5) << f0; // rising ratios: a clear positive slope
        EXPECT_LE(p->data[1], -0.001);
        EXPECT_GE(residual, 0.0);
        EXPECT_GE(spread, 0.0);
        // The fitted logistic passes near the middle band's ratio.
        const double logit = p->data[0] * std::log2(centers->data[1]) + p->data[1];
        EXPECT_NEAR(1.0 / (1.0 + std::exp(-logit)), std::sqrt(0.1), 0.15) << f0;
    }
}

TEST(AperiodicitySigmoidFit, SolveKeepsTheConditionLimitOfTheDecomposition)
{
    // Two points of equal weight at log frequencies 10 and 10 + d: the
    // normal matrix's condition number grows as d shrinks and crosses the
    // limit of 1e6 near d = 0.2. Each solve with the check must update
    // exactly when dmcond is below the limit, with xdvmldivide's solution.
    const double x0 = 10.0, yValue = 0.5;
    // Builds the matrix of the weighted least squares for slope and offset, with squared weights.
    // Its determinant is w2 * w2 * d * d, so at d = 0 it has no inverse. For small d the condition
    // number is near (x0^2 + x1^2 + 2)^2 / d^2, about 1.06e6 at d = 0.2.
    auto normalOf = [&](double d) {
        const double w = yValue * (1.0 - yValue), w2 = w * w, x1 = x0 + d;
        Matrix a(xdmalloc(2, 2));
        a->data[0][0] = w2 * x0 * x0 + w2 * x1 * x1;
        a->data[0][1] = a->data[1][0] = w2 * x0 + w2 * x1;
        a->data[1][1] = w2 + w2;
        return a;
    };
    // The spacing at which dmcond crosses the limit, by bisection; then
    // spacings a few ulp to a few percent either side of it.
    double lo = 1e-3, hi = 1.0; // dmcond above the limit at lo, below at hi
    // Keeps lo on the side at or above the limit and hi on the side below it. 200 halvings are far
    // more than a double can resolve, so the two end as close together as the type allows.
    for (int i = 0; i < 200; i++) {
        const double mid = 0.5 * (lo + hi);
        (dmcond(normalOf(mid).get()) < 1e6 ? hi : lo) = mid;
    }
    std::vector<double> spacings{0.0, 1e-9, 1e-6, 1e-3, 0.1, 1.0, 3.0};
    // The smallest step is only a few ulp, where a condition number computed with other roundings
    // than those of dmcond could land on the wrong side of the limit.
    for (double r : {1e-15, 1e-12, 1e-9, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2}) {
        spacings.push_back(hi * (1.0 + r));
        spacings.push_back(lo * (1.0 - r));
    }
    spacings.push_back(lo);
    spacings.push_back(hi);
    long updated = 0, kept = 0;
    for (double d : spacings) {
        Vector y = vectorOf({yValue, yValue}), oneMinusY = vectorOf({1.0 - yValue, 1.0 - yValue});
        Vector X = vectorOf({x0, x0 + d}), z = vectorOf({-1.0, 0.5});
        Matrix normal = normalOf(d);
        const double w2 = 0.0625;
        // The right-hand side that belongs to the normal matrix: the sums of w2 * x * z and w2 *
        // z, with z = -1 and 0.5. w2 is 0.0625, the square of the weight 0.5 * 0.5.
        Vector right = vectorOf({w2 * x0 * -1.0 + w2 * (x0 + d) * 0.5, w2 * -1.0 + w2 * 0.5});
        const bool wellConditioned = dmcond(normal.get()) < 1e6;
        qvDVector w = nullptr;
        Vector p(xtaARSigmoidSolve(y.get(), oneMinusY.get(), X.get(), z.get(), 1, &w));
        Vector weights(w);
        // The weights are handed out even when the solve declines to update, so they are checked
        // before p is.
        ASSERT_NE(weights, nullptr);
        EXPECT_EQ(weights->data[0], 0.25);
        EXPECT_EQ(weights->data[1], 0.25);
        ASSERT_EQ(p != nullptr, wellConditioned) << "d = " << d;
        if (p == nullptr) {
            kept++;
            continue;
        }
        updated++;
        Vector expected(xdvmldivide(normal.get(), right.get()));
        ASSERT_NE(expected, nullptr);
        // Compared exactly, so the solve must take the same arithmetic steps as xdvmldivide and
        // not merely reach a close answer.
        EXPECT_EQ(p->data[0], expected->data[0]) << "d = " << d;
        EXPECT_EQ(p->data[1], expected->data[1]) << "d = " << d;
    }
    // Guards the loop against testing one side only. By design hi, the eight spacings above it,
    // 1.0 and 3.0 should update, which makes 11; the others should be kept.
    EXPECT_GT(updated, 10);
    EXPECT_GT(kept, 10);

    // Without the check only a matrix without an inverse keeps p: here all
    // weights are zero.
    Vector one = vectorOf({1.0, 1.0}), zero = vectorOf({0.0, 0.0});
    Vector X = vectorOf({x0, x0 + 1.0}), z = vectorOf({1.0, 2.0});
    EXPECT_EQ(Vector(xtaARSigmoidSolve(one.get(), zero.get(), X.get(), z.get(), 0, nullptr)), nullptr);
    EXPECT_EQ(Vector(xtaARSigmoidSolve(one.get(), zero.get(), X.get(), z.get(), 1, nullptr)), nullptr);
}

TEST(AperiodicitySigmoidFit, WholeSignalFitEqualsFrameByFrameFits)
{
    // Frames whose F0 leaves none, some or all of five stretched centres
    // below fs / 2, in an order that makes the lists grow and shrink from
    // one frame to the next: the driver's fits, made on buffers that
    // workers reuse, equal fits of every frame on its own, bit for bit.
    const double rate = 16000.0, targetF0 = 100.0;
    Vector cutOffs = vectorOf({500.0, 1000.0, 2000.0, 4000.0});
    const long frames = 333, bands = 5;
    std::mt19937 generator(11);
    std::uniform_real_distribution<double> ratio(0.001, 1.2), levels(0.0, 1.0);
    Matrix direct(xdmalloc(frames, bands)), stretched(xdmalloc(frames, bands));
    Vector f0(xdvalloc(frames)), level(xdvalloc(frames));
    // If a stretched centre is the direct one times F0 / target, then 2500 leaves none of the five
    // below 8000 Hz, 1200 leaves one, 600 two, 300 three, 150 four and 90 all. For 150 Hz the top
    // centre moves from 5657 to 8485 Hz.
    const double f0s[] = {0.0, 150.0, 2500.0, 90.0, 600.0, 0.0, 1200.0, 300.0};
    for (long i = 0; i < frames; i++) {
        for (long j = 0; j < bands; j++) {
            direct->data[i][j] = ratio(generator);
            stretched->data[i][j] = ratio(generator);
        }
        f0->data[i] = f0s[i % 8];
        level->data[i] = levels(generator);
    }
    qvDVector residualRaw = nullptr, meanRaw = nullptr, spreadRaw = nullptr;
    double pct = 0.0;
    int cancel = 0;
    Matrix p(xtaAperiodicityRatioSigmoid(f0.get(), level.get(), direct.get(), stretched.get(), cutOffs.get(), targetF0,
                                         2.0, rate, 1004, nullptr, nullptr, &residualRaw, &meanRaw, &spreadRaw, &pct,
                                         100.0, &cancel));
    Vector residual(residualRaw), mean(meanRaw), spread(spreadRaw);
    ASSERT_NE(p, nullptr);
    Vector centers(xdvalloc(bands));
    for (long j = 0; j < bands; j++) {
        // The driver derives the centres itself, while the single-frame fit takes them as an
        // argument. They must be computed the same way here, with half the rate as the edge of the
        // fifth band.
        centers->data[j] = (j < 4 ? cutOffs->data[j] : rate / 2.0) / std::numbers::sqrt2;
    }
    for (long i = 0; i < frames; i++) {
        double r = 0.0, m = 0.0, s = 0.0;
        // The driver is given a periodicity level per frame, but the single-frame fit wants the
        // aperiodic amplitude, sqrt(|1 - level|). A level of 0.75 gives 0.5.
        Vector q(xtaAperiodicityRatioSigmoidFrame(direct.get(), stretched.get(), i, centers.get(), cutOffs.get(),
                                                  std::sqrt(std::abs(1.0 - level->data[i])), f0->data[i], targetF0,
                                                  2.0, rate, &r, &m, &s));
        // ASSERT stops at the first frame that differs, which keeps one stale buffer from
        // producing hundreds of failures.
        ASSERT_EQ(p->data[i][0], q->data[0]) << "frame " << i;
        ASSERT_EQ(p->data[i][1], q->data[1]) << "frame " << i;
        ASSERT_EQ(residual->data[i], r) << "frame " << i;
        ASSERT_EQ(mean->data[i], m) << "frame " << i;
        ASSERT_EQ(spread->data[i], s) << "frame " << i;
    }
}

// The entries of the band residual analysis refuse what they cannot read
// or size by (a null, too few rows or columns, a rate, target or exponent
// that is not a finite number above 0) with null, and clear their outputs.
TEST(AperiodicityResidual, UnusableInputsAnswerNull)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN(), fs = 16000.0;
    Vector f0 = filled(4, 120.0), cutOffs = vectorOf({2000.0, 4000.0}), x = filled(800, 0.1), empty(xdvalloc(0));
    // Two cut-offs need three bands, so narrow lacks a column; shortRows lacks a row for the
    // fourth F0 frame.
    Matrix direct(xdmalloc(4, 3)), stretched(xdmalloc(4, 3)), narrow(xdmalloc(4, 2)), shortRows(xdmalloc(3, 3));
    // Every entry gets an ordinary ratio, so a refusal below can come only from the shape or the
    // argument under test, not from the contents.
    for (qvDMatrix m : {direct.get(), stretched.get(), narrow.get(), shortRows.get()}) {
        for (long i = 0; i < m->row; i++) std::fill_n(m->data[i], m->col, 0.5);
    }
    Vector centers = vectorOf({700.0, 2100.0, 4200.0}), h(xdvhanning(7));
    double pct = 0.0;
    int cancel = 0;

    // The first entry fixes the tuple type for the whole list, so its null has to be cast to the
    // matrix type; a bare nullptr would deduce nullptr_t and the other entries would not convert.
    for (auto [d, s, cuts, rate, target] :
         {std::tuple{static_cast<qvDMatrix>(nullptr), stretched.get(), cutOffs.get(), fs, 100.0},
          {direct.get(), nullptr, cutOffs.get(), fs, 100.0},
          {direct.get(), stretched.get(), nullptr, fs, 100.0},
          {narrow.get(), stretched.get(), cutOffs.get(), fs, 100.0},
          {direct.get(), shortRows.get(), cutOffs.get(), fs, 100.0},
          {direct.get(), stretched.get(), cutOffs.get(), 0.0, 100.0},
          {direct.get(), stretched.get(), cutOffs.get(), nan, 100.0},
          {direct.get(), stretched.get(), cutOffs.get(), fs, -1.0}}) {
        EXPECT_EQ(Matrix(xtaDisplayAperiodicityStructure(f0.get(), d, s, cuts, rate, 512, target, 0, nullptr,
                                                         nullptr, &pct, 1.0, &cancel)),
                  nullptr);
        // The two entries differ in one case: the display needs a direct matrix with all bands,
        // while the fit works with the bands it has. The comparison therefore expects null for
        // every row except the one with narrow.
        EXPECT_EQ(Matrix(xtaAperiodicityRatioSigmoid(f0.get(), nullptr, d, s, cuts,
                                                     target, 2.0, rate, 0, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, &pct, 1.0, &cancel)) == nullptr,
                  d != narrow.get())
            << "a direct matrix of fewer bands fits fewer";
    }
    // An FFT length of 1 is too short for a spectrum; the next call has a usable length but no
    // cancel flag, which is required.
    EXPECT_EQ(Matrix(xtaDisplayAperiodicityStructure(f0.get(), direct.get(), stretched.get(), cutOffs.get(), fs, 1,
                                                     100.0, 0, nullptr, nullptr, &pct, 1.0, &cancel)),
              nullptr);
    EXPECT_EQ(Matrix(xtaDisplayAperiodicityStructure(f0.get(), direct.get(), stretched.get(), cutOffs.get(), fs, 512,
                                                     100.0, 0, nullptr, nullptr, &pct, 1.0, nullptr)),
              nullptr);
    // A stretched matrix with fewer bands than the direct one is refused, unlike a narrow direct
    // matrix above.
    EXPECT_EQ(Matrix(xtaAperiodicityRatioSigmoid(f0.get(), nullptr, stretched.get(), narrow.get(), cutOffs.get(),
                                                 100.0, 2.0, fs, 0, nullptr, nullptr, nullptr, nullptr, nullptr, &pct,
                                                 1.0, &cancel)),
              nullptr);
    EXPECT_EQ(Matrix(xtaAperiodicityRatioSigmoid(f0.get(), nullptr, direct.get(), stretched.get(), cutOffs.get(),
                                                 100.0, 0.0, fs, 0, nullptr, nullptr, nullptr, nullptr, nullptr, &pct,
                                                 1.0, &cancel)),
              nullptr);

    // With four rows the valid frames are 0 to 3: one just below, one just past the end and one
    // far beyond.
    for (long frame : {-1L, 4L, 1L << 40}) {
        EXPECT_EQ(Vector(xtaAperiodicityRatioSigmoidFrame(direct.get(), stretched.get(), frame, centers.get(),
                                                          cutOffs.get(), 1.0, 120.0, 100.0, 2.0, fs, nullptr, nullptr,
                                                          nullptr)),
                  nullptr)
            << frame;
    }
    // Two centres for three bands.
    Vector fewCenters = vectorOf({700.0, 2100.0});
    EXPECT_EQ(Vector(xtaAperiodicityRatioSigmoidFrame(direct.get(), stretched.get(), 0, fewCenters.get(),
                                                      cutOffs.get(), 1.0, 120.0, 100.0, 2.0, fs, nullptr, nullptr,
                                                      nullptr)),
              nullptr);
    EXPECT_EQ(Vector(xtaAperiodicityRatioSigmoidFrame(direct.get(), narrow.get(), 0, centers.get(), cutOffs.get(), 1.0,
                                                      120.0, 100.0, 2.0, fs, nullptr, nullptr, nullptr)),
              nullptr);
    // The counterpart to the refusals: the same matrices with the last valid frame, 3, do give a
    // fit.
    EXPECT_NE(Vector(xtaAperiodicityRatioSigmoidFrame(direct.get(), stretched.get(), 3, centers.get(), cutOffs.get(),
                                                      1.0, 120.0, 100.0, 2.0, fs, nullptr, nullptr, nullptr)),
              nullptr);

    Vector y = filled(3, 0.5), shorter = filled(2, 0.5);
    // Empty vectors agree in length and are still refused, since no points give nothing to solve;
    // the last two entries have lengths that do not match.
    for (auto [a, b, c, d] : {std::tuple{static_cast<qvDVector>(nullptr), y.get(), y.get(), y.get()},
                              {y.get(), nullptr, y.get(), y.get()},
                              {y.get(), y.get(), nullptr, y.get()},
                              {y.get(), y.get(), y.get(), nullptr},
                              {empty.get(), empty.get(), empty.get(), empty.get()},
                              {y.get(), shorter.get(), y.get(), y.get()},
                              {y.get(), y.get(), y.get(), shorter.get()}}) {
        // Starts as a pointer that is not null, so the check below shows that a refused call
        // clears its output. The pointer is only borrowed from y and is not freed here.
        qvDVector weights = y.get();
        EXPECT_EQ(Vector(xtaARSigmoidSolve(a, b, c, d, 0, &weights)), nullptr);
        EXPECT_EQ(weights, nullptr);
    }

    for (auto [signal, values, filter, shift, rate, target] :
         {std::tuple{static_cast<qvDVector>(nullptr), f0.get(), h.get(), 5.0, fs, 100.0},
          {empty.get(), f0.get(), h.get(), 5.0, fs, 100.0},
          {x.get(), nullptr, h.get(), 5.0, fs, 100.0},
          {x.get(), empty.get(), h.get(), 5.0, fs, 100.0},
          {x.get(), f0.get(), nullptr, 5.0, fs, 100.0},
          {x.get(), f0.get(), h.get(), 0.0, fs, 100.0},
          {x.get(), f0.get(), h.get(), nan, fs, 100.0},
          {x.get(), f0.get(), h.get(), 5.0, -fs, 100.0},
          {x.get(), f0.get(), h.get(), 5.0, fs, 0.0},
          {x.get(), f0.get(), h.get(), 5.0, fs, nan}}) {
        // Again a borrowed pointer in place of null: a refusal must overwrite it, or a caller
        // would take x for a new map and free it twice.
        qvDVector map = x.get();
        EXPECT_EQ(Vector(xtaNormalizeSignal(signal, values, shift, rate, target, filter, nullptr, &map)), nullptr)
            << shift << " " << rate << " " << target;
        EXPECT_EQ(map, nullptr);
    }
}
