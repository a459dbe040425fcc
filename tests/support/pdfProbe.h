/*
 * Runs the poppler command-line tools through the shell and turns their results into values a test
 * can compare. The page count is parsed from captured text. A page goes through a temporary PNG
 * beside the PDF into a cairo surface that the object owns until its destructor.
 */
#ifndef QV_TESTS_SUPPORT_PDF_PROBE_H
#define QV_TESTS_SUPPORT_PDF_PROBE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <cairo.h>

// PDF files read back through the poppler tools: the page count pdfinfo
// reports and pixels of a page rendered by pdftoppm.
namespace qvtest {

inline std::string commandOutput(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    pclose(p);
    return out;
}

// -1 when pdfinfo does not accept the file.
inline int pdfPageCount(const std::string &path)
{
    const std::string info = commandOutput("pdfinfo '" + path + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    // Six is the length of "Pages:", and atoi skips the blanks after it, so "Pages:   3" gives 3.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// A page rendered at dpi dots per inch; its pixels as 0x00BBGGRR.
class PdfPage {
public:
    PdfPage(const std::string &path, int page, int dpi)
    {
        const std::string prefix = path + ".page" + std::to_string(page);
        // With -singlefile the output is prefix.png with no page number added, the name loaded
        // below.
        const std::string command = "pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                                    std::to_string(page) + " -png -singlefile '" + path + "' '" + prefix + "'";
        if (std::system(command.c_str()) == 0) image_ = cairo_image_surface_create_from_png((prefix + ".png").c_str());
        std::remove((prefix + ".png").c_str());
    }
    ~PdfPage()
    {
        if (image_ != nullptr) cairo_surface_destroy(image_);
    }
    PdfPage(const PdfPage &) = delete;
    PdfPage &operator=(const PdfPage &) = delete;

    // On a failed load cairo returns an error surface, not null, so the status is checked too.
    bool ok() const { return image_ != nullptr && cairo_surface_status(image_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return ok() ? cairo_image_surface_get_width(image_) : 0; }
    int height() const { return ok() ? cairo_image_surface_get_height(image_) : 0; }
    unsigned long at(int x, int y) const
    {
        // No pixel can equal this value, since the top byte of a converted one is zero.
        if (!ok() || x < 0 || y < 0 || x >= width() || y >= height()) return 0xFFFFFFFF;
        const unsigned char *row = cairo_image_surface_get_data(image_) + static_cast<size_t>(y) * cairo_image_surface_get_stride(image_);
        uint32_t v;
        memcpy(&v, row + 4 * static_cast<size_t>(x), 4);
        // Swaps red and blue and drops the top byte: 0xFFCC8844 becomes 0x004488CC.
        return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
    }

private:
    cairo_surface_t *image_ = nullptr;
};

} // namespace qvtest

#endif
