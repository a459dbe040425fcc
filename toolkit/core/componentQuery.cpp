/*
 * Answers questions about a component from its record, and passes callback requests to the method
 * its class chain supplies. The parent, next and first_child links form the tree that the walks
 * here follow, and the registry's first_window heads the list of windows at its top. Functions
 * that read fields test for a null component first. The tray flag is the one field written
 * directly here.
 */
#include <cstring>

#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvFrame.h"

using qv::toolkit::registry;

// Walks up to the nearest name that does not begin with an underscore, so a part named "_label"
// inside "form" reports "form". If no name up to the root qualifies, c's own name is returned,
// which may be null.
const char *qvGetComponentName(qvComponent c)
{
    if (c == nullptr) return nullptr;
    for (qvComponent k = c; k != nullptr; k = qvComponentOf(k).parent) {
        const char *name = k->object.name;
        if (name != nullptr && name[0] != '_') return name;
    }
    return c->object.name;
}

// Falls back from the title to the object name and then to an empty string, so the result is never
// null.
const char *qvGetComponentTitle(qvComponent c)
{
    if (c == nullptr) return "";
    const qvComponentPart &p = qvComponentOf(c);
    if (p.STitle != nullptr && p.STitle[0] != '\0') return p.STitle;
    if (c->object.name != nullptr && c->object.name[0] != '\0') return c->object.name;
    return "";
}

// The type name is compared first, then each class name up the superclass chain. A component of
// class Frame with the type name "MainFrame" therefore matches both "MainFrame" and "Frame".
qvBool qvIsComponentType(qvComponent c, const char *name)
{
    if (c == nullptr || name == nullptr) return 0;
    if (c->object.type_name != nullptr && strcmp(c->object.type_name, name) == 0) return 1;
    for (qvComponentClass k = c->object.object_class; k != nullptr; k = k->object.superclass) {
        if (strcmp(k->object.class_name, name) == 0) return 1;
    }
    return 0;
}

qvBool qvIsAncestor(qvComponent c, qvComponent target)
{
    if (c == nullptr || target == nullptr) return 0;
    // Starting at target's parent means that a component is not its own ancestor.
    for (qvComponent k = qvComponentOf(target).parent; k != nullptr; k = qvComponentOf(k).parent) {
        if (k == c) return 1;
    }
    return 0;
}

qvBool qvIsDescendant(qvComponent c, qvComponent target)
{
    return qvIsAncestor(target, c);
}

namespace {

bool isInternalFrame(qvComponent c)
{
    return qvIsFrame(c) && qvFrameOf(c).bInternalWindow == 1;
}

} // namespace

// True when c's window is the single visible one in the registry's list, internal frames left out.
// Two visible windows bring count to 2 and the answer to 0; a hidden window also gets 0, since
// among stays false.
qvBool qvIsLastWindow(qvComponent c)
{
    if (c == nullptr) return 0;
    qvComponent window = qv::toolkit::isWindowClass(c) ? c : qvComponentOf(c).window;
    if (window == nullptr || qvIsComponentType(window, "Dialog")) return 0;
    int count = 0;
    bool among = false;
    for (qvComponent w = registry().first_window; w != nullptr; w = qvComponentOf(w).next) {
        if (qvComponentOf(w).bVisible != 1 || isInternalFrame(w)) continue;
        count++;
        if (w == window) among = true;
    }
    return among && count < 2;
}

qvBool qvIsDialog(qvComponent c)
{
    if (qvIsComponentType(c, "Dialog")) return 1;
    return qvIsFrame(c) && qvFrameOf(c).eWindowType == 1;
}

// Treats siblings as a ring: past the last one the walk returns to the parent's first child, or to
// the registry's first window at the top. From the last of A, B and C it gives A. Hidden windows
// are returned too, and window itself comes back when no other qualifies.
qvComponent qvGetNextWindow(qvComponent window, int dialogs_too)
{
    if (window == nullptr || !qv::toolkit::isWindowClass(window)) return nullptr;
    qvComponent k = window;
    for (;;) {
        const qvComponentPart &p = qvComponentOf(k);
        if (p.next != nullptr) k = p.next;
        else if (p.parent != nullptr) k = qvComponentOf(p.parent).first_child;
        else k = registry().first_window;
        if (k == nullptr || k == window) return window;
        if (isInternalFrame(k) || !qv::toolkit::isWindowClass(k)) continue;
        if (dialogs_too == 0 && qvIsDialog(k)) continue;
        return k;
    }
}

qvComponent qvGetComponentParent(qvComponent c)
{
    return c != nullptr ? qvComponentOf(c).parent : nullptr;
}

// Null asks for the first window, so a walk over the whole tree can start here and go on with
// qvGetComponentNext.
qvComponent qvGetComponentChild(qvComponent c)
{
    return c != nullptr ? qvComponentOf(c).first_child : registry().first_window;
}

qvComponent qvGetComponentNext(qvComponent c)
{
    return c != nullptr ? qvComponentOf(c).next : nullptr;
}

qvComponent qvGetChildParent(qvComponent c)
{
    return c != nullptr ? qvComponentOf(c).child_parent : nullptr;
}

void *qvGetComponentUserData(qvComponent c)
{
    return c != nullptr ? qvComponentOf(c).PUserData : nullptr;
}

qvBool qvIsComponentVisible(qvComponent c)
{
    return c != nullptr ? qvComponentOf(c).bVisible : 0;
}

qvBool qvIsComponentSensitive(qvComponent c)
{
    return c != nullptr ? qvComponentOf(c).sensitive : 0;
}

qvBool qvIsComponentCreated(qvComponent c)
{
    return qvIsObjectCreated(c);
}

qvBool qvIsWindowComponent(qvComponent c)
{
    return qv::toolkit::isWindowClass(c);
}

qvBool qvIsPrimitive(qvComponent c)
{
    return qv::toolkit::isPrimitive(c);
}

qvBool qvIsContainer(qvComponent c)
{
    return qv::toolkit::isContainerClass(c);
}

int qvGetCallbackReason(qvComponent c)
{
    return c != nullptr ? qvComponentOf(c).call_reason : -1;
}

qvBool qvGetCallbackMousePosition(qvComponent c, int *x, int *y)
{
    if (c == nullptr) return 0;
    // When no class in the chain supplies a method, the answer is 0 and x and y stay untouched.
    qvGetMousePositionProc method = qvNearestComponentMethod(c, &qvComponentClassPart::get_mouse_position);
    return method != nullptr ? method(c, x, y) : 0;
}

qvBool qvGetCallbackKeySym(qvComponent c, long *key_sym)
{
    if (c == nullptr) return 0;
    qvGetKeySymProc method = qvNearestComponentMethod(c, &qvComponentClassPart::get_key_sym);
    return method != nullptr ? method(c, key_sym) : 0;
}

int qvGetCallbackKeyString(qvComponent c, char *buffer, int size, int *overflow)
{
    if (c == nullptr) return -1;
    qvGetKeyStringProc method = qvNearestComponentMethod(c, &qvComponentClassPart::get_key_string);
    return method != nullptr ? method(c, buffer, size, overflow) : -1;
}

qvBool qvAddCallback(qvComponent c, long call_types, qvCallbackFunc func, void *data)
{
    if (c == nullptr) return 0;
    qvAddCallbackProc method = qvNearestComponentMethod(c, &qvComponentClassPart::add_callback);
    return method != nullptr ? method(c, 0, call_types, func, data) : 0;
}

qvBool qvRemoveCallback(qvComponent c, long call_types, qvCallbackFunc func, void *data)
{
    if (c == nullptr) return 0;
    qvRemoveCallbackProc method = qvNearestComponentMethod(c, &qvComponentClassPart::remove_callback);
    return method != nullptr ? method(c, call_types, func, data) : 0;
}

// Works on the window that holds c, which must be a created main frame. The flag is stored only
// after the tray call succeeds; qvPopupFrameArch reads it to decide whether to add the icon.
qvBool qvSetTaskTrayVisible(qvComponent c, qvBool flag)
{
    if (c == nullptr) return 0;
    qvComponent window = qvComponentOf(c).window;
    if (window == nullptr || !qvIsMainFrame(window) || !qvIsObjectCreated(window)) return 0;
    const qvBool result = qvShowTaskTrayArch(window, flag);
    if (result) qvFrameOf(window).bTaskTrayVisible = flag ? 1 : 0;
    return result;
}

qvWinHandle qvGetWindowHandle(qvComponent c)
{
    return c != nullptr && qv::toolkit::isPrimitive(c) ? qvPrimitiveOf(c).hwnd : 0;
}
