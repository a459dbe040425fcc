/*
 * Writes drawing calls as metafile records instead of painting them. A call usually brings the
 * file's pen, brush, font or raster mode in line with the context first, then emits one record
 * between begin and end, and widens the picture's bounds by what the shape touches. The sync calls
 * may write records of their own, so they must come before begin, never between begin and end.
 * Coordinates go into the records as logical units, while bounds are taken through the recorder's
 * mapping. Moves and lines also share the current position kept in the context.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <pango/pangocairo.h>

#include "platform/draw/emfRecorder.h"
#include "platform/draw/emfWriter.h"

// The primitives of a recording context as records, with the bounds each
// adds to the header's.

namespace qv::draw {

namespace {

// Logical coordinates beyond any 32-bit record field are held at its edge.
int64_t held(int64_t v)
{
    // Holding the value before use keeps the bounds in step with the field the record stores:
    // 3000000000 becomes 2147483647 in both.
    return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

// The box's pixels: left .. right - 1 and top .. bottom - 1, as drawn.
void coverBox(EmfRecorder *r, int64_t l, int64_t t, int64_t rt, int64_t b, double margin)
{
    // Corners may arrive in either order: left 10 and right 4 become 4 and 10, which covers pixels
    // 4 to 9.
    if (rt < l) std::swap(l, rt);
    if (b < t) std::swap(t, b);
    const double x0 = static_cast<double>(l), y0 = static_cast<double>(t);
    // An empty box, with left equal to right, still covers the one pixel at left, since the far
    // edge never falls before the near one.
    const double x1 = static_cast<double>(std::max(l, rt - 1)), y1 = static_cast<double>(std::max(t, b - 1));
    r->cover(x0, y0, margin);
    r->cover(x1, y1, margin);
    r->cover(x0, y1, margin);
    r->cover(x1, y0, margin);
}

void box(EmfRecorder *r, int64_t l, int64_t t, int64_t rt, int64_t b)
{
    r->i32(l);
    r->i32(t);
    r->i32(rt);
    r->i32(b);
}

void deviceBox(EmfRecorder *r, const DeviceBox &b)
{
    box(r, b.left, b.top, b.right, b.bottom);
}

} // namespace

void recordRectangle(qvDrawContext *dc, int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    EmfRecorder *r = dc->recorder;
    left = held(left), top = held(top), right = held(right), bottom = held(bottom);
    r->syncPen(dc);
    r->syncBrush(dc);
    r->syncRop(dc);
    r->begin(EMR_RECTANGLE);
    box(r, left, top, right, bottom);
    r->end();
    // The record keeps the right and bottom edges as given, but the bounds leave them out: 0 to 10
    // covers 0 to 9, plus the pen's margin.
    coverBox(r, left, top, right, bottom, r->penMargin(dc));
}

void recordArc(qvDrawContext *dc, bool pie, int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t sx, int64_t sy,
               int64_t ex, int64_t ey)
{
    EmfRecorder *r = dc->recorder;
    left = held(left), top = held(top), right = held(right), bottom = held(bottom);
    r->syncPen(dc);
    // Only a pie has an interior to fill, so a plain arc leaves the file's brush as it is.
    if (pie) r->syncBrush(dc);
    r->syncRop(dc);
    r->begin(pie ? EMR_PIE : EMR_ARC);
    box(r, left, top, right, bottom);
    // The two end points need no holding here: i32 does it, and they take no part in the bounds.
    r->i32(sx);
    r->i32(sy);
    r->i32(ex);
    r->i32(ey);
    r->end();
    // The whole ellipse's box: it holds every arc of it.
    coverBox(r, left, top, right, bottom, r->penMargin(dc));
}

// The position is stored in the context as well as in the file, because recordLineTo takes the
// start of its bounds from there. Moving draws nothing, so the bounds stay as they are.
void recordMoveTo(qvDrawContext *dc, int64_t x, int64_t y)
{
    EmfRecorder *r = dc->recorder;
    dc->x = held(x);
    dc->y = held(y);
    r->begin(EMR_MOVETOEX);
    r->i32(dc->x);
    r->i32(dc->y);
    r->end();
}

void recordLineTo(qvDrawContext *dc, int64_t x, int64_t y)
{
    EmfRecorder *r = dc->recorder;
    // The start point must be read before the context's position is overwritten with the end
    // point.
    const int64_t x0 = dc->x, y0 = dc->y;
    dc->x = held(x);
    dc->y = held(y);
    r->syncPen(dc);
    r->syncRop(dc);
    r->begin(EMR_LINETO);
    r->i32(dc->x);
    r->i32(dc->y);
    r->end();
    const qvDrawPen &pen = dc->pen;
    // A pen style outside this range adds nothing to the bounds, yet the record is written and the
    // position has moved.
    if (pen.style < QV_PEN_SOLID || pen.style > QV_PEN_DASHDOTDOT) return;
    const double margin = r->penMargin(dc);
    r->cover(static_cast<double>(x0), static_cast<double>(y0), margin);
    r->cover(static_cast<double>(dc->x), static_cast<double>(dc->y), margin);
}

// Needs no pen, brush or raster mode, since the colour travels in the record, and leaves the
// current position alone.
void recordPixel(qvDrawContext *dc, int64_t x, int64_t y, unsigned long pixel)
{
    EmfRecorder *r = dc->recorder;
    r->begin(EMR_SETPIXELV);
    r->i32(x);
    r->i32(y);
    // Only the low 24 bits are colour: 0xFF123456 is written as 0x00123456.
    r->u32(static_cast<uint32_t>(pixel & 0xFFFFFF));
    r->end();
    r->cover(static_cast<double>(held(x)), static_cast<double>(held(y)));
}

bool recordPolygon(qvDrawContext *dc, const qvDCPoint *points, int count)
{
    EmfRecorder *r = dc->recorder;
    r->syncPen(dc);
    r->syncBrush(dc);
    r->syncRop(dc);
    // The first point seeds the extremes, so the caller must pass at least one point.
    int lx = points[0].x, ly = points[0].y, hx = lx, hy = ly;
    for (int i = 1; i < count; i++) {
        lx = std::min(lx, points[i].x);
        hx = std::max(hx, points[i].x);
        ly = std::min(ly, points[i].y);
        hy = std::max(hy, points[i].y);
    }
    r->begin(EMR_POLYGON);
    box(r, lx, ly, hx, hy); // this record's bounds are logical
    r->u32(static_cast<uint32_t>(count));
    for (int i = 0; i < count; i++) {
        r->i32(points[i].x);
        r->i32(points[i].y);
    }
    r->end();
    // The extremes are vertices that are themselves drawn, while coverBox leaves out the right and
    // bottom edges, hence the 1 added. Widening to 64 bits first keeps a vertex at INT32_MAX from
    // overflowing.
    coverBox(r, lx, ly, static_cast<int64_t>(hx) + 1, static_cast<int64_t>(hy) + 1, r->penMargin(dc));
    return true;
}

void recordText(qvDrawContext *dc, int64_t x, int64_t y, const char *text)
{
    EmfRecorder *r = dc->recorder;
    x = held(x), y = held(y);
    // The repaired copy is used both for the UTF-16 conversion and for the layout, so that units
    // and characters step together in the advance loop.
    char *valid = g_utf8_make_valid(text, -1);
    glong units = 0;
    gunichar2 *w = g_utf8_to_utf16(valid, -1, nullptr, &units, nullptr);
    if (w == nullptr) {
        g_free(valid);
        return;
    }
    // Each unit's advance, from the positions of the laid-out characters; a
    // second unit of a pair advances nothing.
    pango_layout_set_font_description(dc->layout, dc->font.description);
    pango_layout_set_text(dc->layout, valid, -1);
    pango_layout_context_changed(dc->layout);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(dc->layout, &width, &height);
    std::vector<uint32_t> dx(static_cast<size_t>(units), 0);
    PangoLayoutIter *iter = pango_layout_get_iter(dc->layout);
    long previous = 0;
    for (glong u = 0; u < units; u++) {
        // The low half of a surrogate pair keeps its 0 and must not move the iterator, which goes
        // by whole characters; the high half carries the full advance.
        if (w[u] >= 0xDC00 && w[u] <= 0xDFFF) continue;
        long next = width;
        // An advance is the distance to the next character's start; the last character runs to the
        // layout's width. Starts at 0 and 7 in a width of 12 give 7 and 5.
        if (pango_layout_iter_next_char(iter)) {
            PangoRectangle at;
            pango_layout_iter_get_char_extents(iter, &at);
            next = std::lround(static_cast<double>(at.x) / PANGO_SCALE);
        }
        // A position that steps back, as in right-to-left text, gives 0 instead of wrapping to a
        // huge unsigned number.
        dx[static_cast<size_t>(u)] = static_cast<uint32_t>(std::max(0L, next - previous));
        previous = next;
    }
    pango_layout_iter_free(iter);
    g_free(valid);

    // The text's box turned by the escapement about the reference point.
    const double angle = static_cast<double>(dc->font.escapement % 3600) * M_PI / 1800.0;
    const double c = std::cos(angle), s = std::sin(angle);
    double xs[4], ys[4];
    const double us[4] = {0, static_cast<double>(width), 0, static_cast<double>(width)};
    const double vs[4] = {0, 0, static_cast<double>(height), static_cast<double>(height)};
    for (int i = 0; i < 4; i++) {
        xs[i] = static_cast<double>(x) + us[i] * c + vs[i] * s;
        ys[i] = static_cast<double>(y) - us[i] * s + vs[i] * c;
        r->cover(xs[i], ys[i]);
    }

    r->syncFont(dc);
    r->syncTextColor(dc);
    const uint32_t stringBytes = static_cast<uint32_t>(units) * 2;
    // Offsets count from the record's start: 76 bytes of fixed fields come before the string. The
    // advances follow at the next multiple of four, so 3 units take 6 bytes, padded to 8, and
    // offDx is 84.
    const uint32_t offString = 76, offDx = offString + (stringBytes + 3) / 4 * 4;
    r->begin(EMR_EXTTEXTOUTW);
    deviceBox(r, r->boxOf(xs, ys, 4));
    r->u32(1); // GM_COMPATIBLE
    // Hundredths of a millimetre per logical unit.
    r->f32(static_cast<float>(2540.0 / r->reference().dpi_x * r->scaleX()));
    r->f32(static_cast<float>(2540.0 / r->reference().dpi_y * r->scaleY()));
    r->i32(x);
    r->i32(y);
    r->u32(static_cast<uint32_t>(units));
    r->u32(offString);
    r->u32(0); // no clipping or opaque rectangle
    box(r, 0, 0, 0, 0);
    r->u32(offDx);
    // Units are split low byte first by hand, so the file does not depend on the machine's byte
    // order.
    std::vector<unsigned char> le(stringBytes);
    for (glong i = 0; i < units; i++) {
        le[2 * static_cast<size_t>(i)] = static_cast<unsigned char>(w[i]);
        le[2 * static_cast<size_t>(i) + 1] = static_cast<unsigned char>(w[i] >> 8);
    }
    r->bytes(le.data(), le.size());
    for (uint32_t d : dx) r->u32(d);
    r->end();
    g_free(w);
}

void recordCopyArea(qvDrawContext *dc, cairo_surface_t *source, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                    int dh)
{
    EmfRecorder *r = dc->recorder;
    // Pixels are read straight from memory, so only image surfaces with four bytes per pixel are
    // recorded; others leave the file untouched.
    if (cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE) return;
    const cairo_format_t format = cairo_image_surface_get_format(source);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return;
    // The record's sizes are 32-bit: a source of more than 2^26 pixels is
    // refused.
    const uint64_t bitsSize = static_cast<uint64_t>(sw) * static_cast<uint64_t>(sh) * 4;
    if (bitsSize > (uint64_t(1) << 28)) return;
    // Cairo may still hold drawing back; flushing brings it into the memory read below.
    cairo_surface_flush(source);
    const unsigned char *data = cairo_image_surface_get_data(source);
    const int stride = cairo_image_surface_get_stride(source);
    const int width = cairo_image_surface_get_width(source), height = cairo_image_surface_get_height(source);
    if (data == nullptr) return;

    // Last pixels are included: a width of 10 at 5 spans 5 to 14.
    const double xs[2] = {static_cast<double>(dx), static_cast<double>(dx) + dw - 1};
    const double ys[2] = {static_cast<double>(dy), static_cast<double>(dy) + dh - 1};
    // The picture's header follows 80 bytes of record fields, and the bits start after its 40, at
    // 120.
    const uint32_t offBmi = 80, bmiSize = 40, offBits = offBmi + bmiSize;
    r->begin(EMR_STRETCHDIBITS);
    deviceBox(r, r->boxOf(xs, ys, 2));
    r->i32(dx);
    r->i32(dy);
    r->i32(0); // the bits hold exactly the source area
    r->i32(0);
    r->i32(sw);
    r->i32(sh);
    r->u32(offBmi);
    r->u32(bmiSize);
    r->u32(offBits);
    r->u32(static_cast<uint32_t>(bitsSize));
    r->u32(0);          // DIB_RGB_COLORS
    r->u32(0x00CC0020); // SRCCOPY
    r->i32(dw);
    r->i32(dh);
    // A bottom-up 32-bit picture: each pixel blue, green, red, unused, which
    // is the surface's own byte order.
    r->u32(bmiSize);
    r->i32(sw);
    r->i32(sh);
    r->u32(1 | (32u << 16)); // one plane, 32 bits
    r->u32(0);               // BI_RGB
    r->u32(static_cast<uint32_t>(bitsSize));
    r->i32(0);
    r->i32(0);
    r->u32(0);
    r->u32(0);
    std::vector<unsigned char> row(static_cast<size_t>(sw) * 4);
    // Bottom-up order puts the last source row first in the file.
    for (int yy = sh - 1; yy >= 0; yy--) {
        std::fill(row.begin(), row.end(), 0); // outside the source: black
        const int64_t y = static_cast<int64_t>(sy) + yy;
        if (y >= 0 && y < height) {
            // Clips the row to the source while keeping its place: with sx -2, sw 5 and a wide
            // enough source, x runs from 0 to 2 and fills columns 2 to 4, leaving columns 0 and 1
            // black.
            const int64_t x0 = std::max<int64_t>(sx, 0), x1 = std::min<int64_t>(static_cast<int64_t>(sx) + sw, width);
            for (int64_t x = x0; x < x1; x++) {
                const unsigned char *px = data + static_cast<size_t>(y) * stride + 4 * static_cast<size_t>(x);
                unsigned char *to = row.data() + 4 * static_cast<size_t>(x - sx);
                to[0] = px[0];
                to[1] = px[1];
                to[2] = px[2];
            }
        }
        // Rows are whole 32-bit pixels, so no padding is added and the total equals the bitsSize
        // already written.
        r->bytes(row.data(), row.size());
    }
    r->end();
    r->cover(xs[0], ys[0]);
    r->cover(xs[1], ys[1]);
}

} // namespace qv::draw
