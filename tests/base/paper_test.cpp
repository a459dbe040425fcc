/*
 * Pins down the paper-size lookups with table-driven tests: an id and orientation give
 * millimetres, measured millimetres give back an id and orientation, and an id with flags gives
 * display text. The tables share the ids declared below, and the known, unknown and null cases
 * check both the return value and what happens to the caller's buffers.
 */
#include <gtest/gtest.h>

#include "base/qvBase.h"

namespace {

constexpr int a4 = 0x01000004;
constexpr int letter = 0x10;
constexpr int unknownId = 0x01000007;

} // namespace

// Orientations 0 and 32 keep A4 at 210 x 297, while 16 and 48 swap the sides.
TEST(PaperSize, PortraitAndLandscape)
{
    struct Case {
        int id;
        int orientation;
        double width;
        double height;
    };
    const Case cases[] = {
        {a4, 0, 210, 297},
        {a4, 48, 297, 210},
        {a4, 16, 297, 210},
        {a4, 32, 210, 297},
        {0x01000000, 0, 841, 1189},
        {0x0100000C, 0, 1682, 2378},
        {0x02000000, 0, 1000, 1414},
        {0x08000000, 0, 1030, 1456},
        {0x10000000, 0, 864, 1118},
        {0x20000005, 0, 762, 1067},
        {static_cast<int>(0x80000010u), 0, 203, 267},
    };
    for (const Case &c : cases) {
        double width = 0;
        double height = 0;
        ASSERT_EQ(qvGetPaperSize(c.id, c.orientation, &width, &height), 1) << std::hex << c.id;
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    // The -1 must survive, so an unknown id leaves the outputs untouched. Null outputs are allowed
    // for a known id.
    double width = -1;
    EXPECT_EQ(qvGetPaperSize(unknownId, 0, &width, nullptr), 0);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(qvGetPaperSize(a4, 0, nullptr, nullptr), 1);
}

// Sizes match with some slack: 211.4 x 298.4 is 1.4 mm off A4 on both sides and still counts. A
// width above the height is reported as orientation 16.
TEST(PaperSize, IdFromDimensions)
{
    struct Case {
        double width;
        double height;
        int found;
        int id;
        int orientation;
    };
    const Case cases[] = {
        {297.4, 210.2, 1, a4, 16},
        {215, 280, 1, letter, 0},
        {216, 279, 1, letter, 0}, // table order: never ANSI A
        {279, 216, 1, letter, 16},
        {211.4, 298.4, 1, a4, 0},
        {212.5, 297, 0, 0, 0}, // 213 mm is 3 mm off
        {10, 10, 0, 0, 0},
    };
    for (const Case &c : cases) {
        int id = -1;
        int orientation = -1;
        EXPECT_EQ(qvGetPaperSizeId(c.width, c.height, &id, &orientation), c.found) << c.width << " x " << c.height;
        // On a miss only the return value is fixed; the outputs are left open.
        if (c.found) {
            EXPECT_EQ(id, c.id);
            EXPECT_EQ(orientation, c.orientation);
        }
    }
}

// 0x100 switches to inches, so 210 / 25.4 = 8.27 prints as 8.3. In names, 0x40 appends the
// dimensions.
TEST(PaperSize, Texts)
{
    struct Case {
        int id;
        int flags;
        bool name;
        const char *text;
    };
    const Case cases[] = {
        {a4, 0, false, "210 x 297 mm"},
        {a4, 0x100, false, "8.3 x 11.7 in"},
        {a4, 0x100 | 0x8, false, "8.3x11.7in"},
        {a4, 0x100 | 0x2, false, "8.3 x 11.7\""},
        {a4, 0x1, false, "210 mm x 297 mm"},
        {a4, 0x1 | 0x8, false, "210mmx297mm"},
        {a4, 0x4, false, "210 x 297"},
        {letter, 0x100, false, "8.5 x 11 in"},
        {a4, 0, true, "A4"},
        {a4, 0x40, true, "A4 (210 x 297 mm)"},
        {a4, 0x40 | 0x100 | 0x2 | 0x8, true, "A4 (8.3x11.7\")"},
        {0x400, 0, true, "Foolscap, Folio"},
        {0x20000005, 0x40, true, "Arch E1 (762 x 1067 mm)"},
    };
    for (const Case &c : cases) {
        char buf[64];
        const int found = c.name ? qvGetPaperName(c.id, c.flags, buf, sizeof buf)
                                 : qvGetPaperDimensionString(c.id, c.flags, buf, sizeof buf);
        EXPECT_EQ(found, 1);
        EXPECT_STREQ(buf, c.text);
    }
    // Eight bytes hold seven characters and the terminator. The text is cut there and the call
    // still returns 1.
    char small[8];
    EXPECT_EQ(qvGetPaperName(a4, 0x40, small, sizeof small), 1);
    EXPECT_STREQ(small, "A4 (210");
    char buf[64];
    EXPECT_EQ(qvGetPaperName(unknownId, 0, buf, sizeof buf), 0);
    EXPECT_EQ(qvGetPaperDimensionString(unknownId, 0, buf, sizeof buf), 0);
}
