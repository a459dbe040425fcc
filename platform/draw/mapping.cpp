/*
 * Converts logical coordinates to device pixels, one axis at a time, from the window and viewport
 * values held in the context's mapping. The setters change those values and, when a recorder is
 * attached, pass each accepted change on to it as a record. Extents count only in anisotropic
 * mode, while origins count in both modes. Pen widths are converted separately, for the lifetime
 * of a DeviceScope, and the device queries answer from the surface or the device description.
 */
#include <algorithm>
#include <cmath>

#include "platform/draw/drawInternal.h"
#include "platform/draw/emfRecorder.h"

// Logical to device coordinates, and what a device can do.

namespace qv::draw {

namespace {

// Far beyond any device, yet small enough that a coordinate times an extent
// stays exact in 128 bits.
constexpr int64_t farLimit = int64_t(1) << 40;

// (v - window) * viewport extent / window extent + viewport, rounded half
// away from zero; MM_TEXT uses the origins alone.
int64_t mapAxis(const Axis &a, bool anisotropic, int64_t v)
{
    // With nothing to shift or scale, the value passes through as it is, without the far limit.
    if (!anisotropic && a.window == 0 && a.viewport == 0) return v;
    __int128 n = static_cast<__int128>(std::clamp(v, -farLimit, farLimit) - a.window);
    __int128 e = 1;
    if (anisotropic) {
        n *= a.viewport_extent;
        e = a.window_extent;
    }
    // The rounding below needs a positive divisor, so a negative window extent hands its sign to
    // the numerator.
    if (e < 0) {
        n = -n;
        e = -e;
    }
    // Division truncates toward zero, so negatives are rounded as positives and negated. With
    // origins 0, a viewport extent of 3 and a window extent of 2, 5 gives (30 + 2) / 4 = 8 and -5
    // gives -8.
    const __int128 q = n >= 0 ? (2 * n + e) / (2 * e) : -((2 * -n + e) / (2 * e));
    return static_cast<int64_t>(std::clamp<__int128>(q + a.viewport, -farLimit, farLimit));
}

// The sign is kept, so a flipped axis has a negative scale. The division relies on a window extent
// other than zero, which setPair enforces for new values.
double scaleOf(const Axis &a, bool anisotropic)
{
    return anisotropic ? static_cast<double>(a.viewport_extent) / static_cast<double>(a.window_extent) : 1.0;
}

bool anisotropic(const qvDrawContext *dc)
{
    return dc->mapping.mode == QV_MM_ANISOTROPIC;
}

} // namespace

int64_t mapX(const qvDrawContext *dc, int64_t x)
{
    return mapAxis(dc->mapping.x, anisotropic(dc), x);
}

int64_t mapY(const qvDrawContext *dc, int64_t y)
{
    return mapAxis(dc->mapping.y, anisotropic(dc), y);
}

double scaleX(const qvDrawContext *dc)
{
    return scaleOf(dc->mapping.x, anisotropic(dc));
}

double scaleY(const qvDrawContext *dc)
{
    return scaleOf(dc->mapping.y, anisotropic(dc));
}

// Swaps the pen's logical width for its device width while the scope lives; the destructor puts
// the saved one back. In text mode the two are equal and nothing changes.
DeviceScope::DeviceScope(qvDrawContext *dc) : dc_(dc), width_(dc->pen.width)
{
    if (!anisotropic(dc)) return;
    // Beyond any surface's size a pen is as wide as it needs to be.
    const double w = std::fabs(static_cast<double>(dc->pen.width) * std::max(std::fabs(scaleX(dc)), std::fabs(scaleY(dc))));
    dc->pen.width = static_cast<int>(std::clamp(std::lround(std::min(w, 65536.0)), 1L, 65536L));
}

DeviceScope::~DeviceScope()
{
    dc_->pen.width = width_;
}

} // namespace qv::draw

using namespace qv::draw;

int qvSetMapMode(qvDrawContext *dc, int mode)
{
    if (dc == nullptr || (mode != QV_MM_TEXT && mode != QV_MM_ANISOTROPIC)) return 0;
    // Recording goes first: if it fails, the context keeps its old mode and the caller gets 0, the
    // same answer as for a mode that is not supported.
    if (dc->recorder != nullptr && !recordMapMode(dc, mode)) return 0;
    const int old = dc->mapping.mode;
    dc->mapping.mode = mode;
    return old;
}

int qvGetMapMode(const qvDrawContext *dc)
{
    return dc != nullptr ? dc->mapping.mode : 0;
}

namespace {

// The member pointer picks which field to set on both axes, so one routine serves origins and
// extents. Extents are refused when either is zero or the mode is not anisotropic; a refusal
// changes neither the mapping nor old.
bool setPair(qvDrawContext *dc, int64_t Axis::*field, int vx, int vy, qvDCPoint *old, bool extent)
{
    if (dc == nullptr) return false;
    if (extent && (vx == 0 || vy == 0 || dc->mapping.mode != QV_MM_ANISOTROPIC)) return false;
    // The previous pair must be saved before the assignments below replace it.
    if (old != nullptr) *old = {static_cast<int>(dc->mapping.x.*field), static_cast<int>(dc->mapping.y.*field)};
    dc->mapping.x.*field = vx;
    dc->mapping.y.*field = vy;
    return true;
}

} // namespace

bool qvSetWindowOrg(qvDrawContext *dc, int x, int y, qvDCPoint *old)
{
    // The short circuit means that a pair setPair refuses is never recorded; the other three
    // setters work the same way.
    return setPair(dc, &Axis::window, x, y, old, false) && (dc->recorder == nullptr || recordWindowOrg(dc, x, y));
}

bool qvSetViewportOrg(qvDrawContext *dc, int x, int y, qvDCPoint *old)
{
    return setPair(dc, &Axis::viewport, x, y, old, false) && (dc->recorder == nullptr || recordViewportOrg(dc, x, y));
}

bool qvSetWindowExt(qvDrawContext *dc, int cx, int cy, qvDCPoint *old)
{
    return setPair(dc, &Axis::window_extent, cx, cy, old, true) && (dc->recorder == nullptr || recordWindowExt(dc, cx, cy));
}

bool qvSetViewportExt(qvDrawContext *dc, int cx, int cy, qvDCPoint *old)
{
    return setPair(dc, &Axis::viewport_extent, cx, cy, old, true) && (dc->recorder == nullptr || recordViewportExt(dc, cx, cy));
}

qvDCPoint qvLogicalToDevice(const qvDrawContext *dc, int64_t x, int64_t y)
{
    if (dc == nullptr) return {0, 0};
    // Mapped values can reach 2^40 or more, so they are held at the int range instead of being cut
    // to their low bits.
    return {static_cast<int>(std::clamp<int64_t>(mapX(dc, x), INT32_MIN, INT32_MAX)),
            static_cast<int>(std::clamp<int64_t>(mapY(dc, y), INT32_MIN, INT32_MAX))};
}

long qvGetDeviceCaps(const qvDrawContext *dc, int index)
{
    if (dc == nullptr) return 0;
    const qvDrawDevice &d = dc->device;
    // Cairo does everything these ask on every surface: copies with
    // stretching, wide and styled lines, filled shapes, text at any angle.
    switch (index) {
    // A recording context has no surface: its device is the reference.
    case QV_DC_HORZRES:
        // A real surface reports its own size; only without one does the paper size stand in.
        return dc->surface != nullptr ? dc->surface->width : d.paper_width;
    case QV_DC_VERTRES:
        return dc->surface != nullptr ? dc->surface->height : d.paper_height;
    case QV_DC_LOGPIXELSX:
        // Resolution, paper size and offsets come from the device description even when there is a
        // surface.
        return d.dpi_x;
    case QV_DC_LOGPIXELSY:
        return d.dpi_y;
    case QV_DC_PHYSICALWIDTH:
        return d.paper_width;
    case QV_DC_PHYSICALHEIGHT:
        return d.paper_height;
    case QV_DC_PHYSICALOFFSETX:
        return d.offset_x;
    case QV_DC_PHYSICALOFFSETY:
        return d.offset_y;
    case QV_DC_RASTERCAPS:
        return QV_RC_BITBLT | QV_RC_STRETCHBLT;
    case QV_DC_LINECAPS:
        return QV_LC_WIDE | QV_LC_STYLED | QV_LC_WIDESTYLED;
    case QV_DC_CURVECAPS:
        return QV_CC_PIE | QV_CC_WIDE | QV_CC_STYLED | QV_CC_WIDESTYLED | QV_CC_INTERIORS;
    case QV_DC_POLYGONALCAPS:
        return QV_PC_POLYGON | QV_PC_RECTANGLE | QV_PC_WIDE | QV_PC_STYLED | QV_PC_WIDESTYLED | QV_PC_INTERIORS;
    case QV_DC_TEXTCAPS:
        return QV_TC_CR_90 | QV_TC_CR_ANY;
    default:
        // An unknown index gives 0, as a null context does.
        return 0;
    }
}
