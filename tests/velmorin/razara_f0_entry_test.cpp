// The first-generation F0 extraction as a whole: vowels and a glide of
// known F0, on grids finer than its candidates' columns too, digital
// silence, the amplitude scale, refused input, the running percentage and
// cancellation at every stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "razara_f0_test_util.h"
#include "tests/support/sineSweep.h"

using namespace razaratest;
using f0test::Set;
using f0test::Vector;
using f0test::vectorOf;

namespace {

struct Case {
    const char *name;
    std::function<double(double)> f0;
    double highest;
};

const Case cases[] = {
    {"vowel100", [](double) { return 100.0; }, 100.0},
    {"vowel150", [](double) { return 150.0; }, 150.0},
    {"vowel250", [](double) { return 250.0; }, 250.0},
    {"glide100to200", [](double t) { return 100.0 * std::pow(2.0, t / voicedSeconds); }, 200.0},
};

class HalvoKnownF0 : public testing::TestWithParam<Case> {};

} // namespace

TEST_P(HalvoKnownF0, VoicedFramesFollowTheF0AndSilenceIsUnvoiced)
{
    const Case &c = GetParam();
    Vector x = vectorOf(vowel(c.f0, c.highest));
    Set info(velmorin::halvo::extractF0(x.get(), settings(), nullptr, nullptr));
    ASSERT_NE(info, nullptr);
    const qvDVector f0 = info->vector[0];
    // Frames from the start of the signal, 1 ms apart; 30 ms around each
    // edge of the voicing belong to neither side.
    const double margin = 0.03;
    std::vector<double> errors;
    long silentChecked = 0;
    for (long k = 0; k < f0->length; k++) {
        const double t = static_cast<double>(k) / 1000.0;
        if (t < silence - margin || t > silence + voicedSeconds + margin) {
            EXPECT_EQ(f0->data[k], 0.0) << c.name << " frame " << k;
            silentChecked++;
        } else if (t > silence + margin && t < silence + voicedSeconds - margin) {
            const double truth = c.f0(t - silence);
            const double error = f0->data[k] / truth - 1.0;
            EXPECT_LT(std::abs(error), 0.01) << c.name << " frame " << k << ": " << f0->data[k] << " for " << truth;
            errors.push_back(error);
        }
    }
    EXPECT_GT(silentChecked, 300);
    ASSERT_GT(errors.size(), 900u);
    std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
    EXPECT_LT(std::abs(errors[errors.size() / 2]), 0.003) << c.name;
    // Reliability: 1 where unvoiced, above 0 where voiced.
    EXPECT_EQ(info->vector[1]->data[0], 1.0);
    EXPECT_GT(info->vector[1]->data[static_cast<long>((silence + 0.5) * 1000.0)], 0.0);
}

INSTANTIATE_TEST_SUITE_P(Vowels, HalvoKnownF0, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// The candidates lie on the columns of a decimated signal, a little over
// half a millisecond apart at 16 kHz for an F0 ceiling of 800 Hz and
// further for a lower ceiling. A grid finer than the columns keeps its
// frames' times all the same: the track covers the signal, and a glide read
// at k x shift follows its F0 throughout.
TEST(HalvoFrameGrid, FramesCloserThanTheCandidateColumnsKeepTheirTimes)
{
    const auto glide = [](double t) { return 100.0 * std::pow(2.0, t / voicedSeconds); };
    Vector x = vectorOf(vowel(glide, 200.0));
    const double signalMs = static_cast<double>(x->length) / fs * 1000.0;
    const struct {
        double shiftm, f0ceil;
    } grids[] = {{0.25, 800.0}, {1.0, 250.0}};
    for (const auto &grid : grids) {
        SCOPED_TRACE(testing::Message() << grid.shiftm << " ms up to " << grid.f0ceil << " Hz");
        velmorin::HalvoF0Settings s = settings();
        s.shiftm = grid.shiftm;
        s.f0ceil = grid.f0ceil;
        Set info(velmorin::halvo::extractF0(x.get(), s, nullptr, nullptr));
        ASSERT_NE(info, nullptr);
        const qvDVector f0 = info->vector[0];
        ASSERT_EQ(info->vector[1]->length, f0->length);
        EXPECT_NEAR(static_cast<double>(f0->length) * grid.shiftm, signalMs, 3.0);
        std::vector<double> errors;
        for (long k = 0; k < f0->length; k++) {
            const double t = static_cast<double>(k) * grid.shiftm / 1000.0 - silence;
            if (t > 0.03 && t < voicedSeconds - 0.03) errors.push_back(std::abs(f0->data[k] / glide(t) - 1.0));
        }
        ASSERT_GT(static_cast<double>(errors.size()) * grid.shiftm, 900.0);
        std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
        EXPECT_LT(errors[errors.size() / 2], 0.005);
    }
}

namespace {

Vector steadyVowel()
{
    return vectorOf(vowel([](double) { return 150.0; }, 150.0));
}

Set extract(qvDVector x, const velmorin::HalvoF0Settings &s, Recorder *recorder = nullptr)
{
    qvSRand(7);
    return Set(velmorin::halvo::extractF0(x, s, recorder != nullptr ? Recorder::callback : nullptr, recorder));
}

void expectSameSets(qvDVectors a, qvDVectors b)
{
    ASSERT_EQ(a->num_vector, b->num_vector);
    for (long m = 0; m < a->num_vector; m++) {
        ASSERT_EQ(a->vector[m]->length, b->vector[m]->length);
        for (long i = 0; i < a->vector[m]->length; i++) EXPECT_EQ(a->vector[m]->data[i], b->vector[m]->data[i]);
    }
}

} // namespace

TEST(HalvoEntry, DigitalSilenceIsUnvoicedEverywhere)
{
    Vector x = steadyVowel();
    Set voiced = extract(x.get(), settings());
    ASSERT_NE(voiced, nullptr);
    std::fill_n(x->data, x->length, 0.0);
    for (qvBool flags : {QV_FALSE, QV_TRUE}) {
        velmorin::HalvoF0Settings s = settings();
        s.f0VarFlag = flags;
        Recorder recorder;
        Set info = extract(x.get(), s, &recorder);
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->vector[0]->length, voiced->vector[0]->length);
        for (long k = 0; k < info->vector[0]->length; k++) {
            ASSERT_EQ(info->vector[0]->data[k], 0.0) << k;
            ASSERT_EQ(info->vector[1]->data[k], 1.0) << k;
        }
        EXPECT_EQ(recorder.percents.back(), 100);
    }
}

// A sine sweeping from 50 Hz to 4 kHz in a second, the first test signal
// of an audio path: the F0 it is voiced at stays within the range asked
// for. The refinement read F0s of 8 Hz and below 0 off frames where the
// tracker followed the sweep out of the range, and some 700 Hz under a
// ceiling of 650; such frames are unvoiced, with or without the flags.
TEST(HalvoEntry, NoFrameIsVoicedOutsideTheRange)
{
    Vector x = vectorOf(qvtest::sineSweep(qvtest::Sweep::exponential, 50.0, 4000.0, 1.0, fs, 0.3));
    const struct {
        double floor, ceiling;
        qvBool flags;
    } ranges[] = {{32.0, 650.0, QV_FALSE}, {40.0, 800.0, QV_TRUE}};
    for (const auto &r : ranges) {
        SCOPED_TRACE(testing::Message() << r.floor << " to " << r.ceiling << " Hz");
        velmorin::HalvoF0Settings s = settings();
        s.f0floor = r.floor;
        s.f0ceil = r.ceiling;
        s.f0VarFlag = r.flags;
        Set info = extract(x.get(), s);
        ASSERT_NE(info, nullptr);
        long voiced = 0;
        for (long k = 0; k < info->vector[0]->length; k++) {
            const double f0 = info->vector[0]->data[k];
            if (f0 == 0.0) {
                EXPECT_EQ(info->vector[1]->data[k], 1.0) << k;
                continue;
            }
            voiced++;
            EXPECT_GE(f0, r.floor) << k;
            EXPECT_LE(f0, r.ceiling) << k;
        }
        EXPECT_GT(voiced, 300);
    }
}

// A signal shorter than two of the candidates' columns (ten samples at 16
// kHz) has no phase to follow: its one frame is unvoiced.
TEST(HalvoEntry, ASignalOfAFewSamplesIsOneUnvoicedFrame)
{
    for (long samples : {1L, 2L, 5L, 9L, 10L}) {
        Vector x = vectorOf(std::vector<double>(static_cast<size_t>(samples), 0.25));
        x->data[0] = -0.5;
        Set info = extract(x.get(), settings());
        ASSERT_NE(info, nullptr) << samples;
        ASSERT_EQ(info->vector[0]->length, 1) << samples;
        EXPECT_EQ(info->vector[0]->data[0], 0.0) << samples;
        EXPECT_EQ(info->vector[1]->data[0], 1.0) << samples;
    }
}

TEST(HalvoEntry, AmplitudeScaleBringsSamplesToTheSixteenBitRange)
{
    Vector unit = steadyVowel();
    Vector sixteen(xdvalloc(unit->length));
    for (long i = 0; i < unit->length; i++) sixteen->data[i] = unit->data[i] * 32768.0;
    Set reference = extract(unit.get(), settings());
    ASSERT_NE(reference, nullptr);
    for (double scale : {0.0, 32768.0}) {
        velmorin::HalvoF0Settings s = settings();
        s.amplitudeScale = scale;
        Set info = extract(sixteen.get(), s);
        ASSERT_NE(info, nullptr);
        expectSameSets(reference.get(), info.get());
    }
    // The positional form is the settings' adapter.
    qvSRand(7);
    Set positional(xvelmorinHalvo(sixteen.get(), 32768.0, 40.0, 800.0, 1.0, fs, 1024, 0, 0, nullptr, nullptr));
    ASSERT_NE(positional, nullptr);
    expectSameSets(reference.get(), positional.get());
}

TEST(HalvoEntry, FlagsReplaceTheReliability)
{
    Vector x = steadyVowel();
    velmorin::HalvoF0Settings s = settings();
    s.f0VarFlag = QV_TRUE;
    Set info = extract(x.get(), s);
    ASSERT_NE(info, nullptr);
    const long silent = 50, voiced = static_cast<long>((silence + 0.5) * 1000.0);
    EXPECT_EQ(info->vector[1]->data[silent], 1.0);
    EXPECT_GT(info->vector[0]->data[voiced], 0.0);
    EXPECT_EQ(info->vector[1]->data[voiced], 0.0);
}

TEST(HalvoEntry, RefusesInputItCannotAnalyse)
{
    Vector x = steadyVowel();
    Vector empty(xdvalloc(0));
    struct Refused {
        const char *what;
        std::function<void(velmorin::HalvoF0Settings &)> change;
        const char *message;
        qvDVector input;
    };
    const Refused refused[] = {
        {"3 kHz input", [](auto &s) { s.fs = 3000.0; }, "below six times the F0 ceiling", x.get()},
        {"no floor", [](auto &s) { s.f0floor = 0.0; }, "wrong F0 range", x.get()},
        {"inverted range", [](auto &s) { s.f0ceil = 30.0; }, "wrong F0 range", x.get()},
        {"empty range", [](auto &s) { s.f0ceil = s.f0floor; }, "wrong F0 range", x.get()},
        {"no shift", [](auto &s) { s.shiftm = 0.0; }, "must be positive", x.get()},
        {"negative rate", [](auto &s) { s.fs = -16000.0; }, "must be positive", x.get()},
        {"no FFT length", [](auto &s) { s.fftl = 0; }, "must be positive", x.get()},
        {"narrow range", [](auto &s) { s.f0ceil = 41.0; }, "too narrow", x.get()},
        {"empty signal", [](auto &) {}, "no waveform", empty.get()},
    };
    for (const Refused &r : refused) {
        f0test::Printed printed;
        velmorin::HalvoF0Settings s = settings();
        r.change(s);
        Recorder recorder;
        EXPECT_EQ(extract(r.input, s, &recorder), nullptr) << r.what;
        EXPECT_TRUE(printed.contains(r.message)) << r.what << ": " << printed.text();
        EXPECT_TRUE(recorder.percents.empty()) << r.what;
    }
}

TEST(HalvoEntry, PercentagesRiseThroughTheStageBudgets)
{
    Vector x = steadyVowel();
    Recorder recorder;
    ASSERT_NE(extract(x.get(), settings(), &recorder), nullptr);
    const std::vector<int> &p = recorder.percents;
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front(), 0);
    EXPECT_EQ(p.back(), 100);
    EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
    // Candidates end at 45, the power contours at 48, the tracker at 51;
    // the refinement starts with its first 2.
    for (int mark : {3, 37, 41, 45, 46, 47, 48, 51, 53, 73, 99}) {
        EXPECT_NE(std::find(p.begin(), p.end(), mark), p.end()) << mark;
    }
    const auto firstOf = [&](int v) { return std::find(p.begin(), p.end(), v) - p.begin(); };
    EXPECT_EQ(p[firstOf(46) - 1], 45);
    EXPECT_EQ(p[firstOf(53) - 1], 51);
}

TEST(HalvoEntry, CancelAtTheFirstReportOfEachStageFreesEverything)
{
    // The silence and half the vowel: every stage runs, in half the time.
    Vector whole = steadyVowel();
    Vector x(xdvalloc(static_cast<long>(0.7 * fs)));
    std::copy_n(whole->data, x->length, x->data);
    Recorder full;
    ASSERT_NE(extract(x.get(), settings(), &full), nullptr);
    const std::vector<int> &p = full.percents;
    const auto firstOf = [&](int v) { return static_cast<long>(std::find(p.begin(), p.end(), v) - p.begin()); };
    const long rows = 1024 / 2 + 1;
    const struct {
        const char *stage;
        long index;
    } stages[] = {
        {"start", 0},
        {"candidates", firstOf(3)},
        {"wavelet bank", firstOf(3) + 1},
        {"map smoothing", firstOf(31) + 1},
        {"fixed points", firstOf(37) + 1},
        {"candidate frames", firstOf(41) + 1},
        {"power", firstOf(46)},
        {"tracking", firstOf(48) + 1},
        {"refinement", firstOf(53)},
        {"refinement frames", firstOf(53) + 1},
        {"noise smoothing", firstOf(73) + 1},
        {"frequency smoothing", firstOf(73) + 1 + rows},
        {"estimate", firstOf(99)},
        {"end", static_cast<long>(p.size()) - 1},
    };
    for (const auto &stage : stages) {
        ASSERT_LT(stage.index, static_cast<long>(p.size())) << stage.stage;
        Recorder recorder;
        recorder.refuse = stage.index;
        EXPECT_EQ(extract(x.get(), settings(), &recorder), nullptr) << stage.stage;
        // The stages after a refusal are skipped; only the final 100 is
        // still reported (not after a refused first report).
        const bool final = stage.index > 0 && stage.index + 1 < static_cast<long>(p.size());
        EXPECT_EQ(static_cast<long>(recorder.percents.size()), stage.index + (final ? 2 : 1)) << stage.stage;
        EXPECT_EQ(recorder.percents.back(), stage.index == 0 ? 0 : 100) << stage.stage;
    }
}
