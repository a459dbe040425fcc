#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/outputFiles.h"
#include "tests/toolkit/drawFixture.h"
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
