/*
 * Reads, checks and writes what precedes the pixels in a BMP stream: the 14-byte file header, an
 * information header of varying size and the colour masks that may follow it. For reading,
 * qvReadBmpFileHeader supplies the pixel offset, and qvReadBmpV5Header continues from there and
 * stops at the pixels; the header can then be tested and turned into a qvDIBInfo. For writing,
 * qvGetBmpFileSizes works out the offset that both write functions take. The read and write
 * functions return the bytes they covered, or 0 on failure.
 */
#include <climits>
#include <cstring>

#include "base/qvBinaryIo.h"
#include "base/qvDebug.h"
#include "toolkit/image/qvBmp.h"

namespace {

// These wrappers move one value each and turn the item count into success or failure, so that a
// short read or write ends a chain of tests at once.
bool readU32(uint32_t *value, FILE *stream) { return qvFReadUInt32Raw(value, 1, stream) == 1; }
bool readU16(uint16_t *value, FILE *stream) { return qvFReadUInt16Raw(value, 1, stream) == 1; }
bool readI32(int32_t *value, FILE *stream) { return qvFReadInt32Raw(value, 1, stream) == 1; }
bool writeU32(uint32_t value, FILE *stream) { return qvFWriteUInt32Raw(&value, 1, stream) == 1; }
bool writeU16(uint16_t value, FILE *stream) { return qvFWriteUInt16Raw(&value, 1, stream) == 1; }

// A mask is usable when its 1-bits form one run (0 allowed).
bool contiguous(uint32_t mask)
{
    // Zero must leave early, because __builtin_ctz(0) is undefined. Otherwise the run is shifted
    // down to bit 0, where adding 1 clears it: 0x07E0 becomes 0x3F, and 0x3F & 0x40 is 0. A mask
    // of 5 has a gap and fails, as 5 & 6 is 4.
    if (mask == 0) return true;
    const uint32_t shifted = mask >> __builtin_ctz(mask);
    return (shifted & (shifted + 1)) == 0;
}

bool sizesSane(const qvBmpV5Header *header)
{
    // A negative height is legal and marks rows stored top-down. INT_MIN is refused because its
    // negation does not fit in 32 bits, and later code negates the height as a long.
    if (header->size < 12 || header->width <= 0 || header->height == 0 || header->height == INT_MIN) return false;
    const int64_t rows = header->height < 0 ? -static_cast<int64_t>(header->height) : header->height;
    return qvDIBPixelsWithinLimit(header->width, rows);
}

// The information header's fields in file order, each read while the
// header's size is larger than the bytes consumed.
long readFields(qvBmpV5Header *header, FILE *stream)
{
    // The caller has already read the 4-byte size field.
    long consumed = 4;
    if (header->size <= 12) {
        // The 12-byte header stores its sizes as 16-bit values; they are widened here so that
        // later code sees one layout.
        int16_t width = 0;
        int16_t height = 0;
        if (qvFReadInt16Raw(&width, 1, stream) != 1 || qvFReadInt16Raw(&height, 1, stream) != 1) return 0;
        header->width = width;
        header->height = height;
        consumed += 4;
    } else {
        if (!readI32(&header->width, stream) || !readI32(&header->height, stream)) return 0;
        consumed += 8;
    }
    // A 12-byte header stands at 8 bytes here and ends at 12; a longer one stands at 12 and goes
    // on to 16.
    if (header->size > static_cast<uint32_t>(consumed)) {
        if (!readU16(&header->planes, stream) || !readU16(&header->bit_count, stream)) return 0;
        consumed += 4;
    }
    if (header->size > 16) {
        // These six fields are read as one group, taking the count from 16 to 40. The two signed
        // resolutions are read through unsigned pointers of the same width, which keeps their
        // bits.
        uint32_t *fields[] = {&header->compression, &header->image_size,
                              reinterpret_cast<uint32_t *>(&header->x_pixels_per_meter),
                              reinterpret_cast<uint32_t *>(&header->y_pixels_per_meter), &header->colors_used,
                              &header->colors_important};
        for (uint32_t *field : fields) {
            if (!readU32(field, stream)) return 0;
        }
        consumed = 40;
    }
    // From the masks on, field by field: a 56-byte header holds the alpha
    // mask but not the colour-space type.
    uint32_t *fields = &header->red_mask;
    // offset is the byte position within the header, and the index relies on the members from
    // red_mask on being adjacent 32-bit values in file order. A size of 56 reads offsets 40 to 52,
    // the four masks; a size of 40 reads nothing. Bytes past 124 are left for the caller to skip.
    for (uint32_t offset = 40; offset < 124 && header->size > offset; offset += 4) {
        if (!readU32(fields + (offset - 40) / 4, stream)) return 0;
        consumed = offset + 4;
    }
    return consumed;
}

} // namespace

int64_t qvGetBmpFileRowStride(const qvBmpV5Header *header)
{
    // The stride is 64-bit, so multiplying it by the row count does not overflow a 32-bit long.
    return qvDIBAlignedRowBytes(header->width, header->bit_count);
}

long qvReadBmpFileHeader(long *file_size, long *pixel_offset, FILE *stream)
{
    // Rewinding first makes the result independent of the current position, but needs a seekable
    // stream. The outputs are set only after all 14 bytes have been read, and either pointer may
    // be null.
    if (stream == nullptr || fseek(stream, 0, SEEK_SET) != 0) return 0;
    char magic[2];
    uint32_t size = 0;
    uint16_t reserved[2];
    uint32_t offset = 0;
    if (qvFReadBytes(magic, 2, stream) != 2 || magic[0] != 'B' || magic[1] != 'M') return 0;
    if (!readU32(&size, stream) || qvFReadUInt16Raw(reserved, 2, stream) != 2 || !readU32(&offset, stream)) return 0;
    if (file_size != nullptr) *file_size = size;
    if (pixel_offset != nullptr) *pixel_offset = offset;
    return 14;
}

long qvReadBmpV5Header(qvBmpV5Header *header, long pixel_offset, FILE *stream)
{
    // The stream must stand just after the file header. With a nonzero pixel_offset, success
    // leaves it at the pixels and returns pixel_offset - 14; with 0, neither trailing masks nor a
    // gap is looked for.
    if (header == nullptr || stream == nullptr) return 0;
    // Fields that a short header lacks stay zero, and the mask tests below depend on that.
    memset(header, 0, sizeof *header);
    if (!readU32(&header->size, stream)) {
        qvDebug(10, "qvReadBmpV5Header", "qvFReadDWORD failed\n");
        return 0;
    }
    long consumed = header->size >= 12 ? readFields(header, stream) : 0;
    if (consumed == 0 || !sizesSane(header)) {
        qvDebug(10, "qvReadBmpV5Header", "wrong header\n");
        return 0;
    }
    if (pixel_offset != 0) {
        // What lies between the header and the pixels: an offset of 66 with a 40-byte header
        // leaves 66 - 40 - 14 = 12 bytes, just enough for three masks. A negative result would put
        // the pixels inside the headers.
        int64_t remaining = static_cast<int64_t>(pixel_offset) - consumed - 14;
        if (remaining < 0) {
            qvDebug(10, "qvReadBmpV5Header", "pixel offset inside the headers: %ld\n", pixel_offset);
            return 0;
        }
        const bool masked = header->bit_count == 16 || header->bit_count == 32;
        const bool plain = header->compression == QV_BI_RGB || header->compression == QV_BI_BITFIELDS;
        // Masks after the header are looked for only if the header itself brought none.
        if (remaining >= 12 && masked && plain && header->red_mask == 0 && header->green_mask == 0 &&
            header->blue_mask == 0) {
            uint32_t masks[3] = {0, 0, 0};
            const long got = qvFReadUInt32Raw(masks, 3, stream);
            consumed += 4 * got;
            remaining -= 4 * got;
            // The three masks are taken together or not at all: each must be a single run and no
            // two may share a bit. Refused values still count as consumed, so the seek below lands
            // correctly.
            if (got == 3 && contiguous(masks[0]) && contiguous(masks[1]) && contiguous(masks[2]) &&
                (masks[0] & masks[1]) == 0 && (masks[0] & masks[2]) == 0 && (masks[1] & masks[2]) == 0) {
                header->red_mask = masks[0];
                header->green_mask = masks[1];
                header->blue_mask = masks[2];
            }
        }
        if (remaining > 0) {
            if (fseek(stream, static_cast<long>(remaining), SEEK_CUR) != 0) return 0;
            consumed += static_cast<long>(remaining);
        }
    }
    // Without masks, a 16-bit word is taken as 5-5-5: red in bits 10 to 14, green in 5 to 9, blue
    // in 0 to 4.
    if (header->bit_count == 16 && header->red_mask == 0 && header->green_mask == 0 && header->blue_mask == 0) {
        header->red_mask = 0x7C00;
        header->green_mask = 0x03E0;
        header->blue_mask = 0x001F;
    }
    return consumed;
}

int qvIsBmpV5HeaderReadable(const qvBmpV5Header *header)
{
    if (header == nullptr || !sizesSane(header)) return 0;
    const unsigned bits = header->bit_count;
    if ((bits != 16 && bits != 24 && bits != 32) ||
        (header->compression != QV_BI_RGB && header->compression != QV_BI_BITFIELDS)) {
        return 0;
    }
    // Bit fields describe 16- and 32-bit words only.
    if (bits == 24 && header->compression == QV_BI_BITFIELDS) return 0;
    // 16-bit alpha must fit the word, be one run and stay clear of the colours: 0x8000 goes with
    // 5-5-5, but overlaps a red mask of 0xF800.
    if (bits == 16 && header->alpha_mask != 0) {
        const uint32_t colours = header->red_mask | header->green_mask | header->blue_mask;
        if (header->alpha_mask > 0xFFFF || (header->alpha_mask & colours) != 0 || !contiguous(header->alpha_mask)) {
            return 0;
        }
    }
    return 1;
}

int qvBmpPixelsInsideFile(const qvBmpV5Header *header, long pixel_offset, FILE *stream)
{
    if (header == nullptr || stream == nullptr || pixel_offset <= 0) return 0;
    // The position is saved and restored, so this can be called between reading the header and
    // reading the pixels.
    const long position = ftell(stream);
    if (position < 0 || fseek(stream, 0, SEEK_END) != 0) return 0;
    const long length = ftell(stream);
    if (fseek(stream, position, SEEK_SET) != 0 || length < 0) return 0;
    const int64_t rows = header->height < 0 ? -static_cast<int64_t>(header->height) : header->height;
    // Two rows with a stride of 8 at offset 54 need a length of at least 70.
    return static_cast<int64_t>(pixel_offset) + rows * qvGetBmpFileRowStride(header) <= length;
}

int qvGetFileDIBInfoFromBmpV5HeaderToRead(const qvBmpV5Header *header, qvDIBInfo *info)
{
    if (info == nullptr || !qvIsBmpV5HeaderReadable(header)) {
        qvDebug(10, "qvGetFileDIBInfoFromBmpV5HeaderToRead", "wrong format\n");
        return 0;
    }
    info->width = header->width;
    // The sign of the height moves into upside_down, so info->height is positive: -200 gives 200
    // rows and upside_down 0.
    info->height = header->height < 0 ? -static_cast<long>(header->height) : header->height;
    info->upside_down = header->height > 0 ? 1 : 0;
    info->bit_size = header->bit_count == 16 ? 5 : 8;
    if (header->alpha_mask != 0) {
        info->pixel_format = QV_DIB_BGRA;
    } else {
        info->pixel_format = header->bit_count == 24 ? QV_DIB_BGR : QV_DIB_BGRX;
    }
    return 1;
}

long qvGetBmpFileSizes(const qvBmpV5Header *header, long *pixel_offset)
{
    long offset = 14 + static_cast<long>(header->size);
    // The masks add 12 bytes whatever the header size: a 40-byte header gives 14 + 40 + 12 = 66.
    // The returned file size adds image_size, which the caller must have filled in.
    if ((header->bit_count == 16 || header->bit_count == 32) && header->compression == QV_BI_BITFIELDS) offset += 12;
    if (pixel_offset != nullptr) *pixel_offset = offset;
    return offset + static_cast<long>(header->image_size);
}

long qvWriteBmpFileHeader(long file_size, long pixel_offset, FILE *stream)
{
    if (stream == nullptr || fseek(stream, 0, SEEK_SET) != 0) return 0;
    const uint16_t reserved[2] = {0, 0};
    if (qvFWriteBytes("BM", 2, stream) != 2 || !writeU32(static_cast<uint32_t>(file_size), stream) ||
        qvFWriteUInt16Raw(reserved, 2, stream) != 2 || !writeU32(static_cast<uint32_t>(pixel_offset), stream)) {
        return 0;
    }
    return 14;
}

long qvWriteBmpV5Header(const qvBmpV5Header *header, long pixel_offset, FILE *stream)
{
    // Mirrors the reading order, so a field added to one side must be added to the other. The
    // stream must stand just after the file header.
    if (header == nullptr || stream == nullptr || header->size < 12) return 0;
    long written = 0;
    if (!writeU32(header->size, stream)) return 0;
    written += 4;
    if (header->size <= 12) {
        const int16_t size16[2] = {static_cast<int16_t>(header->width), static_cast<int16_t>(header->height)};
        if (qvFWriteInt16Raw(size16, 2, stream) != 2) return 0;
        written += 4;
    } else {
        const int32_t size32[2] = {header->width, header->height};
        if (qvFWriteInt32Raw(size32, 2, stream) != 2) return 0;
        written += 8;
    }
    if (header->size > static_cast<uint32_t>(written)) {
        if (!writeU16(header->planes, stream) || !writeU16(header->bit_count, stream)) return 0;
        written += 4;
    }
    if (header->size > 16) {
        const uint32_t fields[] = {header->compression, header->image_size,
                                   static_cast<uint32_t>(header->x_pixels_per_meter),
                                   static_cast<uint32_t>(header->y_pixels_per_meter), header->colors_used,
                                   header->colors_important};
        if (qvFWriteUInt32Raw(fields, 6, stream) != 6) return 0;
        written = 40;
    }
    const uint32_t *fields = &header->red_mask;
    for (uint32_t offset = 40; offset < 124 && header->size > offset; offset += 4) {
        if (!writeU32(fields[(offset - 40) / 4], stream)) return 0;
        written = offset + 4;
    }
    // The same sum as in reading: masks go out only if 12 bytes are free before the pixels, so the
    // offset from qvGetBmpFileSizes makes room for them.
    const int64_t room = static_cast<int64_t>(pixel_offset) - 14 - written;
    const bool masked = header->bit_count == 16 || header->bit_count == 32;
    const bool plain = header->compression == QV_BI_RGB || header->compression == QV_BI_BITFIELDS;
    if (room >= 12 && masked && plain) {
        const uint32_t masks[3] = {header->red_mask, header->green_mask, header->blue_mask};
        if (qvFWriteUInt32Raw(masks, 3, stream) != 3) return 0;
        written += 12;
    }
    // Zeros fill any remaining gap, so the next byte written falls on pixel_offset.
    for (; static_cast<int64_t>(written) + 14 < pixel_offset; written++) {
        if (fputc(0, stream) == EOF) return 0;
    }
    return written;
}
