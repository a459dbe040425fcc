// Pictures of parameter files made by hand, where every value and so its
// place in the picture is known: an F0 track of 250 Hz in its middle second,
// a spectrogram loudest at 3 kHz, and aperiodicity as a spectrum or as
// sigmoid parameters.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "eval/picture/pictureAnalysis.h"
#include "eval/picture/pictureCells.h"
#include "eval/picture/pictureCommand.h"
#include "tests/picture/picture_test_util.h"
#include "tests/support/base_test_util.h"
#include "tests/support/unusable_vlf.h"

using namespace velmorinpicture;

namespace {

constexpr double fs = 16000.0, shiftMs = 5.0, f0ShiftMs = 10.0;
constexpr long frames = 400, bins = 257; // 2 s; an FFT of 512 points
constexpr double seconds = 2.0;
constexpr double f0 = 250.0;
// Bins 94 .. 98 (2.94 to 3.06 kHz) are 30 dB above the rest.
constexpr long loudBin = 96;

Values f0Track()
{
    Values track(static_cast<size_t>(frames * shiftMs / f0ShiftMs), 0.0);
    for (size_t i = 50; i < 150; i++) track[i] = f0; // 0.5 .. 1.5 s
    return track;
}

MatrixPtr loudAt3kHz()
{
    return makeMatrix(frames, bins, [](long, long j) { return std::abs(j - loudBin) <= 2 ? 1.0 : 1e-3; });
}

class ParameterFilePicture : public testing::Test {
protected:
    ScratchDir dir;
    const std::string vlf = dir / "made.vlf";

    Analysis load()
    {
        Analysis a;
        std::string error;
        EXPECT_TRUE(loadAnalysis(vlf, layoutFor(defaultWidth, defaultHeight).spectrogram.width, a, error)) << error;
        return a;
    }
};

TEST_F(ParameterFilePicture, ContourSpectrogramAndTitleFromTheFile)
{
    picturetest::writeParameterFile(vlf, fs, f0ShiftMs, f0Track(), shiftMs, loudAt3kHz());
    const Analysis a = load();
    EXPECT_EQ(a.name, "made.vlf");
    EXPECT_EQ(a.samplingFrequency, fs);
    EXPECT_DOUBLE_EQ(a.seconds, seconds);
    EXPECT_EQ(a.aperiodicity, nullptr);

    // The program draws it, by default beside its input, the contour in the
    // F0 strip over the default engine's F0 range.
    EXPECT_GT(a.f0Floor, 0.0);
    EXPECT_LT(a.f0Floor, f0);
    EXPECT_GT(a.f0Ceil, f0);
    const char *argv[] = {"-w", "700", "-ht", "500", vlf.c_str()};
    ASSERT_EQ(runPicture(5, argv), 0);
    const std::optional<picturetest::Png> png = picturetest::readPng(dir / "made.png");
    ASSERT_TRUE(png.has_value());
    const Layout layout = layoutFor(700, 500);
    const Rect &strip = layout.f0;
    const double rise = std::log(f0 / a.f0Floor) / std::log(a.f0Ceil / a.f0Floor);
    for (int x = columnAt(strip, 0.55, seconds); x <= columnAt(strip, 1.45, seconds); x++) {
        const std::optional<double> row = picturetest::contourRow(*png, strip, x);
        ASSERT_TRUE(row.has_value()) << "column " << x;
        // Row r's centre lies at r + 0.5.
        EXPECT_NEAR(*row + 0.5, strip.bottom() - strip.height * rise, 0.75) << "column " << x;
        // Nothing of the contour is drawn over the spectrogram.
        EXPECT_FALSE(picturetest::contourRow(*png, layout.spectrogram, x).has_value()) << "column " << x;
    }
    for (double unvoiced : {0.1, 0.4, 1.6, 1.9}) {
        const int x = columnAt(strip, unvoiced, seconds);
        EXPECT_FALSE(picturetest::contourRow(*png, strip, x).has_value()) << unvoiced << " s";
    }
    // The aperiodicity the file does not hold: its panel says so in dark
    // text on the background, where cells of nothing would all take the
    // colour of the floor.
    const Rect &lower = layout.aperiodicity;
    const uint32_t background =
        (backgroundColour & 0xFF) << 16 | (backgroundColour & 0xFF00) | (backgroundColour >> 16);
    const auto dark = [](uint32_t pixel) {
        return (pixel >> 16 & 0xFF) < 128 && (pixel >> 8 & 0xFF) < 128 && (pixel & 0xFF) < 128;
    };
    long blank = 0, textNearMiddle = 0;
    for (int y = lower.y; y < lower.bottom(); y++) {
        for (int x = lower.x; x < lower.right(); x++) {
            blank += png->at(x, y) == background;
            textNearMiddle += dark(png->at(x, y)) && std::abs(y - (lower.y + lower.height / 2)) < 10;
        }
    }
    EXPECT_GT(blank, static_cast<long>(lower.width) * lower.height * 9 / 10);
    EXPECT_GT(textNearMiddle, 20);
    EXPECT_LT(textNearMiddle, lower.width * 20 / 2);

    const Rect &panel = layout.spectrogram;

    // The loudest row lies at 3 kHz, and the rest 30 dB lower: 40 of the 70 dB shown.
    const Cells cells = spectrogramCells(a, panel.width, panel.height);
    const int loudRow = static_cast<int>(panel.height * (1.0 - 3000.0 / (fs / 2)));
    for (int c : {0, panel.width / 2, panel.width - 1}) {
        EXPECT_DOUBLE_EQ(cells.at(c, loudRow), 1.0) << "column " << c;
        EXPECT_NEAR(cells.at(c, panel.height - 1), 40.0 / 70.0, 1e-9) << "column " << c;
        EXPECT_NEAR(cells.at(c, 0), 40.0 / 70.0, 1e-9) << "column " << c;
    }
}

// A glide from 100 to 300 Hz, unvoiced in its middle: on the logarithmic
// axis the contour rises by the rows of log 3 over the log of the range, and
// the unvoiced frames are a gap.
TEST_F(ParameterFilePicture, GlideRisesByItsLogarithmicDistance)
{
    Values track(static_cast<size_t>(frames * shiftMs / f0ShiftMs));
    const double last = static_cast<double>(track.size() - 1);
    for (size_t i = 0; i < track.size(); i++) track[i] = 100.0 * std::pow(3.0, static_cast<double>(i) / last);
    for (size_t i = 90; i < 110; i++) track[i] = 0.0; // 0.9 .. 1.1 s
    picturetest::writeParameterFile(vlf, fs, f0ShiftMs, track, shiftMs, loudAt3kHz());
    const Analysis a = load();
    const F0Range range = f0Range(a);
    EXPECT_EQ(range.low, a.f0Floor);
    EXPECT_EQ(range.high, a.f0Ceil);

    const std::string png = dir / "glide.png";
    const char *argv[] = {"-o", png.c_str(), "-w", "900", "-ht", "600", vlf.c_str()};
    ASSERT_EQ(runPicture(7, argv), 0);
    const std::optional<picturetest::Png> picture = picturetest::readPng(png);
    ASSERT_TRUE(picture.has_value());
    const Rect &strip = layoutFor(900, 600).f0;
    const int first = strip.x + 2, lastColumn = strip.right() - 3;
    const std::optional<double> start = picturetest::contourRow(*picture, strip, first);
    const std::optional<double> end = picturetest::contourRow(*picture, strip, lastColumn);
    ASSERT_TRUE(start.has_value() && end.has_value());
    // The F0 of a column's middle frame, a few frames from the ends.
    const auto f0At = [&](int x) {
        const double frame = (x - strip.x + 0.5) / strip.width * static_cast<double>(track.size()) - 0.5;
        return 100.0 * std::pow(3.0, frame / last);
    };
    const double rows = strip.height * std::log(f0At(lastColumn) / f0At(first)) / std::log(range.high / range.low);
    EXPECT_NEAR(*start - *end, rows, 1.0);
    EXPECT_GT(rows, 0.2 * strip.height);
    for (double t : {0.92, 1.0, 1.08}) {
        EXPECT_FALSE(picturetest::contourRow(*picture, strip, columnAt(strip, t, seconds)).has_value()) << t << " s";
    }
}

TEST_F(ParameterFilePicture, AperiodicityAsSpectrumOrAsSigmoidParameters)
{
    // A spectrum: -20 dB below 4 kHz, 0 dB above.
    picturetest::writeParameterFile(vlf, fs, f0ShiftMs, f0Track(), shiftMs, loudAt3kHz(),
                                    makeMatrix(frames, bins, [](long, long j) { return j < 128 ? -20.0 : 0.0; }));
    Analysis a = load();
    Cells cells = aperiodicityCells(a, 300, 100);
    for (int c : {0, 150, 299}) {
        EXPECT_NEAR(cells.at(c, 99), 0.5, 1e-9); // -20 dB of the 40 shown
        EXPECT_NEAR(cells.at(c, 0), 1.0, 1e-9);
    }

    // Sigmoid parameters: aperiodicity rises with frequency.
    picturetest::writeParameterFile(vlf, fs, f0ShiftMs, f0Track(), shiftMs, loudAt3kHz(),
                                    makeMatrix(frames, 2, [](long, long j) { return j == 0 ? 2.0 : -20.0; }));
    a = load();
    EXPECT_EQ(a.aperiodicity->col, 2);
    cells = aperiodicityCells(a, 300, 100);
    for (int r = 1; r < 100; r++) EXPECT_GE(cells.at(150, r - 1), cells.at(150, r)) << "row " << r;
    EXPECT_LT(cells.at(150, 99), 0.25);
    EXPECT_GT(cells.at(150, 0), 0.9);
}

TEST_F(ParameterFilePicture, ExtremeValuesAreDrawnAtTheEndsOfTheirRanges)
{
    // The F0 track at the ends of what every program takes: below 0
    // (unvoiced) to half the rate.
    Values track = f0Track();
    track[60] = -1.0;
    track[61] = fs / 2.0;
    track[62] = 1e-300;
    picturetest::writeParameterFile(vlf, fs, f0ShiftMs, track, shiftMs,
                                    makeMatrix(frames, bins,
                                               [&](long i, long j) {
                                                   return i == 0 ? 0.0 : i == 1 ? 1e300 : j == 3 ? -1.0 : 1e-3;
                                               }),
                                    makeMatrix(frames, 2, [&](long, long j) { return j == 0 ? 1e300 : -1e300; }));
    const Analysis a = load();
    EXPECT_EQ(spectrogramCells(a, 400, 300).levels.size(), 400u * 300u);
    EXPECT_EQ(aperiodicityCells(a, 400, 100).levels.size(), 400u * 100u);
    const std::string png = dir / "odd.png";
    const char *argv[] = {"-o", png.c_str(), vlf.c_str()};
    EXPECT_EQ(runPicture(3, argv), 0);
    EXPECT_TRUE(picturetest::readPng(png).has_value());
}

// What the tool refuses, the picture refuses: a chunk of any kind holding a
// value that is not a finite number, one the reader cannot place, and
// per-frame chunks that do not cover the F0 track.
TEST(ParameterFileRefusal, FilesTheToolRefusesAreRefusedByName)
{
    ScratchDir dir;
    const std::string png = dir / "out.png";
    for (const testsupport::UnusableVlf &file : testsupport::writeUnusableVlfs(dir)) {
        SCOPED_TRACE(file.path);
        const char *argv[] = {"-o", png.c_str(), file.path.c_str()};
        testing::internal::CaptureStderr();
        const int status = runPicture(3, argv);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        EXPECT_NE(err.find("velmorinpicture: " + file.path + ": " + file.reason), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

} // namespace
