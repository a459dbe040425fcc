/*
 * Shows, hides, sizes and enables components through the method of the nearest class that has one,
 * and keeps the results in the component record. A stored size of -1 means unknown and makes the
 * next size query ask the method again. Mapping and unmapping may lay out the parent again, unless
 * a layout is already running above. Sense levels travel from the registry's windows down the tree
 * and end in qvSetSensitive.
 */
#include "base/qvDebug.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvFrame.h"

// Visibility, sizes and sensitivity of components.

using qv::toolkit::registry;

namespace {

void relayoutParent(qvComponent c)
{
    if (qv::toolkit::classPartOf(c).layout_flag == 1 || qvIsComponentType(c, "StatusBar"))
        qvAdjustComponentSize(qvComponentOf(c).parent);
}

// Looks at c and its ancestors, since a relayout started while one of them has layout_busy set
// would enter the layout again.
bool insideLayout(qvComponent c)
{
    for (qvComponent k = c; k != nullptr; k = qvComponentOf(k).parent) {
        if (qvComponentOf(k).layout_busy) return true;
    }
    return false;
}

} // namespace

void qvMapComponent(qvComponent c)
{
    if (c == nullptr || !qvIsObjectCreated(c)) return;
    qvMapProc map = qvNearestComponentMethod(c, &qvComponentClassPart::map);
    if (map == nullptr) return;
    map(c);
    // Set before the relayout, so that the parent's layout finds the component marked visible.
    qvComponentOf(c).bVisible = 1;
    if (!insideLayout(c)) relayoutParent(c);
}

void qvUnmapComponent(qvComponent c)
{
    if (c == nullptr || !qvIsObjectCreated(c)) return;
    qvMapProc unmap = qvNearestComponentMethod(c, &qvComponentClassPart::unmap);
    if (unmap == nullptr) return;
    qvComponentPart &p = qvComponentOf(c);
    // All stored sizes are forgotten, so a query after the next mapping measures again instead of
    // returning old numbers.
    p.current_width = p.current_height = -1;
    p.prev_width = p.prev_height = -1;
    p.client_width = p.client_height = -1;
    unmap(c);
    p.bVisible = 0;
    if (!insideLayout(c)) relayoutParent(c);
}

void qvPopupWindow(qvComponent c)
{
    if (c == nullptr) return;
    qvComponent window = qvComponentOf(c).window;
    if (window == nullptr || !qvIsFrame(window) || !qvIsObjectCreated(window)) return;
    // Marked visible first, because qvPopupFrameArch runs an event loop for modal popup styles and
    // may return only after the frame was hidden or destroyed. A write after the call would undo
    // the 0 set by the popdown.
    qvComponentOf(window).bVisible = 1;
    qvPopupFrameArch(window);
}

void qvPopdownWindow(qvComponent c)
{
    if (c == nullptr) return;
    qvComponent window = qvComponentOf(c).window;
    if (window == nullptr || !qvIsFrame(window) || !qvIsObjectCreated(window)) return;
    if (!qv::toolkit::backend().isVisible(qvPrimitiveOf(window).hwnd)) {
        qvDebug(30, "qvPopdownWindow", "popdown unnecessary\n");
        return;
    }
    qvPopdownFrameArch(window);
    qvComponentOf(window).bVisible = 0;
}

qvBool qvGetClientSize(qvComponent c, int *width, int *height)
{
    if (c == nullptr || !qvIsObjectCreated(c)) return 0;
    qvComponentPart &p = qvComponentOf(c);
    // A PluginCanvas is measured on each call; others use the cached client size while both
    // numbers are 0 or more.
    const bool pluginCanvas = qvIsComponentType(c, "PluginCanvas");
    if (!pluginCanvas && p.client_width >= 0 && p.client_height >= 0) {
        if (width != nullptr) *width = p.client_width;
        if (height != nullptr) *height = p.client_height;
        return 1;
    }
    qvGetSizeProc method = qvNearestComponentMethod(c, &qvComponentClassPart::get_client_size);
    int w = -1, h = -1;
    if (method == nullptr || !method(c, &w, &h)) {
        p.client_width = p.client_height = -1;
        return 0;
    }
    p.client_width = w;
    p.client_height = h;
    // For a window the client size also serves as the current size.
    if (qv::toolkit::isWindowClass(c)) {
        p.current_width = w;
        p.current_height = h;
    }
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return 1;
}

// Containers, primitives with a memory_dc and plugin canvases report their client size. The rest
// use the stored current size, which get_size fills when either number is negative.
qvBool qvGetSize(qvComponent c, int *width, int *height)
{
    if (c == nullptr) return 0;
    const bool offScreen = qv::toolkit::isPrimitive(c) && qvPrimitiveOf(c).memory_dc != nullptr;
    if (qv::toolkit::isContainerClass(c) || offScreen || qvIsComponentType(c, "PluginCanvas"))
        return qvGetClientSize(c, width, height);
    if (!qvIsObjectCreated(c)) return 0;
    qvComponentPart &p = qvComponentOf(c);
    if (p.current_width < 0 || p.current_height < 0) {
        qvGetSizeProc method = qvNearestComponentMethod(c, &qvComponentClassPart::get_size);
        if (method == nullptr || !method(c, &p.current_width, &p.current_height)) {
            p.current_width = p.current_height = -1;
            return 0;
        }
    }
    if (width != nullptr) *width = p.current_width;
    if (height != nullptr) *height = p.current_height;
    return 1;
}

qvBool qvSetComponentSize(qvComponent c, int width, int height)
{
    if (c == nullptr || (width < 1 && height < 1)) return 0;
    qvComponentPart &p = qvComponentOf(c);
    // A dimension below 1 keeps its present value: 0 by 40 on a 100 by 20 component asks for 100
    // by 40.
    if (width < 1) width = p.current_width;
    if (height < 1) height = p.current_height;
    p.client_width = p.client_height = -1;
    qvSetSizeProc method = qvNearestComponentMethod(c, &qvComponentClassPart::set_size);
    if (method == nullptr || !method(c, width, height)) {
        qvDebug(50, "qvSetComponentSize", "failed\n");
        return 0;
    }
    const bool window = qv::toolkit::isWindowClass(c);
    p.prev_width = window ? -1 : p.current_width;
    p.prev_height = window ? -1 : p.current_height;
    p.current_width = width;
    p.current_height = height;
    if (qvIsFrame(c)) qvAdjustComponentSize(c);
    return 1;
}

qvBool qvSetSensitive(qvComponent c, qvBool flag)
{
    if (c == nullptr || !qvIsObjectCreated(c)) return 0;
    qvSetSensitiveProc method = qvNearestComponentMethod(c, &qvComponentClassPart::set_sensitive);
    if (method == nullptr) return 0;
    // Stored before the method runs, and kept even if the method returns 0.
    qvComponentOf(c).sensitive = flag;
    return method(c, flag);
}

namespace {

// An uncreated component ends its branch, but one that does not match still passes the level to
// its children. A negative group matches components whose lGroupId is 0 or more. At level 2, a
// component with lSenseLevel 3 is disabled and one with 2 is enabled; with init_flag set, nothing
// gets enabled.
void applySenseLevel(qvComponent c, long group, long level, int init_flag)
{
    if (!qvIsObjectCreated(c)) return;
    qvComponentPart &p = qvComponentOf(c);
    const bool matches = p.lGroupId == group || (group < 0 && p.lGroupId >= 0);
    if (matches) {
        p.current_sense_level = level;
        if (p.lSenseLevel > level) qvSetSensitive(c, 0);
        else if (!init_flag) qvSetSensitive(c, 1);
    }
    for (qvComponent child = p.first_child; child != nullptr; child = qvComponentOf(child).next)
        applySenseLevel(child, group, level, init_flag);
}

} // namespace

void setCurrentSenseLevel(long group, long level, int init_flag)
{
    if (level < 0) level = 0;
    for (qvComponent w = registry().first_window; w != nullptr; w = qvComponentOf(w).next) {
        // An initial pass leaves alone the windows that already received a level.
        if (init_flag && qvComponentOf(w).current_sense_level >= 0) continue;
        applySenseLevel(w, group, level, init_flag);
    }
    if (init_flag) registry().sense_levels_inited = 1;
}

void qvSetInitSenseLevel(void)
{
    setCurrentSenseLevel(-1, 0, 1);
}
