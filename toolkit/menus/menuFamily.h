#ifndef QV_TOOLKIT_MENU_FAMILY_H
#define QV_TOOLKIT_MENU_FAMILY_H

#include <string>

#include "toolkit/qvComponent.h"

// What menus, bars and tab boxes share beyond the public calls: menu
// entries and shortcuts, and the notifications of tab strips and tool tips.
namespace qv::toolkit {

// Where a menu's child goes in its parent's native menu: after the earlier
// siblings that are in it (hidden items are not).
int menuEntryPosition(qvComponent c);
// The entry text of a menu item: its title, and a tab and the shortcut's
// label when it has one that parses.
std::string menuEntryText(qvComponent c);
// A shortcut as the application reads it: "A-" and "C-" swapped when the
// application object asks for it.
std::string swappedShortcut(const char *shortcut);
// The notifications of tab strips and tool-tip requests: 1 when handled,
// with the answer in result.
int processNotifyMessage(qvComponent c, const qvWinNotify *header, intptr_t *result);

} // namespace qv::toolkit

#endif
