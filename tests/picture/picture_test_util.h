#ifndef VELMORIN_TESTS_PICTURE_TEST_UTIL_H
#define VELMORIN_TESTS_PICTURE_TEST_UTIL_H

// Helpers of the picture tests: a PNG file read back, the F0 contour found
// among its pixels, and parameter files made by hand.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

#include "eval/picture/pictureColours.h"
#include "eval/picture/pictureLayout.h"
#include "tests/support/vlf_test_util.h"

namespace picturetest {

// A PNG file's pixels as 0x00RRGGBB words, read by cairo.
struct Png {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline std::optional<Png> readPng(const std::string &path)
{
    cairo_surface_t *image = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return std::nullopt;
    }
    Png png{cairo_image_surface_get_width(image), cairo_image_surface_get_height(image), {}};
    const unsigned char *data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < png.height; y++) {
        for (int x = 0; x < png.width; x++) {
            uint32_t word = 0;
            std::memcpy(&word, data + static_cast<size_t>(y) * stride + 4 * static_cast<size_t>(x), 4);
            png.pixels.push_back(word & 0xFFFFFF);
        }
    }
    cairo_surface_destroy(image);
    return png;
}

// The contour's colour as a PNG pixel (0x00RRGGBB).
constexpr uint32_t contourPixel = (velmorinpicture::contourColour & 0xFF) << 16 |
                                  (velmorinpicture::contourColour & 0xFF00) |
                                  (velmorinpicture::contourColour >> 16 & 0xFF);

// The mean row of the contour's pixels in a column of the panel, or none.
inline std::optional<double> contourRow(const Png &png, const velmorinpicture::Rect &panel, int x)
{
    double sum = 0.0;
    int count = 0;
    for (int y = panel.y; y < panel.bottom(); y++) {
        if (png.at(x, y) == contourPixel) {
            sum += y;
            count++;
        }
    }
    if (count == 0) return std::nullopt;
    return sum / count;
}

// A parameter file of an F0 track every f0ShiftMs and a spectrogram (and an
// aperiodicity chunk when given) every shiftMs.
inline void writeParameterFile(const std::string &path, double fs, double f0ShiftMs, const Values &f0, double shiftMs,
                               const MatrixPtr &spectrogram, const MatrixPtr &aperiodicity = nullptr)
{
    FilePtr file(vlfOpen(path.c_str(), "w"));
    ASSERT_NE(file, nullptr);
    vlfSetChunkList(file.get(), aperiodicity != nullptr ? "F0  AP  SPEC" : "F0  SPEC");
    ASSERT_TRUE(vlfWriteHeader(file.get(), fs));
    ASSERT_TRUE(vlfWriteF0Chunk(file.get(), makeVector(f0).get(), f0ShiftMs, 64, 1.0));
    if (aperiodicity != nullptr) {
        ASSERT_TRUE(vlfWriteAperiodicityChunk(file.get(), aperiodicity.get(), shiftMs, 64, 1.0));
    }
    ASSERT_TRUE(vlfWriteSpecgramChunk(file.get(), spectrogram.get(), shiftMs, 64, 1.0));
    ASSERT_TRUE(vlfClose(file.release()));
}

} // namespace picturetest

#endif
