/*
 * Checks the translation of colour names to pixels and back, and of dash-separated font names to
 * font descriptions and back. Most tests run a table of inputs through one function and print the
 * input when a row fails. The font tests share one row type, which serves as expected output when
 * a name is read and as input when a name is written.
 */
#include <string>

#include <gtest/gtest.h>

#include "toolkit/core/qvColor.h"
#include "toolkit/core/qvFont.h"

namespace {

TEST(ColorNames, NamesAndHexTextsGivePixels)
{
    // Red sits in the lowest byte, so "#ff0000" is 255 and "#0000ff" is 0xFF0000. A hex text needs
    // exactly six valid digits. Names match without regard to case or spaces. Anything not
    // understood, null included, gives 0, which is also the pixel of black, so the result alone
    // does not tell a failure.
    const struct {
        const char *name;
        unsigned long pixel;
    } cases[] = {
        {"#ff0000", 255},          {"#FF0000", 255},         {"#0000ff", 0xFF0000}, {"#ff00", 0},
        {"#ff00001", 0},           {"#gg0000", 0},           {"LightGrey", QV_RGB(211, 211, 211)},
        {"lightgrey", QV_RGB(211, 211, 211)}, {"LIGHT GREY", QV_RGB(211, 211, 211)},
        {"gray", QV_RGB(190, 190, 190)},      {"grey100", QV_RGB(255, 255, 255)},
        {"GhostWhite", QV_RGB(248, 248, 255)}, {"ghost white", QV_RGB(248, 248, 255)},
        {"LightGreen", QV_RGB(144, 238, 144)}, {"max", 0xFFFFFF},
        {"no such colour", 0},     {"", 0},                  {nullptr, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(qvColorNameToPixel(c.name), c.pixel) << (c.name ? c.name : "(null)");
}

TEST(ColorNames, PixelsGiveTheFirstNameOrHex)
{
    char name[QV_COLOR_NAME_SIZE];
    // An ASSERT, since the buffer is uninitialised and has no readable text if the call fails.
    ASSERT_TRUE(qvPixelToColorName(QV_RGB(211, 211, 211), name));
    EXPECT_STREQ(name, "light grey");
    qvPixelToColorName(QV_RGB(255, 255, 255), name);
    // White shares its pixel with grey100, and "white" is the name that must come back.
    EXPECT_STREQ(name, "white");
    qvPixelToColorName(QV_RGB(1, 2, 3), name);
    // A pixel without a name is written as lower-case hex, red first, with two digits for each
    // colour: 1, 2, 3 becomes "#010203".
    EXPECT_STREQ(name, "#010203");
    qvPixelToColorName(QV_RGB(0xAB, 0xCD, 0xEF), name);
    EXPECT_STREQ(name, "#abcdef");
    EXPECT_FALSE(qvPixelToColorName(0, nullptr));
}

struct FontCase {
    // Input for DescriptionsOfNames. It is null in the round-trip table, where the other fields
    // are the input.
    const char *name;
    const char *face;
    long weight;
    bool italic;
    long height;
    int pitch;
};

TEST(FontNames, DescriptionsOfNames)
{
    // Counting from the first dash, field 2 is the family, 3 the weight, 4 the slant, 7 the height
    // and 11 the spacing. An empty field still counts, hence the double dash before 12. A "*"
    // height gives 0, and both m and c give a fixed pitch. A text without a leading dash is taken
    // whole as the face, with weight 400 and height 14, cut to 31 bytes.
    const FontCase cases[] = {
        {"-*-helvetica-bold-i-normal--12-*-*-*-p-*-*-*", "helvetica", 700, true, 12, QV_VARIABLE_PITCH},
        {"-*-helvetica-bold-o-normal--12-*-*-*-p-*-*-*", "helvetica", 700, true, 12, QV_VARIABLE_PITCH},
        // A spacing written one field late is not seen.
        {"-*-helvetica-bold-i-normal--12-*-*-*-*-p-*-*", "helvetica", 700, true, 12, QV_DEFAULT_PITCH},
        {"-*-a\\-b-medium-r-*--*-*-*-*-m-*-*-*", "a-b", 400, false, 0, QV_FIXED_PITCH},
        {"-adobe-times-extrabold-r", "times", 900, false, 0, QV_DEFAULT_PITCH},
        {"-adobe-times-thin-r-*--20-*-*-*-c", "times", 300, false, 20, QV_FIXED_PITCH},
        {"-adobe-courier", "*", 400, false, 0, QV_DEFAULT_PITCH}, // nothing follows the family
        {"Noto Sans CJK JP", "Noto Sans CJK JP", 400, false, 14, QV_DEFAULT_PITCH},
        {"fixed", "fixed", 400, false, 14, QV_FIXED_PITCH},
        {"", "", 400, false, 14, QV_DEFAULT_PITCH},
        {"A face name much longer than thirty-one bytes", "A face name much longer than th", 400, false, 14,
         QV_DEFAULT_PITCH},
    };
    for (const FontCase &c : cases) {
        // Left uninitialised, so every field compared below must have been written by the call.
        qvLOGFONT font;
        qvFontNameToLOGFONT(c.name, &font);
        EXPECT_STREQ(font.face_name, c.face) << c.name;
        EXPECT_EQ(font.weight, c.weight) << c.name;
        EXPECT_EQ(font.italic != 0, c.italic) << c.name;
        EXPECT_EQ(font.height, c.height) << c.name;
        EXPECT_EQ(font.pitch_and_family, c.pitch | QV_FF_MODERN) << c.name;
        EXPECT_EQ(font.quality, QV_PROOF_QUALITY);
        EXPECT_EQ(font.char_set, QV_DEFAULT_CHARSET);
    }
}

TEST(FontNames, ParseAnswersStyleBits)
{
    char family[QV_FONT_FAMILY_SIZE];
    int style = -1;
    int size = -1;
    // The parser reports more than the font description does: demibold becomes the bold bit, o is
    // oblique, and c is cell spacing rather than just fixed pitch. The four bits are joined with
    // OR.
    ASSERT_TRUE(qvParseFontName("-*-Sans-demibold-o-Condensed--9-*-*-*-c-*-*-*", family, &style, &size));
    EXPECT_STREQ(family, "Sans");
    EXPECT_EQ(style, QV_FONT_WEIGHT_BOLD | QV_FONT_SLANT_OBLIQUE | QV_FONT_WIDTH_CONDENSED | QV_FONT_SPACING_CELL);
    EXPECT_EQ(size, 9);
    // A name without a leading dash is refused here, though qvFontNameToLOGFONT accepts one as a
    // face.
    EXPECT_FALSE(qvParseFontName("Sans 9", family, &style, &size));
    EXPECT_FALSE(qvParseFontName(nullptr, family, &style, &size));
}

TEST(FontNames, DescriptionToNameParsesBack)
{
    // "Noto-Serif" holds the separator itself, so it comes back whole only if the dash is escaped
    // in the name. "Light Face" begins with a weight word that must stay part of the family.
    const FontCase cases[] = {
        {nullptr, "DejaVu Sans", 400, false, 12, QV_VARIABLE_PITCH},
        {nullptr, "IPAGothic", 700, true, 16, QV_FIXED_PITCH},
        {nullptr, "Noto-Serif", 900, false, 0, QV_DEFAULT_PITCH},
        {nullptr, "Light Face", 300, true, 9, QV_VARIABLE_PITCH},
    };
    for (const FontCase &c : cases) {
        qvLOGFONT font = {};
        snprintf(font.face_name, sizeof font.face_name, "%s", c.face);
        font.weight = c.weight;
        font.italic = c.italic;
        font.height = c.height;
        font.pitch_and_family = static_cast<unsigned char>(c.pitch | QV_FF_MODERN);
        char name[QV_FONT_NAME_SIZE];
        qvLOGFONTToFontName(&font, name);
        qvLOGFONT back;
        qvFontNameToLOGFONT(name, &back);
        EXPECT_STREQ(back.face_name, c.face) << name;
        EXPECT_EQ(back.weight, c.weight) << name;
        EXPECT_EQ(back.italic, font.italic) << name;
        EXPECT_EQ(back.height, c.height) << name;
        EXPECT_EQ(back.pitch_and_family, font.pitch_and_family) << name;
    }
    qvLOGFONT font = {};
    snprintf(font.face_name, sizeof font.face_name, "Sans");
    font.weight = 700;
    // A negative height is written without its sign. The double dash in the expected name is an
    // empty sixth field, not a minus, so this height would read back as 12. That is why it is
    // tested apart from the round trips.
    font.height = -12;
    font.pitch_and_family = QV_VARIABLE_PITCH;
    char name[QV_FONT_NAME_SIZE];
    qvLOGFONTToFontName(&font, name);
    EXPECT_STREQ(name, "-*-Sans-bold-r-*--12-*-*-*-p-*-*-*");
}

} // namespace
