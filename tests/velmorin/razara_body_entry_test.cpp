// First-generation spectrogram entry points: modes, progress shares,
// warnings, refusals, cancellation and amplitude scales, on about a second
// of 16 kHz signal at 1 ms frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/support/kolvex_test_util.h"
#include "tests/support/speechLike.h"
#include "vector/scalarmath.h"
#include "velmorin/spectrogram/velmorinRazaraSpectrogramSettings.h"

using namespace kolvextest;

namespace {

constexpr double fs = 16000.0;
constexpr double shift = 1.0;        // ms
constexpr double frameLength = 40.0; // ms
constexpr long fftl = 1024;
constexpr long samples = 16000;

enum Mode { normal, fast, lx1 };

struct Input {
    Vector waveform;
    Vector f0;
    Input(double pitch = 125.0, long length = samples)
        : waveform(vectorOf(voicedSignal(pitch, fs, length))),
          f0(filled(static_cast<long>(std::lround(length / (shift * fs / 1000.0))), pitch))
    {
    }
};

Matrix analyse(const Input &in, Mode mode, double analysisShift = shift, qvVelmorinCallbackFunc callback = nullptr,
               void *data = nullptr, double scale = 1.0)
{
    qvSRand(11);
    if (mode == lx1)
        return Matrix(xvelmorinBodyC03maLx1(in.waveform.get(), in.f0.get(), 1.4, 0.6, 0.2, scale, analysisShift,
                                            frameLength, fs, fftl, 0, callback, data));
    return Matrix(xvelmorinBodyC03ma(in.waveform.get(), in.f0.get(), 1.4, 0.6, 0.2, scale, analysisShift, frameLength,
                                     fs, fftl, mode == fast, 0, callback, data));
}

const Input &shared()
{
    static const Input in;
    return in;
}

TEST(RazaraBodyEntry, FFTLengthCoversFrameAndRequest)
{
    EXPECT_EQ(sbGetC03maFFTLength(40.0, 16000.0, 1024), 1024);
    EXPECT_EQ(sbGetC03maFFTLength(80.0, 16000.0, 1024), 2048);
    EXPECT_EQ(sbGetC03maFFTLength(40.0, 44100.0, 0), 2048);
}

// A stationary pulse train is what the pitch-adaptive windows are made for:
// its rows do not depend on where the frame falls between pulses.
TEST(RazaraBodyEntry, StationaryPulseTrainGivesTimeFlatRows)
{
    for (Mode mode : {normal, fast, lx1}) {
        Matrix m = analyse(shared(), mode);
        ASSERT_NE(m, nullptr) << mode;
        ASSERT_EQ(m->row, 1000);
        ASSERT_EQ(m->col, fftl / 2 + 1);
        // Bins from the F0 up to 4 kHz, frames well inside the signal.
        double worst = 0.0;
        for (long k = 8; k <= 256; k += 2) {
            double low = INFINITY, high = 0.0;
            for (long i = 100; i < 900; i++) {
                ASSERT_TRUE(std::isfinite(m->data[i][k]) && m->data[i][k] > 0.0);
                low = std::min(low, m->data[i][k]);
                high = std::max(high, m->data[i][k]);
            }
            worst = std::max(worst, 20.0 * std::log10(high / low));
        }
        EXPECT_LT(worst, 0.3) << "mode " << mode;
    }
}

TEST(RazaraBodyEntry, ModesDiffer)
{
    Matrix normalRows = analyse(shared(), normal);
    Matrix fastRows = analyse(shared(), fast);
    Matrix lx1Rows = analyse(shared(), lx1);
    auto differs = [](const Matrix &a, const Matrix &b) {
        for (long k = 0; k < a->col; k++)
            if (std::fabs(a->data[500][k] - b->data[500][k]) > 1e-6 * a->data[500][k]) return true;
        return false;
    };
    EXPECT_TRUE(differs(normalRows, fastRows));
    EXPECT_TRUE(differs(normalRows, lx1Rows));
}

// Unvoiced frames (a track of 0) go through the unvoiced shaping, digital
// silence through every guard against dividing by zero, and so do the
// seconds of zeros after a voice, where the high-passes ring on: some 3 s
// on, the powers of their frames underflowed bin by bin, and the rows that
// followed were not numbers.
TEST(RazaraBodyEntry, SpeechAndSilenceGiveFiniteRows)
{
    const qvtest::SpeechLike speech = qvtest::speechLike(1.0);
    Input speechInput(125.0, samples);
    speechInput.waveform = vectorOf(speech.samples);
    for (long i = 0; i < speechInput.f0->length; i++)
        speechInput.f0->data[i] = speech.f0[std::min<size_t>(i / 5, speech.f0.size() - 1)];
    Input silence(125.0, 4000);
    std::fill_n(silence.waveform->data, silence.waveform->length, 0.0);
    std::fill_n(silence.f0->data, silence.f0->length, 0.0);
    // A quarter second of voice, then 3.5 s of zeros.
    Input trailing(125.0, 60000);
    std::fill(trailing.waveform->data + 4000, trailing.waveform->data + 60000, 0.0);
    std::fill(trailing.f0->data + 250, trailing.f0->data + trailing.f0->length, 0.0);
    for (const Input *in : {&speechInput, &silence, &trailing}) {
        for (Mode mode : {normal, fast, lx1}) {
            Matrix m = analyse(*in, mode);
            ASSERT_NE(m, nullptr);
            for (long i = 0; i < m->row; i++)
                for (long k = 0; k < m->col; k++)
                    ASSERT_TRUE(std::isfinite(m->data[i][k]) && m->data[i][k] >= 0.0) << mode << " " << i << " " << k;
        }
    }
}

// Percentages the callback sees after the frequency-smoothing loop.
std::vector<long> tail(const std::vector<long> &reported, long loopEnd)
{
    auto last = std::find(reported.rbegin(), reported.rend(), loopEnd);
    return last == reported.rend() ? std::vector<long>{} : std::vector<long>(last.base(), reported.end());
}

TEST(RazaraBodyEntry, ProgressSharesOfEachMode)
{
    const struct {
        Mode mode;
        double shift;
        long loopEnd;
        std::vector<long> steps; // before the reshaping's reports, if any
    } cases[] = {
        {normal, 1.0, 85, {87, 89}},
        {lx1, 1.0, 80, {85, 87, 89}},
        {lx1, 2.0, 80, {82, 84}}, // no time smoothing
        {fast, 1.0, 95, {100}},
    };
    for (const auto &c : cases) {
        Input grid(125.0, 4000); // a quarter second
        grid.f0 = filled(static_cast<long>(std::lround(4000 / (c.shift * fs / 1000.0))), 125.0);
        CallbackLog log(16);
        Diagnostics quiet(-1);
        Matrix m = analyse(grid, c.mode, c.shift, logCallback, &log);
        ASSERT_NE(m, nullptr);
        ASSERT_FALSE(log.reported.empty());
        EXPECT_EQ(log.reported.front(), 0);
        EXPECT_TRUE(std::is_sorted(log.reported.begin(), log.reported.end()));
        const std::vector<long> after = tail(log.reported, c.loopEnd);
        ASSERT_GE(after.size(), c.steps.size()) << c.mode;
        EXPECT_EQ(std::vector<long>(after.begin(), after.begin() + c.steps.size()), c.steps) << c.mode;
        if (c.mode != fast) {
            // The reshaping's 10 %, then 100.
            const long before = c.steps.back();
            EXPECT_EQ(after.back(), 100);
            EXPECT_EQ(after[after.size() - 2], before + 10);
            EXPECT_GT(after.size(), c.steps.size() + 2);
        }
    }
}

TEST(RazaraBodyEntry, LongShiftWarnsThreeTimes)
{
    Input in(125.0, 8000);
    in.f0 = filled(4000, 125.0);
    Diagnostics diagnostics(-1);
    Matrix m = analyse(in, lx1, 2.0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(diagnostics.text(), "velmorin analysis: frame shift must be small enough\n"
                                  "velmorin analysis: less than 1 ms is recommended\n"
                                  "velmorin analysis: temporal smoothing will be disabled\n");
}

qvBool cancelAtFirst(int, void *, void *data)
{
    ++*static_cast<int *>(data);
    return 0;
}

TEST(RazaraBodyEntry, CancelGivesNull)
{
    Input in(125.0, 4000);
    for (Mode mode : {normal, fast, lx1}) {
        int calls = 0;
        EXPECT_EQ(analyse(in, mode, shift, cancelAtFirst, &calls), nullptr);
        EXPECT_EQ(calls, 1);
    }
    // Cancelling in the loop, the unvoiced shaping or the reshaping frees
    // what was made (the sanitizer build checks for leaks).
    for (long stopAt : {40L, 87L, 94L, 100L}) {
        CallbackLog log(16);
        log.stopAt = stopAt;
        EXPECT_EQ(analyse(in, normal, shift, logCallback, &log), nullptr) << stopAt;
        EXPECT_EQ(log.reported.back(), stopAt);
    }
}

TEST(RazaraBodyEntry, MalformedInputIsRefused)
{
    const Input &in = shared();
    Vector empty(xdvalloc(0));
    const struct {
        qvDVector waveform, f0;
        double shift, frame, fs;
        const char *warning;
    } cases[] = {
        {in.waveform.get(), in.f0.get(), 0.0, frameLength, fs, "velmorin analysis: wrong parameter value\n"},
        {in.waveform.get(), in.f0.get(), -1.0, frameLength, fs, "velmorin analysis: wrong parameter value\n"},
        {in.waveform.get(), in.f0.get(), shift, 0.0, fs, "velmorin analysis: wrong parameter value\n"},
        {in.waveform.get(), in.f0.get(), shift, frameLength, 0.0, "velmorin analysis: wrong parameter value\n"},
        {in.waveform.get(), in.f0.get(), shift, frameLength, NAN, "velmorin analysis: wrong parameter value\n"},
        {empty.get(), in.f0.get(), shift, frameLength, fs, "velmorin analysis: empty waveform or F0 track\n"},
        {in.waveform.get(), empty.get(), shift, frameLength, fs, "velmorin analysis: empty waveform or F0 track\n"},
        {nullptr, in.f0.get(), shift, frameLength, fs, "velmorin analysis: empty waveform or F0 track\n"},
    };
    for (const auto &c : cases) {
        Diagnostics diagnostics(-1);
        EXPECT_EQ(xvelmorinBodyC03ma(c.waveform, c.f0, 1.4, 0.6, 0.2, 1.0, c.shift, c.frame, c.fs, fftl, 0, 0, nullptr,
                                     nullptr),
                  nullptr);
        EXPECT_EQ(diagnostics.text(), c.warning);
    }
}

// Samples in 16-bit range analysed at scale 0 or 32768 give the same rows
// as the same samples in +-1 at scale 1.0, times 32768.
TEST(RazaraBodyEntry, AmplitudeScalesAgree)
{
    Input unit(125.0, 4000);
    Input full(125.0, 4000);
    for (long i = 0; i < full.waveform->length; i++) full.waveform->data[i] *= 32768.0;
    Matrix reference = analyse(unit, normal, shift, nullptr, nullptr, 1.0);
    for (double scale : {0.0, 32768.0}) {
        Matrix m = analyse(full, normal, shift, nullptr, nullptr, scale);
        for (long i = 0; i < m->row; i++)
            for (long k = 0; k < m->col; k++)
                ASSERT_NEAR(m->data[i][k], 32768.0 * reference->data[i][k], 1e-9 * m->data[i][k]) << i << " " << k;
    }
}

// The rows kept in single precision are the double rows to float rounding
// in every mode (time smoothing, the unvoiced shaping and the cepstral
// reshaping included) on speech with unvoiced frames, at an amplitude scale
// that rescales the rows: each step rounds once, so the difference stays
// within a few parts in a million (first measured: 1.4e-6 at most).
TEST(RazaraBodyEntry, SinglePrecisionRowsAreTheDoubleRowsRounded)
{
    const qvtest::SpeechLike speech = qvtest::speechLike(1.0);
    Input in(125.0, samples);
    in.waveform = vectorOf(speech.samples);
    for (long i = 0; i < in.f0->length; i++) in.f0->data[i] = speech.f0[std::min<size_t>(i / 5, speech.f0.size() - 1)];
    for (Mode mode : {normal, fast, lx1}) {
        const velmorin::RazaraSpectrogramSettings settings{1.4, 0.6,   0.2,         mode == fast, mode == lx1,
                                                           1.0, shift, frameLength, fs,           fftl};
        qvSRand(11);
        Matrix rows(velmorin::razara::bodyC03ma(in.waveform.get(), in.f0.get(), settings, nullptr, nullptr));
        qvSRand(11);
        qv::OwnedMatrixOf<float> single(
            velmorin::razara::bodyC03maSingle(in.waveform.get(), in.f0.get(), settings, nullptr, nullptr));
        ASSERT_NE(rows, nullptr) << mode;
        ASSERT_NE(single, nullptr) << mode;
        ASSERT_EQ(single->row, rows->row);
        ASSERT_EQ(single->col, rows->col);
        double worst = 0.0;
        for (long i = 0; i < rows->row; i++) {
            for (long k = 0; k < rows->col; k++) {
                const double v = rows->data[i][k];
                worst = std::max(worst, std::fabs(static_cast<double>(single->data[i][k]) - v) / v);
            }
        }
        EXPECT_LT(worst, 1e-5) << "mode " << mode;
        EXPECT_GT(worst, 0.0) << "mode " << mode;
    }
}

} // namespace
