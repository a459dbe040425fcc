/*
 * Checks the sampling-rate converter from its ratio search and parameter setters up to streams and
 * whole vectors. A small helper opens a converter, feeds it input in pieces of chosen sizes,
 * flushes it and collects the output, which is then compared with ideal sines, with differently
 * cut input or with expected lengths. A stream needs its ratio or frequencies set before it runs,
 * because that call also supplies the output buffer size. The whole-vector form is compared with
 * the explicit chain of up-sampling, convolution and down-sampling.
 */
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "signal/filter.h"

namespace {

TEST(ResampleRatio, SmallRatiosWithinTheTolerance)
{
    struct Case {
        double from, to, tolerance;
        long up, down;
        double reached;
    };
    // With tolerance 0 the ratio is the exact reduced fraction: 16000 / 44100 = 160 / 441. With a
    // tolerance a shorter fraction is taken and the rate reached moves: 44100 * 4 / 11 = 16036.36
    // in place of 16000.
    const Case cases[] = {
        {44100, 16000, 0.02, 4, 11, 44100.0 * 4 / 11},
        {44100, 16000, 0, 160, 441, 16000},
        {48000, 44100, 0.02, 34, 37, 48000.0 * 34 / 37},
        {16000, 8000, 0.02, 1, 2, 8000},
    };
    for (const Case &c : cases) {
        long up = 0, down = 0;
        EXPECT_DOUBLE_EQ(getsfcratio(c.from, c.to, c.tolerance, &up, &down), c.reached) << c.from << " " << c.to;
        EXPECT_EQ(up, c.up);
        EXPECT_EQ(down, c.down);
    }
    long up = 0, down = 0;
    // This function takes 2 where getsfcratio takes 0.02 to arrive at the same 4 / 11, so the two
    // tolerances are on different scales.
    EXPECT_DOUBLE_EQ(qvResampleCalcRatioFromFrequency(2, 44100, 16000, &up, &down), 44100.0 * 4 / 11);
    EXPECT_EQ(up, 4);
}

TEST(ResampleParameters, BoundsOfTheSetters)
{
    // A negative cutoff and a NaN transition both become 0 and an FFT length of 64 is raised to
    // 128, while 70 and 3 pass unchanged.
    setsfcparam(-1, 70, std::nan(""), 3, 64);
    // The starting values differ from the expected ones, so a getter that wrote nothing would fail
    // the checks.
    double cutoff = -5, sidelobe = 0, transition = -5, tolerance = 0, ms = 0;
    long fftl = 0;
    getsfcparam(&cutoff, &sidelobe, &transition, &tolerance, &fftl);
    EXPECT_EQ(cutoff, 0);
    EXPECT_EQ(sidelobe, 70);
    EXPECT_EQ(transition, 0);
    EXPECT_EQ(tolerance, 3);
    EXPECT_EQ(fftl, 128);
    EXPECT_EQ(setsfcframelength(0), 1);
    getsfcframelength(&ms);
    EXPECT_EQ(ms, 1);
    // The settings outlive this test, so usable values are put back for the conversions that run
    // after it.
    setsfcparam(0.95, 60, 0.05, 2, 512);
    setsfcframelength(30);
}

TEST(ResampleStream, ConfigurationsAreCheckedAndClamped)
{
    qvResampleConfig config;
    EXPECT_EQ(qvResampleInitConfig(&config, 1001), QV_FALSE);
    EXPECT_EQ(qvResampleOpen(nullptr), nullptr);
    ASSERT_EQ(qvResampleInitConfig(&config, 1), QV_TRUE);
    // Out-of-range fields do not make the open fail: 0 channels become 1 and sample sizes of 8
    // bits become 16, as read back from the record's configuration.
    config.num_channel = 0;
    config.input_samp_bit = 8;
    config.output_samp_bit = 8;
    qvResampleRec *rec = qvResampleOpen(&config);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->config->num_channel, 1);
    EXPECT_EQ(rec->config->input_samp_bit, 16);
    EXPECT_EQ(rec->config->output_samp_bit, 16);
    const short input[4] = {1, 2, 3, 4};
    short output[64];
    EXPECT_EQ(qvResampleProcess(rec, input, 4, output, nullptr), -1);  // no ratio yet
    // A zero in the ratio is refused; the last two pointers are optional and may be null.
    EXPECT_EQ(qvResampleSetRatio(rec, 0, 3, nullptr, nullptr), QV_FALSE);
    EXPECT_EQ(qvResampleClose(rec), QV_TRUE);
    EXPECT_EQ(qvResampleClose(nullptr), QV_FALSE);
}

// A stream of double samples converted through buffers of the given sizes
// (cycled) and flushed; every channel's output one after another.
struct Stream {
    // Owned by the stream and closed in its destructor, so a copy of a stream would close the same
    // record twice.
    qvResampleRec *rec;
    long maxOutput = 0;
    long delay = 0;

    Stream(int channels, int options, int maxInput)
    {
        qvResampleConfig config;
        qvResampleInitConfig(&config, 1);
        config.num_channel = channels;
        config.options = options;
        config.max_input_buf_length = maxInput;
        rec = qvResampleOpen(&config);
    }
    ~Stream() { qvResampleClose(rec); }

    // Needs maxOutput from the call that set the ratio, since the buffer is sized by it. The sizes
    // must hold at least one positive number, or the loop never advances.
    std::vector<double> run(const std::vector<double> &input, const std::vector<long> &sizes)
    {
        std::vector<double> output;
        std::vector<double> buffer(static_cast<size_t>(maxOutput));
        size_t next = 0;
        for (size_t at = 0; at < input.size(); next++) {
            // The last piece is cut to what is left. A size of 0 makes a call with no input, and
            // the next size then carries on from the same place.
            const long n = std::min<long>(sizes[next % sizes.size()], long(input.size() - at));
            const long made = qvResampleProcess(rec, input.data() + at, n, buffer.data(), nullptr);
            EXPECT_GE(made, 0);
            // An error returns -1; limiting it to 0 keeps the range valid after the failed
            // expectation, which does not stop the loop.
            output.insert(output.end(), buffer.begin(), buffer.begin() + std::max(made, 0L));
            at += size_t(n);
        }
        // The flush delivers the output still held back by the filter and ends the signal: tests
        // run the same stream again and expect a fresh start.
        const long rest = qvResampleFlush(rec, buffer.data());
        EXPECT_LE(rest, maxOutput);
        output.insert(output.end(), buffer.begin(), buffer.begin() + std::max(rest, 0L));
        return output;
    }
};

std::vector<double> sine(double frequency, double rate, long n)
{
    std::vector<double> x(static_cast<size_t>(n));
    for (long k = 0; k < n; k++) x[size_t(k)] = std::sin(2 * M_PI * frequency * double(k) / rate);
    return x;
}

double rms(const std::vector<double> &x, size_t from, size_t to)
{
    double sum = 0;
    for (size_t k = from; k < to; k++) sum += x[k] * x[k];
    return std::sqrt(sum / double(to - from));
}

TEST(ResampleStream, KeepsTheFrequencyAndRejectsTheStopBand)
{
    Stream stream(1, QV_RESAMPLE_DELAY_COMPENSATION, 256);
    const double reached = qvResampleSetFrequency(stream.rec, 44100, 16000, &stream.maxOutput, &stream.delay);
    ASSERT_NEAR(reached, 16036.36, 0.01);
    const long n = 4410;
    const std::vector<double> y = stream.run(sine(1000, 44100, n), {256});
    // 4410 * 4 / 11 is 1603.6, so either neighbouring whole number is accepted, with a little
    // room.
    EXPECT_NEAR(double(y.size()), double(n) * 4 / 11, 1.5);
    // Aligned with the input: the same sine at the new rate, away from the ends.
    double worst = 0;
    for (size_t k = 200; k + 200 < y.size(); k++) {
        // The comparison uses the rate reached, not the 16000 asked for: by sample 1400 a 1000 Hz
        // sine at 16000 Hz would be about a fifth of a cycle off.
        worst = std::max(worst, std::fabs(y[k] - std::sin(2 * M_PI * 1000 * double(k) / reached)));
    }
    EXPECT_LT(worst, 2e-3);

    // 10 kHz lies beyond the new Nyquist frequency: at least 55 dB down.
    const std::vector<double> alias = stream.run(sine(10000, 44100, n), {256});
    // sqrt(0.5) is the rms of a unit sine; 55 dB below it is about 0.00126. The ends are left out
    // because the start and stop of the sine are not purely 10 kHz.
    EXPECT_LT(rms(alias, 200, alias.size() - 200), std::sqrt(0.5) * std::pow(10, -55.0 / 20));
}

TEST(ResampleStream, OutputDoesNotDependOnHowTheInputIsCut)
{
    const std::vector<double> x = sine(440, 8000, 3000);
    for (int options : {0, QV_RESAMPLE_DELAY_COMPENSATION}) {
        Stream whole(1, options, 512), pieces(1, options, 512);
        ASSERT_EQ(qvResampleSetRatio(whole.rec, 3, 2, &whole.maxOutput, &whole.delay), QV_TRUE);
        ASSERT_EQ(qvResampleSetRatio(pieces.rec, 3, 2, &pieces.maxOutput, &pieces.delay), QV_TRUE);
        const std::vector<double> a = whole.run(x, {512});
        // The pieces include a single sample, an empty call and a full buffer of 512, so state
        // carried between calls is exercised at both extremes.
        const std::vector<double> b = pieces.run(x, {1, 37, 512, 0, 200, 5});
        ASSERT_EQ(a.size(), b.size());
        for (size_t k = 0; k < a.size(); k++) ASSERT_NEAR(a[k], b[k], 1e-9) << k;
        // Without compensation the filter's delay comes first; with it the
        // output has the input's length at the new rate.
        const long taps = whole.rec->filter->length;
        // The up-sampled signal has 9000 places and its full convolution 9000 + taps - 1; reading
        // every second place and rounding up gives the second form. With compensation the count is
        // 4500.
        const long expected = options != 0 ? 3000 * 3 / 2 : (3000 * 3 + taps - 1 + 1) / 2;
        EXPECT_NEAR(double(a.size()), double(expected), 1);
    }
}

TEST(ResampleStream, InterleavedChannelsMatchSeparateOnes)
{
    const std::vector<double> left = sine(300, 8000, 600), right = sine(1700, 8000, 600);
    // The buffer limit of 100 counts samples of both channels together, which makes 50 per channel
    // in one call.
    Stream planar(2, 0, 100), interleaved(2, QV_RESAMPLE_INTERLEAVED_INPUT | QV_RESAMPLE_INTERLEAVED_OUTPUT, 100);
    ASSERT_EQ(qvResampleSetRatio(planar.rec, 2, 3, &planar.maxOutput, nullptr), QV_TRUE);
    ASSERT_EQ(qvResampleSetRatio(interleaved.rec, 2, 3, &interleaved.maxOutput, nullptr), QV_TRUE);
    std::vector<double> mixed;
    for (size_t k = 0; k < left.size(); k++) {
        mixed.push_back(left[k]);
        mixed.push_back(right[k]);
    }
    const std::vector<double> b = interleaved.run(mixed, {100});
    // The planar stream takes each buffer as 50 samples of the left channel, then 50 of the right.
    std::vector<double> planarInput;
    for (size_t at = 0; at < left.size(); at += 50) {
        planarInput.insert(planarInput.end(), left.begin() + long(at), left.begin() + long(at + 50));
        planarInput.insert(planarInput.end(), right.begin() + long(at), right.begin() + long(at + 50));
    }
    // Each call's planar output is the left block, then the right block: compare call by call.
    std::vector<double> buffer(size_t(planar.maxOutput));
    std::vector<double> interleavedAgain;
    for (size_t at = 0; at < planarInput.size(); at += 100) {
        const long made = qvResampleProcess(planar.rec, planarInput.data() + at, 100, buffer.data(), nullptr);
        ASSERT_GE(made, 0);
        // The returned count also covers both channels, so half of it is the length of one block
        // and the offset at which the right block starts.
        const long count = made / 2;
        for (long l = 0; l < count; l++) {
            interleavedAgain.push_back(buffer[size_t(l)]);
            interleavedAgain.push_back(buffer[size_t(count + l)]);
        }
    }
    // The flushed tail has the same planar layout and must be taken apart in the same way before
    // the two outputs can be compared.
    const long rest = qvResampleFlush(planar.rec, buffer.data());
    for (long l = 0; l < rest / 2; l++) {
        interleavedAgain.push_back(buffer[size_t(l)]);
        interleavedAgain.push_back(buffer[size_t(rest / 2 + l)]);
    }
    ASSERT_EQ(interleavedAgain.size(), b.size());
    for (size_t k = 0; k < b.size(); k++) ASSERT_NEAR(interleavedAgain[k], b[k], 1e-12) << k;
}

// Faults of the converter as first specified: an input longer than the
// buffers overran them, and the flush ignored where the next output lies,
// giving an extra sample and reading past the filtered block when the
// down-sampling step exceeds the block.
TEST(ResampleStream, OverlongInputAndFlushOffset)
{
    Stream stream(1, QV_RESAMPLE_DELAY_COMPENSATION, 4);
    ASSERT_EQ(qvResampleSetRatio(stream.rec, 1, 11, &stream.maxOutput, &stream.delay), QV_TRUE);
    std::vector<double> x(64, 0.25);
    double out[64];
    // Input longer than the configured 4 samples is refused with -1, and so is a negative length.
    EXPECT_EQ(qvResampleProcess(stream.rec, x.data(), 5, out, nullptr), -1);
    EXPECT_EQ(qvResampleProcess(stream.rec, x.data(), -1, out, nullptr), -1);
    const long taps = stream.rec->filter->length;
    for (long n : {1L, 4L, 10L, 11L, 12L, 40L, 64L}) {
        const std::vector<double> y = stream.run(std::vector<double>(x.begin(), x.begin() + n), {4});
        // Outputs at input times 0, 11, 22, ... before the last sample's
        // centre (one further for a filter of odd length).
        const long limit = n + taps - 2 * (taps / 2);
        // Adding 10 before dividing by 11 rounds up. For 11 samples an even filter gives 21 / 11 =
        // 1 output, at time 0; an odd one has limit 12 and gives 2, at times 0 and 11.
        EXPECT_EQ(long(y.size()), (limit + 10) / 11) << n;
    }
}

TEST(ResampleVector, WholeVectorsFollowTheRatio)
{
    qvDVector x = xdvalloc(4410);
    for (long k = 0; k < x->length; k++) x->data[k] = std::sin(2 * M_PI * 500 * double(k) / 44100);
    double reached = 0;
    qvDVector y = xdvsfconv(x, 44100, 16000, &reached);
    ASSERT_NE(y, nullptr);
    // Whole vectors have an exact length, rounded down: 17640 / 11 gives 1603.
    EXPECT_EQ(y->length, 4410 * 4 / 11);
    for (long k = 200; k + 200 < y->length; k++) {
        EXPECT_NEAR(y->data[k], std::sin(2 * M_PI * 500 * double(k) / reached), 5e-3) << k;
    }
    qvDVector z = xdvresample(x, nullptr, 1, 2);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->length, 2205);
    xdvfree(x);
    xdvfree(y);
    xdvfree(z);
}

// The conversion is the up-sampled signal convolved with the filter, read
// every down places from the filter's centre on: computed here the long way.
TEST(ResampleVector, WholeVectorsAreTheFilteredUpsampledSignal)
{
    struct Case {
        long up, down, n, taps;
    };
    // A taps value of 0 asks for the library's own filter; the other rows use a filter made here.
    // They cover a single tap, odd and even lengths, pure up- and down-sampling, and the unreduced
    // ratio 7 / 7.
    const Case cases[] = {{4, 11, 1000, 0}, {11, 4, 300, 0}, {3, 2, 257, 60}, {5, 1, 40, 3}, {1, 3, 100, 1}, {7, 7, 50, 29}};
    for (const Case &c : cases) {
        qvDVector x = xdvalloc(c.n);
        for (long k = 0; k < c.n; k++) x->data[k] = std::sin(0.37 * double(k)) + 0.25 * std::cos(1.9 * double(k));
        qvDVector h = c.taps == 0 ? xdvresamplefilter(c.up, c.down, 10) : xdvalloc(c.taps);
        // The coefficients fall from 1 to 1 / taps and are not symmetric, so a filter applied in
        // reverse would be noticed.
        for (long k = 0; c.taps != 0 && k < c.taps; k++) h->data[k] = 1.0 / double(k + 1);
        qvDVector z = xdvupsample(x, c.up);
        qvDVector full = xdvconv(z, h);
        // Reading starts at the filter's centre, length / 2, which removes its delay, and takes up
        // * n / down values rounded down: 4000 / 11 = 363 for the first row.
        qvDVector want = xdvdownsample(full, c.down, h->length / 2, c.up * c.n / c.down);
        qvDVector got = xdvresample(x, h, c.up, c.down);
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(got->length, want->length) << c.up << "/" << c.down;
        for (long k = 0; k < got->length; k++) ASSERT_NEAR(got->data[k], want->data[k], 1e-12) << c.up << "/" << c.down << " at " << k;
        for (qvDVector v : {x, h, z, full, want, got}) xdvfree(v);
    }
}

} // namespace
