/*
 * Shows a 40 by 30 bitmap through the toolkit and compares the screen with the function that drew
 * it. SetUp starts the toolkit on the fixture's back end and writes the file; the test puts it in
 * a frame, shows that and reads the pixels back from the window. TearDown quits the toolkit before
 * the fixture cleans up.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "base/qvDebug.h"
#include "tests/gtk/gtkFixture.h"
#include "tests/support/bitmapFile.h"
#include "tests/support/screenshot.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/drawing/qvImage.h"
#include "toolkit/qvApplication.h"

// A toolkit Image on the GTK back end: the BMP's pixels on the screen at
// the component's place in its frame.
namespace {

// Returns instead of ending the process, so TearDown can go on after qvQuit.
int ignoreExit(int)
{
    return 0;
}

// Every pixel its own colour.
uint32_t pattern(int x, int y)
{
    // Red grows by 6 a column and green by 8 a row, up to 39 * 6 = 234 and 29 * 8 = 232, so
    // neither runs over its byte. Blue alternates like a chessboard: pixel (1, 0) is 0x060040.
    return static_cast<uint32_t>((x * 6) << 16 | (y * 8) << 8 | ((x + y) & 1 ? 0x40 : 0xC0));
}

class ImageOnScreen : public GtkFixture {
protected:
    std::string path_;

    void SetUp() override
    {
        GtkFixture::SetUp();
        qvSetExitFunc(ignoreExit);
        ASSERT_NE(qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "SLanguage", "C", nullptr),
                  nullptr);
        path_ = std::string(getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp") + "/qv-image-test-" +
                std::to_string(getpid()) + ".bmp";
        ASSERT_TRUE(qvtest::writeBitmap(path_, 40, 30, pattern));
    }
    void TearDown() override
    {
        // There is no application to quit when SetUp failed before the toolkit was initialized.
        if (qvGetApplication() != nullptr) qvQuit(0);
        qvSetExitFunc(nullptr);
        GtkFixture::TearDown();
        remove(path_.c_str());
    }
};

TEST_F(ImageOnScreen, TheBitmapsPixelsAppearAtItsPlace)
{
    qvComponent frame = qvCreateFrame("frame", nullptr);
    ASSERT_NE(frame, nullptr);
    qvComponent image = qvCreateImage(frame, "picture", "SDescription", path_.c_str(), nullptr);
    ASSERT_NE(image, nullptr);
    qvPopupWindow(frame);
    ASSERT_TRUE(showAndWait(qvGetWindowHandle(frame)));
    settle();

    const auto &images = backend().record(qvGetWindowHandle(frame))->pictures;
    ASSERT_EQ(images.size(), 1u);
    GtkWidget *shown = images.begin()->second;
    GtkAllocation a;
    gtk_widget_get_allocation(shown, &a);
    EXPECT_EQ(a.x, qvComponentOf(image).x);
    EXPECT_EQ(a.y, qvComponentOf(image).y);
    ASSERT_EQ(a.width, 40);
    ASSERT_EQ(a.height, 30);
    qvtest::PixbufRef shot(gdk_pixbuf_get_from_window(gtk_widget_get_window(shown), a.x, a.y, 40, 30));
    ASSERT_NE(shot.p, nullptr);
    // Mismatches are counted, so a bad picture gives one failure and not up to 1200.
    int wrong = 0;
    for (int y = 0; y < 30; y++) {
        for (int x = 0; x < 40; x++) {
            const guchar *p = qvtest::pixelAt(shot.p, x, y);
            const uint32_t seen = static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
            if (seen != pattern(x, y)) wrong++;
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
