#ifndef QV_PLATFORM_DRAW_CONTEXT_H
#define QV_PLATFORM_DRAW_CONTEXT_H

#include <cstdint>
#include <cstdio>

#include <cairo.h>
#include <pango/pango.h>

// A device context of our own on cairo and pango: the small set of GDI
// drawing services the toolkit draws with (pens, brushes, fonts, raster
// modes, rectangles, arcs and pies, lines, pixels, polygons, text, text
// extents and metrics, area copies), drawn on image surfaces.
//
// With antialiasing off it keeps GDI's pixel rules: a line leaves out its end
// point; a rectangle outline covers left .. right - 1 and top .. bottom - 1, a
// rectangle filled without a pen left .. right - 2 and top .. bottom - 2; an
// ellipse, arc or pie fills the box that stops one pixel short of its right
// and bottom edges. Colours are pixels 0x00BBGGRR.

// Pen styles (the toolkit's line types 0 .. 4; 5 draws nothing).
enum {
    QV_PEN_SOLID = 0,
    QV_PEN_DASH = 1,
    QV_PEN_DOT = 2,
    QV_PEN_DASHDOT = 3,
    QV_PEN_DASHDOTDOT = 4,
    QV_PEN_NULL = 5,
};

// Raster modes: how a drawn pixel combines with the one on the surface.
enum {
    QV_ROP_COPY = 0,    // the colour
    QV_ROP_XOR = 1,     // colour ^ surface
    QV_ROP_NOTCOPY = 2, // ~colour
    QV_ROP_MASK = 3,    // colour & surface
    QV_ROP_MERGE = 4,   // colour | surface
};

typedef struct {
    int style;           // QV_PEN_
    int width;           // pixels; below 1 is 1
    unsigned long pixel; // 0x00BBGGRR
} qvDrawPen;

typedef struct {
    int null;            // 1: nothing is filled
    unsigned long pixel;
} qvDrawBrush;

// A font: a Pango description (owned by whoever made it) and the rotation
// of the text in tenths of a degree, counter-clockwise.
typedef struct {
    PangoFontDescription *description;
    long escapement;
    long weight;         // 100 .. 900
    int italic;
} qvDrawFont;

typedef struct {
    int x, y;
} qvDCPoint;

typedef struct {
    long ascent;
    long descent;
    long height;
    long weight;
    int italic;
    long overhang;       // always 0: Pango reports none
} qvDrawTextMetrics;

// An off-screen image (32 bits per pixel, no alpha). Null when it cannot be
// made (sizes below 1, too large, no memory).
typedef struct qvDrawSurface qvDrawSurface;
qvDrawSurface *qvCreateDrawSurface(int width, int height);
void qvFreeDrawSurface(qvDrawSurface *surface);
int qvDrawSurfaceWidth(const qvDrawSurface *surface);
int qvDrawSurfaceHeight(const qvDrawSurface *surface);
cairo_surface_t *qvDrawSurfaceCairo(qvDrawSurface *surface);
// The pixel at (x, y) as 0x00BBGGRR; 0 outside.
unsigned long qvDrawSurfacePixel(qvDrawSurface *surface, int x, int y);
// Fills the whole surface with one colour.
void qvClearDrawSurface(qvDrawSurface *surface, unsigned long pixel);
// The surface as a PNG file written into the caller's stream, which stays
// the caller's to finish (this layer makes no files); false when a write
// failed, or when the surface has more pixels than an image file may hold
// (QV_DIB_MAX_PIXELS, platform/image/qvDIBInfo.h), which no reader takes.
bool qvWriteDrawSurfacePng(qvDrawSurface *surface, FILE *stream);

typedef struct qvDrawContext qvDrawContext;
// A context drawing on the surface (which must outlive it). Starts with a
// black one-pixel solid pen, a white brush, copy mode, black text, the
// default font and antialiasing off.
qvDrawContext *qvCreateDrawContext(qvDrawSurface *surface);
void qvFreeDrawContext(qvDrawContext *dc);
qvDrawSurface *qvDrawContextSurface(qvDrawContext *dc);
// True when a drawing on the context's surface has failed (cairo ran out of
// memory on the way): what was drawn since is missing, and later drawings
// do nothing. True for null; false for a recording context.
bool qvDrawContextFailed(qvDrawContext *dc);

// Selections answer what was selected before, so a caller can restore it.
// The records are copied; a font's description must live while selected.
qvDrawPen qvSelectPen(qvDrawContext *dc, const qvDrawPen *pen);
qvDrawBrush qvSelectBrush(qvDrawContext *dc, const qvDrawBrush *brush);
qvDrawFont qvSelectFont(qvDrawContext *dc, const qvDrawFont *font);
int qvSetRop(qvDrawContext *dc, int rop);
unsigned long qvSetTextColor(qvDrawContext *dc, unsigned long pixel);
// Smoothing of shapes and of text (both off at start).
void qvSetDrawAntialias(qvDrawContext *dc, bool shapes, bool text);

// The GDI primitives. Coordinates are 64-bit and clipped to the surface
// before anything is computed in a narrower type.
void qvDrawRect(qvDrawContext *dc, int64_t left, int64_t top, int64_t right, int64_t bottom);
// The ellipse in the box; the arc runs counter-clockwise (on screen) from the
// ray through (sx, sy) to the ray through (ex, ey); equal points: the whole
// ellipse. A pie joins the arc's ends to the centre and is filled.
void qvDrawArcTo(qvDrawContext *dc, int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t sx, int64_t sy,
                 int64_t ex, int64_t ey);
void qvDrawPie(qvDrawContext *dc, int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t sx, int64_t sy,
               int64_t ex, int64_t ey);
void qvMoveTo(qvDrawContext *dc, int64_t x, int64_t y);
// From the current point to (x, y), without (x, y); (x, y) becomes current.
void qvLineTo(qvDrawContext *dc, int64_t x, int64_t y);
void qvSetPixelColor(qvDrawContext *dc, int64_t x, int64_t y, unsigned long pixel);
// Filled with the brush (non-zero winding) and outlined with the pen; false
// for fewer than two points.
bool qvDrawPolygonPoints(qvDrawContext *dc, const qvDCPoint *points, int count);
// Text with its top-left corner (before rotation) at (x, y), in the text
// colour, on a transparent background. The text is UTF-8; invalid bytes show
// as replacement marks.
void qvTextOut(qvDrawContext *dc, int64_t x, int64_t y, const char *text);
// The logical size of the text in the selected font.
void qvTextExtent(qvDrawContext *dc, const char *text, long *width, long *height);
void qvTextMetrics(qvDrawContext *dc, qvDrawTextMetrics *metrics);
// Copies (stretching when the sizes differ) a part of a source surface.
void qvCopyArea(qvDrawContext *dc, cairo_surface_t *source, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                int dh);

// Mapping of logical coordinates to device units. In QV_MM_TEXT a logical
// unit is a device unit (origins still shift); in QV_MM_ANISOTROPIC
// device = (logical - window origin) * viewport extent / window extent +
// viewport origin on each axis. Pen widths and text sizes are logical too
// (a one-unit pen is as wide as a unit there).
enum {
    QV_MM_TEXT = 1,
    QV_MM_ANISOTROPIC = 8,
};
// The previous mode; 0 (nothing changed) for any other mode.
int qvSetMapMode(qvDrawContext *dc, int mode);
int qvGetMapMode(const qvDrawContext *dc);
// Each answers false for a context that is null, the extents also for a
// zero extent or in QV_MM_TEXT (where extents do not apply); old may be null.
bool qvSetWindowOrg(qvDrawContext *dc, int x, int y, qvDCPoint *old);
bool qvSetViewportOrg(qvDrawContext *dc, int x, int y, qvDCPoint *old);
bool qvSetWindowExt(qvDrawContext *dc, int cx, int cy, qvDCPoint *old);
bool qvSetViewportExt(qvDrawContext *dc, int cx, int cy, qvDCPoint *old);
// The device point of a logical one.
qvDCPoint qvLogicalToDevice(const qvDrawContext *dc, int64_t x, int64_t y);

// Device capabilities.
enum {
    QV_DC_HORZRES = 8,          // printable width in device units
    QV_DC_VERTRES = 10,
    QV_DC_CURVECAPS = 28,
    QV_DC_LINECAPS = 30,
    QV_DC_POLYGONALCAPS = 32,
    QV_DC_TEXTCAPS = 34,
    QV_DC_RASTERCAPS = 38,
    QV_DC_LOGPIXELSX = 88,      // device units per inch
    QV_DC_LOGPIXELSY = 90,
    QV_DC_PHYSICALWIDTH = 110,  // the paper, in device units
    QV_DC_PHYSICALHEIGHT = 111,
    QV_DC_PHYSICALOFFSETX = 112, // the printable area's corner on the paper
    QV_DC_PHYSICALOFFSETY = 113,
};
// Capability bits (the values the toolkit's capability rules test).
enum {
    QV_RC_BITBLT = 0x1,
    QV_RC_STRETCHBLT = 0x800,
    QV_LC_WIDE = 0x10,
    QV_LC_STYLED = 0x20,
    QV_LC_WIDESTYLED = 0x40,
    QV_CC_PIE = 0x2,
    QV_CC_WIDE = 0x10,
    QV_CC_STYLED = 0x20,
    QV_CC_WIDESTYLED = 0x40,
    QV_CC_INTERIORS = 0x80,
    QV_PC_POLYGON = 0x1,
    QV_PC_RECTANGLE = 0x2,
    QV_PC_WIDE = 0x10,
    QV_PC_STYLED = 0x20,
    QV_PC_WIDESTYLED = 0x40,
    QV_PC_INTERIORS = 0x80,
    QV_TC_CR_90 = 0x8,
    QV_TC_CR_ANY = 0x10,
};
// The capability; 0 for an unknown index or a null context. Image surfaces
// are 96-dpi screens whose printable area is the whole surface.
long qvGetDeviceCaps(const qvDrawContext *dc, int index);

// A printing device: resolution in dots per inch, the printable area's
// offset from the paper's corner and the paper's size, in dots.
typedef struct {
    int dpi_x, dpi_y;
    int offset_x, offset_y;
    int paper_width, paper_height;
} qvDrawDevice;
// A context on a surface measured in points (a PDF surface, a print job's
// surface; referenced while the context lives): device units are dots of
// the device, device (0, 0) lies at the printable area's corner. Shapes are
// drawn as vectors and every raster mode draws as copy. Null for a surface in
// error or a device with a resolution below 1.
qvDrawContext *qvCreateDeviceDrawContext(cairo_surface_t *surface, const qvDrawDevice *device);
// Ends the page on such a context (the next drawing goes to a new page);
// false when the surface is in error, as after any failed drawing.
bool qvDrawContextShowPage(qvDrawContext *dc);
bool qvDrawContextOk(const qvDrawContext *dc);

// A Pango description of a font: family (an empty family gives the default
// face, "fixed" a monospace one), weight, italic, absolute pixel size (0:
// the default size).
PangoFontDescription *qvCreateFontDescription(const char *family, long weight, int italic, long pixel_size);

#endif
