#include "tests/toolkit/drawFixture.h"
#include "toolkit/example/demoPages.h"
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
        backend.post(backend.message(qvGetWindowHandle(page.canvas), QV_WM_PAINT, 0, 0));
        pump();
    }
    // A copy of the canvas's image.
    std::vector<unsigned long> image()
    {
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

} // namespace
