/*
 * Draws rectangles, ellipses, arcs, pies, lines, single pixels and polygons on a context's
 * surface. A call on a recording context is handed to the recorder before any mapping; otherwise
 * logical coordinates are mapped to device units, the inside is filled with the brush, and the
 * pen's outline goes on top. One-pixel straight lines are walked step by step in thinLine, while
 * fills, curves and wider pens are cairo paths painted through paintShape. The context carries the
 * shared state: pen, brush, raster mode and the current point, which qvMoveTo sets and qvLineTo
 * reads and moves on.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/draw/drawInternal.h"
#include "platform/draw/emfRecorder.h"

// Rectangles, ellipses, arcs and pies, lines, pixels and polygons.

using namespace qv::draw;

namespace {

// Far beyond any surface, yet small enough that sums and products of two
// coordinates stay exact in 64 bits and in doubles.
constexpr int64_t farLimit = int64_t(1) << 40;

int64_t far(int64_t v)
{
    return std::clamp(v, -farLimit, farLimit);
}

// A style outside solid .. dash-dot-dot counts as no pen, so an unknown number draws no outline,
// just as QV_PEN_NULL does.
bool penVisible(const qvDrawContext *dc)
{
    return dc->pen.style >= QV_PEN_SOLID && dc->pen.style <= QV_PEN_DASHDOTDOT;
}

int penWidth(const qvDrawContext *dc)
{
    return std::max(dc->pen.width, 1);
}

// The lengths alternate on and off, starting with on, and repeat. With lengths 3, 1 position 7
// wraps to 3, passes the first run and falls in the second, so it is off. Positions must not be
// negative, since % would keep the sign.
bool patternOn(const qvDrawPen &pen, int64_t position)
{
    const int *lengths = nullptr;
    const int n = dashPattern(pen.style, &lengths);
    // No lengths means an unbroken line.
    if (n == 0) return true;
    int total = 0;
    for (int i = 0; i < n; i++) total += lengths[i];
    int64_t p = position % total;
    for (int i = 0; i < n; i++) {
        if (p < lengths[i]) return i % 2 == 0;
        p -= lengths[i];
    }
    return true;
}

// The steps k of a line's major axis whose coordinate a + k·s (s ±1) lies in
// [low, high]; empty when first > last.
void stepRange(int64_t a, int s, int64_t n, double low, double high, int64_t *first, int64_t *last)
{
    // Going down (s = -1) the coordinate is a - k, so the high bound gives the first step: a = 10
    // and the range 0 .. 7 give k = 3 .. 10. The results only narrow the range the caller already
    // holds in first and last.
    double k0 = s > 0 ? low - static_cast<double>(a) : static_cast<double>(a) - high;
    double k1 = s > 0 ? high - static_cast<double>(a) : static_cast<double>(a) - low;
    *first = std::max<int64_t>(*first, static_cast<int64_t>(std::max(0.0, std::ceil(k0))));
    *last = std::min<int64_t>(*last, static_cast<int64_t>(std::min(static_cast<double>(n), std::floor(k1))));
}

// Liang-Barsky: the part of a segment inside a box, in parameters t0 .. t1.
bool clipSegment(double x0, double y0, double x1, double y1, double lo_x, double lo_y, double hi_x, double hi_y,
                 double *t0, double *t1)
{
    *t0 = 0.0;
    *t1 = 1.0;
    // The sides in order: left, right, top, bottom. A negative p means the segment enters across
    // that side and raises t0; a positive one means it leaves and lowers t1. For x from -10 to 10
    // and a box 0 .. 5, left gives -10 / -20 = 0.5 and right 15 / 20 = 0.75.
    const double p[4] = {-(x1 - x0), x1 - x0, -(y1 - y0), y1 - y0};
    const double q[4] = {x0 - lo_x, hi_x - x0, y0 - lo_y, hi_y - y0};
    for (int i = 0; i < 4; i++) {
        // Parallel to this side: dividing is impossible, and the segment is either wholly outside
        // it or not limited by it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) *t0 = std::max(*t0, t);
        else *t1 = std::min(*t1, t);
    }
    return *t0 <= *t1;
}

void strokeWide(qvDrawContext *dc, double x0, double y0, double x1, double y1)
{
    const int w = penWidth(dc);
    // The line is cut this far outside the surface, more than half the pen's width, so the ends
    // made by the cut leave no ink on the surface, and cairo gets small coordinates however long
    // the line is.
    const double margin = w + 2.0;
    double t0, t1;
    if (!clipSegment(x0, y0, x1, y1, -margin, -margin, dc->surface->width + margin, dc->surface->height + margin, &t0, &t1))
        return;
    const double ax = x0 + (x1 - x0) * t0, ay = y0 + (y1 - y0) * t0;
    const double bx = x0 + (x1 - x0) * t1, by = y0 + (y1 - y0) * t1;
    const qvDrawPen pen = dc->pen;
    paintShape(dc, boxOnSurface(dc, 0, 0, dc->surface->width, dc->surface->height), pen.pixel, dc->antialias_shapes,
               [&](cairo_t *cr) {
                   // Whole coordinates are pixel corners to cairo; the half pixel puts the stroke
                   // on the pixel's centre.
                   cairo_move_to(cr, ax + 0.5, ay + 0.5);
                   cairo_line_to(cr, bx + 0.5, by + 0.5);
                   setPenStroke(cr, pen);
                   cairo_stroke(cr);
               });
}

// The pen's outline through the points: one-pixel pens pixel by pixel (each
// pixel once, so that exclusive-or draws are undone by drawing again), wider
// pens stroked by cairo.
void outline(qvDrawContext *dc, const int64_t *xs, const int64_t *ys, int count, bool closed)
{
    if (!penVisible(dc) || count < 2) return;
    if (penWidth(dc) == 1) {
        PixelWriter writer(dc, dc->pen.pixel);
        const Box clip = boxOnSurface(dc, 0, 0, dc->surface->width, dc->surface->height);
        // One phase runs through all segments, so a dash pattern carries on around the corners
        // instead of starting again at each.
        int64_t phase = 0;
        const int segments = closed ? count : count - 1;
        for (int i = 0; i < segments; i++) {
            const int j = (i + 1) % count;
            // Each segment leaves out its end point, because the next one begins there; including
            // it would plot the corner twice.
            thinLine(writer, dc->pen, xs[i], ys[i], xs[j], ys[j], false, &phase, clip);
        }
        return;
    }
    const qvDrawPen pen = dc->pen;
    int64_t lx = xs[0], hx = xs[0], ly = ys[0], hy = ys[0];
    for (int i = 1; i < count; i++) {
        lx = std::min(lx, xs[i]);
        hx = std::max(hx, xs[i]);
        ly = std::min(ly, ys[i]);
        hy = std::max(hy, ys[i]);
    }
    const int w = penWidth(dc);
    // The right and bottom bounds are exclusive, hence one more there than on the left and top.
    paintShape(dc, boxOnSurface(dc, lx - w - 1, ly - w - 1, hx + w + 2, hy + w + 2), pen.pixel, dc->antialias_shapes,
               [&](cairo_t *cr) {
                   for (int i = 0; i < count; i++) {
                       const double x = static_cast<double>(clampCoordinate(xs[i])) + 0.5;
                       const double y = static_cast<double>(clampCoordinate(ys[i])) + 0.5;
                       if (i == 0) cairo_move_to(cr, x, y);
                       else cairo_line_to(cr, x, y);
                   }
                   if (closed) cairo_close_path(cr);
                   setPenStroke(cr, pen);
                   // Set after setPenStroke so that this join holds whatever that call chose; it
                   // keeps the corners of wide rectangles pointed.
                   cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
                   cairo_stroke(cr);
               });
}

enum EllipseKind { ARC, PIE };

// Puts the box in order, fills a pie if there is a brush, then strokes the curve. Both passes
// share the path lambda but use different radii, so that fill and outline each end on the right
// pixel.
void ellipse(qvDrawContext *dc, EllipseKind kind, int64_t l, int64_t t, int64_t r, int64_t b, int64_t sx, int64_t sy,
             int64_t ex, int64_t ey)
{
    l = clampCoordinate(l);
    t = clampCoordinate(t);
    r = clampCoordinate(r);
    b = clampCoordinate(b);
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    const double cx = (static_cast<double>(l) + static_cast<double>(r)) / 2.0;
    const double cy = (static_cast<double>(t) + static_cast<double>(b)) / 2.0;
    // The floor of 0.5 keeps the divisions below from dividing by zero when the box is flat.
    const double hw = std::max((r - l) / 2.0, 0.5), hh = std::max((b - t) / 2.0, 0.5);
    const bool whole = sx == ex && sy == ey;
    // The rays through the given points, measured on the circle the ellipse
    // is scaled from; cairo's angles grow clockwise on screen, so the arc's
    // counter-clockwise run is cairo's negative direction.
    const double as = std::atan2((static_cast<double>(sy) - cy) / hh, (static_cast<double>(sx) - cx) / hw);
    const double ae = std::atan2((static_cast<double>(ey) - cy) / hh, (static_cast<double>(ex) - cx) / hw);
    // Builds the figure as a unit circle under a translated and scaled matrix. The matrix is
    // restored before the caller strokes, while the path stays, so the pen keeps an even width
    // instead of being stretched with the ellipse.
    auto path = [&](cairo_t *cr, double ox, double oy, double rx, double ry, bool pie) {
        cairo_save(cr);
        cairo_translate(cr, ox, oy);
        cairo_scale(cr, rx, ry);
        // Equal points would give equal angles and an empty arc, so the full circle is made
        // separately; a whole pie therefore has no lines to the centre.
        if (whole) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        } else {
            // Starting at the centre lets cairo join it to the arc's start as the first radius,
            // and closing the path adds the second. An arc starts a new sub-path so that no such
            // line appears.
            if (pie) cairo_move_to(cr, 0, 0);
            else cairo_new_sub_path(cr);
            cairo_arc_negative(cr, 0, 0, 1, as, ae);
            if (pie) cairo_close_path(cr);
        }
        cairo_restore(cr);
    };
    const bool pen = penVisible(dc);
    const int w = penWidth(dc);
    const Box box = boxOnSurface(dc, l - w - 1, t - w - 1, r + w + 2, b + w + 2);
    if (kind == PIE && !dc->brush.null) {
        // Without a pen the filled figure stops one pixel further in, as a
        // rectangle's does.
        const double right = static_cast<double>(pen ? r : r - 1), bottom = static_cast<double>(pen ? b : b - 1);
        const double rx = (right - static_cast<double>(l)) / 2.0, ry = (bottom - static_cast<double>(t)) / 2.0;
        // A zero scale would put the cairo context in an error state, so figures without extent
        // are skipped.
        if (rx > 0 && ry > 0) {
            paintShape(dc, box, dc->brush.pixel, dc->antialias_shapes, [&](cairo_t *cr) {
                path(cr, (static_cast<double>(l) + right) / 2.0, (static_cast<double>(t) + bottom) / 2.0, rx, ry, true);
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
                cairo_fill(cr);
            });
        }
    }
    if (!pen) return;
    // The stroke runs along pixel centres, half a pixel inside the box. For 0 .. 10 the centre is
    // 5 and the radius 4.5, so the line runs from 0.5 to 9.5 and covers pixels 0 .. 9.
    const double rx = (r - l - 1) / 2.0, ry = (b - t - 1) / 2.0;
    // A box one pixel wide or high has no radius left; a one-pixel pen draws it as a straight
    // line, end point included.
    if (rx <= 0 || ry <= 0) {
        if (r - l >= 1 && b - t >= 1 && w == 1) {
            PixelWriter writer(dc, dc->pen.pixel);
            int64_t phase = 0;
            thinLine(writer, dc->pen, l, t, r - 1, b - 1, true, &phase, box);
        }
        return;
    }
    const qvDrawPen stroke = dc->pen;
    paintShape(dc, box, stroke.pixel, dc->antialias_shapes, [&](cairo_t *cr) {
        path(cr, cx, cy, rx, ry, kind == PIE);
        setPenStroke(cr, stroke);
        cairo_stroke(cr);
    });
}

} // namespace

namespace qv::draw {

// Takes one pixel per step along the longer axis, with last saying whether the end point belongs
// to the line. In the pixel walk phase is the pattern position of the start and moves on by the
// full length, clipped steps included, so that a following segment fits on.
void thinLine(PixelWriter &writer, const qvDrawPen &pen, int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool last,
              int64_t *phase, const Box &clip)
{
    // A vector writer takes the line as one stroke; there are no pixels to walk.
    if (writer.vector()) {
        writer.stroke(pen, far(x0), far(y0), far(x1), far(y1), last);
        return;
    }
    x0 = far(x0);
    y0 = far(y0);
    x1 = far(x1);
    y1 = far(y1);
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    const int64_t n = std::max(adx, ady);
    // A line without length is a single point, which exists only when the end point is wanted.
    if (n == 0) {
        if (last && patternOn(pen, *phase)) writer.plot(x0, y0);
        return;
    }
    const bool xMajor = adx >= ady;
    const int sMajor = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const int sMinor = (xMajor ? dy : dx) > 0 ? 1 : -1;
    const int64_t aMajor = xMajor ? x0 : y0, aMinor = xMajor ? y0 : x0;
    const int64_t dMinor = xMajor ? ady : adx;
    // Only the steps whose major coordinate lies on the clip box are walked:
    // at most its width or height, however long the line.
    int64_t first = 0, lastStep = last ? n : n - 1;
    // The clip box's far edges are exclusive, so the last coordinate on it is one less.
    const double lowMajor = xMajor ? clip.x0 : clip.y0, highMajor = (xMajor ? clip.x1 : clip.y1) - 1.0;
    // Steps are still counted from the line's true start, so clipping changes neither the rounding
    // nor the place in the dash pattern.
    stepRange(aMajor, sMajor, n, lowMajor, highMajor, &first, &lastStep);
    for (int64_t k = first; k <= lastStep; k++) {
        if (!patternOn(pen, *phase + k)) continue;
        // The minor coordinate rounded half up, as the midpoint rule does.
        const __int128 num = static_cast<__int128>(2) * k * dMinor + n;
        // The product can pass 64 bits, as both factors may reach 2^41. From (0, 0) to (4, 2), n =
        // 4 and dMinor = 2, so k = 1 gives 8 / 8 = 1, k = 2 gives 12 / 8 = 1 and k = 3 gives 16 /
        // 8 = 2. Halves round away from the start, so the same line drawn backwards may take other
        // pixels.
        const int64_t minor = aMinor + sMinor * static_cast<int64_t>(num / (2 * static_cast<__int128>(n)));
        const int64_t major = aMajor + sMajor * k;
        if (xMajor) writer.plot(major, minor);
        else writer.plot(minor, major);
    }
    *phase += n;
}

} // namespace qv::draw

void qvDrawRect(qvDrawContext *dc, int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    if (dc == nullptr) return;
    if (dc->recorder != nullptr) return recordRectangle(dc, left, top, right, bottom);
    DeviceScope scope(dc);
    left = mapX(dc, left);
    right = mapX(dc, right);
    top = mapY(dc, top);
    bottom = mapY(dc, bottom);
    const int w = penWidth(dc);
    // Edges are held just far enough outside that their outline stays off the surface. With a
    // width of 100 and a one-pixel pen the range is -3 .. 103, so a right edge at 9000 becomes 103
    // and its line falls on 102.
    const int64_t lowX = -w - 2, highX = dc->surface->width + w + 2;
    const int64_t lowY = -w - 2, highY = dc->surface->height + w + 2;
    int64_t l = std::clamp(left, lowX, highX), r = std::clamp(right, lowX, highX);
    int64_t t = std::clamp(top, lowY, highY), b = std::clamp(bottom, lowY, highY);
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    const bool pen = penVisible(dc);
    if (!dc->brush.null) {
        // With a pen the fill keeps inside the outline: a box 0 .. 10 has its outline on 0 and 9
        // and its fill on 1 .. 8. Without one the fill covers 0 .. 8.
        const int64_t inset = pen ? 1 : 0;
        const int64_t fl = l + inset, ft = t + inset, fr = r - 1, fb = b - 1;
        if (fr > fl && fb > ft) {
            paintShape(dc, boxOnSurface(dc, fl, ft, fr, fb), dc->brush.pixel, false, [&](cairo_t *cr) {
                cairo_rectangle(cr, static_cast<double>(fl), static_cast<double>(ft), static_cast<double>(fr - fl),
                                static_cast<double>(fb - ft));
                cairo_fill(cr);
            });
        }
    }
    if (!pen || r - l < 1 || b - t < 1) return;
    // A closed outline would run there and back over the same pixels, and exclusive-or would undo
    // the first pass. A single line with its end point draws them once.
    if (r - l == 1 || b - t == 1) {
        if (w == 1) {
            PixelWriter writer(dc, dc->pen.pixel);
            int64_t phase = 0;
            thinLine(writer, dc->pen, l, t, r - 1, b - 1, true, &phase, boxOnSurface(dc, l, t, r, b));
            return;
        }
    }
    // The corners run clockwise from the top left. A box of 4 by 3 gives segments of 3, 2, 3 and 2
    // pixels, 10 in all, which is its whole border.
    const int64_t xs[4] = {l, r - 1, r - 1, l}, ys[4] = {t, t, b - 1, b - 1};
    outline(dc, xs, ys, 4, true);
}

void qvDrawArcTo(qvDrawContext *dc, int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t sx, int64_t sy,
                 int64_t ex, int64_t ey)
{
    if (dc == nullptr) return;
    if (dc->recorder != nullptr) return recordArc(dc, false, left, top, right, bottom, sx, sy, ex, ey);
    DeviceScope scope(dc);
    ellipse(dc, ARC, mapX(dc, left), mapY(dc, top), mapX(dc, right), mapY(dc, bottom), mapX(dc, sx), mapY(dc, sy),
            mapX(dc, ex), mapY(dc, ey));
}

void qvDrawPie(qvDrawContext *dc, int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t sx, int64_t sy,
               int64_t ex, int64_t ey)
{
    if (dc == nullptr) return;
    if (dc->recorder != nullptr) return recordArc(dc, true, left, top, right, bottom, sx, sy, ex, ey);
    DeviceScope scope(dc);
    ellipse(dc, PIE, mapX(dc, left), mapY(dc, top), mapX(dc, right), mapY(dc, bottom), mapX(dc, sx), mapY(dc, sy),
            mapX(dc, ex), mapY(dc, ey));
}

void qvMoveTo(qvDrawContext *dc, int64_t x, int64_t y)
{
    if (dc == nullptr) return;
    if (dc->recorder != nullptr) return recordMoveTo(dc, x, y);
    // Kept in logical units and mapped only when a line is drawn, so a mapping changed in between
    // applies to the starting point too.
    dc->x = x;
    dc->y = y;
}

void qvLineTo(qvDrawContext *dc, int64_t x, int64_t y)
{
    if (dc == nullptr) return;
    if (dc->recorder != nullptr) return recordLineTo(dc, x, y);
    const int64_t x0 = mapX(dc, dc->x), y0 = mapY(dc, dc->y);
    // The current point moves before the pen is tested, since an invisible pen must still advance
    // it.
    dc->x = x;
    dc->y = y;
    if (!penVisible(dc)) return;
    DeviceScope scope(dc);
    x = mapX(dc, x);
    y = mapY(dc, y);
    if (penWidth(dc) > 1) {
        strokeWide(dc, static_cast<double>(far(x0)), static_cast<double>(far(y0)), static_cast<double>(far(x)),
                   static_cast<double>(far(y)));
        return;
    }
    PixelWriter writer(dc, dc->pen.pixel);
    // The pattern starts afresh with each call, unlike along a polygon's outline.
    int64_t phase = 0;
    thinLine(writer, dc->pen, x0, y0, x, y, false, &phase, boxOnSurface(dc, 0, 0, dc->surface->width, dc->surface->height));
}

void qvSetPixelColor(qvDrawContext *dc, int64_t x, int64_t y, unsigned long pixel)
{
    if (dc == nullptr) return;
    if (dc->recorder != nullptr) return recordPixel(dc, x, y, pixel);
    // A pixel is set whatever the raster mode.
    const int rop = qvSetRop(dc, QV_ROP_COPY);
    {
        // The block ends the writer's life before the raster mode is put back.
        PixelWriter writer(dc, pixel);
        writer.plot(mapX(dc, x), mapY(dc, y));
    }
    qvSetRop(dc, rop);
}

bool qvDrawPolygonPoints(qvDrawContext *dc, const qvDCPoint *points, int count)
{
    if (dc == nullptr || points == nullptr || count < 2) return false;
    if (dc->recorder != nullptr) return recordPolygon(dc, points, count);
    DeviceScope scope(dc);
    std::vector<int64_t> xs(static_cast<size_t>(count)), ys(static_cast<size_t>(count));
    int64_t lx = mapX(dc, points[0].x), hx = lx, ly = mapY(dc, points[0].y), hy = ly;
    for (int i = 0; i < count; i++) {
        xs[i] = mapX(dc, points[i].x);
        ys[i] = mapY(dc, points[i].y);
        lx = std::min(lx, xs[i]);
        hx = std::max(hx, xs[i]);
        ly = std::min(ly, ys[i]);
        hy = std::max(hy, ys[i]);
    }
    if (!dc->brush.null) {
        paintShape(dc, boxOnSurface(dc, lx, ly, hx + 1, hy + 1), dc->brush.pixel, dc->antialias_shapes, [&](cairo_t *cr) {
            for (int i = 0; i < count; i++) {
                // The fill uses pixel corners where outline uses pixel centres: a square from 0 to
                // 10 is filled on 0 .. 9, and the pen then draws on 0 and 10.
                const double x = static_cast<double>(clampCoordinate(xs[i])), y = static_cast<double>(clampCoordinate(ys[i]));
                if (i == 0) cairo_move_to(cr, x, y);
                else cairo_line_to(cr, x, y);
            }
            cairo_close_path(cr);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr);
        });
    }
    // Drawn after the fill, so that the pen lies over the fill's edge.
    outline(dc, xs.data(), ys.data(), count, true);
    return true;
}
