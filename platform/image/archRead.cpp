/*
 * Opens pictures for the back end and hands their pixels over in the layout the caller's buffer
 * describes. Opening for reading decodes the whole file at once into the instance's pixbuf;
 * archGetInfo then describes that pixbuf and archRead converts it into the caller's buffer, until
 * archClose or the next archOpen releases it. Opening for writing touches no file and only settles
 * the encoder that archWrite uses later.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "platform/image/archInstance.h"
#include "platform/image/checkedImage.h"

namespace qv::image {
namespace {

bool isBareSuffix(const char *name) { return name[0] == '.' && strchr(name, '/') == nullptr; }

// A dot counts only after the last slash, so "dir.old/scan" has no suffix.
const char *suffixOf(const char *name)
{
    const char *slash = strrchr(name, '/');
    const char *dot = strrchr(name, '.');
    return dot != nullptr && (slash == nullptr || dot > slash) ? dot : nullptr;
}

} // namespace

// A name such as ".png" asks about a type and is settled from the suffix table, while "./a.png"
// holds a slash and is read and checked as a file.
int archIsSupported(const char *name)
{
    if (name == nullptr) return 0;
    if (isBareSuffix(name)) return typeOfSuffix(name) >= 0;
    return checkImageFile(name).refusal.empty();
}

int archOpen(void *instance, const char *name, const char *mode)
{
    auto *arch = static_cast<ArchInstance *>(instance);
    if (arch == nullptr || name == nullptr) return 0;
    // The type chosen before opening stays; the previous file goes.
    if (arch->pixbuf != nullptr) g_object_unref(arch->pixbuf);
    // Cleared before decoding, so that a failed open leaves no released pointer for archClose to
    // unref again.
    arch->pixbuf = nullptr;
    arch->writeType = -1;
    arch->refusal.clear();
    if (mode != nullptr && mode[0] == 'w') {
        // A valid type index beats the name: with kPng set, "a.jpg" is written as PNG. A
        // successful read open sets the index too, so it carries over to a write open unless
        // archClose comes between.
        const int type = arch->typeIndex >= 0 && arch->typeIndex < kTypeCount ? arch->typeIndex : typeOfSuffix(suffixOf(name));
        if (type < 0) return 0;
        arch->writeType = type;
    } else {
        CheckedImage checked;
        arch->pixbuf = decodeImageFile(name, &checked);
        arch->refusal = checked.refusal;
        if (arch->pixbuf == nullptr) return 0;
        // The content decides here and replaces any index set before: a PNG file named "a.jpg"
        // gives kPng.
        arch->typeIndex = checked.type;
    }
    return 1;
}

// The refusal text outlives the close, but the output stream does not: it has to be set again
// before another write.
int archClose(void *instance)
{
    auto *arch = static_cast<ArchInstance *>(instance);
    if (arch == nullptr) return 0;
    if (arch->pixbuf != nullptr) g_object_unref(arch->pixbuf);
    arch->pixbuf = nullptr;
    arch->typeIndex = -1;
    arch->writeType = -1;
    arch->output = nullptr;
    return 1;
}

// On entry info holds the caller's wishes and strict the bits that turn wishes into demands. An
// unmet demand answers 0 with both untouched; wishes not demanded are simply overwritten with what
// the pixbuf offers.
int archGetInfo(void *instance, qvDIBInfo *info, long *strict)
{
    auto *arch = static_cast<ArchInstance *>(instance);
    if (arch == nullptr || arch->pixbuf == nullptr || info == nullptr) return 0;
    const long demand = strict != nullptr ? *strict : 0;
    const long request = info->pixel_format;
    const bool wantsAlpha = (request & QV_DIB_FORMAT_ALPHA) != 0;
    if (qvDIBStrictFormatRefused(request, demand) ||
        ((demand & QV_DIB_STRICT_BLUE_FIRST) && !(request & QV_DIB_FORMAT_BLUE_FIRST)) ||
        ((demand & QV_DIB_STRICT_BIT_SIZE) && info->bit_size != 8) ||
        // Rows always come top row first.
        ((demand & QV_DIB_STRICT_UPSIDE_DOWN) && info->upside_down != 0)) {
        return 0;
    }
    const bool alpha = gdk_pixbuf_get_has_alpha(arch->pixbuf);
    const long stride = alpha ? 4 : 3;
    if (((demand & QV_DIB_STRICT_PIXEL_STRIDE) && info->pixel_stride != stride) ||
        ((demand & QV_DIB_STRICT_ALPHA) && wantsAlpha != alpha) ||
        (alpha && (demand & QV_DIB_STRICT_PREMULTIPLIED) && (request & QV_DIB_FORMAT_PREMULTIPLIED))) {
        return 0;
    }
    info->pixel_format = alpha ? QV_DIB_BGRA : QV_DIB_BGR;
    info->pixel_stride = stride;
    info->width = gdk_pixbuf_get_width(arch->pixbuf);
    info->height = gdk_pixbuf_get_height(arch->pixbuf);
    info->upside_down = 0;
    info->bit_size = 8;
    info->line_stride = static_cast<long>(qvDIBAlignedRowBytes(info->width, stride * 8));
    if (strict != nullptr) *strict |= 0xFFFF0000L;
    return 1;
}

long archRead(void *instance, qvDIBitmapBuffer *buffer, long size)
{
    auto *arch = static_cast<ArchInstance *>(instance);
    if (arch == nullptr || arch->pixbuf == nullptr || !qvDIBBufferFits(buffer, size)) return 0;
    GdkPixbuf *pixbuf = arch->pixbuf;
    const long width = gdk_pixbuf_get_width(pixbuf);
    const long height = gdk_pixbuf_get_height(pixbuf);
    const qvDIBInfo &info = buffer->info;
    // Nothing is scaled or cropped, and the loop below takes one byte per sample, so size and
    // depth must match exactly.
    if (info.width != width || rowsOf(info) != height || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) return 0;
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar *source = gdk_pixbuf_read_pixels(pixbuf);
    const long format = info.pixel_format;
    const bool premultiply = (format & QV_DIB_FORMAT_PREMULTIPLIED) != 0;
    for (long y = 0; y < height; y++) {
        const guchar *in = source + static_cast<ptrdiff_t>(y) * rowstride;
        // In a buffer stored bottom row first, picture row 0 of 10 lands in buffer row 9.
        const long row = info.upside_down ? height - 1 - y : y;
        unsigned char *out = buffer->pixels + static_cast<ptrdiff_t>(row) * info.line_stride;
        for (long x = 0; x < width; x++, in += channels) {
            // Without alpha a pixel has three bytes, and in[3] would already belong to the next
            // one.
            const unsigned a = alpha ? in[3] : 255;
            unsigned r = in[0], g = in[1], b = in[2];
            if (premultiply) {
                // Adding 127 rounds to the nearest value: 255 at alpha 128 gives 32767 / 255 =
                // 128. At alpha 255 the colour is unchanged.
                r = (r * a + 127) / 255, g = (g * a + 127) / 255, b = (b * a + 127) / 255;
            }
            qvDIBPutPixel(out + x * info.pixel_stride, format, static_cast<unsigned char>(r),
                          static_cast<unsigned char>(g), static_cast<unsigned char>(b), static_cast<unsigned char>(a));
        }
    }
    return size;
}

} // namespace qv::image
