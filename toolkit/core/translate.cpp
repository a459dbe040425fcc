#include "base/qvDebug.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvFrame.h"

// Keyboard handling that the main loop applies to every message before it
// is dispatched: text fields keep their own keys, Escape and Return reach a
// frame's cancel and default buttons, shortcuts their menu items.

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

constexpr unsigned modifierMask = QV_MK_SHIFT | QV_MK_CONTROL | QV_MK_ALT;

// The keys of a number: digits, signs and points, and the editing keys.
bool numberKey(int key)
{
    const bool digit = (key >= '0' && key <= '9') || (key >= QV_VK_NUMPAD0 && key <= QV_VK_NUMPAD0 + 9);
    const bool sign = key == QV_VK_OEM_MINUS || key == QV_VK_SUBTRACT || key == QV_VK_OEM_PERIOD || key == QV_VK_DECIMAL;
    const bool editing = key == QV_VK_BACK || key == QV_VK_DELETE || key == QV_VK_INSERT || key == QV_VK_HOME ||
                         key == QV_VK_END || (key >= QV_VK_LEFT && key <= QV_VK_DOWN) || key == QV_VK_CONTROL ||
                         key == QV_VK_SHIFT;
    return digit || sign || editing;
}

// A key press on a text control, by its keyboard parameters: -1 when the
// field takes every key as it is (no shortcuts), 1 when a numeric entry
// ("eKeyboardType" 4) drops a key that is no part of a number, else 0.
int textKey(qvComponent text, int key)
{
    int disableShortcut = 0;
    long keyboardType = 0;
    qvGetParams(text, "bDisableShortcut", &disableShortcut, "eKeyboardType", &keyboardType, nullptr);
    if (disableShortcut == 1) return -1;
    if (keyboardType != 4 || numberKey(key)) return 0;
    qvDebug(100, "qvTranslateAllAcceleratorWin", "invalidate key: wParam = %d\n", key);
    return 1;
}

// The accelerator of a window that a key press matches: consumed when one
// does, its command sent at once to the window.
bool translateAccelerator(qvComponent window, const qvWinMessage &message)
{
    if (message.message != QV_WM_KEYDOWN || window == nullptr || !qv::toolkit::isPrimitive(window)) return false;
    const qvPrimitivePart &p = qvPrimitiveOf(window);
    const unsigned held = static_cast<unsigned>(qvWinHigh(message.p2)) & modifierMask;
    for (int i = 0; i < p.num_accelerator; i++) {
        const qvWinAccelerator &entry = p.accelerators[i];
        if (entry.key == 0 || entry.key != message.p1 || entry.modifiers != held) continue;
        // A greyed item's key does nothing; an item destroyed since matches
        // no component.
        qvComponent target = qvGetComponentOfId(static_cast<long>(entry.id));
        if (target != nullptr && qvComponentOf(target).sensitive != 0)
            qv::toolkit::sendNow(p.hwnd, QV_WM_COMMAND, qvWinCommandParam(static_cast<int>(entry.id), 1), 0);
        return true;
    }
    return false;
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
        // Text controls first.
        qvComponent text = qvGetComponentOfWindow(message->window);
        if (text != nullptr && qvIsComponentType(text, "Text")) {
            const int own = textKey(text, static_cast<int>(message->p1));
            if (own != 0) return own > 0 ? 1 : 0;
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
    return translateAccelerator(window, *message) ? 1 : 0;
}
