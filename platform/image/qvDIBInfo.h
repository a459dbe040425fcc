#ifndef QV_DIB_INFO_H
#define QV_DIB_INFO_H

/*
 * Pixel layouts of images in memory and in files, shared by every image back
 * end (the BMP code, image plug-ins and the platform imaging layer). Plain C:
 * image plug-ins include it.
 */

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

typedef struct {
    long pixel_format; /* QV_DIB_FORMAT_ bits */
    long width;
    long height;       /* positive */
    long upside_down;  /* 1: bottom row first */
    long bit_size;     /* bits per colour channel: 8 in memory */
    long pixel_stride; /* bytes per pixel */
    long line_stride;  /* bytes per row */
} qvDIBInfo;

/* A buffer handed to read and write: the layout, a word nobody reads, the pixels. */
typedef struct {
    qvDIBInfo info;
    long reserved;
    unsigned char *pixels;
} qvDIBitmapBuffer;

/* Pixel-format bits. */
#define QV_DIB_FORMAT_COLOR 0x1L
#define QV_DIB_FORMAT_BLUE_FIRST 0x2L
#define QV_DIB_FORMAT_FOURTH_FIRST 0x4L
#define QV_DIB_FORMAT_FOURTH_LAST 0x8L
#define QV_DIB_FORMAT_ALPHA 0x10L
#define QV_DIB_FORMAT_PREMULTIPLIED 0x20L
#define QV_DIB_FORMAT_UNUSED_80 0x80L
#define QV_DIB_FORMAT_UNUSED_100 0x100L
#define QV_DIB_FORMAT_UNUSED_200 0x200L
#define QV_DIB_FORMAT_UNUSED_400 0x400L

/* The formats in use, named by their byte order in memory. */
#define QV_DIB_RGB 1L
#define QV_DIB_BGR 3L
#define QV_DIB_XRGB 5L
#define QV_DIB_XBGR 7L
#define QV_DIB_RGBX 9L
#define QV_DIB_BGRX 11L
#define QV_DIB_RGBA 25L
#define QV_DIB_BGRA 27L
#define QV_DIB_BGRA_PREMULTIPLIED 59L

/* Strict-mask bits: each keeps one property of the request exactly. */
#define QV_DIB_STRICT_UPSIDE_DOWN 0x80000000L
#define QV_DIB_STRICT_BIT_SIZE 0x40000000L
#define QV_DIB_STRICT_LINE_STRIDE 0x20000000L
#define QV_DIB_STRICT_PIXEL_STRIDE 0x10000000L
#define QV_DIB_STRICT_BLUE_FIRST 0x08000000L
#define QV_DIB_STRICT_PREMULTIPLIED 0x04000000L
#define QV_DIB_STRICT_FOURTH_POSITION 0x02000000L
#define QV_DIB_STRICT_ALPHA 0x01000000L
#define QV_DIB_STRICT_NO_100 0x00100000L
#define QV_DIB_STRICT_NO_200 0x00080000L
#define QV_DIB_STRICT_NO_400 0x00040000L
#define QV_DIB_STRICT_NO_80 0x00020000L

/* The largest picture of every image reader and writer, by one rule
 * (qvDIBPixelsWithinLimit): the most pixels a buffer handed to a reader or
 * writer may describe, the largest picture the BMP code, the image
 * plug-ins and the platform image layer's decoders and encoders read or
 * write, and the largest surface written as a PNG file (768 MB as 24-bit
 * rows, 1 GB as BGRA). Larger images are refused before anything is
 * allocated for them, so that every file a writer makes is read back. */
#define QV_DIB_MAX_PIXELS (1L << 28)

#ifdef __cplusplus
extern "C" {
#endif

/* True when a picture of width x height pixels (neither below 0) is within
 * QV_DIB_MAX_PIXELS; no product overflows. */
static inline int qvDIBPixelsWithinLimit(int64_t width, int64_t height)
{
    return width <= QV_DIB_MAX_PIXELS && height <= QV_DIB_MAX_PIXELS && width * height <= QV_DIB_MAX_PIXELS;
}

/* True when the strict mask forbids a format bit that the request carries. */
static inline int qvDIBStrictFormatRefused(long format, long strict)
{
    return ((strict & QV_DIB_STRICT_NO_100) && (format & QV_DIB_FORMAT_UNUSED_100)) ||
           ((strict & QV_DIB_STRICT_NO_200) && (format & QV_DIB_FORMAT_UNUSED_200)) ||
           ((strict & QV_DIB_STRICT_NO_400) && (format & QV_DIB_FORMAT_UNUSED_400)) ||
           ((strict & QV_DIB_STRICT_NO_80) && (format & QV_DIB_FORMAT_UNUSED_80));
}

/* Bytes a pixel of the format takes: 4 with a fourth byte, else 3. */
static inline long qvDIBFormatPixelBytes(long format)
{
    return (format & (QV_DIB_FORMAT_FOURTH_FIRST | QV_DIB_FORMAT_FOURTH_LAST | QV_DIB_FORMAT_ALPHA)) ? 4 : 3;
}

/* Bytes per row of 4-byte-aligned rows of width pixels of bits bits each. */
static inline int64_t qvDIBAlignedRowBytes(int64_t width, int64_t bits)
{
    return ((width * bits + 31) / 32) * 4;
}

/* True when a buffer of size bytes holds the rows its layout describes: a
 * positive size within the pixel limit, pixels that fit the stride, and
 * |height| rows of line_stride bytes inside the size. */
static inline int qvDIBBufferFits(const qvDIBitmapBuffer *buffer, long size)
{
    if (buffer == NULL || buffer->pixels == NULL || size <= 0) return 0;
    const qvDIBInfo *info = &buffer->info;
    const int64_t width = info->width;
    const int64_t height = info->height < 0 ? -(int64_t)info->height : (int64_t)info->height;
    if (width <= 0 || height <= 0 || !qvDIBPixelsWithinLimit(width, height)) return 0;
    const int64_t pixel_bytes = qvDIBFormatPixelBytes(info->pixel_format);
    if (info->pixel_stride < pixel_bytes || info->pixel_stride > 16) return 0;
    if (info->line_stride < width * info->pixel_stride || info->line_stride > (int64_t)1 << 34) return 0;
    return height * (int64_t)info->line_stride <= (int64_t)size;
}

/* Writes one pixel in the memory order of the format: the fourth byte first
 * or last when the format has one, the colours blue first or red first. */
static inline unsigned char *qvDIBPutPixel(unsigned char *dst, long format, unsigned char r, unsigned char g,
                                           unsigned char b, unsigned char fourth)
{
    if (format & QV_DIB_FORMAT_FOURTH_FIRST) *dst++ = fourth;
    if (format & QV_DIB_FORMAT_BLUE_FIRST) {
        dst[0] = b, dst[1] = g, dst[2] = r;
    } else {
        dst[0] = r, dst[1] = g, dst[2] = b;
    }
    dst += 3;
    if (!(format & QV_DIB_FORMAT_FOURTH_FIRST) && (format & (QV_DIB_FORMAT_FOURTH_LAST | QV_DIB_FORMAT_ALPHA))) {
        *dst++ = fourth;
    }
    return dst;
}

/* Reads one pixel written by qvDIBPutPixel; the fourth byte is 255 when the
 * format has none. */
static inline const unsigned char *qvDIBGetPixel(const unsigned char *src, long format, unsigned char *r,
                                                 unsigned char *g, unsigned char *b, unsigned char *fourth)
{
    *fourth = 255;
    if (format & QV_DIB_FORMAT_FOURTH_FIRST) *fourth = *src++;
    if (format & QV_DIB_FORMAT_BLUE_FIRST) {
        *b = src[0], *g = src[1], *r = src[2];
    } else {
        *r = src[0], *g = src[1], *b = src[2];
    }
    src += 3;
    if (!(format & QV_DIB_FORMAT_FOURTH_FIRST) && (format & (QV_DIB_FORMAT_FOURTH_LAST | QV_DIB_FORMAT_ALPHA))) {
        *fourth = *src++;
    }
    return src;
}

#ifdef __cplusplus
}
#endif

#if UINTPTR_MAX == 0xffffffffffffffffu
static_assert(sizeof(qvDIBInfo) == 56, "qvDIBInfo layout");
static_assert(offsetof(qvDIBitmapBuffer, reserved) == 56, "qvDIBitmapBuffer layout");
static_assert(offsetof(qvDIBitmapBuffer, pixels) == 64, "qvDIBitmapBuffer layout");
#endif

#endif
