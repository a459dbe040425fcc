// The routines of the first-generation aperiodicity against their own
// definitions: the ERB-rate scale and the ERB method's rounded inverse and
// amplitude mapping, peak and dip picking, the dip bound of a periodicity
// level, the warped windows, the smoothed spectra and the ERB envelopes,
// and the FFT sizes.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"
#include "vector/window.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/velmorinAperiodicity.h"

using namespace kolvextest;
using velmorin::OwnedFFT;

namespace {

constexpr double fs = 16000.0;

struct Points {
    std::vector<double> peakFreqs, peakValues, dipFreqs, dipValues;
};

Points peaksAndDips(const std::vector<double> &spectrum, long fftl)
{
    Vector s = vectorOf(spectrum);
    Vector pf(xdvalloc(fftl / 2)), pv(xdvalloc(fftl / 2)), df(xdvalloc(fftl / 2)), dv(xdvalloc(fftl / 2));
    long peaks = -1, dips = -1;
    saFindSpectralPeaksAndDips(s.get(), pf.get(), pv.get(), &peaks, df.get(), dv.get(), &dips, fs, fftl);
    return {valuesOf(pf.get(), 0, peaks), valuesOf(pv.get(), 0, peaks), valuesOf(df.get(), 0, dips),
            valuesOf(dv.get(), 0, dips)};
}

double sum(qvDVector v)
{
    return std::accumulate(v->data, v->data + v->length, 0.0);
}

} // namespace

TEST(RazaraApErb, RateAndTheGridsRoundedInverse)
{
    EXPECT_EQ(saFreqToERB(0.0), 0.0);
    EXPECT_NEAR(saFreqToERB(1000.0), 21.4 * std::log10(5.37), 1e-12);
    EXPECT_NEAR(saFreqToERB(1000.0), 15.62, 0.005);
    Vector v = vectorOf({0.0, 1000.0, 8000.0});
    saFreqToERBVector(v.get());
    EXPECT_EQ(valuesOf(v.get()), (std::vector<double>{0.0, saFreqToERB(1000.0), saFreqToERB(8000.0)}));

    // The grid's inverse keeps its rounded constants: it is not the exact
    // inverse of the rate, and 1000 Hz comes back as about 998.6 Hz.
    for (double e : {0.0, 5.0, saFreqToERB(1000.0), 33.0}) {
        EXPECT_NEAR(velmorin::razaraAperiodicity::erbGridFrequency(e), (std::pow(10.0, 0.0467 * e) - 1.0) * 228.8, 1e-9)
            << e;
    }
    const double back = velmorin::razaraAperiodicity::erbGridFrequency(saFreqToERB(1000.0));
    EXPECT_GT(std::abs(back - 1000.0), 0.5);
    EXPECT_NEAR(back, 998.58, 0.01);
}

TEST(RazaraApErb, AperiodicityMapsAmplitudeRatiosIntoMinus60To0)
{
    using velmorin::razaraAperiodicity::erbAperiodicityDB;
    struct Case {
        double d, expected;
    };
    // Amplitude units: -20 dB is a ratio of 0.1 (a power reading would give
    // 0.01 and about -36.8 dB).
    for (const Case &c :
         {Case{0.0, 0.0}, Case{6.0, 0.0}, Case{-20.0, 20.0 * std::log10(0.1 * 1.6 - 0.0015)},
          Case{-40.0, 20.0 * std::log10(0.01 * 1.6 - 0.0015)}, Case{-80.0, -60.0}, Case{-400.0, -60.0}}) {
        EXPECT_NEAR(erbAperiodicityDB(c.d), c.expected, 1e-9) << c.d;
    }
    EXPECT_NEAR(erbAperiodicityDB(-20.0), -16.0, 0.01);
}

TEST(RazaraApPeaks, PeaksDipsAndTheirGuards)
{
    const long fftl = 16;
    struct Case {
        const char *what;
        std::vector<double> spectrum;
        std::vector<double> peakBins, dipBins;
    };
    const std::vector<Case> cases{
        {"one interior maximum", {1, 2, 3, 4, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1}, {4}, {}},
        {"monotonic", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {}, {}},
        {"peak then dip", {5, 6, 7, 6, 5, 4, 5, 6, 7, 7, 7, 7, 7, 7, 7, 7}, {2}, {5}},
        {"left neighbour exactly 0", {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {}, {}},
        {"left neighbour not quite 0", {1e-300, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1}, {}},
        // Bin fftl / 2 - 1 = 7 is the last one examined.
        {"past the last bin", {1, 1, 1, 1, 1, 1, 1, 2, 9, 1, 1, 1, 1, 1, 1, 1}, {}, {}},
    };
    for (const Case &c : cases) {
        const Points p = peaksAndDips(c.spectrum, fftl);
        std::vector<double> peakFreqs, dipFreqs, peakValues, dipValues;
        for (double b : c.peakBins) {
            peakFreqs.push_back(b * fs / fftl);
            peakValues.push_back(c.spectrum[static_cast<size_t>(b)]);
        }
        for (double b : c.dipBins) {
            dipFreqs.push_back(b * fs / fftl);
            dipValues.push_back(c.spectrum[static_cast<size_t>(b)]);
        }
        EXPECT_EQ(p.peakFreqs, peakFreqs) << c.what;
        EXPECT_EQ(p.peakValues, peakValues) << c.what;
        EXPECT_EQ(p.dipFreqs, dipFreqs) << c.what;
        EXPECT_EQ(p.dipValues, dipValues) << c.what;
    }
    // Below four bins there is nothing to examine.
    const Points none = peaksAndDips({1, 3, 1}, 3);
    EXPECT_TRUE(none.peakFreqs.empty() && none.dipFreqs.empty());
}

TEST(RazaraApCorrectDPV, DipsAreBoundedBelowTheLevelsCap)
{
    const long count = 513; // bin 16 is 250 Hz
    auto corrected = [&](double level, double dipValue) {
        Vector peak = filled(count, 0.0), dip = filled(count, dipValue);
        saCorrectDPV(peak.get(), dip.get(), 100.0, level, fs, count);
        return valuesOf(dip.get());
    };
    for (double level : {0.0, 1.0, -0.5, 1.5}) {
        EXPECT_EQ(corrected(level, 5.0), std::vector<double>(count, 5.0)) << level;
    }
    const std::vector<double> half = corrected(0.5, 5.0);
    EXPECT_NEAR(half[16], 20.0 * std::log10(2.5 / 3.0), 1e-12);
    EXPECT_NEAR(half[16], -1.58, 0.005);
    for (long i = 0; i < count; i++) {
        const double f = i * fs / 2.0 / (count - 1);
        const double sigma = 1.0 / (1.0 + std::exp(-4.0 * (f - 250.0) / 100.0));
        EXPECT_NEAR(half[i], 20.0 * std::log10((sigma + 2.0) / 3.0), 1e-12) << i;
    }
    // A dip already below the cap stays.
    EXPECT_EQ(corrected(0.5, -30.0), std::vector<double>(count, -30.0));
}

TEST(RazaraApWindow, WarpedWindowsAreOneSmoothLobe)
{
    for (long order : {12L, 13L}) {
        OwnedFFT rec(qvInitFFT(static_cast<int>(order), 33));
        const long fftl = 1L << order;
        const double m = std::floor(40.0 / fs * fftl + 0.5) * fs / fftl;
        Vector w(saGetWarpedAnalysisWindow(rec.get(), m, fs, fftl));
        ASSERT_NE(w, nullptr);
        EXPECT_NEAR(sum(w.get()), 1.0, 1e-12);
        // Gaussian and triangle together reach about 1.6 nominal periods
        // either side, within the transform.
        EXPECT_GT(w->length, static_cast<long>(2.5 * fs / m));
        EXPECT_LT(w->length, fftl);
        const long top = std::max_element(w->data, w->data + w->length) - w->data;
        EXPECT_NEAR(top, w->length / 2, 2);
        for (long k = 0; k < w->length; k++) {
            EXPECT_GT(w->data[k], 0.0);
            if (k > 0 && k <= top) {
                EXPECT_GE(w->data[k], w->data[k - 1]);
            } else if (k > top) {
                EXPECT_LE(w->data[k], w->data[k - 1]);
            }
        }

        Vector e(saGetWarpedAnalysisWindowERB2(rec.get(), 40.0, fs, fftl));
        ASSERT_EQ(e->length, fftl);
        const long peak = std::max_element(e->data, e->data + fftl) - e->data;
        EXPECT_EQ(peak, fftl / 2);
        EXPECT_NEAR(sum(e.get()), 1.0, 1e-3);
        for (long k = 0; k < fftl; k++) EXPECT_GE(e->data[k], -1e-15) << k;
    }
}

TEST(RazaraApFFT, ExponentsOfTheTwoMethods)
{
    struct Case {
        double rate;
        long ap4, erb2;
    };
    for (const Case &c : {Case{16000.0, 12, 13}, Case{44100.0, 13, 14}, Case{8000.0, 11, 12}, Case{1.0, 1, 1}}) {
        EXPECT_EQ(saGetFFTPow2AP4(c.rate), c.ap4) << c.rate;
        EXPECT_EQ(saGetFFTPow2ERB2(c.rate), c.erb2) << c.rate;
    }
}

TEST(RazaraApSpectrum, SmoothedSpectraOfKnownSegments)
{
    const long fftl = 64;
    OwnedFFT rec(qvInitFFT(6, 33));
    // An impulse has a flat spectrum: 0 dB through every smoothing.
    Vector impulse = filled(1, 1.0);
    Vector ones = filled(fftl, 1.0);
    Vector lowQuefrency = filled(fftl, 0.0);
    for (long k : {0L, 1L, 2L, fftl - 2, fftl - 1}) lowQuefrency->data[k] = 1.0;
    for (qvDVector lifter : {static_cast<qvDVector>(nullptr), ones.get(), lowQuefrency.get()}) {
        Vector a(saCepstralSmoothSpectrumDB(rec.get(), impulse.get(), lifter));
        Vector b(saLifteredSpectrumDB(rec.get(), impulse.get(), lifter));
        ASSERT_EQ(a->length, fftl);
        ASSERT_EQ(b->length, fftl);
        EXPECT_EQ(a->imag, nullptr);
        for (long k = 0; k < fftl; k++) {
            EXPECT_NEAR(a->data[k], 20.0 * std::log10(1.0 + 1e-8), 1e-9);
            EXPECT_NEAR(b->data[k], 0.0, 1e-9);
        }
    }
    // Without a lifter: the dB magnitude spectrum, and its three-bin
    // smoothing, of a two-tap segment.
    Vector pair = vectorOf({1.0, 0.5});
    Vector a(saCepstralSmoothSpectrumDB(rec.get(), pair.get(), nullptr));
    Vector b(saLifteredSpectrumDB(rec.get(), pair.get(), nullptr));
    auto magnitude = [&](long k) {
        const double w = 2.0 * std::numbers::pi * static_cast<double>((k + fftl) % fftl) / fftl;
        return std::hypot(1.0 + 0.5 * std::cos(w), 0.5 * std::sin(w));
    };
    for (long k = 0; k < fftl; k++) {
        EXPECT_NEAR(a->data[k], 20.0 * std::log10(magnitude(k) + 1e-8), 1e-9) << k;
        const double smoothed = 0.25 * (2.0 * magnitude(k) + magnitude(k - 1) + magnitude(k + 1));
        EXPECT_NEAR(b->data[k], 20.0 * std::log10(smoothed), 1e-9) << k;
    }
}

TEST(RazaraApSpectrum, LifteredSpectraFollowTheirComplexDefinitions)
{
    const long fftl = 256;
    OwnedFFT rec(qvInitFFT(8, 33));
    // A segment shorter than the transform, and a lifter that is not
    // symmetric and shorter too (1 past its end).
    Vector segment(xdvalloc(200)), lifter(xdvalloc(fftl - 10));
    for (long i = 0; i < segment->length; i++) segment->data[i] = std::sin(0.37 * i * i) + 0.3 * std::cos(1.3 * i);
    for (long i = 0; i < lifter->length; i++) lifter->data[i] = 1.0 / (1.0 + std::exp((i - 20.0) * 0.4)) + 0.001 * i;
    auto lift = [&](long i) { return i < lifter->length ? lifter->data[i] : 1.0; };
    Vector spectrum(xdvfftex(rec.get(), segment.get()));
    std::vector<double> magnitude(fftl);
    for (long k = 0; k < fftl; k++) magnitude[k] = std::hypot(spectrum->data[k], spectrum->imag[k]);

    // Cepstral smoothing: inverse transform of the dB spectrum, real part
    // times the lifter, forward transform, real part.
    Vector dB(xdvalloc(fftl));
    for (long k = 0; k < fftl; k++) dB->data[k] = 20.0 * std::log10(magnitude[k] + 1e-8);
    Vector cepstrum(xdvifftex(rec.get(), dB.get()));
    Vector liftered(xdvalloc(fftl));
    for (long i = 0; i < fftl; i++) liftered->data[i] = cepstrum->data[i] * lift(i);
    Vector smooth(xdvfftex(rec.get(), liftered.get()));
    Vector a(saCepstralSmoothSpectrumDB(rec.get(), segment.get(), lifter.get()));
    for (long k = 0; k < fftl; k++) EXPECT_NEAR(a->data[k], smooth->data[k], 1e-9) << k;

    // Liftered log spectrum: forward transform of the log of the smoothed
    // magnitudes, real part times the lifter, inverse, real part, in dB.
    Vector logV(xdvalloc(fftl));
    for (long k = 0; k < fftl; k++) {
        logV->data[k] =
            std::log(0.25 * (2.0 * magnitude[k] + magnitude[(k + fftl - 1) % fftl] + magnitude[(k + 1) % fftl]));
    }
    Vector forward(xdvfftex(rec.get(), logV.get()));
    Vector weighted(xdvalloc(fftl));
    for (long k = 0; k < fftl; k++) weighted->data[k] = forward->data[k] * lift(k);
    Vector back(xdvifftex(rec.get(), weighted.get()));
    Vector b(saLifteredSpectrumDB(rec.get(), segment.get(), lifter.get()));
    for (long k = 0; k < fftl; k++) EXPECT_NEAR(b->data[k], back->data[k] * 20.0 / std::log(10.0), 1e-9) << k;
}

TEST(RazaraApEnvelope, PointsOnTheErbGridAndConstantsThroughTheSmoother)
{
    const long n = 1025;
    Vector grid(xdvalloc(n)), hz(xdvalloc(n));
    const double top = saFreqToERB(fs / 2.0);
    for (long j = 0; j < n; j++) {
        grid->data[j] = top * j / (n - 1);
        hz->data[j] = velmorin::razaraAperiodicity::erbGridFrequency(grid->data[j]);
    }
    hz->data[0] = 0.0;
    hz->data[n - 1] = fs / 2.0;
    Vector spectrum = filled(8, -10.0);

    // Without points both ends take the spectrum's first value.
    Vector none(saPeakEnvelopeOnERB(1.0, spectrum.get(), spectrum.get(), spectrum.get(), 0, grid.get(), fs));
    for (long j = 0; j < n; j += 64) EXPECT_NEAR(none->data[j], 0.1, 1e-15);

    // Points at ratio times their frequencies, powers from dB / 10, the
    // first and last values held to the ends.
    Vector freqs = vectorOf({1000.0, 3000.0}), values = vectorOf({0.0, 10.0});
    Vector env(saPeakEnvelopeOnERB(1.5, spectrum.get(), freqs.get(), values.get(), 2, grid.get(), fs));
    const double e1 = saFreqToERB(1500.0), e2 = saFreqToERB(4500.0);
    for (long j = 0; j < n; j++) {
        const double e = grid->data[j];
        const double expected = e <= e1 ? 1.0 : e <= e2 ? 1.0 + (e - e1) / (e2 - e1) * 9.0 : 10.0;
        EXPECT_NEAR(env->data[j], expected, 1e-12) << j;
    }

    // A constant envelope stays constant through the mirrored smoothing.
    const long smootherLength = static_cast<long>(std::floor(2.0 / grid->data[1] + 0.5));
    Vector smoother(xdvhanning(smootherLength));
    const double total = sum(smoother.get());
    for (long k = 0; k < smootherLength; k++) smoother->data[k] /= total;
    OwnedFFT rec(qvInitFFT(13, 33));
    Vector axis(xdvalloc(513));
    for (long k = 0; k < 513; k++) axis->data[k] = k * fs / 1024.0;
    Vector constant = filled(n, 4.0);
    Vector out(saSmoothEnvelopeOnERB(rec.get(), constant.get(), smoother.get(), hz.get(), axis.get(), smootherLength));
    ASSERT_EQ(out->length, 513);
    for (long k = 0; k < 513; k++) EXPECT_NEAR(out->data[k], 10.0 * std::log10(4.0), 1e-9) << k;
    // A ramp on the grid is a ramp after smoothing, away from the ends.
    Vector ramp(xdvalloc(n));
    for (long j = 0; j < n; j++) ramp->data[j] = 1.0 + j;
    Vector smoothedRamp(
        saSmoothEnvelopeOnERB(rec.get(), ramp.get(), smoother.get(), hz.get(), hz.get(), smootherLength));
    for (long j = smootherLength; j < n - smootherLength; j++)
        EXPECT_NEAR(std::pow(10.0, smoothedRamp->data[j] / 10.0), 1.0 + j, 0.6) << j;
}
