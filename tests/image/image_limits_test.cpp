// The platform image layer decodes only the formats it offers, recognised by
// content, and only pictures its limits allow: a small file declaring a
// huge picture, or a picture its bytes cannot carry, is refused with a
// message before anything is allocated for it.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imageTestUtil.h"
#include "platform/image/declaredImage.h"
#include "tests/support/base_test_util.h"
#include "toolkit/drawing/qvImageFile.h"

namespace {

using Bytes = std::vector<unsigned char>;

void putBE32(Bytes &bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; i++) bytes[offset + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// A PNG signature and image header, then filler standing for the data.
Bytes pngHeader(uint32_t width, uint32_t height, unsigned depth, unsigned colour, size_t size)
{
    Bytes bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    bytes.resize(std::max<size_t>(size, 33), 0);
    putBE32(bytes, 16, width);
    putBE32(bytes, 20, height);
    bytes[24] = static_cast<unsigned char>(depth);
    bytes[25] = static_cast<unsigned char>(colour);
    return bytes;
}

// A GIF of one frame of one pixel on a screen of the size given, the frame
// placed as given.
Bytes gifFile(uint16_t screenWidth, uint16_t screenHeight, uint16_t frameWidth = 1, uint16_t frameHeight = 1)
{
    Bytes bytes = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    putU16(bytes, 6, screenWidth);
    putU16(bytes, 8, screenHeight);
    const Bytes frame = {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B};
    const size_t at = bytes.size();
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    putU16(bytes, at + 5, frameWidth);
    putU16(bytes, at + 7, frameHeight);
    return bytes;
}

// A little-endian TIFF of one 8-bit grey strip: its directory declares the
// size and compression given, and the strip holds dataBytes bytes.
Bytes tiffFile(uint32_t width, uint32_t height, uint16_t compression, size_t dataBytes)
{
    const struct {
        uint16_t tag, type;
        uint32_t value;
    } entries[] = {{256, 4, width},       {257, 4, height}, {258, 3, 8},
                   {259, 3, compression}, {262, 3, 1},      {273, 4, 0},
                   {277, 3, 1},           {278, 4, height}, {279, 4, static_cast<uint32_t>(dataBytes)}};
    const size_t count = std::size(entries);
    const size_t data = 8 + 2 + count * 12 + 4;
    Bytes bytes(data + dataBytes, 0);
    bytes[0] = bytes[1] = 'I';
    putU16(bytes, 2, 42);
    putU32(bytes, 4, 8);
    putU16(bytes, 8, static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; i++) {
        const size_t at = 10 + i * 12;
        putU16(bytes, at, entries[i].tag);
        putU16(bytes, at + 2, entries[i].type);
        putU32(bytes, at + 4, 1);
        const uint32_t value = entries[i].tag == 273 ? static_cast<uint32_t>(data) : entries[i].value;
        if (entries[i].type == 3) {
            putU16(bytes, at + 8, static_cast<uint16_t>(value));
        } else {
            putU32(bytes, at + 8, value);
        }
    }
    return bytes;
}

// A JPEG written by the layer, with the size in its frame header changed.
Bytes patchedJpeg(const ScratchDir &dir, uint16_t width, uint16_t height)
{
    const std::string path = dir / "small.jpg";
    Image image(layout(QV_DIB_BGR, 16, 16));
    if (!qvSaveImageFile(path.c_str(), 2, &image.buffer, image.size())) {
        ADD_FAILURE() << "cannot write " << path;
        return {};
    }
    Bytes bytes = fileBytes(path);
    for (size_t i = 2; i + 9 < bytes.size(); i++) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = static_cast<unsigned char>(height >> 8), bytes[i + 6] = static_cast<unsigned char>(height);
            bytes[i + 7] = static_cast<unsigned char>(width >> 8), bytes[i + 8] = static_cast<unsigned char>(width);
            return bytes;
        }
    }
    ADD_FAILURE() << "no frame header in " << path;
    return bytes;
}

// A progressive JPEG of one grey component, 5000 x 5000 pixels, in as many
// scans as given, with coded bytes enough to carry the picture.
Bytes scannedJpeg(int scans)
{
    Bytes bytes = {0xFF, 0xD8, 0xFF, 0xC2, 0, 11, 8, 0x13, 0x88, 0x13, 0x88, 1, 1, 0x11, 0};
    const size_t coded = 50000 / static_cast<size_t>(scans) + 1;
    for (int i = 0; i < scans; i++) {
        const Bytes scan = {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 0, 0};
        bytes.insert(bytes.end(), scan.begin(), scan.end());
        bytes.insert(bytes.end(), coded, 0);
    }
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    return bytes;
}

// Opens a file for reading; the refusal, or "" when it opened.
std::string refusalOf(const std::string &path)
{
    ArchImage in;
    if (arch()->open(in.get(), path.c_str(), "r") == 1) return "";
    return qvGetDIBitmapArchRefusal(in.get());
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// A buffer record of width x height BGR pixels over a single byte, with the
// size its rows would take: what a writer judges before it reads a pixel.
struct ClaimedBuffer {
    unsigned char byte = 0;
    qvDIBitmapBuffer buffer{};
    long size = 0;
    ClaimedBuffer(long width, long height)
    {
        buffer.info = layout(QV_DIB_BGR, width, height);
        buffer.pixels = &byte;
        size = buffer.info.line_stride * height;
    }
};

// One limit, QV_DIB_MAX_PIXELS, by one rule serves every reader and writer
// of every back end. At the limit each format's header passes the layer's
// size check (these small files are then refused as too short to carry the
// picture); one row or column more is refused as larger, by every reader,
// and by every writer before it reads a pixel. (The "bmp" plug-in's sides
// are BmpFile.PicturesUpToThePixelLimitAreTakenForReadingAndWriting.)
TEST(ImageLimits, OneLimitServesEveryReaderAndWriter)
{
    ScratchDir dir;
    ASSERT_EQ(QV_DIB_MAX_PIXELS, 16384L * 16384);
    const struct {
        uint16_t width, height;
        bool within;
    } sizes[] = {{16384, 16384, true}, {16384, 16385, false}, {16385, 16384, false}};
    const struct {
        const char *name;
        std::function<Bytes(uint16_t, uint16_t)> header;
    } formats[] = {
        {"png", [](uint16_t w, uint16_t h) { return pngHeader(w, h, 1, 0, 1024); }},
        {"bmp", [](uint16_t w, uint16_t h) { return plainBmp(w, h, 24, 12, 0x40); }},
        {"jpg", [&](uint16_t w, uint16_t h) { return patchedJpeg(dir, w, h); }},
        {"gif", [](uint16_t w, uint16_t h) { return gifFile(w, h); }},
        {"tif", [](uint16_t w, uint16_t h) { return tiffFile(w, h, 1, 16); }},
    };
    for (const auto &size : sizes) {
        for (const auto &format : formats) {
            SCOPED_TRACE(testing::Message() << format.name << " " << size.width << " x " << size.height);
            const std::string path = dir / (std::string("picture.") + format.name);
            writeBytes(path, format.header(size.width, size.height));
            const std::string refusal = refusalOf(path);
            EXPECT_EQ(contains(refusal, "file too short"), size.within) << refusal;
            EXPECT_EQ(contains(refusal, "pixels is larger than the 268435456 pixels an image may have"), !size.within)
                << refusal;
            // The writer of the format: past the limit nothing is written.
            const std::string written = dir / (std::string("written.") + format.name);
            if (!size.within) {
                const ClaimedBuffer claimed(size.width, size.height);
                EXPECT_EQ(qvSaveImageFile(written.c_str(), -1, &claimed.buffer, claimed.size), 0);
                EXPECT_FALSE(std::filesystem::exists(written));
            }
        }
    }
}

// A picture of 8192 x 4097 pixels, an eighth of the limit and more than
// 2^25, written as a PNG file and read back whole by the layer. (Each
// format's check at the limit is above; a whole picture there would take
// gigabytes.)
TEST(ImageLimits, APictureAboveTwoToThe25IsReadBack)
{
    ScratchDir dir;
    Image picture(layout(QV_DIB_BGR, 8192, 4097));
    for (long y = 0; y < 4097; y += 97) {
        for (long x = 0; x < 8192; x += 89) {
            qvDIBPutPixel(picture.pixel(x, y), QV_DIB_BGR, static_cast<unsigned char>(x), static_cast<unsigned char>(y),
                          static_cast<unsigned char>(x + y), 255);
        }
    }
    qvDIBPutPixel(picture.pixel(8191, 4096), QV_DIB_BGR, 1, 2, 3, 255);
    const std::string path = dir / "big.png";
    ASSERT_TRUE(qvSaveImageFile(path.c_str(), -1, &picture.buffer, picture.size()));
    ArchImage in;
    ASSERT_EQ(arch()->open(in.get(), path.c_str(), "r"), 1) << qvGetDIBitmapArchRefusal(in.get());
    qvDIBInfo info = layout(QV_DIB_BGR, 0, 0);
    long strict = 0;
    ASSERT_EQ(arch()->get_info(in.get(), &info, &strict), 1);
    ASSERT_EQ(info.width, 8192);
    ASSERT_EQ(info.height, 4097);
    Image read(info);
    ASSERT_EQ(arch()->read(in.get(), &read.buffer, read.size()), read.size());
    EXPECT_TRUE(read.bytes == picture.bytes);
}

TEST(ImageLimits, HugeOrUncarriedPicturesAreRefusedBeforeDecoding)
{
    ScratchDir dir;
    const struct {
        const char *name;
        Bytes bytes;
        const char *why;
    } cases[] = {
        // 118 bytes: headers, a 16-colour palette, no pixels.
        {"huge.bmp", plainBmp(32768, 16384, 4, 64, 0), "larger than the 268435456 pixels"},
        {"short.bmp", plainBmp(3000, 3000, 24, 12, 0x40), "file too short for a picture of 3000 x 3000"},
        {"huge.png", pngHeader(32768, 16384, 1, 0, 1024), "larger than"},
        {"short.png", pngHeader(3000, 3000, 1, 0, 1024), "file too short"},
        {"huge.gif", gifFile(32768, 16384), "a picture of 32768 x 16384 pixels is larger"},
        // The screen grows to hold a frame beyond it.
        {"frame.gif", gifFile(1, 1, 32768, 16384), "a picture of 32768 x 16384 pixels is larger"},
        {"short.gif", gifFile(3000, 3000), "file too short"},
        {"huge.jpg", patchedJpeg(dir, 32768, 16384), "larger than"},
        {"short.jpg", patchedJpeg(dir, 3000, 3000), "file too short"},
        {"huge.tif", tiffFile(20000, 20000, 1, 16), "larger than"},
        {"short.tif", tiffFile(3000, 3000, 1, 300), "file too short"},
        {"deflated.tif", tiffFile(3000, 3000, 8, 300), "file too short"},
        // Each scan is a pass over the picture.
        {"scans.jpg", scannedJpeg(1000), "1000 scans over a picture of 5000 x 5000 pixels are more than"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        writeBytes(path, c.bytes);
        const std::string refusal = refusalOf(path);
        EXPECT_TRUE(contains(refusal, c.why)) << refusal;
        EXPECT_TRUE(contains(refusal, path)) << refusal;
        EXPECT_EQ(arch()->is_supported(path.c_str()), 0);
    }
}

// A damaged arithmetic-coded JPEG of 3 x 2 pixels (found by the fuzzer): fed
// to the system's decoder piece by piece it spins for minutes.
TEST(ImageLimits, ArithmeticCodedJpegIsRefused)
{
    const std::string hex =
        "ffd8ffe000104a46494600010100000100010000ffdb004300100b0c0e0c0a100e0d0e1211101318281a181616183123"
        "251d283a333d3c3933383740485c4e404457453738506d51575f626768643e4d71797064010000e163ffdb0043011112"
        "121815182f1a1a2f63423742636363636363636363636363636363636363636363636363636363636363636363636363"
        "6363636363636363636363636363ffc90011080002000303012200021101031101ffffffffffffffffffffda000c0301"
        "0002110311007fd9";
    Bytes bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    ScratchDir dir;
    writeBytes(dir / "arithmetic.jpg", bytes);
    EXPECT_EQ(refusalOf(dir / "arithmetic.jpg"),
              dir / "arithmetic.jpg" + ": arithmetic-coded JPEG, which is not decoded");
}

TEST(ImageLimits, FewScansPass)
{
    ScratchDir dir;
    writeBytes(dir / "few.jpg", scannedJpeg(8));
    EXPECT_EQ(arch()->is_supported((dir / "few.jpg").c_str()), 1);
}

TEST(ImageLimits, OnlyTheOfferedFormatsAreDecodedWhateverTheName)
{
    ScratchDir dir;
    // Each of these gdk-pixbuf itself decodes.
    GdkPixbuf *red = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 2, 2);
    gdk_pixbuf_fill(red, 0xFF0000FF);
    ASSERT_TRUE(gdk_pixbuf_save(red, (dir / "icon.png").c_str(), "ico", nullptr, nullptr));
    g_object_unref(red);
    const auto text = [](const char *s) { return Bytes(s, s + strlen(s)); };
    Bytes pgm = text("P5\n2 2\n255\n");
    pgm.insert(pgm.end(), {10, 20, 30, 40});
    Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
    tga.resize(tga.size() + 12, 0x80);
    const struct {
        const char *name;
        Bytes bytes;
    } cases[] = {
        {"icon.png", fileBytes(dir / "icon.png")},
        {"grey.png", pgm},
        {"drawing.png", text("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
                             "<rect width=\"4\" height=\"4\" fill=\"red\"/></svg>")},
        {"targa.bmp", tga},
        {"pixmap.gif", text("/* XPM */\nstatic char *x[] = {\"2 2 1 1\", \"a c #FF0000\", \"aa\", \"aa\"};\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        writeBytes(path, c.bytes);
        GdkPixbuf *decoded = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
        ASSERT_NE(decoded, nullptr) << "gdk-pixbuf cannot read this sample";
        g_object_unref(decoded);
        EXPECT_EQ(refusalOf(path), path + " is not a PNG, BMP, JPEG, GIF or TIFF file");
        EXPECT_EQ(arch()->is_supported(path.c_str()), 0);
    }
    EXPECT_TRUE(contains(refusalOf(dir / "missing.png"), "cannot open image file"));
    EXPECT_EQ(refusalOf(dir.path()), dir.path() + " is not an image file");
    // A FIFO no one writes to is refused at once, not waited on.
    ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    EXPECT_EQ(refusalOf(dir / "pipe.png"), dir / "pipe.png" + " is not an image file");
}

TEST(ImageLimits, LargePicturesTheirFilesCarryAreDecoded)
{
    // 5 million pixels of one colour: past the size decoded whatever the
    // file's length, and carried by each file at its format's best.
    ScratchDir dir;
    Image plain(layout(QV_DIB_BGR, 2500, 2000));
    for (const char *name : {"big.png", "big.jpg", "big.bmp", "big.tif"}) {
        SCOPED_TRACE(name);
        const std::string path = dir / name;
        ASSERT_TRUE(qvSaveImageFile(path.c_str(), -1, &plain.buffer, plain.size()));
        EXPECT_EQ(refusalOf(path), "");
    }
}

TEST(ImageLimits, DeclaredPictures)
{
    const auto rle = [] {
        Bytes bytes = plainBmp(3000, 3000, 8, 1024 + 2, 0);
        putU32(bytes, 30, 1); // RLE8: the end-of-bitmap code ends it early
        return bytes;
    };
    Bytes topDown = plainBmp(4, -3, 24, 36, 0);
    Bytes bigTiff = {'M', 'M', 0, 43, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 2};
    for (uint16_t tag : {256, 257}) {
        const Bytes entry = {static_cast<unsigned char>(tag >> 8),
                             static_cast<unsigned char>(tag),
                             0,
                             3,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             1,
                             0,
                             static_cast<unsigned char>(tag == 256 ? 7 : 5),
                             0,
                             0,
                             0,
                             0,
                             0,
                             0};
        bigTiff.insert(bigTiff.end(), entry.begin(), entry.end());
    }
    const struct {
        const char *name;
        Bytes bytes;
        int type;
        int64_t width, height;
        bool fits;
        bool damaged;
    } cases[] = {
        {"RLE bitmaps end early", rle(), 1, 3000, 3000, true, false},
        {"top-down rows", topDown, 1, 4, 3, true, false},
        {"missing last padding", plainBmp(3000, 2000, 24, 3000 * 3 * 2000 - 0, 0), 1, 3000, 2000, true, false},
        {"one row short", plainBmp(3000, 2000, 24, 3000 * 3 * 1999, 0), 1, 3000, 2000, false, false},
        {"frame beyond the screen", gifFile(10, 10, 30, 20), 3, 30, 20, true, false},
        {"big-endian BigTIFF", bigTiff, 4, 7, 5, true, false},
        {"no IHDR", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'D', 'A', 'T'}, 0, 0, 0, true,
         true},
        {"no frame before the scan", Bytes{0xFF, 0xD8, 0xFF, 0xDA, 0, 2}, 2, 0, 0, true, true},
        {"two JPEG components",
         Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 14, 8, 0, 2, 0, 2, 2, 1, 0x11, 0, 2, 0x11, 0, 0xFF, 0xD9}, 2, 0, 0, true,
         true},
        {"TIFF without a size", tiffFile(0, 5, 1, 5), 4, 0, 0, true, true},
        {"no image", Bytes{'P', '6'}, -1, 0, 0, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qv::image::DeclaredImage image = qv::image::declaredImage(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(image.type, c.type);
        EXPECT_EQ(image.damage != nullptr, c.damaged) << (image.damage != nullptr ? image.damage : "");
        if (c.damaged) continue;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.fits, c.fits);
    }
}

} // namespace
