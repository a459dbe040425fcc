/*
 * Makes the native menus behind menu bars, pull-down and pop-up menus and separators, and opens
 * pop-ups on button presses. The class records hook the create and set-parameter procedures into
 * the component system, and each menu keeps its native handle in its Primitive part. Children
 * insert themselves into the parent's native menu, so the parent has to be created first. A
 * pull-down menu joins its parent at creation; any other menu registers a callback on its parent
 * and appears when a press fits it.
 */
#include <cstddef>

#include "base/qvDebug.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/menus/menuFamily.h"
#include "toolkit/qvMenu.h"

// Menu bars, pull-down and pop-up menus and separators.

using qv::toolkit::backend;

namespace {

// Parameter offsets count from the start of the whole record, so the offset of the menu part is
// added to that of the field.
#define MENU_FIELD(f) (offsetof(qvMenuRec, menu) + offsetof(qvMenuPart, f))

const qvParamRec menuParams[] = {
    {"ePopupButton", 7, MENU_FIELD(ePopupButton), "1"},
    {"bMenuTearOff", 5, MENU_FIELD(bMenuTearOff), "0"},
    {"bMenuHelp", 5, MENU_FIELD(bMenuHelp), "0"},
    {"bTaskTrayMenu", 5, MENU_FIELD(bTaskTrayMenu), "0"},
};

// A menu's title: STitle when set (an empty one stays empty), else the name.
const char *menuTitle(qvComponent c)
{
    if (qvComponentOf(c).STitle != nullptr) return qvComponentOf(c).STitle;
    return c->object.name != nullptr ? c->object.name : "";
}

// The native menu is made first because both ways of use need its handle: a pull-down is inserted
// as a submenu under the component's id, and a pop-up is opened later by qvPopupMenuWinCB, which
// gets this component as its data.
qvBool menuCreate(qvComponent c)
{
    qvComponent parent = qvComponentOf(c).parent;
    qvWinBackendInterface &b = backend();
    const qvWinMenu menu = b.createMenu(false);
    qvPrimitiveOf(c).menu = menu;
    if (qvIsComponentType(c, "PulldownMenu")) {
        b.insertMenuItem(qvPrimitiveOf(parent).menu, qv::toolkit::menuEntryPosition(c), QV_MENU_SUBMENU,
                         qvComponentOf(c).component_id, menuTitle(c), menu);
        return 1;
    }
    qvAddCallback(parent, QV_BUTTON_PRESS_CALLBACK, qvPopupMenuWinCB, c);
    // The callback compares against tray_menu to decide whether a press on the tray icon or in the
    // window opens this menu.
    if (qvIsFrame(parent) && qvMenuOf(c).bTaskTrayMenu == 1) qvFrameOf(parent).tray_menu = c;
    return 1;
}

qvBool menuSetParams(qvComponent c)
{
    const auto *old = static_cast<const qvComponentRec *>(c->object.saved_copy);
    const char *title = qvComponentOf(c).STitle;
    // Without a saved copy there is nothing to compare with, and an equal title needs no native
    // call. Only a pull-down has an entry in its parent that shows the title.
    if (old == nullptr || title == nullptr || qvStringEqual(title, old->component.STitle)) return 1;
    qvComponent parent = qvComponentOf(c).parent;
    if (qvIsComponentType(c, "PulldownMenu") && parent != nullptr)
        backend().setMenuItemText(qvPrimitiveOf(parent).menu, qvComponentOf(c).component_id, title);
    return 1;
}

// A menu bar's and a separator's creation makes their native part, once;
// the component stays whatever the native side answers.
qvBool menuBarCreate(qvComponent c)
{
    qvComponent window = qvComponentOf(c).window;
    // Still a success: the component exists without a native menu, and qvCreateMenuChildArg then
    // refuses children for it.
    if (window == nullptr || !qv::toolkit::isPrimitive(window)) return 1;
    const qvWinMenu menu = backend().createMenu(true);
    qvPrimitiveOf(c).menu = menu;
    // Bar and window hold the same handle, so the bar's children can insert through the bar as
    // they would through any menu.
    qvPrimitiveOf(window).menu = menu;
    if (qvIsFrame(window)) qvFrameOf(window).menu_bar = c;
    return 1;
}

qvBool menuSeparatorCreate(qvComponent c)
{
    qvComponent parent = qvComponentOf(c).parent;
    backend().insertMenuItem(qvPrimitiveOf(parent).menu, qv::toolkit::menuEntryPosition(c), QV_MENU_SEPARATOR,
                             qvComponentOf(c).component_id, "", 0);
    return 1;
}

// A plain Primitive level whose create makes the native part. It has no
// parameters of its own, so setting parameters on a live one is the
// Primitive's business alone: it never makes a second native bar or
// separator.
qvPrimitiveSubclassRec nativePartClass(const char *name, qvCreateProc create)
{
    return {
        {name, reinterpret_cast<qvComponentClass>(&qvPrimitiveClassRecord), sizeof(qvPrimitiveRec), 0, nullptr, nullptr,
         nullptr, 0, nullptr, nullptr, create, nullptr, nullptr, nullptr},
        qvInheritedComponentPart(0, 0, 0),
        {nullptr},
        {nullptr},
    };
}

} // namespace

qvPrimitiveSubclassRec qvMenuClassRecord = {
    {"Menu", reinterpret_cast<qvComponentClass>(&qvPrimitiveClassRecord), sizeof(qvMenuRec),
     static_cast<int>(sizeof menuParams / sizeof menuParams[0]), menuParams, nullptr, nullptr, 0, nullptr, nullptr,
     menuCreate, nullptr, menuSetParams, nullptr},
    qvInheritedComponentPart(0, 0, 0),
    {nullptr},
    {nullptr},
};

qvPrimitiveSubclassRec qvMenuBarClassRecord = nativePartClass("MenuBar", menuBarCreate);
qvPrimitiveSubclassRec qvMenuSeparatorClassRecord = nativePartClass("MenuSeparator", menuSeparatorCreate);

qvComponent qvCreateMenuBarArg(qvComponent frame, const char *name, const qvArg *args, int count)
{
    if (frame == nullptr || !qvIsObjectCreated(frame) || !qv::toolkit::isWindowClass(frame)) return nullptr;
    return qvCreateComponentArg(reinterpret_cast<qvComponentClass>(&qvMenuBarClassRecord), "MenuBar", name, frame, args,
                                count);
}

// A child inserts itself into the parent's native menu while being created, so a parent that is
// not live or has no such menu gives null.
qvComponent qvCreateMenuChildArg(qvComponentClass child_class, const char *type_name, qvComponent parent,
                                 const char *name, const qvArg *args, int count)
{
    if (parent == nullptr || !qvIsObjectCreated(parent) || !qv::toolkit::isPrimitive(parent) ||
        qvPrimitiveOf(parent).menu == 0)
        return nullptr;
    return qvCreateComponentArg(child_class, type_name, name, parent, args, count);
}

qvBool qvIsMenu(qvComponent c)
{
    return qvIsComponentType(c, "Menu");
}

// Runs for button presses on the menu's parent, with the menu as data. It returns without opening
// anything unless both components are live, a native owner and menu exist, and the button and the
// source of the press fit this menu.
void qvPopupMenuWinCB(qvComponent c, void *data)
{
    auto menu = static_cast<qvComponent>(data);
    if (c == nullptr || menu == nullptr || !qvIsObjectCreated(c) || !qvIsObjectCreated(menu)) return;
    const qvWinMenu native = qvPrimitiveOf(menu).menu;
    // A parent without a native window of its own borrows the window it lies in as owner.
    qvComponent holder = qvPrimitiveOf(c).hwnd != 0 ? c : qvComponentOf(c).window;
    const qvWinHandle owner = qvGetWindowHandle(holder);
    if (owner == 0 || native == 0) return;
    // ePopupButton 1, the default, asks for the right button; any other value asks for the left.
    const int wanted = qvMenuOf(menu).ePopupButton == 1 ? QV_CR_RIGHT_BUTTON_PRESS : QV_CR_LEFT_BUTTON_PRESS;
    if (qvGetCallbackReason(c) != wanted) return;
    const bool tray = qvIsFrame(c) && qvFrameOf(c).tray_menu == menu;
    const bool trayMessage = qvPrimitiveOf(c).message == QV_WM_TASKTRAY;
    // A frame may carry a tray menu and an ordinary pop-up, and a press reaches both callbacks.
    // The tray menu answers only tray messages and the other only the rest, so just one of them
    // opens.
    if (tray != trayMessage) return;
    qvWinBackendInterface &b = backend();
    qvWinPoint at;
    b.cursorPosition(&at);
    // On Windows, a pop-up whose owner is not in the foreground does not close when the user
    // clicks elsewhere, so this has to come before popupMenu.
    if (tray) b.setForeground(owner);
    qvDebug(50, "qvPopupMenuWinCB", "x = %d, y = %d\n", at.x, at.y);
    b.popupMenu(owner, native, at.x, at.y);
}
