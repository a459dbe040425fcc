#include <stdlib.h>

#include <functional>
#include <string>

#include "tests/gtk/gtkFixture.h"
#include "tests/gtk/screenshot.h"
#include "tests/gtk/toolkitLoop.h"
#include "toolkit/example/demoPages.h"
#include "toolkit/qvApplication.h"
#include "toolkit/qvFrame.h"

// The toolkit demo's Fields and Options frames on the GTK back end: their
// screenshots against the committed references.
namespace {

// The toolkit's end leaves the test program running.
int keepRunning(int)
{
    return 0;
}

class DemoFrames : public GtkFixture {
protected:
    void SetUp() override
    {
        GtkFixture::SetUp();
        qvSetExitFunc(keepRunning);
        ASSERT_NE(qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "SLanguage", "C", nullptr),
                  nullptr);
        // The options page reads and writes its setup file in a folder of
        // the test's own: no values of an earlier run, no path of the machine.
        char scratch[] = "/tmp/demo_frames_XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        scratch_ = scratch;
    }

    void TearDown() override
    {
        if (frame_ != nullptr) qvDestroyComponent(frame_, 0);
        demoFreeOptionsPage(&options_);
        if (qvGetApplication() != nullptr) qvQuit(0);
        qvSetExitFunc(nullptr);
        std::system(("rm -rf '" + scratch_ + "'").c_str());
        GtkFixture::TearDown();
    }

    // Each page has a frame of its own, as in the program; a test shows one.
    void openFields()
    {
        frame_ = qvCreateFrame("Fields", nullptr);
        demoBuildFieldsPage(frame_, &fields_);
        show();
    }

    void openOptions()
    {
        frame_ = qvCreateFrame("Options", nullptr);
        demoBuildOptionsPage(frame_, &options_, (scratch_ + "/" DEMO_SETUP_FILE).c_str());
        show();
    }

    void show()
    {
        qvPopupWindow(frame_);
        ASSERT_TRUE(showAndWait(qvGetWindowHandle(frame_)));
    }

    static GtkWidget *widgetOf(qvComponent c) { return backend().widget(qvGetWindowHandle(c)); }

    std::string textOf(qvComponent c)
    {
        char text[512] = "";
        backend().getText(qvGetWindowHandle(c), text, sizeof text);
        return text;
    }

    // Runs the toolkit's own loop until the condition holds or 5 s have
    // passed.
    static bool run(const std::function<bool()> &condition) { return qvtest::runToolkitUntil(condition); }
    static void runFor(int milliseconds) { qvtest::runToolkitFor(milliseconds); }

    // The frame with nothing hovered and nothing focused, against its
    // reference.
    void expectScreenshot(const char *name)
    {
        GdkSeat *seat = gdk_display_get_default_seat(gdk_display_get_default());
        gdk_device_warp(gdk_seat_get_pointer(seat), gdk_screen_get_default(), 1270, 1010);
        gtk_window_set_focus(GTK_WINDOW(widgetOf(frame_)), nullptr);
        runFor(200);
        const qvtest::ScreenshotResult result =
            qvtest::compareScreenshot(gtk_widget_get_window(widgetOf(frame_)),
                                      QV_SOURCE_DIR "/tests/gtk/reference/" + std::string(name) + ".png",
                                      QV_BUILD_DIR "/artefacts", name);
        EXPECT_TRUE(result.matches) << result.report;
    }

    qvComponent frame_ = nullptr;
    DemoFieldsPage fields_{};
    DemoOptionsPage options_{};
    std::string scratch_;
};

TEST_F(DemoFrames, TheFieldsScreenshotMatchesTheReference)
{
    openFields();
    expectScreenshot("demoFields");
}

TEST_F(DemoFrames, TheOptionsScreenshotMatchesTheReference)
{
    openOptions();
    expectScreenshot("demoOptions");
}

} // namespace
