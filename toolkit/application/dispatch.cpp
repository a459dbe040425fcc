/*
 * Routes a window message first through built-in handling and then to the callbacks registered for
 * it. qvWindowFunc finds the component of the handle and records the message in it, and
 * processCallback applies the rules of that message and either settles it or hands it to
 * dispatchLoop. That loop walks the table kept by the component's window, using entryForMessage
 * and then entryMatches to choose entries. A nonzero answer means consumed; zero lets the
 * backend's default procedure run, except for a destroy, which ends in qvDestroyComponent.
 * Callbacks can destroy components, so ids are taken before a call and checked with alive after
 * it.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/qvDebug.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/core/callback.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/core/qvSingleInstance.h"
#include "toolkit/drawing/qvGraphics.h"
#include "toolkit/menus/menuFamily.h"
#include "toolkit/menus/qvToolBar.h"
#include "toolkit/qvApplication.h"
#include "toolkit/qvCanvas.h"

// The window procedure of every toolkit window: message handling, then the
// dispatch loop over the window's callback table.

using qv::toolkit::backend;

namespace {

// The component pressed on last, while a pointer button is held.
long grabbedId = -1;

// Compares the pointer with what the id now looks up and never dereferences it, so c may already
// have been freed. The id must therefore be read before the call that could destroy c.
bool alive(qvComponent c, long id)
{
    return c != nullptr && qvGetComponentOfId(id) == c;
}

bool isMouseMessage(unsigned m)
{
    return qvWinIsPointerMessage(m) || m == QV_WM_MOUSEWHEEL || m == QV_WM_MOUSEHWHEEL;
}

bool isCommandLike(unsigned m)
{
    return m == QV_WM_COMMAND || m == QV_WM_CUT || m == QV_WM_COPY || m == QV_WM_PASTE || m == QV_WM_CLEAR ||
           m == QV_WM_UNDO;
}

// Components that are not frames get -1, which equals none of the styles tested in this code.
long closeStyle(qvComponent c)
{
    return qvIsFrame(c) ? qvFrameOf(c).eCloseStyle : -1;
}

// Whether an entry is for this message at all: its message and, for
// commands, the control id and notification code.
bool entryForMessage(const qvCallbackEntry &e, unsigned m, intptr_t p1)
{
    // The low word of p1 is the control id and the high word the notification code; an entry code
    // of 0 accepts any notification. With id 7 and code 0, a p1 of low word 7 and high word 3
    // matches, while low word 8 does not. Cut, copy, paste, clear and undo are matched by the same
    // rule.
    if (e.message == QV_WM_COMMAND)
        return isCommandLike(m) && e.component_id == qvWinLow(p1) && (e.code == 0 || e.code == qvWinHigh(p1));
    return e.message == m;
}

// The further conditions of an entry whose message is m.
bool entryMatches(const qvCallbackEntry &e, qvComponent c, qvComponent scrollTarget, unsigned m, intptr_t p1)
{
    // The id and code were already compared in entryForMessage, which must run first.
    if (e.message == QV_WM_COMMAND) return true;
    qvComponent k = e.component;
    // Pointer input belongs to the window under the pointer.
    if (isMouseMessage(m) && qvPrimitiveOf(k).hwnd != qvPrimitiveOf(c).hwnd) return false;
    // Buttons and keys reach only sensitive components.
    if (qvWinIsPointerMessage(m) && m != QV_WM_MOUSEMOVE) return qvComponentOf(k).sensitive != 0;
    // Button messages have returned by now, so of the pointer input only moves and the wheel
    // arrive here. A message without a case matches no entry, even when entryForMessage accepted
    // it.
    switch (m) {
    case QV_WM_HSCROLL:
    case QV_WM_VSCROLL:
        return k == scrollTarget;
    case QV_WM_PAINT:
        return qvPrimitiveOf(c).hwnd == qvPrimitiveOf(k).hwnd;
    case QV_WM_DESTROY:
    case QV_WM_SIZE:
    case QV_WM_CLOSE:
    case QV_WM_TASKTRAY:
        return true;
    case QV_WM_MOUSEMOVE:
        // For moves the entry code is a mask over the button and key flags in p1, and 0 accepts
        // any move. Code 1 matches p1 of 5, since 5 & 1 is 1, but not p1 of 4.
        if (e.code != 0 && (e.code & p1) == 0) return false;
        return qvComponentOf(k).sensitive != 0;
    case QV_WM_MOUSEWHEEL:
    case QV_WM_MOUSEHWHEEL: {
        // Code 0 means wheel without Control and code 1 means wheel with Control; an entry with
        // another code runs in both cases.
        const bool control = (qvWinLow(p1) & QV_MK_CONTROL) != 0;
        if (!control && e.code == 1) return false;
        if (control && e.code == 0) return false;
        return qvComponentOf(k).sensitive != 0;
    }
    case QV_WM_KEYDOWN:
        // A text field's entries run on key down only for Return, and only while that field holds
        // the focus; its other keys go on without a callback.
        if (qvIsComponentType(k, "TextField") &&
            (p1 != QV_VK_RETURN || backend().focus() != qvPrimitiveOf(k).hwnd))
            return false;
        return qvComponentOf(k).sensitive != 0;
    case QV_WM_SETFOCUS:
    case QV_WM_KILLFOCUS:
    case QV_WM_KEYUP:
    case QV_WM_CHAR:
    case QV_WM_IME_CHAR:
        return qvComponentOf(k).sensitive != 0;
    default:
        return false;
    }
}

// Runs every matching entry of c's window. The table is read afresh for each
// entry, since a callback may add entries (growing the table) or destroy
// components; after each call the loop ends when c or its window is gone.
int dispatchLoop(qvComponent c, unsigned m, intptr_t p1, intptr_t p2, int flag, qvComponent scrollTarget)
{
    // Entries are stored with the window, not with the component that received the message; c
    // serves as its own window when it has none.
    qvComponent w = qvComponentOf(c).window != nullptr ? qvComponentOf(c).window : c;
    const long cid = qvComponentOf(c).component_id;
    const long wid = qvComponentOf(w).component_id;
    qv::toolkit::Registry &r = qv::toolkit::registry();
    if (!qv::toolkit::isPrimitive(w)) return flag;
    for (int i = 0; i < qvPrimitiveOf(w).num_callback; i++) {
        // Taken by value because the entry is still read after its callback, which may have
        // changed the table.
        const qvCallbackEntry entry = qvPrimitiveOf(w).callbacks[i];
        qvComponent k = entry.component;
        if (k == nullptr) continue;
        if (!entryForMessage(entry, m, p1)) {
            // Once destruction of c has begun, other messages stop here as consumed. The destroy
            // message itself must keep going so that its own callbacks run.
            if (m != QV_WM_DESTROY && r.destroying_id == cid) return 1;
            continue;
        }
        if (!qv::toolkit::isPrimitive(k)) continue;
        // A canvas entry runs only for messages that arrived at that canvas's own window, whatever
        // the message.
        if (qvIsComponentType(k, "Canvas") && qvPrimitiveOf(k).hwnd != qvPrimitiveOf(c).hwnd) continue;
        if (!entryMatches(entry, c, scrollTarget, m, p1)) {
            if (m != QV_WM_DESTROY && r.destroying_id == cid) return 1;
            continue;
        }
        qvPrimitivePart &kp = qvPrimitiveOf(k);
        kp.message = m;
        kp.p1 = p1;
        kp.p2 = p2;
        qv::toolkit::componentCallbackFunc(entry);
        // kp refers into k, so it may be touched only if k survived its callback. Close and
        // destroy leave the stored message in place.
        if (alive(k, entry.component_id) && m != QV_WM_CLOSE && m != QV_WM_DESTROY) {
            kp.message = 0;
            kp.p1 = kp.p2 = 0;
        }
        if (!alive(c, cid) || !alive(w, wid)) return 1;
        // A callback normally consumes the message. Zero for a destroy makes qvWindowFunc go on to
        // destroy the component, and zero for a close of style 2 lets the default procedure act
        // after the callbacks.
        flag = (m == QV_WM_DESTROY || (m == QV_WM_CLOSE && closeStyle(c) == 2)) ? 0 : 1;
        // One canvas entry per paint or resize: later entries in the table are not run for it.
        if (qvIsComponentType(k, "Canvas") && (m == QV_WM_PAINT || m == QV_WM_SIZE)) break;
        if (m != QV_WM_DESTROY && r.destroying_id == cid) return 1;
    }
    // Style 1 hides the window instead of closing it, after the callbacks and even if there were
    // none; the 1 keeps the default procedure away.
    if (r.destroying_id != cid && m == QV_WM_CLOSE && closeStyle(c) == 1) {
        qvPopdownWindow(c);
        flag = 1;
    }
    // A press over a canvas may have changed the cursor (a capture, a
    // callback): its own comes back.
    const bool press = m == QV_WM_LBUTTONDOWN || m == QV_WM_RBUTTONDOWN || m == QV_WM_MBUTTONDOWN;
    if (r.destroying_id != cid && press && qvIsComponentType(c, "Canvas") && qvPrimitiveOf(c).cursor != QV_CURSOR_DEFAULT)
        backend().setCursor(qvPrimitiveOf(c).hwnd, qvPrimitiveOf(c).cursor);
    return flag;
}

// Answers null for a handle that belongs to no component or to one outside root's tree, so callers
// choose their own fallback.
qvComponent findInTree(qvComponent root, qvWinHandle hwnd)
{
    qvComponent found = qvGetComponentOfWindow(hwnd);
    if (found == nullptr) return nullptr;
    return found == root || qvIsDescendant(found, root) ? found : nullptr;
}

void postToSelf(qvComponent c, unsigned message, intptr_t p1)
{
    qvWinPoint cursor;
    backend().cursorPosition(&cursor);
    qvWinRect rect = {0, 0, 0, 0};
    backend().windowRect(qvPrimitiveOf(c).hwnd, &rect);
    // The position is packed relative to the window's top left corner: a cursor at (130, 90) over
    // a window at (100, 50) gives (30, 40). The message is posted, so it comes back later through
    // qvWindowFunc.
    backend().post({qvPrimitiveOf(c).hwnd, message, p1, qvWinPack(cursor.x - rect.left, cursor.y - rect.top), qvWinTime(), cursor});
}

int handleDrop(qvComponent c, intptr_t p2)
{
    if (!qvIsFrame(c) || qvFrameOf(c).drop_func == nullptr) return 1;
    backend().setForeground(qvPrimitiveOf(c).hwnd);
    const auto *drop = reinterpret_cast<const qvWinDrop *>(p2);
    // Each name keeps all its bytes: a path is not cut to a buffer's size.
    std::vector<std::string> names;
    for (int i = 0; drop != nullptr && i < drop->count; i++) names.emplace_back(drop->paths[i]);
    // Pointers are collected only once names is complete, since a growing vector moves its strings
    // and would leave earlier pointers dangling.
    std::vector<char *> pointers;
    for (std::string &name : names) pointers.push_back(name.data());
    pointers.push_back(nullptr);
    // The count leaves out the closing null pointer. The strings are locals of this function, so
    // drop_func must copy whatever it wants to keep.
    qvFrameOf(c).drop_func(c, qvFrameOf(c).drop_data, static_cast<int>(names.size()), pointers.data());
    return 1;
}

int handleCopyData(qvComponent c, intptr_t p2, int *dispatchFlag)
{
    const auto *data = reinterpret_cast<const qvWinCopyData *>(p2);
    // Data with another id is not ours: the 0 sends the message on to the dispatch loop with a
    // flag of 0.
    if (data == nullptr || data->id != QV_FIND_EXECUTED_APPLICATION_COPYDATA_ID) {
        *dispatchFlag = 0;
        return 0;
    }
    if (data->data != nullptr && qvIsFrame(c) && qvFrameOf(c).drop_func != nullptr) {
        std::vector<std::string> args;
        // If decoding fails, drop_func is not called, yet the message still counts as consumed.
        if (qv::toolkit::decodeArguments(static_cast<const char *>(data->data), data->size, &args)) {
            std::vector<char *> pointers;
            for (std::string &arg : args) pointers.push_back(arg.data());
            pointers.push_back(nullptr);
            qvFrameOf(c).drop_func(c, qvFrameOf(c).drop_data, static_cast<int>(args.size()), pointers.data());
        }
    }
    return 1;
}

// The message handling before the dispatch loop. Answers 1 when the
// message is consumed (result holds the answer), 0 when the default
// handling should run.
int processCallback(qvComponent c, unsigned m, intptr_t p1, intptr_t p2, intptr_t *result)
{
    *result = 0;
    qvPrimitivePart &cp = qvPrimitiveOf(c);
    int flag = 0;
    qvComponent scrollTarget = nullptr;
    switch (m) {
    case QV_WM_SIZE: {
        // A window that is its own top level is only laid out again; its size entries are not
        // dispatched.
        if (qvComponentOf(c).window == c) {
            qvAdjustComponentSize(c);
            return 0;
        }
        if (qvIsComponentType(c, "Canvas") && !qvCanvasExposed(c)) {
            qvDebug(50, "processCallback", "WM_SIZE before canvas exposure: %s\n", qvGetComponentName(c));
            return 1;
        }
        break;
    }
    case QV_WM_GETMINMAXINFO:
        return 1;
    case QV_WM_DESTROY:
        // The handle is zeroed below, so a second destroy message for the same component ends
        // here.
        if (cp.hwnd == 0) return 1;
        if (qvIsFrame(c) && qvFrameOf(c).PSystemWindow != nullptr) {
            qvDebug(30, "processCallback", "system window exists\n");
            return 1;
        }
        // Unregistered before the callbacks run, so from then on the handle no longer leads to
        // this component.
        qv::toolkit::unregisterHandle(cp.hwnd);
        cp.hwnd = 0;
        break;
    case QV_WM_CLOSE:
        // Close styles: 0 ignores the request, 3 runs the callbacks and never the default
        // procedure, 1 pops the window down, and 2 runs the callbacks and then the default
        // procedure.
        if (qvIsFrame(c) && qvFrameOf(c).eCloseStyle == 0) return 1;
        if (qvIsFrame(c) && qvFrameOf(c).eCloseStyle == 3) {
            dispatchLoop(c, m, p1, p2, 0, nullptr);
            return 1;
        }
        break;
    case QV_WM_TIMER:
        return 0;
    case QV_WM_HELP:
        if (p1 == QV_HELPINFO_WINDOW) {
            qvComponent target = findInTree(c, static_cast<qvWinHandle>(p2));
            qvDisplayHelpArch(target != nullptr ? target : c, nullptr);
            return 1;
        }
        if (p1 == QV_HELPINFO_MENUITEM) {
            qvComponent item = qvGetComponentOfId(static_cast<long>(p2));
            if (item != nullptr && qvIsComponentType(item, "MenuItem")) qvDisplayHelpArch(item, nullptr);
            return 1;
        }
        break;
    case QV_WM_TASKTRAY:
        // Of the tray messages only button presses reach callbacks; the rest are consumed.
        if (p2 != QV_WM_LBUTTONDOWN && p2 != QV_WM_RBUTTONDOWN && p2 != QV_WM_MBUTTONDOWN) return 1;
        break;
    case QV_WM_MENUSELECT: {
        qvComponent item = qvGetComponentOfId(static_cast<long>(p1));
        const char *help =
            item != nullptr && qvIsComponentType(item, "MenuItem") ? qvComponentOf(item).SDescription : nullptr;
        qvSetStatusHelpText(c, help != nullptr ? help : "");
        return 1;
    }
    case QV_WM_NOTIFY:
        return qv::toolkit::processNotifyMessage(c, reinterpret_cast<const qvWinNotify *>(p2), result);
    case QV_WM_SYSCOLORCHANGE: {
        if (!qvIsComponentType(c, "Canvas")) {
            qvUpdateStandardGraphics();
            // The canvases of the tree draw again in the new colours.
            std::vector<long> canvases;
            qv::toolkit::forEachInTree(c, [&](qvComponent k) {
                if (qvIsComponentType(k, "Canvas") && qv::toolkit::isPrimitive(k) && qvPrimitiveOf(k).hwnd != 0)
                    canvases.push_back(qvComponentOf(k).component_id);
            });
            // Ids are looked up again one by one, so a canvas that has gone since the list was
            // made is skipped.
            for (long id : canvases) {
                qvComponent k = qvGetComponentOfId(id);
                if (k != nullptr) qvRedrawCanvas(k);
            }
        }
        return 0;
    }
    case QV_WM_CHAR:
        // Return, backspace, newline, tab and escape are dropped as characters; callbacks can get
        // such keys through key down.
        if (p1 == '\r' || p1 == '\b' || p1 == '\n' || p1 == '\t' || p1 == 0x1B) return 1;
        break;
    case QV_WM_KEYDOWN:
        // A key with symbol 0x20 skips the key down callbacks. The character 0x20 is not among
        // those dropped under QV_WM_CHAR, so it can still arrive there.
        if (qv::toolkit::keySymOfVirtualKey(static_cast<int>(p1)) == 0x20) return 0;
        // The low word of p2 is the repeat count: a modifier, Caps Lock or Escape message that
        // stands for several repeats is swallowed, one with a count of 1 goes on.
        if ((p1 == QV_VK_SHIFT || p1 == QV_VK_CONTROL || p1 == QV_VK_MENU || p1 == QV_VK_CAPITAL || p1 == QV_VK_ESCAPE) &&
            qvWinLow(p2) > 1)
            return 1;
        // The menu key imitates the right button: key down posts a press and key up posts the
        // release, so the right button's callbacks serve both.
        if (p1 == QV_VK_APPS) {
            backend().setFocus(cp.hwnd);
            postToSelf(c, QV_WM_RBUTTONDOWN, QV_MK_RBUTTON);
            return 1;
        }
        break;
    case QV_WM_KEYUP:
        if (p1 == QV_VK_APPS) {
            postToSelf(c, QV_WM_RBUTTONUP, 0);
            return 1;
        }
        break;
    case QV_WM_DROPFILES:
        return handleDrop(c, p2);
    case QV_WM_COPYDATA:
        if (handleCopyData(c, p2, &flag)) return 1;
        break;
    case QV_WM_LBUTTONDOWN:
    case QV_WM_RBUTTONDOWN:
    case QV_WM_MBUTTONDOWN:
        // The grab ties later moves and the release to this component. With flag at 1 the press is
        // consumed even when no entry matches.
        grabbedId = qvComponentOf(c).component_id;
        backend().setFocus(cp.hwnd);
        backend().setCapture(cp.hwnd);
        flag = 1;
        break;
    case QV_WM_MOUSEMOVE:
        // A drag that began on another component is not reported here; moves with no button held
        // always pass.
        if ((p1 & (QV_MK_LBUTTON | QV_MK_RBUTTON | QV_MK_MBUTTON)) != 0 && grabbedId != qvComponentOf(c).component_id)
            return 0;
        break;
    case QV_WM_LBUTTONUP:
    case QV_WM_RBUTTONUP:
    case QV_WM_MBUTTONUP: {
        // Read before the reset below. A release whose press went elsewhere still ends the capture
        // and the grab, but runs no callbacks.
        const bool grabbed = grabbedId == qvComponentOf(c).component_id;
        backend().releaseCapture();
        grabbedId = -1;
        if (!grabbed) return 0;
        flag = 1;
        break;
    }
    case QV_WM_PAINT:
        if (!qvIsRealized()) return 1;
        cp.paint = {};
        break;
    case QV_WM_SETCURSOR:
        if (cp.cursor == QV_CURSOR_DEFAULT) return 0;
        backend().setCursor(cp.hwnd, cp.cursor);
        return 1;
    case QV_WM_COMMAND: {
        const int code = qvWinHigh(p1);
        if (code == QV_EN_UPDATE) return 0;
        qvComponent frame = qvGetHoldingFrame(c);
        // The holding frame remembers which text control has the focus; p2 carries that control's
        // handle. Dispatch still follows, so callbacks can see both notifications.
        if (frame != nullptr && code == QV_EN_SETFOCUS) qvFrameOf(frame).focused_text = static_cast<qvWinHandle>(p2);
        if (frame != nullptr && code == QV_EN_KILLFOCUS) qvFrameOf(frame).focused_text = 0;
        break;
    }
    case QV_WM_HSCROLL:
    case QV_WM_VSCROLL: {
        // p2 names the scroll control. If it is not a component in c's tree, c itself is the
        // target, and only the target's entries will match in entryMatches.
        scrollTarget = findInTree(c, static_cast<qvWinHandle>(p2));
        if (scrollTarget == nullptr) scrollTarget = c;
        qvPrimitiveOf(scrollTarget).message = m;
        // The component's own scroll handling comes first; when it answers nonzero, the callbacks
        // are not run.
        if (qvIsComponentType(scrollTarget, "Canvas")) {
            if (qvCanvasScrollMessage(scrollTarget, m, p1)) return 1;
        } else if (qvSliderScrollMessage(scrollTarget, m, p1)) {
            return 1;
        }
        flag = 1;
        break;
    }
    case QV_WM_MOUSEWHEEL:
    case QV_WM_MOUSEHWHEEL:
    {
        if (!qvIsComponentType(c, "Canvas")) return 0;
        const int wheel = qvCanvasWheelMessage(c, m, p1);
        if (wheel == QV_CANVAS_WHEEL_CONSUMED) return 1;
        if (wheel == QV_CANVAS_WHEEL_PASSED) return 0;
        // Any other answer becomes the starting flag, which stands as the result if no entry
        // matches.
        flag = wheel;
        break;
    }
    default:
        if (m >= QV_WM_USER && m <= QV_WM_USER_LAST) {
            // A user event names its component by id; one destroyed since
            // the post is dropped.
            qvComponent target = qvGetComponentOfId(static_cast<long>(p1));
            // Message numbers are mapped to event types from 0x4000 up: QV_WM_USER + 5 becomes
            // 0x4005. The event is consumed whether or not a handler exists.
            if (target != nullptr && qv::toolkit::hasPostHandlers(target))
                qv::toolkit::runPostHandlers(target, static_cast<long>(m - QV_WM_USER + 0x4000), reinterpret_cast<void *>(p2));
            return 1;
        }
        break;
    }
    return dispatchLoop(c, m, p1, p2, flag, scrollTarget);
}

} // namespace

intptr_t qvWindowFunc(qvWinHandle hwnd, unsigned m, intptr_t p1, intptr_t p2)
{
    qvComponent c = qvGetComponentOfWindow(hwnd);
    if (c != nullptr) {
        const long id = qvComponentOf(c).component_id;
        qvPrimitivePart &cp = qvPrimitiveOf(c);
        cp.message = m;
        cp.p1 = p1;
        cp.p2 = p2;
        intptr_t result = 0;
        // After a consumed message c may be gone, so nothing of it is read here; result is 0
        // unless the notify handling set it.
        if (processCallback(c, m, p1, p2, &result)) return result;
        if (m == QV_WM_DESTROY) {
            // The callbacks have run by now and may have destroyed c already, hence the check. The
            // default procedure is not called for this message.
            if (alive(c, id)) qvDestroyComponent(c, 1);
            return 0;
        }
    } else {
        // A handle without a component, such as one already unregistered, is not an error: it gets
        // the default handling below.
        qvDebug(100, "qvWindowFunc", "window not found: hwnd = %lx\n", static_cast<unsigned long>(hwnd));
    }
    qvComponent application = qvGetApplication();
    qvThreadEnterArch(application);
    const intptr_t result = backend().defaultProcedure(hwnd, m, p1, p2);
    // The default handling may have ended the program (the last window).
    if (application == qvGetApplication()) qvThreadLeaveArch(application);
    return result;
}
