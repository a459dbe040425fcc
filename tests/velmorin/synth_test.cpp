// The second-generation synthesis: its tables and group-delay randomisation,
// the per-pulse kernels against closed forms, and whole syntheses of known
// F0, length and repeatability.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"
#include "signal/fft.h"
#include "vector/vmath.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/core/velmorinLimits.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/velmorinSynth.h"
#include "velmorin/synthesis/velmorinSynthPulseScratch.h"

using namespace kolvextest;

namespace {

// Checks the synthesis from its parts up to the whole. A contour is read sample by sample into F0,
// voicing and phase, a pulse falls where the phase wraps, its pulse and noise responses are shaped
// by spectrum and aperiodicity, and the result is added into the output; the kernel tests take
// these steps singly, and the entry tests run them together and measure the period, length or
// spectrum that comes out. Randomness comes from one shared sequence, so comparisons of two runs
// reseed it before each run.
constexpr double pi = std::numbers::pi;
constexpr double fs = 16000.0;
constexpr double shiftm = 5.0;

using FFT = velmorin::OwnedFFT;

// Lets a unique_ptr release the record through the library's own function, also when a failed
// ASSERT leaves the test early.
struct InfoDeleter {
    void operator()(VelmorinSynthInfoKolvex *info) const { xtsDestroySynthInfo(info); }
};
using Info = std::unique_ptr<VelmorinSynthInfoKolvex, InfoDeleter>;

Matrix constantMatrix(long rows, long cols, double value)
{
    Matrix m(xdmalloc(rows, cols));
    for (long i = 0; i < rows; i++) std::fill_n(m->data[i], cols, value);
    return m;
}

double energy(const double *x, long n)
{
    double e = 0.0;
    for (long i = 0; i < n; i++) e += x[i] * x[i];
    return e;
}

// The period (in samples) of the strongest normalised autocorrelation peak
// of x[from .. to) between minLag and maxLag, refined by a parabola.
double periodOf(const std::vector<double> &x, long from, long to, long minLag, long maxLag)
{
    // Dividing by the energies of both stretches keeps longer lags, which sum fewer products,
    // comparable with short ones. The 1e-300 turns silence into a correlation of 0 instead of 0/0.
    auto correlation = [&](long lag) {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (long i = from; i + lag < to; i++) {
            xy += x[i] * x[i + lag];
            xx += x[i] * x[i];
            yy += x[i + lag] * x[i + lag];
        }
        return xy / std::sqrt(xx * yy + 1e-300);
    };
    long best = minLag;
    std::vector<double> r(maxLag + 2, 0.0);
    // One lag beyond each end is computed because the parabola reads both neighbours of the best
    // lag: for 40 to 200 that is 39 to 201. minLag must therefore be at least 1.
    for (long lag = minLag - 1; lag <= maxLag + 1; lag++) r[lag] = correlation(lag);
    for (long lag = minLag; lag <= maxLag; lag++) {
        // The strict comparison keeps the shorter lag on a tie, which favours the period over its
        // multiples.
        if (r[lag] > r[best]) best = lag;
    }
    const double a = r[best - 1], b = r[best], c = r[best + 1];
    const double denominator = a - 2.0 * b + c;
    // The vertex of the parabola through three points: a = 0.8, b = 1.0, c = 0.9 give a
    // denominator of -0.3 and a shift of 0.5 * -0.1 / -0.3 = 0.17 samples towards the larger
    // neighbour. Three equal values have no vertex, and the whole lag stands.
    return static_cast<double>(best) + (denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0);
}

} // namespace

// ---- Tables and the random group delay --------------------------------------

TEST(SynthTables, FrequencyStretchTableMapsOutputBinsToInputBins)
{
    struct Case {
        double fconv;
        std::vector<long> expected; // bins 0 .. 8 of a 16-point table
    };
    // The expected entries are i / fconv with halves rounded up, held at the last bin: for 2.0,
    // bin 3 reads 1.5 and so 2; for 0.5, bin 5 would read 10 and stays at 8.
    for (const Case &c : {Case{1.0, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, Case{2.0, {0, 1, 1, 2, 2, 3, 3, 4, 4}},
                          Case{0.5, {0, 2, 4, 6, 8, 8, 8, 8, 8}}}) {
        velmorin::OwnedLongVector t(xssMakeFrequencyStretchTable(c.fconv, 16));
        ASSERT_EQ(t->length, 9);
        EXPECT_EQ(std::vector<long>(t->data, t->data + 9), c.expected) << c.fconv;
    }
}

TEST(SynthTables, WindowsAndWeightsFollowTheirClosedForms)
{
    // The centre is index 32 of 64, so the right side has one step fewer than the left, and the
    // last value is held to a bound instead of the mirror of the first.
    Vector step(xssGetPhaseTransitionSmoothWindow(64));
    EXPECT_DOUBLE_EQ(step->data[32], 0.5);
    EXPECT_NEAR(step->data[0], 1.0 / (1.0 + std::exp(20.0)), 1e-15);
    EXPECT_GT(step->data[63], 0.999);

    // A sum of 1 lets the window smooth a group delay without changing its mean, and the peak
    // stands in the middle, at 128 of 256.
    Vector smooth(xssGetGroupDelaySmoothWindow(500.0, fs, 256));
    EXPECT_NEAR(std::accumulate(smooth->data, smooth->data + 256, 0.0), 1.0, 1e-12);
    EXPECT_EQ(std::max_element(smooth->data, smooth->data + 256) - smooth->data, 128);

    Vector weight(xssGetGroupDelayWeight(300.0, 3500.0, fs, 256));
    ASSERT_EQ(weight->length, 129);
    // (i + 1) fs / fftl = cornf at i = 55.
    EXPECT_NEAR(weight->data[55], 0.5, 1e-12);
    // Index 0 stands for 62.5 Hz, far below the corner of 3500 Hz, so the random delay hardly
    // touches the lowest frequencies.
    EXPECT_LT(weight->data[0], 0.0001);

    // The group-delay window is the transform of a unit-sum window centred
    // on index 0 after the swap: 1 at DC, falling towards fftl/2.
    FFT rec(qvInitFFTByPlugin(nullptr, 8, 33));
    Vector gw(xssGetGroupDelayWindow(rec.get(), 500.0, fs, 256));
    EXPECT_NEAR(gw->data[0], 1.0, 1e-9);
    // A window symmetric about index 0 has a real transform, so no imaginary part is kept.
    EXPECT_EQ(gw->imag, nullptr);
    EXPECT_LT(std::abs(gw->data[128]), 0.01);
}

TEST(SynthTables, RandomPhaseFilterHasUnitMagnitudeAndADeviationThatScalesWithGdsd)
{
    const long fftl = 512;
    FFT rec(qvInitFFTByPlugin(nullptr, 9, 33));
    Vector adjd(xssGetPhaseTransitionSmoothWindow(fftl));
    Vector fgw(xssGetGroupDelayWindow(rec.get(), 70.0, fs, fftl));
    Vector rho(xssGetGroupDelayWeight(300.0, 3500.0, fs, fftl));
    qvSRand(3);
    Vector filter(xssGetRandomizePhaseFilter(rec.get(), adjd.get(), fgw.get(), rho.get(), 70.0, 0.5, fs, fftl));
    ASSERT_NE(filter->imag, nullptr);
    // With a magnitude of 1 in every bin the filter moves energy in time and leaves the power
    // spectrum of the pulse as it was.
    for (long i = 0; i < fftl; i++) EXPECT_NEAR(std::hypot(filter->data[i], filter->imag[i]), 1.0, 1e-12) << i;

    // The group delay is mirrored about fftl/2 and grows with gdsd.
    qvSRand(5);
    Vector small(xssGetGroupDelay(rec.get(), fgw.get(), rho.get(), 70.0, 0.5, fs, fftl));
    qvSRand(5);
    // The same seed gives both calls the same random numbers, so the delays can differ by the
    // deviation alone: 2.0 / 0.5 = 4.
    Vector large(xssGetGroupDelay(rec.get(), fgw.get(), rho.get(), 70.0, 2.0, fs, fftl));
    for (long k = 1; k < fftl / 2; k++) {
        EXPECT_DOUBLE_EQ(small->data[fftl - k], small->data[k]);
        EXPECT_NEAR(large->data[k], 4.0 * small->data[k], 1e-12);
    }
}

// ---- Per-pulse kernels -------------------------------------------------------

TEST(SynthKernels, SpectrumSlicesAreInterpolatedPowers)
{
    Matrix m(xdmalloc(3, 2));
    const double rows[3][2] = {{1.0, 2.0}, {3.0, 4.0}, {-10.0, 0.0}};
    for (long i = 0; i < 3; i++) std::copy_n(rows[i], 2, m->data[i]);
    struct Case {
        double position;
        bool dB, power;
        double expected0, expected1;
    };
    // Amplitudes are turned into powers before they are interpolated: halfway between 1 and 3 the
    // result is (1 + 9) / 2 = 5, not 2 squared. With dB set the rows are converted first as well,
    // -10 becoming 0.1, and with power set they are taken as they are. Positions 7 and -3 fall
    // outside the three rows and read the last and the first.
    for (const Case &c : {Case{0.0, false, false, 1.0, 4.0}, Case{0.5, false, false, 5.0, 10.0},
                          Case{0.25, false, true, 1.5, 2.5}, Case{2.0, true, false, 0.1, 1.0},
                          Case{1.5, true, false, (std::pow(10.0, 0.3) + 0.1) / 2, (std::pow(10.0, 0.4) + 1.0) / 2}, Case{7.0, false, true, -10.0, 0.0},
                          Case{-3.0, false, true, 1.0, 2.0}}) {
        Vector s(xtsGetSpectrumSlice(m.get(), c.position, c.dB, c.power));
        EXPECT_NEAR(s->data[0], c.expected0, 1e-9) << c.position;
        EXPECT_NEAR(s->data[1], c.expected1, 1e-9) << c.position;
    }
}

TEST(SynthKernels, AmplitudeRandomIsResampledOnItsSquareRoots)
{
    Vector same = vectorOf({0.25, 1.0, 4.0});
    Vector copy(xtsInterpAmplitudeRandom(same.get(), 3));
    EXPECT_EQ(valuesOf(copy.get()), valuesOf(same.get()));
    // Interpolating the powers themselves would give 0.625 and 2.5 at the quarters, where the
    // square roots give 0.75 * 0.75 = 0.5625 and 1.5 * 1.5 = 2.25.
    Vector up(xtsInterpAmplitudeRandom(same.get(), 5));
    // Square roots 0.5, 1, 2 at 0, 0.5, 1; read at quarters.
    const std::vector<double> expected{0.25, 0.5625, 1.0, 2.25, 4.0};
    for (long i = 0; i < 5; i++) EXPECT_NEAR(up->data[i], expected[i], 1e-12) << i;

    // The pulse takes what the noise leaves of a power of 1, with a floor of 0.001, so a noise
    // power of 1 or more gives neither zero nor a negative value.
    Vector pulse(xtsAmpNoiseSliceToAmpPulseSlice(vectorOf({0.0, 0.5, 1.0, 2.0}).get()));
    EXPECT_EQ(valuesOf(pulse.get()), (std::vector<double>{1.0, 0.5, 0.001, 0.001}));
}

TEST(SynthKernels, FractionalSpectrumOfZeroIsOneAndShiftsAResponseBySamples)
{
    const long fftl = 64;
    Vector zero(xtsCalcFractionalF0Spectrum(fftl, 0.0));
    // In the packed layout the first two values are DC and Nyquist, both real; from index 2 on,
    // real and imaginary parts alternate. That is why 64 doubles hold 33 bins and the loop starts
    // at 1.
    EXPECT_EQ(zero->data[0], 1.0);
    EXPECT_EQ(zero->data[1], 1.0);
    for (long i = 1; i < fftl / 2; i++) {
        EXPECT_EQ(zero->data[2 * i], 1.0);
        EXPECT_EQ(zero->data[2 * i + 1], 0.0);
    }

    // A flat zero-phase spectrum is an impulse at the origin; an even index
    // delays it by minus that many samples (the Nyquist value stays 1, so odd
    // indices are not exact shifts).
    FFT rec(qvInitFFTByPlugin(nullptr, 6, 33));
    for (double index : {-4.0, 2.0}) {
        Vector flat = filled(fftl, 1.0);
        // The flat spectrum has to be brought into the packed layout first, since the product and
        // the inverse transform below both work on it.
        dvffttorfftex(rec.get(), flat.get());
        Vector shift(xtsCalcFractionalF0Spectrum(fftl, index));
        dvmultrfftex(rec.get(), flat.get(), shift.get());
        dvirfftex(rec.get(), flat.get());
        const long peak = std::max_element(flat->data, flat->data + fftl) - flat->data;
        // The origin wraps round the buffer: index -4 puts the peak at 68 % 64 = 4, and index 2
        // puts it at 62.
        EXPECT_EQ(peak, (fftl - static_cast<long>(index)) % fftl) << index;
        EXPECT_NEAR(flat->data[peak], 1.0, 1e-9);
    }
}

TEST(SynthKernels, FractionalBufferHoldsTheSameUnitMagnitudePackedSpectrumTwice)
{
    const long fftl = 256;
    FFT rec(qvInitFFTByPlugin(nullptr, 8, 33));
    struct Case {
        bool fr, rp;
    };
    for (const Case &c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        Info info(xtsCreateSynthInfo(nullptr, rec.get(), 1.0, 70.0, 3500.0, fs, c.fr, c.rp));
        ASSERT_NE(info->fractionalF0SpectrumBatched, nullptr);
        // The frequency stretch table is left out at a factor of 1.0, where it would map every bin
        // to itself; the record made below with 2.0 has one.
        EXPECT_EQ(info->idcv, nullptr);
        EXPECT_EQ(info->adjd != nullptr, c.rp);
        EXPECT_EQ(info->rho != nullptr, c.rp);
        qvSRand(11);
        tsUpdateFractionalF0SpectrumBuffer(info.get(), -0.4, 0.5);
        const double *b = info->fractionalF0SpectrumBatched->data;
        // The batched transform handles the pulse and the noise response together, one after the
        // other in memory, so each half needs its own copy of the spectrum.
        EXPECT_TRUE(std::equal(b, b + fftl, b + fftl));
        // DC and Nyquist have no imaginary part, so a unit magnitude leaves them 1 or -1.
        EXPECT_EQ(std::abs(b[0]), 1.0);
        EXPECT_EQ(std::abs(b[1]), 1.0);
        // A spectrum of ones would also pass the magnitude check; at least one bin must have
        // turned for the shift or the random phase to have had an effect.
        bool rotated = false;
        for (long i = 1; i < fftl / 2; i++) {
            EXPECT_NEAR(std::hypot(b[2 * i], b[2 * i + 1]), 1.0, 1e-12) << i;
            rotated = rotated || std::abs(b[2 * i + 1]) > 1e-6;
        }
        EXPECT_TRUE(rotated);
    }
    Info none(xtsCreateSynthInfo(nullptr, rec.get(), 2.0, 70.0, 3500.0, fs, 0, 0));
    EXPECT_EQ(none->fractionalF0SpectrumBatched, nullptr);
    ASSERT_NE(none->idcv, nullptr);
    // With neither flag set there is no buffer to fill, and the call has to cope with that.
    tsUpdateFractionalF0SpectrumBuffer(none.get(), -0.4, 0.5);

    // Updating the record builds and drops what the flags ask for.
    tsUpdateSynthInfo(none.get(), 1.0, 70.0, 3500.0, 1);
    EXPECT_EQ(none->idcv, nullptr);
    EXPECT_NE(none->adjd, nullptr);
    EXPECT_NE(none->fgw, nullptr);
    EXPECT_NE(none->fractionalF0SpectrumBatched, nullptr);
    // The last argument is the random-phase flag. Clearing it takes the tables and the buffer away
    // again, so pointers taken from the record before an update must not be used after it.
    tsUpdateSynthInfo(none.get(), 1.0, 70.0, 3500.0, 0);
    EXPECT_EQ(none->fgw, nullptr);
    EXPECT_EQ(none->rho, nullptr);
    EXPECT_EQ(none->fractionalF0SpectrumBatched, nullptr);
}

TEST(SynthKernels, PulseAndNoiseResponsesSplitThePowerByTheAperiodicity)
{
    const long fftl = 512, bins = fftl / 2 + 1;
    FFT dual(qvInitBatchedFFTByPlugin(nullptr, 9, 2, 33));
    Matrix sgram = constantMatrix(4, bins, 1.0);
    // Holds both responses: the pulse in the first 512 samples, the noise in the second 512.
    Vector buffer(xdvalloc(2 * fftl));
    struct Case {
        double apDB;
        double vuv;
        double pulseOverNoise; // energy ratio
    };
    // 0 dB: pulse weight 0.001; -20 dB: noise power 0.01, pulse 0.99.
    for (const Case &c : {Case{0.0, 1.0, 0.001}, Case{-20.0, 1.0, 99.0}, Case{-20.0, 0.0, 0.0}}) {
        Matrix ap = constantMatrix(4, bins, c.apDB);
        tsCalcFrameResponsesBatched(dual.get(), ap.get(), 0.0, sgram.get(), 0.0, 1.0, nullptr, fs, 100.0, c.vuv, 0, 0,
                                    0, 0, buffer.get(), nullptr);
        const double pulse = energy(buffer->data, fftl), noise = energy(buffer->data + fftl, fftl);
        // In the unvoiced case the pulse must vanish altogether, hence a ratio of 0. The tolerance
        // grows with the ratio, so that 99 is held as tightly as 1 in relative terms.
        EXPECT_NEAR(pulse / noise, c.pulseOverNoise, 1e-6 * std::max(1.0, c.pulseOverNoise)) << c.apDB;
        // Flat spectra give minimum-phase impulses at the time origin.
        EXPECT_NEAR(buffer->data[fftl + fftl / 2] * buffer->data[fftl + fftl / 2], noise, 1e-9 * noise);
    }
    // The sigmoid form: a linear amplitude r gives a noise power of r^2.
    Matrix sigmoid = constantMatrix(4, 2, 0.0);
    // The rows are alike, so reading them at position 1.5 below gives the same two parameters as
    // on a row.
    for (long i = 0; i < 4; i++) {
        sigmoid->data[i][0] = 1.0;
        sigmoid->data[i][1] = -10.0;
    }
    Vector r(xtaAperiodicityDisplayFast(1.0, -10.0, 0.0, 1.0, 2.0, fs, fftl));
    Vector noisePower(xtsGetRandomComponentSliceFromSigmoidParameters(sigmoid.get(), 1.5, 0.0, 1.0, 2.0, fs, fftl));
    for (long k = 0; k < bins; k += 37) EXPECT_NEAR(noisePower->data[k], r->data[k] * r->data[k], 1e-12) << k;
}

TEST(SynthKernels, DCRemoverLeavesAZeroSumResponseUsingTwoPeriods)
{
    struct Case {
        double f0;
        long firstChanged, lastChanged; // on a 64-point response of ones
    };
    // 800 Hz at 16 kHz: period 20, window 41 points from 12 (the window has
    // no zero ends); below 1 Hz it spans everything but the first sample.
    for (const Case &c : {Case{800.0, 12, 52}, Case{0.5, 1, 63}}) {
        // On a response of ones the samples that the remover touches are the ones that differ from
        // 1.0, which shows where its window lies.
        Vector response = filled(64, 1.0);
        tsRunDCRemover(fs, c.f0, response.get());
        EXPECT_NEAR(std::accumulate(response->data, response->data + 64, 0.0), 0.0, 1e-9) << c.f0;
        // The comparison is exact because samples outside the window are not written at all. For
        // 800 Hz the 41 points run from 12 to 12 + 40 = 52, centred on 32, the time origin of a
        // 64-point response.
        for (long i = 0; i < 64; i++) {
            const bool changed = response->data[i] != 1.0;
            EXPECT_EQ(changed, i >= c.firstChanged && i <= c.lastChanged) << c.f0 << " " << i;
        }
    }
}

TEST(SynthKernels, OverlapAddScalesVoicedResponsesAndDropsWhatFallsOutside)
{
    Vector out = filled(8, 0.0);
    Vector response = vectorOf({1.0, 2.0, 3.0, 4.0});
    // A voiced response is scaled by the square root of the noise size: sqrt(4) = 2 turns 2, 3, 4
    // into 4, 6, 8. Placed at -1, its first sample falls before the output and is dropped.
    tsOLAResponse(response.get(), 4, 0, out.get(), -1);
    // A noise size of 0 leaves the response unscaled, and its second sample would land at index 8,
    // past the end.
    tsOLAResponse(vectorOf({1.0, 1.0}).get(), 0, 0, out.get(), 7);
    EXPECT_EQ(valuesOf(out.get()), (std::vector<double>{4.0, 6.0, 8.0, 0.0, 0.0, 0.0, 0.0, 1.0}));

    // Unvoiced: the response filtered by zero-mean noise of at least three
    // samples; an impulse response passes the noise itself.
    qvSRand(2);
    Vector noisy = filled(16, 0.0);
    Vector impulse = filled(8, 0.0);
    impulse->data[0] = 1.0;
    // A single sample of zero-mean noise would be zero, which is why the size of 1 asked for here
    // is raised to three.
    tsOLAResponse(impulse.get(), 1, 1, noisy.get(), 0);
    EXPECT_NEAR(noisy->data[0] + noisy->data[1] + noisy->data[2], 0.0, 1e-12);
    EXPECT_NE(noisy->data[0], 0.0);
    // Nothing is left after the third noise sample but rounding, for which the tolerance makes
    // room.
    EXPECT_NEAR(noisy->data[3], 0.0, 1e-12);
}

// The synthesiser keeps one scratch for all its pulses: pulses of changing
// period, voicing and place (partly outside the output) add the same bits
// through it as through the per-pulse entry, which builds everything anew.
TEST(SynthKernels, PulsesSharingAScratchAddTheBitsOfPulsesOnTheirOwn)
{
    const long fftl = 512, bins = fftl / 2 + 1;
    FFT dual(qvInitBatchedFFTByPlugin(nullptr, 9, 2, 33));
    Matrix sgram = constantMatrix(4, bins, 1.0), ap = constantMatrix(4, bins, -10.0);
    // Two rows get a spectrum or an aperiodicity of their own, so a pulse that read the wrong
    // frame through the scratch would change the sum.
    for (long k = 0; k < bins; k++) {
        sgram->data[2][k] = 1.0 + 0.01 * static_cast<double>(k);
        ap->data[3][k] = -30.0;
    }
    struct Pulse {
        double position, f0Raw, vuv;
        long noiseSize, index;
    };
    // The noise sizes go 161, 42, 2, 161, 302, 161: a short excitation after a long one would show
    // values left over in the scratch, and a return to 161 would show a table kept for another
    // size. The pulse at -100 starts before the output; those at 1500 and 1800 run past its 2000
    // samples.
    const Pulse pulses[] = {{0.5, 100.0, 1.0, 161, -100}, {1.2, 390.0, 1.0, 42, 300}, {2.7, 0.0, 0.0, 2, 900},
                            {1.9, 100.0, 1.0, 161, 700},  {2.1, 53.0, 1.0, 302, 1500}, {3.0, 0.0, 0.0, 161, 1800}};
    auto run = [&](bool shared) {
        // Both roads start from the same seed, so they must also draw equally many numbers for
        // each pulse, or the later ones would differ.
        qvSRand(7);
        Vector out = filled(2000, 0.0), buffer(xdvalloc(2 * fftl));
        velmorin::synthesis::PulseScratch scratch(fftl);
        for (const Pulse &p : pulses) {
            if (shared) {
                velmorin::synthesis::Draws now;
                velmorin::synthesis::synthFrame(scratch, dual.get(), {ap.get(), {}}, 0.0, sgram.get(), 0.0, p.position,
                                                nullptr, fs, p.f0Raw, p.vuv, p.noiseSize, 0, 0, 0, 0, buffer.get(),
                                                nullptr, now, {out.get(), p.index, 0, out->length});
            } else {
                tsSynthFrameBatched(dual.get(), ap.get(), 0.0, sgram.get(), 0.0, p.position, nullptr, fs, p.f0Raw,
                                    p.vuv, p.noiseSize, 0, 0, 0, 0, buffer.get(), nullptr, out.get(), p.index);
            }
        }
        return valuesOf(out.get());
    };
    const std::vector<double> alone = run(false);
    EXPECT_EQ(run(true), alone);
    // Two silent outputs would also be equal; this rules them out.
    EXPECT_GT(energy(alone.data(), static_cast<long>(alone.size())), 0.0);
}

TEST(SynthSource, InterpolatesF0AndVoicingAndEndsAfterTheContour)
{
    Vector f0 = vectorOf({100.0, 200.0, 0.0, 300.0, 400.0});
    double F0 = 0, raw = 0, vuv = 0, phase = 0, location = 0;
    long noiseSize = 0;
    // The phase of the previous sample is fixed at 1.0, so each call can be checked on its own, in
    // any order. A return of 0 means that the contour has ended.
    auto at = [&](long sample, double pconv = 1.0, double sconv = 1.0) {
        return tsInterpolateSource(f0.get(), nullptr, 0.0, sample, pconv, sconv, shiftm, fs, 500.0, 1.0, &F0, &raw,
                                   &vuv, &phase, &location, &noiseSize);
    };
    // 5 ms frames at 16 kHz: 80 samples a frame.
    ASSERT_EQ(at(20), 1);
    // Sample 20 lies a quarter of the way from 100 to 200 Hz.
    EXPECT_DOUBLE_EQ(raw, 125.0);
    EXPECT_EQ(vuv, 1.0);
    // The phase is not computed from the time: it grows from the previous one by the step of the
    // current F0, so samples must be visited in order in a synthesis.
    EXPECT_DOUBLE_EQ(phase, 1.0 + 2.0 * pi * 125.0 / fs);
    // The noise is one period and one sample long: 16000 / 125 + 1 = 129.
    EXPECT_EQ(noiseSize, 129);
    EXPECT_DOUBLE_EQ(location, 20.0 / fs);
    // Stretching time by 2 halves the position in the contour, so sample 20 now lies at frame
    // 0.125; the pitch factor is applied after the interpolation.
    ASSERT_EQ(at(20, 2.0, 2.0), 1);
    EXPECT_DOUBLE_EQ(raw, 225.0); // (100 + 100 * 0.125) * 2
    // Towards an unvoiced frame: unvoiced past the middle, then defaultF0.
    ASSERT_EQ(at(80 + 60), 1);
    // Sample 140 is frame 1.75, nearer to the unvoiced frame 2 than to frame 1. The noise then
    // follows the default of 500 Hz: 32 + 1 = 33 samples.
    EXPECT_EQ(vuv, 0.0);
    EXPECT_DOUBLE_EQ(F0, 500.0);
    EXPECT_EQ(noiseSize, 33);
    // The last frame extrapolates from the two before it.
    ASSERT_EQ(at(4 * 80 + 40), 1);
    // Sample 360 is frame 4.5, half a step beyond the last value: 400 + 0.5 * (400 - 300) = 450.
    EXPECT_DOUBLE_EQ(raw, 450.0);
    // Sample 400 is frame 5, one whole frame past the last, and there the source ends.
    EXPECT_EQ(at(5 * 80), 0);

    // A one-frame contour is flat rather than read before its start.
    Vector one = vectorOf({150.0});
    ASSERT_EQ(tsInterpolateSource(one.get(), nullptr, 0.0, 40, 1.0, 1.0, shiftm, fs, 500.0, 0.0, &F0, &raw, &vuv,
                                  &phase, &location, &noiseSize),
              1);
    EXPECT_DOUBLE_EQ(F0, 150.0);
    // A voicing vector overrides F0's own voicing.
    Vector voicing = vectorOf({0.0});
    tsInterpolateSource(one.get(), voicing.get(), 0.0, 40, 1.0, 1.0, shiftm, fs, 500.0, 0.0, &F0, &raw, &vuv, &phase,
                        &location, &noiseSize);
    EXPECT_EQ(vuv, 0.0);
    EXPECT_DOUBLE_EQ(F0, 500.0);
    // The raw F0 keeps the value of the contour while F0 falls back to the default, so code that
    // needs the contour's own value has to read raw.
    EXPECT_DOUBLE_EQ(raw, 150.0);

    // An F0 far below any voice (a track edited by hand) is synthesised at
    // the lowest F0 the synthesis takes, a period of 10 s; its period was a
    // noise excitation no memory holds, or beyond a long.
    for (const double tiny : {1e-9, 1e-300, 4.9e-324}) {
        Vector low = vectorOf({tiny});
        ASSERT_EQ(tsInterpolateSource(low.get(), nullptr, 0.0, 40, 1.0, 1.0, shiftm, fs, 500.0, 0.0, &F0, &raw, &vuv,
                                      &phase, &location, &noiseSize),
                  1);
        // A value above zero still counts as voiced, however small; it is raised to the limit and
        // not treated as a pause.
        EXPECT_EQ(vuv, 1.0);
        EXPECT_DOUBLE_EQ(F0, velmorin::limits::lowestSynthesisF0) << tiny;
        EXPECT_DOUBLE_EQ(raw, velmorin::limits::lowestSynthesisF0) << tiny;
        EXPECT_EQ(noiseSize, 10 * static_cast<long>(fs) + 1) << tiny;
    }
}

TEST(SynthSource, PulsesFallWhereThePhaseWraps)
{
    // A start value the function would not give by chance, so the checks show that it was written.
    double fractional = 7.0;
    EXPECT_EQ(tsCheckPulse(fs, 100.0, 6.2, 6.35, &fractional), 1);
    const double dphi = 2.0 * pi * 100.0 / fs;
    // Dividing by the phase step of one sample turns the rest of the phase into samples. It is
    // zero or negative, the convention the fractional spectrum expects.
    EXPECT_NEAR(fractional, (qvRem(6.2, pi) - pi) / dphi, 1e-12);
    EXPECT_LE(fractional, 0.0);
    // Without a wrap between the two phases there is no pulse, and the fraction is set to 0 so
    // that the value of the last pulse is not used again.
    EXPECT_EQ(tsCheckPulse(fs, 100.0, 1.0, 1.1, &fractional), 0);
    EXPECT_EQ(fractional, 0.0);
}

// ---- Whole syntheses ---------------------------------------------------------

namespace {

// A steady source of F0 f0 over frames: flat spectrogram amplitudes, -60 dB
// aperiodicity (almost all pulse).
struct Source {
    Vector f0;
    Matrix sgram, ap;
    // 513 bins are half of a 1024-point transform. No voicing vector is built: synthesise passes
    // none, and the voicing follows from F0.
    Source(double f0Hz, long frames, long bins = 513, double apDB = -60.0)
        : f0(filled(frames, f0Hz)), sgram(constantMatrix(frames, bins, 1.0)), ap(constantMatrix(frames, bins, apDB))
    {
    }
};

struct Options {
    double pconv = 1.0, fconv = 1.0, sconv = 1.0;
    bool frFlag = true, rpFlag = true, sigmoid = false;
    qvVelmorinCallbackFunc cb = nullptr;
    void *ud = nullptr;
};

Vector synthesise(const Source &s, const Options &o = {})
{
    return Vector(xvelmorinKolvexSynthNx(nullptr, nullptr, s.f0.get(), nullptr, s.ap.get(), 0.0, s.sgram.get(), 0.0,
                                         o.pconv, o.fconv, o.sconv, 70.0, 0.5, 3500.0, 0.2, shiftm, fs, 500.0,
                                         o.sigmoid, 0, 0, o.frFlag, 0, o.rpFlag, 0, o.cb, o.ud));
}

std::vector<double> samplesOf(const Vector &v) { return valuesOf(v.get()); }

} // namespace

TEST(SynthEntry, APulseTrainOfKnownF0IsSynthesisedAtThatF0AndLength)
{
    struct Case {
        double f0, pconv, sconv;
        bool frFlag;
    };
    // The periods looked for are 128, 76.2, 72.7 and 100 samples, inside the lags 40 to 200
    // searched below; 76.2 is no whole lag, which the parabola makes up for. The last case doubles
    // the duration and must keep its period.
    for (const Case &c : {Case{125.0, 1.0, 1.0, true}, Case{210.0, 1.0, 1.0, false}, Case{110.0, 2.0, 1.0, true},
                          Case{160.0, 1.0, 2.0, true}}) {
        qvSRand(1);
        Source s(c.f0, 101);
        Options o;
        o.pconv = c.pconv;
        o.sconv = c.sconv;
        o.frFlag = c.frFlag;
        Vector out = synthesise(s, o);
        ASSERT_NE(out, nullptr);
        // 101 frames span 100 steps of 80 samples, so the length is 8001, or 16001 when stretched
        // by 2.
        EXPECT_EQ(out->length, static_cast<long>(100 * shiftm / 1000.0 * fs * c.sconv) + 1);
        const std::vector<double> x = samplesOf(out);
        const double expectedPeriod = fs / (c.f0 * c.pconv);
        // The first and last 1000 samples are left out, where pulses are cut off or have no
        // neighbours.
        const double period = periodOf(x, 1000, out->length - 1000, 40, 200);
        EXPECT_NEAR(period, expectedPeriod, 0.01 * expectedPeriod) << c.f0 << " " << c.pconv << " " << c.sconv;
    }
}

TEST(SynthEntry, TheSameSeedGivesTheSameWaveAndTheSigmoidFormSynthesises)
{
    Source s(140.0, 41);
    qvSRand(9);
    std::vector<double> first = samplesOf(synthesise(s));
    qvSRand(9);
    std::vector<double> second = samplesOf(synthesise(s));
    EXPECT_EQ(first, second);

    Source sigmoid(140.0, 41);
    // The sigmoid form keeps two parameters a frame in place of a value for every bin, so the
    // full-width matrix built by Source is replaced.
    sigmoid.ap = constantMatrix(41, 2, 0.0);
    for (long i = 0; i < 41; i++) {
        sigmoid.ap->data[i][0] = 2.0;
        sigmoid.ap->data[i][1] = -24.0; // 50 % at 4096 Hz
    }
    Options o;
    o.sigmoid = true;
    qvSRand(9);
    Vector out = synthesise(sigmoid, o);
    ASSERT_NE(out, nullptr);
    const double period = periodOf(samplesOf(out), 500, out->length - 500, 40, 200);
    EXPECT_NEAR(period, fs / 140.0, 0.01 * fs / 140.0);
}

TEST(SynthEntry, UnvoicedSourceGivesNoiseBurstsAtTheDefaultF0)
{
    Source s(0.0, 41);
    qvSRand(4);
    Vector out = synthesise(s);
    ASSERT_NE(out, nullptr);
    const double e = energy(out->data, out->length);
    EXPECT_GT(e, 0.0);
    // Noise, not a pulse train at 500 Hz: little correlation one period on.
    const std::vector<double> x = samplesOf(out);
    // A lag of 32 is one period of the default F0, 16000 / 500. A pulse train would correlate
    // almost fully there, while fresh noise for each burst does not.
    double xy = 0.0;
    for (long i = 0; i + 32 < out->length; i++) xy += x[i] * x[i + 32];
    EXPECT_LT(std::abs(xy) / e, 0.3);
}

TEST(SynthEntry, ReportsProgressAndStopsWhenTheCallbackSaysSo)
{
    Source s(150.0, 41);
    CallbackLog all{64};
    Options o;
    o.cb = logCallback;
    o.ud = &all;
    ASSERT_NE(synthesise(s, o), nullptr);
    ASSERT_FALSE(all.reported.empty());
    EXPECT_TRUE(std::is_sorted(all.reported.begin(), all.reported.end()));
    // Sorted and without equal neighbours, the percentages rise strictly: no value is reported
    // twice.
    EXPECT_EQ(std::adjacent_find(all.reported.begin(), all.reported.end()), all.reported.end());
    EXPECT_EQ(all.reported.back(), 100);

    // Refusing the first report, one halfway or even the final 100 must discard the result, so a
    // caller that stops has no samples to free.
    for (long stop : {all.reported.front(), 50L, 100L}) {
        CallbackLog stopping{64};
        stopping.stopAt = stop;
        o.ud = &stopping;
        EXPECT_EQ(synthesise(s, o), nullptr) << stop;
        // The last value logged is the one refused, so the callback is not called again.
        EXPECT_EQ(stopping.reported.back(), stop);
    }
}

TEST(SynthEntry, RefusesWrongParametersAndData)
{
    Source s(150.0, 11);
    Diagnostics diagnostics(-1);
    // The first three rounds set one conversion factor to zero; the fourth passes a zero frame
    // shift straight to the entry point, as Options has no field for it.
    for (int which = 0; which < 4; which++) {
        Options o;
        (which == 0 ? o.pconv : which == 1 ? o.fconv : o.sconv) = 0.0;
        if (which == 3) {
            EXPECT_EQ(xvelmorinKolvexSynthNx(nullptr, nullptr, s.f0.get(), nullptr, s.ap.get(), 0.0, s.sgram.get(),
                                             0.0, 1.0, 1.0, 1.0, 70.0, 0.5, 3500.0, 0.2, 0.0, fs, 500.0, 0, 0, 0, 1,
                                             0, 1, 0, nullptr, nullptr),
                      nullptr);
        } else {
            EXPECT_EQ(synthesise(s, o), nullptr) << which;
        }
    }
    EXPECT_EQ(diagnostics.count("velmorin synth: wrong parameter value\n"), 4);
    EXPECT_EQ(xvelmorinKolvexSynthNx(nullptr, nullptr, s.f0.get(), nullptr, nullptr, 0.0, s.sgram.get(), 0.0, 1.0, 1.0,
                                     1.0, 70.0, 0.5, 3500.0, 0.2, shiftm, fs, 500.0, 0, 0, 0, 1, 0, 1, 0, nullptr,
                                     nullptr),
              nullptr);
    Source sigmoidTooNarrow(150.0, 11, 513);
    // One column is too few for the two sigmoid parameters, which would otherwise be read past the
    // end of each row.
    sigmoidTooNarrow.ap = constantMatrix(11, 1, 0.0);
    Options o;
    o.sigmoid = true;
    EXPECT_EQ(synthesise(sigmoidTooNarrow, o), nullptr);
    // One message for the missing aperiodicity above and one for the narrow matrix.
    EXPECT_EQ(diagnostics.count("velmorin synth: wrong format of analysis data\n"), 2);
}

TEST(SynthAmplitude, PeaksAtOrAboveTheLimitAreScaledDown)
{
    Diagnostics diagnostics(-1);
    Vector below = vectorOf({0.5, -0.8});
    velmorinCheckWaveAmplitude(below.get(), 1.0);
    EXPECT_EQ(valuesOf(below.get()), (std::vector<double>{0.5, -0.8}));
    EXPECT_TRUE(diagnostics.text().empty());

    // A magnitude exactly at the limit counts as too big: the scaling by 1.0 changes nothing, but
    // both messages are printed.
    Vector at = vectorOf({0.5, -1.0});
    velmorinCheckWaveAmplitude(at.get(), 1.0);
    EXPECT_EQ(valuesOf(at.get()), (std::vector<double>{0.5, -1.0}));
    EXPECT_EQ(diagnostics.count("velmorin synth: power is too big: 1.000000\n"), 1);
    EXPECT_EQ(diagnostics.count("velmorin synth: execute normalization (to 1.000000)\n"), 1);

    Vector above = vectorOf({4.0, -2.0});
    velmorinCheckWaveAmplitude(above.get(), 0.5);
    // The largest magnitude, 4.0, goes to the limit of 0.5, and the same factor of 0.125 takes
    // -2.0 to -0.25.
    EXPECT_EQ(valuesOf(above.get()), (std::vector<double>{0.5, -0.25}));
}

TEST(SynthEntry, ResynthesisOfAVowelKeepsItsEnvelope)
{
    // A vowel of known F0, its spectrogram and aperiodicity, the synthesis,
    // and the spectrogram of the result on the same F0 track.
    const double f0Hz = 125.0;
    const long length = 9600;
    std::vector<double> samples = voicedSignal(f0Hz, fs, length, {{700.0, 90.0}, {1200.0, 110.0}, {2600.0, 160.0}});
    const double peak = *std::max_element(samples.begin(), samples.end());
    for (double &v : samples) v *= 0.5 / peak;
    Vector x = vectorOf(samples);
    // 9600 samples at 80 a frame give 121 frames, and the F0 and level vectors must have as many.
    const long frames = static_cast<long>(length / (shiftm / 1000.0 * fs)) + 1;
    Vector f0 = filled(frames, f0Hz);
    Vector level = filled(frames, 0.95);
    // Both waves are analysed with the same settings and F0 track, so what differs between the
    // spectrograms comes from the synthesis and not from the analysis.
    auto spectrogram = [&](qvDVector wave) {
        return Matrix(xvelmorinKolvexBodyGen9Ex(nullptr, nullptr, wave, f0.get(), 40.0, -0.315669, -0.09, 1.0 / 6.0,
                                                2.5, shiftm, fs, 1024, 1, 1, 1, 0, 1004, nullptr, nullptr));
    };
    Matrix sgram = spectrogram(x.get());
    ASSERT_NE(sgram, nullptr);
    Matrix ap(xvelmorinKolvexAperiodicityRatioSigmoid(x.get(), f0.get(), level.get(), nullptr, shiftm, fs, 1024, 2.0, 1,
                                                      1, 0, 1004, nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(ap, nullptr);
    qvSRand(12);
    Vector y(xvelmorinKolvexSynthNx(nullptr, nullptr, f0.get(), nullptr, ap.get(), 0.0, sgram.get(), 0.0, 1.0, 1.0,
                                    1.0, 70.0, 0.5, 4000.0, 0.2, shiftm, fs, 500.0, 1, 0, 0, 1, 0, 1, 0, nullptr,
                                    nullptr));
    ASSERT_NE(y, nullptr);
    Matrix resynthesised = spectrogram(y.get());
    ASSERT_NE(resynthesised, nullptr);

    // Log-spectral distance (dB) up to 4 kHz, over the frames away from the
    // ends, and the F0 of the result.
    const long top = 256;
    double sum = 0.0;
    long count = 0;
    // The spectrogram of the result may have fewer rows than the first, so the loop is bounded by
    // both. count rises along with i and ends as the number of frames compared.
    for (long i = 10; i < frames - 10 && i < resynthesised->row; i++, count++) {
        double square = 0.0;
        // Bin 0 is left out: DC says nothing about the envelope of the vowel.
        for (long k = 1; k <= top; k++) {
            const double d = 20.0 * std::log10(resynthesised->data[i][k] / sgram->data[i][k]);
            square += d * d;
        }
        // The root mean square over the bins of one frame; the distance is the mean of these over
        // the frames.
        sum += std::sqrt(square / static_cast<double>(top));
    }
    const double distance = sum / static_cast<double>(count);
    // First measured: 2.95 dB.
    EXPECT_LT(distance, 4.5);
    const double period = periodOf(samplesOf(y), 1500, y->length - 1500, 40, 200);
    EXPECT_NEAR(period, fs / f0Hz, 0.01 * fs / f0Hz);
}

// A spectrum aperiodicity on a coarser grid than the F0's, read on the F0
// frames by the synthesis itself, gives the samples of the matrix
// resampled beforehand, for shift ratios that do and do not divide.
TEST(SynthEntry, AnAperiodicityOnACoarserGridGivesTheResampledMatrixSamples)
{
    const long frames = 400, bins = 257;
    Vector f0 = filled(frames, 0.0);
    Matrix sgram = constantMatrix(frames, bins, 1.0);
    // Voiced stretches of 110 frames alternate with 40 unvoiced ones, so the aperiodicity is read
    // for both kinds of pulse.
    for (long i = 0; i < frames; i++) f0->data[i] = i % 150 < 110 ? 100.0 + 0.3 * static_cast<double>(i % 150) : 0.0;
    for (const double apShift : {5.0, 7.0, 2.5}) {
        // The rows cover about a third of the contour: 133, 95 and 266 for the three shifts.
        // Frames beyond the last row are thus read too, and both roads must treat them alike.
        const long rows = static_cast<long>(static_cast<double>(frames) * shiftm / apShift) / 3;
        Matrix coarse(xdmalloc(rows, bins));
        for (long i = 0; i < rows; i++) {
            // The term i % 7 sets neighbouring rows apart, so a row chosen wrongly or an
            // interpolation left out changes the samples.
            for (long k = 0; k < bins; k++) coarse->data[i][k] = -3.0 - 0.1 * static_cast<double>(k) - (i % 7);
        }
        Matrix fine(xvelmorinComputeAperiodicity(coarse.get(), apShift, frames, shiftm, 512));
        ASSERT_NE(fine, nullptr);
        velmorin::SynthesisSettings spectral = velmorin::synthesis::defaultsFor(1004);
        // The matrix holds a value for each bin, not two parameters a frame, so the sigmoid form
        // has to be switched off.
        spectral.sigmoidAP = QV_FALSE;
        spectral.shiftm = shiftm;
        spectral.fs = fs;
        qvSRand(3);
        Vector expected(
            velmorin::synthesis::synthesise(f0.get(), nullptr, fine.get(), sgram.get(), spectral, nullptr, nullptr));
        qvSRand(3);
        Vector onGrid(velmorin::synthesis::synthesise(f0.get(), nullptr, coarse.get(), {apShift, shiftm, frames},
                                                      sgram.get(), spectral, nullptr, nullptr));
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(onGrid, nullptr);
        EXPECT_EQ(samplesOf(onGrid), samplesOf(expected)) << "ap shift " << apShift;
    }
    // A grid of no frames, or for sigmoid parameters, is refused.
    Matrix sigmoid = constantMatrix(frames, 2, 1.0);
    velmorin::SynthesisSettings sigmoidSettings = velmorin::synthesis::defaultsFor(1004);
    sigmoidSettings.shiftm = shiftm;
    sigmoidSettings.fs = fs;
    EXPECT_EQ(velmorin::synthesis::synthesise(f0.get(), nullptr, sigmoid.get(), {2.5, shiftm, frames}, sgram.get(),
                                              sigmoidSettings, nullptr, nullptr),
              nullptr);
}

// A spectrogram kept in single precision is read as the double values its
// floats stand for: the samples are those of its double copy, bit for bit,
// on a voiced-and-unvoiced track with a spectrum aperiodicity on a coarser
// grid, as the first generation's road synthesises.
TEST(SynthEntry, ASinglePrecisionSpectrogramGivesTheSamplesOfItsDoubleCopy)
{
    const long frames = 300, bins = 257;
    Vector f0 = filled(frames, 0.0);
    for (long i = 0; i < frames; i++) f0->data[i] = i % 100 < 70 ? 110.0 + 0.4 * static_cast<double>(i % 100) : 0.0;
    qv::OwnedMatrixOf<float> single(qv::MatrixStorage<float>::alloc(frames, bins));
    Matrix copy(xdmalloc(frames, bins));
    for (long i = 0; i < frames; i++) {
        for (long k = 0; k < bins; k++) {
            // Values no float holds exactly, as an analysis gives them.
            const double v = 0.3 + std::exp(-0.01 * static_cast<double>(k)) * (1.0 + 0.1 * std::sin(0.05 * i)) / 3.0;
            single->data[i][k] = static_cast<float>(v);
            // The copy is taken from the float and not from v: v has digits the float has lost,
            // and the two inputs would no longer be equal.
            copy->data[i][k] = static_cast<double>(single->data[i][k]);
        }
    }
    // 60 rows for 300 frames: a row stands for five frames, which the grid below states as a shift
    // of 25 ms.
    Matrix ap = constantMatrix(frames / 5, bins, -6.0);
    velmorin::SynthesisSettings spectral = velmorin::synthesis::defaultsFor(1004);
    spectral.sigmoidAP = QV_FALSE;
    spectral.shiftm = shiftm;
    spectral.fs = fs;
    const velmorin::synthesis::ApGrid grid{5.0 * shiftm, shiftm, frames};
    qvSRand(9);
    Vector fromDouble(
        velmorin::synthesis::synthesise(f0.get(), nullptr, ap.get(), grid, copy.get(), spectral, nullptr, nullptr));
    // Without this second seed the noise would go on where the first synthesis left off, and the
    // samples could not match.
    qvSRand(9);
    Vector fromSingle(
        velmorin::synthesis::synthesise(f0.get(), nullptr, ap.get(), grid, single.get(), spectral, nullptr, nullptr));
    ASSERT_NE(fromDouble, nullptr);
    ASSERT_NE(fromSingle, nullptr);
    EXPECT_GT(energy(fromDouble->data, fromDouble->length), 0.0);
    EXPECT_EQ(samplesOf(fromSingle), samplesOf(fromDouble));
    // A single-precision matrix with no rows is refused like a double one.
    qv::OwnedMatrixOf<float> empty(qv::MatrixStorage<float>::alloc(0, bins));
    EXPECT_EQ(
        velmorin::synthesis::synthesise(f0.get(), nullptr, ap.get(), grid, empty.get(), spectral, nullptr, nullptr),
        nullptr);
}
