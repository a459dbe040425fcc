/*
 * Gives a component an off-screen surface with a drawing context on it, and paints into that
 * surface. A redraw first fits the surface to the new size, then fills the background, runs the
 * component's draw function and after it the matching callbacks held by its window; an image is
 * then shown again. Draw functions and callbacks may destroy the component, so its id is taken
 * beforehand and checked before the component is used again.
 */
#include "base/qvDebug.h"
#include "toolkit/core/callback.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/drawing/qvGraphics.h"
#include "toolkit/drawing/qvImage.h"
#include "toolkit/qvCanvas.h"

// The off-screen image of canvas-like components and the drawing step they
// share: background, draw function, draw callbacks.

namespace {

// The pointer alone cannot tell whether the component still exists, so its id must still lead to
// the same pointer.
bool alive(qvComponent c, long id)
{
    return qvGetComponentOfId(id) == c;
}

// The canvas's own handlers, which the draw-callback search passes over.
bool ownHandler(const qvCallbackEntry &e)
{
    // Counting these would report a draw callback on a canvas that has only its own handlers.
    return e.call_func == qvExposeCanvasCB || e.call_func == qvResizeCanvasForwarder;
}

} // namespace

qvBool qvUpdateCompatibleBitmapWin(qvComponent c, int width, int height)
{
    if (c == nullptr || !qv::toolkit::isPrimitive(c)) return 0;
    qvPrimitivePart &p = qvPrimitiveOf(c);
    auto *surface = static_cast<qvDrawSurface *>(p.bitmap);
    // A width or height below 1 creates nothing; the result then tells whether an earlier context
    // exists.
    if (width >= 1 && height >= 1 &&
        (surface == nullptr || qvDrawSurfaceWidth(surface) != width || qvDrawSurfaceHeight(surface) != height)) {
        // The new surface is made before the old one is freed, so a failure leaves the old picture
        // and context in place.
        qvDrawSurface *made = qvCreateDrawSurface(width, height);
        qvDebug(50, "qvUpdateCompatibleBitmapWin", "CreateCompatibleBitmap done: %s\n", made != nullptr ? "ok" : "failed");
        if (made == nullptr) return 0;
        // The context goes before the surface it draws on.
        qvFreeDrawContext(static_cast<qvDrawContext *>(p.memory_dc));
        qvFreeDrawSurface(surface);
        p.bitmap = made;
        p.memory_dc = qvCreateDrawContext(made);
        qvDebug(50, "qvUpdateCompatibleBitmapWin", "SelectObject done: %s\n", p.memory_dc != nullptr ? "ok" : "failed");
    }
    return p.memory_dc != nullptr;
}

// Tells whether anything was called. The draw function runs first, then the callbacks in table
// order.
qvBool qvEmitDrawCallback(qvComponent c)
{
    if (c == nullptr || !qv::toolkit::isPrimitive(c)) return 0;
    const long id = qvComponentOf(c).component_id;
    qvBool called = 0;
    // A canvas keeps its draw function among its parameters, other
    // components in their Primitive part.
    const qvFunction draw = qvIsCanvas(c) ? qvCanvasOf(c).FDrawFunc : qvPrimitiveOf(c).draw_func;
    void *data = qvIsCanvas(c) ? qvCanvasOf(c).PDrawData : qvPrimitiveOf(c).draw_data;
    if (draw != nullptr) {
        qvDebug(30, "qvEmitDrawCallback", "call draw_func\n");
        reinterpret_cast<qvCallbackFunc>(draw)(c, data);
        called = 1;
        // The component is gone, so not even its window may be read.
        if (!alive(c, id)) return called;
    }
    // During a resize the callbacks registered for the size message run; for any other reason,
    // those for painting.
    const unsigned message = qvComponentOf(c).call_reason == QV_CR_RESIZE ? QV_WM_SIZE : QV_WM_PAINT;
    qvComponent w = qvComponentOf(c).window;
    if (w == nullptr || !qv::toolkit::isPrimitive(w)) return called;
    // The table belongs to the window, so the loop must also end if a callback destroys the
    // window.
    const long wid = qvComponentOf(w).component_id;
    // The table is read afresh for each entry: a callback may grow it or
    // destroy the canvas.
    long k = 0;
    for (; k < qvPrimitiveOf(w).num_callback; k++) {
        // A copy, because a callback that grows the table may move the entries while this one is
        // in use.
        const qvCallbackEntry e = qvPrimitiveOf(w).callbacks[k];
        // Comparing the id as well skips entries left by an earlier component at the same address.
        if (e.component != c || e.component_id != id || e.message != message || e.call_func == nullptr) continue;
        if (ownHandler(e)) continue;
        qvDebug(30, "qvEmitDrawCallback", "k = %ld, function found\n", k);
        e.call_func(c, e.data);
        called = 1;
        if (!alive(c, id) || !alive(w, wid)) return called;
    }
    qvDebug(30, "qvEmitDrawCallback", "qvFindDrawCallback not found: k = %ld\n", k);
    return called;
}

namespace {

// An Image showing a file: its picture is the loaded one.
bool showsFile(qvComponent c)
{
    return qvIsImage(c) && qvComponentOf(c).SDescription != nullptr && qvComponentOf(c).SDescription[0] != '\0';
}

} // namespace

void qvDrawImage(qvComponent c)
{
    if (c == nullptr || !qv::toolkit::isPrimitive(c)) return;
    auto *dc = static_cast<qvDrawContext *>(qvPrimitiveOf(c).memory_dc);
    // A background would wipe out the picture loaded from the file.
    const bool background = (!qvIsCanvas(c) || qvCanvasOf(c).bDrawBackground == 1) && !showsFile(c);
    if (background && dc != nullptr) {
        // The button face over the whole client area, from (-1, -1).
        unsigned long face = 0xF0F0F0;
        qvGetSystemColorPixel(0, &face);
        const qvDrawPen none = {QV_PEN_NULL, 1, 0};
        const qvDrawBrush brush = {0, face};
        const qvDrawPen pen = qvSelectPen(dc, &none);
        const qvDrawBrush old = qvSelectBrush(dc, &brush);
        const int rop = qvSetRop(dc, QV_ROP_COPY);
        const qvDrawSurface *s = qvDrawContextSurface(dc);
        // Reaches one pixel past each side so the edges are covered although no outline is drawn:
        // a surface of 100 by 50 is filled from (-1, -1) to (101, 51).
        qvDrawRect(dc, -1, -1, qvDrawSurfaceWidth(s) + 1, qvDrawSurfaceHeight(s) + 1);
        qvSetRop(dc, rop);
        qvSelectBrush(dc, &old);
        qvSelectPen(dc, &pen);
    }
    // Runs even without a context or a background, so the draw function must cope with a missing
    // context.
    qvEmitDrawCallback(c);
}

qvBool qvRedrawImage(qvComponent c, int width, int height)
{
    if (c == nullptr || !qv::toolkit::isPrimitive(c) || !qvIsObjectCreated(c)) return 0;
    qvComponentPart &p = qvComponentOf(c);
    // Passing zero for both sizes asks for a redraw at the present size.
    if ((width > 0 && width != p.client_width) || (height > 0 && height != p.client_height)) {
        p.client_width = width;
        p.client_height = height;
        if (!showsFile(c) && !qvUpdateCompatibleBitmapWin(c, width, height)) return 0;
    }
    if (qvPrimitiveOf(c).memory_dc == nullptr) return 0;
    // Taken before drawing, since the component may not survive it.
    const long id = p.component_id;
    qvDrawImage(c);
    // The picture changed: shown again.
    if (qvIsImage(c) && alive(c, id)) qvShowImageArch(c, p.bVisible == 1);
    return 1;
}

// The component keeps ownership. The surface is freed when a new size replaces it, so callers
// should fetch it again after a resize; it is null until one has been made.
qvDrawSurface *qvGetCanvasSurface(qvComponent c)
{
    if (c == nullptr || !qv::toolkit::isPrimitive(c)) return nullptr;
    return static_cast<qvDrawSurface *>(qvPrimitiveOf(c).bitmap);
}

// Replaced together with the surface, so it must not be kept across a resize either.
qvDrawContext *qvGetCanvasDrawContext(qvComponent c)
{
    if (c == nullptr || !qv::toolkit::isPrimitive(c)) return nullptr;
    return static_cast<qvDrawContext *>(qvPrimitiveOf(c).memory_dc);
}
