// The mapping of frames and bins onto pixels, and the axis steps.
#include <vector>

#include <gtest/gtest.h>

#include "eval/picture/pictureCells.h"
#include "eval/picture/pictureLayout.h"

using velmorinpicture::cellSpan;
using velmorinpicture::Span;

TEST(PictureCells, EachCellTakesItsFramesOrTheNearestOne)
{
    struct Case {
        const char *what;
        long count;
        double step, extent;
        int index, cells;
        Span expected;
    };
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
    for (const auto &[count, cells] : {std::pair{1000L, 333}, std::pair{257L, 440}, std::pair{3L, 7}}) {
        const double step = 0.001, extent = static_cast<double>(count - 1) * step;
        std::vector<int> hits(static_cast<size_t>(count));
        Span previous;
        for (int i = 0; i < cells; i++) {
            const Span span = cellSpan(count, step, extent, i, cells);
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
    EXPECT_EQ(ticks(3.0, 10), (std::vector<double>{0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0}));
    EXPECT_EQ(ticks(8.0, 10), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ticks(70.0, 4), (std::vector<double>{0, 20, 40, 60}));
    EXPECT_EQ(ticks(22.05, 5).back(), 20.0);
    EXPECT_EQ(ticks(0.0, 10), std::vector<double>{0.0});
    EXPECT_EQ(ticks(5.0, 0), (std::vector<double>{0.0, 5.0}));
}

TEST(PictureLayout, RowsRunFromNyquistAtTheTopToDcAtTheBottom)
{
    const velmorinpicture::Rect panel{60, 30, 800, 400};
    EXPECT_EQ(velmorinpicture::rowAt(panel, 8000.0, 8000.0), 30);
    EXPECT_EQ(velmorinpicture::rowAt(panel, 0.0, 8000.0), 429);
    EXPECT_EQ(velmorinpicture::rowAt(panel, 4000.0, 8000.0), 230);
    EXPECT_EQ(velmorinpicture::rowAt(panel, 1e9, 8000.0), 30);
    EXPECT_EQ(velmorinpicture::columnAt(panel, 1.5, 3.0), 460);
    EXPECT_EQ(velmorinpicture::columnAt(panel, 3.0, 3.0), 859);
}
