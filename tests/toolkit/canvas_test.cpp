/*
 * Runs canvas components on a headless window backend and checks when their draw function runs,
 * with what reason, and which scroll and zoom values result. Draw functions and callbacks get a
 * Record through their data pointer and write to it, so a test acts, pumps the messages and then
 * compares. What a canvas does with a resize depends on whether it has been exposed yet, and
 * counts carry over within a test, so the order of steps matters.
 */
#include <cmath>
#include <vector>

#include "tests/toolkit/drawFixture.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/qvCanvas.h"

namespace {

// What a canvas's drawing saw.
struct Record {
    int draws = 0;
    std::vector<int> reasons;
    int paintCallbacks = 0;
    int sizeCallbacks = 0;
    std::vector<long> keys;
};

void drawFunc(qvComponent canvas, void *data)
{
    auto *r = static_cast<Record *>(data);
    r->draws++;
    r->reasons.push_back(qvGetCallbackReason(canvas));
}

void paintCallback(qvComponent, void *data)
{
    static_cast<Record *>(data)->paintCallbacks++;
}

void sizeCallback(qvComponent, void *data)
{
    static_cast<Record *>(data)->sizeCallbacks++;
}

struct Canvas : qvtest::DrawingFixture {
    // make() hands out this member's address, so a canvas goes on writing here for as long as it
    // draws.
    Record record;
    qvComponent frame = nullptr;

    void SetUp() override
    {
        DrawingFixture::SetUp();
        qvSetRealized(app);
        frame = qvCreateFrame("frame", nullptr);
        ASSERT_NE(frame, nullptr);
    }
    // Adds the caller's name and value pairs to the common ones. The last argument must be the
    // nullptr that ends the list.
    template <typename... Pairs>
    qvComponent make(Pairs... pairs)
    {
        return qvCreateCanvas(frame, "canvas", "iWidth", 200, "iHeight", 100, "FDrawFunc", drawFunc, "PDrawData", &record,
                              pairs...);
    }
    void expose(qvComponent c)
    {
        backend.post(backend.message(qvGetWindowHandle(c), QV_WM_PAINT, 0, 0));
        pump();
    }
    void resize(qvComponent c, int width, int height)
    {
        backend.move(qvGetWindowHandle(c), 0, 0, width, height, true);
        pump();
    }
    // Gives the live window, so a counter such as presents has to be copied before the step it is
    // compared across.
    const qv::window::HeadlessWindow &win(qvComponent c) { return native(c); }
};

TEST_F(Canvas, ExposureDrawsOnceThenOnlyRefreshes)
{
    qvComponent c = make(nullptr);
    ASSERT_NE(c, nullptr);
    qvAddCallback(c, QV_EXPOSE_CALLBACK, paintCallback, &record);
    qvAddCallback(c, QV_RESIZE_CALLBACK, sizeCallback, &record);
    qvPopupWindow(frame);
    pump();
    // Showing the frame may already have drawn, so draws are compared with this count. The
    // callback counts below are absolute: showing must not have run them.
    const int before = record.draws;
    expose(c);
    EXPECT_EQ(record.draws, before + 1);
    EXPECT_EQ(record.reasons.back(), QV_CR_EXPOSE);
    EXPECT_EQ(record.paintCallbacks, 1);
    EXPECT_EQ(record.sizeCallbacks, 0);
    EXPECT_TRUE(qvCanvasExposed(c));
    ASSERT_NE(qvGetCanvasSurface(c), nullptr);
    EXPECT_EQ(win(c).presented, qvDrawSurfaceCairo(qvGetCanvasSurface(c)));

    // An unchanged size: the image is shown again, nothing is drawn.
    const int presents = win(c).presents;
    expose(c);
    EXPECT_EQ(record.draws, before + 1);
    EXPECT_EQ(win(c).presents, presents + 1);

    // A resize draws with the resize reason, and the resize callbacks run
    // instead of the paint ones.
    resize(c, 150, 90);
    EXPECT_EQ(record.draws, before + 2);
    EXPECT_EQ(record.reasons.back(), QV_CR_RESIZE);
    EXPECT_EQ(record.sizeCallbacks, 1);
    EXPECT_EQ(record.paintCallbacks, 1);
    EXPECT_EQ(qvDrawSurfaceWidth(qvGetCanvasSurface(c)), 150);
    EXPECT_EQ(qvDrawSurfaceHeight(qvGetCanvasSurface(c)), 90);
    // The exposure after it finds the size it remembered.
    expose(c);
    EXPECT_EQ(record.draws, before + 2);
}

TEST_F(Canvas, AResizeBeforeTheFirstExposureIsConsumed)
{
    qvComponent c = make(nullptr);
    qvAddCallback(c, QV_RESIZE_CALLBACK, sizeCallback, &record);
    qvPopupWindow(frame);
    pump();
    // Clears what showing the frame recorded. The record is assigned in place, so the canvas's
    // pointer to it stays valid.
    record = {};
    resize(c, 120, 80);
    // Nothing has been exposed, so the new size is taken without drawing; the first exposure then
    // draws once and reports an exposure, not a resize.
    EXPECT_EQ(record.draws, 0);
    EXPECT_EQ(record.sizeCallbacks, 0);
    expose(c);
    EXPECT_EQ(record.draws, 1);
    EXPECT_EQ(record.reasons.back(), QV_CR_EXPOSE);
}

TEST_F(Canvas, AResizeWhileHiddenAfterAFirstShowIsHandled)
{
    qvComponent c = make("bScrollHorizontal", 1, "iHorizontalMaximum", 1000, nullptr);
    qvPopupWindow(frame);
    pump();
    expose(c);
    qvPopdownWindow(frame);
    pump();
    const int draws = record.draws;
    // The frame is down, yet having been exposed once is enough for the resize to draw.
    resize(c, 100, 60);
    EXPECT_EQ(record.draws, draws + 1);
    EXPECT_EQ(record.reasons.back(), QV_CR_RESIZE);
    // The pages were recomputed for the new width.
    EXPECT_EQ(qvCanvasOf(c).iHorizontalPageSize, 100);
}

TEST_F(Canvas, ScrollScaleAndNativePositions)
{
    // The results fit the maximum divided by 32768 and rounded up: 100000 / 32768 is about 3.05,
    // which gives 4.
    EXPECT_EQ(qvCanvasScrollScale(100000), 4);
    EXPECT_EQ(qvCanvasScrollScale(32767), 1);
    EXPECT_EQ(qvCanvasScrollScale(32768), 1);
    EXPECT_EQ(qvCanvasScrollScale(32769), 2);
    qvComponent c = make("bScrollVertical", 1, "iVerticalMaximum", 100000, "iVerticalPageSize", 4000, "iVerticalValue", 2000,
                         nullptr);
    // Entry 1 is the vertical bar. With a scale of 4 the maximum 100000 becomes 25000, the value
    // 2000 becomes 500, and the page 4000 becomes 1000 plus 1. A Win32 scroll bar ends at maximum
    // - page + 1, here 24000, which times 4 is 96000, the last value that still shows a full page.
    const qvWinScrollInfo &info = win(c).canvasScroll[1];
    EXPECT_EQ(info.minimum, 0);
    EXPECT_EQ(info.maximum, 25000);
    EXPECT_EQ(info.page, 1001);
    EXPECT_EQ(info.position, 500);
    EXPECT_NE(win(c).style & QV_WS_SCROLL_V, 0u);
    EXPECT_EQ(win(c).style & QV_WS_SCROLL_H, 0u);
}

TEST_F(Canvas, ZoomPageTable)
{
    struct Case {
        int value, minimum, maximum, extent;
        double factor, relative;
        int limit;
        int page, valueAfter;
        // The relative zoom that the final page stands for, extent / (factor * page). In the
        // second row 400 / 0.5 asks for 800, the range cuts it to 100, and 400 / 100 gives 4.
        double reached;
    };
    // The wanted page is extent / (factor * relative), so the first row gives 400 / 2 = 200. The
    // value is pulled back to keep the page inside the range: in the fourth row 950 becomes 1000 -
    // 200 = 800, while the last row's 3 fits and stays.
    const Case cases[] = {
        {0, 0, 1000, 400, 1.0, 2.0, 1, 200, 0, 2.0},
        {0, 0, 100, 400, 1.0, 0.5, 1, 100, 0, 4.0},    // cut to the range: above 1 for a zoom-out
        {0, 0, 100, 400, 1.0, 0.5, 0, 800, 0, 0.5},    // no limit: not cut
        {950, 0, 1000, 400, 1.0, 2.0, 1, 200, 800, 2.0},
        {0, 0, 1000, 300, 2.0, 1.0, 1, 150, 0, 1.0},   // 1.0 only recomputes the page
        {3, 0, 1000, 300, 1.0, 1.5, 1, 200, 3, 1.5},
    };
    for (const Case &c : cases) {
        int page = -1, value = c.value;
        const double reached =
            qvZoomScrollCanvasPageSize(&page, &value, c.minimum, c.maximum, c.extent, c.factor, c.relative, c.limit);
        EXPECT_EQ(page, c.page) << c.maximum << " " << c.relative;
        EXPECT_EQ(value, c.valueAfter) << c.maximum << " " << c.relative;
        EXPECT_DOUBLE_EQ(reached, c.reached) << c.maximum << " " << c.relative;
    }
    int page = 7, value = 3;
    // A refused factor returns 0 and leaves both outputs as they were. NaN compares false with
    // everything, so a plain test for zero or less would let it through.
    for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        EXPECT_EQ(qvZoomScrollCanvasPageSize(&page, &value, 0, 100, 400, 1.0, bad, 1), 0.0);
        EXPECT_EQ(qvZoomScrollCanvasPageSize(&page, &value, 0, 100, 400, bad, 1.0, 1), 0.0);
        EXPECT_EQ(page, 7);
        EXPECT_EQ(value, 3);
    }
}

TEST_F(Canvas, ZoomKeepsBothAxesAtTheSmallerFactor)
{
    qvComponent c = make("bScrollHorizontal", 1, "bScrollVertical", 1, "iHorizontalMaximum", 1000, "iVerticalMaximum", 100,
                         nullptr);
    qvPopupWindow(frame);
    pump();
    resize(c, 400, 300);
    expose(c);
    // Horizontally 0.5 is reached; vertically the range is cut and 3 would
    // be: both take 0.5.
    EXPECT_TRUE(qvUpdateScrollCanvasPageSize(c, 0.5, 1));
    EXPECT_DOUBLE_EQ(qvCanvasOf(c).dHorizontalContentFactor, 0.5);
    EXPECT_DOUBLE_EQ(qvCanvasOf(c).dVerticalContentFactor, 0.5);
    // 400 / 0.5 is 800, inside the range of 1000. Vertically 300 / 0.5 would be 600, so the page
    // stays at the whole range, 100, although the factor kept is 0.5.
    EXPECT_EQ(qvCanvasOf(c).iHorizontalPageSize, 800);
    EXPECT_EQ(qvCanvasOf(c).iVerticalPageSize, 100);

    for (double bad : {0.0, -2.0, double(NAN), double(INFINITY)}) {
        EXPECT_FALSE(qvUpdateScrollCanvasPageSize(c, bad, 1));
        EXPECT_FALSE(qvZoomScrollCanvasLimit(c, bad));
    }
    EXPECT_DOUBLE_EQ(qvCanvasOf(c).dHorizontalContentFactor, 0.5);

    // A canvas that does not scroll multiplies both factors.
    qvComponent plain = qvCreateCanvas(frame, "plain", "iWidth", 50, "iHeight", 50, nullptr);
    EXPECT_TRUE(qvUpdateScrollCanvasPageSize(plain, 3.0, 1));
    EXPECT_DOUBLE_EQ(qvCanvasOf(plain).dHorizontalContentFactor, 3.0);
    EXPECT_DOUBLE_EQ(qvCanvasOf(plain).dVerticalContentFactor, 3.0);
    EXPECT_FALSE(qvZoomScrollCanvasLimit(plain, 2.0));
}

TEST_F(Canvas, WheelScrollsAndControlWheelZooms)
{
    qvComponent c = make("bScrollVertical", 1, "iVerticalMaximum", 1000, "iVerticalWheelIncrement", 30, nullptr);
    qvPopupWindow(frame);
    pump();
    resize(c, 200, 100);
    expose(c);
    const int draws = record.draws;
    // Two notches move the value by 2 * 30 = 60 and are drawn as one scroll. The native bar shows
    // 60 too, as a maximum of 1000 needs no scaling.
    driver.wheel(qvGetWindowHandle(c), -2);
    pump();
    EXPECT_EQ(qvCanvasOf(c).iVerticalValue, 60);
    EXPECT_EQ(record.draws, draws + 1);
    EXPECT_EQ(record.reasons.back(), QV_CR_SCROLL);
    EXPECT_EQ(win(c).canvasScroll[1].position, 60);

    // One notch with control doubles the factor, so the page is 100 / 2 = 50.
    driver.wheel(qvGetWindowHandle(c), 1, QV_MK_CONTROL);
    pump();
    EXPECT_DOUBLE_EQ(qvCanvasOf(c).dVerticalContentFactor, 2.0);
    EXPECT_EQ(qvCanvasOf(c).iVerticalPageSize, 50);
    EXPECT_EQ(record.reasons.back(), QV_CR_ZOOM);
    // Other keys than shift and control: ignored.
    const int now = record.draws;
    driver.wheel(qvGetWindowHandle(c), -1, QV_MK_LBUTTON);
    pump();
    EXPECT_EQ(record.draws, now);
    EXPECT_EQ(qvCanvasOf(c).iVerticalValue, 60);
}

void wheelCallback(qvComponent canvas, void *data)
{
    static_cast<Record *>(data)->reasons.push_back(qvGetCallbackReason(canvas));
}

// A wheel that a canvas takes as an event reaches its wheel callbacks as a
// scroll when the canvas scrolls (along the other axis here), as a wheel
// when it does not, and as a zoom with the control key.
TEST_F(Canvas, AWheelCallbackHearsAScrollOnAScrollingCanvasAndAWheelOnAPlainOne)
{
    qvComponent plain = make("bAcceptWheelEvent", 1, nullptr);
    qvComponent scrolling = make("bAcceptWheelEvent", 1, "bScrollHorizontal", 1, nullptr);
    // Kept apart from the fixture's record, into which both canvases draw, so that these lists
    // hold wheel reasons and no draw reasons.
    Record plainWheels, scrollingWheels;
    qvAddCallback(plain, QV_WHEEL_CALLBACK, wheelCallback, &plainWheels);
    qvAddCallback(scrolling, QV_WHEEL_CALLBACK, wheelCallback, &scrollingWheels);
    qvAddCallback(plain, QV_CONTROL_WHEEL_CALLBACK, wheelCallback, &plainWheels);
    qvPopupWindow(frame);
    pump();
    driver.wheel(qvGetWindowHandle(plain), -1);
    driver.wheel(qvGetWindowHandle(scrolling), -1);
    driver.wheel(qvGetWindowHandle(plain), 1, QV_MK_CONTROL);
    pump();
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(plainWheels.reasons, (std::vector<int>{QV_CR_WHEEL, QV_CR_ZOOM}));
    EXPECT_EQ(scrollingWheels.reasons, std::vector<int>{QV_CR_SCROLL});
}

void keyCallback(qvComponent canvas, void *data)
{
    long sym = 0;
    qvGetCallbackKeySym(canvas, &sym);
    static_cast<Record *>(data)->keys.push_back(sym);
}

TEST_F(Canvas, WheelOverACanvasWithoutWheelEventsTurnsIntoPageKeys)
{
    qvComponent c = make(nullptr);
    qvAddCallback(c, QV_KEY_PRESS_CALLBACK, keyCallback, &record);
    qvPopupWindow(frame);
    pump();
    // The canvas was made without bAcceptWheelEvent, so a notch arrives as one key press.
    driver.wheel(qvGetWindowHandle(c), 1);
    driver.wheel(qvGetWindowHandle(c), -1);
    pump();
    ASSERT_EQ(record.keys.size(), 2u);
    EXPECT_EQ(record.keys[0], 0xFF55); // page up
    EXPECT_EQ(record.keys[1], 0xFF56); // page down
}

// Destroys the canvas in the middle of its own redraw. The count goes to the fixture's record,
// which does not depend on the canvas.
void destroyingDraw(qvComponent canvas, void *data)
{
    static_cast<Record *>(data)->draws++;
    qvDestroyComponent(canvas, 0);
}

// Destroys the native window instead, and the component has to go with it.
void closingDraw(qvComponent canvas, void *data)
{
    static_cast<Record *>(data)->draws++;
    qvDestroyWindow(qvComponentOf(canvas).window);
}

TEST_F(Canvas, ADrawThatDestroysItsCanvasOrWindowEndsTheRedraw)
{
    qvComponent keep = qvCreateFrame("keep", nullptr);
    qvPopupWindow(keep);
    for (qvCallbackFunc f : {destroyingDraw, closingDraw}) {
        qvComponent c = qvCreateCanvas(frame, "gone", "iWidth", 50, "iHeight", 50, "FDrawFunc", f, "PDrawData", &record,
                                       nullptr);
        qvAddCallback(c, QV_EXPOSE_CALLBACK, paintCallback, &record);
        // Taken while the component exists: after the redraw c may no longer be read, so its end
        // is checked by looking up the number.
        const long id = qvComponentOf(c).component_id;
        qvPopupWindow(frame);
        pump();
        // The draw function runs inside this call, which has to notice that its canvas is gone,
        // skip the paint callbacks and report failure.
        EXPECT_FALSE(qvRedrawCanvas(c));
        EXPECT_EQ(qvGetComponentOfId(id), nullptr);
        EXPECT_EQ(record.paintCallbacks, 0);
        if (qvGetComponentOfId(qvComponentOf(keep).component_id) != nullptr && f == closingDraw) break;
        frame = qvCreateFrame("again", nullptr);
    }
    EXPECT_EQ(record.draws, 2);
}

TEST_F(Canvas, AnImageThatCannotBeMadeIsNotDrawnInto)
{
    qvComponent c = make(nullptr);
    qvPopupWindow(frame);
    pump();
    expose(c);
    const int draws = record.draws;
    // Sides of 1048576 pixels make 2^40 pixels, more than an image can be made for. The resize and
    // the explicit redraw must both leave the draw function uncalled.
    resize(c, 1 << 20, 1 << 20);
    EXPECT_FALSE(qvRedrawCanvas(c));
    EXPECT_EQ(record.draws, draws);
    EXPECT_FALSE(qvUpdateCompatibleBitmapWin(c, 1 << 20, 1 << 20));
}

void fillDraw(qvComponent canvas, void *)
{
    qvDrawContext *dc = qvGetCanvasDrawContext(canvas);
    const qvDrawPen none = {QV_PEN_NULL, 1, 0};
    const qvDrawBrush red = {0, 0x0000FF};
    qvSelectPen(dc, &none);
    qvSelectBrush(dc, &red);
    qvDrawRect(dc, 10, 10, 20, 20);
}

TEST_F(Canvas, TheBackgroundIsTheButtonFaceWhenAskedFor)
{
    qvComponent c = qvCreateCanvas(frame, "bg", "iWidth", 40, "iHeight", 30, "bDrawBackground", 1, "FDrawFunc", fillDraw,
                                   nullptr);
    qvPopupWindow(frame);
    pump();
    expose(c);
    qvDrawSurface *s = qvGetCanvasSurface(c);
    ASSERT_NE(s, nullptr);
    // (0, 0) lies outside the rectangle of fillDraw and shows the background; (15, 15) lies inside
    // and shows that the drawing comes on top.
    EXPECT_EQ(qvDrawSurfacePixel(s, 0, 0), 0xF0F0F0UL);
    EXPECT_EQ(qvDrawSurfacePixel(s, 15, 15), 0x0000FFUL);
    // A system colour change reaches the canvases of the window.
    backend.setSystemColor(QV_COLOR_BTNFACE, 0x203040);
    // No paint message is posted here: the redraw has to follow from the colour change and the
    // creation of these graphics.
    qvCreateGraphics("qvBackgroundGraphics", nullptr);
    pump();
    EXPECT_EQ(qvDrawSurfacePixel(qvGetCanvasSurface(c), 0, 0), 0x203040UL);
}

} // namespace
