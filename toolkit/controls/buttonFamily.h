#ifndef QV_TOOLKIT_BUTTON_FAMILY_H
#define QV_TOOLKIT_BUTTON_FAMILY_H

#include "toolkit/qvComponent.h"

// What the members of the button family share beyond the public calls:
// radio groups (radio buttons and radio menu items) and the check marks of
// menu entries.
namespace qv::toolkit {

// Joins c to the radio group of its PRadioGroupParent (else its parent).
void joinRadioGroup(qvComponent c);
// The native menu a menu entry sits in (its parent's), or 0.
qvWinMenu parentMenu(qvComponent c);
// Shows a check or radio menu item's bSet on its entry.
void showMenuItemCheck(qvComponent c);

} // namespace qv::toolkit

#endif
