#ifndef QV_IMAGE_DECLARED_IMAGE_H
#define QV_IMAGE_DECLARED_IMAGE_H

// What an image file's own header declares, read from its bytes before any
// decoder sees them: the format (by content, never by name) and the size of
// the picture a decoder would build.

#include <cstddef>
#include <cstdint>

namespace qv::image {

// The most pixels a file is decoded into by the system's decoders: 128 MB
// as BGRA, as much again for the caller's copy. A compressed file may
// declare a picture thousands of times its own size; the BMP plug-in,
// whose files carry every pixel, has the larger QV_DIB_MAX_PIXELS.
constexpr int64_t decodedPixelLimit = int64_t{1} << 25;
// Pictures this small are decoded whatever the file's length (a damaged file
// shows what it holds), being cheap either way.
constexpr int64_t smallPicturePixels = int64_t{1} << 22;
// The most pixels a decoder is let visit: 64 passes over the largest
// picture (a progressive JPEG goes over its picture once a scan).
constexpr int64_t decodedPassPixelLimit = decodedPixelLimit * 64;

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

} // namespace qv::image

#endif
