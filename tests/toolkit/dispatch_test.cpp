/*
 * Follows messages from the back end's queue to the callbacks registered on components. The
 * fixture shows a frame with a column box, tests add buttons to it, and record notes which
 * component was called and for what reason. Messages are posted or driven and then pumped, so
 * results are read after a pump. The cases cover registration, sensitivity, close styles, the
 * reasons and keys tied to certain buttons, callbacks that change the table while it is being
 * walked, and the decoding of key messages.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/qvButton.h"

namespace {

// The component is kept for comparing addresses and must not be dereferenced later, since a
// callback may have destroyed it.
struct Call {
    qvComponent component;
    int reason;
};
std::vector<Call> calls;

void record(qvComponent c, void *)
{
    calls.push_back({c, qvGetCallbackReason(c)});
}

// Its reason of -100 tells its calls apart from those of record, which stores the toolkit's own
// reason.
void other(qvComponent c, void *)
{
    calls.push_back({c, -100});
}

struct Dispatch : qvtest::ToolkitFixture {
    qvComponent frame = nullptr;
    qvComponent column = nullptr;

    void SetUp() override
    {
        ToolkitFixture::SetUp();
        calls.clear();
        frame = qvCreateFrame("frame", nullptr);
        column = qvCreateBox(frame, "column", 0, nullptr);
        qvPopupWindow(frame);
    }

    // Sends a raw message to the component's window and handles it before returning, so a test can
    // check calls on the next line.
    void post(qvComponent c, unsigned message, intptr_t p1 = 0, intptr_t p2 = 0)
    {
        backend.post(backend.message(qvGetWindowHandle(c), message, p1, p2));
        pump();
    }
};

TEST_F(Dispatch, ARegistrationIsMadeOnce)
{
    qvComponent button = qvCreatePushButton(column, "button", nullptr);
    EXPECT_TRUE(qvAddCallback(button, QV_ACTIVATE_CALLBACK, record, nullptr));
    // A repeat of the same function and data is refused, as are a null function and an empty
    // callback mask. None of these may leave an entry behind, so one click gives one call.
    EXPECT_FALSE(qvAddCallback(button, QV_ACTIVATE_CALLBACK, record, nullptr));
    EXPECT_FALSE(qvAddCallback(button, QV_ACTIVATE_CALLBACK, nullptr, nullptr));
    EXPECT_FALSE(qvAddCallback(button, 0, record, nullptr));
    EXPECT_TRUE(driver.click(qvGetWindowHandle(button)));
    pump();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].reason, QV_CR_ACTIVATE);
    EXPECT_TRUE(qvRemoveCallback(button, QV_ACTIVATE_CALLBACK, record, nullptr));
    driver.click(qvGetWindowHandle(button));
    pump();
    EXPECT_EQ(calls.size(), 1u);
}

// Input messages reach only sensitive components; paint, size, close and
// destroy reach every component.
TEST_F(Dispatch, ADisabledComponentHearsOnlyWhatIsNotInput)
{
    // Close style 3 runs the callback and leaves the frame alive, so the close case does not end
    // the test early.
    qvSetParams(frame, "eCloseStyle", 3, nullptr);
    qvAddCallback(frame, QV_BUTTON_PRESS_CALLBACK | QV_BUTTON_RELEASE_CALLBACK | QV_CLOSE_CALLBACK, record, nullptr);
    qvSetSensitive(frame, 0);
    const struct {
        unsigned message;
        intptr_t p1;
        bool runs;
    } cases[] = {
        {QV_WM_LBUTTONDOWN, QV_MK_LBUTTON, false},
        {QV_WM_RBUTTONUP, 0, false},
        {QV_WM_CLOSE, 0, true},
    };
    for (const auto &c : cases) {
        calls.clear();
        post(frame, c.message, c.p1, qvWinPack(3, 4));
        EXPECT_EQ(calls.size(), c.runs ? 1u : 0u) << c.message;
    }
    // Once sensitive again the frame hears input, which shows that the silence above came from the
    // disabled state and not from a missing registration.
    qvSetSensitive(frame, 1);
    calls.clear();
    post(frame, QV_WM_RBUTTONDOWN, QV_MK_RBUTTON, qvWinPack(3, 4));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].reason, QV_CR_RIGHT_BUTTON_PRESS);
}

TEST_F(Dispatch, CloseStyles)
{
    // Style 0 ignores the request and makes no call; 1 calls and hides; 2 calls and destroys; 3
    // calls and changes nothing.
    const struct {
        long style;
        size_t calls;
        bool visible;
        bool alive;
    } cases[] = {
        {0, 0, true, true},
        {1, 1, false, true},
        {2, 1, false, false},
        {3, 1, true, true},
    };
    qvComponent keep = qvCreateFrame("keep", nullptr);
    qvPopupWindow(keep);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.style);
        calls.clear();
        qvComponent f = qvCreateFrame("closing", "eCloseStyle", c.style, "FCallbackFunc", record, nullptr);
        qvPopupWindow(f);
        // The id and the handle are taken before closing, because style 2 destroys the component.
        // The lookup by id below then compares pointers without touching f.
        const long id = qvComponentOf(f).component_id;
        const qvWinHandle hwnd = qvGetWindowHandle(f);
        EXPECT_EQ(native(f).closable, c.style != 0);
        driver.close(hwnd);
        pump();
        EXPECT_EQ(calls.size(), c.calls);
        if (!calls.empty()) {
            EXPECT_EQ(calls[0].reason, QV_CR_CLOSE);
        }
        EXPECT_EQ(qvGetComponentOfId(id) == f, c.alive);
        EXPECT_EQ(backend.isVisible(hwnd), c.visible);
    }
    EXPECT_EQ(qvtest::exits().count, 0);
}

TEST_F(Dispatch, StandardButtonNamesGiveTheirReasons)
{
    // The reason comes from the component's name, with or without the leading underscore. A name
    // that is not a standard one, such as _Other, gives the plain activate reason.
    qvComponent ok = qvCreatePushButton(column, "_OkButton", "FCallbackFunc", record, nullptr);
    qvComponent no = qvCreatePushButton(column, "noButton", "FCallbackFunc", record, nullptr);
    qvComponent plain = qvCreatePushButton(column, "_Other", "FCallbackFunc", record, nullptr);
    for (qvComponent b : {ok, no, plain}) driver.click(qvGetWindowHandle(b));
    pump();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].reason, QV_CR_OK);
    EXPECT_EQ(calls[1].reason, QV_CR_NO);
    EXPECT_EQ(calls[2].reason, QV_CR_ACTIVATE);
}

TEST_F(Dispatch, EscapeAndReturnReachTheCancelAndDefaultButtons)
{
    qvComponent field = qvCreateLabel(column, "field", nullptr);
    qvComponent accept = qvCreatePushButton(column, "accept", "bDefaultButton", 1, "FCallbackFunc", record, nullptr);
    qvComponent cancel = qvCreatePushButton(column, "cancel", "bCancelButton", 1, "FCallbackFunc", record, nullptr);
    EXPECT_TRUE(native(accept).style & QV_WS_DEFAULT_BUTTON);
    driver.activate(qvGetWindowHandle(frame));
    // The focus is on a label, so neither key is aimed at a button; the frame has to pass them on
    // to its cancel and default buttons.
    driver.focus(qvGetWindowHandle(field));
    driver.key(QV_VK_ESCAPE);
    pump();
    driver.key(QV_VK_RETURN);
    pump();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].component, cancel);
    EXPECT_EQ(calls[1].component, accept);
    // Keys typed in a window other than the modal frame's tree stay unhandled.
    qvComponent modal = qvCreateFrame("modal", nullptr);
    qvSetModalFrame(modal);
    driver.activate(qvGetWindowHandle(modal));
    // The first frame is brought to the front while the other one is modal. Escape would press
    // cancel if it were handled there, so the count must stay at 2.
    backend.setForeground(qvGetWindowHandle(frame));
    driver.key(QV_VK_ESCAPE);
    pump();
    EXPECT_EQ(calls.size(), 2u);
    qvReleaseModalFrame(modal);
}

// A callback that creates widgets grows (moves) the window's callback table
// under the dispatch loop; the loop reads the table afresh for each entry.
TEST_F(Dispatch, ACallbackThatGrowsTheTableIsSafe)
{
    qvComponent grower = qvCreatePushButton(column, "grower", nullptr);
    qvAddCallback(grower, QV_ACTIVATE_CALLBACK, [](qvComponent c, void *) {
        calls.push_back({c, 0});
        qvComponent parent = qvGetComponentParent(c);
        // The new buttons' callbacks share the frame's table: 40 entries besides the two of
        // grower. Their function is other, so a call to it by mistake would show up in the list.
        for (int i = 0; i < 40; i++) qvCreatePushButton(parent, "more", "FCallbackFunc", other, nullptr);
    }, nullptr);
    qvAddCallback(grower, QV_ACTIVATE_CALLBACK, record, nullptr);
    driver.click(qvGetWindowHandle(grower));
    pump();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].reason, QV_CR_ACTIVATE);
    // The capacity proves that the table did grow during the dispatch; otherwise the test would
    // pass without trying the case.
    EXPECT_GE(qvPrimitiveOf(frame).callback_capacity, 48);
}

// A callback that destroys its own window frees the table and the
// component; the loop stops there instead of reading on.
TEST_F(Dispatch, ACallbackThatDestroysItsWindowEndsTheLoop)
{
    // A second frame stays up while the first is destroyed, and the test expects no exit to
    // follow.
    qvComponent keep = qvCreateFrame("keep", nullptr);
    qvPopupWindow(keep);
    qvComponent closer = qvCreatePushButton(column, "closer", nullptr);
    qvAddCallback(closer, QV_ACTIVATE_CALLBACK, [](qvComponent c, void *) {
        calls.push_back({c, 0});
        qvDestroyWindow(c);
    }, nullptr);
    qvAddCallback(closer, QV_ACTIVATE_CALLBACK, record, nullptr);
    const long id = qvComponentOf(frame).component_id;
    driver.click(qvGetWindowHandle(closer));
    pump();
    // The entry for record comes after the one that destroys the window, so it must not run.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(qvGetComponentOfId(id), nullptr);
    EXPECT_EQ(qvtest::exits().count, 0);
}

TEST_F(Dispatch, KeyTextFitsTheBuffer)
{
    qvComponent button = qvCreatePushButton(column, "button", nullptr);
    // The message and its parameter are written straight into the component, where the key
    // functions read them, so no window message is needed.
    qvPrimitivePart &p = qvPrimitiveOf(button);
    p.message = QV_WM_IME_CHAR;
    p.p1 = 0xA3E3; // two bytes, lowest first
    char buffer[8];
    int overflow = -1;
    // A buffer of 2 has room for one byte and the terminator, so one of the two bytes is returned
    // and overflow is set. With 8 both fit and overflow goes back to 0.
    EXPECT_EQ(qvGetCallbackKeyString(button, buffer, 2, &overflow), 1);
    EXPECT_EQ(overflow, 1);
    EXPECT_EQ(buffer[1], '\0');
    EXPECT_EQ(qvGetCallbackKeyString(button, buffer, 8, &overflow), 2);
    EXPECT_EQ(overflow, 0);
    long sym = 0;
    p.message = QV_WM_KEYDOWN;
    // A letter and a numpad digit both give 0x20, so the symbol does not say which character was
    // typed. Return and the function key have values of their own.
    const struct {
        int key;
        long sym;
    } keys[] = {{'A', 0x20}, {QV_VK_NUMPAD0 + 3, 0x20}, {QV_VK_RETURN, 0xFF0D}, {QV_VK_F1 + 11, 0xFFC9}, {0xE5, 0xFF00}};
    for (const auto &k : keys) {
        p.p1 = k.key;
        EXPECT_TRUE(qvGetCallbackKeySym(button, &sym));
        EXPECT_EQ(sym, k.sym) << k.key;
    }
    // With a message that is not a key message there is no symbol, and the call reports failure.
    p.message = 0;
    EXPECT_FALSE(qvGetCallbackKeySym(button, &sym));
}

} // namespace
