/*
 * Draws shapes and text, and measures text, on two kinds of canvas through one set of calls. Each
 * call has targetOf check its handles and fill a Target, then branches on Target::rec: when set,
 * the call goes to a slot of the plug-in's record; when null, to the matching Win routine on the
 * device context. Fill and draw variants share a helper that takes a flag. No state is kept
 * between calls.
 */
#include <vector>

#include "toolkit/drawing/qvDrawRoutines.h"
#include "toolkit/drawing/qvDrawing.h"
#include "toolkit/drawing/qvGraphics.h"
#include "toolkit/drawing/qvPluginCanvas.h"
#include "toolkit/qvCanvas.h"

// The program's drawing calls: the GDI-shaped routines on a canvas's
// off-screen context, or the slots of a plug-in canvas's plug-in.

namespace {

// Where a call draws: a device context, or a plug-in record and instance.
struct Target {
    // Null for a plug-in canvas. Once targetOf has answered true, exactly one of dc and rec is
    // set, so callers test rec alone to pick the route.
    qvDrawContext *dc = nullptr;
    qvDrawingPluginRec *rec = nullptr;
    void *instance = nullptr;
};

// Resolves the handles into t, or answers false when one is of the wrong kind or there is nothing
// to draw on. The t passed in must hold its default nulls, since each route leaves the other's
// fields alone.
bool targetOf(qvComponent canvas, qvComponent graphics, Target *t)
{
    if (!qvIsGraphics(graphics)) return false;
    if (qvIsPluginCanvas(canvas)) {
        t->rec = qvGetPluginCanvasRec(canvas);
        if (t->rec == nullptr) return false;
        t->instance = qvPluginCanvasOf(canvas).plugin->instance;
        return true;
    }
    if (!qvIsCanvas(canvas)) return false;
    t->dc = qvGetCanvasDrawContext(canvas);
    return t->dc != nullptr;
}

// Calls a slot chosen by member pointer, so one helper serves slots of different signatures. A
// slot the plug-in left null counts as a failed draw, and whatever non-zero value a slot returns
// becomes 1.
template <typename Slot, typename... Args>
qvBool callSlot(const Target &t, Slot slot, Args... args)
{
    if (t.rec->*slot == nullptr) return 0;
    return (t.rec->*slot)(t.instance, args...) ? 1 : 0;
}

qvBool rectangle(qvComponent canvas, qvComponent graphics, bool fill, long x, long y, long width, long height)
{
    Target t;
    if (!targetOf(canvas, graphics, &t)) return 0;
    if (t.rec != nullptr)
        return callSlot(t, fill ? &qvDrawingPluginRec::fill_rectangle : &qvDrawingPluginRec::draw_rectangle,
                        static_cast<void *>(graphics), x, y, width, height);
    qvDrawRectangleWin(t.dc, graphics, fill, nullptr, nullptr, x, y, width, height);
    return 1;
}

qvBool arc(qvComponent canvas, qvComponent graphics, bool fill, long x, long y, long width, long height, double start,
           double extent)
{
    Target t;
    if (!targetOf(canvas, graphics, &t)) return 0;
    if (t.rec != nullptr)
        return callSlot(t, fill ? &qvDrawingPluginRec::fill_arc : &qvDrawingPluginRec::draw_arc,
                        static_cast<void *>(graphics), x, y, width, height, start, extent);
    qvDrawArcWin(t.dc, graphics, fill, nullptr, nullptr, x, y, width, height, start, extent);
    return 1;
}

qvBool polygon(qvComponent canvas, qvComponent graphics, bool fill, const long *points, int count)
{
    Target t;
    // count is the number of points, so points must hold 2 * count longs. Zero and negative counts
    // stop here, before the conversions to size_t below.
    if (!targetOf(canvas, graphics, &t) || points == nullptr || count < 1) return 0;
    if (t.rec != nullptr) {
        auto slot = fill ? &qvDrawingPluginRec::fill_polygon : &qvDrawingPluginRec::draw_polygon;
        if (t.rec->*slot == nullptr) return 0;
        // A plug-in with polygon instances gets the shape as a handle. The handle is not released
        // after the draw: it stays on the record's polygon list until the plug-in's last user
        // goes.
        if (t.rec->init_polygon_instance != nullptr) {
            void *instance = qvDefinePluginCanvasPolygon(canvas, points, count);
            return instance != nullptr && (t.rec->*slot)(t.instance, graphics, instance) ? 1 : 0;
        }
        // The caller's points are const and the list's are not, so they are copied; 3 points copy
        // 6 longs. The copy goes on return, so the list is valid for the length of the slot's
        // call.
        std::vector<long> copy(points, points + 2 * static_cast<size_t>(count));
        qvDrawingPointList list = {copy.data(), nullptr, count};
        return (t.rec->*slot)(t.instance, graphics, &list) ? 1 : 0;
    }
    std::vector<qvDCPoint> pts(static_cast<size_t>(count));
    // Flat pairs become points: i = 1 reads points[2] as x and points[3] as y, each narrowed from
    // long to int.
    for (int i = 0; i < count; i++)
        pts[i] = {static_cast<int>(points[2 * i]), static_cast<int>(points[2 * i + 1])};
    return qvDrawPolygonWin(t.dc, graphics, fill, nullptr, nullptr, pts.data(), count);
}

} // namespace

qvBool qvFillRectangle(qvComponent canvas, qvComponent graphics, long x, long y, long width, long height)
{
    return rectangle(canvas, graphics, true, x, y, width, height);
}

qvBool qvDrawRectangle(qvComponent canvas, qvComponent graphics, long x, long y, long width, long height)
{
    return rectangle(canvas, graphics, false, x, y, width, height);
}

qvBool qvFillArc(qvComponent canvas, qvComponent graphics, long x, long y, long width, long height, double start,
                 double extent)
{
    return arc(canvas, graphics, true, x, y, width, height, start, extent);
}

qvBool qvDrawArc(qvComponent canvas, qvComponent graphics, long x, long y, long width, long height, double start,
                 double extent)
{
    return arc(canvas, graphics, false, x, y, width, height, start, extent);
}

qvBool qvDrawLine(qvComponent canvas, qvComponent graphics, long x1, long y1, long x2, long y2)
{
    Target t;
    if (!targetOf(canvas, graphics, &t)) return 0;
    if (t.rec != nullptr) return callSlot(t, &qvDrawingPluginRec::draw_line, static_cast<void *>(graphics), x1, y1, x2, y2);
    qvDrawLineWin(t.dc, graphics, x1, y1, x2, y2);
    return 1;
}

qvBool qvDrawPoint(qvComponent canvas, qvComponent graphics, long x, long y)
{
    Target t;
    if (!targetOf(canvas, graphics, &t)) return 0;
    if (t.rec != nullptr) return callSlot(t, &qvDrawingPluginRec::draw_point, static_cast<void *>(graphics), x, y);
    qvDrawPointWin(t.dc, graphics, x, y);
    return 1;
}

qvBool qvFillPolygon(qvComponent canvas, qvComponent graphics, const long *points, int count)
{
    return polygon(canvas, graphics, true, points, count);
}

qvBool qvDrawPolygon(qvComponent canvas, qvComponent graphics, const long *points, int count)
{
    return polygon(canvas, graphics, false, points, count);
}

qvBool qvDrawString(qvComponent canvas, qvComponent graphics, long x, long y, const char *text)
{
    Target t;
    if (!targetOf(canvas, graphics, &t) || text == nullptr) return 0;
    if (t.rec != nullptr) return callSlot(t, &qvDrawingPluginRec::draw_string, static_cast<void *>(graphics), x, y, text);
    qvDrawStringWin(t.dc, graphics, x, y, text);
    return 1;
}

qvBool qvGetStringExtent(qvComponent canvas, qvComponent graphics, const char *text, int *left, int *top, int *width,
                         int *height, int *advance)
{
    Target t;
    if (!targetOf(canvas, graphics, &t) || text == nullptr) return 0;
    if (t.rec != nullptr) {
        // The slot writes longs while callers take ints, so the results land in locals first. If
        // the slot fails, the caller's outputs stay untouched; on success a null output pointer is
        // skipped.
        long l = 0, tp = 0, w = 0, h = 0, a = 0;
        if (!callSlot(t, &qvDrawingPluginRec::get_string_extent, static_cast<void *>(graphics), text, &l, &tp, &w, &h, &a))
            return 0;
        if (left != nullptr) *left = static_cast<int>(l);
        if (top != nullptr) *top = static_cast<int>(tp);
        if (width != nullptr) *width = static_cast<int>(w);
        if (height != nullptr) *height = static_cast<int>(h);
        if (advance != nullptr) *advance = static_cast<int>(a);
        return 1;
    }
    qvGetStringExtentWin(t.dc, graphics, text, left, top, width, height, advance);
    return 1;
}
