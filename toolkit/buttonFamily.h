#ifndef QV_TOOLKIT_BUTTON_FAMILY_H
#define QV_TOOLKIT_BUTTON_FAMILY_H

#include <string>

#include "toolkit/qvComponent.h"

// What the members of the button family share beyond the public calls:
// radio groups (radio buttons and radio menu items) and menu entries.
namespace qv::toolkit {

// Joins c to the radio group of its PRadioGroupParent (else its parent).
void joinRadioGroup(qvComponent c);
// Shows a check or radio menu item's bSet on its entry.
void showMenuItemCheck(qvComponent c);
// Where a menu's child goes in its parent's native menu: after the earlier
// siblings that are in it (hidden items are not).
int menuEntryPosition(qvComponent c);
// The entry text of a menu item: its title, and a tab and the shortcut's
// label when it has one that parses.
std::string menuEntryText(qvComponent c);
// The accelerator of the active window that a key press matches: consumed
// when one does (its command has gone to the window).
bool translateAccelerator(qvComponent window, const qvWinMessage &message);
// The notifications of tab strips and tool-tip requests: 1 when handled,
// with the answer in result.
int processNotifyMessage(qvComponent c, const qvWinNotify *header, intptr_t *result);
// A shortcut as the application reads it: "A-" and "C-" swapped when the
// application object asks for it.
std::string swappedShortcut(const char *shortcut);

} // namespace qv::toolkit

#endif
