/*
 * Draws and measures text with the single pango layout held by the drawing context. Drawing and
 * extents both reload that layout through layoutFor, so each call replaces the text and font that
 * the one before left there. qvTextOut passes the text to a recorder when there is one; otherwise
 * it maps the origin and gives paintShape a closure that sets the transform and shows the layout.
 * Font metrics come from the font description alone.
 */
#include <cmath>

#include <pango/pangocairo.h>

#include "platform/draw/drawInternal.h"
#include "platform/draw/emfRecorder.h"

// Text through pango: drawing, extents and font metrics.

using namespace qv::draw;

namespace {

long pixels(int units)
{
    // Pango counts 1024 units to a pixel. Halves round away from zero, so 1536 units give 2.
    return std::lround(static_cast<double>(units) / PANGO_SCALE);
}

// The layout holding the text in the selected font.
PangoLayout *layoutFor(qvDrawContext *dc, const char *text)
{
    pango_layout_set_font_description(dc->layout, dc->font.description);
    // Pango expects valid UTF-8, so bad bytes are replaced first. The layout keeps its own copy,
    // which is why the string can be freed at once.
    char *valid = g_utf8_make_valid(text != nullptr ? text : "", -1);
    pango_layout_set_text(dc->layout, valid, -1);
    g_free(valid);
    return dc->layout;
}

long fontAscent(qvDrawContext *dc)
{
    PangoFontMetrics *m = pango_context_get_metrics(dc->pango, dc->font.description, nullptr);
    const long ascent = pixels(pango_font_metrics_get_ascent(m));
    pango_font_metrics_unref(m);
    return ascent;
}

} // namespace

void qvTextOut(qvDrawContext *dc, int64_t x, int64_t y, const char *text)
{
    if (dc == nullptr || text == nullptr || text[0] == '\0') return;
    // The recorder gets the logical coordinates, before any mapping.
    if (dc->recorder != nullptr) return recordText(dc, x, y, text);
    const double px = static_cast<double>(clampCoordinate(mapX(dc, x))), py = static_cast<double>(clampCoordinate(mapY(dc, y)));
    // Sizes are logical: the text is measured in them and scaled as drawn.
    const double sx = std::fabs(scaleX(dc)), sy = std::fabs(scaleY(dc));
    PangoLayout *layout = layoutFor(dc, text);
    // The baseline lies one font ascent below the top, as the metrics say,
    // whatever the first line's own ascent.
    const double drop = static_cast<double>(fontAscent(dc)) - static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    // Escapement counts tenths of a degree: 900 gives -pi/2, a quarter turn anticlockwise, since
    // cairo's positive angles run clockwise with y pointing down.
    const double angle = -static_cast<double>(dc->font.escapement % 3600) * M_PI / 1800.0;
    auto shape = [&](cairo_t *cr) {
        // Cairo applies these to the text in reverse order: the drop along the text's own axis,
        // then the turn about the origin, the scale, and last the move to the mapped point. With
        // an ascent of 12 and a layout baseline at 15, the drop is -3.
        cairo_translate(cr, px, py);
        cairo_scale(cr, sx, sy);
        cairo_rotate(cr, angle);
        cairo_translate(cr, 0, drop);
        pango_cairo_update_context(cr, dc->pango);
        pango_layout_context_changed(layout);
        pango_cairo_show_layout(cr, layout);
    };
    paintShape(dc, boxOnSurface(dc, 0, 0, dc->surface->width, dc->surface->height), dc->text_pixel, dc->antialias_text, shape);
}

void qvTextExtent(qvDrawContext *dc, const char *text, long *width, long *height)
{
    int w = 0, h = 0;
    if (dc != nullptr) {
        PangoLayout *layout = layoutFor(dc, text);
        pango_layout_context_changed(layout);
        pango_layout_get_pixel_size(layout, &w, &h);
    }
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

void qvTextMetrics(qvDrawContext *dc, qvDrawTextMetrics *metrics)
{
    if (dc == nullptr || metrics == nullptr) return;
    PangoFontMetrics *m = pango_context_get_metrics(dc->pango, dc->font.description, nullptr);
    metrics->ascent = pixels(pango_font_metrics_get_ascent(m));
    metrics->descent = pixels(pango_font_metrics_get_descent(m));
    // The sum of the rounded parts, so it always agrees with them: 10.4 and 3.4 give 10 + 3 = 13,
    // although 13.8 would round to 14.
    metrics->height = metrics->ascent + metrics->descent;
    pango_font_metrics_unref(m);
    metrics->weight = dc->font.weight;
    metrics->italic = dc->font.italic;
    metrics->overhang = 0;
}
