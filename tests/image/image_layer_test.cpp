// The two back-end tables: the platform imaging layer (gdk-pixbuf, giflib)
// and the image plug-in layer with its built-in "bmp" and "susie" plug-ins.
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "imageTestUtil.h"
#include "tests/support/base_test_util.h"
#include "toolkit/drawing/qvImageFile.h"
#include "toolkit/image/qvDIBitmap.h"

namespace {

Image colourful(long format, long width, long height, bool opaque = false)
{
    Image image(layout(format, width, height));
    for (long y = 0; y < height; y++) {
        for (long x = 0; x < width; x++) {
            if (format == QV_DIB_RGB) { // a smooth picture, for lossy formats
                qvDIBPutPixel(image.pixel(x, y), format, static_cast<unsigned char>(90 + x * 3 + y * 2),
                              static_cast<unsigned char>(200 - x * 3), static_cast<unsigned char>(60 + y * 4), 255);
                continue;
            }
            qvDIBPutPixel(image.pixel(x, y), format, static_cast<unsigned char>(x * 40 + y * 3),
                          static_cast<unsigned char>(255 - x * 20), static_cast<unsigned char>(y * 50),
                          static_cast<unsigned char>(opaque ? 255 : x * 60 + 15));
        }
    }
    return image;
}

bool archWrite(const std::string &path, const Image &image, int type = -1)
{
    return qvSaveImageFile(path.c_str(), type, &image.buffer, image.size()) == 1;
}

// Reads a file through the platform layer in the layout it offers.
Image archRead(const std::string &path, long request = QV_DIB_BGR, int *type = nullptr)
{
    ArchImage in;
    EXPECT_EQ(arch()->open(in.get(), path.c_str(), "r"), 1) << path;
    if (type != nullptr) *type = arch()->get_file_type(in.get());
    qvDIBInfo info = layout(request, 0, 0);
    long strict = 0;
    EXPECT_EQ(arch()->get_info(in.get(), &info, &strict), 1);
    EXPECT_EQ(strict, static_cast<long>(0xFFFF0000L));
    Image image(info);
    EXPECT_EQ(arch()->read(in.get(), &image.buffer, image.size()), image.size());
    return image;
}

TEST(ImageLayer, RoundTripsEachFormat)
{
    ScratchDir dir;
    const struct {
        const char *name;
        long format;
        int tolerance;
        bool opaque;
    } cases[] = {
        {"a.png", QV_DIB_BGRA, 0, false}, {"b.png", QV_DIB_BGR, 0, false}, {"c.bmp", QV_DIB_BGR, 0, false},
        {"d.tif", QV_DIB_BGR, 0, false},
        // gdk-pixbuf keeps TIFF colours premultiplied: exact where opaque.
        {"e.tiff", QV_DIB_BGRA, 0, true},
        // JPEG is lossy: at the encoder's default quality, smooth colours come
        // back within this many levels.
        {"f.jpg", QV_DIB_RGB, 12, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        const Image source = colourful(c.format, 9, 7, c.opaque);
        ASSERT_TRUE(archWrite(path, source));
        Image read = archRead(path, c.format);
        ASSERT_EQ(read.buffer.info.width, 9);
        ASSERT_EQ(read.buffer.info.height, 7);
        // Compared pixel by pixel: gdk-pixbuf gives TIFF files an alpha
        // channel even when they were written without one.
        const long readFormat = read.buffer.info.pixel_format;
        const bool alpha = (c.format & QV_DIB_FORMAT_ALPHA) != 0;
        for (long y = 0; y < 7; y++) {
            for (long x = 0; x < 9; x++) {
                unsigned char want[4], got[4];
                qvDIBGetPixel(const_cast<Image &>(source).pixel(x, y), c.format, &want[0], &want[1], &want[2], &want[3]);
                qvDIBGetPixel(read.pixel(x, y), readFormat, &got[0], &got[1], &got[2], &got[3]);
                for (int i = 0; i < (alpha ? 4 : 3); i++) {
                    ASSERT_LE(std::abs(got[i] - want[i]), c.tolerance) << x << "," << y << " channel " << i;
                }
            }
        }
    }
}

TEST(ImageLayer, GifKeepsPaletteColoursAndTransparency)
{
    ScratchDir dir;
    const std::string path = dir / "p.gif";
    Image source(layout(QV_DIB_BGRA, 4, 2));
    const unsigned char colours[][4] = {{0, 0, 0, 255},     {255, 255, 255, 255}, {51, 102, 153, 255},
                                        {204, 0, 255, 255}, {0, 255, 51, 255},    {153, 153, 153, 255},
                                        {102, 51, 0, 255},  {1, 2, 3, 0}};
    for (int i = 0; i < 8; i++) {
        const unsigned char *c = colours[i];
        qvDIBPutPixel(source.pixel(i % 4, i / 4), QV_DIB_BGRA, c[0], c[1], c[2], c[3]);
    }
    ASSERT_TRUE(archWrite(path, source));
    int type = -1;
    const Image read = archRead(path, QV_DIB_BGRA, &type);
    EXPECT_EQ(type, 3);
    for (int i = 0; i < 7; i++) {
        unsigned char r, g, b, a;
        qvDIBGetPixel(const_cast<Image &>(read).pixel(i % 4, i / 4), QV_DIB_BGRA, &r, &g, &b, &a);
        EXPECT_EQ((std::vector<int>{r, g, b, a}),
                  (std::vector<int>{colours[i][0], colours[i][1], colours[i][2], 255})) << i;
    }
    EXPECT_EQ(const_cast<Image &>(read).pixel(3, 1)[3], 0);
}

TEST(ImageLayer, ReadingClosesNoOtherThreadsFile)
{
    // Every format read while another thread keeps opening, checking and
    // closing files of its own: a decoder that closed its file twice would
    // now and then close the other thread's file under it (or the other
    // thread's close would take the decoder's).
    ScratchDir dir;
    std::vector<std::string> paths;
    for (const char *name : {"a.png", "b.bmp", "c.tif", "d.jpg", "e.gif"}) {
        paths.push_back(dir / name);
        ASSERT_TRUE(archWrite(paths.back(), colourful(QV_DIB_BGR, 9, 7)));
    }
    std::atomic<bool> stop{false};
    std::atomic<long> lost{0};
    std::thread other([&] {
        while (!stop) {
            const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            for (int i = 0; i < 20; i++) {
                if (fcntl(fd, F_GETFD) == -1) lost++;
            }
            if (close(fd) != 0) lost++;
        }
    });
    long unread = 0;
    for (int round = 0; round < 300; round++) {
        for (const std::string &path : paths) {
            ArchImage in;
            if (arch()->open(in.get(), path.c_str(), "r") != 1) unread++;
        }
    }
    stop = true;
    other.join();
    EXPECT_EQ(lost.load(), 0);
    EXPECT_EQ(unread, 0);
}

TEST(ImageLayer, TypeComesFromTheContentAndEncoderFromTheSuffix)
{
    ScratchDir dir;
    const Image source = colourful(QV_DIB_BGR, 5, 5);
    // A PNG named ".jpg" opens as PNG (0); a JPEG as 2.
    ASSERT_TRUE(archWrite(dir / "png.jpg", source, 0));
    ASSERT_TRUE(archWrite(dir / "real.JPEG", source));
    int type = -1;
    archRead(dir / "png.jpg", QV_DIB_BGR, &type);
    EXPECT_EQ(type, 0);
    archRead(dir / "real.JPEG", QV_DIB_BGR, &type);
    EXPECT_EQ(type, 2);
    // The suffix chose JPEG: the file begins with a JPEG marker.
    EXPECT_EQ(fileBytes(dir / "real.JPEG")[0], 0xFF);

    ArchImage unknown;
    EXPECT_EQ(arch()->open(unknown.get(), (dir / "x.xyz").c_str(), "w"), 0);
    EXPECT_EQ(arch()->is_supported(".JPeG"), 1);
    EXPECT_EQ(arch()->is_supported(".xyz"), 0);
    EXPECT_EQ(arch()->is_supported((dir / "png.jpg").c_str()), 1);
    EXPECT_STREQ(arch()->get_default_suffix(4), ".tif");
    EXPECT_EQ(arch()->get_default_suffix(5), nullptr);
    EXPECT_EQ(arch()->get_capability(0), 0x4C1E37);
    EXPECT_EQ(arch()->get_capability(2), 0x441E37);
    EXPECT_STREQ(arch()->descriptions[3], "GIF (GDI+)");
}

TEST(ImageLayer, FailuresAndRefusals)
{
    ScratchDir dir;
    // A file that is no image, and one that claims to be a PNG.
    writeBytes(dir / "bad.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3});
    ArchImage bad;
    EXPECT_EQ(arch()->open(bad.get(), (dir / "bad.png").c_str(), "r"), 0);
    EXPECT_EQ(arch()->open(bad.get(), (dir / "missing.png").c_str(), "r"), 0);
    qvDIBInfo info = layout(QV_DIB_BGR, 0, 0);
    long strict = 0;
    EXPECT_EQ(arch()->get_info(bad.get(), &info, &strict), 0);
    // A BMP header announcing 20000 x 20000 pixels: refused before decoding.
    writeBytes(dir / "huge.bmp", plainBmp(20000, 20000, 24, 12, 0x40));
    EXPECT_EQ(arch()->is_supported((dir / "huge.bmp").c_str()), 0);
    EXPECT_EQ(arch()->open(bad.get(), (dir / "huge.bmp").c_str(), "r"), 0);

    const Image source = colourful(QV_DIB_BGR, 4, 3);
    ASSERT_TRUE(archWrite(dir / "ok.png", source));
    ArchImage in;
    ASSERT_EQ(arch()->open(in.get(), (dir / "ok.png").c_str(), "r"), 1);
    const struct {
        long format;
        long strict;
        long upsideDown;
    } refused[] = {
        {QV_DIB_BGR | 0x100, QV_DIB_STRICT_NO_100, 0},
        {QV_DIB_BGR, QV_DIB_STRICT_UPSIDE_DOWN, 1}, // rows come top row first
        {QV_DIB_RGB, QV_DIB_STRICT_BLUE_FIRST, 0},
        {QV_DIB_BGRA, QV_DIB_STRICT_ALPHA, 0}, // no alpha in this file
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format << " " << c.strict);
        qvDIBInfo request = layout(c.format, 0, 0, c.upsideDown);
        long mask = c.strict;
        EXPECT_EQ(arch()->get_info(in.get(), &request, &mask), 0);
    }
    // Without its strict bit the unused format bit is dropped.
    qvDIBInfo request = layout(QV_DIB_BGR | 0x100, 0, 0);
    long mask = 0;
    EXPECT_EQ(arch()->get_info(in.get(), &request, &mask), 1);
    EXPECT_EQ(request.pixel_format, QV_DIB_BGR);

    // Buffers larger than the size given, or rows narrower than their pixels.
    Image image(layout(QV_DIB_BGR, 4, 3));
    EXPECT_EQ(arch()->read(in.get(), &image.buffer, image.size() - 1), 0);
    image.buffer.info.line_stride = 11;
    EXPECT_EQ(arch()->read(in.get(), &image.buffer, image.size()), 0);
    // Writing: a short buffer is refused, and so is any write without the
    // caller's stream (the layer opens no file for writing itself).
    ArchImage out;
    ASSERT_EQ(arch()->open(out.get(), (dir / "w.png").c_str(), "w"), 1);
    EXPECT_EQ(arch()->write(out.get(), &source.buffer, source.size()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "w.png"));
    FILE *sink = tmpfile();
    ASSERT_NE(sink, nullptr);
    ASSERT_EQ(qvSetDIBitmapArchOutput(out.get(), sink), 1);
    EXPECT_EQ(arch()->write(out.get(), &source.buffer, source.size() - 1), 0);
    EXPECT_EQ(arch()->write(out.get(), &source.buffer, source.size()), 1);
    EXPECT_GT(ftell(sink), 0);
    fclose(sink);
}

TEST(ImagePlugins, NameListHoldsTheBuiltIns)
{
    // The test program's own plugins/ folder holds one Susie plug-in, so
    // "susie" loads.
    EXPECT_STREQ(qvGetDIBitmapPluginName(0), "bmp");
    EXPECT_STREQ(qvGetDIBitmapPluginName(1), "susie");
    EXPECT_EQ(qvGetDIBitmapPluginName(2), nullptr);
    EXPECT_EQ(qvInitDIBitmapPlugins(), 2);
}

TEST(ImagePlugins, TableRefusesWhatNoBackEndCanKeep)
{
    ScratchDir dir;
    const qvDIBitmapPluginFuncRec *table = qvGetDIBitmapPluginFuncRec();
    ASSERT_GE(table->init_plugins(), 1);
    qvPlugin bmp = table->init_instance("bmp");
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(table->init_instance("nonexistent"), nullptr);
    EXPECT_EQ(table->get_capability(bmp), 0x4E1E31);
    EXPECT_STREQ(table->get_default_suffix(bmp), ".bmp");
    EXPECT_STREQ(table->file_type_list(bmp)[0], "bmp");
    EXPECT_TRUE(table->is_supported(bmp, ".BMP"));

    // Write a BMP through the table, then read it back.
    const Image source = colourful(QV_DIB_BGR, 6, 4);
    const std::string path = dir / "t.bmp";
    ASSERT_TRUE(table->open(bmp, path.c_str(), "w"));
    qvDIBInfo fileInfo = source.buffer.info;
    long strict = 0;
    ASSERT_TRUE(table->set_file_info(bmp, &fileInfo, &strict));
    ASSERT_TRUE(table->set_info(bmp, &fileInfo));
    qvDIBitmapBuffer buffer = source.buffer;
    EXPECT_FALSE(table->write(bmp, &buffer, source.size() - 1));
    ASSERT_TRUE(table->write(bmp, &buffer, source.size()));
    table->close(bmp);

    ASSERT_TRUE(table->open(bmp, path.c_str(), "r"));
    qvDIBInfo info = layout(QV_DIB_BGR | 0x100, 0, 0);
    strict = QV_DIB_STRICT_NO_100;
    EXPECT_FALSE(table->get_info(bmp, &info, &strict));
    info = layout(QV_DIB_BGR, 0, 0);
    strict = 0;
    ASSERT_TRUE(table->get_info(bmp, &info, &strict));
    Image read(info);
    EXPECT_EQ(table->read(bmp, &read.buffer, read.size() - 1), 0);
    read.buffer.info.height = 5; // a buffer record larger than its pixels
    EXPECT_EQ(table->read(bmp, &read.buffer, read.size()), 0);
    read.buffer.info.height = 4;
    EXPECT_EQ(table->read(bmp, &read.buffer, read.size()), read.size());
    EXPECT_EQ(read.bytes, source.bytes);
    table->close(bmp);
    table->free_instance(bmp);

    // "susie" refuses the same demand (its plug-in reads the file).
    qvPlugin susie = table->init_instance("susie");
    ASSERT_NE(susie, nullptr);
    std::vector<unsigned char> picture = {'S', 'P', 'I', 'B', 40, 0, 0, 0, 40, 0, 0, 0};
    std::vector<unsigned char> header(40, 0);
    putU32(header, 0, 40), putU32(header, 4, 1), putU32(header, 8, 1), putU16(header, 12, 1), putU16(header, 14, 24);
    picture.insert(picture.end(), header.begin(), header.end());
    for (unsigned char byte : {4, 0, 0, 0, 4, 0, 0, 0, 9, 8, 7, 0}) picture.push_back(byte);
    writeBytes(dir / "p.jpg", picture);
    ASSERT_TRUE(table->open(susie, (dir / "p.jpg").c_str(), "r"));
    info = layout(QV_DIB_BGR | 0x100, 0, 0, 1);
    strict = QV_DIB_STRICT_NO_100;
    EXPECT_FALSE(table->get_info(susie, &info, &strict));
    info = layout(QV_DIB_BGR | 0x100, 0, 0, 1);
    strict = 0;
    EXPECT_TRUE(table->get_info(susie, &info, &strict));
    EXPECT_EQ(info.pixel_format, QV_DIB_BGR);
    table->close(susie);
    table->free_instance(susie);
}

// The image written by the "bmp" plug-in, its file's channels of fileBits
// bits, with the strict demands given; false when it was not.
bool pluginWrite(const std::string &path, const Image &image, long fileBits, long strict)
{
    RecInstance out(qvGetBmpPluginRec());
    qvDIBInfo fileInfo = image.buffer.info;
    fileInfo.bit_size = fileBits;
    qvDIBitmapBuffer buffer = image.buffer;
    return out.rec()->open(out.get(), path.c_str(), "w") == 1 && out.rec()->set_file_info(out.get(), &fileInfo, &strict) &&
           out.rec()->write(out.get(), &buffer, buffer.pixels) == 1 && out.rec()->close(out.get()) == 1;
}

// A file read by the "bmp" plug-in in the layout it offers for the request.
Image pluginRead(const std::string &path, long request)
{
    RecInstance in(qvGetBmpPluginRec());
    EXPECT_EQ(in.rec()->open(in.get(), path.c_str(), "r"), 1) << path;
    qvDIBInfo info = layout(request, 0, 0);
    long strict = 0;
    EXPECT_EQ(in.rec()->get_info(in.get(), &info, &strict), 1);
    Image read(info);
    EXPECT_EQ(in.rec()->read(in.get(), &read.buffer, read.buffer.pixels), 1);
    return read;
}

// Every kind of file the "bmp" plug-in writes, the layer reads to the
// pixels the plug-in reads back: alpha files too, whose bit-field pixels
// lie after a second copy of the masks, where the file header's pixel
// offset puts them (the system's decoder would read the masks as pixels).
// 16-bit channels come back within a step of their bits; the system's
// decoder keeps no 16-bit alpha.
TEST(BmpInterop, EveryFileOfThePluginIsReadByTheLayer)
{
    ScratchDir dir;
    const struct {
        const char *name;
        long format;
        long fileBits; // bits a channel in the file
        long strict;
        int tolerance;
        bool alpha; // compared
    } files[] = {
        {"24-bit", QV_DIB_BGR, 8, 0, 0, false},
        {"32-bit", QV_DIB_BGRX, 8, QV_DIB_STRICT_FOURTH_POSITION, 0, false},
        {"alpha", QV_DIB_BGRA, 8, 0, 0, true},
        {"16-bit", QV_DIB_BGR, 5, 0, 8, false},
        {"16-bit alpha", QV_DIB_BGRA, 5, 0, 17, false},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        const Image image = colourful(f.format, 13, 5);
        const std::string path = dir / "plugin.bmp";
        ASSERT_TRUE(pluginWrite(path, image, f.fileBits, f.strict));
        Image ours = pluginRead(path, QV_DIB_BGRA);
        const Image layers = archRead(path, QV_DIB_BGRA);
        ASSERT_EQ(layers.buffer.info.width, 13);
        ASSERT_EQ(layers.buffer.info.height, 5);
        for (long y = 0; y < 5; y++) {
            for (long x = 0; x < 13; x++) {
                unsigned char want[4], got[4];
                qvDIBGetPixel(ours.pixel(x, y), ours.buffer.info.pixel_format, &want[0], &want[1], &want[2], &want[3]);
                qvDIBGetPixel(const_cast<Image &>(layers).pixel(x, y), layers.buffer.info.pixel_format, &got[0],
                              &got[1], &got[2], &got[3]);
                for (int i = 0; i < (f.alpha ? 4 : 3); i++) {
                    ASSERT_LE(std::abs(got[i] - want[i]), f.tolerance) << x << "," << y << " channel " << i;
                }
            }
        }
    }
}

// A 2 x 2 BMP of 32-bit bit-field pixels (top row first) behind a header
// of the size given, the masks after a 40-byte one, and `gap` bytes more
// that the pixel offset skips.
std::vector<unsigned char> bitfieldBmp(uint32_t headerSize, uint32_t gap, const unsigned char (&pixels)[4][3])
{
    const uint32_t masks = headerSize == 40 ? 12 : 0;
    const uint32_t offset = 14 + headerSize + masks + gap;
    std::vector<unsigned char> bytes(offset + 16, 0);
    bytes[0] = 'B', bytes[1] = 'M';
    putU32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    putU32(bytes, 10, offset);
    putU32(bytes, 14, headerSize);
    putU32(bytes, 18, 2);
    putU32(bytes, 22, static_cast<uint32_t>(-2));
    putU16(bytes, 26, 1);
    putU16(bytes, 28, 32);
    putU32(bytes, 30, 3);
    // Red, green and blue masks 40 bytes into the header, or right after it.
    putU32(bytes, 54, 0xFF0000), putU32(bytes, 58, 0xFF00), putU32(bytes, 62, 0xFF);
    for (int i = 0; i < 4; i++) {
        unsigned char *p = bytes.data() + offset + 4 * i;
        p[0] = pixels[i][2], p[1] = pixels[i][1], p[2] = pixels[i][0], p[3] = 0;
    }
    return bytes;
}

// Bit-field pixels at the pixel offset, whatever lies between it and the
// headers, behind every header size that holds the masks or has them after.
TEST(BmpInterop, BitfieldPixelsAreReadWhereTheOffsetPutsThem)
{
    ScratchDir dir;
    const unsigned char pixels[4][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
    for (const uint32_t headerSize : {40u, 56u, 108u, 124u}) {
        for (const uint32_t gap : {0u, 12u, 20u}) {
            SCOPED_TRACE(testing::Message() << headerSize << "-byte header, " << gap << " bytes skipped");
            writeBytes(dir / "bitfields.bmp", bitfieldBmp(headerSize, gap, pixels));
            Image read = archRead(dir / "bitfields.bmp");
            for (int i = 0; i < 4; i++) {
                unsigned char r, g, b, a;
                qvDIBGetPixel(read.pixel(i % 2, i / 2), read.buffer.info.pixel_format, &r, &g, &b, &a);
                EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{pixels[i][0], pixels[i][1], pixels[i][2]}))
                    << i;
            }
        }
    }
}

TEST(BmpInterop, FilesOfTheOtherLibraryReadToTheSamePixels)
{
    ScratchDir dir;
    // gdk-pixbuf writes a BMP; ours reads it to the pixels gdk-pixbuf decodes.
    const Image source = colourful(QV_DIB_BGR, 13, 5);
    const std::string theirs = dir / "theirs.bmp";
    ASSERT_TRUE(archWrite(theirs, source, 1));
    const Image decoded = archRead(theirs);
    const Image ours = pluginRead(theirs, QV_DIB_BGR);
    EXPECT_EQ(ours.bytes, decoded.bytes);
    EXPECT_EQ(ours.bytes, source.bytes);

    // Ours, 24-bit and 32-bit, read by gdk-pixbuf. (Our alpha files put the
    // pixels after a second copy of the masks, at the offset the file header
    // gives; gdk-pixbuf's loader ignores that offset, so they are not here:
    // the layer closes the gap, EveryFileOfThePluginIsReadByTheLayer.)
    for (long format : {QV_DIB_BGR, QV_DIB_BGRX}) {
        SCOPED_TRACE(format);
        const Image image = colourful(format, 13, 5);
        const std::string path = dir / "ours.bmp";
        ASSERT_TRUE(pluginWrite(path, image, 8, QV_DIB_STRICT_FOURTH_POSITION));
        GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
        ASSERT_NE(pixbuf, nullptr);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf);
        for (long y = 0; y < 5; y++) {
            for (long x = 0; x < 13; x++) {
                const guchar *p = gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * channels;
                unsigned char r, g, b, a;
                qvDIBGetPixel(const_cast<Image &>(image).pixel(x, y), format, &r, &g, &b, &a);
                ASSERT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{r, g, b})) << x << "," << y;
            }
        }
        g_object_unref(pixbuf);
    }
}

} // namespace
