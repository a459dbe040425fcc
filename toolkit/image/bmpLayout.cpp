/*
 * Translates between a BMP header and the caller's description of an image in memory. One public
 * function fills in the memory layout, from the header when reading or from the caller's own size
 * when writing; the other fills in the header of a file to be written and settles the pixel format
 * that goes with it. Both take a strict mask whose bits turn the caller's values from wishes into
 * demands, return 0 for what they cannot meet, and add the same fixed bits to the mask on success.
 */
#include <cstring>

#include "base/qvDebug.h"
#include "toolkit/image/qvBmp.h"

namespace {

constexpr long kStrictBmp = 0x4160200L;
constexpr long kFourth = QV_DIB_FORMAT_FOURTH_FIRST | QV_DIB_FORMAT_FOURTH_LAST;

// Demands no BMP layout can meet: forbidden format bits, premultiplied
// colours, a channel size other than the allowed one, a pixel size other
// than 3 or 4.
bool strictRefused(const qvDIBInfo *info, long strict, bool allowFiveBits)
{
    const long format = info->pixel_format;
    if (qvDIBStrictFormatRefused(format, strict)) return true;
    if ((strict & QV_DIB_STRICT_PREMULTIPLIED) && (format & QV_DIB_FORMAT_PREMULTIPLIED)) return true;
    if ((strict & QV_DIB_STRICT_BIT_SIZE) && info->bit_size != 8 && !(allowFiveBits && info->bit_size == 5)) return true;
    return (strict & QV_DIB_STRICT_PIXEL_STRIDE) && info->pixel_stride != 3 && info->pixel_stride != 4;
}

// The request's format reduced to the bits a BMP layout can carry.
long keptFormat(long format)
{
    format &= 0x7F | 0x800 | 0xC0000000L;
    if (format & QV_DIB_FORMAT_PREMULTIPLIED) format = (format & ~QV_DIB_FORMAT_PREMULTIPLIED) | QV_DIB_FORMAT_ALPHA;
    return format;
}

// A strict line stride is kept when the pixels fit it; otherwise the rows
// are packed to 4 bytes.
bool setLineStride(qvDIBInfo *info, long strict)
{
    // Five pixels of 3 bytes take 15 bytes and are packed to 16. A strict stride of 15 passes too,
    // because the last test asks only for room for the pixels, not for a multiple of 4.
    const int64_t packed = qvDIBAlignedRowBytes(info->width, info->pixel_stride * 8);
    if (!(strict & QV_DIB_STRICT_LINE_STRIDE)) {
        info->line_stride = static_cast<long>(packed);
        return true;
    }
    return info->line_stride >= static_cast<int64_t>(info->width) * info->pixel_stride;
}

// Picks the layout offered for writing: BGRA with alpha, otherwise BGRX for a 4-byte pixel and BGR
// for other strides. The pixel stride must be settled before setLineStride, which multiplies by
// it. After a return of 0, info may already hold new values.
int writeLayout(qvDIBInfo *info, long strict, long format)
{
    if (format & QV_DIB_FORMAT_ALPHA) {
        if ((strict & QV_DIB_STRICT_PIXEL_STRIDE) && info->pixel_stride != 4) {
            qvDebug(10, "qvGetDIBInfoFromBmpV5Header", "not supported pixel_stride for rgba\n");
            return 0;
        }
        info->pixel_stride = 4;
        info->pixel_format = QV_DIB_BGRA;
    } else {
        if (info->pixel_stride != 4) info->pixel_stride = 3;
        info->pixel_format = info->pixel_stride == 4 ? QV_DIB_BGRX : QV_DIB_BGR;
    }
    info->bit_size = 8;
    if (!(strict & QV_DIB_STRICT_UPSIDE_DOWN)) info->upside_down = 1;
    return setLineStride(info, strict) ? 1 : 0;
}

} // namespace

// A null strict means no demands. In write mode the header is not looked at, and width and height
// must come in through info; in read mode they are taken from the header. A return of 0 can leave
// info partly changed, while strict changes only on success.
int qvGetDIBInfoFromBmpV5Header(const qvBmpV5Header *header, qvDIBInfo *info, long *strict, int write_mode)
{
    if (info == nullptr) return 0;
    const long demand = strict != nullptr ? *strict : 0;
    const long request = info->pixel_format;
    if (strictRefused(info, demand, false)) {
        qvDebug(10, "qvGetDIBInfoFromBmpV5Header", "unsupported strict mask\n");
        return 0;
    }
    long format = keptFormat(request);
    if (write_mode) {
        if (info->width <= 0 || info->height <= 0 || !qvDIBPixelsWithinLimit(info->width, info->height)) return 0;
        const int done = writeLayout(info, demand, format);
        if (done && strict != nullptr) *strict |= kStrictBmp;
        return done;
    }
    if (!qvIsBmpV5HeaderReadable(header)) return 0;
    format |= QV_DIB_FORMAT_COLOR | QV_DIB_FORMAT_BLUE_FIRST;
    if ((demand & QV_DIB_STRICT_BLUE_FIRST) && !(request & QV_DIB_FORMAT_BLUE_FIRST)) {
        format &= ~QV_DIB_FORMAT_BLUE_FIRST;
    }
    const bool strictStride = (demand & QV_DIB_STRICT_PIXEL_STRIDE) != 0;
    if (header->alpha_mask != 0) {
        if ((strictStride && info->pixel_stride == 3) ||
            ((demand & QV_DIB_STRICT_ALPHA) && !(request & (QV_DIB_FORMAT_ALPHA | QV_DIB_FORMAT_PREMULTIPLIED)))) {
            return 0;
        }
        info->pixel_stride = 4;
        format &= ~kFourth;
        // The fourth byte goes last by default. Under a strict position it goes first when the
        // request names first alone or neither place; with the last bit set it goes last, even if
        // both are set.
        const bool first = (demand & QV_DIB_STRICT_FOURTH_POSITION) && !(request & QV_DIB_FORMAT_FOURTH_LAST);
        format |= QV_DIB_FORMAT_ALPHA | (first ? QV_DIB_FORMAT_FOURTH_FIRST : QV_DIB_FORMAT_FOURTH_LAST);
    } else {
        format &= ~QV_DIB_FORMAT_ALPHA;
        if ((demand & QV_DIB_STRICT_ALPHA) && (request & QV_DIB_FORMAT_ALPHA)) return 0;
        // A 16-bit file also gets 3 bytes per pixel, as its channels are widened to 8 bits when
        // rows are decoded.
        const long stride = header->bit_count == 32 ? 4 : 3;
        if (strictStride && info->pixel_stride != stride) return 0;
        info->pixel_stride = stride;
        if (stride == 3) {
            format &= ~kFourth;
        } else if (!(demand & QV_DIB_STRICT_FOURTH_POSITION) || !(format & kFourth)) {
            // Without a strict position, or with no place named, the byte goes last. If both bits
            // are set, first wins below, the reverse of the alpha case.
            format = (format & ~kFourth) | QV_DIB_FORMAT_FOURTH_LAST;
        } else if (format & QV_DIB_FORMAT_FOURTH_FIRST) {
            format &= ~QV_DIB_FORMAT_FOURTH_LAST;
        }
    }
    info->pixel_format = format;
    info->width = header->width;
    info->height = header->height < 0 ? -static_cast<long>(header->height) : header->height;
    info->bit_size = 8;
    if (!(demand & QV_DIB_STRICT_UPSIDE_DOWN)) info->upside_down = 0;
    if (!setLineStride(info, demand)) return 0;
    if (strict != nullptr) *strict |= kStrictBmp;
    return 1;
}

int qvSetFileDIBInfoToBmpV5HeaderToWrite(qvBmpV5Header *header, qvDIBInfo *info, long *strict)
{
    const long demand = strict != nullptr ? *strict : 0;
    if (header == nullptr || info == nullptr || strictRefused(info, demand, true) || info->width <= 0 ||
        info->height <= 0 || !qvDIBPixelsWithinLimit(info->width, info->height)) {
        qvDebug(10, "qvSetFileDIBInfoToBmpV5HeaderToWrite", "wrong format\n");
        return 0;
    }
    long format = info->pixel_format;
    if (format & QV_DIB_FORMAT_UNUSED_100) format = (format & (0xEFF | 0xC0000000L)) | QV_DIB_FORMAT_COLOR;
    if (format & QV_DIB_FORMAT_PREMULTIPLIED) format = (format & ~QV_DIB_FORMAT_PREMULTIPLIED) | QV_DIB_FORMAT_ALPHA;
    // demand still holds the mask as the caller gave it, so the bits added here do not affect the
    // choice between 24 and 32 bits below.
    if (strict != nullptr) *strict |= kStrictBmp;
    memset(header, 0, sizeof *header);
    const bool fiveBits = info->bit_size == 5;
    if (format & QV_DIB_FORMAT_ALPHA) {
        header->size = 108;
        header->compression = QV_BI_BITFIELDS;
        if (fiveBits) {
            header->bit_count = 16;
            header->red_mask = 0xF000, header->green_mask = 0x0F00, header->blue_mask = 0x00F0;
            header->alpha_mask = 0x000F;
        } else {
            header->bit_count = 32;
            header->red_mask = 0xFF, header->green_mask = 0xFF00, header->blue_mask = 0xFF0000;
            header->alpha_mask = 0xFF000000u;
        }
    } else {
        header->size = 40;
        header->compression = QV_BI_RGB;
        if (fiveBits) {
            header->bit_count = 16;
            header->red_mask = 0x7C00, header->green_mask = 0x03E0, header->blue_mask = 0x001F;
        } else {
            header->bit_count = (demand & QV_DIB_STRICT_FOURTH_POSITION) && (format & kFourth) ? 32 : 24;
            header->red_mask = 0xFF0000, header->green_mask = 0xFF00, header->blue_mask = 0xFF;
        }
        if (header->bit_count != 32) format &= ~kFourth;
    }
    info->pixel_format = format;
    header->width = static_cast<int32_t>(info->width);
    // Rows stored bottom first give a positive height and rows stored top first a negative one: 10
    // rows with upside_down 0 become -10.
    header->height = static_cast<int32_t>(info->upside_down ? info->height : -info->height);
    header->planes = 1;
    // The row stride is worked out from the header, so width and bit_count must be set before this
    // line. info->height is used because header->height may be negative.
    header->image_size = static_cast<uint32_t>(info->height * qvGetBmpFileRowStride(header));
    header->x_pixels_per_meter = 3780;
    header->y_pixels_per_meter = 3780;
    header->gamma_red = header->gamma_green = header->gamma_blue = 1;
    return 1;
}
