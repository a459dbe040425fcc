// Every image file writer writes whole files or none: a write the disk cannot
// take (a file-size limit here) fails, the file of that name keeps its
// previous content and no temporary is left beside it; new files get the
// usual permissions.
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "imageTestUtil.h"
#include "tests/support/base_test_util.h"
#include "tests/support/outputFiles.h"
#include "toolkit/drawing/qvImageFile.h"
#include "toolkit/image/qvDIBitmap.h"

namespace {

// Noise, so that no format packs it into a few bytes.
Image noise(long width, long height)
{
    Image image(layout(QV_DIB_BGR, width, height));
    uint32_t state = 12345;
    for (unsigned char &byte : image.bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    return image;
}

// The "bmp" plug-in's writing, as the plug-in layer drives it.
bool pluginBmp(const std::string &path, const Image &image)
{
    RecInstance bmp(qvGetBmpPluginRec());
    qvDIBitmapPluginRec *rec = bmp.rec();
    qvDIBInfo info = image.buffer.info;
    long strict = 0;
    qvDIBitmapBuffer buffer = image.buffer;
    const bool written = rec->open(bmp.get(), path.c_str(), "w") == 1 && rec->set_file_info(bmp.get(), &info, &strict) &&
                         rec->set_info(bmp.get(), &info) && rec->write(bmp.get(), &buffer, buffer.pixels);
    return rec->close(bmp.get()) && written;
}

struct Writer {
    const char *name; // the file's name, whose suffix chooses the format
    std::function<bool(const std::string &, const Image &)> write;
};

bool layer(const std::string &path, const Image &image)
{
    return qvSaveImageFile(path.c_str(), -1, &image.buffer, image.size()) == 1;
}

const Writer writers[] = {
    {"layer.png", layer}, {"layer.bmp", layer}, {"layer.jpg", layer},
    {"layer.gif", layer}, {"layer.tif", layer}, {"plugin.bmp", pluginBmp},
};

TEST(ImageFileWriters, AFullDiskLeavesThePreviousFileWholeAndNoTemporary)
{
    const Image picture = noise(160, 120);
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.name);
        ScratchDir dir;
        const std::string path = dir / w.name;
        std::ofstream(path) << "old";
        {
            qvtest::FileSizeLimit limit(4096);
            EXPECT_FALSE(w.write(path, picture));
        }
        EXPECT_EQ(qvtest::readText(path), "old");
        EXPECT_EQ(qvtest::entriesIn(dir.path()), 1);
        // Room enough: the new picture replaces the old file.
        ASSERT_TRUE(w.write(path, picture));
        EXPECT_GT(qvtest::readText(path).size(), 4096u);
        EXPECT_EQ(qvtest::entriesIn(dir.path()), 1);
    }
}

TEST(ImageFileWriters, NewFilesGetTheUsualPermissionsAndOldOnesKeepTheirs)
{
    const mode_t saved = umask(022);
    const Image picture = noise(8, 8);
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.name);
        ScratchDir dir;
        const std::string path = dir / w.name;
        ASSERT_TRUE(w.write(path, picture));
        struct stat info{};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0644u);
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        ASSERT_TRUE(w.write(path, picture));
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    umask(saved);
}

} // namespace
