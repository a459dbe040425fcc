/*
 * Builds the demo's canvas page in a frame of its own and compares three views of it: the window
 * on the screen, the canvas's off-screen surface and the printed PDF. Input goes through the X
 * server, and the tests then run the toolkit's loop until a redraw or a new status text shows that
 * it was handled. The fixture starts the toolkit for each test and ends it again, so the frame has
 * to be popped up before any test reads its widgets.
 */
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/gtk/gtkFixture.h"
#include "tests/gtk/toolkitLoop.h"
#include "tests/support/pdfProbe.h"
#include "tests/support/screenshot.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/example/demoPages.h"
#include "toolkit/qvApplication.h"
#include "toolkit/qvCanvas.h"

// The toolkit demo's Canvas frame on the GTK back end: its screenshot
// against the committed reference, the canvas on the screen equal to its
// off-screen drawing, the wheel and Control+wheel from the X server
// scrolling and zooming it, and its output buttons, pressed by real clicks,
// printing through GTK's print dialog to the file printer and changing the
// paper in GTK's page setup dialog.
namespace {

// Installed as the toolkit's exit function, it simply returns, so qvQuit in TearDown does not end
// the test program.
int keepRunning(int)
{
    return 0;
}

class DemoCanvasFrame : public GtkFixture {
protected:
    void SetUp() override
    {
        GtkFixture::SetUp();
        qvSetExitFunc(keepRunning);
        ASSERT_NE(qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "SLanguage", "C", nullptr),
                  nullptr);
        // The process id keeps the output files of test programs running side by side apart.
        pdf_ = std::string(testing::TempDir()) + "demo_canvas_" + std::to_string(getpid()) + ".pdf";
        frame_ = qvCreateFrame("Canvas", nullptr);
        demoBuildCanvasPage(frame_, &page_);
        qvPopupWindow(frame_);
        ASSERT_TRUE(showAndWait(qvGetWindowHandle(frame_)));
    }

    void TearDown() override
    {
        // The frame goes while the toolkit is still up, and the exit function is reset only after
        // qvQuit has used it. The null checks cover a SetUp that stopped early.
        if (frame_ != nullptr) qvDestroyComponent(frame_, 0);
        if (qvGetApplication() != nullptr) qvQuit(0);
        qvSetExitFunc(nullptr);
        std::remove(pdf_.c_str());
        GtkFixture::TearDown();
    }

    static GtkWidget *widgetOf(qvComponent c) { return backend().widget(qvGetWindowHandle(c)); }

    std::string status()
    {
        char text[512] = "";
        backend().getText(qvGetWindowHandle(page_.status), text, sizeof text);
        return text;
    }

    // A real click on a button of the frame; waits until the status line
    // changes, the button's dialog having been answered meanwhile.
    void clickAndWait(qvComponent button)
    {
        // The marker text differs from every status the tests expect, so a repeated result such as
        // a second "Cancelled" would still be noticed. A failed ASSERT here leaves only this
        // helper, and the calling test goes on.
        qvSetParams(page_.status, "STitle", "before", nullptr);
        ASSERT_TRUE(clickMiddle(widgetOf(button), widgetOf(frame_)));
        ASSERT_TRUE(qvtest::runToolkitUntil([&] { return status() != "before"; }));
    }

    qvComponent frame_ = nullptr;
    DemoCanvasPage page_{};
    std::string pdf_;
};

TEST_F(DemoCanvasFrame, TheScreenshotMatchesTheReference)
{
    GdkSeat *seat = gdk_display_get_default_seat(gdk_display_get_default());
    // The pointer is parked far from the frame and the focus cleared, so that neither a hover
    // effect nor a focus mark gets into the picture.
    gdk_device_warp(gdk_seat_get_pointer(seat), gdk_screen_get_default(), 1270, 1010);
    gtk_window_set_focus(GTK_WINDOW(widgetOf(frame_)), nullptr);
    qvtest::settleToolkit();
    const qvtest::ScreenshotResult result =
        qvtest::compareScreenshot(gtk_widget_get_window(widgetOf(frame_)),
                                  QV_SOURCE_DIR "/tests/gtk/reference/demoCanvas.png", QV_BUILD_DIR "/artefacts",
                                  "demoCanvas");
    EXPECT_TRUE(result.matches) << result.report;
}

TEST_F(DemoCanvasFrame, TheScreenShowsTheCanvasDrawingPixelForPixel)
{
    ASSERT_TRUE(qvtest::runToolkitUntil([&] { return page_.draws > 0; }));
    qvtest::settleToolkit();
    // The X server must have carried out all drawing before the window is read back.
    gdk_display_sync(gdk_display_get_default());
    GtkWidget *area = backend().record(qvGetWindowHandle(page_.canvas))->client;
    qvDrawSurface *drawn = qvGetCanvasSurface(page_.canvas);
    ASSERT_NE(drawn, nullptr);
    GtkAllocation a;
    gtk_widget_get_allocation(area, &a);
    ASSERT_EQ(a.width, qvDrawSurfaceWidth(drawn));
    ASSERT_EQ(a.height, qvDrawSurfaceHeight(drawn));
    int ox = 0, oy = 0;
    // The picture is taken from the frame's window, so the canvas's offset within it is needed.
    ASSERT_TRUE(gtk_widget_translate_coordinates(area, widgetOf(frame_), 0, 0, &ox, &oy));
    GdkPixbuf *shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(widgetOf(frame_)), ox, oy, a.width, a.height);
    ASSERT_NE(shot, nullptr);
    const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
    const guchar *pixels = gdk_pixbuf_get_pixels(shot);
    int differ = 0, ink = 0;
    for (int y = 0; y < a.height; y++) {
        for (int x = 0; x < a.width; x++) {
            const guchar *p = pixels + y * stride + x * channels;
            // Packs red into the low byte to match qvDrawSurfacePixel, so bytes B0 C4 DE become
            // 0xDEC4B0.
            const unsigned long screen = p[0] | (p[1] << 8) | (p[2] << 16);
            ink += screen != 0xFFFFFFUL;
            // Every differing pixel is counted, but only the first five are reported, which keeps
            // a bad run's output readable.
            if (screen != qvDrawSurfacePixel(drawn, x, y) && differ++ < 5)
                ADD_FAILURE() << x << "," << y << " " << std::hex << screen << " " << qvDrawSurfacePixel(drawn, x, y);
        }
    }
    g_object_unref(shot);
    EXPECT_EQ(differ, 0);
    // Two blank images would also be equal, so a minimum of pixels that are not white is required.
    EXPECT_GT(ink, 2000);
}

TEST_F(DemoCanvasFrame, TheWheelScrollsAndControlWheelZooms)
{
    GtkWidget *area = backend().record(qvGetWindowHandle(page_.canvas))->client;
    GdkWindow *window = gtk_widget_get_window(area);
    // A reference rather than a copy, so the conditions below read the canvas's current values
    // while the loop runs.
    const qvCanvasPart &canvas = qvCanvasOf(page_.canvas);
    const struct {
        const char *turn;
        unsigned button; // 4 up, 5 down
        GdkModifierType modifiers;
        std::function<bool()> done;
    } turns[] = {
        {"down", 5, static_cast<GdkModifierType>(0), [&] { return canvas.iVerticalValue > 0; }},
        {"Control+up", 4, GDK_CONTROL_MASK, [&] { return canvas.dVerticalContentFactor > 1.0; }},
    };
    for (const auto &turn : turns) {
        SCOPED_TRACE(turn.turn);
        // The count is taken before the wheel turns. Waiting for both the new value and a later
        // draw proves that the change also reached the drawing.
        const int draws = page_.draws;
        ASSERT_TRUE(gdk_test_simulate_button(window, 50, 50, turn.button, turn.modifiers, GDK_BUTTON_PRESS));
        ASSERT_TRUE(gdk_test_simulate_button(window, 50, 50, turn.button, turn.modifiers, GDK_BUTTON_RELEASE));
        EXPECT_TRUE(qvtest::runToolkitUntil([&] { return turn.done() && page_.draws > draws; }));
    }
    EXPECT_DOUBLE_EQ(canvas.dHorizontalContentFactor, canvas.dVerticalContentFactor);
}

TEST_F(DemoCanvasFrame, PrintGoesThroughGtksPrintDialogToTwoPdfPages)
{
    std::string printer;
    // The answer has to be in place before the click, because the click opens the dialog.
    answerPrintToFile(pdf_, &printer);
    clickAndWait(page_.print);
    EXPECT_EQ(status(), "Printed");
    EXPECT_EQ(printer, "Print to File");
    ASSERT_EQ(qvtest::pdfPageCount(pdf_), 2);
    // The shapes' LightSteelBlue rectangle on page 1 only.
    const qvtest::PdfPage one(pdf_, 1, 72), two(pdf_, 2, 72);
    // At 72 dpi one pixel is one point. The canvas's 800 units span 170 mm, so a unit is about
    // 0.602 points and the 20 mm margin about 56.7. The probe at 60, 40 therefore lands on pixel
    // 92, 80.
    const double unit = 170.0 / 800.0 * 72.0 / 25.4, margin = 20.0 * 72.0 / 25.4;
    const int x = static_cast<int>(margin + 60 * unit), y = static_cast<int>(margin + 40 * unit);
    // LightSteelBlue is B0 C4 DE in red, green, blue order, and the value holds blue in its high
    // byte.
    EXPECT_EQ(one.at(x, y), 0xDEC4B0UL);
    EXPECT_EQ(two.at(x, y), 0xFFFFFFUL);

    backend().simulateDialog([](GtkDialog *dialog) { gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL); });
    clickAndWait(page_.print);
    EXPECT_EQ(status(), "Cancelled");
}

TEST_F(DemoCanvasFrame, PageSetupChangesThePaper)
{
    // With 20 mm off each side, 215.9 - 40 = 175.9 shows as 176, and 279.4 - 40 = 239.4 as 239.
    answerPageSetup(GTK_PAPER_NAME_LETTER);
    clickAndWait(page_.page_setup);
    // Letter, 215.9 × 279.4 mm, inside the 20 mm margins.
    EXPECT_EQ(status(), "Paper inside the margins: 176 x 239 mm");

    backend().simulateDialog([](GtkDialog *dialog) { gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL); });
    clickAndWait(page_.page_setup);
    EXPECT_EQ(status(), "Cancelled");
}

} // namespace
