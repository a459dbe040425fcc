/*
 * Moves pixel rows between a BMP file and memory, converting the pixel format and the order of the
 * rows on the way. Both public functions work out strides, direction and fit from the header, then
 * take one of two paths: a single transfer of the whole block when file and memory match byte for
 * byte, or a loop that converts one row at a time through a buffer. The stream must already stand
 * at the first pixel, as nothing here seeks. A return of 0 means failure.
 */
#include <cstring>
#include <vector>

#include "base/qvBinaryIo.h"
#include "toolkit/image/qvBmp.h"

namespace {

// One channel of a bit-field pixel: its mask, the mask's lowest bit and the
// largest value it holds.
struct Channel {
    uint32_t mask = 0;
    uint32_t unit = 1;
    uint32_t maximum = 1;

    explicit Channel(uint32_t m = 0) : mask(m)
    {
        // For 0x03E0 the lowest set bit is 0x20 and the maximum is 0x3E0 / 0x20 = 31. A zero mask
        // leaves both at 1, so decode and encode never divide by zero, and both then give 0.
        if (m != 0) {
            unit = m & (~m + 1);
            maximum = m / unit;
        }
    }
    // The 8-bit value of a pixel word (64-bit arithmetic: wide masks overflow 32 bits).
    unsigned char decode(uint32_t word) const
    {
        // With mask 0x03E0, a field of 16 gives 16 * 255 / 31 = 131, and a full field of 31 gives
        // 255.
        const uint64_t value = (word & mask) / unit;
        return static_cast<unsigned char>(maximum == 1 ? value : value * 255 / maximum);
    }
    uint32_t encode(unsigned char byte) const
    {
        // With the same mask, 128 becomes 128 * 31 / 255 = 15, which is moved into place as 15 *
        // 0x20 = 0x1E0.
        const uint64_t value = maximum == 1 ? byte : static_cast<uint64_t>(byte) * maximum / 255;
        return static_cast<uint32_t>(value * unit) & mask;
    }
};

struct Masks {
    Channel red, green, blue, alpha;
};

Masks masksFor(const qvBmpV5Header *header, long format)
{
    // One non-zero colour mask is enough for all four to come from the header. The defaults
    // further down serve headers without masks and agree with the ones
    // qvSetFileDIBInfoToBmpV5HeaderToWrite chooses.
    const bool alpha = (format & QV_DIB_FORMAT_ALPHA) != 0;
    if (header->red_mask != 0 || header->green_mask != 0 || header->blue_mask != 0) {
        return {Channel(header->red_mask), Channel(header->green_mask), Channel(header->blue_mask),
                Channel(header->alpha_mask)};
    }
    if (header->bit_count == 16) {
        if (alpha) return {Channel(0xF000), Channel(0x0F00), Channel(0x00F0), Channel(0x000F)};
        return {Channel(0x7C00), Channel(0x03E0), Channel(0x001F), Channel(0)};
    }
    if (alpha) return {Channel(0xFF), Channel(0xFF00), Channel(0xFF0000), Channel(0xFF000000u)};
    return {Channel(0xFF0000), Channel(0xFF00), Channel(0xFF), Channel(header->alpha_mask)};
}

// Whether memory rows and file rows hold the same bytes per pixel.
bool sameLayout(const qvBmpV5Header *header, long format)
{
    if (header->compression == QV_BI_RGB) {
        return (header->bit_count == 24 && format == QV_DIB_BGR) || (header->bit_count == 32 && format == QV_DIB_BGRX);
    }
    if (header->compression != QV_BI_BITFIELDS || header->bit_count != 32 || header->alpha_mask != 0xFF000000u) {
        return false;
    }
    if (format == QV_DIB_BGRA) {
        return header->red_mask == 0xFF0000 && header->green_mask == 0xFF00 && header->blue_mask == 0xFF;
    }
    return format == QV_DIB_RGBA && header->red_mask == 0xFF && header->green_mask == 0xFF00 &&
           header->blue_mask == 0xFF0000;
}

// The geometry shared by reading and writing.
struct Rows {
    int64_t count = 0;      // |height|
    int64_t fileStride = 0; // bytes per file row
    int64_t memoryStride = 0;
    bool reversed = false;
    bool valid = false;
};

Rows rowsFor(const qvBmpV5Header *header, long format, long lineStride, long upsideDown)
{
    // A refused header returns with valid still false. A line stride below 1 means the file's own
    // stride, which can be too small: 4 pixels of 16 bits fill 8 bytes in the file but need 12 in
    // a 3-byte format, so that call is refused.
    Rows rows;
    if (!qvIsBmpV5HeaderReadable(header)) return rows;
    rows.count = header->height < 0 ? -static_cast<int64_t>(header->height) : header->height;
    rows.fileStride = qvGetBmpFileRowStride(header);
    rows.memoryStride = lineStride < 1 ? rows.fileStride : lineStride;
    // A positive height means the file starts with the bottom row, and upsideDown says the same of
    // memory. Rows are turned round only when the two differ.
    rows.reversed = (upsideDown && header->height < 0) || (!upsideDown && header->height > 0);
    rows.valid = rows.memoryStride >= static_cast<int64_t>(header->width) * qvDIBFormatPixelBytes(format);
    return rows;
}

bool plainPixels(const qvBmpV5Header *header)
{
    return header->compression == QV_BI_RGB && (header->bit_count == 24 || header->bit_count == 32);
}

uint32_t wordAt(const unsigned char *p, bool sixteen)
{
    // The bytes are joined low byte first whatever the host's own order. Only two are read for a
    // 16-bit pixel, so the last one in a row does not reach past its end.
    return sixteen ? static_cast<uint32_t>(p[0] | p[1] << 8)
                   : static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void decodeRow(const qvBmpV5Header *header, const Masks &masks, long format, const unsigned char *in,
               unsigned char *out)
{
    const long width = header->width;
    const long memoryPixel = qvDIBFormatPixelBytes(format);
    // Pixels from a file without alpha become opaque when the caller's format has alpha.
    const unsigned char noAlpha = (format & QV_DIB_FORMAT_ALPHA) ? 255 : 0;
    if (plainPixels(header)) {
        const int filePixel = header->bit_count / 8;
        if (sameLayout(header, format)) {
            memcpy(out, in, static_cast<size_t>(width) * filePixel);
            return;
        }
        for (long x = 0; x < width; x++, in += filePixel, out += memoryPixel) {
            qvDIBPutPixel(out, format, in[2], in[1], in[0], filePixel == 4 ? in[3] : noAlpha);
        }
        return;
    }
    const bool sixteen = header->bit_count == 16;
    const int filePixel = sixteen ? 2 : 4;
    // A zero alpha mask would decode to 0, fully transparent, so noAlpha is used in its place.
    const bool alpha = masks.alpha.mask != 0;
    for (long x = 0; x < width; x++, in += filePixel, out += memoryPixel) {
        const uint32_t word = wordAt(in, sixteen);
        qvDIBPutPixel(out, format, masks.red.decode(word), masks.green.decode(word), masks.blue.decode(word),
                      alpha ? masks.alpha.decode(word) : noAlpha);
    }
}

void encodeRow(const qvBmpV5Header *header, const Masks &masks, long format, const unsigned char *in,
               unsigned char *out)
{
    const long width = header->width;
    const long memoryPixel = qvDIBFormatPixelBytes(format);
    // A 3-byte memory pixel has no fourth byte to pass on, so 0 is stored where the file has one.
    const bool fourth = memoryPixel == 4;
    unsigned char r, g, b, a;
    if (plainPixels(header)) {
        const int filePixel = header->bit_count / 8;
        if (sameLayout(header, format)) {
            memcpy(out, in, static_cast<size_t>(width) * filePixel);
            return;
        }
        for (long x = 0; x < width; x++, in += memoryPixel, out += filePixel) {
            qvDIBGetPixel(in, format, &r, &g, &b, &a);
            out[0] = b, out[1] = g, out[2] = r;
            if (filePixel == 4) out[3] = fourth ? a : 0;
        }
        return;
    }
    const bool sixteen = header->bit_count == 16;
    const int filePixel = sixteen ? 2 : 4;
    for (long x = 0; x < width; x++, in += memoryPixel, out += filePixel) {
        qvDIBGetPixel(in, format, &r, &g, &b, &a);
        const uint32_t word = masks.red.encode(r) | masks.green.encode(g) | masks.blue.encode(b) |
                              masks.alpha.encode(fourth ? a : 0);
        out[0] = static_cast<unsigned char>(word);
        out[1] = static_cast<unsigned char>(word >> 8);
        if (!sixteen) {
            out[2] = static_cast<unsigned char>(word >> 16);
            out[3] = static_cast<unsigned char>(word >> 24);
        }
    }
}

} // namespace

long qvReadBmpV50Data(const qvBmpV5Header *header, long pixel_format, long line_stride, long upside_down,
                      unsigned char *pixels, FILE *stream)
{
    if (pixels == nullptr || stream == nullptr) return 0;
    const Rows rows = rowsFor(header, pixel_format, line_stride, upside_down);
    if (!rows.valid) return 0;
    // Counts whole memory rows, so pixels must have room for all of them. On the row-by-row path
    // only the pixels are stored, and the padding bytes in memory keep their old values.
    const int64_t total = rows.count * rows.memoryStride;
    if (rows.memoryStride == rows.fileStride && !rows.reversed && sameLayout(header, pixel_format)) {
        return qvFReadBytes(pixels, static_cast<long>(total), stream) == total ? static_cast<long>(total) : 0;
    }
    const Masks masks = masksFor(header, pixel_format);
    std::vector<unsigned char> row(static_cast<size_t>(rows.fileStride));
    for (int64_t y = 0; y < rows.count; y++) {
        if (qvFReadBytes(row.data(), static_cast<long>(rows.fileStride), stream) != rows.fileStride) return 0;
        // With 10 rows reversed, file row 0 lands in memory row 9. If a later read falls short,
        // the rows stored so far remain although the result is 0.
        const int64_t target = rows.reversed ? rows.count - 1 - y : y;
        decodeRow(header, masks, pixel_format, row.data(), pixels + target * rows.memoryStride);
    }
    return static_cast<long>(total);
}

long qvWriteBmpV5Data(const qvBmpV5Header *header, long pixel_format, long line_stride, long upside_down,
                      const unsigned char *pixels, FILE *stream)
{
    if (pixels == nullptr || stream == nullptr) return 0;
    const Rows rows = rowsFor(header, pixel_format, line_stride, upside_down);
    if (!rows.valid) return 0;
    // Unlike the reader's total, this one counts bytes in the file, not in memory.
    const int64_t total = rows.count * rows.fileStride;
    if (rows.memoryStride == rows.fileStride && !rows.reversed && sameLayout(header, pixel_format)) {
        return qvFWriteBytes(pixels, static_cast<long>(total), stream) == total ? static_cast<long>(total) : 0;
    }
    const Masks masks = masksFor(header, pixel_format);
    // encodeRow sets only pixel bytes, so the zeros given here remain as the padding of each row
    // written.
    std::vector<unsigned char> row(static_cast<size_t>(rows.fileStride), 0);
    for (int64_t y = 0; y < rows.count; y++) {
        const int64_t source = rows.reversed ? rows.count - 1 - y : y;
        encodeRow(header, masks, pixel_format, pixels + source * rows.memoryStride, row.data());
        if (qvFWriteBytes(row.data(), static_cast<long>(rows.fileStride), stream) != rows.fileStride) return 0;
    }
    return static_cast<long>(total);
}
