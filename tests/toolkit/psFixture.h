#ifndef QV_TESTS_TOOLKIT_PS_FIXTURE_H
#define QV_TESTS_TOOLKIT_PS_FIXTURE_H

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/outputFiles.h"
#include "toolkit/output/qvPSFile.h"

// PostScript files written into a temporary folder, read back as text and
// rendered by Ghostscript.
namespace qvtest {

inline int countOf(const std::string &text, const std::string &part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) n++;
    return n;
}

// Pixels of a rendered page.
struct Picture {
    GdkPixbuf *pixbuf = nullptr;
    Picture() = default;
    Picture(const Picture &) = delete;
    Picture &operator=(const Picture &) = delete;
    ~Picture()
    {
        if (pixbuf != nullptr) g_object_unref(pixbuf);
    }
    int width() const { return pixbuf != nullptr ? gdk_pixbuf_get_width(pixbuf) : 0; }
    int height() const { return pixbuf != nullptr ? gdk_pixbuf_get_height(pixbuf) : 0; }
    // 0xRRGGBB at (x, y) from the top-left; -1 outside.
    long at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width() || y >= height()) return -1;
        const guchar *p = gdk_pixbuf_get_pixels(pixbuf) + static_cast<size_t>(y) * gdk_pixbuf_get_rowstride(pixbuf) +
                          static_cast<size_t>(x) * gdk_pixbuf_get_n_channels(pixbuf);
        return (long{p[0]} << 16) | (long{p[1]} << 8) | p[2];
    }
    // Some pixel in the square of radius r around (x, y) is not white.
    bool inkNear(int x, int y, int r) const
    {
        for (int dy = -r; dy <= r; dy++)
            for (int dx = -r; dx <= r; dx++) {
                const long c = at(x + dx, y + dy);
                if (c != -1 && c != 0xFFFFFF) return true;
            }
        return false;
    }
};

// A temporary folder for PostScript files, removed with everything in it.
struct PsFolder {
    static constexpr const char *droidFont = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
    std::string dir;

    PsFolder()
    {
        char pattern[] = "/tmp/qvps-XXXXXX";
        if (mkdtemp(pattern) != nullptr) dir = pattern;
        EXPECT_FALSE(dir.empty());
        // The Japanese CID fonts the CMap fonts name, both from Droid's
        // fallback face; found first through -I.
        std::ofstream map(path("cidfmap"));
        for (const char *font : {"GothicBBB-Medium", "Ryumin-Light"})
            map << "/" << font << " << /FileType /TrueType /Path (" << droidFont
                << ") /SubfontID 0 /CSI [(Japan1) 6] >> ;\n";
    }
    ~PsFolder()
    {
        const std::string command = "rm -rf '" + dir + "'";
        if (!dir.empty()) {
            EXPECT_EQ(system(command.c_str()), 0);
        }
    }
    PsFolder(const PsFolder &) = delete;
    PsFolder &operator=(const PsFolder &) = delete;

    std::string path(const std::string &name) const { return dir + "/" + name; }

    // Renders every page of a file at 72 dpi on A4 with Ghostscript (safe
    // mode, png16m; CMaps from poppler-data) and reads page `page` (from
    // 1). True when Ghostscript reported no error; what it said goes to
    // `log`.
    bool render(const std::string &name, int page, Picture *picture, std::string *log = nullptr) const
    {
        const std::string messages = path(name + ".log");
        const std::string command = "gs -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r72 -sPAPERSIZE=a4 -I'" + dir +
                                    "' -sOutputFile='" + path(name) + ".%d.png' '" + path(name) + "' >'" + messages + "' 2>&1";
        const int status = system(command.c_str());
        const std::string said = readText(messages);
        if (log != nullptr) *log = said;
        if (status != 0 || said.find("Error") != std::string::npos) return false;
        GError *error = nullptr;
        picture->pixbuf = gdk_pixbuf_new_from_file((path(name) + "." + std::to_string(page) + ".png").c_str(), &error);
        if (error != nullptr) g_error_free(error);
        return picture->pixbuf != nullptr;
    }
};

// Writer tests: files of 170 × 257 mm (A4 less 20 mm margins).
struct PsFiles : ::testing::Test {
    PsFolder folder;

    std::string path(const std::string &name) const { return folder.path(name); }
    bool render(const std::string &name, int page, Picture *picture, std::string *log = nullptr) const
    {
        return folder.render(name, page, picture, log);
    }

    // A file begun, drawn into by draw, and closed; its text.
    std::string write(const std::string &name, const std::function<void(qvPSFile)> &draw,
                      long options = QV_PS_TOP_DOWN)
    {
        qvPSFile ps = qvPSOpenFile(path(name).c_str(), 170.0, 257.0, options);
        EXPECT_NE(ps, nullptr);
        if (ps == nullptr) return "";
        EXPECT_EQ(qvPSBeginDocument(ps), 1);
        draw(ps);
        EXPECT_EQ(qvPSCloseFile(ps), 1);
        Picture page;
        std::string log;
        EXPECT_TRUE(render(name, 1, &page, &log)) << log;
        return readText(path(name));
    }
};

// Page coordinates at 72 dpi of a logical point on the default page (1
// logical unit = 1 point, origin 20 mm from the left, top-down from the top
// of the 257 mm drawable area), for an A4 page of 842 points.
inline int pageX(double x)
{
    return static_cast<int>(56.69 + x);
}
inline int pageY(double y)
{
    return static_cast<int>(842.0 - 56.69 - 728.5 + y);
}

} // namespace qvtest

#endif
