// BMP reading and writing: round trips over header sizes, file layouts,
// memory formats and row orders; the layouts files take when written; the
// block transfer; and malformed files refused before anything is sized
// from them.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

#include "tests/support/base_test_util.h"
#include "imageTestUtil.h"
#include "toolkit/image/qvBmp.h"
#include "toolkit/image/qvDIBitmap.h"

namespace {

enum class FileLayout { Rgb555, Argb4444, Bgr24, Bgrx32, Bgra32 };

struct LayoutCase {
    FileLayout layout;
    const char *name;
    int channelBits; // 8, or the bits each channel keeps
    bool alpha;
    std::vector<long> formats;
};

const LayoutCase layoutCases[] = {
    {FileLayout::Rgb555, "16-bit 5-5-5", 5, false, {QV_DIB_RGB, QV_DIB_BGR}},
    {FileLayout::Argb4444, "16-bit 4-4-4-4 with alpha", 4, true, {QV_DIB_RGBA, QV_DIB_BGRA}},
    {FileLayout::Bgr24, "24-bit", 8, false, {QV_DIB_RGB, QV_DIB_BGR}},
    {FileLayout::Bgrx32, "32-bit", 8, false, {QV_DIB_XRGB, QV_DIB_XBGR, QV_DIB_RGBX, QV_DIB_BGRX}},
    {FileLayout::Bgra32, "32-bit with alpha", 8, true, {QV_DIB_RGBA, QV_DIB_BGRA}},
};

// What a channel byte reads back as after a file keeps only bits of it.
unsigned char quantised(unsigned char byte, int bits)
{
    if (bits == 8) return byte;
    const unsigned maximum = (1u << bits) - 1;
    return static_cast<unsigned char>((byte * maximum / 255) * 255 / maximum);
}

// A pattern image in a memory layout; with fewer than 8 bits, the bytes it
// reads back as from a file that keeps only that many bits per channel.
Image pattern(const qvDIBInfo &info, int bits)
{
    Image image(info);
    for (long y = 0; y < info.height; y++) {
        for (long x = 0; x < info.width; x++) {
            auto channel = [&](int a, int b, int c) { return quantised(static_cast<unsigned char>(x * a + y * b + c), bits); };
            qvDIBPutPixel(image.pixel(x, y), info.pixel_format, channel(53, 91, 7), channel(17, 201, 3),
                          channel(29, 13, 100), channel(71, 37, 11));
        }
    }
    return image;
}

// Writes an image through the BMP routines with the header size given.
bool writeBmp(const std::string &path, const Image &image, FileLayout kind, uint32_t headerSize, bool fileBottomUp)
{
    qvDIBInfo info = image.buffer.info;
    info.upside_down = fileBottomUp;
    info.bit_size = kind == FileLayout::Rgb555 || kind == FileLayout::Argb4444 ? 5 : 8;
    long strict = kind == FileLayout::Bgrx32 ? QV_DIB_STRICT_FOURTH_POSITION : 0;
    qvBmpV5Header header;
    if (!qvSetFileDIBInfoToBmpV5HeaderToWrite(&header, &info, &strict)) return false;
    header.size = headerSize;
    FILE *stream = fopen(path.c_str(), "wb");
    if (stream == nullptr) return false;
    long pixelOffset = 0;
    const long fileSize = qvGetBmpFileSizes(&header, &pixelOffset);
    const bool ok = qvWriteBmpFileHeader(fileSize, pixelOffset, stream) == 14 &&
                    qvWriteBmpV5Header(&header, pixelOffset, stream) > 0 &&
                    qvWriteBmpV5Data(&header, image.buffer.info.pixel_format, image.buffer.info.line_stride,
                                     image.buffer.info.upside_down, image.buffer.pixels, stream) > 0;
    return fclose(stream) == 0 && ok;
}

// Demands that keep every property of a memory layout.
constexpr long kKeepLayout = QV_DIB_STRICT_UPSIDE_DOWN | QV_DIB_STRICT_BLUE_FIRST | QV_DIB_STRICT_FOURTH_POSITION |
                             QV_DIB_STRICT_PIXEL_STRIDE | QV_DIB_STRICT_ALPHA;

TEST(BmpFile, RoundTripsEveryHeaderLayoutFormatAndRowOrder)
{
    ScratchDir dir;
    const std::string path = dir / "image.bmp";
    int cases = 0;
    for (uint32_t headerSize : {12u, 40u, 52u, 56u, 108u, 124u}) {
        for (const LayoutCase &layoutCase : layoutCases) {
            // The alpha mask needs a header of 56 bytes or more.
            if (layoutCase.alpha && headerSize < 56) continue;
            for (long format : layoutCase.formats) {
                for (int fileBottomUp = 0; fileBottomUp < 2; fileBottomUp++) {
                    for (int memoryBottomUp = 0; memoryBottomUp < 2; memoryBottomUp++) {
                        SCOPED_TRACE(testing::Message() << "header " << headerSize << ", " << layoutCase.name
                                                        << ", format " << format << ", file bottom-up "
                                                        << fileBottomUp << ", memory bottom-up " << memoryBottomUp);
                        const qvDIBInfo memory = layout(format, 5, 3, memoryBottomUp);
                        ASSERT_TRUE(writeBmp(path, pattern(memory, 8), layoutCase.layout, headerSize, fileBottomUp));
                        const Image expected = pattern(memory, layoutCase.channelBits);

                        RecInstance bmp(qvGetBmpPluginRec());
                        ASSERT_EQ(bmp.rec()->open(bmp.get(), path.c_str(), "r"), 1);
                        qvDIBInfo info = layout(format, 0, 0, memoryBottomUp);
                        long strict = kKeepLayout;
                        ASSERT_EQ(bmp.rec()->get_info(bmp.get(), &info, &strict), 1);
                        EXPECT_EQ(info.pixel_format, format);
                        EXPECT_EQ(info.width, 5);
                        EXPECT_EQ(info.height, 3);
                        EXPECT_EQ(info.upside_down, memoryBottomUp);
                        EXPECT_EQ(strict & 0x4160200, 0x4160200);
                        Image read(info);
                        ASSERT_EQ(bmp.rec()->read(bmp.get(), &read.buffer, read.buffer.pixels), 1);
                        EXPECT_EQ(read.bytes, expected.bytes);
                        cases++;
                    }
                }
            }
        }
    }
    EXPECT_EQ(cases, 3 * (2 + 2 + 4) * 4 + 3 * (2 + 2 + 2 + 4 + 2) * 4);
}

TEST(BmpFile, WrittenLayouts)
{
    ScratchDir dir;
    // 24 bits, width 3: rows padded with three zero bytes to 12.
    {
        const std::string path = dir / "narrow.bmp";
        Image image = pattern(layout(QV_DIB_BGR, 3, 2), 8);
        for (unsigned char &byte : image.bytes) byte = byte == 0 ? 1 : byte;
        ASSERT_TRUE(writeBmp(path, image, FileLayout::Bgr24, 40, true));
        const auto bytes = fileBytes(path);
        ASSERT_EQ(bytes.size(), 14u + 40 + 2 * 12);
        EXPECT_EQ(u32At(bytes, 10), 54u);
        for (size_t row = 0; row < 2; row++) {
            for (size_t i = 9; i < 12; i++) EXPECT_EQ(bytes[54 + row * 12 + i], 0) << row << " " << i;
            EXPECT_NE(bytes[54 + row * 12 + 8], 0);
        }
    }
    // With alpha: a 108-byte header with bit fields, the three colour masks
    // once more after it, pixels at 134.
    {
        const std::string path = dir / "alpha.bmp";
        RecInstance bmp(qvGetBmpPluginRec());
        ASSERT_EQ(bmp.rec()->open(bmp.get(), path.c_str(), "w"), 1);
        qvDIBInfo info = layout(QV_DIB_BGRA, 4, 2);
        long strict = 0;
        ASSERT_EQ(bmp.rec()->set_file_info(bmp.get(), &info, &strict), 1);
        EXPECT_EQ(strict, 0x4160200);
        Image image = pattern(layout(QV_DIB_BGRA, 4, 2), 8);
        ASSERT_EQ(bmp.rec()->set_info(bmp.get(), &image.buffer.info), 1);
        ASSERT_EQ(bmp.rec()->write(bmp.get(), &image.buffer, image.buffer.pixels), 1);
        bmp.rec()->close(bmp.get());
        const auto bytes = fileBytes(path);
        ASSERT_EQ(bytes.size(), 134u + 4 * 4 * 2);
        EXPECT_EQ(u32At(bytes, 2), bytes.size());
        EXPECT_EQ(u32At(bytes, 10), 134u);
        EXPECT_EQ(u32At(bytes, 14), 108u);
        EXPECT_EQ(u32At(bytes, 14 + 16), 3u);
        EXPECT_EQ(u32At(bytes, 122), 0xFFu);
        EXPECT_EQ(u32At(bytes, 126), 0xFF00u);
        EXPECT_EQ(u32At(bytes, 130), 0xFF0000u);
    }
}

TEST(BmpFile, SixteenBitChannelsScaleToBytes)
{
    ScratchDir dir;
    const std::string path = dir / "sixteen.bmp";
    // One pixel: red 31, green 16, blue 1, in a plain 16-bit file (5-5-5).
    std::vector<unsigned char> bytes = plainBmp(1, 1, 16, 4, 0);
    putU16(bytes, 54, 31 << 10 | 16 << 5 | 1);
    writeBytes(path, bytes);

    RecInstance bmp(qvGetBmpPluginRec());
    ASSERT_EQ(bmp.rec()->open(bmp.get(), path.c_str(), "r"), 1);
    qvDIBInfo info = layout(QV_DIB_BGR, 0, 0);
    long strict = 0;
    ASSERT_EQ(bmp.rec()->get_info(bmp.get(), &info, &strict), 1);
    EXPECT_EQ(info.pixel_format, QV_DIB_BGR);
    Image read(info);
    ASSERT_EQ(bmp.rec()->read(bmp.get(), &read.buffer, read.buffer.pixels), 1);
    EXPECT_EQ(read.bytes[0], 8);   // floor(1 * 255 / 31)
    EXPECT_EQ(read.bytes[1], 131); // floor(16 * 255 / 31)
    EXPECT_EQ(read.bytes[2], 255);
}

// Reads the pixels of a BMP file's bytes into a memory layout of the
// same row stride; whether they came in one block, which carries the file's
// row padding (marked 0xEE) into memory, where row by row transfers leave
// the padding alone.
bool readInOneBlock(std::vector<unsigned char> file, long format, long upsideDown)
{
    const long width = static_cast<long>(u32At(file, 18));
    const long rows = std::abs(static_cast<int32_t>(u32At(file, 22)));
    const long bits = file[28];
    const long stride = static_cast<long>(qvDIBAlignedRowBytes(width, bits));
    const long used = width * bits / 8;
    const size_t pixels = u32At(file, 10);
    for (long y = 0; y < rows; y++) {
        for (long x = used; x < stride; x++) file[pixels + y * stride + x] = 0xEE;
    }
    FILE *stream = fmemopen(file.data(), file.size(), "rb");
    long pixelOffset = 0;
    qvBmpV5Header header;
    EXPECT_EQ(qvReadBmpFileHeader(nullptr, &pixelOffset, stream), 14);
    EXPECT_GT(qvReadBmpV5Header(&header, pixelOffset, stream), 0);
    qvDIBInfo info = layout(format, width, rows, upsideDown);
    info.line_stride = stride;
    Image image(info);
    EXPECT_EQ(qvReadBmpV50Data(&header, format, info.line_stride, upsideDown, image.buffer.pixels, stream),
              image.size());
    fclose(stream);
    return image.bytes[used] == 0xEE;
}

TEST(BmpFile, SameLayoutsMoveInOneBlock)
{
    ScratchDir dir;
    const std::string path = dir / "block.bmp";
    const int height = 4;
    // 24 bits, bottom row first: one block into bottom-up memory, row by row
    // into the default top-down layout.
    ASSERT_TRUE(writeBmp(path, pattern(layout(QV_DIB_BGR, 7, height), 8), FileLayout::Bgr24, 40, true));
    const auto bgr = fileBytes(path);
    EXPECT_TRUE(readInOneBlock(bgr, QV_DIB_BGR, 1));
    EXPECT_FALSE(readInOneBlock(bgr, QV_DIB_BGR, 0));
    // Top row first: one block into top-down memory only; RGB order never.
    ASSERT_TRUE(writeBmp(path, pattern(layout(QV_DIB_BGR, 7, height), 8), FileLayout::Bgr24, 40, false));
    const auto topDown = fileBytes(path);
    EXPECT_TRUE(readInOneBlock(topDown, QV_DIB_BGR, 0));
    EXPECT_FALSE(readInOneBlock(topDown, QV_DIB_BGR, 1));
    EXPECT_FALSE(readInOneBlock(topDown, QV_DIB_RGB, 0));
}

// A 24-bit file of the size given that holds all its rows: its headers,
// then a hole as long as the rows (nothing is written).
void writeLargeBmp(const std::string &path, int32_t width, int32_t height)
{
    writeBytes(path, plainBmp(width, height, 24, 0, 0));
    ASSERT_EQ(truncate(path.c_str(), 54 + height * qvDIBAlignedRowBytes(width, 24)), 0);
}

// Pictures up to QV_DIB_MAX_PIXELS (2^28, as many as a file of 768 MB holds
// at 24 bits) are read and written: their headers read, their layout given,
// a buffer for their rows taken, the header for writing one made; one pixel
// more is refused on each of these roads, before anything is allocated.
TEST(BmpFile, PicturesUpToThePixelLimitAreTakenForReadingAndWriting)
{
    ScratchDir dir;
    const std::string path = dir / "large.bmp";
    const struct {
        int32_t width, height;
        bool taken;
    } cases[] = {
        {5793, 5793, true},        {8192, 4097, true},    {16384, 16384, true},
        {16384, 16385, false},     {16385, 16384, false}, {1 << 28, 1, true},
        {(1 << 28) + 1, 1, false}, {1, 1 << 28, true},    {1, (1 << 28) + 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        writeLargeBmp(path, c.width, c.height);
        RecInstance in(qvGetBmpPluginRec());
        EXPECT_EQ(in.rec()->is_supported(path.c_str()), c.taken ? 1 : 0);
        ASSERT_EQ(in.rec()->open(in.get(), path.c_str(), "r"), c.taken ? 1 : -2);
        qvDIBInfo info = layout(QV_DIB_BGR, 0, 0);
        EXPECT_EQ(in.rec()->get_file_info(in.get(), &info), c.taken ? 1 : 0);
        long strict = 0;
        EXPECT_EQ(in.rec()->get_info(in.get(), &info, &strict), c.taken ? 1 : 0);
        if (c.taken) {
            EXPECT_EQ(info.width, c.width);
            EXPECT_EQ(info.height, c.height);
        }
        // The buffer the layer takes for the rows, and the same for writing.
        unsigned char byte = 0;
        qvDIBitmapBuffer buffer{layout(QV_DIB_BGR, c.width, c.height), 0, &byte};
        EXPECT_EQ(qvDIBBufferFits(&buffer, buffer.info.line_stride * c.height), c.taken ? 1 : 0);
        qvBmpV5Header header;
        qvDIBInfo written = layout(QV_DIB_BGR, c.width, c.height);
        strict = 0;
        EXPECT_EQ(qvSetFileDIBInfoToBmpV5HeaderToWrite(&header, &written, &strict), c.taken ? 1 : 0);
        RecInstance out(qvGetBmpPluginRec());
        ASSERT_EQ(out.rec()->open(out.get(), (dir / "out.bmp").c_str(), "w"), 1);
        written = layout(QV_DIB_BGR, c.width, c.height);
        EXPECT_EQ(out.rec()->get_info(out.get(), &written, &strict), c.taken ? 1 : 0);
        EXPECT_EQ(out.rec()->set_file_info(out.get(), &written, &strict), c.taken ? 1 : 0);
        if (c.taken) {
            EXPECT_EQ(header.image_size, static_cast<uint32_t>(c.height * qvDIBAlignedRowBytes(c.width, 24)));
        }
    }
}

// A valid 24-bit file of 2 x 2 pixels, bottom row first.
std::vector<unsigned char> validFile()
{
    return plainBmp(2, 2, 24, 2 * 8, 0x55);
}

TEST(BmpFile, MalformedFilesAreRefused)
{
    ScratchDir dir;
    const std::string path = dir / "bad.bmp";
    {
        writeBytes(path, validFile());
        RecInstance bmp(qvGetBmpPluginRec());
        ASSERT_EQ(bmp.rec()->open(bmp.get(), path.c_str(), "r"), 1) << "the unmodified fixture must be valid";
    }
    const struct {
        const char *what;
        void (*edit)(std::vector<unsigned char> &);
    } cases[] = {
        {"width 0", [](auto &b) { putU32(b, 18, 0); }},
        {"width -1", [](auto &b) { putU32(b, 18, static_cast<uint32_t>(-1)); }},
        {"height 0", [](auto &b) { putU32(b, 22, 0); }},
        {"height INT_MIN", [](auto &b) { putU32(b, 22, static_cast<uint32_t>(INT_MIN)); }},
        {"2^30 x 2^30", [](auto &b) { putU32(b, 18, 1u << 30), putU32(b, 22, 1u << 30); }},
        {"offset inside the header", [](auto &b) { putU32(b, 10, 40); }},
        {"offset past the end", [](auto &b) { putU32(b, 10, 4000); }},
        {"truncated pixels", [](auto &b) { b.erase(b.end() - 3, b.end()); }},
        {"header size 8", [](auto &b) { putU32(b, 14, 8); }},
        {"24-bit bit fields", [](auto &b) { putU32(b, 30, 3); }},
        {"16-bit alpha mask over the colours",
         [](auto &b) {
             putU32(b, 14, 56), putU16(b, 28, 16), putU32(b, 10, 70), b.resize(70 + 8);
             putU32(b, 54, 0x7C00), putU32(b, 58, 0x03E0), putU32(b, 62, 0x001F), putU32(b, 66, 0x00FF);
         }},
        {"not BM", [](auto &b) { b[1] = 'X'; }},
        {"empty", [](auto &b) { b.clear(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = validFile();
        c.edit(bytes);
        writeBytes(path, bytes);
        EXPECT_EQ(qvGetBmpPluginRec()->is_supported(path.c_str()), 0);
        RecInstance bmp(qvGetBmpPluginRec());
        EXPECT_EQ(bmp.rec()->open(bmp.get(), path.c_str(), "r"), -2);
        qvDIBInfo info = layout(QV_DIB_BGR, 0, 0);
        EXPECT_EQ(bmp.rec()->get_file_info(bmp.get(), &info), 0);
    }
}

TEST(BmpFile, StrictDemandsARecordCannotMeetAreRefused)
{
    ScratchDir dir;
    const std::string path = dir / "strict.bmp";
    writeBytes(path, validFile());
    RecInstance bmp(qvGetBmpPluginRec());
    ASSERT_EQ(bmp.rec()->open(bmp.get(), path.c_str(), "r"), 1);
    const struct {
        long format;
        long strict;
        long pixelStride;
        int expected;
    } cases[] = {
        {QV_DIB_BGR | 0x100, QV_DIB_STRICT_NO_100, 3, 0},
        {QV_DIB_BGR | 0x100, 0, 3, 1}, // the bit is dropped
        {QV_DIB_BGR | 0x200, QV_DIB_STRICT_NO_200, 3, 0},
        {QV_DIB_BGRX, QV_DIB_STRICT_PIXEL_STRIDE, 4, 0}, // a 24-bit file gives 3 bytes
        {QV_DIB_BGRA, QV_DIB_STRICT_ALPHA, 4, 0},          // no alpha in the file
        {QV_DIB_BGRA_PREMULTIPLIED, QV_DIB_STRICT_PREMULTIPLIED, 4, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format << " " << c.strict);
        qvDIBInfo info = layout(c.format, 0, 0, 0, c.pixelStride);
        long strict = c.strict;
        EXPECT_EQ(bmp.rec()->get_info(bmp.get(), &info, &strict), c.expected);
        if (c.expected) {
            EXPECT_EQ(info.pixel_format, QV_DIB_BGR);
        }
    }
}

} // namespace

// A file the disk could not take is not reported as written: the write or
// the close that flushes it fails on a full device.
TEST(BmpPlugin, AFileTheDiskCannotTakeIsNotReportedAsWritten)
{
    RecInstance bmp(qvGetBmpPluginRec());
    ASSERT_EQ(bmp.rec()->open(bmp.get(), "/dev/full", "w"), 1);
    Image image = pattern(layout(QV_DIB_BGR, 5, 3), 8);
    const int wrote = bmp.rec()->write(bmp.get(), &image.buffer, image.buffer.pixels);
    const int closed = bmp.rec()->close(bmp.get());
    EXPECT_FALSE(wrote == 1 && closed == 1) << "write " << wrote << ", close " << closed;
}
