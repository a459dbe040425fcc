// A WAV file's sampling rate converted end to end: read through the WAV
// plug-in, converted, written at the new rate and read back. This program
// links the WAV plug-ins; the other matrix tests see only plug-ins of their
// own.
#include <cmath>

#include <gtest/gtest.h>

#include "signal/filter.h"
#include "tests/support/base_test_util.h"
#include "tests/matrix/matrix_test_util.h"

namespace {

// The frequency of a sine from its rising zero crossings (interpolated),
// over the samples between skip and length - skip.
double risingFrequency(const qvDVector x, double rate, long skip)
{
    double first = -1, last = -1;
    long crossings = 0;
    for (long k = skip; k + 1 < x->length - skip; k++) {
        if (x->data[k] < 0 && x->data[k + 1] >= 0) {
            const double at = double(k) + x->data[k] / (x->data[k] - x->data[k + 1]);
            if (first < 0) first = at;
            last = at;
            crossings++;
        }
    }
    return crossings > 1 ? double(crossings - 1) * rate / (last - first) : 0;
}

TEST(WavConversion, RateOfAWavFileConvertsEndToEnd)
{
    ScratchDir dir;
    double cutoff = 0, sidelobe = 0, transition = 0, tolerance = 0;
    long fftl = 0;
    getsfcparam(&cutoff, &sidelobe, &transition, &tolerance, &fftl);
    setsfcparam(cutoff, sidelobe, transition, 0, fftl);  // the exact ratio 160/441

    const std::string in = dir / "in.wav", out = dir / "out.wav";
    V tone(xdvalloc(4410));
    for (long k = 0; k < tone->length; k++) tone->data[k] = 0.5 * std::sin(2 * M_PI * 1000 * double(k) / 44100);
    ASSERT_EQ(dvwriteaudio(tone, in.c_str(), "output_wav", 44100, 16, 1, 1.0), tone->length);

    double rate = 0;
    long bits = 0, channels = 0;
    V x(xdvreadaudio(in.c_str(), "input_wav", &rate, &bits, &channels, 1.0));
    ASSERT_NE(x.p, nullptr);
    ASSERT_EQ(rate, 44100);
    double reached = 0;
    V y(xdvsfconv(x, rate, 16000, &reached));
    ASSERT_NE(y.p, nullptr);
    EXPECT_EQ(reached, 16000);
    ASSERT_EQ(dvwriteaudio(y, out.c_str(), "output_wav", reached, bits, channels, 1.0), y->length);

    double outRate = 0;
    long outBits = 0, outChannels = 0;
    V back(xdvreadaudio(out.c_str(), "input_wav", &outRate, &outBits, &outChannels, 1.0));
    ASSERT_NE(back.p, nullptr);
    EXPECT_EQ(outRate, 16000);
    EXPECT_EQ(outBits, 16);
    EXPECT_EQ(outChannels, 1);
    EXPECT_EQ(back->length, 1600);
    EXPECT_NEAR(risingFrequency(back, outRate, 100), 1000, 0.05);
    // The amplitude survives, within the 16-bit steps and the pass band's ripple.
    double peak = 0;
    for (long k = 100; k < back->length - 100; k++) peak = std::max(peak, std::fabs(back->data[k]));
    EXPECT_NEAR(peak, 0.5, 2e-3);

    setsfcparam(cutoff, sidelobe, transition, tolerance, fftl);
}

} // namespace
