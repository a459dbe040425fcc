/*
 * Creates and frees drawing contexts, holds their pen, brush, font, raster mode and text colour,
 * and supplies the pixel, dash and copy routines that shapes build on. A select call swaps in a
 * new value and returns the old one, so that a caller can put it back. On image surfaces pixels
 * are combined in memory between a flush and a dirty mark, while vector surfaces get cairo paths.
 * A recording context has neither surface nor cairo context, so copies go to its recorder.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include <pango/pangocairo.h>

#include "platform/draw/drawInternal.h"
#include "platform/draw/emfRecorder.h"

// The context's state, its selections and the pixel-level helpers every
// primitive shares.

namespace qv::draw {

namespace {

// The default face size, in pixels, for a font that names none.
constexpr long defaultPixelSize = 12;

// Mixes the colour channels and sets alpha to opaque again, since a bitwise mix would spoil it:
// XOR of two opaque pixels leaves alpha 0. XOR with the same colour twice restores the pixel:
// 0x00FF00 with 0xFFFFFF gives 0xFF00FF, then 0x00FF00.
uint32_t combine(uint32_t destination, uint32_t colour, int rop)
{
    switch (rop) {
    case QV_ROP_XOR:
        return 0xFF000000u | ((destination ^ colour) & 0xFFFFFF);
    case QV_ROP_NOTCOPY:
        return 0xFF000000u | (~colour & 0xFFFFFF);
    case QV_ROP_MASK:
        return 0xFF000000u | (destination & colour & 0xFFFFFF);
    case QV_ROP_MERGE:
        return 0xFF000000u | ((destination | colour) & 0xFFFFFF);
    default:
        return colour;
    }
}

} // namespace

// Holds v within ±4194304, so the difference of two held values is at most 8388608 and fits an
// int.
int64_t clampCoordinate(int64_t v)
{
    return std::clamp(v, -coordinateLimit, coordinateLimit);
}

// A pixel keeps red in its lowest byte, cairo's 32-bit images keep it in bits 16 to 23: 0x0000FF
// becomes 0xFFFF0000. Bits above 23 are dropped.
uint32_t argbOf(unsigned long pixel)
{
    return 0xFF000000u | static_cast<uint32_t>((pixel & 0xFF) << 16) | static_cast<uint32_t>(pixel & 0xFF00) |
           static_cast<uint32_t>((pixel >> 16) & 0xFF);
}

void setSource(cairo_t *cr, unsigned long pixel)
{
    cairo_set_source_rgb(cr, static_cast<double>(pixel & 0xFF) / 255.0, static_cast<double>((pixel >> 8) & 0xFF) / 255.0,
                         static_cast<double>((pixel >> 16) & 0xFF) / 255.0);
}

// Each edge is clamped by itself, so a box wholly outside collapses and counts as empty: on a
// width of 100, left 120 and right 150 both become 100.
Box boxOnSurface(const qvDrawContext *dc, int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    const int64_t w = dc->surface->width, h = dc->surface->height;
    return {static_cast<int>(std::clamp<int64_t>(left, 0, w)), static_cast<int>(std::clamp<int64_t>(top, 0, h)),
            static_cast<int>(std::clamp<int64_t>(right, 0, w)), static_cast<int>(std::clamp<int64_t>(bottom, 0, h))};
}

// data_ stays null on a vector surface, which is what vector() tests. There the colour is set once
// for all plots, inside a save that the destructor's restore must match.
PixelWriter::PixelWriter(qvDrawContext *dc, unsigned long pixel)
    : dc_(dc), colour_(argbOf(pixel)), data_(nullptr), stride_(0)
{
    if (dc->surface->vector) {
        cairo_save(dc->cr);
        setSource(dc->cr, pixel);
        return;
    }
    // Cairo may still hold pending drawing; the flush brings it into the image before its bytes
    // are read.
    cairo_surface_flush(dc->surface->surface);
    data_ = cairo_image_surface_get_data(dc->surface->surface);
    stride_ = cairo_image_surface_get_stride(dc->surface->surface);
}

PixelWriter::~PixelWriter()
{
    // Without the dirty mark cairo could go on using cached content and miss the direct writes.
    if (vector()) cairo_restore(dc_->cr);
    else cairo_surface_mark_dirty(dc_->surface->surface);
}

void PixelWriter::stroke(const qvDrawPen &pen, int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool last)
{
    cairo_t *cr = dc_->cr;
    // The half unit puts the line on pixel centres, so that a line one unit wide covers whole
    // pixels instead of halves of two rows.
    cairo_move_to(cr, static_cast<double>(clampCoordinate(x0)) + 0.5, static_cast<double>(clampCoordinate(y0)) + 0.5);
    cairo_line_to(cr, static_cast<double>(clampCoordinate(x1)) + 0.5, static_cast<double>(clampCoordinate(y1)) + 0.5);
    // This sets a cap of its own, so the cap for the end point has to be chosen after it.
    setPenStroke(cr, {pen.style, 1, pen.pixel});
    // The end point is left out unless it is the last: butt ends stop at its
    // centre, square ones cover it.
    cairo_set_line_cap(cr, last ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
}

void PixelWriter::plot(int64_t x, int64_t y)
{
    // Callers may pass points off the surface; this test must come before the address is computed.
    if (x < 0 || y < 0 || x >= dc_->surface->width || y >= dc_->surface->height) return;
    if (vector()) {
        cairo_rectangle(dc_->cr, static_cast<double>(x), static_cast<double>(y), 1, 1);
        cairo_fill(dc_->cr);
        return;
    }
    // The stride counts bytes, so the row is found on the byte pointer and x is added after the
    // cast, in pixels of four bytes.
    auto *p = reinterpret_cast<uint32_t *>(data_ + static_cast<size_t>(y) * stride_) + x;
    *p = combine(*p, colour_, dc_->rop);
}

void combineMask(qvDrawContext *dc, cairo_surface_t *mask, const Box &box, unsigned long pixel)
{
    cairo_surface_flush(mask);
    const unsigned char *m = cairo_image_surface_get_data(mask);
    const int mstride = cairo_image_surface_get_stride(mask);
    PixelWriter writer(dc, pixel);
    for (int y = box.y0; y < box.y1; y++) {
        // The mask's first pixel stands for the box's top left corner, hence the subtractions.
        const unsigned char *row = m + static_cast<size_t>(y - box.y0) * mstride;
        for (int x = box.x0; x < box.x1; x++) {
            // Coverage is cut at half, 128 in and 127 out, so the raster mode applies to a pixel
            // wholly or not at all.
            if (row[x - box.x0] >= 128) writer.plot(x, y);
        }
    }
}

// Any other style gives a null list and length 0, which setPenStroke turns into an unbroken line.
int dashPattern(int style, const int **lengths)
{
    // The lengths of a styled one-pixel pen: on, off, on, off ...
    static const int dash[] = {18, 6};
    static const int dot[] = {3, 3};
    static const int dashDot[] = {9, 6, 3, 6};
    static const int dashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (style) {
    case QV_PEN_DASH:
        *lengths = dash;
        return 2;
    case QV_PEN_DOT:
        *lengths = dot;
        return 2;
    case QV_PEN_DASHDOT:
        *lengths = dashDot;
        return 4;
    case QV_PEN_DASHDOTDOT:
        *lengths = dashDotDot;
        return 6;
    default:
        *lengths = nullptr;
        return 0;
    }
}

void setPenStroke(cairo_t *cr, const qvDrawPen &pen)
{
    const int width = std::max(pen.width, 1);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const int *lengths = nullptr;
    const int n = dashPattern(pen.style, &lengths);
    // Room for the longest list, the six lengths of dashDotDot; a longer pattern needs a larger
    // array.
    double dashes[6];
    // Dashes grow with the pen: a dotted pen of width 4 is 12 on and 12 off.
    for (int i = 0; i < n; i++) dashes[i] = static_cast<double>(lengths[i]) * width;
    // A count of 0 turns dashing off, which also clears an earlier pattern.
    cairo_set_dash(cr, dashes, n, 0);
    // Round caps would add half a width at both ends of each dash: at width 4 a gap of 12 would
    // shrink to 8.
    if (n > 0) cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

} // namespace qv::draw

// The caller owns the result. No family, an empty one or "*" selects sans-serif, and "fixed" in
// any letter case monospace.
PangoFontDescription *qvCreateFontDescription(const char *family, long weight, int italic, long pixel_size)
{
    PangoFontDescription *d = pango_font_description_new();
    if (family != nullptr && strcasecmp(family, "fixed") == 0)
        pango_font_description_set_family(d, "monospace");
    else if (family != nullptr && family[0] != '\0' && strcmp(family, "*") != 0)
        pango_font_description_set_family(d, family);
    else
        pango_font_description_set_family(d, "sans-serif");
    pango_font_description_set_weight(d, static_cast<PangoWeight>(std::clamp<long>(weight, 100, 1000)));
    pango_font_description_set_style(d, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // The sign of the size is ignored: -16 and 16 both give 16 pixels, while 0 takes the default.
    long size = pixel_size < 0 ? -pixel_size : pixel_size;
    if (size == 0) size = qv::draw::defaultPixelSize;
    size = std::min<long>(size, 4096);
    pango_font_description_set_absolute_size(d, static_cast<double>(size) * PANGO_SCALE);
    return d;
}

qvDrawContext *qv::draw::newContext(qvDrawSurface *surface)
{
    auto *dc = new (std::nothrow) qvDrawContext{};
    if (dc == nullptr) return nullptr;
    dc->surface = surface;
    // Without a surface cr stays null from the zero initialisation; code that draws has to allow
    // for that.
    if (surface != nullptr) dc->cr = cairo_create(surface->surface);
    dc->pen = {QV_PEN_SOLID, 1, 0};
    dc->brush = {0, 0xFFFFFF};
    dc->rop = QV_ROP_COPY;
    dc->default_font = qvCreateFontDescription(nullptr, 400, 0, 0);
    dc->font = {dc->default_font, 0, 400, 0};
    dc->pango = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // Needs the Pango context but must come before the layout exists: a null layout keeps the call
    // from returning early on the unchanged text flag, so the font options are really set.
    qvSetDrawAntialias(dc, false, false);
    dc->layout = pango_layout_new(dc->pango);
    if (surface != nullptr) dc->device = {96, 96, 0, 0, surface->width, surface->height};
    return dc;
}

qvDrawContext *qvCreateDrawContext(qvDrawSurface *surface)
{
    return surface != nullptr ? qv::draw::newContext(surface) : nullptr;
}

void qvFreeDrawContext(qvDrawContext *dc)
{
    if (dc == nullptr) return;
    // Ends a recording that was not closed; its result is lost here.
    if (dc->recorder != nullptr) qv::draw::endRecording(dc);
    g_object_unref(dc->layout);
    g_object_unref(dc->pango);
    pango_font_description_free(dc->default_font);
    // Null for a recording context, which cairo_destroy accepts.
    cairo_destroy(dc->cr);
    // Set for device contexts; a surface passed to qvCreateDrawContext stays with its caller.
    if (dc->own_surface != nullptr) {
        cairo_surface_destroy(dc->own_surface->surface);
        delete dc->own_surface;
    }
    delete dc;
}

qvDrawSurface *qvDrawContextSurface(qvDrawContext *dc)
{
    return dc != nullptr ? dc->surface : nullptr;
}

bool qvDrawContextFailed(qvDrawContext *dc)
{
    // A recording context has no cr and does not count as failed; its write errors show when the
    // recording is closed.
    return dc == nullptr || (dc->cr != nullptr && cairo_status(dc->cr) != CAIRO_STATUS_SUCCESS);
}

qvDrawPen qvSelectPen(qvDrawContext *dc, const qvDrawPen *pen)
{
    const qvDrawPen old = dc->pen;
    if (pen != nullptr) dc->pen = *pen;
    return old;
}

qvDrawBrush qvSelectBrush(qvDrawContext *dc, const qvDrawBrush *brush)
{
    const qvDrawBrush old = dc->brush;
    if (brush != nullptr) dc->brush = *brush;
    return old;
}

qvDrawFont qvSelectFont(qvDrawContext *dc, const qvDrawFont *font)
{
    const qvDrawFont old = dc->font;
    if (font != nullptr) dc->font = *font;
    // The description is borrowed: freeing the context frees just the default one, so a selected
    // one must stay alive while it is in use.
    if (dc->font.description == nullptr) dc->font.description = dc->default_font;
    return old;
}

int qvSetRop(qvDrawContext *dc, int rop)
{
    const int old = dc->rop;
    // Unknown modes are ignored. The test relies on QV_ROP_COPY and QV_ROP_MERGE being the lowest
    // and highest mode.
    if (rop >= QV_ROP_COPY && rop <= QV_ROP_MERGE) dc->rop = rop;
    return old;
}

unsigned long qvSetTextColor(qvDrawContext *dc, unsigned long pixel)
{
    const unsigned long old = dc->text_pixel;
    dc->text_pixel = pixel;
    return old;
}

void qvSetDrawAntialias(qvDrawContext *dc, bool shapes, bool text)
{
    dc->antialias_shapes = shapes;
    if (dc->layout != nullptr && dc->antialias_text == text) return;
    dc->antialias_text = text;
    // The same options on every surface, so that canvases draw the same
    // pixels whichever window system shows them.
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, text ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(dc->pango, options);
    cairo_font_options_destroy(options);
    // The layout keeps measurements made with the old options until it is told that its context
    // changed.
    if (dc->layout != nullptr) pango_layout_context_changed(dc->layout);
}

void qvCopyArea(qvDrawContext *dc, cairo_surface_t *source, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh)
{
    if (dc == nullptr || source == nullptr || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    // The recorder gets the logical coordinates, before any mapping, and there is no cr to draw
    // on.
    if (dc->recorder != nullptr) return qv::draw::recordCopyArea(dc, source, sx, sy, sw, sh, dx, dy, dw, dh);
    // The destination's corners on the device.
    using namespace qv::draw;
    const int64_t left = mapX(dc, dx), top = mapY(dc, dy);
    const int64_t right = mapX(dc, static_cast<int64_t>(dx) + dw), bottom = mapY(dc, static_cast<int64_t>(dy) + dh);
    // A mapping that runs backwards swaps the corners; taking the smaller and larger one keeps the
    // size positive.
    dx = static_cast<int>(clampCoordinate(std::min(left, right)));
    dy = static_cast<int>(clampCoordinate(std::min(top, bottom)));
    dw = static_cast<int>(clampCoordinate(std::max(left, right)) - dx);
    dh = static_cast<int>(clampCoordinate(std::max(top, bottom)) - dy);
    if (dw <= 0 || dh <= 0) return;
    cairo_t *cr = dc->cr;
    cairo_save(cr);
    cairo_rectangle(cr, dx, dy, dw, dh);
    cairo_clip(cr);
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, static_cast<double>(dw) / sw, static_cast<double>(dh) / sh);
    // Placed in source units, after the scaling: with sw 10, dw 20 and sx 5, source column 5 lands
    // at dx and column 6 at dx + 2.
    cairo_set_source_surface(cr, source, -sx, -sy);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    // Replaces the destination's pixels instead of blending with them; the clip confines this to
    // the target rectangle.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
}
