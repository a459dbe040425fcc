// A stationary voiced signal: the two-window spectrum is steady from frame to
// frame where a single window's is not, and the smoothing removes the
// harmonic ripple.
#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"

using namespace kolvextest;

namespace {

constexpr double fs = 16000.0;
constexpr double f0 = 125.0; // a period of 128 samples, 8 bins of 1024
constexpr long fftl = 1024;

struct Analysis {
    Body body = makeBody(10, 1, 9, false);
    Vector x = vectorOf(voicedSignal(f0, fs, 8000));
    qvFFTRec *fft = tbGetBodyRecFFTRec(body.get())->fftrec;

    std::vector<double> twoWindow(double t)
    {
        Vector out = filled(fftl, 0.0);
        EXPECT_EQ(tbKolvexGeneralBody(body.get(), x.get(), t, f0, 40.0, 2.5, fs, 1, 1, out.get()), QV_TRUE);
        return valuesOf(out.get());
    }

    // The power spectrum of the pre segment alone.
    std::vector<double> singleWindow(double t)
    {
        Vector pre = filled(fftl, 0.0), post = filled(fftl, 0.0);
        EXPECT_EQ(tbKolvexGetWindowedSegment(x.get(), t, f0, 2.5, fs, 1, 1, 9, pre.get(), 0, post.get(), 0, fftl),
                  QV_TRUE);
        qvExecFFTPower(fft, pre->data, 1.0);
        // The same power as the sum of two windows carries.
        for (long k = 0; k < fftl; k++) pre->data[k] *= 2.0;
        return valuesOf(pre.get());
    }

    std::vector<double> smoothed(double t, bool kevrani)
    {
        Vector in = vectorOf(twoWindow(t)), out = filled(fftl, 0.0);
        if (kevrani) {
            EXPECT_EQ(tbKolvexToVelmorinByKevraniSmoothing(body.get(), in.get(), f0, nullptr, -0.09, fs, 1, out.get(),
                                                           nullptr),
                      QV_TRUE);
        } else {
            EXPECT_EQ(
                tbKolvexToVelmorinExpControl(body.get(), in.get(), f0, 40.0, -0.315669, 1.0 / 6.0, fs, 1, out.get()),
                QV_TRUE);
        }
        return valuesOf(out.get());
    }
};

long binOf(double frequency) { return static_cast<long>(frequency / fs * fftl + 0.5); }

// Mean absolute level difference (dB) between two spectra over 100-4000 Hz.
double levelDistance(const std::vector<double> &a, const std::vector<double> &b)
{
    double sum = 0.0;
    long n = 0;
    for (long k = binOf(100.0); k <= binOf(4000.0); k++, n++) sum += std::abs(decibel(a[k]) - decibel(b[k]));
    return sum / static_cast<double>(n);
}

// Mean over the harmonic intervals between 300 and 3000 Hz of the largest
// level difference (dB) inside an interval from the straight line that joins
// its ends: the envelope's own slope does not count.
double harmonicRipple(const std::vector<double> &s)
{
    double sum = 0.0;
    long n = 0;
    for (long h = 3; (h + 1) * f0 <= 3000.0; h++, n++) {
        const long first = binOf(h * f0), last = binOf((h + 1) * f0);
        double largest = 0.0;
        for (long k = first; k <= last; k++) {
            const double r = static_cast<double>(k - first) / static_cast<double>(last - first);
            const double line = (1.0 - r) * decibel(s[first]) + r * decibel(s[last]);
            largest = std::max(largest, std::abs(decibel(s[k]) - line));
        }
        sum += largest;
    }
    return sum / static_cast<double>(n);
}

} // namespace

TEST(KolvexHarmonicSignal, TwoWindowSpectraAgreeFrameToFrame)
{
    Analysis a;
    double twoWindow = 0.0, single = 0.0;
    const int frames = 8;
    for (int k = 0; k < frames; k++) {
        // Frames 1.3 ms apart: each at another phase of the period.
        const double t = 0.15 + 0.0013 * k, next = t + 0.0013;
        twoWindow += levelDistance(a.twoWindow(t), a.twoWindow(next)) / frames;
        single += levelDistance(a.singleWindow(t), a.singleWindow(next)) / frames;
    }
    // Measured: 0.011 dB against 1.9 dB.
    EXPECT_LT(twoWindow, 0.1);
    EXPECT_GT(single, 1.0);
}

TEST(KolvexHarmonicSignal, SmoothingRemovesTheRippleBetweenHarmonics)
{
    Analysis a;
    const double t = 0.2;
    // Measured: 5.4 dB for a single window, 0.32 dB smoothed over one F0,
    // 0.26 dB with the Kevrani lifter.
    const double single = harmonicRipple(a.singleWindow(t));
    EXPECT_GT(single, 3.0);
    EXPECT_LT(harmonicRipple(a.smoothed(t, false)), 1.0);
    EXPECT_LT(harmonicRipple(a.smoothed(t, true)), 1.0);
}
