/*
 * Checks which cursor a canvas shows and which canvas receives the keys. The fixture makes a frame
 * with a push button, and each test adds its canvases with make, shows the frame if it needs
 * events, and then plays pointer and key input through driver. Input is followed by pump, so that
 * the toolkit has handled it before the backend's cursor, focus or recorded keys are read.
 */
#include <vector>

#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/qvButton.h"
#include "toolkit/qvCanvas.h"

namespace {

// A frame with a canvas beside a push button, shown.
struct CanvasInput : qvtest::ToolkitFixture {
    qvComponent frame = nullptr;
    qvComponent button = nullptr;
    std::vector<long> keys;

    void SetUp() override
    {
        ToolkitFixture::SetUp();
        qvSetRealized(app);
        frame = qvCreateFrame("frame", nullptr);
        // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on the
        // frame and the button.
        ASSERT_NE(frame, nullptr);
        button = qvCreatePushButton(frame, "button", nullptr);
        ASSERT_NE(button, nullptr);
    }
    // The arguments are name and value pairs handed on to a variable argument list. The caller
    // must end them with nullptr, so a canvas without extras is make(nullptr).
    template <typename... Pairs>
    qvComponent make(Pairs... pairs)
    {
        qvComponent c = qvCreateCanvas(frame, "canvas", "iWidth", 200, "iHeight", 100, pairs...);
        EXPECT_NE(c, nullptr);
        return c;
    }
    void show()
    {
        qvPopupWindow(frame);
        pump();
    }
    qvWinHandle hwnd(qvComponent c) { return qvGetWindowHandle(c); }
};

TEST_F(CanvasInput, ACursorIsShownAtOnceAndAgainEachTimeThePointerComesOver)
{
    qvComponent c = make(nullptr);
    show();
    EXPECT_EQ(qvGetCanvasCursor(c), QV_CURSOR_DEFAULT);
    // No pump follows: the new cursor has to appear at once, without waiting for a pointer event.
    ASSERT_TRUE(qvSetCanvasCursor(c, QV_CURSOR_CROSS));
    EXPECT_EQ(native(c).cursor, QV_CURSOR_CROSS);
    EXPECT_EQ(backend.shownCursor(), QV_CURSOR_CROSS);

    // Over the button the window class's arrow comes back; over the canvas
    // the toolkit answers with its cross.
    driver.pointerMove(hwnd(button), 3, 3);
    pump();
    EXPECT_EQ(backend.shownCursor(), QV_CURSOR_ARROW);
    // Taken while the pointer is over the button, as the base for the counts below: entering the
    // canvas adds one and the press another.
    const int sets = native(c).cursorSets;
    driver.pointerMove(hwnd(c), 10, 10);
    pump();
    EXPECT_EQ(backend.shownCursor(), QV_CURSOR_CROSS);
    EXPECT_EQ(native(c).cursorSets, sets + 1);

    // A press sets it again after its callbacks.
    driver.press(hwnd(c), 0, 10, 10);
    pump();
    EXPECT_EQ(native(c).cursorSets, sets + 2);
    driver.release(hwnd(c), 0, 10, 10);
    pump();

    // The default again: the canvas leaves the cursor to the window class.
    ASSERT_TRUE(qvSetCanvasCursor(c, QV_CURSOR_DEFAULT));
    EXPECT_EQ(native(c).cursor, QV_CURSOR_DEFAULT);
    driver.pointerMove(hwnd(c), 12, 10);
    pump();
    EXPECT_EQ(backend.shownCursor(), QV_CURSOR_ARROW);
    // One more set in total for the release, the switch to the default and the move; the check
    // does not tell which of them made it.
    EXPECT_EQ(native(c).cursorSets, sets + 3);
}

TEST_F(CanvasInput, CursorRefusals)
{
    qvComponent c = make(nullptr);
    // A cursor other than the default is set first, so that a refused call which changed something
    // would show in the last checks.
    ASSERT_TRUE(qvSetCanvasCursor(c, QV_CURSOR_HAND));
    EXPECT_FALSE(qvSetCanvasCursor(c, 12345));
    EXPECT_FALSE(qvSetCanvasCursor(button, QV_CURSOR_CROSS));
    EXPECT_FALSE(qvSetCanvasCursor(nullptr, QV_CURSOR_CROSS));
    EXPECT_EQ(qvGetCanvasCursor(c), QV_CURSOR_HAND);
    EXPECT_EQ(native(c).cursor, QV_CURSOR_HAND);
    EXPECT_EQ(native(button).cursorSets, 0);
}

struct KeySeen {
    qvComponent canvas;
    long sym;
};

// data is the vector given to qvAddCallback. sym starts at 0, so a failed lookup records 0 and not
// a random value.
void keySeen(qvComponent canvas, void *data)
{
    long sym = 0;
    qvGetCallbackKeySym(canvas, &sym);
    static_cast<std::vector<KeySeen> *>(data)->push_back({canvas, sym});
}

TEST_F(CanvasInput, OnlyAFocusableCanvasTakesTheFocusAndItsKeys)
{
    qvComponent focusable = make("bFocusable", 1, nullptr);
    qvComponent plain = qvCreateCanvas(frame, "plain", "iWidth", 50, "iHeight", 50, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(native(focusable).style & QV_WS_FOCUSABLE, 0u);
    EXPECT_EQ(native(plain).style & QV_WS_FOCUSABLE, 0u);
    std::vector<KeySeen> seen;
    // Both canvases report to the same list, so the canvas stored with each key shows which of
    // them received it.
    qvAddCallback(focusable, QV_KEY_PRESS_CALLBACK, keySeen, &seen);
    qvAddCallback(plain, QV_KEY_PRESS_CALLBACK, keySeen, &seen);
    show();

    // A click gives the focus to the canvas that can take it.
    driver.press(hwnd(focusable), 0, 5, 5);
    driver.release(hwnd(focusable), 0, 5, 5);
    pump();
    EXPECT_EQ(backend.focus(), hwnd(focusable));
    driver.key(QV_VK_LEFT);
    pump();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].canvas, focusable);
    EXPECT_EQ(seen[0].sym, 0xFF51); // left

    // A click on the other leaves it where it was.
    driver.press(hwnd(plain), 0, 5, 5);
    driver.release(hwnd(plain), 0, 5, 5);
    pump();
    EXPECT_EQ(backend.focus(), hwnd(focusable));
    // Passes if the request is refused or if it leaves the focus elsewhere; only a plain canvas
    // that really gets the focus fails.
    EXPECT_FALSE(driver.focus(hwnd(plain)) && backend.focus() == hwnd(plain));
    driver.key(QV_VK_RIGHT);
    pump();
    // The second key went to the focusable canvas, so neither the click on the plain one nor the
    // direct request took the keys away.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].canvas, focusable);
}

} // namespace
