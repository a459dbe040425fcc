/*
 * Checks how logical coordinates become device dots, first on an image surface and then on PDF
 * pages. The results are read from qvLogicalToDevice, from pixels on the surface, or from pages of
 * a written PDF. Pen, brush, mapping and ink persist from one step to the next, so the order
 * inside a test matters. Extents can be set once the mode is anisotropic, not before.
 */
#include <cairo-pdf.h>
#include <unistd.h>

#include <string>

#include "tests/draw/drawFixture.h"
#include "tests/support/pdfProbe.h"

using qvtest::black;
using qvtest::red;
using qvtest::white;

namespace {

struct Mapping : qvtest::DrawFixture {
    // Expects the context to be in MM_TEXT still. The mode is set first because MM_TEXT refuses
    // extents. A failed ASSERT leaves this helper, not the test that called it.
    void anisotropic(int wx, int wy, int vx, int vy, int ox, int oy)
    {
        ASSERT_EQ(qvSetMapMode(dc, QV_MM_ANISOTROPIC), QV_MM_TEXT);
        ASSERT_TRUE(qvSetWindowExt(dc, wx, wy, nullptr));
        ASSERT_TRUE(qvSetViewportExt(dc, vx, vy, nullptr));
        ASSERT_TRUE(qvSetViewportOrg(dc, ox, oy, nullptr));
    }
    // The first and last rows holding a black pixel.
    std::pair<int, int> inkRows()
    {
        // Both stay -1 when no row has ink, so a caller must check the first before computing a
        // height: -1 to -1 would count as one row.
        int first = -1, last = -1;
        for (int y = 0; y < qvDrawSurfaceHeight(surface); y++) {
            if (row(y, 0, qvDrawSurfaceWidth(surface), black).find('#') == std::string::npos) continue;
            if (first < 0) first = y;
            last = y;
        }
        return {first, last};
    }
};

TEST_F(Mapping, LogicalPointsLandWhereTheOriginsAndExtentsSay)
{
    // Per axis the device value is (logical - window_org) * viewport_ext / window_ext +
    // viewport_org, rounded to the nearest integer and held within 32 bits. For the flipped axis
    // that is (7 - 2) * -1 / 1 + 100 = 95.
    struct Case {
        int mode;
        int window_org, viewport_org, window_ext, viewport_ext;
        int64_t logical;
        int device;
    } cases[] = {
        {QV_MM_TEXT, 0, 0, 1, 1, -7, -7},
        {QV_MM_TEXT, 5, 10, 1, 1, 7, 12},
        {QV_MM_ANISOTROPIC, 0, 4, 10, 20, 5, 14},
        {QV_MM_ANISOTROPIC, 0, 0, 3, 1, 1, 0},   // 1/3
        {QV_MM_ANISOTROPIC, 0, 0, 3, 1, 2, 1},   // 2/3
        {QV_MM_ANISOTROPIC, 0, 0, 2, 3, 1, 2},   // 1.5, half away from zero
        {QV_MM_ANISOTROPIC, 0, 0, 2, 3, -1, -2}, // -1.5
        {QV_MM_ANISOTROPIC, 2, 100, 1, -1, 7, 95},
        {QV_MM_ANISOTROPIC, 0, 0, 1, 1 << 30, INT64_MAX, int32_t(INT32_MAX)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.logical);
        qvSetMapMode(dc, c.mode);
        ASSERT_TRUE(qvSetWindowOrg(dc, c.window_org, c.window_org, nullptr));
        ASSERT_TRUE(qvSetViewportOrg(dc, c.viewport_org, c.viewport_org, nullptr));
        if (c.mode == QV_MM_ANISOTROPIC) {
            ASSERT_TRUE(qvSetWindowExt(dc, c.window_ext, c.window_ext, nullptr));
            ASSERT_TRUE(qvSetViewportExt(dc, c.viewport_ext, c.viewport_ext, nullptr));
        }
        const qvDCPoint p = qvLogicalToDevice(dc, c.logical, c.logical);
        EXPECT_EQ(p.x, c.device);
        EXPECT_EQ(p.y, c.device);
    }
}

TEST_F(Mapping, SettingsThatCannotApplyAreRefusedAndChangeNothing)
{
    EXPECT_FALSE(qvSetWindowExt(dc, 2, 2, nullptr)); // extents do not apply in MM_TEXT
    EXPECT_EQ(qvSetMapMode(dc, 3), 0);
    EXPECT_EQ(qvGetMapMode(dc), QV_MM_TEXT);
    EXPECT_EQ(qvSetMapMode(dc, QV_MM_ANISOTROPIC), QV_MM_TEXT);
    ASSERT_TRUE(qvSetViewportExt(dc, 4, 6, nullptr));
    EXPECT_FALSE(qvSetWindowExt(dc, 0, 5, nullptr));
    EXPECT_FALSE(qvSetViewportExt(dc, 5, 0, nullptr));
    qvDCPoint old = {};
    // Setting the same extents again reads back the stored ones: 4 and 6 show that no part of the
    // refused (5, 0) was kept.
    EXPECT_TRUE(qvSetViewportExt(dc, 4, 6, &old));
    EXPECT_EQ(old.x, 4);
    EXPECT_EQ(old.y, 6);
    // 1 * 4 / 1 = 4 holds because the window extent is still 1, untouched by the refused (2, 2)
    // and (0, 5).
    EXPECT_EQ(qvLogicalToDevice(dc, 1, 1).x, 4);
    EXPECT_EQ(qvSetMapMode(nullptr, QV_MM_TEXT), 0);
    EXPECT_FALSE(qvSetWindowOrg(nullptr, 0, 0, nullptr));
}

TEST_F(Mapping, ShapesPenWidthsAndTextScaleWithTheMapping)
{
    pen(QV_PEN_NULL, 1, 0);
    brush(false, red);
    anisotropic(1, 1, 2, 2, 0, 0);
    // Logical (1, 1) .. (5, 4) is device (2, 2) .. (10, 8); a fill without a
    // pen stops two device pixels short, as in MM_TEXT.
    qvDrawRect(dc, 1, 1, 5, 4);
    EXPECT_EQ(row(4, 0, 12, red), "..#######...");
    EXPECT_EQ(column(4, 0, 10, red), "..#####...");
    // A one-unit pen is two device pixels wide.
    pen(QV_PEN_SOLID, 1, black);
    qvMoveTo(dc, 1, 10);
    qvLineTo(dc, 20, 10);
    // Logical y 10 is device 20, and the pen covers rows 19 and 20. The string starts at row 17,
    // so they are its third and fourth characters.
    EXPECT_EQ(column(20, 17, 24, black), "..##...");
    // Text measures in logical units and draws twice as tall.
    long width1 = 0, height1 = 0, width2 = 0, height2 = 0;
    qvTextExtent(dc, "H", &width1, &height1);
    qvSetMapMode(dc, QV_MM_TEXT);
    qvTextExtent(dc, "H", &width2, &height2);
    EXPECT_EQ(width1, width2);
    EXPECT_EQ(height1, height2);
    // The shapes above left black ink that inkRows would count as part of the letter.
    qvClearDrawSurface(surface, white);
    qvTextOut(dc, 2, 0, "H");
    const auto [top1, bottom1] = inkRows();
    qvClearDrawSurface(surface, white);
    // The extents are not given again: the doubled height relies on them outliving the switch to
    // MM_TEXT and back.
    qvSetMapMode(dc, QV_MM_ANISOTROPIC);
    qvTextOut(dc, 1, 0, "H");
    const auto [top2, bottom2] = inkRows();
    ASSERT_GE(top1, 0);
    EXPECT_NEAR(bottom2 - top2 + 1, 2 * (bottom1 - top1 + 1), 2);
    // Extreme extents: wide pens and far shapes draw only what shows.
    ASSERT_TRUE(qvSetViewportExt(dc, INT32_MAX, INT32_MAX, nullptr));
    pen(QV_PEN_DASH, 1000, black);
    qvMoveTo(dc, 0, 0);
    qvLineTo(dc, 1, 1);
    qvDrawPie(dc, -1, -1, 1, 1, 1, 0, 0, 1);
    const qvDCPoint far[] = {{0, 0}, {INT32_MAX, 3}, {-5, INT32_MIN}};
    qvDrawPolygonPoints(dc, far, 3);
    EXPECT_EQ(qvLogicalToDevice(dc, 1, 1).x, INT32_MAX);
}

TEST_F(Mapping, ImageSurfacesAreScreensOfTheirOwnSize)
{
    struct Cap {
        int index;
        long value;
    } caps[] = {
        {QV_DC_LOGPIXELSX, 96},
        {QV_DC_LOGPIXELSY, 96},
        {QV_DC_HORZRES, 64},
        {QV_DC_VERTRES, 48},
        {QV_DC_PHYSICALOFFSETX, 0},
        {QV_DC_PHYSICALOFFSETY, 0},
        {QV_DC_RASTERCAPS, QV_RC_BITBLT | QV_RC_STRETCHBLT},
        {QV_DC_TEXTCAPS, QV_TC_CR_90 | QV_TC_CR_ANY},
        {QV_DC_CURVECAPS, QV_CC_PIE | QV_CC_WIDE | QV_CC_STYLED | QV_CC_WIDESTYLED | QV_CC_INTERIORS},
        {QV_DC_POLYGONALCAPS,
         QV_PC_POLYGON | QV_PC_RECTANGLE | QV_PC_WIDE | QV_PC_STYLED | QV_PC_WIDESTYLED | QV_PC_INTERIORS},
        {QV_DC_LINECAPS, QV_LC_WIDE | QV_LC_STYLED | QV_LC_WIDESTYLED},
        {12345, 0},
    };
    // Masks are compared whole, so an extra capability bit fails just as a missing one does. An
    // unknown index gives 0.
    for (const Cap &c : caps) EXPECT_EQ(qvGetDeviceCaps(dc, c.index), c.value) << c.index;
    EXPECT_EQ(qvGetDeviceCaps(nullptr, QV_DC_LOGPIXELSX), 0);
}

// A4 at 600 dpi, its printable area 50 dots in from each edge.
constexpr qvDrawDevice a4 = {600, 600, 50, 50, 4961, 7016};
// In points of 1/72 inch: 4961 dots / 600 * 72 is about 595.3, the same sheet as the device above.
constexpr double a4Width = 595.28, a4Height = 841.89;

TEST(DeviceContext, PdfPagesHoldTheDotsWhereTheDeviceAndMappingPutThem)
{
    setenv("FONTCONFIG_FILE", QV_TEST_FONTS_CONF, 1);
    const std::string path = std::string(testing::TempDir()) + "device_" + std::to_string(getpid()) + ".pdf";
    cairo_surface_t *pdf = cairo_pdf_surface_create(path.c_str(), a4Width, a4Height);
    qvDrawContext *dc = qvCreateDeviceDrawContext(pdf, &a4);
    cairo_surface_destroy(pdf); // the context holds its own reference
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(qvGetDeviceCaps(dc, QV_DC_LOGPIXELSX), 600);
    EXPECT_EQ(qvGetDeviceCaps(dc, QV_DC_PHYSICALOFFSETY), 50);
    // 4961 - 2 * 50: the offset is taken off both sides.
    EXPECT_EQ(qvGetDeviceCaps(dc, QV_DC_HORZRES), 4861);
    EXPECT_EQ(qvGetDeviceCaps(dc, QV_DC_VERTRES), 6916);
    const qvDrawPen none = {QV_PEN_NULL, 1, 0};
    const qvDrawBrush fill = {0, red};
    qvSelectPen(dc, &none);
    qvSelectBrush(dc, &fill);
    // Page 1: an inch square at the printable corner (50 dots = 6 points in).
    qvDrawRect(dc, 0, 0, 602, 602);
    // Pen and brush carry over to page 2, whose square is drawn without selecting them again. Page
    // 2 gets no such call, yet two pages are counted below, so freeing the context has to finish
    // it.
    EXPECT_TRUE(qvDrawContextShowPage(dc));
    // Page 2: logical units of 6 dots; the square one inch further in, and a
    // line of a 5-unit pen (30 dots, 3.6 points) below it.
    qvSetMapMode(dc, QV_MM_ANISOTROPIC);
    qvSetWindowExt(dc, 1, 1, nullptr);
    qvSetViewportExt(dc, 6, 6, nullptr);
    qvDrawRect(dc, 100, 100, 200, 200);
    const qvDrawPen line = {QV_PEN_SOLID, 5, black};
    qvSelectPen(dc, &line);
    qvMoveTo(dc, 100, 250);
    qvLineTo(dc, 200, 250);
    EXPECT_TRUE(qvDrawContextOk(dc));
    // The context held the last reference to the PDF surface, so the file is complete after this.
    // It has to come after the status check and before the file is read.
    qvFreeDrawContext(dc);

    ASSERT_EQ(qvtest::pdfPageCount(path), 2);
    const qvtest::PdfPage one(path, 1, 72), two(path, 2, 72);
    ASSERT_TRUE(one.ok());
    ASSERT_TRUE(two.ok());
    EXPECT_NEAR(one.width(), 595, 1);
    // At 72 dpi a pixel is a point. The square covers dots 50 to 650, or points 6 to 78: 42 is its
    // middle, 3 lies in the margin and 90 beyond it.
    EXPECT_EQ(one.at(42, 42), red);
    EXPECT_EQ(one.at(3, 3), white);
    EXPECT_EQ(one.at(90, 42), white);
    EXPECT_EQ(two.at(42, 42), white);
    // 100 * 6 + 50 = 650 dots and 200 * 6 + 50 = 1250, so this square spans points 78 to 150, with
    // 114 in the middle.
    EXPECT_EQ(two.at(114, 114), red);
    // The line's centre: 1550 dots, 186 points down the paper.
    EXPECT_EQ(two.at(114, 186), black);
    EXPECT_EQ(two.at(114, 176), white);
    std::remove(path.c_str());
}

TEST(DeviceContext, UnusableSurfacesAndDevicesAreRefused)
{
    // For a path it cannot open, cairo returns a surface in an error state rather than null, so a
    // null check alone would not catch it.
    cairo_surface_t *bad = cairo_pdf_surface_create("/nonexistent/folder/out.pdf", a4Width, a4Height);
    EXPECT_EQ(qvCreateDeviceDrawContext(bad, &a4), nullptr);
    cairo_surface_destroy(bad);
    cairo_surface_t *pdf = cairo_pdf_surface_create(nullptr, a4Width, a4Height);
    // One broken rule per row: a zero resolution, a negative offset, offsets that use up the width
    // (4961 - 2 * 3000 is below zero), and a zero width.
    const qvDrawDevice devices[] = {
        {0, 600, 0, 0, 4961, 7016},
        {600, 600, -1, 0, 4961, 7016},
        {600, 600, 3000, 0, 4961, 7016},
        {600, 600, 0, 0, 0, 7016},
    };
    for (const qvDrawDevice &d : devices) EXPECT_EQ(qvCreateDeviceDrawContext(pdf, &d), nullptr);
    EXPECT_EQ(qvCreateDeviceDrawContext(pdf, nullptr), nullptr);
    EXPECT_EQ(qvCreateDeviceDrawContext(nullptr, &a4), nullptr);
    EXPECT_FALSE(qvDrawContextShowPage(nullptr));
    cairo_surface_destroy(pdf);
}

} // namespace
