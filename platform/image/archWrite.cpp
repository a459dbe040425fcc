#include <algorithm>
#include <cstdio>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <vector>

#include "platform/image/archInstance.h"

namespace qv::image {
namespace {

// The buffer's pixels as rows of RGBA (top row first, alpha not premultiplied).
std::vector<unsigned char> straightRgba(const qvDIBitmapBuffer *buffer)
{
    const qvDIBInfo &info = buffer->info;
    const long width = info.width;
    const long height = info.height < 0 ? -info.height : info.height;
    const long format = info.pixel_format;
    const bool alpha = (format & QV_DIB_FORMAT_ALPHA) != 0;
    const bool premultiplied = alpha && (format & QV_DIB_FORMAT_PREMULTIPLIED) != 0;
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    unsigned char *out = rgba.data();
    for (long y = 0; y < height; y++) {
        const long row = info.upside_down ? height - 1 - y : y;
        const unsigned char *in = buffer->pixels + static_cast<ptrdiff_t>(row) * info.line_stride;
        for (long x = 0; x < width; x++, out += 4) {
            unsigned char r, g, b, fourth;
            qvDIBGetPixel(in + x * info.pixel_stride, format, &r, &g, &b, &fourth);
            const unsigned a = alpha ? fourth : 255;
            if (premultiplied && a != 0) {
                r = static_cast<unsigned char>(std::min(255u, (r * 255u + a / 2) / a));
                g = static_cast<unsigned char>(std::min(255u, (g * 255u + a / 2) / a));
                b = static_cast<unsigned char>(std::min(255u, (b * 255u + a / 2) / a));
            }
            out[0] = r, out[1] = g, out[2] = b, out[3] = static_cast<unsigned char>(a);
        }
    }
    return rgba;
}

gboolean toStream(const gchar *bytes, gsize count, GError **, gpointer stream)
{
    return std::fwrite(bytes, 1, count, static_cast<std::FILE *>(stream)) == count;
}

bool savePixbuf(std::FILE *output, int type, const std::vector<unsigned char> &rgba, long width, long height,
                bool keepAlpha)
{
    const int channels = keepAlpha ? 4 : 3;
    GdkPixbuf *pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, keepAlpha, 8, static_cast<int>(width),
                                       static_cast<int>(height));
    if (pixbuf == nullptr) return false;
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar *pixels = gdk_pixbuf_get_pixels(pixbuf);
    const unsigned char *in = rgba.data();
    for (long y = 0; y < height; y++) {
        guchar *out = pixels + static_cast<ptrdiff_t>(y) * rowstride;
        for (long x = 0; x < width; x++, in += 4, out += channels) {
            out[0] = in[0], out[1] = in[1], out[2] = in[2];
            if (keepAlpha) out[3] = in[3];
        }
    }
    const gboolean saved =
        gdk_pixbuf_save_to_callback(pixbuf, toStream, output, pixbufFormatName(type), nullptr, nullptr, nullptr);
    g_object_unref(pixbuf);
    return saved != FALSE;
}

} // namespace

int archWrite(void *instance, const qvDIBitmapBuffer *buffer, long size)
{
    auto *arch = static_cast<ArchInstance *>(instance);
    if (arch == nullptr || arch->writeType < 0 || arch->output == nullptr || !qvDIBBufferFits(buffer, size)) return 0;
    const long width = buffer->info.width;
    const long height = buffer->info.height < 0 ? -buffer->info.height : buffer->info.height;
    const std::vector<unsigned char> rgba = straightRgba(buffer);
    if (arch->writeType == kGif) return writeFixedPaletteGif(arch->output, rgba.data(), width, height);
    // JPEG and BMP files carry no alpha.
    const bool keepAlpha = (buffer->info.pixel_format & QV_DIB_FORMAT_ALPHA) != 0 &&
                           (arch->writeType == kPng || arch->writeType == kTiff);
    return savePixbuf(arch->output, arch->writeType, rgba, width, height, keepAlpha);
}

} // namespace qv::image
