#ifndef QV_TOOLKIT_MENU_H
#define QV_TOOLKIT_MENU_H

#include <string>

#include "toolkit/qvButton.h"

// Menus: a frame's menu bar ("MenuBar") with pull-down menus
// ("PulldownMenu", also cascading), pop-up menus on any primitive
// ("PopupMenu"), items ("MenuItem", "CheckBoxMenuItem",
// "RadioButtonMenuItem") and separators ("MenuSeparator"). An item may carry
// a keyboard shortcut ("A-o": Control+O), shown beside its title and entered
// in its window's accelerator table.

typedef struct {
    long ePopupButton; // 1 the right button opens a pop-up menu, 0 the left
    int bMenuTearOff;
    int bMenuHelp;
    int bTaskTrayMenu;
} qvMenuPart;

typedef struct {
    char *SShortcut;
} qvMenuItemPart;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
    qvMenuPart menu;
} qvMenuRec;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
    qvLabelPart label;
    qvButtonPart button;
    qvMenuItemPart item;
} qvMenuItemRec;

// Three levels below Primitive (MenuItem under Button under Label).
typedef struct {
    qvObjectClassPart object;
    qvComponentClassPart component;
    qvReservedClassPart primitive;
    qvReservedClassPart label;
    qvReservedClassPart button;
    qvReservedClassPart own;
} qvMenuItemClassRec;

extern qvPrimitiveSubclassRec qvMenuClassRecord;
extern qvPrimitiveSubclassRec qvMenuBarClassRecord;
extern qvPrimitiveSubclassRec qvMenuSeparatorClassRecord;
extern qvMenuItemClassRec qvMenuItemClassRecord;

inline qvMenuPart &qvMenuOf(qvComponent c)
{
    return reinterpret_cast<qvMenuRec *>(c)->menu;
}
inline qvMenuItemPart &qvMenuItemOf(qvComponent c)
{
    return reinterpret_cast<qvMenuItemRec *>(c)->item;
}

// Creators: null when the parent is not created (a menu bar: when the parent
// is no created component whose class owns a window).
qvComponent qvCreateMenuBarArg(qvComponent frame, const char *name, const qvArg *args, int count);
qvComponent qvCreateMenuChildArg(qvComponentClass child_class, const char *type_name, qvComponent parent,
                                 const char *name, const qvArg *args, int count);

template <typename... Pairs>
qvComponent qvCreateMenuBar(qvComponent frame, const char *name, Pairs... pairs)
{
    qvArg args[QV_MAX_PARAM_ARGS] = {};
    const int count = qvCollectArgs(args, pairs...);
    return qvCreateMenuBarArg(frame, name, args, count);
}

#define QV_DEFINE_MENU_CREATOR(function, child_class, type_name)                                             \
    template <typename... Pairs>                                                                            \
    qvComponent function(qvComponent parent, const char *name, Pairs... pairs)                              \
    {                                                                                                       \
        qvArg args[QV_MAX_PARAM_ARGS] = {};                                                                 \
        const int count = qvCollectArgs(args, pairs...);                                                    \
        return qvCreateMenuChildArg(reinterpret_cast<qvComponentClass>(&(child_class)), type_name, parent, name, \
                                    args, count);                                                           \
    }

QV_DEFINE_MENU_CREATOR(qvCreatePulldownMenu, qvMenuClassRecord, "PulldownMenu")
QV_DEFINE_MENU_CREATOR(qvCreateMenuItem, qvMenuItemClassRecord, "MenuItem")
QV_DEFINE_MENU_CREATOR(qvCreateMenuSeparator, qvMenuSeparatorClassRecord, "MenuSeparator")

qvBool qvIsMenu(qvComponent c);
qvBool qvIsMenuItem(qvComponent c);

// Parses a shortcut, shows its label beside the component's text and enters
// its accelerator: 0 when the component is null or the shortcut does not
// parse.
qvBool qvAddShortcutArch(qvComponent c, const char *shortcut);
// Flags (0x01 virtual key, 0x04 Shift, 0x08 Control, 0x10 Alt), the virtual
// key and the label ("Ctrl+O") of a shortcut: 1, or 0 for an empty text, an
// unknown modifier ("unknown shortcut: %s\n") or key name ("unknown key
// symbol: %s\n").
int getShortcutKey(const char *text, int *flags, int *key, std::string *label);
// One accelerator into a window's table.
void addAccelerator(qvComponent window, int flags, int key, long command);
// The button-press callback that opens a pop-up menu (the data).
void qvPopupMenuWinCB(qvComponent c, void *menu);

#endif
