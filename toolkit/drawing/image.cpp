#include <cairo.h>
#include <cstring>
#include <string>

#include "base/qvDebug.h"
#include "base/qvPath.h"
#include "platform/draw/qvDrawContext.h"
#include "platform/image/qvImageArch.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/drawing/qvImage.h"
#include "toolkit/qvCanvas.h"

// The Image component: a BMP file decoded by the platform image layer (the
// file's reported size checked against the pixel limit before decoding)
// into the component's off-screen image.

namespace {

bool hasFileName(qvComponent c)
{
    return qvComponentOf(c).SDescription != nullptr && qvComponentOf(c).SDescription[0] != '\0';
}

// The name to load: a name without suffix that names no file is a BMP's
// name without its ".bmp".
std::string bitmapPath(const char *name)
{
    std::string path = name;
    if (qvGetSuffix(name) == nullptr && !qvIsFile(name)) path += ".bmp";
    return path;
}

// A BMP decoded into a new surface; null when the file is not a BMP the
// layer can read.
qvDrawSurface *decodeBitmap(const char *path)
{
    const qvDIBitmapArchRec *arch = qvGetDIBitmapArchRec();
    void *instance = arch->init_instance();
    if (instance == nullptr) return nullptr;
    qvDrawSurface *surface = nullptr;
    qvDIBInfo info = {};
    long strict = 0;
    info.pixel_format = QV_DIB_FORMAT_COLOR | QV_DIB_FORMAT_BLUE_FIRST | QV_DIB_FORMAT_FOURTH_LAST;
    if (arch->open(instance, path, "r") == 1) {
        const int type = arch->get_file_type(instance);
        const bool bmp = type >= 0 && strcmp(arch->type_names[type], "bmp") == 0;
        if (bmp && arch->get_info(instance, &info, &strict) && info.width <= 0x7FFF && info.height <= 0x7FFF)
            surface = qvCreateDrawSurface(static_cast<int>(info.width), static_cast<int>(info.height));
    }
    if (surface != nullptr) {
        // The surface's rows take the pixels as blue, green, red and a
        // fourth byte, which its format ignores.
        cairo_surface_t *s = qvDrawSurfaceCairo(surface);
        cairo_surface_flush(s);
        qvDIBitmapBuffer buffer = {};
        buffer.info = info;
        buffer.info.pixel_format = QV_DIB_FORMAT_COLOR | QV_DIB_FORMAT_BLUE_FIRST | QV_DIB_FORMAT_FOURTH_LAST;
        buffer.info.pixel_stride = 4;
        buffer.info.line_stride = cairo_image_surface_get_stride(s);
        buffer.info.upside_down = 0;
        buffer.pixels = cairo_image_surface_get_data(s);
        const long size = buffer.info.line_stride * buffer.info.height;
        if (arch->read(instance, &buffer, size) != size) {
            qvFreeDrawSurface(surface);
            surface = nullptr;
        } else {
            cairo_surface_mark_dirty(s);
        }
    }
    arch->close(instance);
    arch->free_instance(instance);
    return surface;
}

} // namespace

qvBool qvIsImage(qvComponent c)
{
    return c != nullptr && qvIsComponentType(c, "Image");
}

qvBool qvImageLoadArch(qvComponent c, const char *file_name)
{
    if (!qvIsImage(c) || file_name == nullptr) return 0;
    const std::string path = bitmapPath(file_name);
    qvDrawSurface *surface = decodeBitmap(path.c_str());
    if (surface == nullptr) {
        qvDebug(10, "qvImageLoadArch", "cannot load bitmap file: %s\n", path.c_str());
        return 0;
    }
    qvPrimitivePart &cp = qvPrimitiveOf(c);
    qvFreeDrawContext(static_cast<qvDrawContext *>(cp.memory_dc));
    qvFreeDrawSurface(static_cast<qvDrawSurface *>(cp.bitmap));
    cp.bitmap = surface;
    cp.memory_dc = qvCreateDrawContext(surface);
    qvComponentOf(c).iWidth = qvDrawSurfaceWidth(surface);
    qvComponentOf(c).iHeight = qvDrawSurfaceHeight(surface);
    qvDebug(10, "qvImageLoadArch", "bitmap size: %ld x %ld\n", static_cast<long>(qvComponentOf(c).iWidth), static_cast<long>(qvComponentOf(c).iHeight));
    return 1;
}

qvBool qvImageCreate(qvComponent c)
{
    if (!qvIsImage(c)) return 0;
    qvComponentPart &p = qvComponentOf(c);
    if (!qvIsObjectCreated(c)) {
        if (p.parent == nullptr || !qv::toolkit::isPrimitive(p.parent)) return 0;
        qvPrimitiveOf(c).hwnd = qvPrimitiveOf(p.parent).hwnd;
        c->object.create_flag = 1;
    }
    if (hasFileName(c) && !qvImageLoadArch(c, p.SDescription)) return 0;
    if (p.FCallbackFunc != nullptr) {
        qvPrimitiveOf(c).draw_func = p.FCallbackFunc;
        qvPrimitiveOf(c).draw_data = p.PCallbackData;
    }
    qvRedrawImage(c, p.iWidth, p.iHeight);
    return 1;
}

namespace {

// The Image's component methods: it shows or hides its picture, and its
// place (not its size) follows a new size. Destruction takes the picture
// away and leaves the parent's window, which is not its own, alone.
void imageMap(qvComponent c)
{
    qvShowImageArch(c, 1);
}

void imageUnmap(qvComponent c)
{
    qvShowImageArch(c, 0);
}

qvBool imageSetSize(qvComponent c, int, int)
{
    if (!qvIsObjectCreated(c) || qvPrimitiveOf(c).hwnd == 0) return 0;
    qvShowImageArch(c, qvComponentOf(c).bVisible == 1);
    return 1;
}

int imageDestroy(qvComponent c)
{
    qvShowImageArch(c, 0);
    qvPrimitiveOf(c).hwnd = 0;
    return qvPrimitiveClassRecord.object.destroy(c);
}

} // namespace

qvPrimitiveSubclassRec qvImageClassRecord = {
    {"Image", reinterpret_cast<qvComponentClass>(&qvPrimitiveClassRecord), sizeof(qvPrimitiveRec), 0, nullptr, nullptr,
     nullptr, 0, nullptr, nullptr, qvImageCreate, imageDestroy, qvImageCreate, nullptr},
    {0, 0, 0, imageMap, imageUnmap, imageSetSize, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr},
    {nullptr},
    {nullptr},
};

void qvShowImageArch(qvComponent c, qvBool shown)
{
    if (!qvIsImage(c)) return;
    const qvPrimitivePart &cp = qvPrimitiveOf(c);
    if (cp.hwnd == 0) return;
    auto *surface = static_cast<qvDrawSurface *>(cp.bitmap);
    if (!shown || surface == nullptr) {
        qv::toolkit::backend().showImage(cp.hwnd, qvComponentOf(c).component_id, 0, 0, 0, 0, nullptr);
        return;
    }
    qv::toolkit::backend().showImage(cp.hwnd, qvComponentOf(c).component_id, qvComponentOf(c).x, qvComponentOf(c).y,
                                     qvDrawSurfaceWidth(surface), qvDrawSurfaceHeight(surface),
                                     qvDrawSurfaceCairo(surface));
}
