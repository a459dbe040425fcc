/*
 * Builds drawing contexts on surfaces measured in points and reports whether they still work. The
 * paper less its margins gives the drawable size, held in a wrapper with its own reference to the
 * caller's surface; the context owns that wrapper and releases both when freed. Errors show in
 * cairo's status, which stays set once something failed.
 */
#include <new>

#include "platform/draw/drawInternal.h"

// Contexts on surfaces measured in points (PDF files, print jobs): drawn in
// the device's dots.

qvDrawContext *qvCreateDeviceDrawContext(cairo_surface_t *surface, const qvDrawDevice *device)
{
    if (surface == nullptr || device == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    if (device->dpi_x < 1 || device->dpi_y < 1 || device->offset_x < 0 || device->offset_y < 0) return nullptr;
    // The offset comes off both sides: 2480 dots of paper with an offset of 50 leave 2380.
    const int64_t width = int64_t(device->paper_width) - 2 * int64_t(device->offset_x);
    const int64_t height = int64_t(device->paper_height) - 2 * int64_t(device->offset_y);
    if (width < 1 || height < 1) return nullptr;
    auto *own = new (std::nothrow)
        qvDrawSurface{cairo_surface_reference(surface), static_cast<int>(width), static_cast<int>(height), true};
    if (own == nullptr) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    qvDrawContext *dc = qvCreateDrawContext(own);
    if (dc == nullptr) {
        cairo_surface_destroy(surface);
        delete own;
        return nullptr;
    }
    dc->own_surface = own;
    dc->device = *device;
    // Points to dots, and device (0, 0) at the printable area's corner.
    cairo_scale(dc->cr, 72.0 / device->dpi_x, 72.0 / device->dpi_y);
    // Follows the scaling and so counts in dots: at 720 dpi an offset of 100 dots moves the origin
    // 10 points.
    cairo_translate(dc->cr, device->offset_x, device->offset_y);
    return dc;
}

bool qvDrawContextShowPage(qvDrawContext *dc)
{
    if (dc == nullptr) return false;
    cairo_show_page(dc->cr);
    return qvDrawContextOk(dc);
}

bool qvDrawContextOk(const qvDrawContext *dc)
{
    return dc != nullptr && cairo_status(dc->cr) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_status(dc->surface->surface) == CAIRO_STATUS_SUCCESS;
}
