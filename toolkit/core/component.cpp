/*
 * Creates, links, finds and destroys the components of the toolkit. A new component is allocated,
 * put into its parent's child list or the registry's window list, given an id, and only then given
 * its parameters. Destroying goes the other way: componentPartFree frees the children, takes the
 * component out of its lists and forgets its id. The registry holds the state shared by all this:
 * the window list, the next id, the id being destroyed, and the maps from ids and native handles
 * to components.
 */
#include <cstddef>
#include <cstring>

#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/core/qvMainLoop.h"

using qv::toolkit::registry;

namespace {

// Offsets count from the start of the whole record, so the part's own offset is added to the
// field's.
#define COMPONENT_FIELD(f) (offsetof(qvComponentRec, component) + offsetof(qvComponentPart, f))

const qvParamRec componentParams[] = {
    {"STitle", 7, COMPONENT_FIELD(STitle), ""},
    {"SDescription", 7, COMPONENT_FIELD(SDescription), ""},
    {"SHelpPath", 7, COMPONENT_FIELD(SHelpPath), ""},
    {"lSenseLevel", 7, COMPONENT_FIELD(lSenseLevel), "-1"},
    {"lGroupId", 7, COMPONENT_FIELD(lGroupId), "0"},
    {"PUserData", 7, COMPONENT_FIELD(PUserData), nullptr},
    {"eOrientation", 5, COMPONENT_FIELD(eOrientation), "1"},
    {"bSpacingOn", 5, COMPONENT_FIELD(bSpacingOn), nullptr},
    {"bVisible", 5, COMPONENT_FIELD(bVisible), "1"},
    {"iWidth", 7, COMPONENT_FIELD(iWidth), "0"},
    {"iHeight", 7, COMPONENT_FIELD(iHeight), "0"},
    {"iInitialWidth", 1, COMPONENT_FIELD(require_width), "0"},
    {"iInitialHeight", 1, COMPONENT_FIELD(require_height), "0"},
    {"iMarginWidth", 7, COMPONENT_FIELD(iMarginWidth), "0"},
    {"iMarginHeight", 7, COMPONENT_FIELD(iMarginHeight), "0"},
    {"iSpacing", 7, COMPONENT_FIELD(iSpacing), "0"},
    {"FCallbackFunc", 1, COMPONENT_FIELD(FCallbackFunc), nullptr},
    {"PCallbackData", 1, COMPONENT_FIELD(PCallbackData), nullptr},
    {"iPercentageWidth", 7, COMPONENT_FIELD(percentage_width), nullptr},
    {"iPercentageHeight", 7, COMPONENT_FIELD(percentage_height), nullptr},
    {"bDisableInitialScaling", 5, COMPONENT_FIELD(bDisableInitialScaling), nullptr},
};

void dropString(char *&text)
{
    xqvFree(text);
    text = nullptr;
}

// Sets the values that hold before any parameter is given. It zeroes the tree links too, so it
// must run before the component is linked.
void componentPartInit(qvComponent c)
{
    qvComponentPart &p = qvComponentOf(c);
    // Zeroing the part would lose the string pointers, so they are saved here, put back afterwards
    // and then freed.
    const qvComponentPart params = p;
    memset(&p, 0, sizeof p);
    p.STitle = params.STitle;
    p.SDescription = params.SDescription;
    p.SHelpPath = params.SHelpPath;
    dropString(p.STitle);
    dropString(p.SDescription);
    dropString(p.SHelpPath);
    p.current_sense_level = -1;
    p.current_width = p.current_height = -1;
    p.prev_width = p.prev_height = -1;
    p.client_width = p.client_height = -1;
    p.percentage_width = p.percentage_height = -1;
    p.sensitive = 1;
    p.call_reason = -1;
    p.lSenseLevel = -1;
    p.eOrientation = 1;
    p.bVisible = 1;
}

// The radio chain is separate from the child list: its head is kept in the group parent, so
// removing the first button moves that head to the next one.
void unlinkRadio(qvComponent c)
{
    qvComponentPart &p = qvComponentOf(c);
    qvComponent groupParent = p.radio_group_parent;
    if (groupParent != nullptr && qvComponentOf(groupParent).radio_head == c)
        qvComponentOf(groupParent).radio_head = p.next_radio;
    if (p.prev_radio != nullptr) qvComponentOf(p.prev_radio).next_radio = p.next_radio;
    if (p.next_radio != nullptr) qvComponentOf(p.next_radio).prev_radio = p.prev_radio;
    p.next_radio = p.prev_radio = nullptr;
}

// A component with a parent is in the parent's child list, and a window without one is in the
// registry's window list. The ends of the right list are corrected first, while next and prev
// still hold the neighbours.
void unlinkFromParent(qvComponent c)
{
    qvComponentPart &p = qvComponentOf(c);
    qv::toolkit::Registry &r = registry();
    if (p.parent != nullptr) {
        qvComponentPart &parent = qvComponentOf(p.parent);
        if (parent.first_child == c) parent.first_child = p.next;
        if (parent.last_child == c) parent.last_child = p.prev;
    } else if (qv::toolkit::isWindowClass(c) && qv::toolkit::isPrimitive(c)) {
        if (r.first_window == c) r.first_window = p.next;
        if (r.last_window == c) r.last_window = p.prev;
    }
    if (p.prev != nullptr) qvComponentOf(p.prev).next = p.next;
    if (p.next != nullptr) qvComponentOf(p.next).prev = p.prev;
    p.next = p.prev = nullptr;
}

// Each child unlinks itself while it is freed, which moves first_child on and lets the loop end.
// The component stays linked until its children are gone.
void componentPartFree(qvComponent c)
{
    unlinkRadio(c);
    qvComponentPart &p = qvComponentOf(c);
    while (p.first_child != nullptr) qvFreeObject(p.first_child);
    unlinkFromParent(c);
    registry().by_id.erase(p.component_id);
    dropString(p.STitle);
    dropString(p.SDescription);
    dropString(p.SHelpPath);
}

// Relies on next of c being null, as componentPartInit leaves it, since c becomes the end of the
// list.
void appendChild(qvComponent parent, qvComponent c)
{
    qvComponentPart &pp = qvComponentOf(parent);
    qvComponentPart &p = qvComponentOf(c);
    p.prev = pp.last_child;
    if (pp.last_child != nullptr) qvComponentOf(pp.last_child).next = c;
    else pp.first_child = c;
    pp.last_child = c;
}

void appendWindow(qvComponent c)
{
    qv::toolkit::Registry &r = registry();
    qvComponentOf(c).prev = r.last_window;
    if (r.last_window != nullptr) qvComponentOf(r.last_window).next = c;
    else r.first_window = c;
    r.last_window = c;
}

} // namespace

qvComponentClassRec qvComponentClassRecord = {
    {"Component", nullptr, sizeof(qvComponentRec), static_cast<int>(sizeof componentParams / sizeof componentParams[0]),
     componentParams, componentPartInit, componentPartFree, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    qvInheritedComponentPart(0, 0, 0),
};

namespace qv::toolkit {

Registry &registry()
{
    // Built on first use, so it is ready even for code that runs during static initialisation.
    static Registry instance;
    return instance;
}

const qvComponentClassPart &classPartOf(qvComponent c)
{
    return qvComponentClassOf(c->object.object_class);
}

bool isPrimitive(qvComponent c)
{
    return qvIsComponentType(c, "Primitive");
}

bool isWindowClass(qvComponent c)
{
    return c != nullptr && classPartOf(c).window_flag == 1;
}

bool isContainerClass(qvComponent c)
{
    return c != nullptr && classPartOf(c).container_flag == 1;
}

bool takesPartInLayout(qvComponent c)
{
    if (c == nullptr) return false;
    const qvComponentPart &p = qvComponentOf(c);
    // A Box directly inside a TabBox takes part whatever its bVisible says.
    if (qvIsComponentType(c, "Box") && p.parent != nullptr && qvIsComponentType(p.parent, "TabBox")) return true;
    return classPartOf(c).layout_flag == 1 && p.bVisible == 1;
}

const char *ownTypeName(qvComponent c)
{
    return c->object.type_name != nullptr ? c->object.type_name : c->object.object_class->object.class_name;
}

// Every handle can be looked up, but only that of a window component is passed on to
// noteWindowHandle.
void registerHandle(qvComponent c, qvWinHandle hwnd)
{
    if (hwnd == 0) return;
    registry().by_handle[hwnd] = c;
    if (qvComponentOf(c).window == c) noteWindowHandle(c, hwnd);
}

// Reads the component behind the handle, so it must be called while that component still exists.
void unregisterHandle(qvWinHandle hwnd)
{
    auto &handles = registry().by_handle;
    auto found = handles.find(hwnd);
    if (found == handles.end()) return;
    if (qvComponentOf(found->second).window == found->second) noteWindowHandle(found->second, 0);
    handles.erase(found);
}

} // namespace qv::toolkit

// Returns null when there is no class, when allocation fails or when the parameters are refused.
qvComponent qvCreateComponentArg(qvComponentClass component_class, const char *type_name, const char *name,
                                 qvComponent parent, const qvArg *args, int count)
{
    if (component_class == nullptr) return nullptr;
    qvComponent c = qvAllocObject(component_class, type_name, name);
    if (c == nullptr) return nullptr;
    qv::toolkit::Registry &r = registry();
    qvComponentPart &p = qvComponentOf(c);
    if (parent != nullptr) {
        qvComponentPart &pp = qvComponentOf(parent);
        p.window = pp.window;
        // A parent can pass its children on to another component through child_parent; the window
        // is still taken from the parent that was given.
        p.parent = pp.child_parent != nullptr ? pp.child_parent : parent;
        appendChild(p.parent, c);
    }
    if (qvComponentClassOf(component_class).window_flag == 1 && qv::toolkit::isPrimitive(c)) {
        // A window is its own window, even when it has a parent. Only one without a parent joins
        // the window list.
        p.window = c;
        if (parent == nullptr) appendWindow(c);
    }
    p.child_parent = nullptr;
    // Ids only count upwards, so an old id never leads to a newer component.
    p.component_id = r.next_id++;
    p.lGroupId = 0;
    p.lSenseLevel = -1;
    r.by_id[p.component_id] = c;
    static const qvArg none[1] = {};
    // Comes after the linking, so parameters are set on a component that already has its parent,
    // window and id. On failure qvFreeObject takes it out of the lists again.
    if (qvSetObjectParamsArg(c, args != nullptr ? args : none, args != nullptr ? count : 0) == 0) {
        qvFreeObject(c);
        return nullptr;
    }
    return c;
}

void qvDestroyComponent(qvComponent c, int quit_if_last)
{
    if (c == nullptr) return;
    qv::toolkit::Registry &r = registry();
    qvComponentPart &p = qvComponentOf(c);
    // The id of the component being destroyed is remembered, so a second request for it, for
    // example from one of its own callbacks, stops here.
    if (!qvIsObjectCreated(c) || p.component_id == r.destroying_id) {
        qvDebug(30, "qvDestroyComponent", "already destroyed\n");
        return;
    }
    r.destroying_id = p.component_id;
    bool last = false;
    if (qv::toolkit::isWindowClass(c)) {
        // Must be asked before the window is destroyed, as it then leaves the window list. A
        // "MainFrame" counts as last even while other windows are open.
        last = qvIsLastWindow(c) || qvStringEqual(c->object.type_name, "MainFrame");
        qvPopdownWindow(c);
    }
    if (qvIsFrame(c)) {
        qvComponent holder = p.window;
        if (holder != nullptr && qvIsMainFrame(holder) && qvFrameOf(holder).tray_shown) qvSetTaskTrayVisible(holder, 0);
    }
    qvDestroyObject(c);
    // c may be gone by now, so only the local flag is used.
    if (quit_if_last == 1 && last) qvQuit(0);
}

void qvDestroyWindow(qvComponent c)
{
    if (c == nullptr) return;
    qvDestroyComponent(qvComponentOf(c).window, 1);
}

void qvDestroyAllWindow(void)
{
    // Every window in creation order; one that cannot be destroyed (never
    // created, or already on its way out) is freed.
    while (qvComponent c = registry().first_window) {
        qvDestroyComponent(c, 0);
        // If c still heads the list, nothing has unlinked it, and the loop would meet it again
        // without end.
        if (registry().first_window == c) qvFreeObject(c);
    }
}

qvComponent qvGetComponentOfId(long id)
{
    auto &ids = registry().by_id;
    auto found = ids.find(id);
    return found == ids.end() ? nullptr : found->second;
}

qvComponent qvGetComponentOfWindow(qvWinHandle hwnd)
{
    auto &handles = registry().by_handle;
    auto found = handles.find(hwnd);
    return found == handles.end() ? nullptr : found->second;
}
