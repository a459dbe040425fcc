/*
 * Tests the image component, which loads a bitmap file or runs a draw function and shows the
 * result inside its frame's window. A case writes a picture made by halves() into a temporary
 * directory, creates the component through image() and reads its canvas back with pixel(). What
 * the window system was given to show is checked apart from that, in native(frame).images. A
 * picture that cannot be loaded makes the creation return null.
 */
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/bitmapFile.h"
#include "tests/support/outputFiles.h"
#include "tests/toolkit/drawFixture.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/drawing/qvImage.h"
#include "toolkit/qvCanvas.h"

namespace {

// Red left half, blue right half, one green pixel at (3, 2).
uint32_t halves(int x, int y)
{
    // Off centre on purpose: in a 120 × 80 picture a load upside down would put it at (3, 77), a
    // mirrored one at (116, 2).
    if (x == 3 && y == 2) return 0x00FF00;
    return x < 60 ? 0xFF0000 : 0x0000FF;
}

void countDraw(qvComponent image, void *data)
{
    // The data pointer is the test's draws vector, so its size tells how often the draw function
    // ran.
    static_cast<std::vector<qvComponent> *>(data)->push_back(image);
    // A black mark at (0, 0).
    qvDrawContext *dc = qvGetCanvasDrawContext(image);
    qvSetPixelColor(dc, 0, 0, 0x000000);
}

// Gives each test a frame and a directory of its own, so files of one case can't be picked up by
// another.
struct ImageComponent : qvtest::DrawingFixture {
    qvComponent frame = nullptr;
    std::string dir;
    std::vector<qvComponent> draws;

    void SetUp() override
    {
        DrawingFixture::SetUp();
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/qvimageXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        frame = qvCreateFrame("frame", nullptr);
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override
    {
        DrawingFixture::TearDown();
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    // Writes the bytes unchanged and returns the full path, ready to be used as a picture's name.
    std::string file(const std::string &name, const std::string &bytes)
    {
        const std::string path = dir + "/" + name;
        FILE *f = fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return path;
    }
    // Further name and value pairs go in ahead of the nullptr that ends the list.
    template <typename... Pairs>
    qvComponent image(const std::string &name, Pairs... pairs)
    {
        return qvCreateImage(frame, "image", "SDescription", name.c_str(), pairs..., nullptr);
    }
    unsigned long pixel(qvComponent c, int x, int y) { return qvDrawSurfacePixel(qvGetCanvasSurface(c), x, y); }
};

TEST_F(ImageComponent, ABitmapWithoutItsSuffixLoadsWithItsSizeAndPixels)
{
    ASSERT_TRUE(qvtest::writeBitmap(dir + "/pic.bmp", 120, 80, halves));
    // Neither suffix nor size is given: the loader finds pic.bmp, and the component takes its size
    // from the picture.
    qvComponent c = image(dir + "/pic");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(qvComponentOf(c).iWidth, 120);
    EXPECT_EQ(qvComponentOf(c).iHeight, 80);
    int w = 0, h = 0;
    ASSERT_TRUE(qvGetClientSize(c, &w, &h));
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 80);
    // Rows the right way up, channels in place (pixels read as 0x00BBGGRR).
    EXPECT_EQ(pixel(c, 3, 2), 0x00FF00UL);
    // halves() writes 0xRRGGBB, so its red 0xFF0000 reads back as 0x0000FF and its blue the other
    // way round.
    EXPECT_EQ(pixel(c, 10, 70), 0x0000FFUL);
    EXPECT_EQ(pixel(c, 110, 5), 0xFF0000UL);

    // It lives in the frame's window, shown there at its place.
    EXPECT_EQ(qvGetWindowHandle(c), qvGetWindowHandle(frame));
    // Keyed by component id, since the image has no window of its own. The entry points at the
    // canvas's own cairo surface, not at a copy.
    const auto &shown = native(frame).images;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.begin()->first, qvComponentOf(c).component_id);
    EXPECT_EQ(shown.begin()->second.surface, qvDrawSurfaceCairo(qvGetCanvasSurface(c)));
}

TEST_F(ImageComponent, AnExistingFileWithoutSuffixLoadsAsItIs)
{
    // Two files of different sizes, so the size tells which one was taken: 10 × 6 means the exact
    // name went before the one with the suffix.
    ASSERT_TRUE(qvtest::writeBitmap(dir + "/plain", 10, 6, halves));
    ASSERT_TRUE(qvtest::writeBitmap(dir + "/plain.bmp", 20, 4, halves));
    qvComponent c = image(dir + "/plain");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(qvComponentOf(c).iWidth, 10);
    EXPECT_EQ(qvComponentOf(c).iHeight, 6);
}

TEST_F(ImageComponent, WhatCannotBeLoadedFailsTheCreation)
{
    // 40000 × 40000 pixels claimed, none there: refused before decoding.
    const std::string huge = dir + "/huge.bmp";
    ASSERT_TRUE(qvtest::writeBitmap(huge, 1, 1, halves));
    {
        FILE *f = fopen(huge.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        // Width and height stand at byte 18 of a BMP file as little-endian 32-bit numbers; 40 9C
        // 00 00 is 0x9C40 = 40000. The rest of the valid 1 × 1 file stays as it was.
        fseek(f, 18, SEEK_SET);
        fwrite("\x40\x9c\x00\x00\x40\x9c\x00\x00", 1, 8, f);
        fclose(f);
    }
    // The files are written while this array is being filled, so they exist before the loop
    // starts.
    struct Case {
        const char *what;
        std::string name;
    } cases[] = {
        {"missing", dir + "/missing"},
        {"missing with suffix", dir + "/missing.bmp"},
        {"not an image", file("text.bmp", "just text, no picture")},
        {"a PNG under a BMP's name", [&] {
             // A proper PNG under the wrong suffix: the contents have to match as well as the
             // name.
             qvDrawSurface *s = qvCreateDrawSurface(4, 4);
             const std::string path = dir + "/png.bmp";
             qvtest::writeFile(path, [&](FILE *stream) { return qvWriteDrawSurfacePng(s, stream); });
             qvFreeDrawSurface(s);
             return path;
         }()},
        {"more pixels than the limit", huge},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(image(k.name), nullptr);
    }
    // None of the failed creations may leave a picture behind in the frame.
    EXPECT_TRUE(native(frame).images.empty());
}

TEST_F(ImageComponent, ADrawFunctionPaintsOnThePictureOrOnTheButtonFace)
{
    ASSERT_TRUE(qvtest::writeBitmap(dir + "/pic.bmp", 120, 80, halves));
    qvComponent loaded = image(dir + "/pic.bmp", "FCallbackFunc", countDraw, "PCallbackData", &draws);
    ASSERT_NE(loaded, nullptr);
    // Creation itself runs the draw function, once, with no message pumped in between.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(pixel(loaded, 0, 0), 0UL);
    EXPECT_EQ(pixel(loaded, 1, 0), 0x0000FFUL); // the picture, not the background

    // Without a picture the size has to be given; the canvas starts out filled with the button
    // face colour, checked at its last pixel (29, 19).
    qvComponent blank = qvCreateImage(frame, "blank", "iWidth", 30, "iHeight", 20, "FCallbackFunc", countDraw,
                                      "PCallbackData", &draws, nullptr);
    ASSERT_NE(blank, nullptr);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(qvDrawSurfaceWidth(qvGetCanvasSurface(blank)), 30);
    EXPECT_EQ(pixel(blank, 0, 0), 0UL);
    unsigned long face = 0;
    backend.systemColor(QV_COLOR_BTNFACE, &face);
    EXPECT_EQ(pixel(blank, 29, 19), face);
}

TEST_F(ImageComponent, HidingOrDestroyingItTakesThePictureAwayAndLeavesTheWindow)
{
    ASSERT_TRUE(qvtest::writeBitmap(dir + "/pic.bmp", 12, 8, halves));
    qvComponent c = image(dir + "/pic");
    ASSERT_NE(c, nullptr);
    // Kept from before the destruction, as the image shares this handle with the frame.
    const qvWinHandle hwnd = qvGetWindowHandle(frame);
    EXPECT_EQ(native(frame).images.size(), 1u);
    // Unmapping withdraws the shown entry but keeps the component, so mapping can bring it back.
    qvUnmapComponent(c);
    EXPECT_TRUE(native(frame).images.empty());
    qvMapComponent(c);
    EXPECT_EQ(native(frame).images.size(), 1u);
    qvDestroyComponent(c, 0);
    EXPECT_TRUE(native(frame).images.empty());
    // The frame's window is still the frame's: it hears its messages.
    EXPECT_EQ(qvGetComponentOfWindow(hwnd), frame);
    ASSERT_NE(backend.window(hwnd), nullptr);
}

} // namespace
