#include "toolkit/buttonFamily.h"
#include "toolkit/componentInternal.h"
#include "toolkit/qvApplication.h"
#include "toolkit/qvFrame.h"
#include "toolkit/qvText.h"

// Keyboard handling that the main loop applies to every message before it
// is dispatched: Escape and Return reach a frame's cancel and default
// buttons, shortcuts their menu items.

using qv::toolkit::backend;

namespace {

void postTo(qvWinHandle window, unsigned message, intptr_t p1, intptr_t p2)
{
    qvWinPoint cursor;
    backend().cursorPosition(&cursor);
    backend().post({window, message, p1, p2, qvWinTime(), cursor});
}

qvWinHandle createdHandle(qvComponent c)
{
    return c != nullptr && qvIsObjectCreated(c) ? qvPrimitiveOf(c).hwnd : 0;
}

bool returnKey(qvComponent frame, const qvWinMessage &message, qvWinHandle active)
{
    qvWinBackendInterface &b = backend();
    const qvWinHandle focus = b.focus();
    const int kind = b.kind(focus);
    if (kind == QV_WIN_LIST) {
        qvComponent list = qvGetComponentOfWindow(focus);
        const int id = list != nullptr ? static_cast<int>(qvComponentOf(list).component_id) : 0;
        postTo(active, QV_WM_COMMAND, qvWinCommandParam(id, QV_LBN_DBLCLK), static_cast<intptr_t>(focus));
        return true;
    }
    const bool button = kind == QV_WIN_PUSH_BUTTON || kind == QV_WIN_CHECK_BOX || kind == QV_WIN_RADIO_BUTTON ||
                        kind == QV_WIN_TOGGLE_BUTTON;
    if (button && (b.style(focus) & QV_WS_DEFAULT_BUTTON) != 0) {
        postTo(focus, QV_BM_CLICK, 0, 0);
        return true;
    }
    if (kind == QV_WIN_MULTILINE_EDIT) return false;
    const qvWinHandle defaultButton = createdHandle(qvFrameOf(frame).default_button);
    const qvWinHandle target = defaultButton != 0 ? defaultButton : focus;
    if (target != 0 && (b.style(target) & QV_WS_DEFAULT_BUTTON) != 0) {
        postTo(target, QV_BM_CLICK, 0, 0);
        return true;
    }
    // A one-line field outside a dialog: the key goes to the frame, where
    // the field's activate callback hears it.
    if (kind == QV_WIN_EDIT && (b.style(focus) & QV_WS_READ_ONLY) == 0 && qvFrameOf(frame).eWindowType != 1 &&
        message.window != active) {
        postTo(active, message.message, message.p1, message.p2);
        return true;
    }
    return false;
}

} // namespace

qvBool qvTranslateAllAcceleratorWin(const qvWinMessage *message)
{
    if (message == nullptr) return 0;
    qvWinBackendInterface &b = backend();
    if (message->message == QV_WM_KEYDOWN) {
        // Text controls first: a field that disables shortcuts takes every
        // key as it is; a numeric field drops what is not part of a number.
        qvComponent text = qvGetComponentOfWindow(message->window);
        if (text != nullptr && qvIsText(text)) {
            if (qvTextOf(text).bDisableShortcut == 1) return 0;
            if (qvTextDropsKey(text, static_cast<int>(message->p1))) return 1;
        }
    }
    const qvWinHandle active = b.activeWindow();
    qvComponent c = qvGetComponentOfWindow(active);
    if (c == nullptr || !qv::toolkit::isPrimitive(c)) return 0;
    qvComponent modal = qvGetModalFrame();
    qvComponent window = qvComponentOf(c).window;
    if (modal != nullptr && modal != window && !qvIsAncestor(modal, window)) return 0;
    if (b.focus() == 0) b.setFocus(active);
    if (message->message == QV_WM_KEYDOWN && qvIsFrame(c)) {
        if (message->p1 == QV_VK_ESCAPE) {
            const qvWinHandle cancel = createdHandle(qvFrameOf(c).cancel_button);
            if (cancel == 0) return 0;
            postTo(cancel, QV_BM_CLICK, 0, 0);
            return 1;
        }
        if (message->p1 == QV_VK_RETURN) return returnKey(c, *message, active) ? 1 : 0;
    }
    return qv::toolkit::translateAccelerator(window, *message) ? 1 : 0;
}
