/*
 * Turns user actions into the messages or back end calls they would cause. Most actions go through
 * postTo, which checks that the window is reachable and queues a message, so their effect comes
 * only when the loop dispatches it. Focus, activation, tool button and tab actions call the back
 * end directly instead, and take effect before the call returns.
 */
#include "platform/window/headlessDriver.h"

namespace qv::window {

namespace {

// The three tables share one index, the button number, so their order must stay the same.
const unsigned downMessages[] = {QV_WM_LBUTTONDOWN, QV_WM_RBUTTONDOWN, QV_WM_MBUTTONDOWN};
const unsigned upMessages[] = {QV_WM_LBUTTONUP, QV_WM_RBUTTONUP, QV_WM_MBUTTONUP};
const unsigned buttonFlags[] = {QV_MK_LBUTTON, QV_MK_RBUTTON, QV_MK_MBUTTON};

bool validButton(int button)
{
    return button >= 0 && button < 3;
}

} // namespace

bool HeadlessDriver::postTo(qvWinHandle window, unsigned kind, intptr_t p1, intptr_t p2)
{
    // Reachability is judged when posting, not at dispatch; a window hidden or disabled in between
    // still has the message queued.
    if (!backend_.reachable(window)) return false;
    return backend_.post(backend_.message(window, kind, p1, p2));
}

bool HeadlessDriver::click(qvWinHandle control)
{
    if (!backend_.reachable(control)) return false;
    // Focus moves now, while the click itself waits in the queue.
    backend_.setFocus(control);
    return postTo(control, QV_BM_CLICK, 0, 0);
}

bool HeadlessDriver::press(qvWinHandle window, int button, int x, int y, unsigned keys)
{
    if (!validButton(button)) return false;
    // The pressed button's own flag joins the held keys: button 1 with no keys sends
    // QV_MK_RBUTTON. A release sends keys alone, since that button is no longer down.
    return postTo(window, downMessages[button], keys | buttonFlags[button], qvWinPack(x, y));
}

bool HeadlessDriver::release(qvWinHandle window, int button, int x, int y, unsigned keys)
{
    if (!validButton(button)) return false;
    return postTo(window, upMessages[button], keys, qvWinPack(x, y));
}

bool HeadlessDriver::pointerMove(qvWinHandle window, int x, int y, unsigned keys)
{
    // The window under the pointer is asked for its cursor first.
    return postTo(window, QV_WM_SETCURSOR, static_cast<intptr_t>(window), QV_WM_MOUSEMOVE) &&
           postTo(window, QV_WM_MOUSEMOVE, keys, qvWinPack(x, y));
}

bool HeadlessDriver::wheel(qvWinHandle window, int notches, unsigned keys, bool horizontal)
{
    qvWinPoint cursor;
    backend_.cursorPosition(&cursor);
    // One notch counts 120, so 2 notches send 240 and -1 sends -120. The point is the back end's
    // cursor position, so set that first to aim the wheel.
    return postTo(window, horizontal ? QV_WM_MOUSEHWHEEL : QV_WM_MOUSEWHEEL, qvWinPack(static_cast<int>(keys), notches * 120),
                  qvWinPack(cursor.x, cursor.y));
}

qvWinHandle HeadlessDriver::keyTarget()
{
    return backend_.focus() != 0 ? backend_.focus() : backend_.activeWindow();
}

bool HeadlessDriver::keyDown(int virtualKey, int repeat)
{
    return postTo(keyTarget(), QV_WM_KEYDOWN, virtualKey, repeat);
}

bool HeadlessDriver::key(int virtualKey)
{
    // The target is read once, so press and release go to the same window.
    const qvWinHandle target = keyTarget();
    return postTo(target, QV_WM_KEYDOWN, virtualKey, 1) && postTo(target, QV_WM_KEYUP, virtualKey, 1);
}

bool HeadlessDriver::chord(int virtualKey, unsigned modifiers)
{
    const qvWinHandle target = keyTarget();
    const int held = static_cast<int>(modifiers);
    // The low part is the repeat count and the other carries the held modifiers.
    return postTo(target, QV_WM_KEYDOWN, virtualKey, qvWinPack(1, held)) &&
           postTo(target, QV_WM_KEYUP, virtualKey, qvWinPack(1, held));
}

bool HeadlessDriver::type(const std::string &text)
{
    const qvWinHandle target = keyTarget();
    size_t i = 0;
    while (i < text.size()) {
        // One character: a lead byte and its continuation bytes.
        size_t end = i + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80 && end - i < 4) end++;
        intptr_t bytes = 0;
        // The first byte lands in the lowest bits: the UTF-8 bytes C3 A9 become 0xA9C3 and go out
        // as QV_WM_IME_CHAR, while a single byte goes as QV_WM_CHAR.
        for (size_t k = i; k < end; k++) bytes |= static_cast<intptr_t>(static_cast<unsigned char>(text[k])) << (8 * (k - i));
        // Stopping here leaves the characters already posted in the queue.
        if (!postTo(target, end - i > 1 ? QV_WM_IME_CHAR : QV_WM_CHAR, bytes, 1)) return false;
        i = end;
    }
    return true;
}

bool HeadlessDriver::drop(qvWinHandle toplevel, const std::vector<std::string> &paths)
{
    const HeadlessWindow *w = backend_.window(toplevel);
    // Checked before keepDrop, so a refused drop stores no names.
    if (w == nullptr || !w->acceptDrops || !backend_.reachable(toplevel)) return false;
    // The message carries only a pointer, so the back end must hold the names until dispatch.
    return postTo(toplevel, QV_WM_DROPFILES, 0, reinterpret_cast<intptr_t>(backend_.keepDrop(paths)));
}

bool HeadlessDriver::close(qvWinHandle toplevel)
{
    return postTo(toplevel, QV_WM_CLOSE, 0, 0);
}

bool HeadlessDriver::activate(qvWinHandle toplevel)
{
    if (!backend_.reachable(toplevel)) return false;
    backend_.setForeground(toplevel);
    backend_.setFocus(toplevel);
    return true;
}

bool HeadlessDriver::focus(qvWinHandle window)
{
    if (!backend_.reachable(window)) return false;
    backend_.setFocus(window);
    return true;
}

bool HeadlessDriver::chooseMenuItem(qvWinHandle owner, intptr_t id)
{
    const HeadlessMenu *menu = backend_.menu(backend_.menuOf(id));
    if (menu == nullptr) return false;
    for (const HeadlessMenuEntry &entry : menu->entries) {
        if (entry.id != id) continue;
        // Separators and submenu entries are no commands, even when their id matches.
        if (!entry.enabled || entry.type == QV_MENU_SEPARATOR || entry.type == QV_MENU_SUBMENU) return false;
        return postTo(owner, QV_WM_COMMAND, qvWinCommandParam(static_cast<int>(id), 0), 0);
    }
    return false;
}

bool HeadlessDriver::highlightMenuItem(qvWinHandle owner, intptr_t id)
{
    // Id 0 means no entry is highlighted, so the lookup is skipped and the message carries menu 0.
    const qvWinMenu menu = id != 0 ? backend_.menuOf(id) : 0;
    if (id != 0 && menu == 0) return false;
    return postTo(owner, QV_WM_MENUSELECT, id, static_cast<intptr_t>(menu));
}

bool HeadlessDriver::menuItemHelp(qvWinHandle owner, intptr_t id)
{
    if (backend_.menuOf(id) == 0) return false;
    return postTo(owner, QV_WM_HELP, QV_HELPINFO_MENUITEM, id);
}

bool HeadlessDriver::clickToolButton(qvWinHandle bar, intptr_t id)
{
    if (!backend_.reachable(bar)) return false;
    // The parent hears the command during this call, so its handler may have run before true is
    // returned.
    backend_.clickToolButtonNow(bar, id);
    return true;
}

bool HeadlessDriver::pickTab(qvWinHandle strip, int index)
{
    const HeadlessWindow *w = backend_.window(strip);
    // The index must name an existing tab: with three tabs, 0 to 2 pass and 3 is refused.
    if (w == nullptr || !backend_.reachable(strip) || index < 0 || index >= static_cast<int>(w->tabs.size())) return false;
    backend_.pickTabNow(strip, index);
    return true;
}

} // namespace qv::window
