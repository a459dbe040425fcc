/*
 * Shows one bitmap through an Image component and a picture of the user's choice on a canvas, and
 * saves either to a file. Pixels pass between the image layer and Cairo surfaces through bufferOf,
 * which describes a surface's own memory and copies nothing. Opening reads into a new surface and
 * puts it in the page only once the read has fully succeeded; the canvas's draw function then
 * paints it. The page owns that surface until another picture replaces it or demoFreeImagesPage
 * runs.
 */
#include <cairo.h>
#include <string>

#include "base/qvMemory.h"
#include "base/qvPath.h"
#include "platform/draw/qvDrawContext.h"
#include "platform/image/qvImageArch.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvMainLoop.h"
#include "toolkit/dialogs/qvChooser.h"
#include "toolkit/drawing/qvImage.h"
#include "toolkit/drawing/qvImageFile.h"
#include "toolkit/example/demoPages.h"
#include "toolkit/qvButton.h"
#include "toolkit/qvCanvas.h"

// The images page: the tool bar's BMP through the Image component, and any
// picture the image layer reads on a canvas, written back in the format its
// new name asks for.

namespace {

DemoImagesPage *pageOf(void *data)
{
    return static_cast<DemoImagesPage *>(data);
}

void say(DemoImagesPage *page, const std::string &text)
{
    qvSetParams(page->status, "STitle", text.c_str(), nullptr);
}

// A surface's pixels as the image layer's buffer: blue, green, red and an
// unused fourth byte, top row first.
qvDIBitmapBuffer bufferOf(qvDrawSurface *surface)
{
    cairo_surface_t *s = qvDrawSurfaceCairo(surface);
    qvDIBitmapBuffer buffer = {};
    buffer.info.pixel_format = QV_DIB_FORMAT_COLOR | QV_DIB_FORMAT_BLUE_FIRST | QV_DIB_FORMAT_FOURTH_LAST;
    buffer.info.width = qvDrawSurfaceWidth(surface);
    buffer.info.height = qvDrawSurfaceHeight(surface);
    buffer.info.bit_size = 8;
    buffer.info.pixel_stride = 4;
    // Cairo may pad its rows, so the stride has to come from the surface and not from width times
    // 4.
    buffer.info.line_stride = cairo_image_surface_get_stride(s);
    // The pointer is borrowed from the surface, so the buffer is valid only while the surface
    // lives.
    buffer.pixels = cairo_image_surface_get_data(s);
    return buffer;
}

void drawLoaded(qvComponent canvas, void *data)
{
    DemoImagesPage *page = pageOf(data);
    qvDrawSurface *target = qvGetCanvasSurface(canvas);
    if (target == nullptr) return;
    // Cleared even when no picture is loaded, and also so that a smaller picture leaves nothing of
    // a larger one around it.
    qvClearDrawSurface(target, 0xF0F0F0);
    if (page->loaded == nullptr) return;
    cairo_t *cr = cairo_create(qvDrawSurfaceCairo(target));
    // The picture is painted at the top-left corner at its own size, so whatever goes beyond the
    // canvas is cut off.
    cairo_set_source_surface(cr, qvDrawSurfaceCairo(static_cast<qvDrawSurface *>(page->loaded)), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
}

void openPressed(qvComponent c, void *data)
{
    char *path = xqvGetOpenFileName(c, "Open", "bFileMustExist", 1, nullptr);
    if (path != nullptr) demoOpenImage(pageOf(data), path);
    else say(pageOf(data), "Cancelled");
    xqvFree(path);
}

void savePressed(qvComponent c, void *data)
{
    static const char *filters[] = {"*.png", "*.bmp", "*.jpg", "*.gif", "*.tif", nullptr};
    static const char *types[] = {"PNG", "BMP", "JPEG", "GIF", "TIFF", nullptr};
    char *path = xqvGetSaveFileName(c, "Save As", "LFileFilters", filters, "LFileTypes", types, "bOverwritePrompt", 1,
                                    nullptr);
    if (path != nullptr) demoSaveImage(pageOf(data), path);
    else say(pageOf(data), "Cancelled");
    // Freed here on both paths, after demoSaveImage has finished with the name.
    xqvFree(path);
}

} // namespace

void demoBuildImagesPage(qvComponent frame, DemoImagesPage *page)
{
    // Must be null before the canvas exists, because drawLoaded reads it and demoOpenImage frees
    // what it finds there.
    page->loaded = nullptr;
    page->page = qvCreateBox(frame, "imagesPage", 0, "eOrientation", 1, nullptr);
    // The tool bar's strip beside the program, named without its suffix as
    // a program may.
    char *folder = xqvGetDirName(qvGetModuleFileName());
    // A folder of /usr/bin gives /usr/bin/toolkitdemo. When the program's folder is unknown, the
    // current one is used.
    const std::string strip = std::string(folder != nullptr ? folder : ".") + "/toolkitdemo";
    xqvFree(folder);
    // An Image takes no part in the layout: it shows at the top-left of a
    // box of its own, which is as high as the picture.
    qvComponent pictureBox = qvCreateBox(page->page, "pictureBox", 16, "eOrientation", 0, nullptr);
    page->picture = qvCreateImage(pictureBox, "picture", "SDescription", strip.c_str(), nullptr);
    // The box takes its height from the picture just created; without a picture it keeps the 16
    // given above.
    if (page->picture != nullptr) qvSetParams(pictureBox, "iHeight", qvComponentOf(page->picture).iHeight, nullptr);
    page->canvas = qvCreateCanvas(page->page, "shown", "iWidth", 320, "iHeight", 200, "bBorderOn", 1, "FDrawFunc", drawLoaded,
                                  "PDrawData", page, nullptr);
    qvComponent row = qvCreateBox(page->page, "imageButtons", 33, "eOrientation", 0, nullptr);
    page->open = qvCreatePushButton(row, "Open...", "FCallbackFunc", openPressed, "PCallbackData", page, nullptr);
    page->save = qvCreatePushButton(row, "Save As...", "FCallbackFunc", savePressed, "PCallbackData", page, nullptr);
    page->status = qvCreateLabel(page->page, "imagesStatus", "STitle", "Images: nothing opened", nullptr);
}

qvBool demoOpenImage(DemoImagesPage *page, const char *path)
{
    const qvDIBitmapArchRec *arch = qvGetDIBitmapArchRec();
    void *instance = arch->init_instance();
    qvDrawSurface *read = nullptr;
    qvDIBInfo info = {};
    long strict = 0;
    // Each test relies on the one before it, so the order must stay: an instance, an opened file,
    // then its measures. The limit of 0x7FFF, or 32767, is checked before the sizes are narrowed
    // to int.
    if (instance != nullptr && arch->open(instance, path, "r") == 1 && arch->get_info(instance, &info, &strict) &&
        info.width <= 0x7FFF && info.height <= 0x7FFF) {
        read = qvCreateDrawSurface(static_cast<int>(info.width), static_cast<int>(info.height));
    }
    if (read != nullptr) {
        // Cairo requires a flush before its pixels are reached directly, and a mark as dirty after
        // they were changed.
        cairo_surface_flush(qvDrawSurfaceCairo(read));
        qvDIBitmapBuffer buffer = bufferOf(read);
        // Covers whole rows, padding included: 50 rows with a stride of 400 make 20000 bytes.
        const long size = buffer.info.line_stride * buffer.info.height;
        // Only a complete read counts. A short one drops the surface, so a half-filled picture is
        // not shown.
        if (arch->read(instance, &buffer, size) == size) {
            cairo_surface_mark_dirty(qvDrawSurfaceCairo(read));
        } else {
            qvFreeDrawSurface(read);
            read = nullptr;
        }
    }
    // Runs whether or not the reading worked, so a failed open gives its instance back too.
    if (instance != nullptr) {
        arch->close(instance);
        arch->free_instance(instance);
    }
    // The page has not been touched up to here, so after a failure the earlier picture stays on
    // show and can still be saved.
    if (read == nullptr) {
        say(page, std::string("Cannot read: ") + path);
        return 0;
    }
    // The old surface goes only now that its replacement is ready, and the redraw follows the swap
    // because drawLoaded paints whatever the page holds.
    qvFreeDrawSurface(static_cast<qvDrawSurface *>(page->loaded));
    page->loaded = read;
    qvRedrawCanvas(page->canvas);
    say(page, std::string("Opened: ") + path + " (" + std::to_string(info.width) + " x " + std::to_string(info.height) + ")");
    return 1;
}

qvBool demoSaveImage(DemoImagesPage *page, const char *path)
{
    // What the layer read, else the Image component's picture.
    auto *shown = static_cast<qvDrawSurface *>(page->loaded);
    // Either surface is only borrowed for the save, so nothing is freed at the end of this
    // function.
    if (shown == nullptr && page->picture != nullptr) shown = qvGetCanvasSurface(page->picture);
    if (shown == nullptr) {
        say(page, "Nothing to save");
        return 0;
    }
    // Brings pending Cairo drawing into memory before bufferOf hands out the raw pixels.
    cairo_surface_flush(qvDrawSurfaceCairo(shown));
    const qvDIBitmapBuffer buffer = bufferOf(shown);
    const bool saved = qvSaveImageFile(path, -1, &buffer, buffer.info.line_stride * buffer.info.height);
    say(page, std::string(saved ? "Saved: " : "Cannot save: ") + path);
    return saved ? 1 : 0;
}

void demoFreeImagesPage(DemoImagesPage *page)
{
    qvFreeDrawSurface(static_cast<qvDrawSurface *>(page->loaded));
    // With the field null again, a later drawing clears the canvas and does not touch the freed
    // surface.
    page->loaded = nullptr;
}
