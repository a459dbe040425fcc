/*
 * Draws rectangles, arcs, lines, polygons and text with the toolkit's window drawing routines and
 * checks the result by reading pixels back. The fixture supplies a white 80 by 60 surface with its
 * context, and SetUp adds one graphics object, black, whose pixel value 0 is what most checks look
 * for. Several shapes share the surface within a test, so it is cleared wherever a check must see
 * the newest shape alone. The shift test is plain arithmetic and looks at no pixels.
 */
#include <climits>
#include <cmath>

#include "tests/toolkit/drawFixture.h"
#include "toolkit/drawing/qvDrawRoutines.h"

namespace {

struct DrawRoutines : qvtest::DrawingFixture {
    qvComponent black = nullptr;
    void SetUp() override
    {
        DrawingFixture::SetUp();
        // Foreground 0 makes drawn pixels exactly 0, the value the tests pass to row() and compare
        // with at(). This has to follow the base SetUp, which prepares the toolkit and the
        // surface.
        black = qvCreateGraphics("black", "lForegroundPixel", 0L, "bUseAntiAliasFont", 0, nullptr);
    }
};

TEST_F(DrawRoutines, RectangleAtTheOriginHasNoBorderOnTheEdge)
{
    qvDrawRectangleWin(dc, black, 0, nullptr, nullptr, 0, 0, 10, 8);
    // Drawn from (-1, -1): no line on the first row or column; the outline
    // at x + width and y + height.
    EXPECT_EQ(row(0, 0, 14, 0), "..........#...");
    // The outline includes the column at x + width, so a width of 10 gives eleven pixels, x = 0 to
    // 10.
    EXPECT_EQ(row(8, 0, 14, 0), "###########...");
    EXPECT_EQ(at(0, 4), 0xFFFFFFUL);

    qvClearDrawSurface(surface, 0xFFFFFF);
    // Away from the origin the left and top lines are on the surface too: columns 20 and 30, rows
    // 10 and 18.
    qvDrawRectangleWin(dc, black, 0, nullptr, nullptr, 20, 10, 10, 8);
    EXPECT_EQ(row(10, 18, 33, 0), "..###########..");
    EXPECT_EQ(row(18, 18, 33, 0), "..###########..");
    // Filled: width × height pixels.
    qvClearDrawSurface(surface, 0xFFFFFF);
    // A fill stops one short of the outline: columns 20 to 29 and rows 10 to 17, so row 18 stays
    // empty.
    qvDrawRectangleWin(dc, black, 1, nullptr, nullptr, 20, 10, 10, 8);
    EXPECT_EQ(row(10, 18, 33, 0), "..##########...");
    EXPECT_EQ(row(17, 18, 33, 0), "..##########...");
    EXPECT_EQ(row(18, 18, 33, 0), "...............");
}

// Angles are degrees counterclockwise from three o'clock, and a negative extent runs clockwise.
// The one probe pixel per quadrant lies 7 to 8.5 pixels from the centre, well inside the radius of
// 10 and clear of the quadrant borders, so rounding at an edge cannot flip a result.
TEST_F(DrawRoutines, ArcsByStartAndExtent)
{
    // Box 20..40 × 10..30, centre (30.5, 20.5).
    struct Case {
        double start, extent;
        bool upperLeft, upperRight, lowerLeft, lowerRight;
    };
    const Case cases[] = {
        {0, -90, false, false, false, true},  // clockwise from 270° to 0°
        {0, 90, false, true, false, false},
        {90, 90, true, false, false, false},
        {180, 90, false, false, true, false},
        {-90, 90, false, false, false, true},
        {0, 360, true, true, true, true},
        {45, -360, true, true, true, true},
        {0, 180, true, true, false, false},
    };
    for (const Case &c : cases) {
        qvClearDrawSurface(surface, 0xFFFFFF);
        qvDrawArcWin(dc, black, 1, nullptr, nullptr, 20, 10, 20, 20, c.start, c.extent);
        const std::string label = std::to_string(c.start) + " " + std::to_string(c.extent);
        EXPECT_EQ(at(25, 15) == 0, c.upperLeft) << label;
        EXPECT_EQ(at(36, 15) == 0, c.upperRight) << label;
        EXPECT_EQ(at(25, 26) == 0, c.lowerLeft) << label;
        EXPECT_EQ(at(36, 26) == 0, c.lowerRight) << label;
    }
    // The outline of the whole ellipse touches the box's four sides.
    qvClearDrawSurface(surface, 0xFFFFFF);
    // The far sides are inclusive, so a box of width 20 spans columns 20 to 40. The centre stays
    // white because only the outline is drawn.
    qvDrawArcWin(dc, black, 0, nullptr, nullptr, 20, 10, 20, 20, 0, 360);
    int x0, y0, x1, y1;
    ASSERT_TRUE(ink(&x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 20);
    EXPECT_EQ(y0, 10);
    EXPECT_EQ(x1, 40);
    EXPECT_EQ(y1, 30);
    EXPECT_EQ(at(30, 20), 0xFFFFFFUL);
}

TEST_F(DrawRoutines, LinesSetBothEndsAndPointsOnePixel)
{
    qvDrawLineWin(dc, black, 5, 5, 15, 9);
    EXPECT_EQ(at(5, 5), 0UL);
    EXPECT_EQ(at(15, 9), 0UL);
    qvDrawPointWin(dc, black, 40, 40);
    int x0, y0, x1, y1;
    // Without this clear the earlier shapes would widen the box that ink() returns. Equal minimum
    // and maximum then prove a single pixel.
    qvClearDrawSurface(surface, 0xFFFFFF);
    qvDrawPointWin(dc, black, 40, 41);
    ASSERT_TRUE(ink(&x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 40);
    EXPECT_EQ(x1, 40);
    EXPECT_EQ(y0, 41);
    EXPECT_EQ(y1, 41);
}

TEST_F(DrawRoutines, FilledPentagramByWinding)
{
    // The outline goes round the middle of this star twice in the same direction. The winding rule
    // therefore fills (40, 22), where an even-odd rule would leave a white hole.
    const qvDCPoint star[] = {{40, 2}, {52, 40}, {20, 16}, {60, 16}, {28, 40}};
    EXPECT_TRUE(qvDrawPolygonWin(dc, black, 1, nullptr, nullptr, star, 5));
    EXPECT_EQ(at(40, 22), 0UL);
    // A polygon without points is refused with a false result.
    EXPECT_FALSE(qvDrawPolygonWin(dc, black, 1, nullptr, nullptr, star, 0));
}

TEST_F(DrawRoutines, XorModeDrawnTwiceRestores)
{
    // White in xor mode inverts the pixels it touches: 0xFFFFFF becomes 0 and 0 becomes 0xFFFFFF.
    // The same shapes drawn a second time therefore undo themselves.
    qvComponent band = qvCreateGraphics("band", "lForegroundPixel", 0xFFFFFFL, "eGraphicsMode", 1, "eLineType", 2, nullptr);
    qvDrawRectangleWin(dc, black, 1, nullptr, nullptr, 10, 10, 30, 30);
    for (int pass = 0; pass < 2; pass++) {
        qvDrawRectangleWin(dc, band, 0, nullptr, nullptr, 5, 5, 40, 30);
        qvDrawArcWin(dc, band, 0, nullptr, nullptr, 5, 5, 40, 30, 30, 200);
        if (pass == 0) {
            EXPECT_EQ(at(5, 5), 0UL) << "white xor white";
            EXPECT_EQ(at(10, 10), 0UL);
        }
    }
    int changed = 0;
    // Only the filled square, columns and rows 10 to 39, may remain black. Counting the
    // differences gives one failure message instead of up to 4800.
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 80; x++) changed += at(x, y) != ((x >= 10 && x < 40 && y >= 10 && y < 40) ? 0UL : 0xFFFFFFUL);
    EXPECT_EQ(changed, 0);
}

// The shift goes back along the text by alignment × width / 2 and up by the ascent, both turned by
// the rotation. For alignment 1 at 45° that is sx = -20 × 0.707 - 10 × 0.707 = -21 and sy = 20 ×
// 0.707 - 10 × 0.707 = 7.
TEST_F(DrawRoutines, StringShiftVectorsFollowTheFormulas)
{
    struct Case {
        long alignment;
        int rotation;
        long sx, sy;
    };
    // Ascent 10, width 40.
    const Case cases[] = {
        {0, 0, 0, -10},   {1, 0, -20, -10},  {2, 0, -40, -10},
        {0, 90, -10, 0},  {1, 90, -10, 20},  {2, 90, -10, 40},
        {0, 45, -7, -7},  {1, 45, -21, 7},   {2, 45, -35, 21},
    };
    for (const Case &c : cases) {
        long sx, sy;
        qvStringShiftWin(c.alignment, c.rotation, 10, 40, &sx, &sy);
        EXPECT_EQ(sx, c.sx) << c.alignment << " at " << c.rotation;
        EXPECT_EQ(sy, c.sy) << c.alignment << " at " << c.rotation;
    }
}

TEST_F(DrawRoutines, StringInkLandsWhereTheShiftPutsIt)
{
    // The larger surface leaves room on every side of the anchor (100, 100), so the ink is not
    // clipped at any of the alignments and rotations below.
    makeSurface(200, 200);
    qvComponent g = qvCreateGraphics("dejavu", "SFontName", "-*-DejaVu Sans-medium-r-*--16-*-*-*-p-*-*-*",
                                     "bUseAntiAliasFont", 0, nullptr);
    int left, top, width, height, advance;
    qvGetStringExtentWin(dc, g, "HHH", &left, &top, &width, &height, &advance);
    // The extent begins one pixel above the ascent, so top = -(ascent + 1); left is -1 for the
    // same margin.
    const int ascent = -top - 1;
    EXPECT_EQ(left, -1);
    EXPECT_EQ(width, advance);
    struct Case {
        long alignment;
        int rotation;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {0, 90}, {2, 90}, {1, 45}};
    for (const Case &c : cases) {
        qvSetParams(g, "eStringAlignment", c.alignment, "iStringRotation", c.rotation, nullptr);
        qvClearDrawSurface(surface, 0xFFFFFF);
        qvDrawStringWin(dc, g, 100, 100, "HHH");
        int x0, y0, x1, y1;
        ASSERT_TRUE(ink(&x0, &y0, &x1, &y1));
        // The ink's centre: half the text along its direction from the
        // anchor, half the cap height above the baseline.
        const double along = c.alignment == 0 ? advance / 2.0 : c.alignment == 1 ? 0.0 : -advance / 2.0;
        const double up = ascent * 0.36;
        const double r = c.rotation * M_PI / 180.0;
        // Rows count downwards, hence the minus signs in cy. At 90° with alignment 0 the centre is
        // (100 - up, 100 - advance / 2): the text climbs from the anchor.
        const double cx = 100 + along * std::cos(r) - up * std::sin(r);
        const double cy = 100 - along * std::sin(r) - up * std::cos(r);
        EXPECT_NEAR((x0 + x1) / 2.0, cx, 3.0) << c.alignment << " at " << c.rotation;
        EXPECT_NEAR((y0 + y1) / 2.0, cy, 3.0) << c.alignment << " at " << c.rotation;
    }
}

TEST_F(DrawRoutines, StringExtentAddsTheOverhangOfSlantAndWeight)
{
    struct Case {
        const char *font;
        double slant, weight;
    };
    const Case cases[] = {
        {"-*-DejaVu Sans-medium-r-*--20-*-*-*-p-*-*-*", 0, 0},
        {"-*-DejaVu Sans-medium-i-*--20-*-*-*-p-*-*-*", 0.26, 0},
        {"-*-DejaVu Sans-bold-r-*--20-*-*-*-p-*-*-*", 0, 300.0 / 8000},
        {"-*-DejaVu Sans-black-o-*--20-*-*-*-p-*-*-*", 0.26, 500.0 / 8000},
    };
    for (const Case &c : cases) {
        qvComponent g = qvCreateGraphics(c.font, "SFontName", c.font, nullptr);
        int left, top, width, height, advance;
        qvGetStringExtentWin(dc, g, "Wide", &left, &top, &width, &height, &advance);
        const long ascent = -top - 1;
        EXPECT_GT(ascent, 10);
        // The two overhangs are rounded separately and then added. With an ascent of 19, for
        // example, the last case gives lround(4.94) + lround(1.19) = 5 + 1 = 6 pixels.
        EXPECT_EQ(width - advance, std::lround(c.slant * ascent) + std::lround(c.weight * ascent)) << c.font;
        EXPECT_GT(height, ascent);
    }
}

TEST_F(DrawRoutines, CoordinatesNearTheIntLimitsStayBounded)
{
    const long big = 0x7FFFFFFFL;
    qvDrawRectangleWin(dc, black, 0, nullptr, nullptr, big, big, big, big);
    // This fill runs from -big to big and so covers the whole surface, although the size 2 * big
    // no longer fits an int.
    qvDrawRectangleWin(dc, black, 1, nullptr, nullptr, -big, -big, 2 * big, 2 * big);
    EXPECT_EQ(at(40, 30), 0UL);
    // From here on the main point is that the calls return at all, whatever the angles or the box.
    qvDrawArcWin(dc, black, 1, nullptr, nullptr, -big, -big, big, big, 1e300, -1e300);
    qvDrawArcWin(dc, black, 0, nullptr, nullptr, big, -big, big, big, NAN, 90);
    qvDrawLineWin(dc, black, -big, big, big, -big);
    // long is 64 bits wide: x + width + 1 must not wrap there either.
    qvDrawRectangleWin(dc, black, 0, nullptr, nullptr, LONG_MAX, LONG_MIN, LONG_MAX, LONG_MAX);
    qvDrawArcWin(dc, black, 0, nullptr, nullptr, LONG_MAX, LONG_MAX, LONG_MAX, LONG_MIN, 10, 20);
    qvDrawStringWin(dc, black, LONG_MAX, LONG_MIN, "x");
    EXPECT_EQ(at(40, 30), 0UL);
}

} // namespace
