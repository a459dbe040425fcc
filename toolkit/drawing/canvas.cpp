/*
 * Draws a canvas into an off-screen bitmap and copies that bitmap to its window. Redraw runs the
 * drawing code again, while refresh only presents what is already drawn; both look up the nearest
 * class function, and plug-in canvases take a branch of their own. An exposure at an unchanged
 * size just refreshes, whereas a first exposure or a new size redraws. Drawing runs user code that
 * may destroy the canvas, so the handlers take the component id beforehand and check it before
 * touching the record again.
 */
#include <cstddef>
#include <cstring>

#include "base/qvDebug.h"
#include "toolkit/core/callback.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/drawing/qvPluginCanvas.h"
#include "toolkit/qvButton.h"
#include "toolkit/qvCanvas.h"

// The Canvas class: creation, exposure and resize handling, redraw and
// refresh.

using qv::toolkit::backend;

namespace {

// Adds the canvas part's offset to the field's, giving an offset from the start of the whole
// record.
#define CANVAS_FIELD(f) (offsetof(qvCanvasRec, canvas) + offsetof(qvCanvasPart, f))

const qvParamRec canvasParams[] = {
    {"bBorderOn", 5, CANVAS_FIELD(bBorderOn), "0"},
    {"bFocusable", 5, CANVAS_FIELD(bFocusable), "0"},
    {"bDrawBackground", 5, CANVAS_FIELD(bDrawBackground), "0"},
    {"bUseTabKey", 5, CANVAS_FIELD(bUseTabKey), "0"},
    {"bUseArrowKey", 5, CANVAS_FIELD(bUseArrowKey), "0"},
    {"FDrawFunc", 7, CANVAS_FIELD(FDrawFunc), nullptr},
    {"PDrawData", 7, CANVAS_FIELD(PDrawData), nullptr},
    {"bAcceptWheelEvent", 5, CANVAS_FIELD(bAcceptWheelEvent), "0"},
    {"bWheelTargetHorizontal", 7, CANVAS_FIELD(bWheelTargetHorizontal), "0"},
    {"bScrollLeftByWheelDown", 7, CANVAS_FIELD(bScrollLeftByWheelDown), "0"},
    {"bScrollHorizontal", 5, CANVAS_FIELD(bScrollHorizontal), "0"},
    {"iHorizontalValue", 7, CANVAS_FIELD(iHorizontalValue), "0"},
    {"iHorizontalMinimum", 7, CANVAS_FIELD(iHorizontalMinimum), "0"},
    {"iHorizontalMaximum", 7, CANVAS_FIELD(iHorizontalMaximum), "100"},
    {"iHorizontalPageSize", 7, CANVAS_FIELD(iHorizontalPageSize), "100"},
    {"iHorizontalIncrement", 7, CANVAS_FIELD(iHorizontalIncrement), "10"},
    {"iHorizontalPageIncrement", 7, CANVAS_FIELD(iHorizontalPageIncrement), "100"},
    {"iHorizontalWheelIncrement", 7, CANVAS_FIELD(iHorizontalWheelIncrement), "5"},
    {"dHorizontalContentFactor", 7, CANVAS_FIELD(dHorizontalContentFactor), "1.0"},
    {"bScrollVertical", 5, CANVAS_FIELD(bScrollVertical), "0"},
    {"iVerticalValue", 7, CANVAS_FIELD(iVerticalValue), "0"},
    {"iVerticalMinimum", 7, CANVAS_FIELD(iVerticalMinimum), "0"},
    {"iVerticalMaximum", 7, CANVAS_FIELD(iVerticalMaximum), "100"},
    {"iVerticalPageSize", 7, CANVAS_FIELD(iVerticalPageSize), "100"},
    {"iVerticalIncrement", 7, CANVAS_FIELD(iVerticalIncrement), "10"},
    {"iVerticalPageIncrement", 7, CANVAS_FIELD(iVerticalPageIncrement), "100"},
    {"iVerticalWheelIncrement", 7, CANVAS_FIELD(iVerticalWheelIncrement), "5"},
    {"dVerticalContentFactor", 7, CANVAS_FIELD(dVerticalContentFactor), "1.0"},
    {"eWheelSubstitutiveButton", 5, CANVAS_FIELD(eWheelSubstitutiveButton), "1"},
};

// Tells whether c still exists without reading through it. The id must have been saved before the
// call that might destroy the component.
bool alive(qvComponent c, long id)
{
    return qvGetComponentOfId(id) == c;
}

// exposed at 0 makes the first exposure take its own path, and the zero sizes stand until a
// drawing has been remembered.
void canvasPartInit(qvComponent c)
{
    qvComponentPart &p = qvComponentOf(c);
    p.eOrientation = 1;
    p.iMarginWidth = p.iMarginHeight = p.iSpacing = 7;
    qvCanvasPart &cv = qvCanvasOf(c);
    cv.last_width = cv.last_height = 0;
    cv.exposed = cv.refreshed = 0;
    cv.h_scroll_scale = cv.v_scroll_scale = 1;
}

// The client size read from the window.
void readClientSize(qvComponent c)
{
    // The -1 values discard the stored size, so that the call below has to obtain it afresh
    // instead of answering with the old one.
    qvComponentOf(c).client_width = qvComponentOf(c).client_height = -1;
    qvGetClientSize(c, nullptr, nullptr);
}

// Keeps the size last handled, which the next exposure compares with the new one to choose between
// refresh and redraw.
void remember(qvComponent c)
{
    qvCanvasOf(c).last_width = qvComponentOf(c).client_width;
    qvCanvasOf(c).last_height = qvComponentOf(c).client_height;
}

} // namespace

void qvProcessFirstExposure(qvComponent c)
{
    qvDebug(30, "qvProcessFirstExposure", "first exposure\n");
    // Set before drawing, so qvCanvasExposed already answers true for code that runs within the
    // first drawing.
    qvCanvasOf(c).exposed = 1;
    readClientSize(c);
    qvRedrawCanvas(c);
    qvDebug(30, "qvProcessFirstExposure", "done\n");
}

// Handles an exposure. If a canvas remembered at 300 by 200 is uncovered at that size, its bitmap
// is presented again; at 320 by 200 it is redrawn with the resize reason.
void qvExposeCanvasCB(qvComponent c, void *)
{
    qvDebug(30, "qvExposeCanvasCB", "canvas exposed\n");
    if (!qvIsObjectCreated(c)) return;
    const long id = qvComponentOf(c).component_id;
    qvCanvasPart &cv = qvCanvasOf(c);
    cv.refreshed = 0;
    if (cv.exposed) {
        readClientSize(c);
        if (qvComponentOf(c).client_width == cv.last_width && qvComponentOf(c).client_height == cv.last_height) {
            qvRefreshCanvas(c);
        } else {
            qvDebug(30, "qvExposeCanvasCB", "exposure (not first)\n");
            qvComponentOf(c).call_reason = QV_CR_RESIZE;
            qvRedrawCanvas(c);
        }
    } else {
        qvProcessFirstExposure(c);
    }
    // The drawing may have destroyed the canvas, in which case its sizes can no longer be written.
    if (alive(c, id)) remember(c);
}

// Redraws at the new size with QV_CR_RESIZE as the reason, then puts back the reason that was
// there before. If the canvas is gone after the drawing, neither the sizes nor the reason are
// written.
void qvResizeCanvasCB(qvComponent c)
{
    qvDebug(30, "qvResizeCanvasCB", "window resized\n");
    if (!qvIsObjectCreated(c)) return;
    const long id = qvComponentOf(c).component_id;
    qvCanvasOf(c).refreshed = 0;
    const int reason = qvComponentOf(c).call_reason;
    qvDebug(30, "qvResizeCanvasCB", "normal resize process\n");
    qvComponentOf(c).call_reason = QV_CR_RESIZE;
    readClientSize(c);
    // Comes after the new size is read and before the redraw, so the drawing code finds scroll
    // values that match the new size.
    qvUpdateScrollCanvasPageSize(c, 1.0, 1);
    qvRedrawCanvas(c);
    if (!alive(c, id)) return;
    remember(c);
    qvComponentOf(c).call_reason = reason;
}

// Resizes count once the canvas's window has been shown, also while it is
// hidden again.
void qvResizeCanvasForwarder(qvComponent c, void *)
{
    qvComponent window = qvComponentOf(c).window;
    // The order matters: shown is read through qvPrimitiveOf, which fits the window only once
    // isPrimitive has accepted it.
    if (window == nullptr || !qv::toolkit::isPrimitive(window) || qvPrimitiveOf(window).shown != 1) return;
    qvResizeCanvasCB(c);
}

namespace {

// Creates the native window, then its scroll bars, then the event callbacks. A zero window handle
// makes creation fail before anything is attached to it.
qvBool canvasCreate(qvComponent c)
{
    qvComponentPart &p = qvComponentOf(c);
    qvCanvasPart &cv = qvCanvasOf(c);
    // A general callback, when given, replaces FDrawFunc together with its data, so the function
    // and its data stay a pair.
    if (p.FCallbackFunc != nullptr) {
        cv.FDrawFunc = p.FCallbackFunc;
        cv.PDrawData = p.PCallbackData;
    }
    // Only the type named exactly Canvas has its position and current size set here; a derived
    // type keeps what it already has.
    if (strcmp(qv::toolkit::ownTypeName(c), "Canvas") == 0) {
        p.x = p.y = 0;
        p.current_width = p.iWidth;
        p.current_height = p.iHeight;
    }
    if (!p.bDisableInitialScaling) qvScaleComponentSize(c);
    unsigned style = 0;
    if (cv.bScrollVertical == 1) style |= QV_WS_SCROLL_V;
    if (cv.bScrollHorizontal == 1) style |= QV_WS_SCROLL_H;
    if (cv.bBorderOn == 1) style |= QV_WS_SUNKEN;
    if (cv.bFocusable == 1) style |= QV_WS_FOCUSABLE;
    const qvWinHandle hwnd = qvCreateNativeArch(c, QV_WIN_CANVAS, style, c->object.name != nullptr ? c->object.name : "");
    qvDebug(50, "qvCanvasCreateArch", "QvParentPrimitiveArch(component).hwnd = %ld, QvComponentPart(component).component_id = %ld\n",
            static_cast<long>(hwnd), p.component_id);
    if (hwnd == 0) return 0;
    qvDebug(50, "qvCanvasCreateArch", "call qvUpdateCanvasScrollBarArch\n");
    qvUpdateCanvasScrollBarArch(c);
    qvDebug(50, "qvCanvasCreateArch", "call qvAddCallback\n");
    // Added after the scroll bars are set up, so resizing caused by that set-up does not reach
    // these handlers.
    qvAddCallback(c, QV_RESIZE_CALLBACK, qvResizeCanvasForwarder, nullptr);
    qvAddCallback(c, QV_EXPOSE_CALLBACK, qvExposeCanvasCB, nullptr);
    return 1;
}

// A canvas placed at a new size in a shown frame reads its client size and
// draws again.
qvBool canvasSetSize(qvComponent c, int width, int height)
{
    // Answers 0 when the canvas is not created or the native move reports none. Outside a shown
    // frame nothing is drawn, as the exposure handler reads the size again when the canvas
    // appears.
    if (!qvIsObjectCreated(c) || qv::toolkit::moveNative(c, width, height) == qv::toolkit::NativeMove::none) return 0;
    if (qv::toolkit::shownInFrame(c)) {
        readClientSize(c);
        qvRedrawCanvas(c);
    }
    return 1;
}

// A wheel over a scrolling canvas scrolls it.
int canvasCallbackReason(qvComponent c)
{
    const int reason = qv::toolkit::primitiveCallbackReason(c);
    return reason == QV_CR_WHEEL && qvIsScrollCanvas(c) ? QV_CR_SCROLL : reason;
}

// Brings the scroll bars in line with the new parameters. It does not redraw, so a changed
// FDrawFunc shows at the next drawing.
qvBool canvasSetParams(qvComponent c)
{
    qvDebug(80, "qvCanvasSetParams", "h_content_factor = %f, v_content_factor = %f\n",
            qvCanvasOf(c).dHorizontalContentFactor, qvCanvasOf(c).dVerticalContentFactor);
    qvUpdateCanvasScrollBarArch(c);
    return 1;
}

// The nearest slot of the Canvas level, not looking above the class named
// "Canvas".
qvCanvasProc canvasSlot(qvComponent c, qvCanvasProc qvCanvasClassPart::*slot)
{
    // Walks from the object's class upwards, so a derived class's function wins. The slot is
    // tested before the name, which keeps Canvas's own functions in reach. The walk must end
    // there, since records above Canvas have no canvas part and the cast would read past their
    // end.
    for (qvComponentClass k = c->object.object_class; k != nullptr; k = k->object.superclass) {
        qvCanvasProc found = reinterpret_cast<qvCanvasClassRec *>(k)->canvas.*slot;
        if (found != nullptr) return found;
        if (k->object.class_name != nullptr && strcmp(k->object.class_name, "Canvas") == 0) break;
    }
    return nullptr;
}

// The first name up the parent chain that does not begin with an
// underscore.
const char *displayName(qvComponent c)
{
    // A canvas named _inner in a parent named Plot gives Plot. An empty name does not begin with
    // an underscore, so it is accepted and ends the search.
    for (qvComponent k = c; k != nullptr; k = qvComponentOf(k).parent) {
        const char *name = k->object.name;
        if (name != nullptr && name[0] != '_') return name;
    }
    return "";
}

// The sizes are zeroed first, so callers can print them after a failure. Both must be at least 1,
// as there is nothing to draw on otherwise. A null component answers false.
bool clientDrawable(qvComponent c, int *width, int *height)
{
    *width = *height = 0;
    if (!qvIsCanvas(c) || !qvGetClientSize(c, width, height)) return false;
    return *width >= 1 && *height >= 1;
}

} // namespace

// The last pair fills the refresh and redraw slots, in that order. They are the functions
// canvasSlot ends at when no derived class supplies its own.
qvCanvasClassRec qvCanvasClassRecord = {
    {"Canvas", reinterpret_cast<qvComponentClass>(&qvPrimitiveClassRecord), sizeof(qvCanvasRec),
     static_cast<int>(sizeof canvasParams / sizeof canvasParams[0]), canvasParams, canvasPartInit, nullptr, 0, nullptr,
     nullptr, canvasCreate, nullptr, canvasSetParams, nullptr},
    {1, 0, 1, nullptr, nullptr, canvasSetSize, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, canvasCallbackReason,
     nullptr, nullptr, nullptr},
    {nullptr},
    {qvCanvasRefresh, qvCanvasRedraw},
};

qvComponent qvCreateCanvasArg(qvComponent parent, const char *name, const qvArg *args, int count)
{
    return qvCreateWidgetArg(reinterpret_cast<qvComponentClass>(&qvCanvasClassRecord), "Canvas", parent, name, args, count);
}

qvBool qvIsCanvas(qvComponent c)
{
    return c != nullptr && qvIsComponentType(c, "Canvas");
}

qvBool qvIsScrollCanvas(qvComponent c)
{
    return qvIsCanvas(c) && (qvCanvasOf(c).bScrollHorizontal == 1 || qvCanvasOf(c).bScrollVertical == 1);
}

// Chooses how to redraw but does not draw for ordinary canvases itself; that is left to the class
// function, by default qvCanvasRedraw. It answers 0 when the client area is empty or no function
// is found.
qvBool qvRedrawCanvas(qvComponent c)
{
    if (c != nullptr && qvIsComponentType(c, "PluginCanvas")) {
        // One drawing cycle through the plug-in, then its refresh.
        if (!qvStartDrawing(c, displayName(c))) {
            qvDebug(30, "qvRedrawCanvas", "qvStartDrawing failed\n");
            return 0;
        }
        qvEndDrawing(c);
        return qvRefreshCanvas(c);
    }
    int width, height;
    if (!clientDrawable(c, &width, &height)) {
        qvDebug(30, "qvRedrawCanvas", "failed: client size is 0\n");
        return 0;
    }
    qvCanvasProc redraw = canvasSlot(c, &qvCanvasClassPart::redraw);
    if (redraw == nullptr) {
        qvDebug(30, "qvRedrawCanvas", "failed: no redraw function\n");
        return 0;
    }
    qvDebug(30, "qvRedrawCanvas", "call canvas_class->canvas.redraw\n");
    return redraw(c);
}

// Presents existing contents without running the drawing code, either through the plug-in or
// through the class function.
qvBool qvRefreshCanvas(qvComponent c)
{
    if (qvIsPluginCanvas(c)) {
        qvDrawingPluginRec *rec = qvGetPluginCanvasRec(c);
        // A plug-in without a refresh function counts as done, and this is decided before asking
        // whether the canvas is drawable.
        if (rec == nullptr || rec->refresh == nullptr) return 1;
        if (!qvIsPluginCanvasDrawable(c)) return 0;
        return rec->refresh(qvPluginCanvasOf(c).plugin->instance) ? 1 : 0;
    }
    int width, height;
    if (!clientDrawable(c, &width, &height)) {
        qvDebug(50, "qvRefreshCanvas", "not drawable: %s: width = %d, height = %d\n", qvGetComponentName(c), width, height);
        return 0;
    }
    qvCanvasProc refresh = canvasSlot(c, &qvCanvasClassPart::refresh);
    if (refresh == nullptr) return 0;
    qvDebug(50, "qvRefreshCanvas", "call class refresh function\n");
    return refresh(c);
}

// The default redraw: prepares a bitmap of the client size, runs the drawing, then presents the
// result. It answers 1 once the drawing has finished with the canvas alive, whatever the refresh
// returns.
qvBool qvCanvasRedraw(qvComponent c)
{
    int width, height;
    if (!clientDrawable(c, &width, &height)) return 0;
    if (!qvUpdateCompatibleBitmapWin(c, width, height)) return 0;
    const long id = qvComponentOf(c).component_id;
    // Cleared before the drawing so that the test afterwards speaks of this drawing alone.
    qvCanvasOf(c).refreshed = 0;
    qvDebug(30, "qvCanvasRedraw", "before qvDrawImage\n");
    qvDrawImage(c);
    // The drawing may have destroyed the canvas, or its window.
    if (!alive(c, id)) return 0;
    qvDebug(30, "qvCanvasRedraw", "after qvDrawImage: refreshed = %d\n", qvCanvasOf(c).refreshed);
    // Drawing code may have refreshed the canvas itself, which sets the flag in qvCanvasRefresh;
    // presenting a second time is then skipped.
    if (!qvCanvasOf(c).refreshed) qvRefreshCanvas(c);
    return 1;
}

qvBool qvCanvasRefresh(qvComponent c)
{
    qvPrimitivePart &pp = qvPrimitiveOf(c);
    // There is nothing to present before a redraw has made the bitmap, and nowhere to present it
    // without a native window.
    if (!qvIsObjectCreated(c) || pp.bitmap == nullptr || pp.hwnd == 0) return 0;
    // Marks that a refresh was reached, not that it succeeded: it is set before the surface is
    // presented.
    qvCanvasOf(c).refreshed = 1;
    qvDebug(50, "qvCanvasRefresh", "call qvRefreshCanvasArch: %s\n", qvGetComponentName(c));
    int width = 0, height = 0;
    qvGetClientSize(c, &width, &height);
    qvDebug(50, "qvRefreshCanvasArch", "message = %x, width = %d, height = %d\n", pp.message, width, height);
    return backend().presentSurface(pp.hwnd, qvDrawSurfaceCairo(static_cast<qvDrawSurface *>(pp.bitmap))) ? 1 : 0;
}

qvBool qvCanvasExposed(qvComponent c)
{
    return qvIsCanvas(c) && qvCanvasOf(c).exposed;
}
