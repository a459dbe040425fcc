/*
 * Drives the PostScript drawing plug-in through a plug-in canvas and checks both the text it
 * writes and the pages Ghostscript renders from it. The fixture creates the canvas with a draw
 * callback; print() opens a target, runs one drawing and closes the target, while the callback
 * appends the page numbers it is called with to a shared Drawing record. The tests then compare
 * that record, the file text and sampled pixels. A target has to be open before the canvas can be
 * drawn on, and the file is read back only once the target is closed.
 */
#include <string>

#include "base/qvPaper.h"
#include "base/qvPlugin.h"
#include "tests/toolkit/psFixture.h"
#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/drawing/qvDrawing.h"
#include "toolkit/drawing/qvGraphics.h"
#include "toolkit/drawing/qvPluginCanvas.h"
#include "toolkit/qvCanvas.h"

using qvtest::countOf;

namespace {

// Pixels are 0xBBGGRR.
constexpr long red = 0x0000FF;
// Blue is the high byte here but the low byte in Picture::at(), so a shape drawn with this value
// is sampled as 0x0000FF, and a red one as 0xFF0000.
constexpr long blue = 0xFF0000;

// Reaches drawPages() as a plain pointer through PDrawData, so it has to stay alive and in place
// as long as the canvas may draw.
struct Drawing {
    qvComponent red;
    qvComponent blue;
    std::vector<int> pages;
};

// Page 1: a red block, a blue frame and a text; page 2: a red bar and a
// blue triangle.
void drawPages(qvComponent canvas, void *data)
{
    auto *d = static_cast<Drawing *>(data);
    const int page = qvPluginCanvasOf(canvas).current_page;
    d->pages.push_back(page);
    if (page == 1) {
        EXPECT_TRUE(qvFillRectangle(canvas, d->red, 100, 100, 100, 60));
        EXPECT_TRUE(qvDrawRectangle(canvas, d->blue, 300, 100, 100, 100));
        EXPECT_TRUE(qvDrawString(canvas, d->blue, 100, 400, "Velmorin"));
    } else {
        EXPECT_TRUE(qvDrawLine(canvas, d->red, 100, 300, 400, 300));
        const long triangle[] = {100, 500, 300, 500, 200, 400};
        EXPECT_TRUE(qvFillPolygon(canvas, d->blue, triangle, 3));
    }
}

// Plug-in functions are called through rec with instance as their first argument; both are null
// until SetUp() has run.
struct PsPlugin : qvtest::ToolkitFixture {
    qvtest::PsFolder folder;
    qvComponent frame = nullptr;
    qvComponent canvas = nullptr;
    qvDrawingPluginRec *rec = nullptr;
    void *instance = nullptr;
    Drawing drawing{};

    void SetUp() override
    {
        ToolkitFixture::SetUp();
        // Only the built-in drawing plug-ins: an empty search path.
        qvSetPluginSearchPath(folder.dir.c_str());
        qvSearchPluginFileByIndex(-1);
        qvGetDrawingPluginName(-1, 0);
        frame = qvCreateFrame("frame", nullptr);
        drawing.red = qvCreateGraphics("psred", "lForegroundPixel", red, "iLineWidth", 20, nullptr);
        drawing.blue = qvCreateGraphics("psblue", "lForegroundPixel", blue, "iLineWidth", 4, nullptr);
        canvas = qvCreatePluginCanvas(frame, "output", "SPluginName", "Postscript", "FDrawFunc", drawPages,
                                      "PDrawData", &drawing, nullptr);
        ASSERT_NE(canvas, nullptr);
        rec = qvGetPluginCanvasRec(canvas);
        ASSERT_NE(rec, nullptr);
        instance = qvPluginCanvasOf(canvas).plugin->instance;
        // This stays 2 in the EPS test as well, where the callback is nevertheless called for page
        // 1 alone.
        qvPluginCanvasOf(canvas).num_page = 2;
    }
    void TearDown() override
    {
        ToolkitFixture::TearDown();
        qvSetPluginSearchPath(nullptr);
        qvSearchPluginFileByIndex(-1);
    }

    std::string print(const std::string &name)
    {
        // Opening the target makes the canvas drawable and closing it ends that, so the whole
        // drawing has to run between the two calls.
        EXPECT_EQ(rec->open_target_file(instance, folder.path(name).c_str()), 1);
        EXPECT_TRUE(qvIsPluginCanvasDrawable(canvas));
        EXPECT_TRUE(qvStartDrawing(canvas, "document"));
        EXPECT_TRUE(qvEndDrawing(canvas));
        EXPECT_EQ(rec->close_target(instance), 1);
        EXPECT_FALSE(qvIsPluginCanvasDrawable(canvas));
        return qvtest::readText(folder.path(name));
    }
};

TEST_F(PsPlugin, IsListedAmongTheFileWriters)
{
    EXPECT_STREQ(qvGetDrawingPluginName(0, QV_DRAWING_PLUGIN_FILE), "Postscript");
    EXPECT_STREQ(rec->head.long_name, "PostScript File");
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // rest of the description free.
    EXPECT_EQ(std::string(rec->head.description).rfind("PostScript Drawing Plugin Version 0.1\n", 0), 0u);
    EXPECT_STREQ(rec->file_type_list[1], "EPS");
    EXPECT_STREQ(rec->file_filter_list[1], "*.eps");
    // The type list ends with a null pointer; with EPS at index 1 there are two types, and
    // select_file_type() takes the same indices.
    EXPECT_EQ(rec->file_type_list[2], nullptr);
}

TEST_F(PsPlugin, PaperAndMarginsChooseTheDrawableArea)
{
    long paper = 0, orientation = -1;
    double left = 0, right = 0, top = 0, bottom = 0;
    ASSERT_EQ(rec->get_paper(instance, &paper, &orientation, &left, &right, &top, &bottom), 1);
    EXPECT_EQ(paper, 0x01000004);
    EXPECT_EQ(orientation, 0);
    EXPECT_DOUBLE_EQ(right, 20.0);
    EXPECT_DOUBLE_EQ(top, 20.0);
    EXPECT_EQ(rec->set_paper(instance, 0x7777, 0, 1, 1, 1, 1), 0);
    ASSERT_EQ(rec->set_paper(instance, 0x01000005, QV_PAPER_LANDSCAPE, 10, 12, 14, 16), 1); // A5
    ASSERT_EQ(rec->get_paper(instance, &paper, &orientation, &left, &right, &top, &bottom), 1);
    EXPECT_EQ(paper, 0x01000005);
    EXPECT_EQ(orientation, QV_PAPER_LANDSCAPE);
    EXPECT_DOUBLE_EQ(left, 10.0);
    EXPECT_DOUBLE_EQ(right, 12.0);
    EXPECT_DOUBLE_EQ(top, 14.0);
    EXPECT_DOUBLE_EQ(bottom, 16.0);
    long w = 0, h = 0;
    EXPECT_EQ(rec->get_client_size(instance, &w, &h), 0); // no file yet
    ASSERT_EQ(rec->open_target_file(instance, folder.path("a5.ps").c_str()), 1);
    double mw = 0, mh = 0;
    ASSERT_EQ(rec->get_paper_area(instance, &mw, &mh), 1);
    // Landscape A5 is 210 mm wide and 148 mm high. Left 10 plus right 12 leave 188 mm, and top 14
    // plus bottom 16 leave 118 mm.
    EXPECT_NEAR(mw, 210.0 - 22.0, 1e-9);
    EXPECT_NEAR(mh, 148.0 - 30.0, 1e-9);
    EXPECT_EQ(rec->close_target(instance), 1);
}

TEST_F(PsPlugin, ATwoPageDrawingIsWrittenAndRendered)
{
    int w = 0, h = 0;
    ASSERT_EQ(rec->open_target_file(instance, folder.path("probe.ps").c_str()), 1);
    ASSERT_TRUE(qvPluginCanvasGetClientSize(canvas, &w, &h));
    // The default area is A4 less 20 mm margins: 170 mm is 481.9 points and 257 mm is 728.5, both
    // cut to whole units.
    EXPECT_EQ(w, 481);
    EXPECT_EQ(h, 728);
    EXPECT_EQ(rec->get_drawing_caps(instance), 0xFFF5FE10UL);
    // print() opens a target on the same instance, so the probe is closed first.
    rec->close_target(instance);

    const std::string file = print("canvas.ps");
    EXPECT_EQ(drawing.pages, (std::vector<int>{1, 2}));
    EXPECT_NE(file.find("%%Page: 2 2\n"), std::string::npos);
    EXPECT_NE(file.find("%%Trailer\n%%Pages: 2\n"), std::string::npos);
    // Red on both pages: the second page writes it again after its black start.
    EXPECT_EQ(countOf(file, "Color {1.000 0.000 0.000 setrgbcolor}"), 2);
    EXPECT_NE(file.find("(Velmorin) Lshow\n"), std::string::npos);

    qvtest::Picture first, second;
    std::string log;
    ASSERT_TRUE(folder.render("canvas.ps", 1, &first, &log)) << log;
    ASSERT_TRUE(folder.render("canvas.ps", 2, &second, &log)) << log;
    EXPECT_EQ(first.at(qvtest::pageX(150), qvtest::pageY(130)), 0xFF0000);   // inside the red block
    EXPECT_EQ(first.at(qvtest::pageX(350), qvtest::pageY(150)), 0xFFFFFF);   // inside the blue frame
    // The side is centred on x = 300 and 2 points wide (width 4 at half a point each), covering
    // 299 to 301.
    EXPECT_EQ(first.at(qvtest::pageX(300), qvtest::pageY(150)), 0x0000FF);   // on its left side
    EXPECT_TRUE(first.inkNear(qvtest::pageX(120), qvtest::pageY(396), 6));  // the text
    // The red bar: a logical width of 20 is 10 points.
    EXPECT_EQ(second.at(qvtest::pageX(250), qvtest::pageY(300)), 0xFF0000);
    // The bar is centred on y = 300 and reaches from 295 to 305, so 303 is still red and 309 is
    // paper.
    EXPECT_EQ(second.at(qvtest::pageX(250), qvtest::pageY(303)), 0xFF0000);
    EXPECT_EQ(second.at(qvtest::pageX(250), qvtest::pageY(309)), 0xFFFFFF);
    // At y = 480 the triangle spans x from 120 to 280; at y = 420, near its tip, only 180 to 220,
    // which leaves 150 white.
    EXPECT_EQ(second.at(qvtest::pageX(200), qvtest::pageY(480)), 0x0000FF);  // inside the triangle
    EXPECT_EQ(second.at(qvtest::pageX(150), qvtest::pageY(420)), 0xFFFFFF);  // beside it
}

TEST_F(PsPlugin, EncapsulatedPostScriptHasOnePage)
{
    ASSERT_EQ(rec->select_file_type(instance, 1), 1);
    ASSERT_EQ(rec->open_target_file(instance, folder.path("probe.eps").c_str()), 1);
    EXPECT_EQ(rec->get_drawing_caps(instance) & QV_DRAWING_CAPS_PAGES, 0u);
    rec->close_target(instance);
    const std::string file = print("canvas.eps");
    EXPECT_EQ(drawing.pages, (std::vector<int>{1}));
    EXPECT_EQ(file.rfind("%!PS-Adobe-2.0 EPSF-2.0\n", 0), 0u);
    EXPECT_EQ(countOf(file, "%%Page"), 0);
    qvtest::Picture picture;
    std::string log;
    ASSERT_TRUE(folder.render("canvas.eps", 1, &picture, &log)) << log;
    EXPECT_EQ(picture.at(qvtest::pageX(150), qvtest::pageY(130)), 0xFF0000);
    // Going back to type 0 has to restore the full capability value, page bit included, on the
    // next opened target.
    ASSERT_EQ(rec->select_file_type(instance, 0), 1);
    ASSERT_EQ(rec->open_target_file(instance, folder.path("back.ps").c_str()), 1);
    EXPECT_EQ(rec->get_drawing_caps(instance), 0xFFF5FE10UL);
    rec->close_target(instance);
}

TEST_F(PsPlugin, AnUnwritableTargetLeavesTheCanvasNonDrawable)
{
    EXPECT_EQ(rec->open_target_file(instance, folder.path("no/such/folder.ps").c_str()), 0);
    // A failed open leaves no target behind, so starting a drawing is refused before the callback
    // is reached.
    EXPECT_FALSE(qvIsPluginCanvasDrawable(canvas));
    EXPECT_FALSE(qvStartDrawing(canvas, "document"));
    EXPECT_TRUE(drawing.pages.empty());
}

} // namespace
