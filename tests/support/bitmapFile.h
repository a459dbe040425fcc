/*
 * Builds a complete uncompressed bitmap in memory, calling colour once per pixel, and then writes
 * it to the path in one go.
 */
#ifndef QV_TESTS_SUPPORT_BITMAP_FILE_H
#define QV_TESTS_SUPPORT_BITMAP_FILE_H

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace qvtest {

// Writes a 24-bit BMP (rows bottom-up, each padded to 4 bytes) whose pixel
// at (x, y), counted from the top-left, is colour(x, y) as 0xRRGGBB.
inline bool writeBitmap(const std::string &path, int width, int height, const std::function<uint32_t(int, int)> &colour)
{
    // Rounds the row up to a multiple of 4: a width of 3 needs 9 bytes and takes 12.
    const int stride = (width * 3 + 3) / 4 * 4;
    const uint32_t imageSize = static_cast<uint32_t>(stride * height);
    // Headers take 14 + 40 = 54 bytes; the zero fill supplies the row padding and the header
    // fields not set below.
    std::vector<unsigned char> file(54 + imageSize, 0);
    // Stores the low byte first, as the format requires, whatever the host's byte order.
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; i++) file[at + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    put32(34, imageSize);
    for (int y = 0; y < height; y++) {
        unsigned char *row = &file[54 + static_cast<size_t>(stride) * static_cast<size_t>(height - 1 - y)];
        for (int x = 0; x < width; x++) {
            const uint32_t c = colour(x, y);
            // The file holds blue, green, red, so the low byte of 0xRRGGBB goes first.
            row[3 * x] = static_cast<unsigned char>(c);
            row[3 * x + 1] = static_cast<unsigned char>(c >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(c >> 16);
        }
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

} // namespace qvtest

#endif
