/*
 * Builds toplevel native windows from their parameters and drives them through the back end.
 * Creation gathers the parameters into one qvWinCreate; later changes are compared with the saved
 * copy, so that only differences are sent. Popup shows the frame and, for popup styles 1 and 2,
 * processes events until the frame is hidden or gone. Meanwhile modalFrame names that frame and
 * the other windows are disabled. The shown and tray_shown flags separate first-time work from
 * repeats.
 */
#include <cstddef>
#include <cstring>

#include "base/qvDebug.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/core/qvMainLoop.h"
#include "toolkit/core/qvTopLevel.h"

// Frames: the toplevel windows, their showing and hiding with the modal
// loop, the tray icon and file drops.

using qv::toolkit::backend;

namespace {

#define FRAME_FIELD(f) (offsetof(qvFrameRec, frame) + offsetof(qvFramePart, f))
#define FRAME_COMPONENT_FIELD(f) (offsetof(qvFrameRec, component) + offsetof(qvComponentPart, f))

// Each row ties a parameter name to an offset from the start of qvFrameRec. iInitialX and
// iInitialY write the x and y of the component part, not fields of the frame part.
const qvParamRec frameParams[] = {
    {"SIconName", 7, FRAME_FIELD(SIconName), ""},
    {"STaskTrayIcon", 7, FRAME_FIELD(STaskTrayIcon), ""},
    {"STaskTrayTip", 7, FRAME_FIELD(STaskTrayTip), ""},
    {"eWindowType", 5, FRAME_FIELD(eWindowType), "0"},
    {"ePopupStyle", 5, FRAME_FIELD(ePopupStyle), "0"},
    {"eCloseStyle", 7, FRAME_FIELD(eCloseStyle), nullptr},
    {"bResizable", 5, FRAME_FIELD(bResizable), "1"},
    {"bIconfiable", 5, FRAME_FIELD(bIconfiable), "1"},
    {"bSimplifiable", 5, FRAME_FIELD(bSimplifiable), "0"},
    {"bTaskTrayVisible", 5, FRAME_FIELD(bTaskTrayVisible), "0"},
    {"bHelpButtonVisible", 5, FRAME_FIELD(bHelpButtonVisible), "0"},
    {"bInternalWindow", 5, FRAME_FIELD(bInternalWindow), "0"},
    {"PParentWindow", 5, FRAME_FIELD(PParentWindow), nullptr},
    {"PSystemWindow", 5, FRAME_FIELD(PSystemWindow), nullptr},
    {"iInitialX", 1, FRAME_COMPONENT_FIELD(x), "0"},
    {"iInitialY", 1, FRAME_COMPONENT_FIELD(y), "0"},
    {"bTopMost", 7, FRAME_FIELD(bTopMost), "0"},
    {"eDialogBoxButtonType", 5, FRAME_FIELD(eDialogBoxButtonType), "-1"},
};

// The frame that is modal now, or null. This pointer does not own the frame, so framePartFree
// clears it when that frame goes away.
qvComponent modalFrame = nullptr;
// The position given to the last cascaded frame; -1 means that none was placed yet.
int cascadeX = -1, cascadeY = -1;

void framePartInit(qvComponent c)
{
    qvFramePart &f = qvFrameOf(c);
    // With 0, a frame of a type other than 2 and 3 and without a system window is created without
    // a way to close it.
    f.eCloseStyle = qvStringEqual(c->object.type_name, "MainFrame") ? 2 : 0;
    f.tray_shown = 0;
    f.focused_text = 0;
    f.drop_func = nullptr;
    f.drop_data = nullptr;
    f.property_set = 0;
    f.menu_bar = f.tool_bar = f.status_bar = f.tray_menu = nullptr;
    f.default_button = f.cancel_button = nullptr;
    f.application = qvGetApplication();
    f.system_window = nullptr;
    qvComponentPart &p = qvComponentOf(c);
    p.eOrientation = 1;
    p.iMarginWidth = p.iMarginHeight = p.iSpacing = 7;
    p.bVisible = 0;
}

const char *frameTitle(qvComponent c)
{
    const char *title = qvComponentOf(c).STitle;
    if (title != nullptr && title[0] != '\0') return title;
    const char *icon = qvFrameOf(c).SIconName;
    if (icon != nullptr && icon[0] != '\0') return icon;
    return c->object.name != nullptr ? c->object.name : "";
}

// Places each frame a step right of and below the last. If scaling leaves the numbers as they are,
// the first goes to 30, 40 and the next to 45, 65. Once the last position lies beyond a third of
// the screen in either direction, the cascade starts over.
void cascade(qvComponent c)
{
    int w = 0, h = 0;
    qvGetScreenSizeArch(&w, &h);
    if (cascadeX >= 0 && cascadeY >= 0 && cascadeX <= w / 3 && cascadeY <= h / 3) {
        cascadeX += qvScaleByDPIX(15);
        cascadeY += qvScaleByDPIY(25);
    } else {
        cascadeX = qvScaleByDPIX(30);
        cascadeY = qvScaleByDPIY(40);
    }
    qvComponentOf(c).x = cascadeX;
    qvComponentOf(c).y = cascadeY;
}

qvBool frameCreateArch(qvComponent c)
{
    qvFramePart &f = qvFrameOf(c);
    qvComponentPart &p = qvComponentOf(c);
    qvWinCreate spec = {};
    spec.kind = QV_WIN_TOPLEVEL;
    spec.id = p.component_id;
    // The geometry parameters are scaled already, unless scaling is off.
    spec.width = p.iWidth > 0 ? p.iWidth : qvScaleByDPIX(120);
    spec.height = p.iHeight > 0 ? p.iHeight : qvScaleByDPIY(90);
    spec.text = frameTitle(c);
    spec.frameType = static_cast<int>(f.eWindowType);
    // Types 2 and 3 ignore the options for these features: they are resizable and closable, with
    // no iconify, help or topmost setting.
    const bool plain = f.eWindowType != 2 && f.eWindowType != 3;
    spec.resizable = !plain || f.bResizable == 1;
    spec.iconifiable = plain && f.bIconfiable == 1;
    spec.helpButton = plain && f.bResizable != 1 && f.bIconfiable != 1 && f.bHelpButtonVisible == 1;
    spec.topMost = plain && f.bTopMost == 1;
    spec.closable = !plain || f.PSystemWindow != nullptr || f.eCloseStyle != 0;
    spec.embedIn = static_cast<qvWinHandle>(reinterpret_cast<uintptr_t>(f.PSystemWindow));
    if (f.PSystemWindow != nullptr) qvSetRealized(qvGetApplication());
    // Type 3 takes the whole screen from 0, 0. For other types 0, 0, which is also the parameters'
    // default, asks for a cascaded place.
    if (f.eWindowType == 3) {
        qvGetScreenSizeArch(&spec.width, &spec.height);
        p.current_width = spec.width;
        p.current_height = spec.height;
        p.x = p.y = 0;
    } else if (p.x == 0 && p.y == 0) {
        cascade(c);
    }
    spec.x = p.x;
    spec.y = p.y;
    const qvWinHandle hwnd = backend().create(spec);
    if (hwnd == 0) return 0;
    qvPrimitiveOf(c).hwnd = hwnd;
    qv::toolkit::registerHandle(c, hwnd);
    if (f.SIconName != nullptr && f.SIconName[0] != '\0') backend().setIcon(hwnd, f.SIconName);
    return 1;
}

qvBool frameCreate(qvComponent c)
{
    if (!qvComponentOf(c).bDisableInitialScaling) qvScaleComponentSize(c);
    if (!frameCreateArch(c)) return 0;
    if (qvComponentOf(c).FCallbackFunc != nullptr)
        qvAddCallback(c, QV_CLOSE_CALLBACK, reinterpret_cast<qvCallbackFunc>(qvComponentOf(c).FCallbackFunc),
                      qvComponentOf(c).PCallbackData);
    return 1;
}

bool newText(const char *now, const char *before)
{
    return now != nullptr && now[0] != '\0' && !qvStringEqual(now, before);
}

qvBool frameSetParams(qvComponent c)
{
    const qvWinHandle hwnd = qvPrimitiveOf(c).hwnd;
    // Without a native window there is nothing to update; frameCreateArch reads the parameters
    // itself.
    if (hwnd == 0) return 1;
    const auto *old = static_cast<const qvFrameRec *>(c->object.saved_copy);
    const qvFramePart &f = qvFrameOf(c);
    const bool system = f.PSystemWindow != nullptr;
    if (old == nullptr) return 1;
    if (!system && f.eCloseStyle != old->frame.eCloseStyle) backend().setClosable(hwnd, f.eCloseStyle != 0);
    if (!system && f.bTopMost != old->frame.bTopMost) backend().setTopMost(hwnd, f.bTopMost == 1);
    if (newText(qvComponentOf(c).STitle, old->component.STitle)) backend().setText(hwnd, qvComponentOf(c).STitle);
    else if (newText(f.SIconName, old->frame.SIconName)) backend().setText(hwnd, f.SIconName);
    return 1;
}

int frameDestroy(qvComponent c)
{
    // Enables the other windows again before this one is destroyed. It does nothing when c is not
    // the modal frame.
    qvReleaseModalFrame(c);
    qvFrameOf(c).property_set = 0;
    // The lookup starts at the primitive class, since one from the frame's own class would find
    // this function again and recurse.
    qvDestroyProc primitiveDestroy = qvNearestMethod(
        reinterpret_cast<qvComponentClass>(&qvPrimitiveClassRecord), &qvObjectClassPart::destroy);
    return primitiveDestroy(c);
}

void framePartFree(qvComponent c)
{
    if (modalFrame == c) modalFrame = nullptr;
}

// Follows qvGetNextWindow from frame around to frame, dialogs included. Enabling respects each
// window's sensitive flag, so a window that was made insensitive stays disabled after a modal
// popup ends.
void enableOthers(qvComponent frame, bool enable)
{
    for (qvComponent w = qvGetNextWindow(frame, 1); w != nullptr && w != frame; w = qvGetNextWindow(w, 1)) {
        if (!qvIsObjectCreated(w) || !qv::toolkit::isPrimitive(w) || qvPrimitiveOf(w).hwnd == 0) continue;
        backend().enable(qvPrimitiveOf(w).hwnd, enable && qvComponentOf(w).sensitive != 0);
    }
}

} // namespace

qvPrimitiveSubclassRec qvFrameClassRecord = {
    {"Frame", reinterpret_cast<qvComponentClass>(&qvPrimitiveClassRecord), sizeof(qvFrameRec),
     static_cast<int>(sizeof frameParams / sizeof frameParams[0]), frameParams, framePartInit, framePartFree, 0, nullptr,
     nullptr, frameCreate, frameDestroy, frameSetParams, nullptr},
    qvInheritedComponentPart(1, 1, 1),
    {nullptr},
    {nullptr},
};

qvComponent qvCreateFrameArg(const char *type_name, const char *name, const qvArg *args, int count)
{
    if (!qvIsInitialized()) {
        qvError(1, "qvInitialize should be called.\n");
        return nullptr;
    }
    return qvCreateComponentArg(reinterpret_cast<qvComponentClass>(&qvFrameClassRecord), type_name, name, nullptr, args, count);
}

qvBool qvIsFrame(qvComponent c)
{
    return qvIsComponentType(c, "Frame");
}

qvBool qvIsMainFrame(qvComponent c)
{
    return c != nullptr && qvStringEqual(c->object.type_name, "MainFrame");
}

qvBool qvFrameToolBarVisible(qvComponent c)
{
    if (!qvIsFrame(c)) return 0;
    qvComponent bar = qvFrameOf(c).tool_bar;
    return bar != nullptr && qvComponentOf(bar).bVisible == 1;
}

qvBool qvSetFileDropCallback(qvComponent frame, qvFileDropFunc func, void *data)
{
    if (!qvIsFrame(frame) || func == nullptr) return 0;
    return qvSetFileDropCallbackArch(frame, func, data);
}

// A null func turns drops off, which qvSetFileDropCallback does not let through. Replacing one
// function with another changes only the fields, as the window accepts drops already.
qvBool qvSetFileDropCallbackArch(qvComponent frame, qvFileDropFunc func, void *data)
{
    qvFramePart &f = qvFrameOf(frame);
    const qvWinHandle hwnd = qvPrimitiveOf(frame).hwnd;
    if (func != nullptr) {
        if (f.drop_func == nullptr) backend().setAcceptDrops(hwnd, true);
        f.drop_func = func;
        f.drop_data = data;
    } else {
        backend().setAcceptDrops(hwnd, false);
        f.drop_func = nullptr;
        f.drop_data = nullptr;
    }
    return 1;
}

// The first showing attaches the menu bar, adjusts the layout where needed and sets the default
// button; later ones restore the window and bring it to the front. For popup styles 1 and 2 the
// call blocks until the frame closes.
void qvPopupFrameArch(qvComponent frame)
{
    qvPrimitivePart &pp = qvPrimitiveOf(frame);
    qvFramePart &f = qvFrameOf(frame);
    qvWinBackendInterface &b = backend();
    if (pp.hwnd == 0) return;
    if (pp.shown) {
        b.show(pp.hwnd, QV_SW_RESTORE);
        b.setForeground(pp.hwnd);
    } else {
        if (f.menu_bar != nullptr) b.setMenuBar(pp.hwnd, qvPrimitiveOf(f.menu_bar).menu);
        b.show(pp.hwnd, QV_SW_SHOW);
        if (f.eWindowType == 2 || f.eWindowType == 3 || f.PSystemWindow != nullptr) qvAdjustComponentSize(frame);
        if (f.default_button != nullptr && qvIsObjectCreated(f.default_button))
            b.setDefaultButton(qvPrimitiveOf(f.default_button).hwnd, true);
        pp.shown = 1;
    }
    b.invalidate(pp.hwnd);
    if (f.bTaskTrayVisible == 1 && !f.tray_shown) qvShowTaskTrayArch(frame, 1);
    if (f.ePopupStyle != 1 && f.ePopupStyle != 2) return;
    const long id = qvComponentOf(frame).component_id;
    qvComponent previous = qvSetModalFrame(frame);
    // The id lookup comes first, because an event may destroy the frame and leave the pointer
    // invalid; its fields are read only if it is still found.
    while (qvGetComponentOfId(id) == frame && qvPrimitiveOf(frame).hwnd != 0 && b.isVisible(qvPrimitiveOf(frame).hwnd))
        qvProcessNextEvent(qvGetApplication());
    // Nested popups hand the modal role back: if A is modal when B pops up, A is previous here and
    // becomes modal again after B closes. A null previous leaves no frame modal.
    if (previous == nullptr || qvIsObjectCreated(previous)) qvSetModalFrame(previous);
}

void qvPopdownFrameArch(qvComponent frame)
{
    // Null ends modality whichever frame holds it, so the other windows are already being enabled
    // when this one hides.
    qvReleaseModalFrame(nullptr);
    const qvWinHandle hwnd = qvPrimitiveOf(frame).hwnd;
    if (hwnd != 0) backend().show(hwnd, QV_SW_HIDE);
}

qvComponent qvSetModalFrame(qvComponent frame)
{
    // Read before the release, which clears modalFrame. The release also has to precede
    // enableOthers below, since the new frame may itself be disabled by the earlier modal one.
    qvComponent previous = modalFrame;
    qvReleaseModalFrame(nullptr);
    if (frame != nullptr && qvIsObjectCreated(frame)) {
        enableOthers(frame, false);
        modalFrame = frame;
    }
    return previous;
}

// Null releases whatever frame is modal, while a given frame is released only if it is the modal
// one.
void qvReleaseModalFrame(qvComponent frame)
{
    if (modalFrame == nullptr || (frame != nullptr && frame != modalFrame)) return;
    qvComponent released = modalFrame;
    modalFrame = nullptr;
    enableOthers(released, true);
}

qvComponent qvGetModalFrame(void)
{
    return modalFrame;
}

qvBool qvShowTaskTrayArch(qvComponent frame, qvBool show)
{
    qvFramePart &f = qvFrameOf(frame);
    qvPrimitivePart &pp = qvPrimitiveOf(frame);
    if (!show) {
        if (f.tray_shown) backend().setTrayIcon(pp.hwnd, false, nullptr, nullptr);
        f.tray_shown = 0;
        return 1;
    }
    // A frame not shown before gets its first-time steps here while staying hidden. Setting shown
    // makes a later popup take the restore path.
    if (!pp.shown) {
        if (f.menu_bar != nullptr) backend().setMenuBar(pp.hwnd, qvPrimitiveOf(f.menu_bar).menu);
        backend().show(pp.hwnd, QV_SW_HIDE);
        if (f.eWindowType == 2 || f.eWindowType == 3) qvAdjustComponentSize(frame);
        pp.shown = 1;
    }
    const char *icon = f.STaskTrayIcon;
    if (icon == nullptr || icon[0] == '\0') {
        qvComponent application = qvGetApplication();
        icon = application != nullptr ? qvTopLevelOf(application).SIconName : nullptr;
    }
    const char *tip = f.STaskTrayTip;
    // The tip falls back to the description and then to the title, which is never null.
    if (tip == nullptr || tip[0] == '\0') tip = qvComponentOf(frame).SDescription;
    if (tip == nullptr || tip[0] == '\0') tip = qvGetComponentTitle(frame);
    // tray_shown is set only on success, so after a failed first attempt the next popup tries
    // again if bTaskTrayVisible is 1.
    if (!backend().setTrayIcon(pp.hwnd, true, icon != nullptr ? icon : "", tip)) return 0;
    f.tray_shown = 1;
    return 1;
}
