/*
 * Answers questions about paper formats from one constant table of portrait sizes in whole
 * millimetres. Lookups by id go through findPaper, and the reverse lookup from measured dimensions
 * goes through findNear, which allows for rounding. The text functions turn a table entry into a
 * caption by way of formatDimensions, which picks scale, unit and spacing from the flags. The
 * public functions return 0 for an unknown paper, before writing any output, and 1 otherwise.
 * Nothing here changes after compilation, so there is no call order to keep.
 */
#include <cmath>
#include <cstdio>
#include <iterator>

#include "base/qvNumber.h"
#include "base/qvPaper.h"
#include "base/qvString.h"

namespace {

// Sizes are in millimetres with width below height. The landscape handling relies on this, since
// it just swaps the two.
struct PaperSize {
    int id;
    const char *name;
    double width;
    double height;
};

// An id in a series is the series bit plus a small number, so A4 is 0x01000004. The ANSI and Arch
// numbers run backwards, from 4 for size A down to 0 for size E.
constexpr int seriesA = 0x01000000;
constexpr int seriesIsoB = 0x02000000;
constexpr int seriesJisB = 0x08000000;
constexpr int seriesAnsi = 0x10000000;
constexpr int seriesArch = 0x20000000;

// Table order decides ties (216 x 279 is Letter, not ANSI A).
constexpr PaperSize paperSizes[] = {
    {seriesA + 0, "A0", 841, 1189},
    {seriesA + 1, "A1", 594, 841},
    {seriesA + 2, "A2", 420, 594},
    {seriesA + 3, "A3", 297, 420},
    {seriesA + 4, "A4", 210, 297},
    {seriesA + 5, "A5", 148, 210},
    {seriesA + 6, "A6", 105, 148},
    {seriesA + 11, "2A0", 1189, 1682},
    {seriesA + 12, "4A0", 1682, 2378},
    {seriesIsoB + 0, "ISO B0", 1000, 1414},
    {seriesIsoB + 1, "ISO B1", 707, 1000},
    {seriesIsoB + 2, "ISO B2", 500, 707},
    {seriesIsoB + 3, "ISO B3", 353, 500},
    {seriesIsoB + 4, "ISO B4", 250, 353},
    {seriesIsoB + 5, "ISO B5", 176, 250},
    {seriesIsoB + 6, "ISO B6", 125, 176},
    {seriesJisB + 0, "JIS B0", 1030, 1456},
    {seriesJisB + 1, "JIS B1", 728, 1030},
    {seriesJisB + 2, "JIS B2", 515, 728},
    {seriesJisB + 3, "JIS B3", 364, 515},
    {seriesJisB + 4, "JIS B4", 257, 364},
    {seriesJisB + 5, "JIS B5", 182, 257},
    {seriesJisB + 6, "JIS B6", 128, 182},
    {0x10, "Letter", 216, 279},
    {static_cast<int>(0x80000010u), "Government Letter", 203, 267},
    {0x20, "Legal", 216, 356},
    {0x40, "Tabloid", 279, 432},
    {0x80, "Japanese Hagaki", 100, 148},
    {0x100, "Statement", 140, 216},
    {0x200, "Quarto", 203, 254},
    {0x400, "Foolscap, Folio", 203, 330},
    {0x800, "Executive, Monarch", 184, 267},
    {seriesAnsi + 4, "ANSI A", 216, 279},
    {seriesAnsi + 3, "ANSI B", 279, 432},
    {seriesAnsi + 2, "ANSI C", 432, 559},
    {seriesAnsi + 1, "ANSI D", 559, 864},
    {seriesAnsi + 0, "ANSI E", 864, 1118},
    {seriesArch + 4, "Arch A", 229, 305},
    {seriesArch + 3, "Arch B", 305, 457},
    {seriesArch + 2, "Arch C", 457, 610},
    {seriesArch + 1, "Arch D", 610, 914},
    {seriesArch + 0, "Arch E", 914, 1219},
    {seriesArch + 5, "Arch E1", 762, 1067},
};
// Catches a row lost or added by accident; change the count together with the table.
static_assert(std::size(paperSizes) == 43);

constexpr double mmPerInch = 25.4;

// Compares the whole id, series bits included. The pointer leads into the constant table, so it
// stays valid and must not be freed.
const PaperSize *findPaper(int id)
{
    for (const PaperSize &paper : paperSizes) {
        if (paper.id == id) return &paper;
    }
    return nullptr;
}

bool isLandscape(int orientation)
{
    return orientation == 16 || orientation == 48;
}

// Both sides must differ by less than 2 mm. The first match in table order wins, even if a later
// row is closer.
const PaperSize *findNear(double width, double height)
{
    for (const PaperSize &paper : paperSizes) {
        if (fabs(paper.width - width) < 2 && fabs(paper.height - height) < 2) return &paper;
    }
    return nullptr;
}

// A whole number when the value lies within 0.1 of one, else one decimal.
void formatLength(char *out, size_t size, double value)
{
    // In inches, A4's width is 210 / 25.4 = 8.27, which is 0.27 from 8 and prints as "8.3".
    // Letter's height is 279 / 25.4 = 10.98, close enough to print as "11".
    const double whole = qvRound(value);
    if (fabs(value - whole) <= 0.1) {
        snprintf(out, size, "%.0f", whole);
    } else {
        snprintf(out, size, "%.1f", qvRound(10 * value) / 10);
    }
}

const char *unitText(int flags)
{
    // The order of the tests sets the precedence: QV_PAPER_NO_UNIT beats the rest, and the inch
    // mark counts only together with QV_PAPER_INCHES and takes no blank.
    if (flags & QV_PAPER_NO_UNIT) return "";
    const bool noBlank = (flags & QV_PAPER_NO_BLANK) != 0;
    if (flags & QV_PAPER_INCHES) {
        if (flags & QV_PAPER_INCH_MARK) return "\"";
        return noBlank ? "in" : " in";
    }
    return noBlank ? "mm" : " mm";
}

void formatDimensions(const PaperSize &paper, int flags, char *buf, int size)
{
    const double scale = (flags & QV_PAPER_INCHES) ? 1 / mmPerInch : 1;
    char width[64];
    char height[64];
    formatLength(width, sizeof width, paper.width * scale);
    formatLength(height, sizeof height, paper.height * scale);
    const char *unit = unitText(flags);
    const char *separator = (flags & QV_PAPER_NO_BLANK) ? "x" : " x ";
    // The unit follows the height in any case and the width only on request: A4 gives "210 x 297
    // mm", or "210 mm x 297 mm" with QV_PAPER_UNIT_EACH.
    const char *firstUnit = (flags & QV_PAPER_UNIT_EACH) ? unit : "";
    snprintf(buf, static_cast<size_t>(size), "%s%s%s%s%s", width, firstUnit, separator, height, unit);
}

} // namespace

int qvGetPaperSize(int id, int orientation, double *width, double *height)
{
    const PaperSize *paper = findPaper(id);
    if (paper == nullptr) return 0;
    const bool landscape = isLandscape(orientation);
    // Either output may be null when the caller needs just one side.
    if (width != nullptr) *width = landscape ? paper->height : paper->width;
    if (height != nullptr) *height = landscape ? paper->width : paper->height;
    return 1;
}

int qvGetPaperSizeId(double width, double height, int *id, int *orientation)
{
    // Whole millimetres make the tolerance in findNear mean a difference of 0 or 1. A sheet of
    // 215.9 x 279.4 becomes 216 x 279 and is found as Letter.
    width = qvRound(width);
    height = qvRound(height);
    int turned = 0;
    const PaperSize *paper = findNear(width, height);
    if (paper == nullptr) {
        // No portrait match, so try the sides swapped: 297 x 210 is found as A4 turned to
        // landscape.
        paper = findNear(height, width);
        turned = QV_PAPER_LANDSCAPE;
    }
    if (paper == nullptr) return 0;
    if (id != nullptr) *id = paper->id;
    if (orientation != nullptr) *orientation = turned;
    return 1;
}

int qvGetPaperDimensionString(int id, int flags, char *buf, int size)
{
    const PaperSize *paper = findPaper(id);
    if (paper == nullptr || buf == nullptr || size < 1) return 0;
    formatDimensions(*paper, flags, buf, size);
    return 1;
}

int qvGetPaperName(int id, int flags, char *buf, int size)
{
    const PaperSize *paper = findPaper(id);
    if (paper == nullptr || buf == nullptr || size < 1) return 0;
    qvStrCopy(buf, size, paper->name);
    // With this flag A4 reads "A4 (210 x 297 mm)"; the other flags shape the part in parentheses.
    if (flags & QV_PAPER_WITH_SIZE) {
        char dimensions[128];
        formatDimensions(*paper, flags, dimensions, sizeof dimensions);
        qvStrCat(buf, size, " (");
        qvStrCat(buf, size, dimensions);
        qvStrCat(buf, size, ")");
    }
    return 1;
}
