/*
 * Prints to PDF through GTK's dialogs and then reads the pages back to check where the ink lies.
 * One test drives the back end's print job directly, one checks the page setup dialog, and one
 * prints a plugin canvas through the toolkit. The answer to a dialog must be arranged before the
 * dialog is run, because running it does not return until it is answered.
 */
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/qvDebug.h"
#include "platform/draw/qvDrawContext.h"
#include "tests/gtk/gtkFixture.h"
#include "tests/support/pdfProbe.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/drawing/qvDrawing.h"
#include "toolkit/drawing/qvGraphics.h"
#include "toolkit/drawing/qvPluginCanvas.h"
#include "toolkit/qvApplication.h"
#include "toolkit/qvCanvas.h"

// GTK's print and page setup dialogs, answered through the back end's
// simulate interface; the file printer writes the job as PDF.
namespace {

// Gives each test a shown frame to own its dialogs and a PDF path of its own process.
class Printing : public GtkFixture {
protected:
    void SetUp() override
    {
        GtkFixture::SetUp();
        pdf_ = std::string(testing::TempDir()) + "gtkprint_" + std::to_string(getpid()) + ".pdf";
        top_ = frame(300, 200);
        ASSERT_TRUE(showAndWait(top_));
    }
    void TearDown() override
    {
        // A test that printed nothing has no file here; the failed removal is ignored.
        std::remove(pdf_.c_str());
        GtkFixture::TearDown();
    }
    std::string pdf_;
    qvWinHandle top_ = 0;
};

TEST_F(Printing, ThePrintDialogsFilePrinterWritesEachPage)
{
    std::string printer;
    answerPrintToFile(pdf_, &printer);
    qvWinPrintRequest request{};
    request.owner = top_;
    request.flags = QV_PRINT_NOSELECTION | QV_PRINT_NOPAGENUMS;
    request.min_page = 1;
    request.max_page = 2;
    request.copies = 1;
    ASSERT_TRUE(backend().runPrintDialog(request));
    EXPECT_EQ(printer, "Print to File");
    // With neither bit set the answer is the whole document, matching the two options the request
    // ruled out.
    EXPECT_EQ(request.flags & (QV_PRINT_SELECTION | QV_PRINT_PAGENUMS), 0u);
    ASSERT_GT(request.device.dpi_x, 0);
    ASSERT_GT(request.device.paper_width, request.device.dpi_x * 8); // at least 8 inches of paper

    void *job = backend().startPrintJob("two pages");
    ASSERT_NE(job, nullptr);
    const qvWinPrinterDevice &d = request.device;
    const qvDrawDevice device = {d.dpi_x, d.dpi_y, d.offset_x, d.offset_y, d.paper_width, d.paper_height};
    qvDrawContext *dc = qvCreateDeviceDrawContext(static_cast<cairo_surface_t *>(job), &device);
    ASSERT_NE(dc, nullptr);
    // Without an outline only the brush leaves ink, so the sampled colours are the brush's.
    const qvDrawPen none = {QV_PEN_NULL, 1, 0};
    qvSelectPen(dc, &none);
    // An inch square, at one inch on page 1 and at three inches on page 2.
    for (int page = 1; page <= 2; page++) {
        const qvDrawBrush brush = {0, page == 1 ? 0x0000FFUL : 0xFF0000UL};
        qvSelectBrush(dc, &brush);
        const int inches = page == 1 ? 1 : 3;
        // Drawing coordinates start at the device's offset, not at the paper's edge, so the offset
        // is taken off. At 300 dpi with an offset of 75, one inch from the edge is x = 225.
        const int x = inches * d.dpi_x - d.offset_x, y = inches * d.dpi_y - d.offset_y;
        qvDrawRect(dc, x, y, x + d.dpi_x + 2, y + d.dpi_y + 2);
        // Ends the page, so what is drawn next lands on the following one.
        EXPECT_TRUE(qvDrawContextShowPage(dc));
    }
    // The context draws on the job's surface, so it is released before the job is ended.
    qvFreeDrawContext(dc);
    ASSERT_TRUE(backend().endPrintJob(job));

    ASSERT_EQ(qvtest::pdfPageCount(pdf_), 2);
    const qvtest::PdfPage one(pdf_, 1, 72), two(pdf_, 2, 72);
    // At 72 pixels an inch the first square runs from 72 to 144, with its middle at 108, and the
    // second from 216 to 288, with its middle at 252. Sampling both points on both pages shows
    // that neither square strays onto the other page.
    EXPECT_EQ(one.at(108, 108), 0x0000FFUL);
    EXPECT_EQ(one.at(252, 252), 0xFFFFFFUL);
    EXPECT_EQ(two.at(252, 252), 0xFF0000UL);
    EXPECT_EQ(two.at(108, 108), 0xFFFFFFUL);
}

TEST_F(Printing, PageSetupAnswersThePaperChosen)
{
    answerPageSetup(GTK_PAPER_NAME_LETTER);
    qvWinPageSetupRequest request{};
    request.owner = top_;
    // Lengths are in hundredths of a millimetre: this is A4, and Letter, at 215.9 by 279.4 mm,
    // comes back as 21590 by 27940.
    request.paper_width = 21000;
    request.paper_height = 29700;
    request.left = request.right = request.top = request.bottom = 2000;
    ASSERT_TRUE(backend().runPageSetupDialog(request));
    EXPECT_EQ(request.paper_width, 21590);
    EXPECT_EQ(request.paper_height, 27940);
    // A standard paper has no margins of its own in the dialog: ours stay.
    EXPECT_EQ(request.left, 2000);
    EXPECT_EQ(request.bottom, 2000);

    // Cancelling must return false and leave the request as the previous answer set it.
    backend().simulateDialog([](GtkDialog *dialog) { gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL); });
    EXPECT_FALSE(backend().runPageSetupDialog(request));
    EXPECT_EQ(request.paper_width, 21590);
}

int exits = 0;

int recordExit(int)
{
    exits++;
    return 0;
}

// Page 1 in red at the margins' corner, page 2 in blue further in.
void drawPage(qvComponent canvas, void *ink)
{
    // The same callback draws both pages, so it looks up the current page to choose colour and
    // place.
    const int page = qvPluginCanvasOf(canvas).current_page;
    auto g = static_cast<qvComponent>(ink);
    qvSetParams(g, "lForegroundPixel", page == 1 ? 0x0000FFL : 0xFF0000L, nullptr);
    if (page == 1) qvFillRectangle(canvas, g, 0, 0, 100, 100);
    else qvFillRectangle(canvas, g, 200, 300, 100, 100);
}

TEST_F(Printing, APluginCanvasPrintsTwoPagesThroughThePrintDialog)
{
    // Has to be set before qvQuit() below, so that quitting returns to the test and the PDF can
    // still be checked.
    qvSetExitFunc(recordExit);
    ASSERT_NE(qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "SLanguage", "C", nullptr),
              nullptr);
    qvComponent frame = qvCreateFrame("frame", nullptr);
    qvComponent ink = qvCreateGraphics("ink", nullptr);
    qvComponent canvas =
        qvCreatePluginCanvas(frame, "paper", "SPluginName", "Printer", "FDrawFunc", drawPage, "PDrawData", ink, nullptr);
    ASSERT_NE(canvas, nullptr);
    qvDrawingPluginRec *rec = qvGetPluginCanvasRec(canvas);
    void *instance = qvPluginCanvasOf(canvas).plugin->instance;
    // The canvas is given its page count before the dialog opens, and printing then calls drawPage
    // for each page.
    qvPluginCanvasOf(canvas).num_page = 2;
    rec->set_page_range(instance, 1, 2, 2);
    std::string printer;
    answerPrintToFile(pdf_, &printer);
    ASSERT_EQ(rec->open_target_dialog(instance, nullptr, 0), 1);
    EXPECT_EQ(printer, "Print to File");
    // A unit of the canvas is a hundredth of an inch on paper.
    long dpi = 0;
    {
        long width = 0;
        rec->set_scale(instance, 1.0, 1.0);
        rec->get_client_size(instance, &width, nullptr);
        // At scale 1 the client width is in device pixels and covers 210 mm of A4 less two margins
        // of 20 mm, so 170 mm or about 6.69 inches. A width of 4016 gives 600 dpi; rounding
        // absorbs the fraction lost in the width.
        dpi = std::lround(static_cast<double>(width) / (170.0 / 25.4));
    }
    ASSERT_GT(dpi, 0);
    // At 600 dpi this makes a unit 6 pixels, so the 100-unit squares are one inch wide.
    rec->set_scale(instance, dpi / 100.0, dpi / 100.0);
    ASSERT_TRUE(qvStartDrawing(canvas, "two pages"));
    ASSERT_TRUE(qvEndDrawing(canvas));
    qvQuit(0);
    qvSetExitFunc(nullptr);

    ASSERT_EQ(qvtest::pdfPageCount(pdf_), 2);
    const qvtest::PdfPage one(pdf_, 1, 72), two(pdf_, 2, 72);
    // 20 mm of margin is 56.7 points; a unit is 0.72 points.
    EXPECT_EQ(one.at(90, 90), 0x0000FFUL);
    // 50 lies inside the margin, so it must stay white although the square starts just beyond it.
    EXPECT_EQ(one.at(50, 90), 0xFFFFFFUL);
    // 200 and 300 units are 144 and 216 points, and half the square adds 36, giving 180 and 252
    // past the margin.
    EXPECT_EQ(two.at(57 + 180, 57 + 252), 0xFF0000UL);
    EXPECT_EQ(two.at(90, 90), 0xFFFFFFUL);
}

} // namespace
