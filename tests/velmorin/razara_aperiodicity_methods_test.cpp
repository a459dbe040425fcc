// The first-generation aperiodicity methods on known signals: a harmonic
// vowel of known F0 is periodic below 3 kHz and white noise is aperiodic;
// the ERB method stays within [-60, 0] dB and fills unvoiced frames as the
// F0 rules say; progress, cancel and the refused inputs of both methods.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"
#include "vector/vmath.h"
#include "velmorin/velmorinAperiodicity.h"

using namespace kolvextest;

namespace {

constexpr double fs = 16000.0;
constexpr double shiftMs = 5.0;
// Aperiodicity every 10 ms keeps the sanitizer builds quick.
constexpr double apShiftMs = 10.0;
constexpr long bins = 513;
constexpr long length = 16000; // 1 s

enum class Method { part4, erb2 };

const char *nameOf(Method m)
{
    return m == Method::part4 ? "Part4" : "ERB2";
}

Matrix analyse(Method m, qvDVector x, qvDVector f0, qvDVector level = nullptr, qvVelmorinCallbackFunc cb = nullptr,
               void *ud = nullptr, double fullScale = 1.0, double f0Shift = shiftMs, double apShift = apShiftMs,
               double rate = fs, long columns = bins)
{
    qvSRand(11);
    return Matrix(m == Method::part4
                      ? xvelmorinAperiodicPart4(x, f0, fullScale, f0Shift, apShift, rate, columns, cb, ud)
                      : xvelmorinAperiodicPartERB2(x, f0, level, fullScale, f0Shift, apShift, rate, columns, cb, ud));
}

// A vowel of exact harmonics of f0(t) (up to 7 kHz), shaped by formants
// near 500 and 1500 Hz, peak 0.5. Made of sinusoids, its harmonics stay
// exact at every frequency, unlike pulses on whole samples.
template <class F0>
Vector vowel(F0 f0)
{
    std::vector<double> x(length, 0.0);
    auto shape = [](double f) {
        return 1.0 / (1.0 + std::pow((f - 500.0) / 200.0, 2)) + 0.5 / (1.0 + std::pow((f - 1500.0) / 300.0, 2)) + 0.02;
    };
    double phase = 0.0;
    for (long n = 0; n < length; n++) {
        const double f = f0(n / fs);
        phase += 2.0 * std::numbers::pi * f / fs;
        for (long k = 1; k * f < 7000.0; k++) x[n] += shape(k * f) * std::cos(k * phase);
    }
    const double peak =
        std::abs(*std::max_element(x.begin(), x.end(), [](double a, double b) { return std::abs(a) < std::abs(b); }));
    for (double &v : x) v *= 0.5 / peak;
    return vectorOf(x);
}

Vector vowel(double f0)
{
    return vowel([f0](double) { return f0; });
}

Vector whiteNoise()
{
    std::mt19937 generator(5);
    std::normal_distribution<double> normal(0.0, 0.1);
    std::vector<double> x(length);
    for (double &v : x) v = normal(generator);
    return vectorOf(x);
}

// F0 gliding from 100 Hz to 200 Hz over the second.
double glideF0(double t)
{
    return 100.0 + 100.0 * t;
}

Vector glide()
{
    return vowel(glideF0);
}

long f0Frames()
{
    return length / static_cast<long>(shiftMs * fs / 1000.0) + 1;
}

// Mean over the middle half of the frames and the bins in [lowHz, highHz).
double meanDB(const Matrix &ap, double lowHz, double highHz)
{
    double total = 0.0;
    long count = 0;
    for (long i = ap->row / 4; i < 3 * ap->row / 4; i++) {
        for (long k = 0; k < ap->col; k++) {
            const double f = k * fs / 2.0 / (ap->col - 1);
            if (f < lowHz || f >= highHz) continue;
            total += ap->data[i][k];
            count++;
        }
    }
    return total / count;
}

Vector glideTrack()
{
    Vector track(xdvalloc(f0Frames()));
    for (long i = 0; i < track->length; i++) track->data[i] = glideF0(i * shiftMs / 1000.0);
    return track;
}

void expectEqual(const Matrix &a, const Matrix &b, const std::string &what)
{
    ASSERT_NE(a, nullptr) << what;
    ASSERT_NE(b, nullptr) << what;
    ASSERT_EQ(a->row, b->row) << what;
    ASSERT_EQ(a->col, b->col) << what;
    for (long i = 0; i < a->row; i++) {
        for (long k = 0; k < a->col; k++) ASSERT_EQ(a->data[i][k], b->data[i][k]) << what << " " << i << " " << k;
    }
}

} // namespace

TEST(RazaraApMethods, HarmonicVowelIsPeriodicBelow3kHzAndWhiteNoiseIsNot)
{
    struct Case {
        Method method;
        double vowelBelow, noiseAbove;
    };
    // First measured (vowel below 3 kHz, noise over all bins): Part4 -51.6
    // and -8.1 dB, ERB2 -32.5 and -3.5 dB.
    Vector x = vowel(125.0), noise = whiteNoise();
    Vector f0 = filled(f0Frames(), 125.0);
    for (const Case &c : {Case{Method::part4, -40.0, -10.0}, Case{Method::erb2, -25.0, -6.0}}) {
        Matrix v = analyse(c.method, x.get(), f0.get());
        Matrix n = analyse(c.method, noise.get(), f0.get());
        ASSERT_NE(v, nullptr);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(v->row, 100) << nameOf(c.method);
        EXPECT_EQ(v->col, bins) << nameOf(c.method);
        EXPECT_LT(meanDB(v, 0.0, 3000.0), c.vowelBelow) << nameOf(c.method);
        EXPECT_GT(meanDB(n, 0.0, fs), c.noiseAbove) << nameOf(c.method);
    }
}

TEST(RazaraApMethods, AGlidingVowelIsPeriodicOnlyAlongItsOwnF0)
{
    // First measured above 3 kHz: Part4 -32.1 dB along the glide, -15.6 dB
    // with a constant 150 Hz track; ERB2 -25.5 and -11.6 dB.
    Vector x = glide();
    Vector track = glideTrack(), flat = filled(f0Frames(), 150.0);
    for (Method m : {Method::part4, Method::erb2}) {
        Matrix along = analyse(m, x.get(), track.get());
        Matrix constant = analyse(m, x.get(), flat.get());
        EXPECT_LT(meanDB(along, 0.0, 3000.0), -25.0) << nameOf(m);
        EXPECT_LT(meanDB(along, 3000.0, fs), meanDB(constant, 3000.0, fs) - 8.0) << nameOf(m);
    }
}

TEST(RazaraApMethods, ErbValuesStayWithinMinus60To0)
{
    Vector x = vowel(125.0), noise = whiteNoise(), silence = filled(length, 0.0);
    Vector loud = vowel(125.0);
    for (long n = 0; n < length; n++) loud->data[n] *= 2.0; // past full scale
    Vector f0 = filled(f0Frames(), 125.0), level = filled(f0Frames(), 0.9);
    for (qvDVector signal : {x.get(), noise.get(), silence.get(), loud.get()}) {
        for (qvDVector periodicity : {static_cast<qvDVector>(nullptr), level.get()}) {
            Matrix ap = analyse(Method::erb2, signal, f0.get(), periodicity);
            ASSERT_NE(ap, nullptr);
            for (long i = 0; i < ap->row; i++) {
                for (long k = 0; k < ap->col; k++) {
                    ASSERT_GE(ap->data[i][k], 20.0 * std::log10(0.001) - 1e-9) << i << " " << k;
                    ASSERT_LE(ap->data[i][k], 0.0) << i << " " << k;
                }
            }
        }
    }
    // Digital silence has no harmonics: fully aperiodic.
    Matrix quiet = analyse(Method::erb2, silence.get(), f0.get());
    for (long i = 0; i < quiet->row; i++) {
        for (long k = 0; k < quiet->col; k++) ASSERT_EQ(quiet->data[i][k], 0.0) << i << " " << k;
    }
}

TEST(RazaraApMethods, PeriodicityLevelBoundsTheErbAperiodicity)
{
    using velmorin::razaraAperiodicity::erbAperiodicityDB;
    const double f0Value = 125.0, ecrt = 0.99;
    Vector noise = whiteNoise();
    Vector f0 = filled(f0Frames(), f0Value), level = filled(f0Frames(), ecrt);
    Matrix plain = analyse(Method::erb2, noise.get(), f0.get());
    Matrix bounded = analyse(Method::erb2, noise.get(), f0.get(), level.get());
    // The dips may lie at most 20 log10((s + 1 / ecrt) / (1 + 1 / ecrt))
    // below the peaks, s rising around 2.5 F0; so a frame of level ecrt is
    // never more aperiodic than that allows, and never more than without it.
    long capped = 0;
    for (long i = 0; i < plain->row; i++) {
        for (long k = 0; k < plain->col; k++) {
            const double f = k * fs / 2.0 / (bins - 1);
            const double s = 1.0 / (1.0 + std::exp(-4.0 * (f - 2.5 * f0Value) / f0Value));
            const double bound = erbAperiodicityDB(20.0 * std::log10((s + 1.0 / ecrt) / (1.0 + 1.0 / ecrt)));
            ASSERT_LE(bounded->data[i][k], plain->data[i][k]) << i << " " << k;
            ASSERT_LE(bounded->data[i][k], bound + 1e-9) << i << " " << k;
            if (plain->data[i][k] > bound + 0.1) capped++;
        }
    }
    EXPECT_GT(capped, 100);
}

TEST(RazaraApMethods, UnvoicedAndLowF0FollowTheirDefaults)
{
    Vector x = glide();
    const long frames = f0Frames();
    Vector zeros = filled(frames, 0.0);
    // The ERB method: no voiced frame runs at 180 Hz; an unvoiced frame
    // takes the mean voiced F0; F0 below 40 Hz counts as 40 Hz.
    Vector at180 = filled(frames, 180.0);
    Vector halfVoiced = filled(frames, 0.0), halfFilled = filled(frames, 0.0);
    for (long i = 0; i < frames; i++) {
        const bool voiced = i >= frames / 2;
        halfVoiced->data[i] = voiced ? (i % 2 == 0 ? 110.0 : 130.0) : 0.0;
        halfFilled->data[i] = voiced ? halfVoiced->data[i] : 0.0;
    }
    double sum = 0.0;
    long voicedCount = 0;
    for (long i = frames / 2; i < frames; i++, voicedCount++) sum += halfVoiced->data[i];
    for (long i = 0; i < frames / 2; i++) halfFilled->data[i] = sum / voicedCount;
    Vector low = filled(frames, 20.0), at40 = filled(frames, 40.0);
    expectEqual(analyse(Method::erb2, x.get(), zeros.get()), analyse(Method::erb2, x.get(), at180.get()),
                "ERB2 silent");
    expectEqual(analyse(Method::erb2, x.get(), halfVoiced.get()), analyse(Method::erb2, x.get(), halfFilled.get()),
                "ERB2 half voiced");
    expectEqual(analyse(Method::erb2, x.get(), low.get()), analyse(Method::erb2, x.get(), at40.get()), "ERB2 low");
    // The oldest method analyses unvoiced frames at 160 Hz.
    Vector at160 = filled(frames, 160.0);
    expectEqual(analyse(Method::part4, x.get(), zeros.get()), analyse(Method::part4, x.get(), at160.get()),
                "Part4 unvoiced");
    // A frame of F0 F below its nominal 40 Hz (39.06 Hz on the bins of its
    // transform at 16 kHz) measures the band up to F / 39.06 times half the
    // rate, and is fully aperiodic above: its envelopes ran on along their
    // last span and reached thousands of dB.
    for (const double lowF0 : {2.5, 20.0, 33.0}) {
        Vector track = filled(frames, lowF0);
        Matrix ap = analyse(Method::part4, x.get(), track.get());
        ASSERT_NE(ap, nullptr);
        double lowest = 0.0, highest = -HUGE_VAL;
        for (long i = 0; i < ap->row; i++) {
            for (long k = 0; k < ap->col; k++) {
                const double f = k * fs / 2.0 / (ap->col - 1), v = ap->data[i][k];
                if (f > lowF0 / 39.0 * fs / 2.0) {
                    ASSERT_EQ(v, 0.0) << lowF0 << " Hz: " << i << " " << k;
                }
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
        }
        EXPECT_GT(lowest, -200.0) << lowF0;
        EXPECT_LT(highest, 200.0) << lowF0;
    }
}

TEST(RazaraApMethods, FullScaleBringsSamplesTo16BitScale)
{
    Vector x = glide(), scaled = glide();
    for (long n = 0; n < length; n++) scaled->data[n] *= 32768.0;
    Vector f0 = glideTrack();
    for (Method m : {Method::part4, Method::erb2}) {
        Matrix unit = analyse(m, x.get(), f0.get(), nullptr, nullptr, nullptr, 1.0);
        for (double fullScale : {32768.0, 0.0}) {
            Matrix whole = analyse(m, scaled.get(), f0.get(), nullptr, nullptr, nullptr, fullScale);
            ASSERT_EQ(whole->row, unit->row);
            for (long i = 0; i < unit->row; i++) {
                for (long k = 0; k < bins; k++) {
                    ASSERT_NEAR(whole->data[i][k], unit->data[i][k], 1e-6) << nameOf(m) << " " << i << " " << k;
                }
            }
        }
    }
}

TEST(RazaraApMethods, FramesFollowTheApShiftTheSignalAndTheF0Track)
{
    Vector x = glide();
    Vector f0 = glideTrack();
    Vector shortTrack = filled(50, 150.0);
    struct Case {
        Method method;
        qvDVector track;
        double apShift;
        long rows;
    };
    for (const Case &c : {Case{Method::part4, f0.get(), 10.0, 100}, Case{Method::part4, shortTrack.get(), 5.0, 50},
                          Case{Method::erb2, f0.get(), 10.0, 100}, Case{Method::erb2, shortTrack.get(), 5.0, 200}}) {
        Matrix ap = analyse(c.method, x.get(), c.track, nullptr, nullptr, nullptr, 1.0, shiftMs, c.apShift);
        ASSERT_NE(ap, nullptr);
        EXPECT_EQ(ap->row, c.rows) << nameOf(c.method) << " " << c.apShift << " " << c.track->length;
    }
}

TEST(RazaraApMethods, ProgressGives5Then93PartsOverTheFramesAndCancelStops)
{
    Vector x = glide();
    Vector f0 = glideTrack();
    const long f0Count = f0->length;
    for (Method m : {Method::part4, Method::erb2}) {
        CallbackLog all{4};
        Matrix ap = analyse(m, x.get(), f0.get(), nullptr, logCallback, &all);
        ASSERT_NE(ap, nullptr);
        const long frames = ap->row;
        ASSERT_EQ(all.reported.size(), static_cast<size_t>(frames + 3)) << nameOf(m);
        EXPECT_EQ(all.reported[0], 0);
        EXPECT_EQ(all.reported[1], 5);
        // After each frame: 5 + round(93 (g + 1) / F0 frames), g the frame's
        // F0 frame, for the oldest method; 5 + round(93 (i + 1) / frames)
        // for the ERB method.
        for (long i = 0; i < frames; i++) {
            const double done = m == Method::part4 ? std::floor(i * apShiftMs / shiftMs + 0.5) + 1.0 : i + 1.0;
            const double total = m == Method::part4 ? f0Count : frames;
            EXPECT_EQ(all.reported[2 + i], 5 + static_cast<long>(std::floor(done * 93.0 / total + 0.5)))
                << nameOf(m) << " " << i;
        }
        EXPECT_EQ(all.reported.back(), 100);
        for (long stop : {0L, 5L, all.reported[frames / 2], 100L}) {
            CallbackLog stopping{4};
            stopping.stopAt = stop;
            EXPECT_EQ(analyse(m, x.get(), f0.get(), nullptr, logCallback, &stopping), nullptr) << nameOf(m) << stop;
            EXPECT_EQ(stopping.reported.back(), stop) << nameOf(m);
            EXPECT_EQ(std::count(stopping.reported.begin(), stopping.reported.end(), stop), 1);
        }
    }
}

TEST(RazaraApMethods, RefusesInputItCannotFrame)
{
    Vector x = vowel(125.0), empty(xdvalloc(0)), oneSample = filled(1, 0.5);
    Vector f0 = filled(f0Frames(), 125.0);
    // An F0 that is not a number would reach the length of the warped signal.
    Vector nanF0 = filled(f0Frames(), 125.0), infiniteF0 = filled(f0Frames(), 125.0);
    nanF0->data[f0Frames() / 2] = std::nan("");
    infiniteF0->data[0] = HUGE_VAL;
    struct Case {
        const char *what;
        qvDVector x, f0;
        double f0Shift, apShift, rate;
        long columns;
    };
    const std::vector<Case> cases{
        {"no waveform", nullptr, f0.get(), shiftMs, shiftMs, fs, bins},
        {"empty waveform", empty.get(), f0.get(), shiftMs, shiftMs, fs, bins},
        {"empty F0 track", x.get(), empty.get(), shiftMs, shiftMs, fs, bins},
        {"no F0 track", x.get(), nullptr, shiftMs, shiftMs, fs, bins},
        {"F0 shift 0", x.get(), f0.get(), 0.0, shiftMs, fs, bins},
        {"negative AP shift", x.get(), f0.get(), shiftMs, -5.0, fs, bins},
        {"rate 0", x.get(), f0.get(), shiftMs, shiftMs, 0.0, bins},
        {"one bin", x.get(), f0.get(), shiftMs, shiftMs, fs, 1},
        {"F0 not a number", x.get(), nanF0.get(), shiftMs, shiftMs, fs, bins},
        {"infinite F0", x.get(), infiniteF0.get(), shiftMs, shiftMs, fs, bins},
    };
    for (Method m : {Method::part4, Method::erb2}) {
        const std::string message =
            std::string(m == Method::part4 ? "xvelmorinAperiodicPart4" : "xvelmorinAperiodicERB2") +
            ": wrong parameter value\n";
        for (const Case &c : cases) {
            Diagnostics log(-1);
            EXPECT_EQ(analyse(m, c.x, c.f0, nullptr, nullptr, nullptr, 1.0, c.f0Shift, c.apShift, c.rate, c.columns),
                      nullptr)
                << nameOf(m) << " " << c.what;
            EXPECT_EQ(log.count(message), 1) << nameOf(m) << " " << c.what;
        }
    }
    // A rate that asks for an FFT far beyond any record.
    for (Method m : {Method::part4, Method::erb2}) {
        Diagnostics fft(-1);
        EXPECT_EQ(analyse(m, x.get(), f0.get(), nullptr, nullptr, nullptr, 1.0, shiftMs, apShiftMs, 1e12), nullptr);
        EXPECT_EQ(fft.count(std::string(m == Method::part4 ? "xvelmorinAperiodicPart4" : "xvelmorinAperiodicERB2") +
                            ": cannot initialize FFT.\n"),
                  1)
            << nameOf(m);
    }
    // Shorter than a whole ms, a signal holds frame 0, its first sample.
    for (Method m : {Method::part4, Method::erb2}) {
        Matrix one = analyse(m, oneSample.get(), f0.get());
        ASSERT_NE(one, nullptr) << nameOf(m);
        ASSERT_EQ(one->row, 1) << nameOf(m);
        EXPECT_TRUE(std::all_of(one->data[0], one->data[0] + one->col, [](double v) { return std::isfinite(v); }))
            << nameOf(m);
    }
}
