/*
 * Ties components to native windows through the installed back end. createControl runs the
 * creation in a fixed order: default sizes, DPI scaling, native window, tool tip. After that the
 * class methods work on the hwnd in the primitive part, where 0 means there is no window.
 * moveNative turns the component's position and size into a window rectangle, and nativeSize reads
 * a size back with matching corrections. Destruction releases drawing objects and the window, then
 * clears the handle, before primitivePartFree frees what the part still holds.
 */
#include <cstdlib>
#include <cstring>

#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "platform/draw/qvDrawContext.h"
#include "toolkit/core/callback.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvFrame.h"

// Primitive: every component that owns a native window or control. Its
// methods are the component-part methods of all its descendants.

using qv::toolkit::backend;

namespace {

// True only while the handle table still maps hwnd back to c. Unregistering without this test
// could drop an entry that by now belongs to another component.
bool ownsHandle(qvComponent c)
{
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    return hwnd != 0 && qvGetComponentOfWindow(hwnd) == c;
}

void primitivePartInit(qvComponent c)
{
    qvPrimitivePart &p = qvPrimitiveOf(c);
    memset(&p, 0, sizeof p);
    // Zero filling alone would leave 0 here. Boxes keep their iTabItemIndex in this word.
    p.index = -1;
}

// Also covers a component that was never destroyed natively: its handle is unregistered here if it
// is still its own. After primitiveDestroy hwnd is 0 and that step does nothing.
void primitivePartFree(qvComponent c)
{
    qv::toolkit::forgetPostTarget(c);
    qv::toolkit::freeCallbackTable(c);
    qvPrimitivePart &p = qvPrimitiveOf(c);
    if (ownsHandle(c)) qv::toolkit::unregisterHandle(p.hwnd);
    xqvFree(p.accelerators);
    p.accelerators = nullptr;
}

// The plain Primitive types with a native part of their own (menu bars,
// separators, images) are classes of their own; the rest have nothing to
// make.
qvBool primitiveCreate(qvComponent)
{
    return 1;
}

int primitiveDestroy(qvComponent c)
{
    // Whatever the subtree drew off-screen goes with it.
    qv::toolkit::forEachInTree(c, [](qvComponent k) {
        if (!qv::toolkit::isPrimitive(k)) return;
        qvPrimitivePart &kp = qvPrimitiveOf(k);
        qvFreeDrawContext(static_cast<qvDrawContext *>(kp.memory_dc));
        qvFreeDrawSurface(static_cast<qvDrawSurface *>(kp.bitmap));
        // Cleared at once because primitivePartFree frees the accelerators again later, and a
        // second destroy would meet the same pointers.
        kp.memory_dc = kp.bitmap = kp.background_brush = nullptr;
        xqvFree(kp.accelerators);
        kp.accelerators = nullptr;
        kp.num_accelerator = kp.accelerator_capacity = 0;
    });
    qvPrimitivePart &p = qvPrimitiveOf(c);
    if (p.menu != 0) backend().destroyMenu(p.menu);
    // When the component is already at QV_WM_DESTROY the window is going away by itself, so only
    // the bookkeeping below is done.
    if (p.hwnd != 0 && p.message != QV_WM_DESTROY) {
        const qvWinHandle hwnd = p.hwnd;
        backend().destroy(hwnd);
    }
    // Tested after the native destroy, so a handle that no longer maps to c by then is left alone.
    // It must come before hwnd is cleared, since the test reads it.
    if (ownsHandle(c)) qv::toolkit::unregisterHandle(p.hwnd);
    p.hwnd = 0;
    p.menu = 0;
    qv::toolkit::removeCallback(c, 0, 0, nullptr, nullptr, true);
    return 1;
}

// Window classes go through their own pop-up path; other components just have their native window
// shown, and one without a window is skipped.
void primitiveMap(qvComponent c)
{
    if (qv::toolkit::isWindowClass(c)) {
        qvPopupWindow(c);
        return;
    }
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    if (hwnd != 0) backend().show(hwnd, QV_SW_RESTORE);
}

void primitiveUnmap(qvComponent c)
{
    if (qv::toolkit::isWindowClass(c)) {
        qvPopdownWindow(c);
        return;
    }
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    if (hwnd != 0) backend().show(hwnd, QV_SW_HIDE);
}

bool isContainerWithTitle(qvComponent c)
{
    return c != nullptr && qvIsComponentType(c, "Container") && qvComponentOf(c).title_height > 0;
}

// Answers 0 only when there is no native window. Frames and bars need no invalidation here; other
// controls get one, but only while they are visible in a frame that is shown.
qvBool primitiveSetSizeArch(qvComponent c, int width, int height)
{
    using qv::toolkit::NativeMove;
    const NativeMove moved = qv::toolkit::moveNative(c, width, height);
    if (moved == NativeMove::none) return 0;
    if (moved == NativeMove::other && qv::toolkit::shownInFrame(c)) backend().invalidate(qvPrimitiveOf(c).hwnd);
    return 1;
}

qvBool primitiveSetSize(qvComponent c, int width, int height)
{
    return qvIsObjectCreated(c) ? primitiveSetSizeArch(c, width, height) : 0;
}

// Fails without touching the outputs when there is no window or the back end gives no rectangle.
// Either output may be null.
qvBool nativeSize(qvComponent c, int *width, int *height, bool client)
{
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    if (hwnd == 0) return 0;
    qvWinRect rect;
    if (!(client ? backend().clientRect(hwnd, &rect) : backend().windowRect(hwnd, &rect))) return 0;
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // The height of a visible status bar is taken off, the counterpart of moveNative adding it.
    // Setting 300 with a bar of 20 asks for a client height of 320, which reads back as 300.
    if (qvIsFrame(c)) {
        qvComponent bar = qvFrameOf(c).status_bar;
        int bw = 0, bh = 0;
        if (bar != nullptr && qvComponentOf(bar).bVisible == 1 && qvGetSize(bar, &bw, &bh)) h -= bh;
    }
    if (qvIsComponentType(c, "Container") && qvComponentOf(c).top_offset >= 1) h -= qvComponentOf(c).top_offset;
    // A combo box reports this fixed height whatever its window measures; moveNative likewise
    // ignores the height asked for it.
    if (qvIsComponentType(c, "ComboBox")) h = 18;
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return 1;
}

qvBool primitiveGetSize(qvComponent c, int *width, int *height)
{
    return qvIsObjectCreated(c) ? nativeSize(c, width, height, false) : 0;
}

qvBool primitiveGetClientSize(qvComponent c, int *width, int *height)
{
    if (!qvIsObjectCreated(c)) {
        qvDebug(30, "qvPrimitiveGetClientSize", "failed: not created\n");
        return 0;
    }
    return nativeSize(c, width, height, true);
}

qvBool primitiveSetSensitive(qvComponent c, qvBool flag)
{
    return qvPrimitiveSetSensitiveArch(c, flag);
}

} // namespace

qvPrimitiveClassRec qvPrimitiveClassRecord = {
    {"Primitive", reinterpret_cast<qvComponentClass>(&qvComponentClassRecord), sizeof(qvPrimitiveRec), 0, nullptr,
     primitivePartInit, primitivePartFree, 0, nullptr, nullptr, primitiveCreate, primitiveDestroy, primitiveCreate,
     nullptr},
    {0, 0, 0, primitiveMap, primitiveUnmap, primitiveSetSize, primitiveGetSize, primitiveGetClientSize,
     primitiveSetSensitive, nullptr, qv::toolkit::primitiveAddCallback, qv::toolkit::primitiveRemoveCallback,
     qv::toolkit::primitiveCallbackReason, qv::toolkit::primitiveMousePosition, qv::toolkit::primitiveKeySym,
     qv::toolkit::primitiveKeyString},
    {nullptr},
};

// Only a flag of 1 enables; any other value disables. Disabling a box disables its children
// natively but leaves their sensitive fields alone, so enabling it again can restore each one:
// with children A at 1 and B at 0, A comes back and B stays disabled. The children are handled
// even when the box itself has no window and the answer is 0.
qvBool qvPrimitiveSetSensitiveArch(qvComponent c, qvBool flag)
{
    if (c == nullptr) return 0;
    qvWinBackendInterface &b = backend();
    const bool box = qvIsComponentType(c, "Box") || qvIsComponentType(c, "TabBox");
    if (box) {
        for (qvComponent child = qvComponentOf(c).first_child; child != nullptr; child = qvComponentOf(child).next) {
            if (!qvIsObjectCreated(child) || !qv::toolkit::isPrimitive(child)) continue;
            if (flag == 1) {
                // The child's own setting is passed on, so a nested box with sensitive 0 keeps its
                // whole content disabled.
                qvPrimitiveSetSensitiveArch(child, qvComponentOf(child).sensitive);
            } else if (qvIsComponentType(child, "Box") || qvIsComponentType(child, "TabBox")) {
                qvPrimitiveSetSensitiveArch(child, 0);
            } else if (qvPrimitiveOf(child).hwnd != 0) {
                b.enable(qvPrimitiveOf(child).hwnd, false);
            }
        }
    }
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    if (hwnd == 0) return 0;
    b.enable(hwnd, flag == 1);
    return 1;
}

// Works only before creation, and only for the types in the table; x and y are reset to 0 for
// those. A Button with no size, under a parent with orientation 1 and no percentages set, gets
// iHeight 19, require_width 88 and require_height 19, while iWidth and current_width stay 0.
void qvPrimitiveSetDefaultSize(qvComponent c)
{
    if (c == nullptr || qvIsObjectCreated(c)) return;
    struct Default {
        const char *type;
        int width, height;
    };
    static const Default defaults[] = {
        {"TextArea", 200, 200}, {"Text", 120, 18}, {"List", 120, 120},
        {"Button", 88, 19},     {"Label", 88, 20}, {"ProgressBar", 200, 15},
    };
    const Default *found = nullptr;
    // The first matching row wins, so the order of the table matters for a component that answers
    // to more than one type.
    for (const Default &d : defaults) {
        if (qvIsComponentType(c, d.type)) {
            found = &d;
            break;
        }
    }
    if (found == nullptr) return;
    qvComponentPart &p = qvComponentOf(c);
    qvComponent parent = p.parent;
    const long orientation = parent != nullptr ? qvComponentOf(parent).eOrientation : 1;
    p.x = p.y = 0;
    // TextArea and List keep iWidth and iHeight as given; their defaults serve only as required
    // sizes.
    if (!qvIsComponentType(c, "TextArea") && !qvIsComponentType(c, "List")) {
        if (p.iWidth == 0 && orientation == 0 && p.percentage_width < 0) p.iWidth = found->width;
        if (p.iHeight == 0 && orientation == 1 && p.percentage_height < 0) p.iHeight = found->height;
    }
    const int parentPctW = parent != nullptr ? qvComponentOf(parent).percentage_width : -1;
    const int parentPctH = parent != nullptr ? qvComponentOf(parent).percentage_height : -1;
    // The required size is the larger of the given and the default size. It is left alone when
    // already set or when the parent has a percentage size.
    if (p.require_width < 1 && parentPctW < 0) p.require_width = p.iWidth > found->width ? p.iWidth : found->width;
    if (p.require_height < 1 && parentPctH < 0) p.require_height = p.iHeight > found->height ? p.iHeight : found->height;
    p.current_width = p.iWidth;
    p.current_height = p.iHeight;
}

// Scales in place and keeps no mark of it, so a second call scales again: at 144 DPI a width of 88
// becomes 132, then 198. Horizontal and vertical fields use their own resolution.
void qvScaleComponentSize(qvComponent c)
{
    if (c == nullptr) return;
    qvComponentPart &p = qvComponentOf(c);
    for (int *v : {&p.x, &p.iWidth, &p.current_width, &p.require_width, &p.iMarginWidth, &p.iSpacing}) {
        if (*v != 0) *v = qvScaleByDPIX(*v);
    }
    for (int *v : {&p.y, &p.iHeight, &p.current_height, &p.require_height, &p.iMarginHeight}) {
        if (*v != 0) *v = qvScaleByDPIY(*v);
    }
}

unsigned qvGetVisibleStyle(qvComponent c)
{
    return c != nullptr && qvComponentOf(c).bVisible == 1 ? static_cast<unsigned>(QV_WS_VISIBLE) : 0u;
}

qvBool qvSetToolTip(qvComponent c)
{
    if (c == nullptr || !qv::toolkit::isPrimitive(c)) return 0;
    const char *text = qvComponentOf(c).SDescription;
    if (text == nullptr || text[0] == '\0') return 0;
    return qvShowToolTipArch(c);
}

// Passes the description on unchecked; qvSetToolTip is the caller that filters out null and empty
// texts.
qvBool qvShowToolTipArch(qvComponent c)
{
    if (c == nullptr) return 0;
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    if (hwnd == 0) return 0;
    if (!backend().setToolTip(hwnd, qvComponentOf(c).SDescription))
        qvDebug(30, "qvShowToolTipArch", "TTM_ADDTOOL error\n");
    return 1;
}

// Asks qvWinBackend directly instead of backend(), so that without a back end the length comes
// back unchanged at 96 DPI rather than ending in a fatal error. At 120 DPI, 88 becomes 110.
int qvScaleByDPIX(int length)
{
    int x = 96;
    if (qvWinBackendInterface *b = qvWinBackend()) b->dpi(&x, nullptr);
    return qvWinMulDiv(length, x, 96);
}

int qvScaleByDPIY(int length)
{
    int y = 96;
    if (qvWinBackendInterface *b = qvWinBackend()) b->dpi(nullptr, &y);
    return qvWinMulDiv(length, y, 96);
}

qvBool qvGetScreenSizeArch(int *width, int *height)
{
    qvWinRect area;
    backend().workArea(&area);
    if (width != nullptr) *width = area.right - area.left;
    if (height != nullptr) *height = area.bottom - area.top;
    return 1;
}

// Sizes and position are taken from the component as they stand, so defaults and scaling must be
// applied before. A negative size becomes 0, and a visible component is created visible.
qvWinHandle qvCreateNativeArch(qvComponent c, int kind, unsigned style, const char *text)
{
    qvComponent parent = qvComponentOf(c).parent;
    // The pages of a tab box live in the tab box's parent window.
    if (parent != nullptr && qvIsComponentType(parent, "TabBox")) parent = qvComponentOf(parent).parent;
    qvWinCreate spec = {};
    spec.kind = kind;
    spec.parent = qvGetWindowHandle(parent);
    spec.id = qvComponentOf(c).component_id;
    spec.x = qvComponentOf(c).x;
    spec.y = qvComponentOf(c).y;
    spec.width = qvComponentOf(c).current_width > 0 ? qvComponentOf(c).current_width : 0;
    spec.height = qvComponentOf(c).current_height > 0 ? qvComponentOf(c).current_height : 0;
    spec.text = text;
    spec.style = style | qvGetVisibleStyle(c);
    const qvWinHandle hwnd = backend().create(spec);
    qvPrimitiveOf(c).hwnd = hwnd;
    // Registered straight after creation, since ownsHandle and the destroy path rely on this
    // mapping.
    qv::toolkit::registerHandle(c, hwnd);
    return hwnd;
}

qvComponent qvGetHoldingFrame(qvComponent c)
{
    if (c == nullptr) return nullptr;
    qvComponent window = qvComponentOf(c).window;
    return window != nullptr && qvIsFrame(window) ? window : nullptr;
}

namespace qv::toolkit {

// Callers use the reference without a test, so the fatal error must not return.
qvWinBackendInterface &backend()
{
    qvWinBackendInterface *b = qvWinBackend();
    if (b == nullptr) {
        qvFatalError("toolkit", "no window back end is linked or installed\n");
    }
    return *b;
}

// Calls the window procedure directly, so the message is handled before this returns; without a
// procedure it is dropped.
void sendNow(qvWinHandle hwnd, unsigned message, intptr_t p1, intptr_t p2)
{
    if (qvWinProcedure procedure = qvWinGetProcedure()) procedure(hwnd, message, p1, p2);
}

// Places the window at the component's stored position with the given size. The result tells the
// caller which kind was moved, or that there was no window.
NativeMove moveNative(qvComponent c, int width, int height)
{
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    if (hwnd == 0) return NativeMove::none;
    qvComponentPart &p = qvComponentOf(c);
    qvWinBackendInterface &b = backend();
    if (qvIsFrame(c)) {
        qvComponent bar = qvFrameOf(c).status_bar;
        if (bar != nullptr && qvComponentOf(bar).bVisible == 1) {
            int bw = 0, bh = 0;
            if (qvGetSize(bar, &bw, &bh)) height += bh;
        }
        qvWinRect outer, client;
        b.windowRect(hwnd, &outer);
        b.clientRect(hwnd, &client);
        // The requested size is for the client area, so the border and caption are added as outer
        // minus client. With an outer width of 816 and a client width of 800, asking for 400 gives
        // a window 416 wide.
        const int w = outer.right - outer.left + width - (client.right - client.left);
        const int h = outer.bottom - outer.top + height - (client.bottom - client.top);
        b.move(hwnd, p.x, p.y, w, h, true);
        return NativeMove::frame;
    }
    int d = 0;
    // d moves the top edge down while the bottom edge stays. At 96 DPI a label 20 high starts 4
    // lower and becomes 16 high. A titled box has a negative d, so it grows upward by its title
    // height.
    if (strcmp(ownTypeName(c), "Label") == 0) d = qvScaleByDPIY(4);
    if (isContainerWithTitle(c)) d = -p.title_height;
    // Inside a titled box this replaces any earlier d. Adding it to height cancels the later
    // subtraction, so the child moves below the title at its full height.
    if (isContainerWithTitle(p.parent)) {
        d = qvComponentOf(p.parent).title_height;
        height += d;
    }
    int x = p.x, y = p.y + d;
    // Tab pages are created in the tab box's parent window, so their position needs the tab box's
    // own offset added.
    if (p.parent != nullptr && qvIsComponentType(p.parent, "TabBox")) {
        x += qvComponentOf(p.parent).x;
        y += qvComponentOf(p.parent).y;
    }
    int passed = height - d;
    // The window's current height is passed back, so a resize changes only the width of a combo
    // box.
    if (qvIsComponentType(c, "ComboBox")) {
        qvWinRect rect;
        b.windowRect(hwnd, &rect);
        passed = rect.bottom - rect.top;
    }
    const bool bar = qvIsComponentType(c, "ToolBar") || qvIsComponentType(c, "ToolItem");
    b.move(hwnd, x, y, width, passed, !bar);
    return bar ? NativeMove::bar : NativeMove::other;
}

// All three must hold: c is visible, it has a holding frame, and that frame is shown.
bool shownInFrame(qvComponent c)
{
    qvComponent frame = qvGetHoldingFrame(c);
    return qvComponentOf(c).bVisible == 1 && frame != nullptr && qvPrimitiveOf(frame).shown;
}

// Defaults come before scaling so that they are scaled too; bDisableInitialScaling leaves both
// them and the given sizes as they are. The tool tip needs the finished window, so it is skipped
// when creation answers 0.
qvWinHandle createControl(qvComponent c, int kind, unsigned style, const char *text)
{
    qvPrimitiveSetDefaultSize(c);
    if (!qvComponentOf(c).bDisableInitialScaling) qvScaleComponentSize(c);
    const qvWinHandle hwnd = qvCreateNativeArch(c, kind, style, text);
    if (hwnd != 0) qvSetToolTip(c);
    return hwnd;
}

} // namespace qv::toolkit
