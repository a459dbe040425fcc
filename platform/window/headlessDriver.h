#ifndef QV_PLATFORM_WINDOW_HEADLESS_DRIVER_H
#define QV_PLATFORM_WINDOW_HEADLESS_DRIVER_H

#include <string>
#include <vector>

#include "platform/window/headless.h"

namespace qv::window {

// Input for the headless back end, as a user would give it. Every action
// posts its messages to the queue, where the toolkit's loop takes them up;
// an action on a window that input cannot reach (hidden, disabled, or inside
// such a window) does nothing and answers false.
class HeadlessDriver {
public:
    explicit HeadlessDriver(HeadlessBackend &backend) : backend_(backend) {}

    // A button's click: focus moves to it and the window system presses it.
    bool click(qvWinHandle control);
    // Pointer buttons: 0 left, 1 right, 2 middle; client coordinates.
    bool press(qvWinHandle window, int button, int x, int y, unsigned keys = 0);
    bool release(qvWinHandle window, int button, int x, int y, unsigned keys = 0);
    // A move: the window is asked for its cursor (QV_WM_SETCURSOR), then
    // hears the move.
    bool pointerMove(qvWinHandle window, int x, int y, unsigned keys = 0);
    // Wheel notches (positive away from the user) at a screen point.
    bool wheel(qvWinHandle window, int notches, unsigned keys = 0, bool horizontal = false);
    // A key pressed and released in the focused window (or the active one).
    bool key(int virtualKey);
    bool keyDown(int virtualKey, int repeat = 1);
    // A key pressed and released with QV_MK_SHIFT, QV_MK_CONTROL or
    // QV_MK_ALT held.
    bool chord(int virtualKey, unsigned modifiers);
    // Menus: an entry chosen, highlighted (id 0: the pointer left the menu)
    // or asked for help with F1, in a menu owned by a window. Choosing
    // answers false for an entry that is missing, greyed, a separator or a
    // submenu.
    bool chooseMenuItem(qvWinHandle owner, intptr_t id);
    bool highlightMenuItem(qvWinHandle owner, intptr_t id);
    bool menuItemHelp(qvWinHandle owner, intptr_t id);
    // A tool button's click; a tab picked on a tab strip.
    bool clickToolButton(qvWinHandle bar, intptr_t id);
    bool pickTab(qvWinHandle strip, int index);
    // Typed text: one character message per UTF-8 character.
    bool type(const std::string &text);
    // Files dropped on a toplevel window that accepts drops.
    bool drop(qvWinHandle toplevel, const std::vector<std::string> &paths);
    // The close box of a toplevel window.
    bool close(qvWinHandle toplevel);
    bool activate(qvWinHandle toplevel);
    bool focus(qvWinHandle window);

private:
    qvWinHandle keyTarget();
    bool postTo(qvWinHandle window, unsigned kind, intptr_t p1, intptr_t p2);

    HeadlessBackend &backend_;
};

} // namespace qv::window

#endif
