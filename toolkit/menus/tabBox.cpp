/*
 * Keeps a native tab strip and a set of page boxes in step. qvAddTabItemArg creates a page as a
 * child of the tab box, numbers it and inserts the matching tab; the page's index field is the
 * link between the two. Selection is read back from the strip, and pageOfIndex turns the number
 * into a page. qvMapTabItem then hides the other pages, resizes the window around the chosen one
 * and maps it.
 */
#include <cstddef>

#include "base/qvDebug.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/menus/qvTabBox.h"

// Tab boxes. The native strip shows the tabs; each page is a box placed
// over the strip's page area (in the tab box's parent window), below the
// tab headers that its top offset keeps free.

using qv::toolkit::backend;

namespace {

#define TAB_FIELD(f) (offsetof(qvTabBoxRec, tab) + offsetof(qvTabBoxPart, f))

const qvParamRec tabBoxParams[] = {
    {"iSelectedTabIndex", 7, TAB_FIELD(iSelectedTabIndex), "0"},
    {"iSize", 5, TAB_FIELD(iSize), "0"},
};

// The height the tab headers take above a page, and the tab box's border.
constexpr int tabHeaderHeight = 25;
constexpr int tabBoxBorder = 4;

void tabBoxPartInit(qvComponent c)
{
    qvComponentPart &p = qvComponentOf(c);
    p.eOrientation = 1;
    p.iMarginWidth = p.iMarginHeight = p.iSpacing = 7;
    qvTabBoxOf(c).num_item = 0;
}

qvBool tabBoxCreate(qvComponent c)
{
    // The size runs along the parent's orientation: in a column iSize becomes the height and the
    // width is 0, in a row the reverse. A tab box without a parent is treated as standing in a
    // column.
    qvComponentPart &p = qvComponentOf(c);
    p.x = p.y = 0;
    const bool column = p.parent == nullptr || qvComponentOf(p.parent).eOrientation != 0;
    p.iWidth = column ? 0 : qvTabBoxOf(c).iSize;
    p.iHeight = column ? qvTabBoxOf(c).iSize : 0;
    p.current_width = p.iWidth;
    p.current_height = p.iHeight;
    if (!p.bDisableInitialScaling) qvScaleComponentSize(c);
    p.border = qvScaleByDPIX(tabBoxBorder);
    return qvCreateNativeArch(c, QV_WIN_TAB_STRIP, 0, c->object.name != nullptr ? c->object.name : "") != 0;
}

bool live(qvComponent c)
{
    return qvIsTabBox(c) && qvIsObjectCreated(c) && qvPrimitiveOf(c).hwnd != 0;
}

qvComponent pageOfIndex(qvComponent tabBox, long index)
{
    for (qvComponent child = qvComponentOf(tabBox).first_child; child != nullptr; child = qvComponentOf(child).next) {
        if (qvIsTabItem(child) && qvPrimitiveOf(child).index == index) return child;
    }
    return nullptr;
}

} // namespace

qvPrimitiveSubclassRec qvTabBoxClassRecord = {
    {"TabBox", reinterpret_cast<qvComponentClass>(&qvPrimitiveClassRecord), sizeof(qvTabBoxRec),
     static_cast<int>(sizeof tabBoxParams / sizeof tabBoxParams[0]), tabBoxParams, tabBoxPartInit, nullptr, 0, nullptr,
     nullptr, tabBoxCreate, nullptr, nullptr, nullptr},
    qvInheritedComponentPart(1, 0, 1),
    {nullptr},
    {nullptr},
};

qvComponent qvCreateTabBoxArg(qvComponent parent, const char *name, int size, const qvArg *args, int count)
{
    return qv::toolkit::createSizedArg(reinterpret_cast<qvComponentClass>(&qvTabBoxClassRecord), "TabBox", parent, name,
                                       size, args, count);
}

qvComponent qvAddTabItemArg(qvComponent tabBox, const char *name, int index, const qvArg *args, int count)
{
    if (!live(tabBox)) return nullptr;
    qvTabBoxPart &t = qvTabBoxOf(tabBox);
    // Indices stay without gaps: with three pages, 0 to 3 are accepted, 4 is refused, and a
    // negative index appends at 3.
    if (index > t.num_item) return nullptr;
    if (index < 0) index = t.num_item;
    qvDebug(50, "qvAddTabItem", "index = %d, selected_index = %d, num_item = %d\n", index, t.iSelectedTabIndex,
            t.num_item + 1);
    // The two extra slots are for bVisible and iTabItemIndex. Caller arguments beyond
    // QV_MAX_PARAM_ARGS are dropped, so those two always fit.
    qvArg all[QV_MAX_PARAM_ARGS + 2] = {};
    int n = 0;
    for (int i = 0; i < count && args != nullptr && n < QV_MAX_PARAM_ARGS; i++) all[n++] = args[i];
    all[n++] = {"bVisible", index == t.iSelectedTabIndex ? 1 : 0};
    all[n++] = {"iTabItemIndex", index};
    // The page exists before the other pages make room for it: a page that
    // could not be made leaves the tab box as it was.
    qvComponent box = qvCreateComponentArg(reinterpret_cast<qvComponentClass>(&qvContainerClassRecord), "Box", name,
                                           tabBox, all, n);
    if (box == nullptr) return nullptr;
    if (qvPrimitiveOf(box).hwnd == 0) {
        qvDestroyComponent(box, 0);
        return nullptr;
    }
    qvPrimitiveOf(box).index = index;
    // Added to the offset the page already has, so that its children start below the tab headers.
    qvComponentOf(box).top_offset += qvScaleByDPIY(tabHeaderHeight);
    // Pages at or after the new position move up by one. Inserting at 1 among pages 0, 1, 2 turns
    // the old 1 and 2 into 2 and 3; the new page is skipped because it already holds its index.
    for (qvComponent child = qvComponentOf(tabBox).first_child; child != nullptr; child = qvComponentOf(child).next) {
        if (child != box && qvIsTabItem(child) && qvPrimitiveOf(child).index >= index) qvPrimitiveOf(child).index++;
    }
    t.num_item++;
    const qvWinHandle strip = qvPrimitiveOf(tabBox).hwnd;
    backend().insertTab(strip, index, qvGetComponentTitle(box));
    // The strip is told to select only after the tab has been inserted, since the index refers to
    // that tab.
    if (index == t.iSelectedTabIndex) backend().selectTab(strip, index);
    return box;
}

int qvGetSelectedTabIndex(qvComponent tabBox)
{
    if (!qvIsTabBox(tabBox)) return -1;
    // The strip holds the current selection, so the stored index is refreshed from it. Before the
    // native window exists, the configured value is returned instead.
    qvTabBoxPart &t = qvTabBoxOf(tabBox);
    if (live(tabBox)) {
        t.iSelectedTabIndex = backend().selectedTab(qvPrimitiveOf(tabBox).hwnd);
        qvDebug(10, "qvGetSelectedTabIndex", "index = %d\n", t.iSelectedTabIndex);
    }
    return t.iSelectedTabIndex;
}

qvComponent qvGetSelectedTabItem(qvComponent tabBox)
{
    const int index = qvGetSelectedTabIndex(tabBox);
    return index < 0 ? nullptr : pageOfIndex(tabBox, index);
}

void qvMapTabItem(qvComponent tabBox, int index)
{
    qvDebug(30, "qvMapTabItem", "in: index = %d\n", index);
    if (index < 0 || !live(tabBox)) return;
    qvMapTabItemDefault(tabBox, index);
}

int qvMapTabItemDefault(qvComponent tabBox, int index)
{
    // The page is looked up before anything is hidden, so an index without a page returns -1 and
    // leaves the display unchanged.
    qvComponent chosen = pageOfIndex(tabBox, index);
    if (chosen == nullptr) return -1;
    qvDebug(30, "qvMapTabItemDefault", "child index = %d\n", index);
    for (qvComponent child = qvComponentOf(tabBox).first_child; child != nullptr; child = qvComponentOf(child).next) {
        // layout_busy is raised while a child's visibility changes and lowered again before the
        // window is resized.
        qvComponentOf(child).layout_busy = 1;
        if (child != chosen) {
            qvDebug(30, "qvMapTabItemDefault", "call qvUnmapComponent\n");
            qvUnmapComponent(child);
        } else {
            qvComponentOf(child).bVisible = 1;
        }
        qvComponentOf(child).layout_busy = 0;
    }
    // The chosen page is flagged visible and the others are unmapped by now, so the window is
    // sized with that page showing. The flag goes back to 0 afterwards, so that qvMapComponent is
    // handed a page still marked hidden.
    qvComponent window = qvComponentOf(tabBox).window;
    qvAdjustComponentSize(window != nullptr ? window : tabBox);
    qvComponentOf(chosen).bVisible = 0;
    qvComponentOf(chosen).layout_busy = 1;
    qvMapComponent(chosen);
    qvComponentOf(chosen).layout_busy = 0;
    qvAdjustComponentSize(chosen);
    qvDebug(30, "qvMapTabItemDefault", "done: index = %d\n", index);
    return index;
}

qvBool qvIsTabBox(qvComponent c)
{
    return c != nullptr && qvIsComponentType(c, "TabBox");
}

qvBool qvIsTabItem(qvComponent c)
{
    return c != nullptr && qvIsComponentType(c, "Box") && qvIsTabBox(qvComponentOf(c).parent);
}

qvComponent qvGetAncestorTabBox(qvComponent c)
{
    // The walk starts at c itself and returns the page that contains it, not the tab box;
    // qvFindTabBox returns the tab box.
    for (qvComponent k = c; k != nullptr; k = qvComponentOf(k).parent) {
        if (qvIsTabItem(k)) return k;
    }
    return nullptr;
}

qvComponent qvFindTabBox(qvComponent c)
{
    for (qvComponent k = c; k != nullptr; k = qvComponentOf(k).parent) {
        if (qvIsTabBox(k)) return k;
    }
    return nullptr;
}
