/*
 * Turns a picture decoded by a Susie plug-in, a bitmap header with its uncompressed rows, into
 * 8-bit pixels with blue first. qvSusieLayout chooses the memory layout for a size and depth, and
 * qvConvertSusiePicture fills a buffer whose layout agrees with the picture's header. Rows of 24
 * and 32 bits are copied whole; lower depths are expanded pixel by pixel, through the colour table
 * at 8 bits or less. No state is kept between calls.
 */
#include <cstring>

#include "base/qvDebug.h"
#include "toolkit/image/susieInternal.h"

namespace {

// The fields of a bitmap information header that the conversion needs,
// read byte by byte from the start of the information handle.
struct BitmapInfo {
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    uint32_t colorsUsed = 0;
};

// Uses memcpy so that the offset need not be aligned for T. It checks no range: the caller must
// already know that offset + sizeof(T) lies inside the block.
template <typename T>
T field(const unsigned char *bytes, size_t offset)
{
    T value;
    memcpy(&value, bytes + offset, sizeof value);
    return value;
}

constexpr size_t kInfoHeaderSize = 40;

bool knownDepth(int depth)
{
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

// Points into the information handle's bytes, so it must not outlive that block. The count has to
// be cut to the whole entries present there, because colour() checks against nothing else.
struct Palette {
    const unsigned char *entries = nullptr; // blue, green, red, reserved
    size_t count = 0;

    // An index beyond the table takes the first entry (black without one).
    void colour(size_t index, unsigned char *r, unsigned char *g, unsigned char *b) const
    {
        if (index >= count) index = 0;
        if (count == 0) {
            *r = *g = *b = 0;
            return;
        }
        const unsigned char *entry = entries + 4 * index;
        *b = entry[0], *g = entry[1], *r = entry[2];
    }
};

// Scales 0..31 to 0..255, rounding to the nearest: 31 gives (15810 + 31) / 62 = 255, and 16 gives
// (8160 + 31) / 62 = 132.
unsigned char fiveBits(unsigned value) { return static_cast<unsigned char>((value * 255 * 2 + 31) / 62); }

} // namespace

bool qvSusieLayout(long width, long height, int depth, qvDIBInfo *info)
{
    if (info == nullptr || width <= 0 || height <= 0 || !knownDepth(depth) ||
        !qvDIBPixelsWithinLimit(width, height)) {
        return false;
    }
    // Depths up to 16 widen to three bytes a pixel, while 24 and 32 keep their own size, which
    // lets the conversion copy those rows unchanged.
    info->pixel_stride = depth > 16 ? (depth + 7) / 8 : 3;
    info->pixel_format = info->pixel_stride == 4 ? QV_DIB_BGRX : QV_DIB_BGR;
    info->width = width;
    info->height = height;
    info->upside_down = 1;
    info->bit_size = 8;
    info->line_stride = static_cast<long>(qvDIBAlignedRowBytes(width, info->pixel_stride * 8));
    qvDebug(50, "qvGetPluginDIBInfoSusie", "pixel_stride = %ld, line_stride = %ld\n", info->pixel_stride,
            info->line_stride);
    return true;
}

bool qvConvertSusiePicture(const unsigned char *infoBytes, size_t infoSize, const unsigned char *bits,
                           size_t bitsSize, qvDIBitmapBuffer *buffer, unsigned char *pixels)
{
    if (infoBytes == nullptr || infoSize < kInfoHeaderSize || buffer == nullptr || pixels == nullptr) return false;
    BitmapInfo header;
    header.size = field<uint32_t>(infoBytes, 0);
    header.width = field<int32_t>(infoBytes, 4);
    header.height = field<int32_t>(infoBytes, 8);
    header.planes = field<uint16_t>(infoBytes, 12);
    header.bitCount = field<uint16_t>(infoBytes, 14);
    header.compression = field<uint32_t>(infoBytes, 16);
    header.imageSize = field<uint32_t>(infoBytes, 20);
    header.colorsUsed = field<uint32_t>(infoBytes, 32);
    const qvDIBInfo &layout = buffer->info;
    // The loops below are bounded by the layout alone, so the header must agree with it on width
    // and height. A negative height in the header fails against a positive one in the layout.
    if (header.compression != 0 || header.planes != 1 || header.width != layout.width ||
        header.height != layout.height || !knownDepth(header.bitCount) || layout.pixel_stride < 3 ||
        layout.line_stride < static_cast<int64_t>(layout.width) * layout.pixel_stride) {
        qvDebug(10, "qvReadPluginDIBDataSusie", "unsupported format\n");
        return false;
    }
    const int depth = header.bitCount;
    // Rows above 16 bits are copied with one memcpy, which needs equal pixel sizes on both sides.
    if (depth > 16 && layout.pixel_stride != depth / 8) {
        qvDebug(10, "qvReadPluginDIBDataSusie", "unsupported format\n");
        return false;
    }
    // The bits the header announces, never more than the handle holds.
    size_t available = bitsSize;
    if (header.imageSize != 0 && header.imageSize < available) available = header.imageSize;
    qvDebug(50, "qvReadPluginDIBDataSusie", "bmpsize = %lu, size = %lu\n", static_cast<unsigned long>(header.imageSize),
            static_cast<unsigned long>(bitsSize));

    Palette palette;
    if (depth <= 8) {
        // No announced count means a full table, such as 16 entries at 4 bits. The handle's size
        // has the last word: 48 bytes with a 40-byte header leave room for two entries, whatever
        // was announced.
        const size_t announced = header.colorsUsed != 0 ? header.colorsUsed : size_t{1} << depth;
        const size_t offset = header.size >= kInfoHeaderSize ? header.size : kInfoHeaderSize;
        const size_t room = offset < infoSize ? (infoSize - offset) / 4 : 0;
        palette.entries = infoBytes + offset;
        palette.count = announced < room ? announced : room;
        qvDebug(50, "qvReadPluginDIBDataSusie", "num_palette = %lu, biClrUsed = %lu\n",
                static_cast<unsigned long>(palette.count), static_cast<unsigned long>(header.colorsUsed));
    }
    const long width = layout.width;
    const long height = layout.height;
    const size_t sourceStride = static_cast<size_t>(qvDIBAlignedRowBytes(width, depth));
    const long stride = layout.pixel_stride;
    for (long y = 0; y < height; y++) {
        // The source rows are bottom row first.
        const long target = layout.upside_down ? y : height - 1 - y;
        unsigned char *out = pixels + static_cast<ptrdiff_t>(target) * layout.line_stride;
        // Clears padding, a fourth pixel byte that the expansion never writes, and rows the source
        // turns out not to hold.
        memset(out, 0, static_cast<size_t>(layout.line_stride));
        const size_t start = static_cast<size_t>(y) * sourceStride;
        // The first test keeps the unsigned subtraction from wrapping. A row that is only partly
        // present is skipped whole and stays zero.
        if (start >= available || available - start < sourceStride) continue;
        const unsigned char *in = bits + start;
        if (depth > 16) {
            memcpy(out, in, static_cast<size_t>(width) * stride);
            continue;
        }
        for (long x = 0; x < width; x++, out += stride) {
            unsigned char r, g, b;
            if (depth == 16) {
                const unsigned word = static_cast<unsigned>(in[2 * x] | in[2 * x + 1] << 8);
                b = fiveBits(word & 0x1F), g = fiveBits(word >> 5 & 0x1F), r = fiveBits(word >> 10 & 0x1F);
            } else {
                const size_t bit = static_cast<size_t>(x) * depth;
                const unsigned byte = in[bit / 8];
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12:
                // byte 1, shift 8 - 4 - 4 = 0, the low half.
                const unsigned index = byte >> (8 - depth - bit % 8) & ((1u << depth) - 1);
                palette.colour(index, &r, &g, &b);
            }
            out[0] = b, out[1] = g, out[2] = r;
        }
    }
    return true;
}
