// The Susie adapter with test-double plug-ins (tests/image/spi): loading and
// refusing plug-ins, the file types they announce, choosing a plug-in for a
// file, converting the pictures they decode, and the folder rules.
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imageTestUtil.h"
#include "tests/support/base_test_util.h"
#include "toolkit/image/susieInternal.h"

namespace {

namespace fs = std::filesystem;

// A private folder holding copies of chosen test doubles; the adapter's
// lists are freed before and after.
class SusieFolder {
public:
    explicit SusieFolder(std::initializer_list<const char *> names)
    {
        qvFreeSusieFileTypeList();
        fs::create_directory(folder());
        chmod(folder().c_str(), 0700);
        for (const char *name : names) {
            fs::copy_file(fs::path(QV_SPI_DOUBLE_DIR) / name, fs::path(folder()) / name);
            chmod((folder() + "/" + name).c_str(), 0755);
        }
    }
    ~SusieFolder() { qvFreeSusieFileTypeList(); }

    std::string folder() const { return dir_ / "plugins"; }
    std::string file(const std::string &name) const { return dir_ / name; }
    int scan() const { return qvScanSusieFolder(folder().c_str()); }

private:
    ScratchDir dir_;
};

std::vector<std::string> texts(const char **list)
{
    std::vector<std::string> out;
    for (; list != nullptr && *list != nullptr; list++) out.emplace_back(*list);
    return out;
}

// A picture file the doubles read: the tag, the information handle (bytes,
// handle size) and the bits handle (bytes, handle size).
std::string pictureFile(const SusieFolder &folder, const std::string &name, const char *tag,
                        const std::vector<unsigned char> &info, uint32_t infoHandle,
                        const std::vector<unsigned char> &bits, uint32_t bitsHandle)
{
    std::vector<unsigned char> bytes(tag, tag + 4);
    auto append32 = [&](uint32_t v) { bytes.insert(bytes.end(), reinterpret_cast<unsigned char *>(&v), reinterpret_cast<unsigned char *>(&v) + 4); };
    append32(static_cast<uint32_t>(info.size()));
    append32(infoHandle);
    bytes.insert(bytes.end(), info.begin(), info.end());
    append32(static_cast<uint32_t>(bits.size()));
    append32(bitsHandle);
    bytes.insert(bytes.end(), bits.begin(), bits.end());
    const std::string path = folder.file(name);
    writeBytes(path, bytes);
    return path;
}

// A bitmap information header followed by a colour table.
std::vector<unsigned char> bitmapInfo(int32_t width, int32_t height, uint16_t bits, uint32_t imageSize,
                                      uint32_t colorsUsed, const std::vector<uint32_t> &palette)
{
    std::vector<unsigned char> info(40, 0);
    putU32(info, 0, 40);
    putU32(info, 4, static_cast<uint32_t>(width));
    putU32(info, 8, static_cast<uint32_t>(height));
    putU16(info, 12, 1);
    putU16(info, 14, bits);
    putU32(info, 20, imageSize);
    putU32(info, 32, colorsUsed);
    for (uint32_t entry : palette) putU32(info, info.size(), entry);
    return info;
}

// Opens a file through the "susie" record and reads it in the layout it offers.
bool readPicture(const std::string &path, qvDIBInfo *info, std::vector<unsigned char> *pixels, int typeIndex = -1)
{
    RecInstance susie(qvGetSusiePluginRec());
    if (typeIndex >= 0 && susie.rec()->set_file_type(susie.get(), typeIndex) != 1) return false;
    if (susie.rec()->open(susie.get(), path.c_str(), "r") != 1) return false;
    *info = layout(QV_DIB_BGR, 0, 0, 1);
    long strict = 0;
    if (susie.rec()->get_info(susie.get(), info, &strict) != 1 || strict != static_cast<long>(0xFFFF0000L)) return false;
    Image image(*info);
    const bool read = susie.rec()->read(susie.get(), &image.buffer, image.buffer.pixels) == 1;
    *pixels = image.bytes;
    return read;
}

TEST(Susie, LoadsInputPluginsAndListsTheirFilters)
{
    SusieFolder folder({"a_alpha.spi", "b_jpeg.spi", "c_archive.spi"});
    std::string cwd = fs::current_path();
    // The archive plug-in ("00AM") is refused and unloaded.
    ASSERT_EQ(folder.scan(), 2);
    EXPECT_EQ(fs::current_path().string(), cwd);
    const auto &spis = qvSusieSPIList();
    EXPECT_EQ(fs::path(spis[0]->fileName).filename(), "a_alpha.spi");
    EXPECT_EQ(fs::path(spis[1]->fileName).filename(), "b_jpeg.spi");
    // The second pair's 1500-character filter is cut inside the 1024-byte buffer.
    const std::string cut = "*." + std::string(1021, 'a');
    EXPECT_EQ(spis[0]->typeOffset, 0);
    EXPECT_EQ(spis[0]->pairCount, 2);
    EXPECT_EQ(spis[0]->typeCount, 2);
    // One pair whose filter list holds two filters.
    EXPECT_EQ(spis[1]->pairCount, 1);
    EXPECT_EQ(spis[1]->typeOffset, 2);
    EXPECT_EQ(spis[1]->typeCount, 2);
    qvDIBitmapPluginRec *rec = qvGetSusiePluginRec();
    EXPECT_EQ(texts(rec->file_filter_list), (std::vector<std::string>{"*.sa", cut, "*.jpg", "*.jpeg"}));
    EXPECT_EQ(texts(rec->file_type_list), (std::vector<std::string>{"sa", cut.substr(2), "jpg", "jpeg"}));
    EXPECT_EQ(texts(rec->file_description_list),
              (std::vector<std::string>{"Alpha *.sa", "Long " + cut, "JPEG *.jpg", "JPEG *.jpeg"}));

    RecInstance susie(rec);
    EXPECT_EQ(rec->get_default_suffix(susie.get()), nullptr);
    EXPECT_EQ(rec->set_file_type(susie.get(), 1), 0);
    EXPECT_EQ(rec->set_file_type(susie.get(), 0), 1);
    EXPECT_STREQ(rec->get_default_suffix(susie.get()), ".sa");
    EXPECT_EQ(rec->is_supported(".sa"), 0); // nothing is written

    EXPECT_EQ(qvFreeSusieFileTypeList(), 1);
    EXPECT_EQ(rec->file_filter_list, nullptr);
    EXPECT_TRUE(qvSusieSPIList().empty());
}

TEST(Susie, UntrustedOrMissingFoldersLoadNothing)
{
    {
        SusieFolder folder({"b_jpeg.spi"});
        chmod(folder.folder().c_str(), 0777);
        EXPECT_EQ(folder.scan(), 0);
        chmod(folder.folder().c_str(), 0700);
        chmod((folder.folder() + "/b_jpeg.spi").c_str(), 0666);
        EXPECT_EQ(folder.scan(), 0);
    }
    SusieFolder folder({});
    EXPECT_EQ(qvScanSusieFolder((folder.folder() + "/none").c_str()), 0);
    EXPECT_EQ(qvScanSusieFolder("plugins"), 0); // relative: never
}

TEST(Susie, FirstAcceptingPluginOfTheTypeReadsTheFile)
{
    SusieFolder folder({"a_alpha.spi", "b_jpeg.spi"});
    ASSERT_EQ(folder.scan(), 2);
    const auto info = bitmapInfo(1, 1, 24, 0, 0, {});
    const std::vector<unsigned char> bits = {1, 2, 3, 0};
    // "SPIB": the first plug-in rejects it, the second reads it; limited to
    // the first plug-in's type (index 0), none does.
    const std::string b = pictureFile(folder, "b.pic", "SPIB", info, 40, bits, 4);
    EXPECT_EQ(qvFindSuitableSusieSPI(b.c_str(), -1), qvSusieSPIList()[1].get());
    EXPECT_EQ(qvFindSuitableSusieSPI(b.c_str(), 0), nullptr);
    EXPECT_EQ(qvFindSuitableSusieSPI(b.c_str(), 1), nullptr);
    EXPECT_EQ(qvFindSuitableSusieSPI(b.c_str(), 2), qvSusieSPIList()[1].get());
    const std::string a = pictureFile(folder, "a.pic", "SPIA", info, 40, bits, 4);
    EXPECT_EQ(qvFindSuitableSusieSPI(a.c_str(), 0), qvSusieSPIList()[0].get());
    EXPECT_EQ(qvGetSusiePluginRec()->is_supported(b.c_str()), 1);
    EXPECT_EQ(qvGetSusiePluginRec()->is_supported(folder.file("missing").c_str()), 0);

    qvDIBInfo layoutRead;
    std::vector<unsigned char> pixels;
    EXPECT_FALSE(readPicture(b, &layoutRead, &pixels, 0));
    ASSERT_TRUE(readPicture(b, &layoutRead, &pixels));
    EXPECT_EQ(layoutRead.pixel_format, QV_DIB_BGR);
    EXPECT_EQ(layoutRead.upside_down, 1);
    EXPECT_EQ(layoutRead.line_stride, 4);
    EXPECT_EQ(pixels, bits);
}

TEST(Susie, PicturesConvertToBlueGreenRed)
{
    SusieFolder folder({"b_jpeg.spi"});
    ASSERT_EQ(folder.scan(), 1);
    const std::vector<uint32_t> palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x102030};
    struct Case {
        const char *what;
        std::vector<unsigned char> info;
        std::vector<unsigned char> bits;
        std::vector<unsigned char> expected; // BGR rows of the layout offered
    } cases[] = {
        // 4 bits, width 3: source rows of 4 bytes, pixels from the high and
        // then the low half of each byte.
        {"4-bit", bitmapInfo(3, 2, 4, 0, 5, palette), {0x12, 0x30, 0, 0, 0x41, 0x20, 0, 0},
         {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0,         // row 0: 1, 2, 3
          0x30, 0x20, 0x10, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0}}, // row 1: 4, 1, 2
        // 16 bits: 0x7FFF is white, a channel value of 1 reads as 8.
        {"16-bit", bitmapInfo(2, 1, 16, 0, 0, {}), {0xFF, 0x7F, 0x21, 0x04},
         {255, 255, 255, 8, 8, 8, 0, 0}},
        // 1 bit: an index beyond a one-entry table takes entry 0.
        {"1-bit", bitmapInfo(2, 1, 1, 0, 1, {0x0000FF}), {0x40, 0, 0, 0}, {0xFF, 0, 0, 0xFF, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = pictureFile(folder, "p.jpg", "SPIB", c.info, static_cast<uint32_t>(c.info.size()),
                                             c.bits, static_cast<uint32_t>(c.bits.size()));
        qvDIBInfo info;
        std::vector<unsigned char> pixels;
        ASSERT_TRUE(readPicture(path, &info, &pixels));
        EXPECT_EQ(pixels, c.expected);
    }
}

TEST(Susie, HandlesShorterThanTheirHeadersAreNotOverRead)
{
    SusieFolder folder({"b_jpeg.spi"});
    ASSERT_EQ(folder.scan(), 1);
    // An 8-bit picture of 4 x 4 announcing 256 colours and 64 bytes of bits;
    // the handles hold 2 palette entries and 2 of the 4 rows.
    const auto info = bitmapInfo(4, 4, 8, 64, 256, {0x0000FF, 0x00FF00});
    const std::vector<unsigned char> bits = {1, 1, 1, 1, 0, 0, 0, 0};
    const std::string path = pictureFile(folder, "short.jpg", "SPIB", info, 48, bits, 8);
    qvDIBInfo layoutRead;
    std::vector<unsigned char> pixels;
    ASSERT_TRUE(readPicture(path, &layoutRead, &pixels));
    ASSERT_EQ(pixels.size(), 4u * 12);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 0xFF); // entry 1: green (blue, green, red bytes)
    EXPECT_EQ(pixels[12], 0xFF); // entry 0: blue
    for (size_t i = 24; i < pixels.size(); i++) EXPECT_EQ(pixels[i], 0) << i;
    // An information handle shorter than a header: refused.
    const std::string tiny = pictureFile(folder, "tiny.jpg", "SPIB", info, 20, bits, 8);
    EXPECT_FALSE(readPicture(tiny, &layoutRead, &pixels));
}

} // namespace
