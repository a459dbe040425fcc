// The power scale of analysis and synthesis against known answers: the
// spectrogram of white noise and of a pulse train against their power
// spectra, and the synthesiser's output power from a flat spectrogram, all
// periodic or all aperiodic, against that spectrogram's power. Together they
// pin a copy synthesis to the level of its input.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"
#include "vector/scalarmath.h"
#include "velmorin/velmorinSynth.h"

using namespace kolvextest;

namespace {

constexpr double fs = 16000.0;
constexpr double shiftm = 5.0;

// The spectrogram (power) of x along a constant F0 with an engine's defaults.
Matrix spectrogramOf(const std::vector<double> &x, double f0, long version)
{
    double lowerF0Limit = 0.0, compensation = 0.0, kevrani = 0.0, exponent = 0.0, blackman = 0.0;
    qvBool dcRemoval = 0, kevraniSmoothing = 0;
    tbGetKolvexDefaultParamsGen9(&lowerF0Limit, &compensation, &kevrani, &exponent, &blackman, &dcRemoval,
                                 &kevraniSmoothing, version);
    Vector signal = vectorOf(x);
    const long frames = static_cast<long>(static_cast<double>(x.size()) / fs * 1000.0 / shiftm);
    Vector track = filled(frames, f0);
    return Matrix(xvelmorinKolvexBodyGen9Ex(nullptr, nullptr, signal.get(), track.get(), lowerF0Limit, compensation,
                                            kevrani, exponent, blackman, shiftm, fs, 0, dcRemoval, QV_TRUE,
                                            kevraniSmoothing, QV_TRUE, version, nullptr, nullptr));
}

// The mean power a spectrogram shows per sample: the mean over the bins of
// the full (two-sided) spectrum, averaged over the frames away from the ends.
double meanPower(const Matrix &sgram, long margin)
{
    const long half = sgram->col - 1;
    double sum = 0.0;
    long rows = 0;
    for (long i = margin; i < sgram->row - margin; i++, rows++) {
        const double *row = sgram->data[i];
        double frame = row[0] + row[half];
        for (long k = 1; k < half; k++) frame += 2.0 * row[k];
        sum += frame / static_cast<double>(2 * half);
    }
    return sum / static_cast<double>(rows);
}

// The median over frames and bins from lo to hi Hz.
double medianBand(const Matrix &sgram, long margin, double lo, double hi)
{
    const double binHz = fs / static_cast<double>(2 * (sgram->col - 1));
    std::vector<double> values;
    for (long i = margin; i < sgram->row - margin; i++) {
        for (long k = static_cast<long>(lo / binHz); k <= static_cast<long>(hi / binHz); k++) {
            values.push_back(sgram->data[i][k]);
        }
    }
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

double meanSquare(const double *x, long n)
{
    double sum = 0.0;
    for (long i = 0; i < n; i++) sum += x[i] * x[i];
    return sum / static_cast<double>(n);
}

const long engines[] = {8, 9, 1002, 1004};

} // namespace

// White noise of variance s2 has the power spectrum s2 in every bin (the
// mean over the bins of a normalised window's |X|^2).
TEST(PowerLevel, SpectrogramOfWhiteNoiseShowsItsVariance)
{
    std::mt19937 random(5);
    std::normal_distribution<double> normal(0.0, 0.1);
    std::vector<double> x(8000);
    for (double &v : x) v = normal(random);
    const double variance = meanSquare(x.data(), static_cast<long>(x.size()));
    for (long version : engines) {
        for (double f0 : {0.0, 180.0}) { // unvoiced frames are analysed at 300 Hz
            Matrix sgram = spectrogramOf(x, f0, version);
            ASSERT_NE(sgram, nullptr);
            EXPECT_NEAR(decibel(meanPower(sgram, 10) / variance), 0.0, 0.5) << version << " " << f0;
        }
    }
}

// Unit pulses every T samples carry 1 / T per sample, spread evenly over
// the harmonics: smoothed over one F0, the power spectrum is flat at 1 / T.
TEST(PowerLevel, SpectrogramOfAPulseTrainIsFlatAtItsPowerPerSample)
{
    for (long version : engines) {
        for (long period : {64L, 100L, 160L}) {
            std::vector<double> x(8000, 0.0);
            for (size_t i = 7; i < x.size(); i += static_cast<size_t>(period)) x[i] = 1.0;
            const double f0 = fs / static_cast<double>(period);
            Matrix sgram = spectrogramOf(x, f0, version);
            ASSERT_NE(sgram, nullptr);
            const double expected = 1.0 / static_cast<double>(period);
            EXPECT_NEAR(decibel(medianBand(sgram, 20, 500.0, 7000.0) / expected), 0.0, 0.5) << version << " " << period;
            EXPECT_NEAR(decibel(meanPower(sgram, 20) / expected), 0.0, 0.5) << version << " " << period;
        }
    }
}

// A flat spectrogram of power p gives an output of power p per sample,
// whether the aperiodicity makes it all pulses or all noise, voiced or not.
TEST(PowerLevel, SynthesiserKeepsTheSpectrogramsPower)
{
    struct Case {
        double f0;
        double aperiodicity; // linear amplitude ratio of the noise
    };
    const double power = 0.01;
    const long frames = 201, bins = 513;
    for (const Case &c : {Case{200.0, 0.0}, Case{200.0, 1.0}, Case{123.0, 0.0}, Case{123.0, 1.0}, Case{0.0, 0.0}}) {
        Vector f0 = filled(frames, c.f0);
        Matrix sgram(xdmalloc(frames, bins)), ap(xdmalloc(frames, bins));
        for (long i = 0; i < frames; i++) {
            std::fill_n(sgram->data[i], bins, power);
            std::fill_n(ap->data[i], bins, c.aperiodicity);
        }
        qvSRand(3);
        // Power spectrogram, linear aperiodicity, no fractional pitch or random
        // phase: the plainest road through the synthesiser.
        Vector out(xvelmorinKolvexSynthNx(nullptr, nullptr, f0.get(), nullptr, ap.get(), 0.0, sgram.get(), 0.0, 1.0,
                                          1.0, 1.0, 70.0, 0.5, 3500.0, 0.2, shiftm, fs, 500.0, QV_FALSE, QV_TRUE,
                                          QV_TRUE, QV_FALSE, QV_FALSE, QV_FALSE, QV_FALSE, nullptr, nullptr));
        ASSERT_NE(out, nullptr);
        const long edge = 1600;
        const double measured = meanSquare(out->data + edge, out->length - 2 * edge);
        EXPECT_NEAR(decibel(measured / power), 0.0, 0.3) << c.f0 << " " << c.aperiodicity;
    }
}
