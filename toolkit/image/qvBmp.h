#ifndef QV_BMP_H
#define QV_BMP_H

// BMP files of 16, 24 and 32 bits per pixel, plain or with bit-field masks,
// with any information header from the 12-byte core header to the 124-byte
// version-5 header. Fields are little-endian and go field by field through
// the raw 16- and 32-bit routines of the base library.
//
// Files are checked before anything is sized from them: a width of 0 or
// below, a height of 0 or INT_MIN, more than QV_DIB_MAX_PIXELS pixels, an
// information header shorter than 12 bytes, a pixel offset inside the headers
// or past the file's end, 24-bit files with bit fields, and 16-bit alpha masks
// that overlap the colours are refused.

#include <cstdint>
#include <cstdio>

#include "platform/image/qvDIBInfo.h"

// The information header in the version-5 layout.
typedef struct {
    uint32_t size;
    int32_t width;
    int32_t height; // positive: bottom row first
    uint16_t planes;
    uint16_t bit_count;
    uint32_t compression;
    uint32_t image_size;
    int32_t x_pixels_per_meter;
    int32_t y_pixels_per_meter;
    uint32_t colors_used;
    uint32_t colors_important;
    uint32_t red_mask;
    uint32_t green_mask;
    uint32_t blue_mask;
    uint32_t alpha_mask;
    uint32_t color_space_type;
    int32_t endpoints[9];
    uint32_t gamma_red;
    uint32_t gamma_green;
    uint32_t gamma_blue;
    uint32_t intent;
    uint32_t profile_data;
    uint32_t profile_size;
    uint32_t reserved;
} qvBmpV5Header;

#define QV_BI_RGB 0
#define QV_BI_BITFIELDS 3

long qvReadBmpFileHeader(long *file_size, long *pixel_offset, FILE *stream);
long qvReadBmpV5Header(qvBmpV5Header *header, long pixel_offset, FILE *stream);
int qvGetFileDIBInfoFromBmpV5HeaderToRead(const qvBmpV5Header *header, qvDIBInfo *info);
int qvGetDIBInfoFromBmpV5Header(const qvBmpV5Header *header, qvDIBInfo *info, long *strict, int write_mode);
long qvReadBmpV50Data(const qvBmpV5Header *header, long pixel_format, long line_stride, long upside_down,
                      unsigned char *pixels, FILE *stream);
int qvSetFileDIBInfoToBmpV5HeaderToWrite(qvBmpV5Header *header, qvDIBInfo *info, long *strict);
long qvWriteBmpFileHeader(long file_size, long pixel_offset, FILE *stream);
long qvWriteBmpV5Header(const qvBmpV5Header *header, long pixel_offset, FILE *stream);
long qvWriteBmpV5Data(const qvBmpV5Header *header, long pixel_format, long line_stride, long upside_down,
                      const unsigned char *pixels, FILE *stream);
long qvGetBmpFileSizes(const qvBmpV5Header *header, long *pixel_offset);

// True when the header describes pixels this code reads: sane sizes and a
// layout of 16, 24 or 32 bits that is not refused above.
int qvIsBmpV5HeaderReadable(const qvBmpV5Header *header);
// True when |height| rows of the file's row stride lie between the pixel
// offset and the end of the stream.
int qvBmpPixelsInsideFile(const qvBmpV5Header *header, long pixel_offset, FILE *stream);
// The file's row stride, ((width * bit count + 31) / 32) * 4.
int64_t qvGetBmpFileRowStride(const qvBmpV5Header *header);

#endif
