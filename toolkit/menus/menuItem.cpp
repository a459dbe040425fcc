/*
 * Keeps the entries of native menus in step with their menu item components. Only a visible item
 * has an entry: creating or mapping inserts it at a position counted from the earlier siblings,
 * and unmapping or destroying removes it by component id. The native side forgets a removed entry,
 * so mapping puts back text, check mark and sensitivity from the component. Check and radio items
 * follow the same path, with a toggle state added.
 */
#include <cstddef>
#include <string>

#include "base/qvDebug.h"
#include "toolkit/controls/buttonFamily.h"
#include "toolkit/controls/labelText.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/menus/menuFamily.h"
#include "toolkit/qvMenu.h"

// Menu items: plain, check and radio entries of a menu, whose command id is
// the component's id. The toolkit keeps their titles, check states and
// shortcut labels; the native menu shows them.

using qv::toolkit::backend;
using qv::toolkit::parentMenu;

namespace {

const qvParamRec menuItemParams[] = {
    {"SShortcut", 7, offsetof(qvMenuItemRec, item) + offsetof(qvMenuItemPart, SShortcut), ""},
};

int entryType(qvComponent c)
{
    if (qvIsComponentType(c, "CheckBoxMenuItem")) return QV_MENU_CHECK;
    if (qvIsComponentType(c, "RadioButtonMenuItem")) return QV_MENU_RADIO;
    return QV_MENU_ITEM;
}

bool insertEntry(qvComponent c, const std::string &text)
{
    // False when the parent has no native menu or the backend refuses the entry; creation then
    // fails, while mapping just stops.
    const qvWinMenu menu = parentMenu(c);
    if (menu == 0) return false;
    return backend().insertMenuItem(menu, qv::toolkit::menuEntryPosition(c), entryType(c),
                                    qvComponentOf(c).component_id, text.c_str(), 0);
}

void flipCheck(qvComponent c, void *)
{
    // Any state other than 1 counts as unset and turns to 1.
    qvSetToggleState(c, qvButtonOf(c).bSet == 1 ? 0 : 1);
}

qvBool menuItemCreate(qvComponent c)
{
    // A hidden item is created without an entry and gets one when it is mapped. The plain label is
    // enough here, since adding the shortcut below sets the text again with its label.
    if (qvComponentOf(c).bVisible != 0 && !insertEntry(c, qv::toolkit::labelText(c))) return 0;
    if (qvIsComponentType(c, "CheckBoxMenuItem")) {
        qvAddCallback(c, QV_VALUE_CHANGED_CALLBACK, flipCheck, nullptr);
    } else if (qvIsComponentType(c, "RadioButtonMenuItem")) {
        qv::toolkit::joinRadioGroup(c);
    }
    const char *shortcut = qvMenuItemOf(c).SShortcut;
    if (shortcut != nullptr && shortcut[0] != '\0') qvAddShortcutArch(c, qv::toolkit::swappedShortcut(shortcut).c_str());
    const bool toggles = entryType(c) != QV_MENU_ITEM;
    // This waits until the entry is inserted and a radio item has joined its group, as the mark is
    // set on the native entry.
    if (toggles) qv::toolkit::showMenuItemCheck(c);
    if (qvComponentOf(c).FCallbackFunc != nullptr) {
        // The application's function hears about state changes of check and radio items, and about
        // activation of plain ones.
        qvAddCallback(c, toggles ? QV_VALUE_CHANGED_CALLBACK : QV_ACTIVATE_CALLBACK,
                      reinterpret_cast<qvCallbackFunc>(qvComponentOf(c).FCallbackFunc), qvComponentOf(c).PCallbackData);
    }
    return 1;
}

qvBool menuItemSetParams(qvComponent c)
{
    const auto *old = static_cast<const qvMenuItemRec *>(c->object.saved_copy);
    if (old == nullptr) return 1;
    const char *title = qvComponentOf(c).STitle;
    // The text is rebuilt with the shortcut label; setting the bare title would wipe the label
    // from the entry.
    if (title != nullptr && !qvStringEqual(title, old->component.STitle))
        backend().setMenuItemText(parentMenu(c), qvComponentOf(c).component_id, qv::toolkit::menuEntryText(c).c_str());
    if (entryType(c) != QV_MENU_ITEM) qv::toolkit::showMenuItemCheck(c);
    const char *shortcut = qvMenuItemOf(c).SShortcut;
    if (shortcut != nullptr && !qvStringEqual(shortcut, old->item.SShortcut))
        qvAddShortcutArch(c, qv::toolkit::swappedShortcut(shortcut).c_str());
    return 1;
}

int menuItemDestroy(qvComponent c)
{
    const qvWinMenu menu = parentMenu(c);
    // The entry goes first, because its menu and id are read from the component that the
    // Primitive's destroy then takes down.
    if (menu != 0) backend().removeMenuItem(menu, qvComponentOf(c).component_id);
    return qvPrimitiveClassRecord.object.destroy(c);
}

// Shown again: the entry goes back to its place with its text, check mark
// and sensitivity.
void menuItemMap(qvComponent c)
{
    if (!insertEntry(c, qv::toolkit::menuEntryText(c))) return;
    if (entryType(c) != QV_MENU_ITEM) qv::toolkit::showMenuItemCheck(c);
    // Sensitivity changed while the item was hidden had no entry to act on, so an insensitive item
    // is disabled again here.
    if (qvComponentOf(c).sensitive == 0) backend().enableMenuItem(parentMenu(c), qvComponentOf(c).component_id, false);
}

void menuItemUnmap(qvComponent c)
{
    const qvWinMenu menu = parentMenu(c);
    if (menu != 0) backend().removeMenuItem(menu, qvComponentOf(c).component_id);
}

qvBool menuItemSetSensitive(qvComponent c, qvBool flag)
{
    const qvWinMenu menu = parentMenu(c);
    if (menu == 0) return 0;
    // Only a flag of exactly 1 enables the entry.
    backend().enableMenuItem(menu, qvComponentOf(c).component_id, flag == 1);
    return 1;
}

} // namespace

// Button is the superclass, which gives items the button part where flipCheck reads bSet.
qvMenuItemClassRec qvMenuItemClassRecord = {
    {"MenuItem", reinterpret_cast<qvComponentClass>(&qvButtonClassRecord), sizeof(qvMenuItemRec), 1, menuItemParams,
     nullptr, nullptr, 0, nullptr, nullptr, menuItemCreate, menuItemDestroy, menuItemSetParams, nullptr},
    {0, 0, 0, menuItemMap, menuItemUnmap, nullptr, nullptr, nullptr, menuItemSetSensitive, nullptr, nullptr, nullptr,
     nullptr, nullptr, nullptr, nullptr},
    {nullptr},
    {nullptr},
    {nullptr},
    {nullptr},
};

qvBool qvIsMenuItem(qvComponent c)
{
    return qvIsComponentType(c, "MenuItem");
}

namespace qv::toolkit {

// "Open" with the shortcut "A-o" gives "Open", a tab and "Ctrl+O" when no swap applies. A shortcut
// that does not parse leaves the title alone.
std::string menuEntryText(qvComponent c)
{
    std::string text = labelText(c);
    const char *shortcut = qvMenuItemOf(c).SShortcut;
    std::string label;
    if (shortcut != nullptr && shortcut[0] != '\0' &&
        getShortcutKey(swappedShortcut(shortcut).c_str(), nullptr, nullptr, &label))
        text += "\t" + label;
    return text;
}

// Counts backwards through the earlier siblings. After a visible item, a hidden item and a
// separator the answer is 2; siblings not yet created have no entry and are passed over.
int menuEntryPosition(qvComponent c)
{
    int position = 0;
    for (qvComponent k = qvComponentOf(c).prev; k != nullptr; k = qvComponentOf(k).prev) {
        if (!qvIsObjectCreated(k)) continue;
        // Visibility matters for items alone; separators and submenus count whenever they are
        // created, because hiding removes only an item's entry.
        if (qvIsMenuItem(k) ? qvComponentOf(k).bVisible != 0 : qvIsComponentType(k, "MenuSeparator") || qvIsMenu(k))
            position++;
    }
    return position;
}

} // namespace qv::toolkit
