#ifndef QV_IMAGE_DECLARED_IMAGE_H
#define QV_IMAGE_DECLARED_IMAGE_H

// What an image file's own header declares, read from its bytes before any
// decoder sees them: the format (by content, never by name) and the size of
// the picture a decoder would build.

#include <cstddef>
#include <cstdint>

#include "platform/image/qvDIBInfo.h"

namespace qv::image {

// A file is decoded into a picture within QV_DIB_MAX_PIXELS, the limit of
// every image reader and writer (1 GB as BGRA, as much again for the
// caller's copy). Pictures this small are decoded whatever the file's
// length (a damaged file shows what it holds), being cheap either way;
// a larger one only when its file can carry it.
constexpr int64_t smallPicturePixels = int64_t{1} << 22;
// The most pixels a decoder is let visit, for its time: eight passes over
// the largest picture (a progressive JPEG goes over its picture once a
// scan; the layer's own JPEG files have one).
constexpr int64_t decodedPassPixelLimit = int64_t{QV_DIB_MAX_PIXELS} * 8;

struct DeclaredImage {
    int type = -1;                // kPng ... kTiff; -1 for any other content
    const char *damage = nullptr; // why the header cannot be read, or null
    int64_t width = 0;            // the picture a decoder allocates (a GIF's
    int64_t height = 0;           // screen, grown to hold every frame)
    // False when a picture larger than a small one is declared by a file too
    // short to carry it even at its format's densest coding (a BMP's plain
    // rows, a PNG's deflate at its best ratio, one bit per JPEG block, ...).
    // Codings without such a bound (RLE bitmaps, some TIFF compressions)
    // always fit.
    bool fits = true;
    int64_t passes = 1; // the decoder's passes over the picture
};

// The declaration of the bytes of a whole file.
DeclaredImage declaredImage(const unsigned char *bytes, size_t size);

// The bytes a BMP file of bit-field pixels keeps between its headers (with
// the masks a 40-byte header has after it) and its pixels, which its pixel
// offset skips: where they begin and how many. None for any other file.
struct SkippedBytes {
    uint64_t at = 0;
    uint64_t count = 0;
};
SkippedBytes bitfieldGap(const unsigned char *bytes, size_t size);

} // namespace qv::image

#endif
