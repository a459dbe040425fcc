/*
 * Encodes a pixel buffer as a single-image GIF through giflib, matching each pixel to a fixed
 * palette by arithmetic instead of building a palette from the picture. The rows are read twice
 * when the format has alpha: once to learn whether a transparent entry must be declared, then
 * again to write indices. The palette builder and the matcher share the same level formulas, so a
 * change to one must be made in the other.
 */
#include <cstdint>
#include <cstdio>
#include <gif_lib.h>
#include <memory>
#include <new>

#include "platform/image/archInstance.h"

// GIF files with one fixed palette: a 6 x 6 x 6 colour cube (levels 0, 51,
// ..., 255), then greys between the cube's, and a transparent entry for the
// pixels whose alpha is below 128.
namespace qv::image {
namespace {

constexpr int kCubeLevels = 6;
constexpr int kCubeColours = kCubeLevels * kCubeLevels * kCubeLevels; // 216
constexpr int kTransparent = 255;
constexpr int kGreys = kTransparent - kCubeColours;                  // 39

// Spreads the greys evenly between black and white, which the cube already holds: index 0 gives 6,
// index 38 gives 248.
int greyLevel(int index) { return (index + 1) * 255 / (kGreys + 1); }

int cubeIndex(int r, int g, int b)
{
    // Rounds to the nearest multiple of 51: 25 gives level 0, 26 gives level 1, and 255 gives
    // level 5.
    auto level = [](int c) { return (c + 25) / 51; };
    return (level(r) * kCubeLevels + level(g)) * kCubeLevels + level(b);
}

int distance(int r, int g, int b, int pr, int pg, int pb)
{
    return (r - pr) * (r - pr) + (g - pg) * (g - pg) + (b - pb) * (b - pb);
}

// The palette entry nearest to a colour: the cube's nearest point, or the
// nearest grey when that is closer.
unsigned char nearestEntry(int r, int g, int b)
{
    const int cube = cubeIndex(r, g, b);
    const int cr = cube / 36 * 51, cg = cube / 6 % 6 * 51, cb = cube % 6 * 51;
    int best = cube;
    int bestDistance = distance(r, g, b, cr, cg, cb);
    const int mean = (r + g + b) / 3;
    // Inverts greyLevel. Both divisions round down, so the neighbours are tried too, and the range
    // check drops those past either end. For (128, 128, 128) the cube offers 153 at distance 1875,
    // while grey 19 has level 127 at distance 3, so entry 235 wins.
    int grey = mean * (kGreys + 1) / 255 - 1;
    for (int i = grey - 1; i <= grey + 1; i++) {
        if (i < 0 || i >= kGreys) continue;
        const int level = greyLevel(i);
        const int d = distance(r, g, b, level, level, level);
        if (d < bestDistance) best = kCubeColours + i, bestDistance = d;
    }
    return static_cast<unsigned char>(best);
}

ColorMapObject *fixedPalette()
{
    ColorMapObject *map = GifMakeMapObject(256, nullptr);
    if (map == nullptr) return nullptr;
    for (int i = 0; i < kCubeColours; i++) {
        map->Colors[i] = {static_cast<GifByteType>(i / 36 * 51), static_cast<GifByteType>(i / 6 % 6 * 51),
                          static_cast<GifByteType>(i % 6 * 51)};
    }
    for (int i = 0; i < kGreys; i++) {
        const auto level = static_cast<GifByteType>(greyLevel(i));
        map->Colors[kCubeColours + i] = {level, level, level};
    }
    map->Colors[kTransparent] = {0, 0, 0};
    return map;
}

int toStream(GifFileType *gif, const GifByteType *bytes, int count)
{
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(count), static_cast<std::FILE *>(gif->UserData)));
}

} // namespace

bool writeFixedPaletteGif(std::FILE *output, const qvDIBitmapBuffer *buffer)
{
    const long width = buffer->info.width;
    const long height = rowsOf(buffer->info);
    // GIF stores both sizes in 16 bits.
    if (width > 65535 || height > 65535) return false;
    const std::unique_ptr<unsigned char[]> rgba = rgbaRow(width);
    std::unique_ptr<GifByteType[]> indices(new (std::nothrow) GifByteType[static_cast<size_t>(width)]);
    if (rgba == nullptr || indices == nullptr) return false;
    // The transparent entry is declared before the picture, where a pixel
    // needs it.
    bool transparent = false;
    for (long y = 0; y < height && !transparent && (buffer->info.pixel_format & QV_DIB_FORMAT_ALPHA) != 0; y++) {
        straightRow(buffer, y, rgba.get());
        for (long x = 0; x < width && !transparent; x++) transparent = rgba[4 * x + 3] < 128;
    }
    int error = 0;
    GifFileType *gif = EGifOpen(output, toStream, &error);
    if (gif == nullptr) return false;
    ColorMapObject *map = fixedPalette();
    bool ok = map != nullptr;
    if (ok) {
        // Graphics control extensions belong to GIF89a, and the version is written with the screen
        // descriptor, so it is set first.
        EGifSetGifVersion(gif, true);
        ok = EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 8, 0, map) == GIF_OK;
    }
    if (ok && transparent) {
        GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, 0, kTransparent};
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
    }
    // With no local colour map, the picture uses the screen's palette.
    if (ok) ok = EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, nullptr) == GIF_OK;
    for (long y = 0; ok && y < height; y++) {
        straightRow(buffer, y, rgba.get());
        for (long x = 0; x < width; x++) {
            const unsigned char *pixel = rgba.get() + 4 * x;
            indices[x] = pixel[3] < 128 ? kTransparent : nearestEntry(pixel[0], pixel[1], pixel[2]);
        }
        ok = EGifPutLine(gif, indices.get(), static_cast<int>(width)) == GIF_OK;
    }
    // The screen descriptor took its own copy of the map, so this one is freed on success and
    // failure alike.
    GifFreeMapObject(map);
    // Closing writes the trailer and frees the encoder, so it runs even after an error, and its
    // own failure also fails the write.
    const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
    return ok && closed;
}

} // namespace qv::image
