#ifndef QV_PLATFORM_DRAW_INTERNAL_H
#define QV_PLATFORM_DRAW_INTERNAL_H

#include <cstdint>

#include "platform/draw/qvDrawContext.h"

namespace qv::draw {
class EmfRecorder;
}

struct qvDrawSurface {
    cairo_surface_t *surface;
    int width;
    int height;
    bool vector; // not an image: no pixel access, shapes go as paths
};

namespace qv::draw {

// Logical to device on one axis: device = (logical - window origin) *
// viewport extent / window extent + viewport origin; the extents are used in
// QV_MM_ANISOTROPIC only.
struct Axis {
    int64_t window = 0, viewport = 0;
    int64_t window_extent = 1, viewport_extent = 1;
};
struct Mapping {
    int mode = QV_MM_TEXT;
    Axis x, y;
};

} // namespace qv::draw

struct qvDrawContext {
    qvDrawSurface *surface;
    cairo_t *cr;
    qvDrawPen pen;
    qvDrawBrush brush;
    qvDrawFont font;
    int rop;
    unsigned long text_pixel;
    bool antialias_shapes;
    bool antialias_text;
    int64_t x; // the current point
    int64_t y;
    PangoContext *pango;
    PangoLayout *layout;
    PangoFontDescription *default_font;
    qv::draw::EmfRecorder *recorder; // set: the primitives record, no surface
    qv::draw::Mapping mapping;
    qvDrawDevice device;
    qvDrawSurface *own_surface; // the wrapper of a device context's surface
};

namespace qv::draw {

// Coordinates far outside any surface are held here before they reach
// cairo's fixed-point arithmetic.
constexpr int64_t coordinateLimit = int64_t(1) << 22;
int64_t clampCoordinate(int64_t v);

// A context in its starting state, on a surface or (null) on none.
qvDrawContext *newContext(qvDrawSurface *surface);

uint32_t argbOf(unsigned long pixel);
void setSource(cairo_t *cr, unsigned long pixel);

// The mapping's scale on each axis (device units per logical unit).
double scaleX(const qvDrawContext *dc);
double scaleY(const qvDrawContext *dc);
int64_t mapX(const qvDrawContext *dc, int64_t x);
int64_t mapY(const qvDrawContext *dc, int64_t y);

// Every primitive runs inside one: the pen's width goes to device units for
// the primitive's time.
class DeviceScope {
public:
    explicit DeviceScope(qvDrawContext *dc);
    ~DeviceScope();
    DeviceScope(const DeviceScope &) = delete;
    DeviceScope &operator=(const DeviceScope &) = delete;

private:
    qvDrawContext *dc_;
    int width_;
};

// A pixel-rectangle of the surface: [x0, x1) × [y0, y1).
struct Box {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};
// The part of [left, right) × [top, bottom) on the surface.
Box boxOnSurface(const qvDrawContext *dc, int64_t left, int64_t top, int64_t right, int64_t bottom);

// Direct pixel writes in the context's raster mode; the surface is flushed
// before and marked dirty after.
class PixelWriter {
public:
    PixelWriter(qvDrawContext *dc, unsigned long pixel);
    ~PixelWriter();
    PixelWriter(const PixelWriter &) = delete;
    PixelWriter &operator=(const PixelWriter &) = delete;
    void plot(int64_t x, int64_t y);
    // On a vector surface pixels are not reachable: one-pixel lines are
    // stroked one device unit wide instead.
    bool vector() const { return data_ == nullptr; }
    void stroke(const qvDrawPen &pen, int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool last);

private:
    qvDrawContext *dc_;
    uint32_t colour_;
    unsigned char *data_;
    int stride_;
};

// Draws a shape (path, then fill or stroke, on the given cairo context) in
// the context's raster mode: directly in copy mode, else through a mask over
// box whose covered pixels are combined with the colour.
template <typename Shape>
void paintShape(qvDrawContext *dc, const Box &box, unsigned long pixel, bool antialias, Shape shape);
void combineMask(qvDrawContext *dc, cairo_surface_t *mask, const Box &box, unsigned long pixel);

// A one-pixel line from (x0, y0) towards (x1, y1), leaving out (x1, y1) unless
// last is set; phase counts the pattern's pixels across joined segments.
void thinLine(PixelWriter &writer, const qvDrawPen &pen, int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool last,
              int64_t *phase, const Box &clip);
// The dash pattern of a pen style in pixels (for width 1); its length.
int dashPattern(int style, const int **lengths);
void setPenStroke(cairo_t *cr, const qvDrawPen &pen);

template <typename Shape>
void paintShape(qvDrawContext *dc, const Box &box, unsigned long pixel, bool antialias, Shape shape)
{
    if (box.empty()) return;
    if (dc->rop == QV_ROP_COPY || dc->surface->vector) {
        cairo_t *cr = dc->cr;
        cairo_save(cr);
        cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        setSource(cr, pixel);
        shape(cr);
        cairo_restore(cr);
        return;
    }
    cairo_surface_t *mask = cairo_image_surface_create(CAIRO_FORMAT_A8, box.x1 - box.x0, box.y1 - box.y0);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    cairo_t *cr = cairo_create(mask);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_translate(cr, -box.x0, -box.y0);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    shape(cr);
    cairo_destroy(cr);
    combineMask(dc, mask, box, pixel);
    cairo_surface_destroy(mask);
}

} // namespace qv::draw

#endif
