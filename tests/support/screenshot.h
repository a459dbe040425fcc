#ifndef QV_TESTS_SUPPORT_SCREENSHOT_H
#define QV_TESTS_SUPPORT_SCREENSHOT_H

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtk/gtk.h>

// A window's pixels read back from the X server, held against a reference
// PNG. A pixel differs when one of its channels is off by more than
// channelTolerance; the shot matches when both have the same size and at most
// maxDifferingShare of the pixels differ (room for antialiasing that another
// font renderer version draws a little differently). The shot is always left
// in the artefact folder as <name>.png; on a mismatch <name>-difference.png
// beside it shows the differing pixels in red over a faded copy of the shot.
namespace qvtest {

constexpr int channelTolerance = 48;
constexpr double maxDifferingShare = 0.005;

struct ScreenshotResult {
    bool matches = false;
    std::string report;
};

struct PixbufRef {
    GdkPixbuf *p;
    explicit PixbufRef(GdkPixbuf *pixbuf) : p(pixbuf) {}
    ~PixbufRef()
    {
        if (p != nullptr) g_object_unref(p);
    }
    PixbufRef(const PixbufRef &) = delete;
    PixbufRef &operator=(const PixbufRef &) = delete;
};

inline const guchar *pixelAt(GdkPixbuf *p, int x, int y)
{
    return gdk_pixbuf_read_pixels(p) + y * gdk_pixbuf_get_rowstride(p) + x * gdk_pixbuf_get_n_channels(p);
}

inline ScreenshotResult compareScreenshot(GdkWindow *window, const std::string &reference, const std::string &artefacts,
                                          const std::string &name)
{
    ScreenshotResult result;
    mkdir(artefacts.c_str(), 0755);
    PixbufRef shot(
        gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window)));
    if (shot.p == nullptr) {
        result.report = "the window could not be read back";
        return result;
    }
    const std::string shotPath = artefacts + "/" + name + ".png";
    gdk_pixbuf_save(shot.p, shotPath.c_str(), "png", nullptr, nullptr);
    PixbufRef ref(gdk_pixbuf_new_from_file(reference.c_str(), nullptr));
    const int width = gdk_pixbuf_get_width(shot.p), height = gdk_pixbuf_get_height(shot.p);
    if (ref.p == nullptr || gdk_pixbuf_get_width(ref.p) != width || gdk_pixbuf_get_height(ref.p) != height) {
        result.report = "no reference of the shot's size " + std::to_string(width) + "x" + std::to_string(height) +
                        " at " + reference + "; the shot is " + shotPath;
        return result;
    }
    PixbufRef difference(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height));
    long differing = 0;
    for (int y = 0; y < height; y++) {
        guchar *out = gdk_pixbuf_get_pixels(difference.p) + y * gdk_pixbuf_get_rowstride(difference.p);
        for (int x = 0; x < width; x++, out += 3) {
            const guchar *a = pixelAt(shot.p, x, y);
            const guchar *b = pixelAt(ref.p, x, y);
            int worst = 0;
            for (int k = 0; k < 3; k++) worst = std::max(worst, std::abs(a[k] - b[k]));
            const bool differs = worst > channelTolerance;
            differing += differs;
            const guchar faded = static_cast<guchar>(192 + (a[0] + a[1] + a[2]) / 12);
            out[0] = differs ? 255 : faded;
            out[1] = differs ? 0 : faded;
            out[2] = differs ? 0 : faded;
        }
    }
    const long allowed = static_cast<long>(maxDifferingShare * width * height);
    result.matches = differing <= allowed;
    result.report = std::to_string(differing) + " of " + std::to_string(width * height) + " pixels differ (at most " +
                    std::to_string(allowed) + " may)";
    if (!result.matches) {
        const std::string differencePath = artefacts + "/" + name + "-difference.png";
        gdk_pixbuf_save(difference.p, differencePath.c_str(), "png", nullptr, nullptr);
        result.report += "; the shot is " + shotPath + ", the difference " + differencePath;
    }
    return result;
}

} // namespace qvtest

#endif
