/*
 * Implements the button class on top of the label class, together with the toggle state and radio
 * grouping that menu items share. buttonCreate makes the native control, links radio buttons into
 * their group and registers the user's callback. A toggle's state lives in bSet, and pushToggle
 * carries it to the native control or to the menu entry. Radio exclusivity works through a
 * callback: joinRadioGroup adds one that calls qvCheckRadioButton, which clears the neighbours
 * with the same group number and sets the chosen button.
 */
#include <cstddef>
#include <cstring>

#include "base/qvDebug.h"
#include "toolkit/controls/buttonFamily.h"
#include "toolkit/controls/labelText.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/qvButton.h"

// Buttons: push, check, radio and toggle buttons, with radio groups and the
// window's default and cancel buttons.

namespace {

#define BUTTON_FIELD(f) (offsetof(qvButtonRec, button) + offsetof(qvButtonPart, f))

const qvParamRec buttonParams[] = {
    {"bSet", 7, BUTTON_FIELD(bSet), "0"},
    {"bDefaultButton", 5, BUTTON_FIELD(bDefaultButton), "0"},
    {"bCancelButton", 5, BUTTON_FIELD(bCancelButton), "0"},
    {"bRadioEnd", 5, BUTTON_FIELD(bRadioEnd), "0"},
    {"PRadioGroupParent", 5, offsetof(qvButtonRec, component) + offsetof(qvComponentPart, radio_group_parent), nullptr},
    {"bDestructiveButton", 5, BUTTON_FIELD(bDestructiveButton), "0"},
};

// The type list must end with nullptr, since the loop has no other bound.
bool isType(qvComponent c, const char *const *types)
{
    for (const char *const *t = types; *t != nullptr; t++) {
        if (qvIsComponentType(c, *t)) return true;
    }
    return false;
}

const char *const toggleTypes[] = {"CheckBox", "RadioButton", "ToggleButton", "CheckBoxMenuItem",
                                   "RadioButtonMenuItem", "CheckToolItem", nullptr};
const char *const radioTypes[] = {"RadioButton", "RadioButtonMenuItem", nullptr};

// The links start empty and are filled by joinRadioGroup. The head and the group number matter
// when this component itself serves as the parent of a radio group.
void buttonPartInit(qvComponent c)
{
    qvComponentPart &p = qvComponentOf(c);
    p.bSpacingOn = 1;
    p.radio_head = p.next_radio = p.prev_radio = nullptr;
    p.radio_group_number = 0;
    qvButtonOf(c).radio_mark = 0;
}

// The window's default and cancel references end with the button.
void buttonPartFree(qvComponent c)
{
    qvComponent window = qvComponentOf(c).window;
    if (window == nullptr || !qvIsFrame(window)) return;
    qvFramePart &f = qvFrameOf(window);
    // Each reference is cleared only if it names this button, because another button may have
    // taken over the role since.
    if (f.default_button == c) f.default_button = nullptr;
    if (f.cancel_button == c) f.cancel_button = nullptr;
}

// Types are tested from specific to general; whatever is none of the three toggles becomes a push
// button.
int nativeKind(qvComponent c)
{
    if (qvIsComponentType(c, "CheckBox")) return QV_WIN_CHECK_BOX;
    if (qvIsComponentType(c, "RadioButton")) return QV_WIN_RADIO_BUTTON;
    if (qvIsComponentType(c, "ToggleButton")) return QV_WIN_TOGGLE_BUTTON;
    return QV_WIN_PUSH_BUTTON;
}

// Controls with a window of their own are set directly. Menu items have no window handle, so their
// mark is set through the parent's menu. Only a bSet of exactly 1 counts as checked.
void pushToggle(qvComponent c)
{
    if (qvPrimitiveOf(c).hwnd != 0) {
        qv::toolkit::backend().setCheck(qvPrimitiveOf(c).hwnd, qvButtonOf(c).bSet == 1);
    } else if (qvIsComponentType(c, "MenuItem")) {
        qv::toolkit::showMenuItemCheck(c);
    }
}

qvBool buttonCreate(qvComponent c)
{
    qvComponent window = qvComponentOf(c).window;
    if (window != nullptr && qvIsFrame(window)) {
        // When several buttons of a window claim the same role, the one created last holds it.
        if (qvButtonOf(c).bDefaultButton == 1) qvFrameOf(window).default_button = c;
        if (qvButtonOf(c).bCancelButton == 1) qvFrameOf(window).cancel_button = c;
    }
    const unsigned style = qvButtonOf(c).bDefaultButton == 1 ? static_cast<unsigned>(QV_WS_DEFAULT_BUTTON) : 0u;
    if (qv::toolkit::createControl(c, nativeKind(c), style, qv::toolkit::labelText(c)) == 0) return 0;
    // Joining and showing the state both need the control to exist, so they follow createControl;
    // a failed creation returns earlier and leaves the group untouched.
    if (qvIsComponentType(c, "RadioButton")) qv::toolkit::joinRadioGroup(c);
    if (qvIsToggleButton(c)) pushToggle(c);
    if (qvComponentOf(c).FCallbackFunc != nullptr) {
        qvDebug(40, "qvButtonCreate", "add callback\n");
        // Toggles report a changed value and push buttons an activation, so the same FCallbackFunc
        // parameter is bound to a different event for each kind.
        qvAddCallback(c, qvIsToggleButton(c) ? QV_VALUE_CHANGED_CALLBACK : QV_ACTIVATE_CALLBACK,
                      reinterpret_cast<qvCallbackFunc>(qvComponentOf(c).FCallbackFunc), qvComponentOf(c).PCallbackData);
    }
    return 1;
}

// The title is sent only if it changed, while a toggle's state is sent on each parameter setting.
qvBool buttonSetParams(qvComponent c)
{
    qv::toolkit::pushNewTitle(c);
    if (qvIsToggleButton(c)) pushToggle(c);
    return 1;
}

qvComponent resolveToggle(qvComponent c)
{
    return qv::toolkit::resolveTarget(c, [](qvComponent k) { return isType(k, toggleTypes); });
}

} // namespace

qvPrimitiveSubSubclassRec qvButtonClassRecord = {
    {"Button", reinterpret_cast<qvComponentClass>(&qvLabelClassRecord), sizeof(qvButtonRec),
     static_cast<int>(sizeof buttonParams / sizeof buttonParams[0]), buttonParams, buttonPartInit, buttonPartFree, 0,
     nullptr, nullptr, buttonCreate, nullptr, buttonSetParams, nullptr},
    qvInheritedComponentPart(1, 0, 0),
    {nullptr},
    {nullptr},
    {nullptr},
};

// Stores only the width that the back end measures; the height is asked for because the call
// returns both, and is then dropped. Works only on created buttons, as the measurement needs a
// native window.
qvBool qvFitButtonToContent(qvComponent c)
{
    if (!qvIsButton(c) || !qvIsObjectCreated(c)) return 0;
    int width = 0, height = 0;
    if (!qv::toolkit::backend().contentSize(qvGetWindowHandle(c), &width, &height)) return 0;
    qvComponentOf(c).iWidth = width;
    return 1;
}

qvBool qvIsButton(qvComponent c)
{
    return qvIsComponentType(c, "Button");
}

qvBool qvIsRadioButton(qvComponent c)
{
    return c != nullptr && isType(c, radioTypes);
}

qvBool qvIsToggleButton(qvComponent c)
{
    return c != nullptr && isType(c, toggleTypes);
}

// Reads the native control first and updates bSet from it, so a change made by the user is seen.
// Without a window handle the stored bSet is the answer. A null state pointer is allowed and still
// refreshes bSet.
qvBool qvGetToggleState(qvComponent c, qvBool *state)
{
    qvComponent target = resolveToggle(c);
    // The button test matters because the toggle list may match a type that carries no button
    // part, and bSet is read from that part.
    if (target == nullptr || !qvIsButton(target)) return 0;
    const qvWinHandle hwnd = qvPrimitiveOf(target).hwnd;
    if (hwnd != 0) qvButtonOf(target).bSet = qv::toolkit::backend().getCheck(hwnd) ? 1 : 0;
    if (state != nullptr) *state = qvButtonOf(target).bSet;
    return 1;
}

// Stores the state and shows it, but leaves the other members of a radio group alone;
// qvCheckRadioButton is the call that keeps a group exclusive.
qvBool qvSetToggleState(qvComponent c, qvBool state)
{
    qvComponent target = resolveToggle(c);
    if (target == nullptr || !qvIsButton(target)) return 0;
    qvButtonOf(target).bSet = state;
    qvDebug(50, "qvSetToggleState", "%s: set: %d\n", qvGetComponentTitle(target), state);
    pushToggle(target);
    return 1;
}

void qvCheckRadioButton(qvComponent c)
{
    if (c == nullptr || !qvIsObjectCreated(c) || !qvIsRadioButton(c)) {
        qvDebug(80, "qvCheckRadioButton", "not radio button\n");
        return;
    }
    // For radio buttons the primitive's index holds the group number given by joinRadioGroup, not
    // a position.
    const long group = qvPrimitiveOf(c).index;
    // Groups under one parent share a single chain, and members of a group sit next to each other
    // in it. Each walk can therefore stop at the first button with another number, where the
    // neighbouring group begins.
    for (qvComponent k = qvComponentOf(c).prev_radio; k != nullptr && qvPrimitiveOf(k).index == group;
         k = qvComponentOf(k).prev_radio) {
        if (qvIsRadioButton(k)) qvSetToggleState(k, 0);
    }
    for (qvComponent k = qvComponentOf(c).next_radio; k != nullptr && qvPrimitiveOf(k).index == group;
         k = qvComponentOf(k).next_radio) {
        if (qvIsRadioButton(k)) qvSetToggleState(k, 0);
    }
    qvSetToggleState(c, 1);
    qvDebug(80, "qvCheckRadioButton", "done\n");
}

namespace qv::toolkit {

// The parent must be a primitive before its menu is read, as only primitives have that field.
qvWinMenu parentMenu(qvComponent c)
{
    qvComponent parent = qvComponentOf(c).parent;
    return parent != nullptr && isPrimitive(parent) ? qvPrimitiveOf(parent).menu : 0;
}

void showMenuItemCheck(qvComponent c)
{
    const qvWinMenu menu = parentMenu(c);
    if (menu != 0) backend().checkMenuItem(menu, qvComponentOf(c).component_id, qvButtonOf(c).bSet == 1);
}

} // namespace qv::toolkit

// Appends c to the chain kept by the group parent and numbers it. A button with bRadioEnd closes
// its group by raising the parent's number for those that follow. With A, B, C (bRadioEnd), D and
// E and a number starting at 0, the indexes become 0, 0, 0, 1, 1 and the radio marks 1, 0, 2, 1,
// 0: 1 opens a group, 2 closes it, 0 lies within.
void qv::toolkit::joinRadioGroup(qvComponent c)
{
    qvComponentPart &p = qvComponentOf(c);
    qvComponent groupParent = p.radio_group_parent != nullptr ? p.radio_group_parent : p.parent;
    if (groupParent == nullptr) return;
    // The parent actually used is written back, so the fallback to the component's parent is
    // recorded as well.
    p.radio_group_parent = groupParent;
    qvComponentPart &gp = qvComponentOf(groupParent);
    // The number is taken before a closing button raises it, so that button still belongs to the
    // group it ends.
    qvPrimitiveOf(c).index = gp.radio_group_number;
    if (gp.radio_head == nullptr) {
        gp.radio_head = c;
        qvButtonOf(c).radio_mark = 1;
    } else {
        qvComponent last = gp.radio_head;
        while (qvComponentOf(last).next_radio != nullptr) last = qvComponentOf(last).next_radio;
        qvComponentOf(last).next_radio = c;
        p.prev_radio = last;
        if (qvButtonOf(c).bRadioEnd == 1) {
            qvButtonOf(c).radio_mark = 2;
            gp.radio_group_number++;
        } else {
            qvButtonOf(c).radio_mark = qvIsButton(last) && qvButtonOf(last).radio_mark == 2 ? 1 : 0;
        }
    }
    qvAddCallback(c, QV_VALUE_CHANGED_CALLBACK, [](qvComponent k, void *) { qvCheckRadioButton(k); }, nullptr);
}
