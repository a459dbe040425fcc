// The per-pulse kernels of the graded-excitation synthesis against their
// closed forms and known answers: the fractional phase and delay, the
// windows, the cepstrum round trip, the low cuts, the aperiodicity weights,
// the noise, the look-ahead pitch and the tables record.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"
#include "vector/vmath.h"
#include "vector/window.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/velmorinSynth.h"

using namespace kolvextest;

namespace {

constexpr double pi = std::numbers::pi;
constexpr double fs = 16000.0;

using FFT = velmorin::OwnedFFT;

struct InfoDeleter {
    void operator()(VelmorinSynthInfo *info) const { xssDestroySynthInfo(info); }
};
using Info = std::unique_ptr<VelmorinSynthInfo, InfoDeleter>;

FFT recordOf(long fftl)
{
    return FFT(qvInitFFTByPlugin(nullptr, qvNextPow2(static_cast<int>(fftl)), 33));
}

double phaseCurve(long j, long fftl)
{
    const double a = 2.0 * (static_cast<double>(j) - static_cast<double>(fftl / 2)) / static_cast<double>(fftl);
    return pi * (a * std::tanh(7.5) - std::tanh(7.5 * a));
}

// A real, even spectrum of fftl bins from the first half.
Vector evenSpectrum(long fftl, double (*f)(long))
{
    Vector s = filled(fftl, 0.0);
    for (long k = 0; k <= fftl / 2; k++) s->data[k] = f(k);
    for (long k = 1; k < fftl / 2; k++) s->data[fftl - k] = s->data[k];
    return s;
}

} // namespace

// ---- Fractional pitch --------------------------------------------------------

TEST(RazaraSynthPhase, FractionalPhaseIsItsClosedFormZeroAtTheCentreAndClosedAtTheEnds)
{
    for (long fftl : {64L, 512L, 2048L}) {
        Vector v(xssGetFractionalPitchPhase(fftl));
        ASSERT_EQ(v->length, fftl);
        EXPECT_EQ(v->data[0], 0.0);
        EXPECT_EQ(v->data[fftl / 2], 0.0);
        for (long j = 1; j < fftl; j++) EXPECT_NEAR(v->data[j], phaseCurve(j, fftl), 1e-12) << fftl << " " << j;
        // Odd about fftl/2, and about 2 pi j / fftl at the low bins: one
        // sample of delay per unit of fraction.
        for (long j = 1; j < fftl / 2; j++) EXPECT_NEAR(v->data[fftl - j], -v->data[j], 1e-12);
        EXPECT_NEAR(v->data[1], 2.0 * pi / static_cast<double>(fftl), 1e-4 * v->data[1]);
    }
    // The curve closes on itself: the values next to both ends vanish with
    // the bin width, below 1e-5 for a fine grid, and the constant makes the
    // closed form exactly 0 at a = -1 and 1.
    const long fine = 1L << 20;
    Vector v(xssGetFractionalPitchPhase(fine));
    EXPECT_LT(std::abs(v->data[1]), 1e-5);
    EXPECT_LT(std::abs(v->data[fine - 1]), 1e-5);
    for (double a : {-1.0, 1.0}) {
        const double e = std::exp(15.0 * a);
        EXPECT_LT(std::abs(pi * ((1.0 - e) / (1.0 + e) + a - a * 6.118044538760969e-07)), 1e-12);
    }
}

TEST(RazaraSynthPhase, AFractionDelaysABandLimitedPulseByThatManySamples)
{
    const long fftl = 256;
    FFT rec = recordOf(fftl);
    Vector frphs(xssGetFractionalPitchPhase(fftl));

    // A Gaussian pulse at the origin: its spectrum is real, even and
    // negligible where the phase curve bends away from the linear one.
    auto gaussian = [](long k) {
        const double f = static_cast<double>(k) / 256.0;
        return std::exp(-f * f * 200.0);
    };
    Vector unchanged = evenSpectrum(fftl, gaussian);
    const std::vector<double> before = valuesOf(unchanged.get());
    ssGetFractionalPitchSpectrum(unchanged.get(), frphs.get(), 0.0, fftl);
    EXPECT_EQ(valuesOf(unchanged.get()), before);

    for (double fract : {0.3, -0.45}) {
        Vector spc = evenSpectrum(fftl, gaussian);
        Vector filter(xssGetFractionalPitchFilter(frphs.get(), fract, fftl));
        ssGetFractionalPitchSpectrum(spc.get(), frphs.get(), fract, fftl);
        for (long i = 0; i < fftl; i++) {
            EXPECT_NEAR(spc->data[i], gaussian(std::min(i, fftl - i)) * filter->data[i], 1e-15);
            EXPECT_NEAR(spc->imag[i], gaussian(std::min(i, fftl - i)) * filter->imag[i], 1e-15);
        }
        Vector wave(xssSpectrumToWave(rec.get(), spc.get(), fftl));
        // exp(-200 f²) over f in cycles a sample is the pulse
        // exp(-pi² t² / 200), here at t = n - fftl/2 - fract.
        Vector reference = evenSpectrum(fftl, gaussian);
        Vector centred(xssSpectrumToWave(rec.get(), reference.get(), fftl));
        const double peak = centred->data[fftl / 2];
        for (long n = fftl / 2 - 20; n <= fftl / 2 + 20; n++) {
            const double t = static_cast<double>(n - fftl / 2) - fract;
            EXPECT_NEAR(wave->data[n], peak * std::exp(-pi * pi * t * t / 200.0), 1e-4 * peak) << fract << " " << n;
        }
    }
}

TEST(RazaraSynthPhase, RandomPhaseOfARealSpectrumKeepsItsMagnitude)
{
    // A real spectrum gets an imaginary part of zeros before the product.
    const long fftl = 512;
    FFT rec = recordOf(fftl);
    Info info(xssCreateSynthInfo(rec.get(), 1.0, 70.0, 0.5, 3000.0, fs));
    Vector spc = filled(fftl, 2.0);
    qvSRand(11);
    ssRandomizePhase(rec.get(), spc.get(), info->adjd, info->fgw, info->rho, 70.0, 1.0, fs, fftl);
    ASSERT_NE(spc->imag, nullptr);
    double turned = 0.0;
    for (long i = 0; i < fftl; i++) {
        EXPECT_NEAR(std::hypot(spc->data[i], spc->imag[i]), 2.0, 1e-12) << i;
        turned = std::max(turned, std::abs(spc->imag[i]));
    }
    EXPECT_GT(turned, 0.1);
}

// ---- Windows and the tables record -------------------------------------------

TEST(RazaraSynthTables, LifterKeepsLowQuefrenciesAndTheOutputWindowTheCentre)
{
    const long fftl = 512;
    Vector lft = filled(fftl, 0.0), ww = filled(fftl, 0.0);
    ssCreateSynthWindows(lft.get(), ww.get(), fftl);
    Vector h(xdvhanning(fftl));
    for (long i = 0; i < fftl; i++) {
        EXPECT_DOUBLE_EQ(lft->data[i], 1.0 / (1.0 + std::exp(60.0 * (h->data[i] - 0.5)))) << i;
        EXPECT_DOUBLE_EQ(ww->data[i], 1.0 / (1.0 + std::exp(-23.0 * (h->data[i] - 0.3)))) << i;
    }
    EXPECT_GT(lft->data[0], 0.999);
    EXPECT_LT(lft->data[fftl / 2], 1e-12);
    EXPECT_LT(ww->data[0], 0.002);
    EXPECT_GT(ww->data[fftl / 2], 0.9999);
    // Either vector alone.
    Vector only = filled(fftl, 0.0);
    ssCreateSynthWindows(nullptr, only.get(), fftl);
    EXPECT_EQ(valuesOf(only.get()), valuesOf(ww.get()));
    ssCreateSynthWindows(only.get(), nullptr, fftl);
    EXPECT_EQ(valuesOf(only.get()), valuesOf(lft.get()));
}

TEST(RazaraSynthTables, RecordHoldsEveryTableAndRebuildsOnlyWhatChanges)
{
    const long fftl = 512;
    FFT rec = recordOf(fftl);
    Info info(xssCreateSynthInfo(rec.get(), 2.0, 70.0, 0.5, 4000.0, fs));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->fftl, fftl);
    EXPECT_EQ(info->fftrec, rec.get());
    EXPECT_EQ(info->idcv->length, fftl / 2 + 1);
    EXPECT_EQ(info->idcv->data[4], 2); // stretched by 2
    EXPECT_EQ(info->rho->length, fftl / 2 + 1);
    for (qvDVector v : {info->frphs, info->adjd, info->fgw, info->lft, info->ww, info->wnz, info->wpr}) {
        EXPECT_EQ(v->length, fftl);
    }
    Vector rho(xssGetGroupDelayWeight(300.0, 4000.0, fs, fftl));
    EXPECT_EQ(valuesOf(info->rho), valuesOf(rho.get()));

    const qvDVector fgw = info->fgw;
    ssUpdateSynthInfo(info.get(), 1.0, 70.0, 2.0, 3000.0);
    EXPECT_EQ(info->idcv->data[4], 4);
    EXPECT_EQ(info->fgw, fgw); // same bandwidth: kept
    Vector rho3000(xssGetGroupDelayWeight(300.0, 3000.0, fs, fftl));
    EXPECT_EQ(valuesOf(info->rho), valuesOf(rho3000.get()));
    EXPECT_EQ(info->delsp, 2.0);
    EXPECT_EQ(info->cornf, 3000.0);
    ssUpdateSynthInfo(info.get(), 1.0, 300.0, 2.0, 3000.0);
    Vector fgw300(xssGetGroupDelayWindow(rec.get(), 300.0, fs, fftl));
    EXPECT_EQ(valuesOf(info->fgw), valuesOf(fgw300.get()));
}

// ---- Cepstrum and spectrum ---------------------------------------------------

TEST(RazaraSynthSpectrum, CepstrumRoundTripGivesTheEnvelopeAsMinimumOrZeroPhase)
{
    const long fftl = 512;
    FFT rec = recordOf(fftl);
    Info info(xssCreateSynthInfo(rec.get(), 1.0, 70.0, 0.5, 4000.0, fs));
    // A smooth envelope: two broad resonances.
    Vector row = filled(fftl / 2 + 1, 0.0);
    for (long k = 0; k <= fftl / 2; k++) {
        const double x = static_cast<double>(k) / (fftl / 2);
        row->data[k] = 0.2 + std::exp(-std::pow((x - 0.2) / 0.08, 2)) + 0.5 * std::exp(-std::pow((x - 0.6) / 0.1, 2));
    }
    for (qvBool zp : {QV_FALSE, QV_TRUE}) {
        Vector cep(xssExtractCepstrumTB06(rec.get(), row.get(), info->idcv, nullptr, 1e-6, fftl));
        ASSERT_EQ(cep->length, fftl);
        EXPECT_EQ(cep->imag, nullptr);
        Vector spc(xssCepstrumToSpectrum(rec.get(), cep.get(), info->lft, nullptr, fftl, zp));
        for (long k = 0; k <= fftl / 2; k++) {
            EXPECT_NEAR(std::hypot(spc->data[k], spc->imag[k]), row->data[k] + 1e-6, 0.01 * row->data[k]) << k;
        }
        Vector wave(xssSpectrumToWave(rec.get(), spc.get(), fftl));
        double before = 0.0, after = 0.0;
        for (long n = 0; n < fftl / 2; n++) before += wave->data[n] * wave->data[n];
        for (long n = fftl / 2; n < fftl; n++) after += wave->data[n] * wave->data[n];
        if (zp) {
            // Zero phase: a real spectrum and a wave even about fftl/2 (to
            // the slight asymmetry of the lifter's window about index 0).
            for (long k = 0; k < fftl; k++) EXPECT_NEAR(spc->imag[k], 0.0, 1e-5);
            for (long n = 1; n < fftl / 2; n++) EXPECT_NEAR(wave->data[fftl / 2 + n], wave->data[fftl / 2 - n], 1e-5);
        } else {
            // Minimum phase: the response starts at the origin.
            EXPECT_LT(before, 1e-6 * after);
        }
    }

    // The window multiplies the amplitudes before the logarithm, the stretch
    // table moves the envelope: bin k of the result shows bin k/2 of a
    // table stretched by 2.
    Vector half = filled(fftl / 2 + 1, 0.5);
    Vector flat = filled(fftl / 2 + 1, 2.0);
    Vector cep(xssExtractCepstrumTB06(rec.get(), flat.get(), info->idcv, half.get(), 0.0, fftl));
    EXPECT_NEAR(cep->data[0], 0.0, 1e-12);
    velmorin::OwnedLongVector stretch(xssMakeFrequencyStretchTable(2.0, fftl));
    Vector moved(xssExtractCepstrumTB06(rec.get(), row.get(), stretch.get(), nullptr, 1e-6, fftl));
    Vector movedSpc(xssCepstrumToSpectrum(rec.get(), moved.get(), info->lft, nullptr, fftl, QV_TRUE));
    for (long k = 0; k <= fftl / 2; k += 8) {
        EXPECT_NEAR(movedSpc->data[k], row->data[std::min<long>(qvRound(k / 2.0), fftl / 2)], 0.03) << k;
    }

    // A low-cut window given to the spectrum multiplies it.
    Vector cut = filled(fftl, 0.25);
    Vector c1(xssExtractCepstrumTB06(rec.get(), row.get(), info->idcv, nullptr, 1e-6, fftl));
    Vector c2(xssExtractCepstrumTB06(rec.get(), row.get(), info->idcv, nullptr, 1e-6, fftl));
    Vector plain(xssCepstrumToSpectrum(rec.get(), c1.get(), info->lft, nullptr, fftl, QV_FALSE));
    Vector scaled(xssCepstrumToSpectrum(rec.get(), c2.get(), info->lft, cut.get(), fftl, QV_FALSE));
    for (long k = 0; k < fftl; k++) {
        EXPECT_DOUBLE_EQ(scaled->data[k], 0.25 * plain->data[k]);
        EXPECT_DOUBLE_EQ(scaled->imag[k], 0.25 * plain->imag[k]);
    }
}

TEST(RazaraSynthSpectrum, RealTransformsGiveTheComplexTransformsOfTheDefinition)
{
    // The cepstrum is the real part of the inverse transform of the
    // mirrored log amplitudes; the spectrum the exponential of the
    // transform of the liftered cepstrum.
    const long fftl = 512;
    FFT rec = recordOf(fftl);
    Info info(xssCreateSynthInfo(rec.get(), 1.0, 70.0, 0.5, 4000.0, fs));
    Vector row = filled(fftl / 2 + 1, 0.0);
    for (long k = 0; k <= fftl / 2; k++) row->data[k] = 1.0 + 0.8 * std::cos(0.05 * static_cast<double>(k * k % 97));
    Vector logs = filled(fftl, 0.0);
    for (long k = 0; k <= fftl / 2; k++) logs->data[k] = std::log(1e-6 + row->data[k]);
    for (long k = 1; k < fftl / 2; k++) logs->data[fftl - k] = logs->data[k];
    Vector expected(xdvifftex(rec.get(), logs.get()));
    Vector cep(xssExtractCepstrumTB06(rec.get(), row.get(), info->idcv, nullptr, 1e-6, fftl));
    ASSERT_EQ(cep->length, fftl);
    for (long i = 0; i < fftl; i++) EXPECT_NEAR(cep->data[i], expected->data[i], 1e-13) << i;

    for (qvBool zp : {QV_FALSE, QV_TRUE}) {
        Vector liftered = filled(fftl, 0.0);
        Vector folded(xdvclone(cep.get()));
        if (!zp) dvceptompc(folded.get());
        for (long i = 0; i < fftl; i++) liftered->data[i] = folded->data[i] * info->lft->data[i];
        Vector reference(xdvfftex(rec.get(), liftered.get()));
        Vector copy(xdvclone(cep.get()));
        Vector spc(xssCepstrumToSpectrum(rec.get(), copy.get(), info->lft, nullptr, fftl, zp));
        for (long i = 0; i < fftl; i++) {
            const double magnitude = std::exp(reference->data[i]);
            EXPECT_NEAR(spc->data[i], magnitude * std::cos(reference->imag[i]), 1e-12) << zp << " " << i;
            EXPECT_NEAR(spc->imag[i], magnitude * std::sin(reference->imag[i]), 1e-12) << zp << " " << i;
        }
    }
}

// ---- Low cuts, weights and noise ---------------------------------------------

TEST(RazaraSynthExcitation, LowCutWindowsFollowTheirClosedForms)
{
    const long fftl = 512;
    // f0 = 125 Hz with cutoff weight 1: the half point on bin 4.
    Vector exp(xssGetExpLowCutWindow(125.0, 1.0, 10.0, fs, fftl));
    ASSERT_EQ(exp->length, fftl);
    EXPECT_DOUBLE_EQ(exp->data[4], 0.5);
    for (long i = 0; i <= fftl / 2; i++) {
        const double f = static_cast<double>(i) * fs / fftl;
        EXPECT_DOUBLE_EQ(exp->data[i], 1.0 / (1.0 + std::exp(-10.0 * (f - 125.0) / 125.0))) << i;
    }
    for (long i = 1; i < fftl / 2; i++) EXPECT_EQ(exp->data[fftl - i], exp->data[i]);

    // An impulse less a unit-sum average: no DC, all of the top band.
    FFT rec = recordOf(fftl);
    for (double nf0 : {40.0, 160.0, 400.0}) {
        Vector hann(xssGetHanningLowCutWindow(rec.get(), nf0, fftl));
        ASSERT_EQ(hann->length, fftl);
        EXPECT_NEAR(hann->data[0], 0.0, 1e-12) << nf0;
        EXPECT_NEAR(hann->data[fftl / 2], 1.0, 0.02) << nf0;
        for (long i = 1; i < fftl / 2; i++) EXPECT_NEAR(hann->data[fftl - i], hann->data[i], 1e-12);
        // The cut lies near the frequency whose period is nf0 samples.
        const long cutBin = static_cast<long>(std::ceil(2.0 * fftl / nf0));
        if (cutBin < fftl / 2) {
            EXPECT_GT(hann->data[cutBin], 0.9) << nf0;
        }
    }
}

TEST(RazaraSynthExcitation, AperiodicityWeightsAreAmplitudeRatiosThatShareTheEnergy)
{
    struct Case {
        double dB, noise, pulse;
    };
    const long fftl = 16;
    for (const Case &c : {Case{0.0, 1.0, 0.0}, Case{-20.0, 0.1, std::sqrt(0.99)}, Case{6.0, 1.0, 0.0},
                          Case{-60.0, 0.001, std::sqrt(1.0 - 1e-6)}}) {
        std::vector<double> ap(9, c.dB);
        Vector wnz = filled(fftl, -1.0), wpr = filled(fftl, -1.0);
        ssAperiodicityToSpectrumWeight(ap.data(), 9, 1.0, nullptr, wnz.get(), wpr.get());
        for (long i = 0; i < fftl; i++) {
            EXPECT_NEAR(wnz->data[i], c.noise, 1e-15) << c.dB << " " << i;
            EXPECT_NEAR(wpr->data[i], c.pulse, 1e-15) << c.dB << " " << i;
        }
    }
    // Bins map onto a coarser aperiodicity by apff, through the stretch
    // table when there is one, and are mirrored.
    std::vector<double> coarse{0.0, -20.0, -40.0};
    Vector wnz = filled(fftl, -1.0), wpr = filled(fftl, -1.0);
    ssAperiodicityToSpectrumWeight(coarse.data(), 3, 2.0 / 8.0, nullptr, wnz.get(), wpr.get());
    const std::vector<double> expected{1.0, 1.0, 0.1, 0.1, 0.1, 0.1, 0.01, 0.01, 0.01};
    for (long i = 0; i <= 8; i++) EXPECT_NEAR(wnz->data[i], expected[i], 1e-15) << i;
    for (long i = 1; i < 8; i++) EXPECT_EQ(wnz->data[fftl - i], wnz->data[i]);
    velmorin::OwnedLongVector stretch(xssMakeFrequencyStretchTable(2.0, fftl));
    ssAperiodicityToSpectrumWeight(coarse.data(), 3, 2.0 / 8.0, stretch.get(), wnz.get(), wpr.get());
    EXPECT_NEAR(wnz->data[8], 0.1, 1e-15); // bin 8 reads bin 4
}

TEST(RazaraSynthExcitation, NoiseEnvelopeDecaysAndKeepsThePowerOfAPeriod)
{
    const double f0 = 100.0, ztc = 0.01;
    const long n = 160;
    Vector ones = filled(n, 1.0);
    ssControlNoiseEnvelope(ones.get(), f0, ztc, fs);
    const double x = 2.0 / (f0 * ztc);
    const double gain = std::sqrt(x / (1.0 - std::exp(-x)));
    double power = 0.0;
    for (long i = 0; i < n; i++) {
        EXPECT_NEAR(ones->data[i], std::exp(-(i / fs) / ztc) * gain, 1e-12) << i;
        power += ones->data[i] * ones->data[i];
    }
    EXPECT_NEAR(power / n, 1.0, 0.01);
    EXPECT_GT(ones->data[0], 2.0 * ones->data[n - 1]);
}

TEST(RazaraSynthExcitation, NoiseSpectrumIsAWeightedPeriodOfZeroMeanNoise)
{
    const long fftl = 512;
    FFT rec = recordOf(fftl);
    Vector flat = filled(fftl, 1.0);
    Vector wnz = filled(fftl, 0.5);
    qvSRand(7);
    Vector a(xssExtractNoiseSpectrum(rec.get(), flat.get(), wnz.get(), 100.0, fs, QV_FALSE));
    ASSERT_EQ(a->length, fftl);
    EXPECT_NEAR(a->data[0], 0.0, 1e-12); // zero mean
    EXPECT_NEAR(a->imag[0], 0.0, 1e-12);
    // The same seed: the same noise; halving the weight halves it; the
    // envelope makes the early samples stronger than the late ones.
    qvSRand(7);
    Vector unweighted(xssExtractNoiseSpectrum(rec.get(), flat.get(), flat.get(), 100.0, fs, QV_FALSE));
    for (long i = 0; i < fftl; i++) EXPECT_NEAR(a->data[i], 0.5 * unweighted->data[i], 1e-12);
    qvSRand(7);
    Vector shaped(xssExtractNoiseSpectrum(rec.get(), flat.get(), flat.get(), 100.0, fs, QV_TRUE));
    Vector plainWave(xdvifftex(rec.get(), unweighted.get()));
    Vector shapedWave(xdvifftex(rec.get(), shaped.get()));
    for (long i = 160; i < fftl; i++) EXPECT_NEAR(plainWave->data[i], 0.0, 1e-12) << i; // one period
    const double decay = std::exp(-(100.0 / fs) / 0.01);
    for (long i = 0; i < 160; i += 10) {
        EXPECT_NEAR(shapedWave->data[i] / plainWave->data[i] / (shapedWave->data[0] / plainWave->data[0]),
                    std::pow(decay, i / 100.0), 1e-9);
    }
}

TEST(RazaraSynthExcitation, MixedWaveIsPulseOrNoiseByTheWeightsAndTheUnvoicedWaveIsWindowedNoise)
{
    const long fftl = 512;
    FFT rec = recordOf(fftl);
    Info info(xssCreateSynthInfo(rec.get(), 1.0, 70.0, 0.5, 4000.0, fs));
    const double f0 = 100.0;
    // All pulse: a flat zero-phase spectrum is an impulse at fftl/2 scaled
    // by the square root of the period and the output window.
    Vector spc = filled(fftl, 1.0);
    Vector one = filled(fftl, 1.0), zero = filled(fftl, 0.0);
    Vector pulse(
        xssSpectrumToNoiseMixedWave(rec.get(), spc.get(), one.get(), zero.get(), nullptr, info->ww, f0, fs, QV_TRUE));
    ASSERT_EQ(pulse->length, fftl);
    for (long n = 0; n < fftl; n++) {
        const double expected = n == fftl / 2 ? std::sqrt(fs / f0) * info->ww->data[n] : 0.0;
        EXPECT_NEAR(pulse->data[n], expected, 1e-9) << n;
    }
    // The pulse filter multiplies the pulse part.
    Vector spc2 = filled(fftl, 1.0), half = filled(fftl, 0.5);
    Vector halved(xssSpectrumToNoiseMixedWave(rec.get(), spc2.get(), one.get(), zero.get(), half.get(), info->ww, f0,
                                              fs, QV_TRUE));
    EXPECT_NEAR(halved->data[fftl / 2], 0.5 * pulse->data[fftl / 2], 1e-9);

    // All noise: one period of noise after the origin, none before it.
    Vector spc3 = filled(fftl, 1.0);
    qvSRand(3);
    Vector noise(
        xssSpectrumToNoiseMixedWave(rec.get(), spc3.get(), zero.get(), one.get(), nullptr, info->ww, f0, fs, QV_FALSE));
    double inside = 0.0, outside = 0.0;
    for (long n = 0; n < fftl; n++) {
        const bool period = n >= fftl / 2 && n < fftl / 2 + 160;
        (period ? inside : outside) += noise->data[n] * noise->data[n];
    }
    EXPECT_GT(inside, 10.0);
    EXPECT_LT(outside, 1e-18);

    // Unvoiced: the wave of the spectrum filtered by 1 ms of noise.
    Vector spc4 = filled(fftl, 1.0);
    qvSRand(5);
    Vector unvoiced(xssSpectrumToUnvoicedWave(rec.get(), spc4.get(), info->ww, fs / 1000.0));
    qvSRand(5);
    Vector taps(xdvrandn(16));
    const double mean = std::accumulate(taps->data, taps->data + 16, 0.0) / 16.0;
    ASSERT_EQ(unvoiced->length, fftl);
    for (long n = 0; n < fftl; n++) {
        const bool tap = n >= fftl / 2 && n < fftl / 2 + 16;
        const double expected = tap ? (taps->data[n - fftl / 2] - mean) * info->ww->data[n] : 0.0;
        EXPECT_NEAR(unvoiced->data[n], expected, 1e-9) << n;
    }
}

// ---- Look-ahead pitch --------------------------------------------------------

TEST(RazaraSynthPitch, LookAheadTakesTheF0HalfwayToTheNextPulse)
{
    // Without a map an output position is taken as a frame index, so the
    // next pulse of a 100 Hz period at 16 kHz is 160 frames on.
    struct Case {
        std::vector<std::pair<long, double>> f0; // (from frame, value)
        double ii, current, pconv, expected;
    };
    auto contour = [](const std::vector<std::pair<long, double>> &steps) {
        Vector v = filled(400, 0.0);
        for (const auto &[from, value] : steps) std::fill(v->data + from, v->data + 400, value);
        return v;
    };
    const std::vector<Case> cases{
        {{{0, 100.0}}, 10.0, 100.0, 1.0, 100.0},                          // steady
        {{{0, 100.0}, {90, 200.0}}, 10.0, 100.0, 1.0, 200.0},             // halfway (frame 90) is 200 Hz
        {{{0, 100.0}, {91, 200.0}}, 10.0, 100.0, 1.0, 100.0},             // not yet
        {{{0, 100.0}, {50, 150.0}}, 10.0, 200.0, 2.0, 300.0},             // pconv scales the F0 read
        {{{0, 100.0}, {100, 0.0}}, 10.0, 123.0, 1.0, 123.0},              // next pulse unvoiced
        {{{0, 0.0}}, 10.0, 200.0, 1.0, 200.0},                            // this frame unvoiced
        {{{0, 100.0}, {50, 0.0}, {150, 100.0}}, 10.0, 110.0, 1.0, 100.0}, // unvoiced halfway: own F0
        {{{0, 30.0}}, 10.0, 30.0, 1.0, 50.0},                             // at least lowestF0
        {{{0, 1e-6}, {100, 0.0}, {250, 100.0}}, 10.0, 50.0, 1.0, 50.0},   // so is its own F0
    };
    for (size_t i = 0; i < cases.size(); i++) {
        const Case &c = cases[i];
        Vector f0 = contour(c.f0);
        const double got = ssLookAheadF0Correction(f0.get(), nullptr, c.ii, c.ii, 400, c.current, 50.0, c.pconv, fs);
        EXPECT_DOUBLE_EQ(got, c.expected) << i;
    }
    // Through a map that shows frame 0 for 100 samples, then frame 200: the
    // next pulse lands in frame 200, halfway is frame 100.
    Vector map = filled(4000, 0.0);
    std::fill(map->data + 100, map->data + 4000, 200.0);
    Vector f0 = contour({{0, 100.0}, {100, 250.0}});
    EXPECT_DOUBLE_EQ(ssLookAheadF0Correction(f0.get(), map.get(), 0.0, 0.0, 400, 100.0, 50.0, 1.0, fs), 250.0);
}
