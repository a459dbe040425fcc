/*
 * Builds the demo's canvas page in a shown frame and checks what it draws on screen, in exported
 * files and on paper. DemoCanvas paints the page once and lets tests drive it with pointer and
 * wheel; DemoCanvasOutput adds a folder, a printer and scripted print answers. Several output
 * tests take a position known on the canvas, scale it to points of the page and read the rendered
 * pixel there, so they rest on the shapes and strings staying where the demo puts them.
 */
#include <unistd.h>

#include <string>

#include "tests/support/emfReader.h"
#include "tests/support/pdfProbe.h"
#include "tests/toolkit/drawFixture.h"
#include "tests/toolkit/psFixture.h"
#include "toolkit/example/demoPages.h"
#include "toolkit/qvButton.h"
#include "toolkit/qvCanvas.h"

namespace {

struct DemoCanvas : qvtest::DrawingFixture {
    DemoCanvasPage page{};
    qvComponent frame = nullptr;

    void SetUp() override
    {
        DrawingFixture::SetUp();
        qvSetRealized(app);
        frame = demoCreateFrame();
        demoBuildCanvasPage(frame, &page);
        ASSERT_NE(page.canvas, nullptr);
        qvPopupWindow(frame);
        pump();
        // One paint message gives the one draw that the first test counts, so a further message
        // here would break it.
        backend.post(backend.message(qvGetWindowHandle(page.canvas), QV_WM_PAINT, 0, 0));
        pump();
    }
    // A copy of the canvas's image.
    std::vector<unsigned long> image()
    {
        // The surface changes as the canvas draws, so its pixels are copied, row after row, to
        // serve as the earlier state.
        qvDrawSurface *s = qvGetCanvasSurface(page.canvas);
        std::vector<unsigned long> pixels;
        for (int y = 0; y < qvDrawSurfaceHeight(s); y++)
            for (int x = 0; x < qvDrawSurfaceWidth(s); x++) pixels.push_back(qvDrawSurfacePixel(s, x, y));
        return pixels;
    }
};

TEST_F(DemoCanvas, DrawsEveryPrimitiveAndTheRubberBandLeavesNoTrace)
{
    EXPECT_EQ(page.draws, 1);
    EXPECT_EQ(page.last_reason, QV_CR_EXPOSE);
    const std::vector<unsigned long> drawn = image();
    int ink = 0;
    for (unsigned long p : drawn) ink += p != 0xFFFFFF;
    EXPECT_GT(ink, 2000);

    const qvWinHandle h = qvGetWindowHandle(page.canvas);
    driver.press(h, 0, 30, 30);
    driver.pointerMove(h, 120, 90, QV_MK_LBUTTON);
    pump();
    EXPECT_TRUE(page.band_shown);
    EXPECT_NE(image(), drawn);
    // Releasing must bring back the exact image from before the press: not one pixel may stay
    // changed.
    driver.release(h, 0, 120, 90);
    pump();
    EXPECT_FALSE(page.band_shown);
    EXPECT_EQ(image(), drawn);
}

TEST_F(DemoCanvas, WheelScrollsControlWheelZoomsAndResizeRedraws)
{
    const qvWinHandle h = qvGetWindowHandle(page.canvas);
    driver.wheel(h, -1);
    pump();
    EXPECT_EQ(page.last_reason, QV_CR_SCROLL);
    EXPECT_GT(qvCanvasOf(page.canvas).iVerticalValue, 0);
    driver.wheel(h, 1, QV_MK_CONTROL);
    pump();
    EXPECT_EQ(page.last_reason, QV_CR_ZOOM);
    EXPECT_DOUBLE_EQ(qvCanvasOf(page.canvas).dHorizontalContentFactor, qvCanvasOf(page.canvas).dVerticalContentFactor);
    EXPECT_GT(qvCanvasOf(page.canvas).dVerticalContentFactor, 1.0);
    qvSetComponentSize(frame, 600, 500);
    backend.move(h, 0, 0, 500, 300, true);
    pump();
    EXPECT_EQ(page.last_reason, QV_CR_RESIZE);
}

// The drawing's width fills the output's: a content unit is 481/800 of a
// point in a PostScript file, and 4015/800 dots at 600 dpi on paper.
constexpr double psPoint = 481.0 / 800.0;
// Dots become points through 72 / 600: 5.01875 dots a unit are 0.60225 points.
constexpr double paperPoint = 4015.0 / 800.0 * 72.0 / 600.0;
// A margin of 20 mm in points, about 56.7.
constexpr double paperMargin = 20.0 * 72.0 / 25.4;

struct DemoCanvasOutput : DemoCanvas {
    qvtest::PsFolder folder;
    std::string pdf;

    void SetUp() override
    {
        DemoCanvas::SetUp();
        pdf = folder.path("printed.pdf");
        backend.setPrinter({600, 600, 50, 50, 4961, 7016, false}); // A4 at 600 dpi
    }
    std::string status()
    {
        char *title = nullptr;
        qvGetParams(page.status, "STitle", &title, nullptr);
        return title != nullptr ? title : "";
    }
    void answerPrint(const std::string &path)
    {
        qv::window::HeadlessDialogAnswer a;
        a.text = path;
        backend.scriptDialog(a);
    }
    void answerCancel()
    {
        qv::window::HeadlessDialogAnswer a;
        a.cancel = true;
        backend.scriptDialog(a);
    }
    // Some pixel of the square of radius r around (x, y) is not white.
    static bool inkNear(const qvtest::PdfPage &p, int x, int y, int r)
    {
        // Strokes of text are thin, so a single pixel could miss them; a radius of 6 searches 13
        // by 13 pixels.
        for (int dy = -r; dy <= r; dy++)
            for (int dx = -r; dx <= r; dx++)
                if (p.at(x + dx, y + dy) != 0xFFFFFFUL) return true;
        return false;
    }
    // The PDF pages are probed at 72 dpi, so a point is a pixel. For x = 60 the sum is 56.69 +
    // 36.14 = 92.83, cut to pixel 92.
    static int paperX(double x) { return static_cast<int>(paperMargin + x * paperPoint); }
    static int paperY(double y) { return static_cast<int>(paperMargin + y * paperPoint); }
};

TEST_F(DemoCanvasOutput, ExportWritesPostScriptAndEpsThatRenderLikeTheCanvas)
{
    struct Case {
        const char *name;
        const char *start;
        bool pages;
    } cases[] = {{"drawing.ps", "%!PS-Adobe-2.0\n", true}, {"drawing.EPS", "%!PS-Adobe-2.0 EPSF-2.0\n", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(demoExportCanvas(&page, folder.path(c.name).c_str()));
        EXPECT_EQ(status(), "Exported: " + folder.path(c.name));
        const std::string text = qvtest::readText(folder.path(c.name));
        // rfind from position 0 can match just at the start, so the comparison tests the prefix.
        EXPECT_EQ(text.rfind(c.start, 0), 0u);
        EXPECT_EQ(qvtest::countOf(text, "%%Page:"), c.pages ? 1 : 0);
        qvtest::Picture picture;
        std::string log;
        ASSERT_TRUE(folder.render(c.name, 1, &picture, &log)) << log;
        // Inside the filled rectangle, in the star's top arm, the strings
        // below, and white beside the shapes.
        EXPECT_EQ(picture.at(qvtest::pageX(60 * psPoint), qvtest::pageY(40 * psPoint)), 0xB0C4DE);
        EXPECT_EQ(picture.at(qvtest::pageX(500 * psPoint), qvtest::pageY(135 * psPoint)), 0x2E8B57);
        EXPECT_TRUE(picture.inkNear(qvtest::pageX(50 * psPoint), qvtest::pageY(285 * psPoint), 6));
        EXPECT_EQ(picture.at(qvtest::pageX(700 * psPoint), qvtest::pageY(150 * psPoint)), 0xFFFFFF);
    }
}

TEST_F(DemoCanvasOutput, ExportWritesAnEmfOfTheDrawing)
{
    const std::string path = folder.path("drawing.emf");
    ASSERT_TRUE(demoExportCanvas(&page, path.c_str()));
    const qvtest::EmfFile f = qvtest::readEmf(path);
    ASSERT_TRUE(f.valid);
    EXPECT_EQ(f.records.front().type, 1u);  // the header
    EXPECT_EQ(f.signature(), 0x464D4520u);
    // The header's byte and record counts must agree with what was read, so a cut or miscounted
    // file fails.
    EXPECT_EQ(f.bytesField(), f.data.size());
    EXPECT_EQ(f.recordsField(), f.records.size());
    EXPECT_EQ(f.records.back().type, 14u);  // EOF
    EXPECT_EQ(f.ofType(84).size(), 7u);     // a UTF-16 text record a string
    // Either of the two record types is enough, so the test does not fix which one the export
    // picks.
    EXPECT_FALSE(f.ofType(3).empty() && f.ofType(86).empty()); // the star
}

TEST_F(DemoCanvasOutput, ExportRefusesOtherSuffixesAndUnwritablePaths)
{
    // Two paths fail for their suffix, wrong or absent, and two for a folder that does not exist.
    // A failed export must leave no file behind.
    for (const std::string &path : {folder.path("drawing.txt"), folder.path("drawing"), folder.path("none/drawing.ps"),
                                   folder.path("none/drawing.emf")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(demoExportCanvas(&page, path.c_str()));
        EXPECT_EQ(status(), "Cannot export: " + path);
        EXPECT_NE(access(path.c_str(), F_OK), 0);
    }
}

TEST_F(DemoCanvasOutput, PrintingGivesTheShapesOnPageOneAndTheStringsOnPageTwo)
{
    answerPrint(pdf);
    ASSERT_TRUE(demoPrintCanvas(&page));
    EXPECT_EQ(status(), "Printed");
    EXPECT_EQ(backend.printRequests().back().max_page, 2);
    ASSERT_EQ(qvtest::pdfPageCount(pdf), 2);
    const qvtest::PdfPage one(pdf, 1, 72), two(pdf, 2, 72);
    ASSERT_TRUE(one.ok());
    ASSERT_TRUE(two.ok());
    // Blue is in the high byte here; the exported picture gave the same colour as 0xB0C4DE.
    EXPECT_EQ(one.at(paperX(60), paperY(40)), 0xDEC4B0UL); // LightSteelBlue
    EXPECT_FALSE(inkNear(one, paperX(50), paperY(285), 6));
    EXPECT_EQ(two.at(paperX(60), paperY(40)), 0xFFFFFFUL);
    // Page two starts at content height 250, so strings at 285 on the canvas stand at 35 here.
    EXPECT_TRUE(inkNear(two, paperX(50), paperY(285 - 250), 6));

    // Removed so that a file found after the cancelled print could have come from nowhere but that
    // print.
    std::remove(pdf.c_str());
    answerCancel();
    EXPECT_FALSE(demoPrintCanvas(&page));
    EXPECT_EQ(status(), "Cancelled");
    EXPECT_NE(access(pdf.c_str(), F_OK), 0);
}

TEST_F(DemoCanvasOutput, PageSetupTellsThePaperInsideTheMargins)
{
    qv::window::HeadlessDialogAnswer letter;
    // Sizes are in hundredths of a millimetre: 215.9 mm less two margins of 10 mm is 195.9, shown
    // as 196, and 279.4 becomes 259.4, shown as 259.
    letter.paperWidth = 21590;
    letter.paperHeight = 27940;
    for (int &margin : letter.margins) margin = 1000;
    backend.scriptDialog(letter);
    ASSERT_TRUE(demoPageSetupCanvas(&page));
    EXPECT_EQ(status(), "Paper inside the margins: 196 x 259 mm");
    answerCancel();
    EXPECT_FALSE(demoPageSetupCanvas(&page));
    EXPECT_EQ(status(), "Cancelled");
}

} // namespace
