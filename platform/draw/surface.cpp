/*
 * Creates, reads, clears and exports the images that contexts draw on. A qvDrawSurface owns one
 * reference to its cairo image, taken at creation and dropped in qvFreeDrawSurface. Pixels are
 * stored in cairo's red-high order, so reading one swaps red and blue to give 0x00BBGGRR.
 */
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/draw/drawInternal.h"
#include "platform/image/qvDIBInfo.h"

// Off-screen images: cairo image surfaces of 32 bits per pixel.

qvDrawSurface *qvCreateDrawSurface(int width, int height)
{
    if (width < 1 || height < 1) return nullptr;
    // cairo's own limit; a larger request fails there with an error status.
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // cairo reports failure through the status of the surface it returns, not through a null
    // pointer.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto *s = new (std::nothrow) qvDrawSurface{surface, width, height, false};
    // Without the record nobody would own the image, so it is released here.
    if (s == nullptr) cairo_surface_destroy(surface);
    return s;
}

void qvFreeDrawSurface(qvDrawSurface *surface)
{
    if (surface == nullptr) return;
    cairo_surface_destroy(surface->surface);
    delete surface;
}

int qvDrawSurfaceWidth(const qvDrawSurface *surface)
{
    return surface != nullptr ? surface->width : 0;
}

int qvDrawSurfaceHeight(const qvDrawSurface *surface)
{
    return surface != nullptr ? surface->height : 0;
}

cairo_surface_t *qvDrawSurfaceCairo(qvDrawSurface *surface)
{
    return surface != nullptr ? surface->surface : nullptr;
}

unsigned long qvDrawSurfacePixel(qvDrawSurface *surface, int x, int y)
{
    if (surface == nullptr || x < 0 || y < 0 || x >= surface->width || y >= surface->height) return 0;
    // cairo may still hold drawing back; it must be flushed before the memory is read directly.
    cairo_surface_flush(surface->surface);
    const unsigned char *data = cairo_image_surface_get_data(surface->surface);
    uint32_t v;
    memcpy(&v, data + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface->surface) + 4 * static_cast<size_t>(x), 4);
    // A stored 0x112233 (red 0x11) comes out as 0x332211; the unused top byte is dropped.
    return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
}

void qvClearDrawSurface(qvDrawSurface *surface, unsigned long pixel)
{
    if (surface == nullptr) return;
    cairo_t *cr = cairo_create(surface->surface);
    // Replaces what is there instead of blending with it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    qv::draw::setSource(cr, pixel);
    cairo_paint(cr);
    cairo_destroy(cr);
}

namespace {

// A short write becomes an error status, which makes cairo stop and the export answer false.
cairo_status_t toStream(void *stream, const unsigned char *bytes, unsigned int length)
{
    return std::fwrite(bytes, 1, length, static_cast<std::FILE *>(stream)) == length ? CAIRO_STATUS_SUCCESS
                                                                                      : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

bool qvWriteDrawSurfacePng(qvDrawSurface *surface, std::FILE *stream)
{
    // A picture larger than the image readers take is not written.
    if (surface == nullptr || stream == nullptr || !qvDIBPixelsWithinLimit(surface->width, surface->height)) return false;
    // The stream is not flushed here, so a failure of bytes still buffered shows only when the
    // caller finishes it.
    return cairo_surface_write_to_png_stream(surface->surface, toStream, stream) == CAIRO_STATUS_SUCCESS;
}
