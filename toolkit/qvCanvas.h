#ifndef QV_TOOLKIT_CANVAS_H
#define QV_TOOLKIT_CANVAS_H

#include "platform/draw/qvDrawContext.h"
#include "toolkit/qvComponent.h"

// Canvases: a window backed by an off-screen image, with a draw function and
// draw callbacks that paint into the image, a refresh that shows it,
// optional scroll bars and a zoom model of per-axis content factors (screen
// pixels per content unit).

typedef struct {
    int bBorderOn;
    int bFocusable;
    int bDrawBackground;
    int bUseTabKey;
    int bUseArrowKey;
    qvFunction FDrawFunc;
    void *PDrawData;
    int bAcceptWheelEvent;
    int bWheelTargetHorizontal;
    int bScrollLeftByWheelDown;
    int bScrollHorizontal;
    int iHorizontalValue;
    int iHorizontalMinimum;
    int iHorizontalMaximum;
    int iHorizontalPageSize;
    int iHorizontalIncrement;
    int iHorizontalPageIncrement;
    int iHorizontalWheelIncrement;
    double dHorizontalContentFactor;
    int bScrollVertical;
    int iVerticalValue;
    int iVerticalMinimum;
    int iVerticalMaximum;
    int iVerticalPageSize;
    int iVerticalIncrement;
    int iVerticalPageIncrement;
    int iVerticalWheelIncrement;
    double dVerticalContentFactor;
    long eWheelSubstitutiveButton;
    // The client size at the last exposure or resize, the exposed-once and
    // refreshed flags, and each axis's scroll scale (value / scale = native
    // position).
    int last_width;
    int last_height;
    int exposed;
    int refreshed;
    long h_scroll_scale;
    long v_scroll_scale;
} qvCanvasPart;

typedef struct {
    qvObjectPart object;
    qvComponentPart component;
    qvPrimitivePart primitive;
    qvCanvasPart canvas;
} qvCanvasRec;

typedef qvBool (*qvCanvasProc)(qvComponent canvas);
// The Canvas level of a class record: how a canvas (or a subclass) redraws
// into its image and shows it.
typedef struct {
    qvCanvasProc refresh;
    qvCanvasProc redraw;
} qvCanvasClassPart;

typedef struct {
    qvObjectClassPart object;
    qvComponentClassPart component;
    qvReservedClassPart primitive;
    qvCanvasClassPart canvas;
} qvCanvasClassRec;

extern qvCanvasClassRec qvCanvasClassRecord;

inline qvCanvasPart &qvCanvasOf(qvComponent c)
{
    return reinterpret_cast<qvCanvasRec *>(c)->canvas;
}

qvComponent qvCreateCanvasArg(qvComponent parent, const char *name, const qvArg *args, int count);
template <typename... Pairs>
qvComponent qvCreateCanvas(qvComponent parent, const char *name, Pairs... pairs)
{
    qvArg args[QV_MAX_PARAM_ARGS] = {};
    const int count = qvCollectArgs(args, pairs...);
    return qvCreateCanvasArg(parent, name, args, count);
}

qvBool qvIsCanvas(qvComponent component);
qvBool qvIsScrollCanvas(qvComponent component);
// Whether the canvas has had its first exposure.
qvBool qvCanvasExposed(qvComponent component);

// Paints into the off-screen image and shows it; false (nothing changed) for
// an empty client area, a component that is not a canvas, an image that
// cannot be made, or a canvas that its own drawing destroyed.
qvBool qvRedrawCanvas(qvComponent canvas);
qvBool qvRefreshCanvas(qvComponent canvas);
qvBool qvCanvasRedraw(qvComponent canvas);
qvBool qvCanvasRefresh(qvComponent canvas);
qvBool qvEmitDrawCallback(qvComponent canvas);
// The canvas's own handlers: exposure (registered for painting), the resize
// forwarder (registered for resizes; it handles them once the canvas's
// window has been shown) and what they run.
void qvExposeCanvasCB(qvComponent canvas, void *data);
void qvResizeCanvasForwarder(qvComponent canvas, void *data);
void qvResizeCanvasCB(qvComponent canvas);
void qvProcessFirstExposure(qvComponent canvas);

// The zoom model. A relative or content factor that is 0, negative or not
// finite is refused (false, nothing changed).
double qvZoomScrollCanvasPageSize(int *page, int *value, int minimum, int maximum, int extent, double factor,
                                  double relative, qvBool limit);
qvBool qvUpdateScrollCanvasPageSize(qvComponent canvas, double relative, qvBool limit);
qvBool qvZoomScrollCanvasLimit(qvComponent canvas, double relative);
void qvScrollCanvasValue(int *value, double factor, int minimum, int maximum, int page_size, int increment);
// 1, or the maximum / 32768 rounded up from a maximum of 32768.
long qvCanvasScrollScale(int maximum);
void qvUpdateCanvasScrollBarArch(qvComponent canvas);
// A canvas's scroll message: true when it changed nothing (consumed);
// otherwise the value moved and the canvas redrew with the scroll reason.
qvBool qvCanvasScrollMessage(qvComponent canvas, unsigned message, intptr_t p1);
// A wheel message over a canvas: scrolls (posting a scroll message), zooms
// with the control key, or stands in page keys for a canvas without wheel
// events. QV_CANVAS_WHEEL_CONSUMED, QV_CANVAS_WHEEL_PASSED (the window's
// default handling), or the flag to dispatch with.
#define QV_CANVAS_WHEEL_CONSUMED (-1)
#define QV_CANVAS_WHEEL_PASSED (-2)
int qvCanvasWheelMessage(qvComponent canvas, unsigned message, intptr_t p1);

// The off-screen image of a canvas-like component at a size (kept when the
// size is unchanged); false when it cannot be made.
qvBool qvUpdateCompatibleBitmapWin(qvComponent component, int width, int height);
// The drawing step of canvas-like components: the background when asked
// for, then the draw function and draw callbacks.
void qvDrawImage(qvComponent component);
// Renews the off-screen image at a new positive size, then draws it.
qvBool qvRedrawImage(qvComponent component, int width, int height);
// The off-screen image and its device context, or null.
qvDrawSurface *qvGetCanvasSurface(qvComponent component);
qvDrawContext *qvGetCanvasDrawContext(qvComponent component);

// The cursor shape (QV_CURSOR_) shown while the pointer is over a canvas;
// QV_CURSOR_DEFAULT gives the window's own back. False for a component that
// is not a live canvas or an unknown shape (nothing changed).
qvBool qvSetCanvasCursor(qvComponent canvas, int cursor);
int qvGetCanvasCursor(qvComponent canvas);

// Drawing cycles: on a plain canvas a redraw; on a plug-in canvas a
// document through its plug-in.
int qvStartDrawing(qvComponent component, const char *document_name);
int qvEndDrawing(qvComponent component);

#endif
