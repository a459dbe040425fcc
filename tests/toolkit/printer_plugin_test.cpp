/*
 * Drives the built-in printer plug-in, both directly through its function record and through a
 * canvas, with a headless backend in place of real dialogs and printers. A print dialog has to be
 * answered first, which settles the printer, the page range and the output file; then a document
 * is started, drawn and ended, leaving a PDF that is probed for pages and colours. The fixture's
 * helpers queue the dialog answers and read back the range. Two plain tests check the millimetre
 * conversion and the area copy on their own.
 */
#include <cairo-pdf.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/pdfProbe.h"
#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/drawing/qvDrawing.h"
#include "toolkit/drawing/qvGraphics.h"
#include "toolkit/drawing/qvPluginCanvas.h"
#include "toolkit/output/qvPrinterPlugin.h"
#include "toolkit/qvCanvas.h"

namespace {

// Red sits in the lowest of the three bytes and blue in the highest.
constexpr unsigned long red = 0x0000FF, blue = 0xFF0000, white = 0xFFFFFF;

// A4 at 600 dpi whose printable area starts 50 dots in.
constexpr qvWinPrinterDevice printer600 = {600, 600, 50, 50, 4961, 7016, false};

struct Drawn {
    std::vector<int> pages;
    // One graphics object serves both pages; drawPages changes its colour before each fill.
    qvComponent ink = nullptr;
};

// Page 1: a red square at the top-left corner of the margins; page 2: a blue
// one further in.
void drawPages(qvComponent canvas, void *data)
{
    auto *drawn = static_cast<Drawn *>(data);
    const int page = qvPluginCanvasOf(canvas).current_page;
    drawn->pages.push_back(page);
    // Variable arguments are not converted to a declared type, so the unsigned values are cast to
    // long here.
    qvSetParams(drawn->ink, "lForegroundPixel", page == 1 ? static_cast<long>(red) : static_cast<long>(blue), nullptr);
    if (page == 1) qvFillRectangle(canvas, drawn->ink, 0, 0, 100, 100);
    else qvFillRectangle(canvas, drawn->ink, 200, 300, 100, 100);
}

struct PrinterPlugin : qvtest::ToolkitFixture {
    qvComponent frame = nullptr;
    qvComponent canvas = nullptr;
    qvDrawingPluginRec *rec = nullptr;
    void *instance = nullptr;
    Drawn drawn;
    std::string pdf;

    void SetUp() override
    {
        ToolkitFixture::SetUp();
        frame = qvCreateFrame("frame", nullptr);
        // The canvas is given the address of drawn, so ink is set before anything can draw, and
        // drawn has to outlive the canvas.
        drawn.ink = qvCreateGraphics("ink", nullptr);
        canvas = qvCreatePluginCanvas(frame, "paper", "SPluginName", "Printer", "FDrawFunc", drawPages, "PDrawData", &drawn,
                                      nullptr);
        ASSERT_NE(canvas, nullptr);
        // Most tests call the plug-in's functions through rec, passing instance as its state. Both
        // are taken from the canvas and are not used once it is destroyed.
        rec = qvGetPluginCanvasRec(canvas);
        ASSERT_NE(rec, nullptr);
        instance = qvPluginCanvasOf(canvas).plugin->instance;
        // The process id keeps test processes that run at the same time from writing the same
        // file.
        pdf = std::string(testing::TempDir()) + "printed_" + std::to_string(getpid()) + ".pdf";
        backend.setPrinter(printer600);
    }
    void TearDown() override
    {
        std::remove(pdf.c_str());
        ToolkitFixture::TearDown();
    }
    // Answers the next print dialog with a range and the file to print to.
    void answerPrint(unsigned long range, const std::string &path, int from = 0, int to = 0)
    {
        qv::window::HeadlessDialogAnswer a;
        a.text = path;
        a.printRange = range;
        a.fromPage = from;
        a.toPage = to;
        backend.scriptDialog(a);
    }
    void answerCancel()
    {
        qv::window::HeadlessDialogAnswer a;
        a.cancel = true;
        backend.scriptDialog(a);
    }
    // Asks the plug-in itself, so it shows what a dialog has stored.
    std::pair<long, long> range()
    {
        long start = 0, end = 0;
        rec->get_page_range(instance, &start, &end);
        return {start, end};
    }
};

qvDrawContext *deviceContext(cairo_surface_t *surface, int offset)
{
    // Same page and resolution as printer600, with one offset for both directions. The caller
    // frees the context.
    const qvDrawDevice d = {600, 600, offset, offset, 4961, 7016};
    return qvCreateDeviceDrawContext(surface, &d);
}

TEST(ConvertSizeMMToDot, MarginsAndClientInPrinterDots)
{
    // With a null file name cairo writes no file; the surface only gives the contexts something to
    // draw on. 595.28 by 841.89 points is A4.
    cairo_surface_t *pdf = cairo_pdf_surface_create(nullptr, 595.28, 841.89);
    // 20 mm at 600 dpi are 20 / 25.4 * 600 = 472.4 dots, cut to 472; less the offset of 50 that is
    // 422. The width is 210 - 40 = 170 mm, 4015.7 dots, cut to 4015, and does not depend on the
    // offset. A margin of 2 mm gives 47 dots, fewer than the 50, so the origin is held at 0.
    struct Case {
        int offset;
        double margin;
        long origin, width, height;
    } cases[] = {
        {50, 20.0, 422, 4015, 6070}, // 472 dots of margin less the offset
        {50, 2.0, 0, 4866, 6921},    // 47 dots: within the offset
        {0, 20.0, 472, 4015, 6070},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.margin);
        qvDrawContext *dc = deviceContext(pdf, c.offset);
        ASSERT_NE(dc, nullptr);
        // -1 is no expected result, so an output left unwritten is noticed.
        long left = -1, top = -1, width = -1, height = -1;
        convertSizeMMToDot(dc, 210, 297, c.margin, c.margin, c.margin, c.margin, &left, &top, &width, &height);
        EXPECT_EQ(left, c.origin);
        EXPECT_EQ(top, c.origin);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // The four outputs may all be null; the call just has to return.
        convertSizeMMToDot(dc, 210, 297, c.margin, c.margin, c.margin, c.margin, nullptr, nullptr, nullptr, nullptr);
        qvFreeDrawContext(dc);
    }
    cairo_surface_destroy(pdf);
}

TEST(CopyAreaToPrinter, StretchesOnlyWhenThePrinterCan)
{
    qvDrawSurface *source = qvCreateDrawSurface(10, 10);
    qvClearDrawSurface(source, red);
    for (bool stretch : {false, true}) {
        SCOPED_TRACE(stretch);
        // A new white target for each mode, since red left by one mode would hide a failure in the
        // other.
        qvDrawSurface *target = qvCreateDrawSurface(40, 40);
        qvClearDrawSurface(target, white);
        qvDrawContext *dc = qvCreateDrawContext(target);
        // Copies a 6 by 6 area to (5, 5). Unstretched it covers 5 to 10, so 11 stays white;
        // stretched to 20 by 20 it covers 5 to 24, and 25 stays white.
        EXPECT_EQ(qvCopyAreaToPrinter(dc, qvDrawSurfaceCairo(source), 2, 2, 6, 6, 5, 5, 20, 20, stretch), 1);
        EXPECT_EQ(qvDrawSurfacePixel(target, 5, 5), red);
        EXPECT_EQ(qvDrawSurfacePixel(target, 10, 10), red);
        EXPECT_EQ(qvDrawSurfacePixel(target, 4, 4), white);
        EXPECT_EQ(qvDrawSurfacePixel(target, 11, 11), stretch ? red : white);
        EXPECT_EQ(qvDrawSurfacePixel(target, 24, 24), stretch ? red : white);
        EXPECT_EQ(qvDrawSurfacePixel(target, 25, 25), white);
        // A source width of 0 is refused in both modes.
        EXPECT_EQ(qvCopyAreaToPrinter(dc, qvDrawSurfaceCairo(source), 0, 0, 0, 6, 0, 0, 1, 1, stretch), 0);
        qvFreeDrawContext(dc);
        qvFreeDrawSurface(target);
    }
    qvFreeDrawSurface(source);
}

TEST_F(PrinterPlugin, PrintDialogFlagsAndTheRangeItAnswers)
{
    const qvArg pageRange[] = {{"bEnablePageRange", 1}};
    const qvArg selection[] = {{"bEnablePageRangeSelection", 1}, {"bEnablePageRange", 0}};
    // A name the dialog does not know is passed over: the expected flags are the same as without
    // arguments.
    const qvArg maxPages[] = {{"iMaxPageRange", 9}, {"unknown", 1}};
    constexpr unsigned long base = QV_PRINT_RETURNDC | QV_PRINT_USEDEVMODECOPIESANDCOLLATE;
    // The full range 1..3 switches the selection choice off and leaves from and to at 0, while the
    // partial range 2..3 keeps the choice and fills them in. bEnablePageRange removes NOPAGENUMS,
    // and bEnablePageRangeSelection removes NOSELECTION even for the full range. A page count of 0
    // gives a maximum of 1.
    struct Case {
        long start, end, pages;
        const qvArg *args;
        long count;
        unsigned long flags;
        int from, to, max;
    } cases[] = {
        {1, 3, 3, nullptr, 0, base | QV_PRINT_NOSELECTION | QV_PRINT_NOPAGENUMS, 0, 0, 3}, // the full range
        {2, 3, 3, nullptr, 0, base | QV_PRINT_NOPAGENUMS, 2, 3, 3},
        {1, 3, 3, pageRange, 1, base | QV_PRINT_NOSELECTION, 0, 0, 3},
        {1, 3, 3, selection, 2, base | QV_PRINT_NOPAGENUMS, 0, 0, 3},
        {1, 3, 3, maxPages, 2, base | QV_PRINT_NOSELECTION | QV_PRINT_NOPAGENUMS, 0, 0, 9},
        {1, 1, 0, nullptr, 0, base | QV_PRINT_NOSELECTION | QV_PRINT_NOPAGENUMS, 0, 0, 1}, // at least a page
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        rec->set_page_range(instance, c.start, c.end, c.pages);
        answerCancel();
        // Cancelled on purpose: the backend still records the request, but no printer gets chosen.
        EXPECT_EQ(rec->open_target_dialog(instance, const_cast<qvArg *>(c.args), c.count), 0);
        const qvWinPrintRequest &r = backend.printRequests().back();
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(r.from_page, c.from);
        EXPECT_EQ(r.to_page, c.to);
        EXPECT_EQ(r.min_page, 1);
        EXPECT_EQ(r.max_page, c.max);
        EXPECT_EQ(r.copies, 1);
        EXPECT_EQ(range(), (std::pair<long, long>{c.start, c.end})); // a cancel changes nothing
        EXPECT_FALSE(rec->is_drawable(instance));
    }
    // A larger maximum raises the page count that "all pages" prints.
    rec->set_page_range(instance, 1, 3, 3);
    answerPrint(0, pdf);
    EXPECT_EQ(rec->open_target_dialog(instance, const_cast<qvArg *>(maxPages), 2), 1);
    // The 3 pages set above have become 9, so "all pages" now ends at 9.
    EXPECT_EQ(range(), (std::pair<long, long>{1, 9}));
    // The answers: every page, a range, the selection (which prints them all).
    rec->set_page_range(instance, 1, 4, 4);
    // The range is not set again between the answers, so each has to replace the one before: 1..4,
    // then 2..3, then -3..-3, where the negative numbers stand for the selection and are no page
    // numbers.
    struct Answer {
        unsigned long range;
        int from, to;
        long start, end;
    } answers[] = {{0, 0, 0, 1, 4}, {QV_PRINT_PAGENUMS, 2, 3, 2, 3}, {QV_PRINT_SELECTION, 0, 0, -3, -3}};
    for (const Answer &a : answers) {
        answerPrint(a.range, pdf, a.from, a.to);
        EXPECT_EQ(rec->open_target_dialog(instance, nullptr, 0), 1);
        EXPECT_EQ(range(), (std::pair<long, long>{a.start, a.end}));
        EXPECT_TRUE(rec->is_drawable(instance));
    }
}

TEST_F(PrinterPlugin, CapabilitiesComeFromTheChosenPrinter)
{
    answerPrint(0, pdf);
    ASSERT_EQ(rec->open_target_dialog(instance, nullptr, 0), 1);
    EXPECT_EQ(rec->get_drawing_caps(instance), 0xFFF7FFD0UL);
    // The changed device reaches the plug-in through the dialog answered after it.
    qvWinPrinterDevice grey = printer600;
    grey.monochrome = true;
    backend.setPrinter(grey);
    answerPrint(0, pdf);
    ASSERT_EQ(rec->open_target_dialog(instance, nullptr, 0), 1);
    EXPECT_EQ(rec->get_drawing_caps(instance), 0xFFF7FFD0UL | QV_DRAWING_CAPS_MONOCHROME);
    EXPECT_EQ(rec->extra_query(instance), 0);
    // Client size: the dots inside the margins over the dots per unit.
    rec->set_scale(instance, 2.0, 4.0);
    long width = 0, height = 0;
    // 4015 dots over 2 are 2007.5 and 6070 over 4 are 1517.5; both are cut, not rounded.
    EXPECT_EQ(rec->get_client_size(instance, &width, &height), 1);
    EXPECT_EQ(width, 2007);
    EXPECT_EQ(height, 1517);
    double area_w = 0, area_h = 0;
    // The area is in millimetres and ignores the scale: 210 and 297 less two margins of 20 each.
    rec->get_paper_area(instance, &area_w, &area_h);
    EXPECT_DOUBLE_EQ(area_w, 170.0);
    EXPECT_DOUBLE_EQ(area_h, 257.0);
    // Closing gives up the chosen printer, so the plug-in is no longer drawable.
    EXPECT_EQ(rec->close_target(instance), 1);
    EXPECT_FALSE(rec->is_drawable(instance));
}

TEST_F(PrinterPlugin, PageSetupAndPaperKeepMillimetres)
{
    qv::window::HeadlessDialogAnswer letter;
    // The dialog counts in hundredths of a millimetre: 21590 is 215.9 mm. Its margins come in the
    // order left, top, right, bottom, whereas get_paper returns left, right, top, bottom.
    letter.paperWidth = 21590;
    letter.paperHeight = 27940;
    letter.margins[0] = 1000;
    letter.margins[1] = 1250;
    letter.margins[2] = 1500;
    letter.margins[3] = 1750;
    backend.scriptDialog(letter);
    rec->set_paper(instance, 0x1000004, 0, 20.005, 20, 20, 20);
    EXPECT_EQ(rec->open_setup_dialog(instance), 1);
    const qvWinPageSetupRequest &shown = backend.pageSetupRequests().back();
    EXPECT_EQ(shown.paper_width, 21000);
    EXPECT_EQ(shown.left, 2000); // hundredths, rounded down
    double left = 0, right = 0, top = 0, bottom = 0;
    long paper = 0, orientation = -1;
    rec->get_paper(instance, &paper, &orientation, &left, &right, &top, &bottom);
    EXPECT_DOUBLE_EQ(left, 10.0);
    EXPECT_DOUBLE_EQ(top, 12.5);
    EXPECT_DOUBLE_EQ(right, 15.0);
    EXPECT_DOUBLE_EQ(bottom, 17.5);
    double w = 0, h = 0;
    rec->get_paper_area(instance, &w, &h);
    // Paper width less the left and right margins: 215.9 - (10 + 15) = 190.9. The tolerance is
    // there because such decimals have no exact binary form.
    EXPECT_NEAR(w, 215.9 - 25.0, 1e-9);
    answerCancel();
    // A cancel must leave both the size and the margins as the first dialog set them.
    EXPECT_EQ(rec->open_setup_dialog(instance), 0);
    rec->get_paper_area(instance, &w, &h);
    EXPECT_NEAR(w, 215.9 - 25.0, 1e-9);
    // An unknown paper keeps the size and takes the margins.
    EXPECT_EQ(rec->set_paper(instance, 0x7777777, 0, 5, 5, 5, 5), 0);
    // The 0 returned does not mean that nothing changed: 215.9 - (5 + 5) = 205.9 shows the new
    // margins on the old size.
    rec->get_paper_area(instance, &w, &h);
    EXPECT_NEAR(w, 215.9 - 10.0, 1e-9);
}

TEST_F(PrinterPlugin, TwoPagesPrintedToPdfWithEachMarkInsideTheMargins)
{
    // The canvas and the plug-in each hold a page count, so both are set to 2.
    qvPluginCanvasOf(canvas).num_page = 2;
    rec->set_page_range(instance, 1, 2, 2);
    // 100 units are 625 dots, which at 600 dpi are 75 points, the side of each square.
    rec->set_scale(instance, 6.25, 6.25);
    answerPrint(QV_PRINT_SELECTION, pdf); // the selection prints every page
    ASSERT_EQ(rec->open_target_dialog(instance, nullptr, 0), 1);
    ASSERT_TRUE(qvStartDrawing(canvas, "two pages"));
    EXPECT_EQ(drawn.pages, (std::vector<int>{1, 2}));
    // The PDF is read only after this call, as ending the document is what completes the file.
    ASSERT_TRUE(qvEndDrawing(canvas));
    EXPECT_TRUE(rec->is_drawable(instance)); // ready for another document

    ASSERT_EQ(qvtest::pdfPageCount(pdf), 2);
    // At 72 dpi one pixel is one point, so at() takes the coordinates worked out below.
    const qvtest::PdfPage one(pdf, 1, 72), two(pdf, 2, 72);
    ASSERT_TRUE(one.ok());
    ASSERT_TRUE(two.ok());
    // 6.25 dots a unit and 20 mm (56.7 points) of margin: the first square
    // spans 57 .. 132 points, the second 207 .. 282 across, 282 .. 357 down.
    EXPECT_EQ(one.at(90, 90), red);
    EXPECT_EQ(one.at(59, 59), red);
    // 54 lies in the margin, just short of 56.7. The next check makes sure that the second page's
    // mark is not on the first.
    EXPECT_EQ(one.at(54, 90), white);
    EXPECT_EQ(one.at(244, 319), white);
    EXPECT_EQ(two.at(244, 319), blue);
    EXPECT_EQ(two.at(90, 90), white);
}

TEST_F(PrinterPlugin, FailuresAreReported)
{
    // No printer chosen: nothing to draw on.
    EXPECT_EQ(rec->start_drawing(instance, "doc"), 0);
    EXPECT_EQ(rec->end_drawing(instance), 0);
    EXPECT_EQ(rec->new_page(instance), 0);
    EXPECT_EQ(rec->copy_area(instance, nullptr, 0, 0, 1, 1, 0, 0, 1, 1), 0);
    // A printer whose job cannot start.
    answerPrint(0, "/nonexistent/folder/out.pdf");
    // The dialog accepts this path; the failure comes only when the document starts.
    ASSERT_EQ(rec->open_target_dialog(instance, nullptr, 0), 1);
    EXPECT_EQ(rec->start_drawing(instance, "doc"), 0);
    EXPECT_FALSE(qvStartDrawing(canvas, "doc"));
    // The canvas gives up before it calls the draw function.
    EXPECT_TRUE(drawn.pages.empty());
    EXPECT_EQ(rec->new_page(instance), 0);
    // A document may not open twice.
    answerPrint(0, pdf);
    ASSERT_EQ(rec->open_target_dialog(instance, nullptr, 0), 1);
    ASSERT_EQ(rec->start_drawing(instance, "doc"), 1);
    // The refusal leaves the open document intact: it still takes a new page and can be ended
    // once.
    EXPECT_EQ(rec->start_drawing(instance, "again"), 0);
    EXPECT_EQ(rec->new_page(instance), 1);
    EXPECT_EQ(rec->end_drawing(instance), 1);
    EXPECT_EQ(rec->end_drawing(instance), 0);
    // Starting opens the first page and new_page adds the second, although nothing was drawn on
    // either.
    EXPECT_EQ(qvtest::pdfPageCount(pdf), 2);
}

TEST_F(PrinterPlugin, AnOpenDocumentEndsWithTheCanvas)
{
    answerPrint(0, pdf);
    ASSERT_EQ(rec->open_target_dialog(instance, nullptr, 0), 1);
    ASSERT_EQ(rec->start_drawing(instance, "doc"), 1);
    // There is no end_drawing here: destroying the canvas has to finish the document, or the file
    // would lack its page.
    qvDestroyComponent(canvas, 0);
    EXPECT_EQ(qvtest::pdfPageCount(pdf), 1);
}

} // namespace
