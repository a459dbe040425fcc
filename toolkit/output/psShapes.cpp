/*
 * Turns lines, rectangles, arcs and polygons in logical coordinates into PostScript operators on
 * the open page. A line only extends the pending path, tracked in path_open, last_x, last_y and
 * segment_count, while the other shapes first apply the line style and stroke that path, then
 * write a path of their own. A polygon is stored as a numbered PostScript procedure: begin it, add
 * points and end it, in that order, then stroke or fill it by number, shifted by an offset.
 */
#include <cmath>

#include "toolkit/output/psWriterInternal.h"

// The PostScript writer's lines, rectangles, arcs and polygons.

namespace {

// Consecutive lines share one path; it is stroked at the latest after this
// many segments, which keeps interpreters' path buffers small.
constexpr int maxSegments = 300;

// Rounds down to whole device units; at the scale of 10 that qvPSOpenStream sets, a length of 7
// becomes 70.
long deviceLength(qvPSFile ps, long length)
{
    return static_cast<long>(std::floor(static_cast<double>(length) * ps->scale));
}

// PostScript's y axis points up, so a height counted downwards on a top-down page turns negative.
long deviceHeight(qvPSFile ps, long height)
{
    const long h = deviceLength(ps, height);
    return ps->top_down ? -h : h;
}

qvBool drawRectangle(qvPSFile ps, long x, long y, long width, long height, bool fill)
{
    if (!psCanDraw(ps)) return 0;
    psApplyLineStyle(ps);
    // Otherwise the fill or stroke below would take in lines still pending from qvPSDrawLine.
    psStrokePending(ps);
    const long w = deviceLength(ps, width);
    psPrint(ps, "%ld %ld moveto\n", psX(ps, x), psY(ps, y));
    psPrint(ps, "%ld 0 rlineto\n", w);
    psPrint(ps, "0 %ld rlineto\n", deviceHeight(ps, height));
    psPrint(ps, "%ld 0 rlineto\n", -w);
    psPrint(ps, "closepath\n%s\n", fill ? "fill" : "stroke");
    return 1;
}

// The angle on the ellipse of w × h drawn as a circle stretched by w / h
// that shows the circle angle a.
double convertArcAngle(double a, long w, long h)
{
    if (std::fmod(a, 90.0) == 0.0) return a;
    // For a positive h, atan2 gives only -90 to 90, so the returns below move the result to the
    // quadrant of a. With w = 200 and h = 100, 45 becomes 63.4, while 135 gives -63.4 and then
    // 116.6.
    const double t = std::atan2(std::tan(a * M_PI / 180.0) * static_cast<double>(w), static_cast<double>(h)) * 180.0 / M_PI;
    if (t >= 0.0) return a > 180.0 && a < 270.0 ? t + 180.0 : t;
    if (a <= 90.0) return t + 360.0;
    return a < 180.0 ? t + 180.0 : t + 360.0;
}

qvBool drawArc(qvPSFile ps, long x, long y, long width, long height, double start, double extent, bool fill)
{
    if (!psCanDraw(ps)) return 0;
    const long w = deviceLength(ps, width);
    const long h = deviceLength(ps, height);
    // An empty box draws nothing (and would divide by zero below).
    if (w == 0 || h == 0) return 1;
    psApplyLineStyle(ps);
    psStrokePending(ps);
    const long cx = psX(ps, x);
    const long cy = psY(ps, y);
    // "arc" runs counter-clockwise: a clockwise extent is the same arc
    // drawn from its other end.
    const double from = extent < 0.0 ? start + extent : start;
    // A start of 90 with an extent of -60 runs from 30 to 90.
    const double to = extent < 0.0 ? start : start + extent;
    const double t1 = convertArcAngle(from, w, h);
    const double t2 = convertArcAngle(to, w, h);
    const double centreY = ps->top_down ? std::floor(cy - h * 0.5) : std::floor(cy + h * 0.5);
    psPrint(ps, "%.0f %.0f moveto\n", std::floor(cx + w * 0.5), centreY);
    // The x axis is stretched about the centre, so a circle of diameter h comes out w wide;
    // grestore undoes this.
    psPrint(ps, "currentpoint gsave translate %.3f 1.0 scale\n", static_cast<double>(w) / static_cast<double>(h));
    // For a stroke, newpath drops the centre point so that no line joins it to the arc. For a fill
    // that line stays, and closepath completes a pie slice.
    if (!fill) psPrint(ps, "newpath\n");
    psPrint(ps, "0.0 0.0 %.1f %.1f %.f arc\n", h * 0.5, t1, t2);
    psPrint(ps, fill ? "closepath fill\n" : "stroke\n");
    psPrint(ps, "grestore\n");
    return 1;
}

qvBool drawPolygon(qvPSFile ps, long number, long dx, long dy, bool fill)
{
    // Zero, which qvPSEndPolygonDefinition returns on failure, is refused here like numbers not
    // yet given out.
    if (!psCanDraw(ps) || number <= 0 || number > ps->polygon_counter) return 0;
    psApplyLineStyle(ps);
    psStrokePending(ps);
    // The procedure holds absolute coordinates, so moving the origin shifts the whole polygon.
    psPrint(ps, "gsave %ld %ld translate qvpspolygon%ld\n", deviceLength(ps, dx), deviceHeight(ps, dy), number);
    psPrint(ps, fill ? "eofill\n" : "stroke\n");
    psPrint(ps, "grestore\n");
    return 1;
}

} // namespace

qvBool qvPSDrawLine(qvPSFile ps, long x1, long y1, long x2, long y2)
{
    if (!psCanDraw(ps)) return 0;
    // This comes first because writing a style clears path_open, which decides below between
    // moveto and rmoveto.
    psApplyLineStyle(ps);
    const long sx = psX(ps, x1), sy = psY(ps, y1);
    const long ex = psX(ps, x2), ey = psY(ps, y2);
    if (!ps->path_open || sx != ps->last_x || sy != ps->last_y) {
        if (ps->path_open)
            psPrint(ps, "%ld %ld rmoveto\n", sx - ps->last_x, sy - ps->last_y);
        else
            psPrint(ps, "%ld %ld moveto\n", sx, sy);
        ps->path_open = 1;
        // The move counts too, so 150 separate lines already reach maxSegments.
        ps->segment_count++;
        ps->last_x = sx;
        ps->last_y = sy;
    }
    if (ex == ps->last_x && ey == ps->last_y) return 1;
    psPrint(ps, "%ld %ld rlineto\n", ex - ps->last_x, ey - ps->last_y);
    ps->segment_count++;
    ps->last_x = ex;
    ps->last_y = ey;
    if (ps->segment_count >= maxSegments) {
        // The current point survives the stroke, so path_open, last_x and last_y stay valid and
        // the next line can continue from them.
        psPrint(ps, "currentpoint stroke moveto\n");
        ps->segment_count = 0;
    }
    return 1;
}

qvBool qvPSStrokeRectangle(qvPSFile ps, long x, long y, long width, long height)
{
    return drawRectangle(ps, x, y, width, height, false);
}

qvBool qvPSFillRectangle(qvPSFile ps, long x, long y, long width, long height)
{
    return drawRectangle(ps, x, y, width, height, true);
}

qvBool qvPSStrokeArc(qvPSFile ps, long x, long y, long width, long height, double start, double extent)
{
    return drawArc(ps, x, y, width, height, start, extent, false);
}

qvBool qvPSFillArc(qvPSFile ps, long x, long y, long width, long height, double start, double extent)
{
    return drawArc(ps, x, y, width, height, start, extent, true);
}

qvBool qvPSBeginPolygonDefinition(qvPSFile ps, long x, long y)
{
    if (!psCanDraw(ps)) return 0;
    // Style and stroke must be written before the opening brace, or they would become part of the
    // procedure.
    psApplyLineStyle(ps);
    psStrokePending(ps);
    ps->polygon_counter++;
    psPrint(ps, "/qvpspolygon%ld {\n", ps->polygon_counter);
    psPrint(ps, "    %ld %ld moveto\n", psX(ps, x), psY(ps, y));
    ps->defining = 1;
    return 1;
}

qvBool qvPSAddPolygonPoint(qvPSFile ps, long x, long y)
{
    // psCanDraw cannot be used here, since it is false while a definition is open.
    if (!psInPage(ps) || !ps->defining) return 0;
    psPrint(ps, "    %ld %ld lineto\n", psX(ps, x), psY(ps, y));
    return 1;
}

long qvPSEndPolygonDefinition(qvPSFile ps)
{
    if (!psInPage(ps) || !ps->defining) return 0;
    psPrint(ps, "    closepath } def\n");
    ps->defining = 0;
    return ps->polygon_counter;
}

qvBool qvPSStrokePolygon(qvPSFile ps, long number, long dx, long dy)
{
    return drawPolygon(ps, number, dx, dy, false);
}

qvBool qvPSFillPolygon(qvPSFile ps, long number, long dx, long dy)
{
    return drawPolygon(ps, number, dx, dy, true);
}
