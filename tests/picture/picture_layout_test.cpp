// The mapping of frames and bins onto pixels, and the axis steps.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "eval/picture/pictureCells.h"
#include "eval/picture/pictureLayout.h"
#include "tests/support/vlf_test_util.h"

using velmorinpicture::cellSpan;
using velmorinpicture::Span;

// A span is half open: first is included and last is not, and equal ends mean the cell shows
// nothing.
TEST(PictureCells, EachCellTakesItsFramesOrTheNearestOne)
{
    struct Case {
        const char *what;
        long count;
        double step, extent;
        int index, cells;
        Span expected;
    };
    // In the first case a cell is 0.03996 wide, so cell 2 runs from 0.07992 to 0.11988 and holds
    // frames 8 to 11. In the first sparse case no frame falls in cell 5 (0.20 to 0.24), and its
    // middle, 0.22, is nearest to frame 0; cell 15 has its middle at 0.62 and takes frame 1.
    const Case cases[] = {
        {"dense: four frames a cell", 400, 0.01, 3.996, 2, 100, {8, 12}},
        {"dense: the first cell starts at frame 0", 400, 0.01, 3.996, 0, 100, {0, 4}},
        {"the last cell holds the frame at the extent", 401, 0.01, 4.0, 29, 30, {387, 401}},
        {"the top row holds the Nyquist bin", 513, 8000.0 / 512, 8000.0, 399, 400, {511, 513}},
        {"sparse: the frame nearest the cell's middle", 5, 1.0, 4.0, 5, 100, {0, 1}},
        {"sparse: rounding to the next frame", 5, 1.0, 4.0, 15, 100, {1, 2}},
        {"the last sample stands until count x step", 5, 1.0, 5.0, 99, 100, {4, 5}},
        {"a track shorter than the axis has nothing at the end", 100, 0.01, 4.0, 99, 100, {0, 0}},
        {"bins: DC .. Nyquist over two rows", 5, 2000.0, 8000.0, 1, 2, {2, 5}},
        {"no samples", 0, 0.01, 4.0, 0, 10, {0, 0}},
        {"an extent of nothing", 10, 0.01, 0.0, 0, 10, {0, 0}},
        {"a step past any extent", 10, 1e300, 4.0, 3, 10, {0, 1}},
    };
    for (const Case &c : cases) {
        const Span span = cellSpan(c.count, c.step, c.extent, c.index, c.cells);
        EXPECT_EQ(span.first, c.expected.first) << c.what;
        EXPECT_EQ(span.last, c.expected.last) << c.what;
    }
}

TEST(PictureCells, CellsOfOneAxisCoverEverySampleOnce)
{
    // 1000 samples over 333 cells puts about three in each; the other two pairs have more cells
    // than samples, so neighbouring cells share one.
    for (const auto &[count, cells] : {std::pair{1000L, 333}, std::pair{257L, 440}, std::pair{3L, 7}}) {
        const double step = 0.001, extent = static_cast<double>(count - 1) * step;
        std::vector<int> hits(static_cast<size_t>(count));
        Span previous;
        for (int i = 0; i < cells; i++) {
            const Span span = cellSpan(count, step, extent, i, cells);
            // Only an identical span is skipped. Spans that overlap in part are still counted, and
            // give a sample 2 hits; a sample left out keeps 0.
            if (span == previous) continue; // a sparse sample shared by neighbours
            for (long k = span.first; k < span.last; k++) hits[static_cast<size_t>(k)]++;
            previous = span;
        }
        for (long k = 0; k < count; k++)
            EXPECT_EQ(hits[static_cast<size_t>(k)], 1) << count << " samples, sample " << k;
    }
}

TEST(PictureLayout, TicksAreRoundSteps)
{
    using velmorinpicture::ticks;
    // The step is the smallest of the 1, 2, 5 kind that keeps to the requested number: 3.0 / 10 =
    // 0.3 goes up to 0.5, and 70 / 4 = 17.5 goes up to 20. The last tick may stop short of the
    // end, as 60 does for 70.
    EXPECT_EQ(ticks(3.0, 10), (std::vector<double>{0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0}));
    EXPECT_EQ(ticks(8.0, 10), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ticks(70.0, 4), (std::vector<double>{0, 20, 40, 60}));
    EXPECT_EQ(ticks(22.05, 5).back(), 20.0);
    EXPECT_EQ(ticks(0.0, 10), std::vector<double>{0.0});
    // A requested count of 0 must not divide by zero; it gives the same step as a count of 1
    // would.
    EXPECT_EQ(ticks(5.0, 0), (std::vector<double>{0.0, 5.0}));
}

TEST(PictureLayout, RowsRunFromNyquistAtTheTopToDcAtTheBottom)
{
    // The panel covers rows 30 to 429 and columns 60 to 859. Half of 8000 Hz lands 200 rows down,
    // at 230. DC would land on row 430 and the end time on column 860, both one past the panel, so
    // they are held to its last row and column.
    const velmorinpicture::Rect panel{60, 30, 800, 400};
    EXPECT_EQ(velmorinpicture::rowAt(panel, 8000.0, 8000.0), 30);
    EXPECT_EQ(velmorinpicture::rowAt(panel, 0.0, 8000.0), 429);
    EXPECT_EQ(velmorinpicture::rowAt(panel, 4000.0, 8000.0), 230);
    EXPECT_EQ(velmorinpicture::rowAt(panel, 1e9, 8000.0), 30);
    EXPECT_EQ(velmorinpicture::columnAt(panel, 1.5, 3.0), 460);
    EXPECT_EQ(velmorinpicture::columnAt(panel, 3.0, 3.0), 859);
}

TEST(PictureLayout, PanelsStackWithoutOverlapTheF0StripInTheMiddle)
{
    // The second and third sizes are the smallest and largest the command line accepts, where
    // rounding or fixed margins would break the stacking first.
    for (const auto &[width, height] : {std::pair{900, 600}, std::pair{320, 240}, std::pair{8192, 8192}}) {
        const velmorinpicture::Layout l = velmorinpicture::layoutFor(width, height);
        EXPECT_LT(l.spectrogram.bottom(), l.f0.y) << width << " x " << height;
        EXPECT_LT(l.f0.bottom(), l.aperiodicity.y) << width << " x " << height;
        EXPECT_LE(l.aperiodicity.bottom(), height) << width << " x " << height;
        EXPECT_GT(l.f0.height, l.spectrogram.height / 3) << width << " x " << height;
        // Equal left edges and widths put a given time in the same column of both panels.
        EXPECT_EQ(l.f0.x, l.spectrogram.x);
        EXPECT_EQ(l.f0.width, l.spectrogram.width);
    }
}

TEST(PictureLayout, F0RowsAreLogarithmicFromTheRangesTopToItsBottom)
{
    // 25 to 400 Hz is four octaves over 120 rows, 30 rows each. 50 Hz is one octave up from the
    // bottom edge at 420, hence 390. The row version stays within 300 to 419, even for values far
    // outside the range.
    const velmorinpicture::Rect strip{60, 300, 800, 120};
    EXPECT_DOUBLE_EQ(velmorinpicture::f0HeightAt(strip, 100.0, 25.0, 400.0), 360.0); // two of four octaves
    EXPECT_DOUBLE_EQ(velmorinpicture::f0HeightAt(strip, 50.0, 25.0, 400.0), 390.0);
    EXPECT_EQ(velmorinpicture::f0RowAt(strip, 400.0, 25.0, 400.0), 300);
    EXPECT_EQ(velmorinpicture::f0RowAt(strip, 25.0, 25.0, 400.0), 419);
    EXPECT_EQ(velmorinpicture::f0RowAt(strip, 1e9, 25.0, 400.0), 300);
    EXPECT_EQ(velmorinpicture::f0RowAt(strip, 1e-9, 25.0, 400.0), 419);
}

TEST(PictureLayout, LogTicksAreTheDensestRoundSeriesThatFits)
{
    using velmorinpicture::logTicks;
    // 32 to 650 Hz is about 4.34 octaves, so 126 rows give 29 an octave: 200 to 300 takes 17 rows,
    // enough for a spacing of 16, but 150 to 200 would take 12. With 80 rows, 200 to 300 shrinks
    // to 11 and the 300 goes. A reversed range gives no ticks.
    EXPECT_EQ(logTicks(32.0, 650.0, 126, 16), (std::vector<double>{50, 100, 200, 300, 500}));
    EXPECT_EQ(logTicks(100.0, 300.0, 300, 16), (std::vector<double>{100, 150, 200, 300}));
    EXPECT_EQ(logTicks(32.0, 650.0, 80, 16), (std::vector<double>{50, 100, 200, 500}));
    EXPECT_EQ(logTicks(32.0, 650.0, 20, 16), std::vector<double>{100});
    EXPECT_EQ(logTicks(300.0, 100.0, 300, 16), std::vector<double>{});
}

TEST(PictureCells, F0RangeIsTheAnalysisRangeWidenedToTheVoicedTrack)
{
    // Zero and negative values count as unvoiced and do not move the range. An end is rounded only
    // when the track passes it: 30 lowers 40 to 20 and 1234 raises 800 to 2000, while 120 leaves
    // both ends alone. Extreme values stop at 1 Hz and at 16000 / 2 = 8000 Hz.
    const struct {
        const char *what;
        Values track;
        double low, high;
    } cases[] = {
        {"a track within the range", {0.0, 120.0, -1.0, 300.0}, 40.0, 800.0},
        {"no voiced frame", {0.0, 0.0}, 40.0, 800.0},
        {"rounded out to 1, 2 or 5", {30.0, 0.0, 1234.0}, 20.0, 2000.0},
        {"no higher than fs / 2", {120.0, 1e300}, 40.0, 8000.0},
        {"no lower than 1 Hz", {1e-300, 120.0}, 1.0, 800.0},
    };
    for (const auto &c : cases) {
        velmorinpicture::Analysis a;
        a.samplingFrequency = 16000.0;
        a.f0Floor = 40.0;
        a.f0Ceil = 800.0;
        a.f0 = makeVector(c.track);
        const velmorinpicture::F0Range range = velmorinpicture::f0Range(a);
        EXPECT_DOUBLE_EQ(range.low, c.low) << c.what;
        EXPECT_DOUBLE_EQ(range.high, c.high) << c.what;
    }
}
