// The graded-excitation synthesiser as a whole: pulses a period apart, noise
// and no pulse from an unvoiced track, output lengths, refused formats and
// parameters, progress and cancel, and what the Lx1_r variant does
// differently.
#include <algorithm>
#include <cmath>
#include <numeric>

#include <gtest/gtest.h>

#include "tests/velmorin/razara_synth_test_util.h"

using namespace razaratest;
using kolvextest::CallbackLog;
using kolvextest::Diagnostics;
using kolvextest::logCallback;

namespace {

// Frames that show pure pulses: aperiodicity far below 0 dB.
constexpr double periodicDB = -100.0;

std::vector<long> intervalsOf(const std::vector<long> &positions)
{
    std::vector<long> d;
    for (size_t i = 1; i < positions.size(); i++) d.push_back(positions[i] - positions[i - 1]);
    return d;
}

double energy(qvDVector y, long from, long to)
{
    double e = 0.0;
    for (long n = std::max(from, 0L); n < std::min(to, y->length); n++) e += y->data[n] * y->data[n];
    return e;
}

} // namespace

TEST(RazaraSynthEntry, PulsesArePlacedOnePeriodApart)
{
    struct Case {
        double f0, pconv, sconv;
        bool lx1;
        double period;
    };
    for (const Case &c :
         {Case{100.0, 1.0, 1.0, false, 160.0}, Case{100.0, 1.0, 1.0, true, 160.0}, Case{100.0, 2.0, 1.0, false, 80.0},
          Case{125.0, 1.0, 1.0, false, 128.0}, Case{100.0, 1.0, 2.0, false, 160.0}}) {
        qvSRand(1);
        Source source(1000, {{0, c.f0}}, periodicDB);
        Options o;
        o.settings.pconv = c.pconv;
        o.settings.sconv = c.sconv;
        o.settings.lx1Flag = c.lx1 ? QV_TRUE : QV_FALSE;
        Vector y = synthesise(source, o);
        ASSERT_NE(y, nullptr);
        const std::vector<long> pulses = pulsePositions(y.get());
        const double expectedCount = static_cast<double>(y->length) / c.period;
        EXPECT_NEAR(static_cast<double>(pulses.size()), expectedCount, 2.0) << c.f0 << " " << c.pconv;
        // The first pulse sits one sample after the start.
        ASSERT_FALSE(pulses.empty());
        EXPECT_EQ(pulses.front(), 1);
        for (long d : intervalsOf(pulses)) EXPECT_NEAR(static_cast<double>(d), c.period, 1.0) << c.f0 << " " << c.pconv;
    }
}

TEST(RazaraSynthEntry, AnUnvoicedTrackGivesNoiseAndNoPulse)
{
    qvSRand(2);
    Source source(1000, {{0, 0.0}}, 0.0);
    CallbackLog log{64};
    Options o;
    o.cb = logCallback;
    o.ud = &log;
    Vector y = synthesise(source, o);
    ASSERT_NE(y, nullptr);
    // No pulse: no report of the voiced pass between 5 and 65.
    ASSERT_GE(log.reported.size(), 4u);
    EXPECT_EQ(std::vector<long>(log.reported.begin(), log.reported.begin() + 3), (std::vector<long>{0, 2, 5}));
    EXPECT_GE(log.reported[3], 65);
    // Noise up to the last frame: no sample stands far out of it.
    const double e = energy(y.get(), 0, y->length);
    ASSERT_GT(e, 0.0);
    const double rms = std::sqrt(e / static_cast<double>(y->length));
    const double peak = std::abs(
        *std::max_element(y->data, y->data + y->length, [](double a, double b) { return std::abs(a) < std::abs(b); }));
    EXPECT_LT(peak / rms, 6.0);
    for (long from = 0; from + 1600 <= y->length - 200; from += 1600) {
        EXPECT_GT(energy(y.get(), from, from + 1600), 0.0) << from;
    }
}

// The wave covers the frames of F0 and spectrogram both; an aperiodicity
// of fewer rows (analysed on a finer shift than the F0, it stops at the
// track's frame count) does not shorten it.
TEST(RazaraSynthEntry, OutputLengthFollowsTheTrackAndSpectrogramFramesAndTheTimeStretch)
{
    struct Case {
        long f0Frames, sgramFrames, apRows;
        double sconv;
    };
    for (const Case &c : {Case{1000, 1000, 1000, 1.0}, Case{1000, 1000, 1000, 2.0}, Case{1000, 1000, 1000, 0.5},
                          Case{1000, 1000, 300, 1.0}, Case{1000, 1000, 833, 2.0}, Case{400, 1000, 1000, 2.0},
                          Case{1000, 700, 1000, 1.0}, Case{1000, 700, 300, 1.0}}) {
        qvSRand(3);
        Vector f0 = steppedF0(c.f0Frames, {{0, 120.0}, {c.f0Frames / 2, 0.0}});
        Matrix sgram = constantMatrix(c.sgramFrames, columns, 1.0);
        Matrix ap = constantMatrix(c.apRows, columns, -20.0);
        Options o;
        o.settings.sconv = c.sconv;
        Vector y = synthesise(sgram.get(), f0.get(), ap.get(), o);
        ASSERT_NE(y, nullptr);
        const long frames = std::min(c.f0Frames, c.sgramFrames);
        EXPECT_EQ(y->length, static_cast<long>((frames - 1) * c.sconv * shiftm / 1000.0 * fs) + 1)
            << c.f0Frames << " " << c.sgramFrames << " " << c.apRows << " " << c.sconv;
    }
}

// Frames past the aperiodicity's last row take that row, as its resampling
// onto the F0 frames gives them: the wave is the one of the aperiodicity
// with its last row repeated, sample for sample.
TEST(RazaraSynthEntry, FramesPastTheAperiodicitysRowsRepeatItsLastRow)
{
    constexpr long frames = 600, rows = 250;
    const Vector f0 = steppedF0(frames, {{0, 110.0}, {200, 0.0}, {320, 140.0}, {500, 0.0}});
    const Matrix sgram = constantMatrix(frames, columns, 1.0);
    Matrix shortAp = constantMatrix(rows, columns, 0.0);
    Matrix heldAp = constantMatrix(frames, columns, 0.0);
    for (long i = 0; i < frames; i++) {
        const double dB = -30.0 + 25.0 * static_cast<double>(std::min(i, rows - 1)) / static_cast<double>(rows);
        std::fill_n(heldAp->data[i], columns, dB);
        if (i < rows) std::fill_n(shortAp->data[i], columns, dB);
    }
    for (const qvBool lx1 : {QV_FALSE, QV_TRUE}) {
        Options o;
        o.settings.lx1Flag = lx1;
        qvSRand(5);
        const Vector fromShort = synthesise(sgram.get(), f0.get(), shortAp.get(), o);
        qvSRand(5);
        const Vector fromHeld = synthesise(sgram.get(), f0.get(), heldAp.get(), o);
        ASSERT_NE(fromShort, nullptr);
        ASSERT_NE(fromHeld, nullptr);
        EXPECT_EQ(fromShort->length, static_cast<long>((frames - 1) * shiftm / 1000.0 * fs) + 1);
        EXPECT_EQ(kolvextest::valuesOf(fromShort.get()), kolvextest::valuesOf(fromHeld.get())) << lx1;
    }
}

TEST(RazaraSynthEntry, RefusesWrongFormatsAndFramelessData)
{
    Diagnostics diagnostics(-1);
    Source ok(50, {{0, 100.0}}, -20.0);
    EXPECT_NE(synthesise(ok), nullptr);
    EXPECT_TRUE(diagnostics.text().empty());

    Source odd(50, {{0, 100.0}}, -20.0, 250);
    EXPECT_EQ(synthesise(odd), nullptr);
    EXPECT_EQ(diagnostics.count("velmorin synth: wrong format of analysis data\n"), 1);

    Vector noF0 = steppedF0(0, {});
    Matrix noAp = constantMatrix(0, columns, 0.0);
    EXPECT_EQ(synthesise(ok.sgram.get(), noF0.get(), ok.ap.get()), nullptr);
    EXPECT_EQ(synthesise(ok.sgram.get(), ok.f0.get(), noAp.get()), nullptr);
    EXPECT_EQ(synthesise(ok.sgram.get(), nullptr, ok.ap.get()), nullptr);
    Vector infinite = steppedF0(50, {{0, 100.0}, {20, HUGE_VAL}});
    EXPECT_EQ(synthesise(ok.sgram.get(), infinite.get(), ok.ap.get()), nullptr);
    EXPECT_EQ(diagnostics.count("velmorin synth: wrong format of analysis data\n"), 5);
    EXPECT_EQ(diagnostics.count("wrong parameter value"), 0);
}

TEST(RazaraSynthEntry, RefusesFactorsShiftsAndRatesThatAreNotPositiveAndFinite)
{
    Diagnostics diagnostics(-1);
    Source source(50, {{0, 100.0}}, -20.0);
    long refused = 0;
    for (double bad : {0.0, -1.0, -0.5, std::nan(""), HUGE_VAL}) {
        for (int which = 0; which < 5; which++) {
            Options o;
            double *slot = which == 0   ? &o.settings.pconv
                           : which == 1 ? &o.settings.fconv
                           : which == 2 ? &o.settings.sconv
                           : which == 3 ? &o.shift
                                        : &o.rate;
            *slot = bad;
            EXPECT_EQ(synthesise(source, o), nullptr) << which << " " << bad;
            refused++;
        }
    }
    EXPECT_EQ(diagnostics.count("velmorin synth: wrong parameter value\n"), refused);
}

TEST(RazaraSynthEntry, ReportsItsSharesInOrderAndStopsAtAnyReport)
{
    // Voiced for half a second, then unvoiced.
    Source source(1000, {{0, 100.0}, {500, 0.0}}, -20.0);
    CallbackLog all{64};
    Options o;
    o.cb = logCallback;
    o.ud = &all;
    qvSRand(4);
    ASSERT_NE(synthesise(source, o), nullptr);
    const std::vector<long> &r = all.reported;
    ASSERT_GT(r.size(), 10u);
    EXPECT_EQ(std::vector<long>(r.begin(), r.begin() + 4), (std::vector<long>{0, 2, 5, 5}));
    EXPECT_EQ(r.back(), 100);
    EXPECT_TRUE(std::is_sorted(r.begin(), r.end()));
    // A report per pulse (50 in the voiced half) within 5 .. 65, then the
    // unvoiced steps within 65 .. 95.
    const long voiced = std::count_if(r.begin() + 3, r.end() - 1, [](long v) { return v < 65; });
    EXPECT_NEAR(static_cast<double>(voiced), 50.0, 1.0);
    EXPECT_LE(*(r.end() - 2), 95);
    EXPECT_GT(*(r.end() - 2), 65);

    // Cancel at the first report, at the set-up shares, at a pulse, at a
    // noise step and at the end: no result, nothing left behind.
    for (long stop : {0L, 2L, 5L, 6L, 80L, 100L}) {
        CallbackLog stopping{64};
        stopping.stopAt = stop;
        o.ud = &stopping;
        EXPECT_EQ(synthesise(source, o), nullptr) << stop;
        EXPECT_EQ(stopping.reported.back(), stop);
    }
}

TEST(RazaraSynthEntry, Lx1TakesThePeriodOfItsOwnFrameWhereTheLaterVariantLooksAhead)
{
    // F0 doubles at frame 495; pulses of 160 samples sit at 0, 160, ...
    // The later variant reads the F0 halfway to the next pulse, so the
    // pulse at 7840 (frame 490, halfway frame 495) already gets the short
    // period; Lx1 switches one pulse later, at the first pulse in frame 495
    // or after.
    for (bool lx1 : {false, true}) {
        Source source(1000, {{0, 100.0}, {495, 200.0}}, periodicDB);
        Options o;
        o.settings.lx1Flag = lx1 ? QV_TRUE : QV_FALSE;
        Vector y = synthesise(source, o);
        ASSERT_NE(y, nullptr);
        const std::vector<long> pulses = pulsePositions(y.get());
        const std::vector<long> d = intervalsOf(pulses);
        const auto firstShort = std::find_if(d.begin(), d.end(), [](long v) { return v < 120; });
        ASSERT_NE(firstShort, d.end());
        EXPECT_EQ(pulses[firstShort - d.begin()], lx1 ? 8001 : 7841) << lx1;
    }
}

TEST(RazaraSynthEntry, Lx1CutsUnvoicedNoiseBelowTheMeanVoicedF0)
{
    // Lx1 cuts unvoiced noise below 0.7 times the mean voiced F0 of the
    // track; the later variant shapes it by the envelope alone. The same
    // unvoiced stretch follows voicing at 100 Hz or at 400 Hz.
    auto lowShare = [](bool lx1, double voicedF0) {
        qvSRand(5);
        Source source(1000, {{0, voicedF0}, {200, 0.0}}, 0.0);
        Options o;
        o.settings.lx1Flag = lx1 ? QV_TRUE : QV_FALSE;
        Vector y = synthesise(source, o);
        const long n = 8192, from = 5000;
        Vector x = kolvextest::filled(n, 0.0);
        std::copy_n(y->data + from, n, x->data);
        Vector spectrum(xdvfft(x.get(), n));
        double low = 0.0, all = 0.0;
        for (long k = 1; k < n / 2; k++) {
            const double p = spectrum->data[k] * spectrum->data[k] + spectrum->imag[k] * spectrum->imag[k];
            all += p;
            if (static_cast<double>(k) * fs / n < 150.0) low += p;
        }
        return low / all;
    };
    const double later = lowShare(false, 400.0) / lowShare(false, 100.0);
    const double lx1 = lowShare(true, 400.0) / lowShare(true, 100.0);
    EXPECT_NEAR(later, 1.0, 0.5);
    EXPECT_LT(lx1, 0.3);
}

TEST(RazaraSynthEntry, Lx1NoiseKeepsAnEvenEnvelopeWhereTheLaterVariantDecays)
{
    // All noise in voiced frames: the later variant shapes each period's
    // noise by a 10 ms decay, so its first half carries e times the energy
    // of the second; Lx1 leaves it even.
    auto halves = [](bool lx1) {
        qvSRand(6);
        Source source(1000, {{0, 100.0}}, 0.0);
        Options o;
        o.settings.lx1Flag = lx1 ? QV_TRUE : QV_FALSE;
        Vector y = synthesise(source, o);
        double first = 0.0, second = 0.0;
        for (long start = 1; start + 160 < y->length - 200; start += 160) {
            first += energy(y.get(), start, start + 80);
            second += energy(y.get(), start + 80, start + 160);
        }
        return first / second;
    };
    const double later = halves(false), lx1 = halves(true);
    EXPECT_NEAR(later / lx1, std::exp(1.0), 0.5);
}
