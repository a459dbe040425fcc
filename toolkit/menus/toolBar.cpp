/*
 * Lays out tool bars and their buttons, and mirrors them in a native tool bar when a bitmap strip
 * for the bar exists. The bar is created first and registers itself with its frame; each item then
 * takes its size, image number and native handle from its parent bar. An item is addressed in the
 * native bar by its component id, which is how later calls change its enabled or checked state. A
 * bar without a native window still keeps sizes and toggle states in the component records.
 */
#include <cstddef>
#include <string>

#include <sys/stat.h>

#include "base/qvDebug.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/menus/qvToolBar.h"

// Tool bars and their items: image buttons cut from the bitmap strip
// "<program folder>/<tool bar name>.bmp".

using qv::toolkit::backend;

namespace {

#define BAR_FIELD(f) (offsetof(qvToolBarRec, bar) + offsetof(qvToolBarPart, f))
#define ITEM_FIELD(f) (offsetof(qvToolItemRec, item) + offsetof(qvToolItemPart, f))

const qvParamRec toolBarParams[] = {
    {"iNumBitmap", 5, BAR_FIELD(iNumBitmap), "0"},
    {"iBitmapWidth", 5, BAR_FIELD(iBitmapWidth), "16"},
    {"iBitmapHeight", 5, BAR_FIELD(iBitmapHeight), "16"},
    {"SBitmapPathEnv", 5, BAR_FIELD(SBitmapPathEnv), nullptr},
    {"iToolBarGroupIndex", 5, BAR_FIELD(iToolBarGroupIndex), "-1"},
    {"LBitmapData", 5, BAR_FIELD(LBitmapData), nullptr},
};

const qvParamRec toolItemParams[] = {
    {"iBitmapIndex", 5, ITEM_FIELD(iBitmapIndex), "-1"},
    {"bSet", 7, ITEM_FIELD(bSet), "0"},
    {"bToolItemPrint", 5, ITEM_FIELD(bToolItemPrint), "0"},
};

// What a button adds to its image on each axis.
constexpr int buttonFrame = 8;

bool isFile(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void toolBarPartInit(qvComponent c)
{
    qvComponentPart &p = qvComponentOf(c);
    p.iMarginWidth = p.iMarginHeight = 2;
    p.iSpacing = 0;
    qvToolBarOf(c).next_index = 0;
}

void toolBarPartFree(qvComponent c)
{
    qvComponent window = qvComponentOf(c).window;
    if (window != nullptr && qvIsFrame(window) && qvFrameOf(window).tool_bar == c) qvFrameOf(window).tool_bar = nullptr;
}

qvBool toolBarCreate(qvComponent c)
{
    qvComponentPart &p = qvComponentOf(c);
    const qvToolBarPart &t = qvToolBarOf(c);
    p.eOrientation = 0;
    p.x = p.y = 0;
    p.iWidth = 0;
    // With the default 16 pixel bitmap, a margin of 2 and the frame of 8, the height is 16 + 4 + 8
    // = 28. The width starts at 0.
    p.iHeight = t.iBitmapHeight + 2 * p.iMarginHeight + buttonFrame;
    p.current_width = p.iWidth;
    p.current_height = p.iHeight;
    if (p.window != nullptr && qvIsFrame(p.window)) qvFrameOf(p.window).tool_bar = c;
    const char *name = c->object.name;
    // A missing name or bitmap is not a failure: creation returns 1 without making a native
    // window, and the items skip their backend calls when the bar's handle is 0.
    if (name == nullptr || name[0] == '\0') return 1;
    const std::string path = qv::toolkit::programDirectory() + "/" + name + ".bmp";
    if (!isFile(path)) {
        qvDebug(30, "qvToolBarCreateArch", "no bitmap: %s\n", path.c_str());
        return 1;
    }
    const qvWinHandle hwnd = qvCreateNativeArch(c, QV_WIN_TOOL_BAR, 0, name);
    if (hwnd != 0) backend().setToolBarImages(hwnd, path.c_str(), t.iBitmapWidth, t.iBitmapHeight, t.iNumBitmap);
    return 1;
}

qvComponent toolBarOf(qvComponent item)
{
    qvComponent bar = qvComponentOf(item).parent;
    return bar != nullptr && qvIsToolBar(bar) ? bar : nullptr;
}

qvWinHandle barHandle(qvComponent item)
{
    qvComponent bar = toolBarOf(item);
    return bar != nullptr ? qvPrimitiveOf(bar).hwnd : 0;
}

qvBool toolItemCreate(qvComponent c)
{
    qvComponentPart &p = qvComponentOf(c);
    qvComponent bar = toolBarOf(c);
    // Item sizes and image numbers come from the bar, so an item whose parent is not a tool bar
    // cannot be created.
    if (bar == nullptr) return 0;
    const qvToolBarPart &t = qvToolBarOf(bar);
    const bool separator = qvIsComponentType(c, "ToolSeparator");
    const bool check = qvIsComponentType(c, "CheckToolItem");
    p.bSpacingOn = 1;
    p.x = p.y = 0;
    p.iWidth = separator ? 3 : t.iBitmapWidth + buttonFrame;
    p.iHeight = t.iBitmapHeight + buttonFrame;
    p.current_width = p.iWidth;
    p.current_height = p.iHeight;
    // A reference, so the number settled below is stored in the item's index field.
    long &image = qvPrimitiveOf(c).index;
    image = qvToolItemOf(c).iBitmapIndex;
    if (!separator) {
        // Unnumbered buttons take the next image, and an explicit number moves the counter past
        // itself but never back. Items given -1, 5, -1, 2 get images 0, 5, 6, 2 and leave the
        // counter at 7. Separators do not use up an image.
        int &next = qvToolBarOf(bar).next_index;
        if (image < 0) {
            image = next++;
        } else if (next < image + 1) {
            next = static_cast<int>(image + 1);
        }
    }
    const qvWinHandle hwnd = qvPrimitiveOf(bar).hwnd;
    if (hwnd != 0) {
        qvWinBackendInterface &b = backend();
        if (separator) {
            // Separators are added with id 0, while buttons carry their component id for the later
            // check and enable calls.
            b.addToolButton(hwnd, 0, 0, QV_TOOL_SEPARATOR);
        } else {
            b.addToolButton(hwnd, p.component_id, static_cast<int>(image), check ? QV_TOOL_CHECK : QV_TOOL_PUSH);
        }
        if (check) b.checkToolButton(hwnd, p.component_id, qvToolItemOf(c).bSet == 1);
    }
    // The configured callback is attached to the value-changed list for check items and to the
    // activate list for the others.
    if (p.FCallbackFunc != nullptr) {
        qvAddCallback(c, check ? QV_VALUE_CHANGED_CALLBACK : QV_ACTIVATE_CALLBACK,
                      reinterpret_cast<qvCallbackFunc>(p.FCallbackFunc), p.PCallbackData);
    }
    return 1;
}

qvBool toolItemSetSensitive(qvComponent c, qvBool flag)
{
    // Only the native button is updated here; without a native bar the call still reports 1.
    const qvWinHandle hwnd = barHandle(c);
    if (hwnd != 0) backend().enableToolButton(hwnd, qvComponentOf(c).component_id, flag == 1);
    return 1;
}

} // namespace

qvPrimitiveSubclassRec qvToolBarClassRecord = {
    {"ToolBar", reinterpret_cast<qvComponentClass>(&qvPrimitiveClassRecord), sizeof(qvToolBarRec),
     static_cast<int>(sizeof toolBarParams / sizeof toolBarParams[0]), toolBarParams, toolBarPartInit, toolBarPartFree, 0,
     nullptr, nullptr, toolBarCreate, nullptr, nullptr, nullptr},
    qvInheritedComponentPart(1, 0, 1),
    {nullptr},
    {nullptr},
};

qvPrimitiveSubclassRec qvToolItemClassRecord = {
    {"ToolItem", reinterpret_cast<qvComponentClass>(&qvPrimitiveClassRecord), sizeof(qvToolItemRec),
     static_cast<int>(sizeof toolItemParams / sizeof toolItemParams[0]), toolItemParams, nullptr, nullptr, 0, nullptr,
     nullptr, toolItemCreate, nullptr, nullptr, nullptr},
    {1, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, toolItemSetSensitive, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr},
    {nullptr},
    {nullptr},
};

qvBool qvIsToolBar(qvComponent c)
{
    return c != nullptr && qvIsComponentType(c, "ToolBar");
}

qvBool qvIsToolItem(qvComponent c)
{
    return c != nullptr && qvIsComponentType(c, "ToolItem");
}

qvBool qvGetToolItemToggleState(qvComponent item, qvBool *state)
{
    if (item == nullptr || !qvIsComponentType(item, "CheckToolItem")) return 0;
    const qvWinHandle hwnd = barHandle(item);
    // The user may have clicked the button since the last call, so the native state is copied into
    // bSet first. Without a native bar, bSet itself is the answer.
    if (hwnd != 0)
        qvToolItemOf(item).bSet = backend().toolButtonChecked(hwnd, qvComponentOf(item).component_id) ? 1 : 0;
    if (state != nullptr) *state = qvToolItemOf(item).bSet;
    return 1;
}

qvBool qvSetToolItemToggleState(qvComponent item, qvBool state)
{
    if (item == nullptr || !qvIsComponentType(item, "CheckToolItem")) return 0;
    // Stored before the handle is looked up, so the state is kept even when there is no native
    // button. Only the value 1 checks the button.
    qvToolItemOf(item).bSet = state;
    const qvWinHandle hwnd = barHandle(item);
    if (hwnd != 0) backend().checkToolButton(hwnd, qvComponentOf(item).component_id, state == 1);
    return 1;
}
