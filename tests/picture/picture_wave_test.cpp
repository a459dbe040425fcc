// The picture of a steady vowel of known F0, analysed from a WAV file by the
// default engine and written as a PNG file that is read back: the contour
// lies on the F0 strip's row of that F0 while the vowel sounds and nowhere
// in the near silence before it, and the vowel's low bands show as periodic.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "eval/picture/pictureAnalysis.h"
#include "eval/picture/pictureCells.h"
#include "eval/picture/pictureCommand.h"
#include "eval/picture/pictureDraw.h"
#include "eval/picture/picturePng.h"
#include "tests/picture/picture_test_util.h"
#include "tests/support/base_test_util.h"
#include "tests/support/speechLike.h"
#include "tests/support/vowelWav.h"

using namespace velmorinpicture;

// fontconfig keeps its caches for the life of the process; nothing of ours
// allocates through it.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

// 0.1 s of near silence, the vowel, 0.1 s of near silence.
constexpr double vowelSeconds = 0.6, totalSeconds = 0.8;
constexpr int width = 900, height = 1000;

class VowelPicture : public testing::TestWithParam<double> {};

TEST_P(VowelPicture, ContourLiesOnTheRowOfItsF0)
{
    const double f0 = GetParam();
    ScratchDir dir;
    const std::string wave = dir / "vowel.wav", png = dir / "vowel.png";
    testsupport::writeVowel(wave, f0, vowelSeconds);
    Analysis analysis;
    std::string error;
    ASSERT_TRUE(loadAnalysis(wave, layoutFor(width, height).spectrogram.width, analysis, error)) << error;
    EXPECT_EQ(analysis.name, "vowel.wav");
    EXPECT_EQ(analysis.samplingFrequency, 16000.0);
    EXPECT_NEAR(analysis.seconds, totalSeconds, 1e-9);
    const Layout layout = layoutFor(width, height);
    const Surface surface = drawPicture(analysis, layout);
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(writePng(surface.get(), png, error)) << error;

    const std::optional<picturetest::Png> picture = picturetest::readPng(png);
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->width, width);
    ASSERT_EQ(picture->height, height);
    // F0 rises logarithmically over the engine's configured F0 range from
    // the strip's bottom edge to its top edge; the contour's pixel rows are
    // centred there (row r's centre lies at r + 0.5).
    const Rect &strip = layout.f0, &panel = layout.spectrogram;
    const F0Range range = f0Range(analysis);
    EXPECT_EQ(range.low, analysis.f0Floor);
    EXPECT_EQ(range.high, analysis.f0Ceil);
    const double expected =
        strip.bottom() - strip.height * std::log(f0 / range.low) / std::log(range.high / range.low) - 0.5;
    for (int x = columnAt(strip, 0.25, totalSeconds); x <= columnAt(strip, 0.55, totalSeconds); x++) {
        const std::optional<double> row = picturetest::contourRow(*picture, strip, x);
        ASSERT_TRUE(row.has_value()) << "no contour at column " << x;
        EXPECT_NEAR(*row, expected, 1.5) << "column " << x << " (" << strip.height << " rows)";
    }
    for (int x = strip.x; x <= columnAt(strip, 0.06, totalSeconds); x++) {
        EXPECT_FALSE(picturetest::contourRow(*picture, strip, x).has_value()) << "contour in the silence, column " << x;
    }

    // Below 1 kHz the vowel is periodic, the near silence is not.
    const Cells ap = aperiodicityCells(analysis, panel.width, layout.aperiodicity.height);
    auto lowBandLevel = [&](double from, double to) {
        double sum = 0.0;
        int count = 0;
        for (int c = columnAt(panel, from, totalSeconds) - panel.x; c <= columnAt(panel, to, totalSeconds) - panel.x;
             c++) {
            for (int r = ap.rows * 7 / 8; r < ap.rows; r++, count++) sum += ap.at(c, r);
        }
        return sum / count;
    };
    EXPECT_LT(lowBandLevel(0.25, 0.55), lowBandLevel(0.01, 0.06) - 0.25);
}

INSTANTIATE_TEST_SUITE_P(F0, VowelPicture, testing::Values(120.0, 200.0, 310.0));

// The frame shift of a wave's analysis: the engine's own while a column of
// the picture takes at most 16 of its frames, else the least whole
// multiple of it that keeps to that, at most a second.
TEST(AnalysisShift, FollowsThePicturesWidthOnlyForLongWaves)
{
    const struct {
        double seconds;
        int columns;
        double shiftMs;
    } cases[] = {
        {1.0 / 16000.0, 756, 1.0}, {3.0, 756, 1.0},    {12.096, 756, 1.0}, {12.097, 756, 2.0},
        {120.0, 176, 43.0},        {120.0, 8048, 1.0}, {600.0, 756, 50.0}, {36000.0, 176, 1000.0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(analysisShiftMs(c.seconds, c.columns, 1.0), c.shiftMs) << c.seconds << " s, " << c.columns;
    }
    EXPECT_EQ(analysisShiftMs(600.0, 756, 5.0), 50.0);
}

// Two minutes at 16 kHz are drawn: analysed at the shift the picture's
// width asks for, the F0 contour spans the whole time axis.
TEST(LongWavePicture, TwoMinutesAreDrawnOverTheWholeAxis)
{
    ScratchDir dir;
    const std::string wave = dir / "long.wav", png = dir / "long.png";
    const qvtest::SpeechLike speech = qvtest::speechLike(120.0);
    ASSERT_EQ(
        dvwriteaudio(makeVector(speech.samples).get(), wave.c_str(), "output_wav", qvtest::speechRate, 16, 1, 1.0),
        static_cast<long>(speech.samples.size()));
    const Layout layout = layoutFor(minWidth, minHeight);
    Analysis analysis;
    std::string error;
    ASSERT_TRUE(loadAnalysis(wave, layout.f0.width, analysis, error)) << error;
    EXPECT_EQ(analysis.seconds, 120.0);
    EXPECT_EQ(analysis.spectrogramShiftMs, analysisShiftMs(120.0, layout.f0.width, 1.0));
    EXPECT_GT(analysis.spectrogramShiftMs, 1.0);
    EXPECT_LE(static_cast<double>(analysis.spectrogram->row), framesPerColumn * layout.f0.width + 1.0);
    EXPECT_EQ(analysis.f0->length, analysis.spectrogram->row);
    const Surface surface = drawPicture(analysis, layout);
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(writePng(surface.get(), png, error)) << error;
    const std::optional<picturetest::Png> picture = picturetest::readPng(png);
    ASSERT_TRUE(picture.has_value());
    // Voiced syllables every 250 ms: a contour in every tenth of the axis.
    const Rect &strip = layout.f0;
    for (int tenth = 0; tenth < 10; tenth++) {
        bool drawn = false;
        for (int x = strip.x + strip.width * tenth / 10; x < strip.x + strip.width * (tenth + 1) / 10; x++)
            drawn = drawn || picturetest::contourRow(*picture, strip, x).has_value();
        EXPECT_TRUE(drawn) << "no contour in tenth " << tenth;
    }
}

// A stereo wave: the first channel is drawn, with the tool's one-line
// warning in the program's name.
TEST(StereoPicture, FirstChannelIsDrawnWithTheToolsWarning)
{
    ScratchDir dir;
    const std::string wave = dir / "stereo.wav", png = dir / "stereo.png";
    const long frames = 4800; // 0.3 s at 16 kHz
    qv::OwnedDVector samples(xdvalloc(2 * frames));
    for (long i = 0; i < frames; i++) {
        samples->data[2 * i] = 0.3 * std::sin(2.0 * 3.141592653589793 * 200.0 * static_cast<double>(i) / 16000.0);
        samples->data[2 * i + 1] = 0.0;
    }
    ASSERT_EQ(dvwriteaudio(samples.get(), wave.c_str(), "output_wav", 16000.0, 16, 2, 1.0), 2 * frames);
    const char *argv[] = {"-o", png.c_str(), wave.c_str()};
    testing::internal::CaptureStderr();
    const int status = runPicture(3, argv);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << err;
    // Once, whatever the engine says of the wave besides.
    const std::string line =
        "velmorinpicture: " + wave + " has 2 channels; only the first (left) channel is analysed\n";
    EXPECT_EQ(err.find(line), 0u) << err;
    EXPECT_EQ(err.find("channels", line.size()), std::string::npos) << err;
    Analysis analysis;
    std::string error;
    ASSERT_TRUE(loadAnalysis(wave, layoutFor(width, height).spectrogram.width, analysis, error)) << error;
    EXPECT_NEAR(analysis.seconds, 0.3, 1e-9);
}

} // namespace
