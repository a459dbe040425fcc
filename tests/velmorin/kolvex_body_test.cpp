// Second-generation spectrogram entry points, defaults and FFT-length rules.
#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"

using namespace kolvextest;

namespace {

// At 16 kHz a shift of 5 ms is 80 samples, so 50 frames take 4000 samples.
constexpr double fs = 16000.0;
constexpr double shift = 5.0; // ms
constexpr long frames = 50;

struct Defaults {
    double lower, compensation, kevraniCoefficient, exponent, cfb;
    qvBool dcRemoval, kevrani;
};

// Asks the library for the defaults of a version, so the analyses below run with the same settings
// that the defaults test pins.
Defaults defaultsOf(long version)
{
    Defaults d{};
    tbGetKolvexDefaultParamsGen9(&d.lower, &d.compensation, &d.kevraniCoefficient, &d.exponent, &d.cfb, &d.dcRemoval,
                                 &d.kevrani, version);
    return d;
}

// Each Input owns its waveform and F0 track, so a test can overwrite samples or single frames
// without touching another Input.
struct Input {
    Vector waveform = vectorOf(voicedSignal(120.0, fs, frames * 80));
    Vector f0 = filled(frames, 120.0);
};

// Runs a region analysis with a version's defaults. A start and count of 0 cover all frames. The
// 2048 passed as FFT length does not set the width of the result: the defaults lead to 1024, hence
// 513 columns. A refused analysis comes back as a null Matrix.
Matrix analyse(Input &in, long version, long start = 0, long count = 0, qvBool power = 0,
               qvVelmorinCallbackFunc callback = nullptr, void *data = nullptr)
{
    const Defaults d = defaultsOf(version);
    return Matrix(xvelmorinKolvexBodyRegionGen9(nullptr, nullptr, in.waveform.get(), in.f0.get(), start, count, d.lower,
                                                d.compensation, d.kevraniCoefficient, d.exponent, d.cfb, shift, fs,
                                                2048, d.dcRemoval, 1, d.kevrani, power, version, callback, data));
}

std::vector<double> row(const Matrix &m, long r) { return std::vector<double>(m->data[r], m->data[r] + m->col); }

// Compares count rows from different starting rows, so a region can be held against its place in
// the whole. ASSERT_DOUBLE_EQ allows four units in the last place, so both sides must have gone
// through practically the same arithmetic.
void expectSameRows(const Matrix &a, long aFirst, const Matrix &b, long bFirst, long count)
{
    ASSERT_EQ(a->col, b->col);
    for (long r = 0; r < count; r++) {
        for (long c = 0; c < a->col; c++) {
            ASSERT_DOUBLE_EQ(a->data[aFirst + r][c], b->data[bFirst + r][c]) << "row " << r << " column " << c;
        }
    }
}

struct Progress {
    std::vector<long> reported;
    // No reported percentage equals -1, so the default lets the analysis run to its end.
    long stopAt = -1; // the percentage whose report answers false
    int type = 0;
};

// The percentage travels in the pointer value of arg itself, so arg must be cast and not
// dereferenced; data is the test's Progress. Returning 0 asks the analysis to stop, after the
// report has been recorded.
qvBool recordProgress(int type, void *arg, void *data)
{
    auto *progress = static_cast<Progress *>(data);
    progress->type = type;
    const long percent = static_cast<long>(reinterpret_cast<intptr_t>(arg));
    progress->reported.push_back(percent);
    return percent != progress->stopAt;
}

} // namespace

TEST(KolvexSpectrogramDefaults, FollowTheVersionId)
{
    struct Case {
        long version;
        double lower, compensation, exponent, cfb;
        qvBool dcRemoval, kevrani;
    };
    // Version 8 has a set of its own, 9 and 1001 share one, and from 1002 on only the last flag
    // changes.
    const Case cases[] = {
        {8, 70.0, -0.2, 1.0, 1.2, 0, 0},
        {9, 40.0, -0.315669, 1.0 / 6.0, 2.5, 1, 0},
        {1001, 40.0, -0.315669, 1.0 / 6.0, 2.5, 1, 0},
        {1002, 40.0, -0.315669, 1.0 / 6.0, 2.5, 1, 1},
        {1004, 40.0, -0.315669, 1.0 / 6.0, 2.5, 1, 1},
    };
    for (const Case &c : cases) {
        const Defaults d = defaultsOf(c.version);
        EXPECT_EQ(d.lower, c.lower) << c.version;
        EXPECT_EQ(d.compensation, c.compensation) << c.version;
        // The coefficient is the same for these versions, even where the kevrani flag is 0.
        EXPECT_EQ(d.kevraniCoefficient, -0.09) << c.version;
        EXPECT_EQ(d.exponent, c.exponent) << c.version;
        EXPECT_EQ(d.cfb, c.cfb) << c.version;
        EXPECT_EQ(d.dcRemoval, c.dcRemoval) << c.version;
        EXPECT_EQ(d.kevrani, c.kevrani) << c.version;
    }
    double lower = 0, compensation = 0, cfb = 0;
    // Starts at a value that is not expected, so the 0 below must have been written by the call.
    qvBool flag = 7;
    tbGetKolvexDefaultParams(&lower, &compensation, &cfb, &flag);
    EXPECT_EQ(lower, 70.0);
    EXPECT_EQ(compensation, -0.2);
    EXPECT_EQ(cfb, 1.2);
    EXPECT_EQ(flag, 0);
    // Each output is optional; these calls only have to return without writing through a null
    // pointer.
    tbGetKolvexDefaultParamsGen9(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 9);
    tbGetKolvexDefaultParams(nullptr, nullptr, nullptr, nullptr);
}

TEST(KolvexSpectrogramDefaults, FFTOrdersFitTheLongestSegment)
{
    // The debug level is raised before the calls because the line searched for at the end is
    // printed while they run.
    Diagnostics diagnostics(50);
    struct Case {
        double lower, cfb, rate;
        long version;
        long order;
    };
    // The segment is cfb * rate / lower, plus 1: for the first row 1.2 * 16000 / 70 + 1 = 275.3.
    // Version 8 then adds 1 to the logarithm, 8.1 + 1 rounding up to 10, which doubles the FFT
    // length against the rule of 9 and 1004.
    const Case cases[] = {
        {70.0, 1.2, 16000.0, 8, 10},                                 // ceil(log2(275.3) + 1)
        {40.0, 2.5, 16000.0, 9, 10},                                 // ceil(log2(1001))
        {40.0, 2.5, 16000.0, 1004, 10}, {40.0, 2.5, 44100.0, 9, 12}, // ceil(log2(2757.25))
        {50.0, 2.0, 16000.0, 8, 11},                                 // ceil(log2(641) + 1)
        {0.0, 2.5, 16000.0, 9, 0},                                   // no segment length: no FFT order
    };
    for (const Case &c : cases) {
        // The 4096 has no effect on the order; it only shows up in the debug line.
        EXPECT_EQ(tbGetKolvexFFTPow2Gen9(c.lower, c.cfb, c.rate, 4096, c.version), c.order)
            << c.lower << " " << c.version;
    }
    // The same 275.3 samples as in the first row, without the extra 1: 8.1 rounds up to 9. The
    // Gen8 form on the next line keeps it, so 1001 samples give 9.97 + 1, rounded up to 11.
    EXPECT_EQ(tbGetKolvexFFTPow2Plain(70.0, 1.2, 16000.0, 0), 9);
    EXPECT_EQ(tbGetKolvexFFTPow2Gen8(40.0, 2.5, 16000.0, 0), 11);
    EXPECT_NE(
        diagnostics.text().find(
            "tbGetKolvexFFTPow2Gen9: lowerF0Limit = 40.000000, correctionForBlackman = 2.500000, fs = 16000.000000, "
            "fftl = 4096\n"),
        std::string::npos);
}

TEST(KolvexSpectrogramDefaults, FFTLengthIsTwoToTheOrderOrNone)
{
    // 2^ceil(log2(1333.3 + 1)) at a lower limit of 30 Hz, 2^ceil(log2(3001)) at
    // 48 kHz, whatever fftl is asked.
    EXPECT_EQ(tbGetKolvexFFTLength(30.0, 2.5, 16000.0, 1024, 1004), 2048);
    EXPECT_EQ(tbGetKolvexFFTLength(40.0, 2.5, 48000.0, 0, 9), 4096);
    EXPECT_EQ(tbGetKolvexFFTLength(70.0, 1.2, 8000.0, 4096, 8), 512); // ceil(log2(138.1) + 1)
    // No segment length, or one beyond any FFT.
    EXPECT_EQ(tbGetKolvexFFTLength(0.0, 2.5, 16000.0, 1024, 9), 0);
    // The segment would be 4e304 samples, an order of about 1012. Two to that power fits no long,
    // so the answer is 0 rather than an overflowed length.
    EXPECT_EQ(tbGetKolvexFFTLength(1e-300, 2.5, 16000.0, 1024, 9), 0);
}

TEST(KolvexSpectrogram, EveryVersionGivesFramesByHalfTheFFTLengthPlusOne)
{
    // A 1 kHz tone peaks at bin 64 of 1024 in every frame.
    Input in;
    // Only the waveform is replaced; the F0 track stays at 120 Hz. Bins are 16000 / 1024 = 15.625
    // Hz apart, which puts 1000 Hz at bin 64.
    for (long i = 0; i < in.waveform->length; i++)
        in.waveform->data[i] = std::sin(2.0 * std::numbers::pi * 1000.0 * i / fs);
    for (long version : {8L, 9L, 1002L, 1004L}) {
        Matrix m = analyse(in, version);
        ASSERT_NE(m, nullptr) << version;
        EXPECT_EQ(m->row, frames) << version;
        EXPECT_EQ(m->col, 513) << version;
        for (long r = 0; r < m->row; r++) {
            const std::vector<double> values = row(m, r);
            // Infinity would pass v > 0, so finiteness is tested as well. A NaN would also make
            // the max_element search below meaningless.
            for (double v : values) ASSERT_TRUE(std::isfinite(v) && v > 0.0) << version << " row " << r;
            const long peak = std::max_element(values.begin(), values.end()) - values.begin();
            EXPECT_NEAR(peak, 64, 1) << version << " row " << r;
        }
    }
}

TEST(KolvexSpectrogram, ARegionIsTheSameFramesOfTheWholeAnalysis)
{
    Input in;
    for (long version : {8L, 1004L}) {
        Matrix whole = analyse(in, version);
        // Rows 0 to 4 of the region are frames 10 to 14 of the whole. They match only if frames at
        // the region's edges still see the samples around them.
        Matrix region = analyse(in, version, 10, 5);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->row, 5);
        expectSameRows(region, 0, whole, 10, 5);

        Matrix toTheEnd = analyse(in, version, 45, 10); // past the end: cut to 5 frames
        ASSERT_NE(toTheEnd, nullptr);
        EXPECT_EQ(toTheEnd->row, 5);
        expectSameRows(toTheEnd, 0, whole, 45, 5);
        // A count of 0 means up to the end: 50 - 47 = 3 frames.
        Matrix rest = analyse(in, version, 47, 0);
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(rest->row, 3);

        // Valid starts run from 0 to 49. A start at the frame count or below 0 gives null, unlike
        // a count that is too long, which is cut.
        EXPECT_EQ(analyse(in, version, frames, 1), nullptr);
        EXPECT_EQ(analyse(in, version, -1, 1), nullptr);
    }
}

TEST(KolvexSpectrogram, UnvoicedFramesAreAnalysedAt300Hz)
{
    // The two inputs differ in frames 7 and 8 only: one asks for 300 Hz outright, the other has 0
    // and -1 there. Frames 5 to 9 are compared, so voiced neighbours are covered too.
    Input voiced, unvoiced;
    voiced.f0->data[7] = 300.0;
    unvoiced.f0->data[7] = 0.0;
    unvoiced.f0->data[8] = -1.0;
    voiced.f0->data[8] = 300.0;
    for (long version : {8L, 9L}) {
        Matrix a = analyse(voiced, version, 5, 5), b = analyse(unvoiced, version, 5, 5);
        expectSameRows(a, 0, b, 0, 5);
    }
}

TEST(KolvexSpectrogram, ThePowerFlagGivesSquaresOfTheAmplitudes)
{
    Input in;
    Matrix amplitude = analyse(in, 9, 20, 3, 0);
    Matrix power = analyse(in, 9, 20, 3, 1);
    for (long r = 0; r < 3; r++) {
        for (long c = 0; c < 513; c++) {
            const double a = amplitude->data[r][c];
            // The tolerance scales with the square itself, since a fixed one could be too loose
            // for weak bins and too strict for strong ones.
            ASSERT_NEAR(power->data[r][c], a * a, 1e-12 * a * a) << r << " " << c;
        }
    }
}

TEST(KolvexSpectrogram, ReportsProgressAndStopsWhenTheCallbackSaysSo)
{
    Input in;
    Progress all;
    Matrix m = analyse(in, 9, 0, 20, 0, recordProgress, &all);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(all.type, 16);
    // Twenty frames give one report each, 0, 5, 10 up to 95, and a closing 100 makes 21.
    ASSERT_EQ(all.reported.size(), 21u);
    for (long i = 0; i < 20; i++) EXPECT_EQ(all.reported[i], i * 100 / 20);
    EXPECT_EQ(all.reported.back(), 100);

    // Covers a stop at the first report, halfway and at the closing one. Even a refusal at 100
    // discards the result, and the last recorded value shows that no report follows a refusal.
    for (long stop : {0L, 50L, 100L}) {
        Progress stopping;
        stopping.stopAt = stop;
        EXPECT_EQ(analyse(in, 9, 0, 20, 0, recordProgress, &stopping), nullptr) << stop;
        EXPECT_EQ(stopping.reported.back(), stop);
    }
}

TEST(KolvexSpectrogram, DefaultFormsAreTheGeneralFormWithTheirFixedSettings)
{
    Input in;
    const Defaults d9 = defaultsOf(9);
    // The default form has no parameter for the coefficient, the exponent or the version, so the
    // general call spells them out as -0.09, 1/6 and 9 to match it.
    Matrix general9(xvelmorinKolvexBodyGen9Ex(nullptr, nullptr, in.waveform.get(), in.f0.get(), d9.lower,
                                              d9.compensation, -0.09, 1.0 / 6.0, d9.cfb, shift, fs, 1024, 1, 1, 1, 0, 9,
                                              nullptr, nullptr));
    Matrix default9(xvelmorinKolvexBodyGen9Default(in.waveform.get(), in.f0.get(), d9.lower, d9.compensation, d9.cfb,
                                                   shift, fs, 1024, 1, 0, nullptr, nullptr));
    Matrix region9(xvelmorinKolvexBodyRegionGen9Default(in.waveform.get(), in.f0.get(), 30, 4, d9.lower,
                                                        d9.compensation, d9.cfb, shift, fs, 1024, 1, 0, nullptr,
                                                        nullptr));
    ASSERT_NE(general9, nullptr);
    ASSERT_EQ(default9->row, frames);
    expectSameRows(default9, 0, general9, 0, frames);
    expectSameRows(region9, 0, general9, 30, 4);

    const Defaults d8 = defaultsOf(8);
    // The same comparison for version 8, where the exponent to spell out is 1.
    Matrix general8(xvelmorinKolvexBodyGen9Ex(nullptr, nullptr, in.waveform.get(), in.f0.get(), d8.lower,
                                              d8.compensation, -0.09, 1.0, d8.cfb, shift, fs, 1024, 0, 0, 0, 1, 8,
                                              nullptr, nullptr));
    Matrix default8(xvelmorinKolvexBodyGen8Default(in.waveform.get(), in.f0.get(), d8.lower, d8.compensation, d8.cfb,
                                                   shift, fs, 1024, 0, 0, 1, nullptr, nullptr));
    Matrix region8(xvelmorinKolvexBodyRegionGen8Default(in.waveform.get(), in.f0.get(), 3, 2, d8.lower, d8.compensation,
                                                        d8.cfb, shift, fs, 1024, 0, 0, 1, nullptr, nullptr));
    ASSERT_NE(general8, nullptr);
    ASSERT_EQ(default8->row, frames);
    expectSameRows(default8, 0, general8, 0, frames);
    expectSameRows(region8, 0, general8, 3, 2);
}

TEST(KolvexSpectrogram, AnFFTThatCannotBeMadeGivesNothing)
{
    Input in;
    Diagnostics diagnostics(-1);
    // A lower limit of 0 leaves no segment length and so no FFT length, which makes the FFT setup
    // fail with the message checked below.
    Matrix m(xvelmorinKolvexBodyGen9Ex(nullptr, nullptr, in.waveform.get(), in.f0.get(), 0.0, 0.0, -0.09, 1.0, 2.5,
                                       shift, fs, 1024, 1, 1, 0, 0, 9, nullptr, nullptr));
    EXPECT_EQ(m, nullptr);
    EXPECT_NE(diagnostics.text().find("velmorin analysis: cannot initialize FFT.\n"), std::string::npos);
    // The lower limit is a usable 40 here, so the null comes from the missing waveform.
    EXPECT_EQ(xvelmorinKolvexBodyGen9Ex(nullptr, nullptr, nullptr, in.f0.get(), 40.0, 0.0, -0.09, 1.0, 2.5, shift, fs,
                                        1024, 1, 1, 0, 0, 9, nullptr, nullptr),
              nullptr);
}
