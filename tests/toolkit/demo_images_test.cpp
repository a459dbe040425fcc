#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/outputFiles.h"
#include "tests/toolkit/drawFixture.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/drawing/qvImage.h"
#include "toolkit/example/demoPages.h"
#include "toolkit/qvCanvas.h"

namespace {

// Colours of the cube's corners and greys: every format keeps them exactly
// (the GIF writer's palette holds them), JPEG within its tolerance.
unsigned long pattern(int x, int y)
{
    static const unsigned long colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x000000, 0x666666};
    return colours[(x / 8 + y / 8) % 6];
}

struct DemoImages : qvtest::DrawingFixture {
    DemoImagesPage page{};
    qvComponent frame = nullptr;
    std::string dir;

    void SetUp() override
    {
        DrawingFixture::SetUp();
        qvSetRealized(app);
        char tmpl[] = "/tmp/qvdemoimagesXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        frame = demoCreateFrame();
        demoBuildImagesPage(frame, &page);
        ASSERT_NE(page.canvas, nullptr);
        qvPopupWindow(frame);
        pump();
        backend.post(backend.message(qvGetWindowHandle(page.canvas), QV_WM_PAINT, 0, 0));
        pump();
    }
    void TearDown() override
    {
        demoFreeImagesPage(&page);
        DrawingFixture::TearDown();
        EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }
    std::string text(qvComponent label)
    {
        char *title = nullptr;
        qvGetParams(label, "STitle", &title, nullptr);
        return title != nullptr ? title : "";
    }
    // A 48 × 32 PNG of the pattern.
    std::string png()
    {
        makeSurface(48, 32);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 48; x++) qvSetPixelColor(dc, x, y, pattern(x, y));
        const std::string path = dir + "/in.png";
        EXPECT_TRUE(qvtest::writeFile(path, [&](FILE *stream) { return qvWriteDrawSurfacePng(surface, stream); }));
        return path;
    }
    // Pixels of the canvas that differ from the pattern, and the mean
    // difference of a channel.
    int off(qvComponent canvas, double *mean = nullptr)
    {
        qvDrawSurface *s = qvGetCanvasSurface(canvas);
        int wrong = 0;
        long sum = 0;
        for (int y = 0; y < 32; y++) {
            for (int x = 0; x < 48; x++) {
                const unsigned long got = qvDrawSurfacePixel(s, x, y), want = pattern(x, y);
                wrong += got != want;
                for (int shift = 0; shift < 24; shift += 8)
                    sum += std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF));
            }
        }
        if (mean != nullptr) *mean = static_cast<double>(sum) / (48 * 32 * 3);
        return wrong;
    }
};

TEST_F(DemoImages, APictureOpenedThroughTheChooserShowsOnTheCanvas)
{
    qv::window::HeadlessDialogAnswer answer;
    answer.text = png();
    backend.scriptDialog(answer);
    driver.click(qvGetWindowHandle(page.open));
    pump();
    ASSERT_FALSE(backend.dialogs().empty());
    EXPECT_EQ(backend.dialogs().back().title, "Open"); // the name the demo gives its chooser
    EXPECT_EQ(text(page.status), "Opened: " + answer.text + " (48 x 32)");
    EXPECT_EQ(off(page.canvas), 0);

    EXPECT_FALSE(demoOpenImage(&page, (dir + "/missing.png").c_str()));
    EXPECT_EQ(off(page.canvas), 0); // what was shown stays
}

TEST_F(DemoImages, SaveAsWritesEachFormatThatReadsBack)
{
    ASSERT_TRUE(demoOpenImage(&page, png().c_str()));
    // Exact but for JPEG, whose sharp colour edges blur.
    const struct {
        const char *name;
        bool exact;
    } cases[] = {{"out.png", true}, {"out.bmp", true}, {"out.tif", true}, {"out.gif", true}, {"out.jpg", false}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = dir + "/" + k.name;
        ASSERT_TRUE(demoSaveImage(&page, path.c_str()));
        EXPECT_EQ(text(page.status), "Saved: " + path);
        ASSERT_TRUE(demoOpenImage(&page, path.c_str()));
        double mean = 0;
        const int wrong = off(page.canvas, &mean);
        if (k.exact) EXPECT_EQ(wrong, 0);
        else EXPECT_LT(mean, 12.0);
    }
    EXPECT_FALSE(demoSaveImage(&page, (dir + "/out.xyz").c_str()));
    EXPECT_EQ(text(page.status), "Cannot save: " + dir + "/out.xyz");
}

} // namespace

namespace {

struct Rect {
    int x, y, width, height;
};

// A component's rectangle in its frame's client area (an Image, which takes
// no part in the layout, at its own size).
Rect placeOf(qvComponent c)
{
    const qvComponentPart &p = qvComponentOf(c);
    const bool laidOut = !qvIsImage(c);
    Rect r{p.x, p.y, laidOut ? p.current_width : p.iWidth, laidOut ? p.current_height : p.iHeight};
    for (qvComponent up = p.parent; up != nullptr && !qvIsFrame(up); up = qvComponentOf(up).parent) {
        r.x += qvComponentOf(up).x;
        r.y += qvComponentOf(up).y;
    }
    return r;
}

bool overlap(const Rect &a, const Rect &b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

using ImagesFrame = qvtest::DrawingFixture;

// The Images frame as the demo opens it: the picture, the canvas, the
// buttons and the status line each have their own place inside the frame's
// client area, none cut off or covered.
TEST_F(ImagesFrame, EverythingOnThePageHasItsPlaceInTheFrame)
{
    qvComponent frame = qvCreateFrame("Images", nullptr);
    DemoImagesPage page{};
    demoBuildImagesPage(frame, &page);
    ASSERT_NE(page.picture, nullptr);
    qvPopupWindow(frame);
    pump();
    int width = 0, height = 0;
    ASSERT_TRUE(qvGetClientSize(frame, &width, &height));
    const qvComponent parts[] = {page.picture, page.canvas, page.open, page.save, page.status};
    for (qvComponent c : parts) {
        const Rect r = placeOf(c);
        SCOPED_TRACE(testing::Message() << qvGetComponentName(c) << " at " << r.x << "," << r.y << " " << r.width << "x"
                                        << r.height << " in " << width << "x" << height);
        EXPECT_GT(r.width, 0);
        EXPECT_GT(r.height, 0);
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, width);
        EXPECT_LE(r.y + r.height, height);
        for (qvComponent other : parts) {
            if (other != c) {
                EXPECT_FALSE(overlap(r, placeOf(other))) << qvGetComponentName(other);
            }
        }
    }
    // The picture lies within the window it is shown in, its parent's.
    const Rect picture = placeOf(page.picture), shownIn = placeOf(qvGetComponentParent(page.picture));
    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(picture.height, 16);
    EXPECT_LE(picture.x + picture.width, shownIn.x + shownIn.width);
    EXPECT_LE(picture.y + picture.height, shownIn.y + shownIn.height);
    demoFreeImagesPage(&page);
}

} // namespace
