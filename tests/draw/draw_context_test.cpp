/*
 * Checks pixel by pixel what the drawing context puts on a surface: outlines, fills, lines,
 * dashes, pies, arcs, polygons, raster modes and text, as well as coordinates at the limits of 64
 * bits and surfaces that must be refused. A test selects a pen and a brush, draws, and compares
 * the pixels read back with the expected ones. Pen, brush and raster mode stay selected between
 * calls, so a test that draws several times clears the surface but selects again only what
 * changes.
 */
#include <cstdint>
#include <vector>

#include "tests/draw/drawFixture.h"

using qvtest::black;
using qvtest::red;
using qvtest::white;

// fontconfig keeps its caches for the life of the process; nothing of ours
// allocates through it.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

// TEST_F takes the suite name from the type, so this gives the tests here a name of their own.
struct DrawContext : qvtest::DrawFixture {};

TEST_F(DrawContext, RectangleOutlineStopsOneShortAndFillWithoutPenOneFurther)
{
    pen(QV_PEN_SOLID, 1, black);
    brush(true, 0);
    // The outline covers columns 2 to 7 and rows 3 to 6, so the right and bottom edges at 8 and 7
    // are left out.
    qvDrawRect(dc, 2, 3, 8, 7);
    EXPECT_EQ(row(3, 0, 10, black), "..######..");
    EXPECT_EQ(row(4, 0, 10, black), "..#....#..");
    EXPECT_EQ(row(6, 0, 10, black), "..######..");
    EXPECT_EQ(row(7, 0, 10, black), "..........");

    pen(QV_PEN_NULL, 1, black);
    brush(false, red);
    // Without a pen the fill loses one more column and row: columns 20 to 24 and rows 3 to 5 for a
    // box that ends at 26 and 7.
    qvDrawRect(dc, 20, 3, 26, 7);
    EXPECT_EQ(row(3, 18, 28, red), "..#####...");
    EXPECT_EQ(row(5, 18, 28, red), "..#####...");
    EXPECT_EQ(row(6, 18, 28, red), "..........");
}

TEST_F(DrawContext, LineLeavesOutItsEndPointInEveryDirection)
{
    struct Case {
        int x0, y0, x1, y1;
    };
    // Both directions along each axis and three slanted lines, since leaving out the end point
    // must not depend on the way the line runs.
    const Case cases[] = {{5, 5, 15, 5}, {15, 5, 5, 5}, {5, 5, 5, 15}, {5, 15, 5, 5}, {5, 5, 15, 12}, {15, 12, 5, 5}, {5, 12, 15, 5}};
    pen(QV_PEN_SOLID, 1, black);
    for (const Case &c : cases) {
        // The count below covers the whole surface, so pixels of the line before would spoil it.
        qvClearDrawSurface(surface, white);
        qvMoveTo(dc, c.x0, c.y0);
        qvLineTo(dc, c.x1, c.y1);
        EXPECT_EQ(at(c.x0, c.y0), black) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
        EXPECT_EQ(at(c.x1, c.y1), white) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
        // One pixel per step of the longer axis.
        const int steps = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
        // The line from (5, 5) to (15, 12) goes 10 across and 7 down, which makes 10 pixels: the
        // start counts, the end does not.
        EXPECT_EQ(count(black), steps);
    }
}

TEST_F(DrawContext, DashPatternsOfOnePixelPens)
{
    struct Case {
        int style;
        const char *pixels;
    };
    // The patterns repeat within 24 pixels, for example 9 on, 6 off, 3 on, 6 off for
    // QV_PEN_DASHDOT. The 34 pixels compared therefore show the start of the second round as well.
    const Case cases[] = {
        {QV_PEN_DASH, "##################......##########"},
        {QV_PEN_DOT, "###...###...###...###...###...###."},
        {QV_PEN_DASHDOT, "#########......###......#########."},
        {QV_PEN_DASHDOTDOT, "#########...###...###...#########."},
        {QV_PEN_SOLID, "##################################"},
    };
    for (const Case &c : cases) {
        qvClearDrawSurface(surface, white);
        pen(c.style, 1, black);
        qvMoveTo(dc, 0, 10);
        qvLineTo(dc, 60, 10);
        EXPECT_EQ(row(10, 0, 34, black), c.pixels) << "style " << c.style;
    }
    pen(5, 1, black);
    qvClearDrawSurface(surface, white);
    qvMoveTo(dc, 0, 10);
    qvLineTo(dc, 60, 10);
    EXPECT_EQ(count(black), 0);
}

TEST_F(DrawContext, PieRunsCounterClockwiseFromStartRayToEndRay)
{
    pen(QV_PEN_NULL, 1, black);
    brush(false, red);
    // Box 10..31 × 10..31, centre (20.5, 20.5): from the ray at 270° (down)
    // to the ray at 0° (right) counter-clockwise: the lower-right quadrant.
    qvDrawPie(dc, 10, 10, 32, 32, 21, 40, 40, 21);
    // One probe in each quadrant around the centre, of which the lower right alone may be filled.
    EXPECT_EQ(at(25, 25), red);
    EXPECT_EQ(at(15, 25), white);
    EXPECT_EQ(at(25, 15), white);
    EXPECT_EQ(at(15, 15), white);
    // Equal start and end points: the whole ellipse.
    qvClearDrawSurface(surface, white);
    qvDrawPie(dc, 10, 10, 32, 32, 10, 21, 10, 21);
    // These points lie 6.5 from the centre on both axes, about 9.2 away and so inside the radius
    // of roughly 10.5; the corner (10, 10) is about 14.8 away and stays white.
    for (auto [x, y] : {std::pair{14, 14}, {27, 14}, {14, 27}, {27, 27}}) EXPECT_EQ(at(x, y), red) << x << "," << y;
    EXPECT_EQ(at(10, 10), white);
    EXPECT_EQ(at(31, 21), white); // the column one short of the right edge is left out without a pen
}

TEST_F(DrawContext, ArcOutlineStaysInsideItsBox)
{
    pen(QV_PEN_SOLID, 1, black);
    brush(true, 0);
    qvDrawArcTo(dc, 10, 10, 31, 21, 10, 15, 10, 15);
    // Guards the loop below, which a blank surface would pass.
    EXPECT_GT(count(black), 40);
    for (int y = 0; y < 48; y++) {
        for (int x = 0; x < 64; x++) {
            if (at(x, y) == black) {
                EXPECT_TRUE(x >= 10 && x <= 30 && y >= 10 && y <= 20) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(column(10, 10, 21, black).find('#') != std::string::npos, true); // the left end
    EXPECT_EQ(column(30, 10, 21, black).find('#') != std::string::npos, true); // the right end, one short
}

TEST_F(DrawContext, PentagramFillsItsCentreByWinding)
{
    pen(QV_PEN_NULL, 1, black);
    brush(false, red);
    // The points are joined in this order, so the edges cross and run round the middle twice. A
    // fill by the even-odd rule would leave that middle white.
    const qvDCPoint star[] = {{32, 2}, {44, 40}, {12, 16}, {52, 16}, {20, 40}};
    EXPECT_TRUE(qvDrawPolygonPoints(dc, star, 5));
    EXPECT_EQ(at(32, 22), red);  // the pentagon inside, covered twice
    EXPECT_EQ(at(32, 8), red);   // a point
    EXPECT_EQ(at(2, 2), white);
    // A single point makes no polygon and is refused.
    EXPECT_FALSE(qvDrawPolygonPoints(dc, star, 1));
}

TEST_F(DrawContext, RasterModesCombineBitwise)
{
    qvClearDrawSurface(surface, 0x336699);
    pen(QV_PEN_NULL, 1, black);
    struct Case {
        int rop;
        unsigned long pen, expected;
    };
    // Worked out byte by byte, the exclusive or gives 33^0F = 3C, 66^0F = 69 and 99^0F = 96.
    // QV_ROP_NOTCOPY ignores the surface and writes the inverted brush colour.
    const Case cases[] = {{QV_ROP_XOR, 0x0F0F0F, 0x336699 ^ 0x0F0F0F},
                          {QV_ROP_NOTCOPY, 0x0F0F0F, 0xF0F0F0},
                          {QV_ROP_MASK, 0x0F0F0F, 0x336699 & 0x0F0F0F},
                          {QV_ROP_MERGE, 0x0F0F0F, 0x336699 | 0x0F0F0F},
                          {QV_ROP_COPY, 0x0F0F0F, 0x0F0F0F}};
    int x = 0;
    for (const Case &c : cases) {
        qvSetRop(dc, c.rop);
        brush(false, c.pen);
        qvDrawRect(dc, x, 0, x + 6, 6);
        EXPECT_EQ(at(x + 2, 2), c.expected) << "mode " << c.rop;
        // The boxes are 6 wide and 10 apart, so each mode meets the untouched background and not
        // the result of the one before.
        x += 10;
    }
}

TEST_F(DrawContext, ExclusiveOrDrawnTwiceRestoresTheSurface)
{
    // Keeps a copy of the picture from before the exclusive or drawing, to compare with after each
    // round.
    qvDrawSurface *before = qvCreateDrawSurface(64, 48);
    qvClearDrawSurface(before, white);
    pen(QV_PEN_SOLID, 1, black);
    brush(false, red);
    qvDrawRect(dc, 3, 3, 20, 20); // something under the rubber band
    qvDrawContext *copy = qvCreateDrawContext(before);
    qvCopyArea(copy, qvDrawSurfaceCairo(surface), 0, 0, 64, 48, 0, 0, 64, 48);
    qvFreeDrawContext(copy);

    qvSetRop(dc, QV_ROP_XOR);
    // Both rounds must change the same pixels by the same value, so the lambda selects its pens,
    // brushes and text colour anew instead of relying on what the last round left behind.
    auto shapes = [&] {
        pen(QV_PEN_DOT, 1, white);
        brush(true, 0);
        qvDrawRect(dc, 5, 5, 40, 30);
        pen(QV_PEN_SOLID, 1, white);
        qvMoveTo(dc, 0, 47);
        qvLineTo(dc, 63, 0);
        qvDrawArcTo(dc, 10, 10, 50, 40, 50, 25, 10, 25);
        pen(QV_PEN_SOLID, 3, 0x00FF00);
        qvMoveTo(dc, 2, 2);
        qvLineTo(dc, 60, 44);
        brush(false, 0xFF0000);
        pen(QV_PEN_NULL, 1, 0);
        const qvDCPoint tri[] = {{30, 5}, {60, 40}, {5, 40}};
        qvDrawPolygonPoints(dc, tri, 3);
        qvSetTextColor(dc, 0xFFFFFF);
        qvTextOut(dc, 8, 8, "XOR");
    };
    shapes();
    int changed = 0;
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++) changed += at(x, y) != qvDrawSurfacePixel(before, x, y);
    // Shows that the first round did draw; otherwise the comparison after the second would pass
    // with nothing done.
    EXPECT_GT(changed, 100);
    shapes();
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++) ASSERT_EQ(at(x, y), qvDrawSurfacePixel(before, x, y)) << x << "," << y;
    qvFreeDrawSurface(before);
}

TEST_F(DrawContext, WidePensAreCentredOnThePath)
{
    pen(QV_PEN_SOLID, 5, black);
    qvMoveTo(dc, 10, 20);
    qvLineTo(dc, 50, 20);
    // A width of 5 around row 20 covers rows 18 to 22, two on either side of the path.
    EXPECT_EQ(column(30, 15, 26, black), "...#####...");
    // A wide rectangle outline covers both sides of its path.
    qvClearDrawSurface(surface, white);
    brush(true, 0);
    qvDrawRect(dc, 10, 10, 41, 31);
    // The left edge runs along column 10 and covers columns 8 to 12, so half of the border lies
    // outside the rectangle.
    EXPECT_EQ(row(20, 6, 16, black), "..#####...");
    EXPECT_EQ(at(25, 20), white);
}

TEST_F(DrawContext, CoordinatesNearTheLimitsDrawOnlyWhatShows)
{
    // Half the limit, so that the distance from -huge to huge still fits in 64 bits. The visible
    // part of these shapes can be checked exactly.
    const int64_t huge = INT64_MAX / 2;
    pen(QV_PEN_SOLID, 1, black);
    qvMoveTo(dc, -huge, 5);
    qvLineTo(dc, huge, 5);
    EXPECT_EQ(row(5, 0, 64, black), std::string(64, '#'));
    brush(false, red);
    pen(QV_PEN_NULL, 1, 0);
    qvDrawRect(dc, -huge, 20, huge, 30);
    EXPECT_EQ(row(25, 0, 64, red), std::string(64, '#'));
    // From here on the extents themselves no longer fit in a signed 64-bit number. These calls
    // have no expected pixels; the test is that they return.
    qvDrawPie(dc, INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX, INT64_MAX, 0, 0, INT64_MAX);
    pen(QV_PEN_DASH, 7, black);
    qvMoveTo(dc, INT64_MIN, INT64_MIN);
    qvLineTo(dc, INT64_MAX, INT64_MAX);
    qvDrawArcTo(dc, INT64_MIN, 0, INT64_MAX, 10, 0, 0, 1, 1);
    qvTextOut(dc, INT64_MIN, INT64_MAX, "far");
    SUCCEED();
}

TEST_F(DrawContext, SurfacesThatCannotBeMadeAreRefused)
{
    EXPECT_EQ(qvCreateDrawSurface(0, 10), nullptr);
    EXPECT_EQ(qvCreateDrawSurface(10, -1), nullptr);
    // Each side is an ordinary int, but together they ask for 2^40 pixels.
    EXPECT_EQ(qvCreateDrawSurface(1 << 20, 1 << 20), nullptr);
    EXPECT_EQ(qvCreateDrawContext(nullptr), nullptr);
}

// A surface of more pixels than an image file may hold (QV_DIB_MAX_PIXELS,
// the limit of every image reader) is not written as a PNG file: no reader
// would take it back. The surface's pixels are never touched.
TEST_F(DrawContext, SurfacesLargerThanAnImageFileMayHoldAreNotWrittenAsPng)
{
    // One row more than 16384 by 16384, which is 2^28 pixels. Making such a surface has to
    // succeed; writing it is what must fail.
    qvDrawSurface *large = qvCreateDrawSurface(16384, 16385);
    ASSERT_NE(large, nullptr);
    FILE *sink = tmpfile();
    ASSERT_NE(sink, nullptr);
    EXPECT_FALSE(qvWriteDrawSurfacePng(large, sink));
    // The refusal must come before the first byte, so that no partial file is left behind.
    EXPECT_EQ(ftell(sink), 0);
    fclose(sink);
    qvFreeDrawSurface(large);
}

TEST_F(DrawContext, TextLandsBelowItsTopLeftCornerAndTurnsWithTheEscapement)
{
    // The turned text needs more room than 64 by 48. The first pair is freed here because make
    // overwrites the pointers; the framework's own TearDown later frees the second.
    TearDown();
    make(120, 120);
    // The font below only points to this description, which belongs to the test and is freed after
    // the last text is drawn and measured.
    PangoFontDescription *d = qvCreateFontDescription("DejaVu Sans", 400, 0, 20);
    qvDrawFont font = {d, 0, 400, 0};
    qvSelectFont(dc, &font);
    qvDrawTextMetrics m;
    qvTextMetrics(dc, &m);
    EXPECT_GT(m.ascent, 14);
    EXPECT_LT(m.ascent, 22);
    EXPECT_EQ(m.height, m.ascent + m.descent);
    long w = 0, h = 0;
    qvTextExtent(dc, "HHHH", &w, &h);
    EXPECT_GT(w, 40);
    EXPECT_GE(h, m.height - 1);

    // An "H" at (40, 40): ink inside [40, 40 + w) × [40, 40 + ascent).
    qvSetTextColor(dc, black);
    qvTextOut(dc, 40, 40, "HHHH");
    // The starting values lie outside the surface. If no pixel is found, maxY stays -1 and the
    // baseline check fails. Pixels that are only partly covered, and so not fully black, do not
    // count.
    int minX = 999, minY = 999, maxX = -1, maxY = -1;
    for (int y = 0; y < 120; y++)
        for (int x = 0; x < 120; x++)
            if (at(x, y) == black) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    EXPECT_GE(minX, 40);
    EXPECT_LE(maxX, 40 + w);
    EXPECT_GE(minY, 40);
    EXPECT_LE(maxY, 40 + m.ascent);
    EXPECT_GT(maxY, 40 + m.ascent - 3); // the baseline one ascent down

    // Turned by 90°: the text runs upwards from (40, 100), its top to the left.
    qvClearDrawSurface(surface, white);
    // The escapement is in tenths of a degree, so 900 is the quarter turn. The font has to be
    // selected again for the change to take effect.
    font.escapement = 900;
    qvSelectFont(dc, &font);
    qvTextOut(dc, 40, 100, "HHHH");
    minX = minY = 999;
    maxX = maxY = -1;
    for (int y = 0; y < 120; y++)
        for (int x = 0; x < 120; x++)
            if (at(x, y) == black) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // After the turn the two measures swap places: the ascent bounds the ink across, and the text
    // width w bounds it upwards from row 100.
    EXPECT_GE(minX, 40);
    EXPECT_LE(maxX, 40 + m.ascent);
    EXPECT_LE(maxY, 100);
    EXPECT_GE(minY, 100 - w);
    pango_font_description_free(d);
}

TEST_F(DrawContext, InvalidTextBytesDrawReplacementsAndMeasure)
{
    long w = 0;
    // The literal is split because the b would otherwise be read as another hex digit of the
    // escape before it. The null shows that the height may be left out.
    qvTextExtent(dc, "a\xff\xfe" "b", &w, nullptr);
    EXPECT_GT(w, 0);
    // The first byte of a two-byte UTF-8 sequence whose second is missing, so a decoder must not
    // read past the end of the text.
    qvTextOut(dc, 1, 1, "\xc3");
    SUCCEED();
}

} // namespace
