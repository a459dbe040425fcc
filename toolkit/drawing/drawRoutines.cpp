/*
 * Draws shapes and text on a device context with the pen, brush, font and colours of a graphics
 * component. The routines that need those attributes check their arguments, then select them
 * through a guard object that puts the earlier selections back on return. Shapes take a position
 * with a width and height and turn them into the corner coordinates the context expects, holding
 * large values back before adding. Text is placed by its baseline, with alignment and rotation
 * worked out as a shift of its starting corner.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/qvDebug.h"
#include "toolkit/drawing/qvDrawRoutines.h"
#include "toolkit/drawing/qvGraphics.h"

// The GDI-shaped drawing routines, on our device context.

namespace {

// Stands in when the caller passes no pen of its own for filling.
const qvDrawPen emptyPen = {QV_PEN_NULL, 1, 0};
const qvDrawBrush emptyBrush = {1, 0};

// The context's selections, restored when the routine ends.
class Selection {
public:
    // Reads the graphics parts without a check, so the arguments must have been validated first.
    explicit Selection(qvDrawContext *dc, qvComponent graphics) : dc_(dc)
    {
        const qvGraphicsArchPart &a = qvGraphicsArchOf(graphics);
        const qvGraphicsPart &p = qvGraphicsOf(graphics);
        // Each select call hands back the previous selection, which is what the destructor
        // restores.
        pen_ = qvSelectPen(dc, &a.pen);
        brush_ = qvSelectBrush(dc, &emptyBrush);
        font_ = qvSelectFont(dc, &a.font);
        rop_ = qvSetRop(dc, a.rop);
        // Text has no colour of its own here; it follows the pen.
        text_ = qvSetTextColor(dc, a.pen.pixel);
        qvSetDrawAntialias(dc, p.bUseAntiAliasDraw == 1, p.bUseAntiAliasFont == 1);
    }
    ~Selection()
    {
        qvSelectPen(dc_, &pen_);
        qvSelectBrush(dc_, &brush_);
        qvSelectFont(dc_, &font_);
        qvSetRop(dc_, rop_);
        qvSetTextColor(dc_, text_);
    }
    // A copy would restore the selections a second time, at the wrong moment.
    Selection(const Selection &) = delete;
    Selection &operator=(const Selection &) = delete;

private:
    qvDrawContext *dc_;
    qvDrawPen pen_;
    qvDrawBrush brush_;
    qvDrawFont font_;
    int rop_;
    unsigned long text_;
};

// Filling: the empty pen and the foreground brush; outlining: the pen and
// the empty brush.
void selectFillOrOutline(qvDrawContext *dc, qvComponent graphics, qvBool fill, const qvDrawPen *null_pen,
                         const qvDrawBrush *null_brush)
{
    // Must follow the creation of a Selection: outlining relies on the pen it has selected, and
    // its destructor undoes what is selected here.
    if (fill) {
        qvSelectPen(dc, null_pen != nullptr ? null_pen : &emptyPen);
        qvSelectBrush(dc, &qvGraphicsArchOf(graphics).foreground);
    } else {
        qvSelectBrush(dc, null_brush != nullptr ? null_brush : &emptyBrush);
    }
}

// Where the ray from the box's centre at an angle (degrees) meets the box.
void rayPoint(int64_t x, int64_t y, int64_t width, int64_t height, double angle, int64_t *px, int64_t *py)
{
    // Only the direction from the centre matters to an arc, so a point on the box serves as well
    // as one on the ellipse.
    const double theta = angle * M_PI / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    // Dividing by the larger part stretches the ray to the edge of the box. It is at least about
    // 0.707, so there is no division by zero. For a box at (0, 0) with width and height 99, 45
    // degrees gives (100, 0) and 90 degrees gives (50, 0); y is subtracted because it grows
    // downwards.
    const double m = std::max(std::fabs(c), std::fabs(s));
    const double hw = static_cast<double>(width + 1) / 2.0, hh = static_cast<double>(height + 1) / 2.0;
    *px = static_cast<int64_t>(std::llround(static_cast<double>(x) + hw + hw * c / m));
    *py = static_cast<int64_t>(std::llround(static_cast<double>(y) + hh - hh * s / m));
}

// Coordinates held far outside any surface, so that sums like x + width + 1
// stay within 64 bits (long is as wide).
int64_t far(long v)
{
    // Sums of a few such values also stay below 2 to the power 53, so the doubles in the ray
    // computation hold them exactly.
    constexpr int64_t limit = int64_t(1) << 40;
    return std::clamp<int64_t>(v, -limit, limit);
}

bool valid(qvDrawContext *dc, qvComponent graphics)
{
    return dc != nullptr && qvIsGraphics(graphics);
}

} // namespace

void qvDrawRectangleWin(qvDrawContext *dc, qvComponent graphics, qvBool fill, const qvDrawPen *null_pen,
                        const qvDrawBrush *null_brush, long x, long y, long width, long height)
{
    if (!valid(dc, graphics)) return;
    Selection keep(dc, graphics);
    selectFillOrOutline(dc, graphics, fill, null_pen, null_brush);
    const int64_t fx = far(x), fy = far(y);
    // The right and bottom edges are computed from the unmoved position, so shifting the left or
    // top does not move them. An x of 0 with a width of 10 spans -1 to 11, and an x of 5 spans 5
    // to 16.
    const int64_t left = fx < 1 ? -1 : fx, top = fy < 1 ? -1 : fy;
    qvDrawRect(dc, left, top, fx + far(width) + 1, fy + far(height) + 1);
}

void qvDrawArcWin(qvDrawContext *dc, qvComponent graphics, qvBool fill, const qvDrawPen *null_pen,
                  const qvDrawBrush *null_brush, long x, long y, long width, long height, double start, double extent)
{
    // Infinite or NaN angles have no point on the box and could not be rounded to integers.
    if (!valid(dc, graphics) || !std::isfinite(start) || !std::isfinite(extent)) return;
    Selection keep(dc, graphics);
    selectFillOrOutline(dc, graphics, fill, null_pen, null_brush);
    const int64_t fx = far(x), fy = far(y), fw = far(width), fh = far(height);
    const int64_t right = fx + fw + 1, bottom = fy + fh + 1;
    int64_t sx, sy, ex, ey;
    // Equal start and end points make GDI draw the whole ellipse; the middle of the left edge
    // serves as that point.
    if (extent >= 360.0 || extent <= -360.0) {
        sx = ex = fx;
        sy = ey = fy + std::llround(static_cast<double>(fh + 1) / 2.0);
    } else {
        // Angles far beyond a turn lose nothing by being brought into one.
        rayPoint(fx, fy, fw, fh, std::fmod(start, 360.0), &sx, &sy);
        // A start of 350 with an extent of 20 ends at 10.
        rayPoint(fx, fy, fw, fh, std::fmod(std::fmod(start, 360.0) + extent, 360.0), &ex, &ey);
        qvDebug(60, "qvDrawArcWin", "sx = %ld, sy = %ld, ex = %ld, ey = %ld\n", static_cast<long>(sx),
                static_cast<long>(sy), static_cast<long>(ex), static_cast<long>(ey));
        // The arc is drawn counterclockwise, so a negative extent swaps its ends: from 90 by -90
        // is the same quarter as from 0 by 90.
        if (extent < 0) {
            std::swap(sx, ex);
            std::swap(sy, ey);
        }
    }
    if (fill) qvDrawPie(dc, fx, fy, right, bottom, sx, sy, ex, ey);
    else qvDrawArcTo(dc, fx, fy, right, bottom, sx, sy, ex, ey);
}

void qvDrawLineWin(qvDrawContext *dc, qvComponent graphics, long x1, long y1, long x2, long y2)
{
    if (!valid(dc, graphics)) return;
    Selection keep(dc, graphics);
    qvMoveTo(dc, x1, y1);
    qvLineTo(dc, x2, y2);
    // A GDI line leaves out its last point, so it is set separately. A line of zero length
    // therefore still shows one pixel.
    qvSetPixelColor(dc, x2, y2, qvGraphicsArchOf(graphics).pen.pixel);
}

void qvDrawPointWin(qvDrawContext *dc, qvComponent graphics, long x, long y)
{
    if (!valid(dc, graphics)) return;
    // The colour is passed directly, so nothing is selected and nothing needs restoring.
    qvSetPixelColor(dc, x, y, qvGraphicsArchOf(graphics).pen.pixel);
}

qvBool qvDrawPolygonWin(qvDrawContext *dc, qvComponent graphics, qvBool fill, const qvDrawPen *null_pen,
                        const qvDrawBrush *null_brush, const qvDCPoint *points, int count)
{
    if (!valid(dc, graphics)) return 0;
    Selection keep(dc, graphics);
    selectFillOrOutline(dc, graphics, fill, null_pen, null_brush);
    return qvDrawPolygonPoints(dc, points, count) ? 1 : 0;
}

void qvStringShiftWin(long alignment, int rotation, long ascent, long text_width, long *sx, long *sy)
{
    long x = 0;
    // Text is output from its top left corner, so moving up by the ascent puts the given point on
    // the baseline. Centred text 40 wide with an ascent of 12 gets the shift (-20, -12).
    const long y = -ascent;
    if (alignment == 1) x = -text_width / 2;
    else if (alignment == 2) x = -text_width;
    if (rotation == 0) {
        qvDebug(60, "qvDrawStringWin", "no rotation case: x_shift = %ld, y_shift = %ld\n", x, y);
        *sx = x;
        *sy = y;
        return;
    }
    // The shift must turn with the text, or rotated text would leave its anchor point. At 90
    // degrees, left aligned with an ascent of 12, (0, -12) becomes (-12, 0).
    const double theta = static_cast<double>(rotation) * M_PI / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    qvDebug(60, "qvDrawStringWin", "rotation = %d, costheta = %f, sintheta = %f\n", rotation, c, s);
    *sx = std::lround(static_cast<double>(x) * c + static_cast<double>(y) * s);
    *sy = std::lround(static_cast<double>(y) * c - static_cast<double>(x) * s);
    qvDebug(60, "qvDrawStringWin", "rotation case: x_shift = %ld, y_shift = %ld\n", *sx, *sy);
}

void qvDrawStringWin(qvDrawContext *dc, qvComponent graphics, long x, long y, const char *text)
{
    if (!valid(dc, graphics) || text == nullptr) return;
    Selection keep(dc, graphics);
    qvDrawTextMetrics m;
    qvTextMetrics(dc, &m);
    long width = 0;
    const qvGraphicsPart &p = qvGraphicsOf(graphics);
    // Left-aligned text needs no width, so it is not measured and 0 is passed on.
    if (p.eStringAlignment == 1 || p.eStringAlignment == 2) qvTextExtent(dc, text, &width, nullptr);
    long sx, sy;
    qvStringShiftWin(p.eStringAlignment, p.iStringRotation, m.ascent, width, &sx, &sy);
    // The position is held back before the shift is added, so the sum cannot overflow.
    qvTextOut(dc, far(x) + sx, far(y) + sy, text);
}

void qvGetStringExtentWin(qvDrawContext *dc, qvComponent graphics, const char *text, int *left, int *top, int *width,
                          int *height, int *advance)
{
    if (!valid(dc, graphics)) return;
    Selection keep(dc, graphics);
    long w = 0, h = 0;
    qvTextExtent(dc, text, &w, &h);
    qvDrawTextMetrics m;
    qvTextMetrics(dc, &m);
    qvDebug(60, "qvGetStringExtentWin", "tmAscent = %ld, tmOverhang = %ld, tmItalic = %d, tmWeight = %ld\n", m.ascent,
            m.overhang, m.italic, m.weight);
    // A value reported by the font is used as it is; the estimate below is only for fonts that
    // give none.
    long overhang = m.overhang;
    if (overhang < 1) {
        // The font reports none: the slant's and the weight's reach.
        double extra = 0.0;
        overhang = 0;
        // With an ascent of 20 the slant adds 5 pixels, and a weight of 700 adds 0.75, rounded to
        // 1, for 6 in all.
        if (m.italic) overhang += std::lround(0.26 * static_cast<double>(m.ascent));
        if (m.weight > 400) {
            extra = static_cast<double>(m.weight - 400) / 8000.0 * static_cast<double>(m.ascent);
            overhang += std::lround(extra);
        }
        qvDebug(60, "qvGetStringExtentWin", "overhang2 = %f\n", extra);
    }
    qvDebug(60, "qvGetStringExtentWin", "overhang = %ld\n", overhang);
    // The box is relative to the baseline start, with one pixel to spare at the left and top: an
    // ascent of 20 gives a top of -21.
    if (left != nullptr) *left = -1;
    if (top != nullptr) *top = static_cast<int>(-(m.ascent + 1));
    if (width != nullptr) *width = static_cast<int>(w + overhang);
    if (height != nullptr) *height = static_cast<int>(h);
    // Leaves out the overhang, so text that follows starts where the characters end and not past
    // their slant.
    if (advance != nullptr) *advance = static_cast<int>(w);
}

// A fixed answer; no screen or context is asked.
unsigned long qvGetScreenDrawingCaps(void)
{
    // The answer of the platform family that draws wide styled lines.
    return 0xFFF7FF80UL;
}
