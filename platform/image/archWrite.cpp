/*
 * Encodes a caller's buffer as an image file into the stream set on the instance. archWrite picks
 * the path from the type archOpen settled: GIF goes to the fixed-palette writer, the others
 * through savePixbuf, which copies the picture into a pixbuf and lets gdk-pixbuf encode it.
 * straightRow hides the buffer's channel order, row order and premultiplication from the encoding
 * code.
 */
#include <algorithm>
#include <cstdio>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/image/archInstance.h"

namespace qv::image {

void straightRow(const qvDIBitmapBuffer *buffer, long y, unsigned char *rgba)
{
    const qvDIBInfo &info = buffer->info;
    const long format = info.pixel_format;
    const bool alpha = (format & QV_DIB_FORMAT_ALPHA) != 0;
    const bool premultiplied = alpha && (format & QV_DIB_FORMAT_PREMULTIPLIED) != 0;
    const long row = info.upside_down ? rowsOf(info) - 1 - y : y;
    const unsigned char *in = buffer->pixels + static_cast<ptrdiff_t>(row) * info.line_stride;
    for (long x = 0; x < info.width; x++, rgba += 4) {
        unsigned char r, g, b, fourth;
        qvDIBGetPixel(in + x * info.pixel_stride, format, &r, &g, &b, &fourth);
        const unsigned a = alpha ? fourth : 255;
        // At alpha 0 there is nothing to divide by, so the stored colours pass through.
        if (premultiplied && a != 0) {
            // Undoes premultiplication with rounding: 100 at alpha 128 gives 25564 / 128 = 199. A
            // colour above its alpha, which proper premultiplied data never has, would overflow a
            // byte: 200 at alpha 100 gives 510, held to 255.
            r = static_cast<unsigned char>(std::min(255u, (r * 255u + a / 2) / a));
            g = static_cast<unsigned char>(std::min(255u, (g * 255u + a / 2) / a));
            b = static_cast<unsigned char>(std::min(255u, (b * 255u + a / 2) / a));
        }
        rgba[0] = r, rgba[1] = g, rgba[2] = b, rgba[3] = static_cast<unsigned char>(a);
    }
}

namespace {

// A short write answers false, which makes gdk-pixbuf stop and the save fail.
gboolean toStream(const gchar *bytes, gsize count, GError **, gpointer stream)
{
    return std::fwrite(bytes, 1, count, static_cast<std::FILE *>(stream)) == count;
}

// The buffer encoded by the system's encoder of the type, its rows made
// straight RGBA one at a time in the encoder's picture.
bool savePixbuf(std::FILE *output, int type, const qvDIBitmapBuffer *buffer, bool keepAlpha)
{
    const long width = buffer->info.width;
    const long height = rowsOf(buffer->info);
    const std::unique_ptr<unsigned char[]> rgba = rgbaRow(width);
    GdkPixbuf *pixbuf = rgba != nullptr ? gdk_pixbuf_new(GDK_COLORSPACE_RGB, keepAlpha, 8, static_cast<int>(width),
                                                         static_cast<int>(height))
                                        : nullptr;
    if (pixbuf == nullptr) return false;
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar *pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (long y = 0; y < height; y++) {
        guchar *out = pixels + static_cast<ptrdiff_t>(y) * rowstride;
        // A pixbuf with alpha has the same four-byte pixels as straightRow's output, so the row is
        // written in place. Without alpha its pixels have three bytes and four-byte output would
        // overrun the row, hence the detour through rgba.
        if (keepAlpha) {
            straightRow(buffer, y, out);
            continue;
        }
        straightRow(buffer, y, rgba.get());
        const unsigned char *in = rgba.get();
        for (long x = 0; x < width; x++, in += 4, out += 3) out[0] = in[0], out[1] = in[1], out[2] = in[2];
    }
    const gboolean saved =
        gdk_pixbuf_save_to_callback(pixbuf, toStream, output, pixbufFormatName(type), nullptr, nullptr, nullptr);
    g_object_unref(pixbuf);
    return saved != FALSE;
}

} // namespace

// Needs an instance opened for writing and a stream set since the last close. A failure partway
// leaves the bytes already written in the stream.
int archWrite(void *instance, const qvDIBitmapBuffer *buffer, long size)
{
    auto *arch = static_cast<ArchInstance *>(instance);
    if (arch == nullptr || arch->writeType < 0 || arch->output == nullptr || !qvDIBBufferFits(buffer, size)) return 0;
    // gdk-pixbuf has no GIF encoder, so this type must branch off before savePixbuf.
    if (arch->writeType == kGif) return writeFixedPaletteGif(arch->output, buffer);
    // JPEG and BMP files carry no alpha.
    const bool keepAlpha = (buffer->info.pixel_format & QV_DIB_FORMAT_ALPHA) != 0 &&
                           (arch->writeType == kPng || arch->writeType == kTiff);
    return savePixbuf(arch->output, arch->writeType, buffer, keepAlpha);
}

} // namespace qv::image
