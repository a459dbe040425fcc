/*
 * Tests the graphics objects of the toolkit: named sets of drawing attributes that
 * qvCreateGraphics makes or changes and qvFindGraphics looks up. The cases give attributes as name
 * and value pairs ended by nullptr, then read them back from two sides: qvGraphicsOf holds the
 * attributes as given, qvGraphicsArchOf the pen, font, colour and raster code derived from them.
 * Both sides have to agree after each change. The fixture starts the application first, records
 * exits instead of taking them and lets a case set the system colours.
 */
#include <cstring>
#include <string>

#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/qvColor.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/drawing/qvGraphics.h"

// fontconfig keeps its caches for the life of the process; nothing of ours
// allocates through it.
extern "C" const char *__lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its C name; a "leak:" entry drops the reports whose stack
    // passes through a matching module.
    return "leak:libfontconfig.so\n";
}

namespace {

struct Graphics : qvtest::ToolkitFixture {};

// Global because capture() gets nothing but the text; it only grows, so a test clears it before
// capturing.
std::string printed;
void capture(const char *text)
{
    printed += text;
}

TEST_F(Graphics, OneObjectPerNameAndASecondCallChangesOnlyWhatItGives)
{
    qvComponent g = qvCreateGraphics("pen", "SForeground", "red", "iLineWidth", 3, "eLineType", 2, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(qvGraphicsOf(g).lForegroundPixel, 0xFFL);
    EXPECT_EQ(qvGraphicsArchOf(g).pen.width, 3);
    EXPECT_EQ(qvGraphicsArchOf(g).pen.style, QV_PEN_DOT);
    // The same name gives the same object back. Only the mode is in this call, so width 3 and
    // "red" have to survive it.
    EXPECT_EQ(qvCreateGraphics("pen", "eGraphicsMode", 1, nullptr), g);
    EXPECT_EQ(qvGraphicsOf(g).iLineWidth, 3);
    EXPECT_STREQ(qvGraphicsOf(g).SForeground, "red");
    EXPECT_EQ(qvGraphicsArchOf(g).rop, QV_ROP_XOR);
    // The pen takes the foreground's colour; red is the low byte, hence 0xFF.
    EXPECT_EQ(qvGraphicsArchOf(g).pen.pixel, 0xFFUL);
    EXPECT_EQ(qvFindGraphics("pen"), g);
    EXPECT_EQ(qvFindGraphics("Pen"), nullptr);
    // A line type beyond the table draws no line; a mode beyond it keeps the
    // raster code it had.
    qvSetParams(g, "eLineType", 9, "eGraphicsMode", 7, nullptr);
    EXPECT_EQ(qvGraphicsArchOf(g).pen.style, QV_PEN_NULL);
    EXPECT_EQ(qvGraphicsArchOf(g).rop, QV_ROP_XOR);
}

TEST_F(Graphics, APixelSetLaterClearsTheColourName)
{
    qvComponent g = qvCreateGraphics("named", "SForeground", "#102030", "SBackground", "LightGrey", nullptr);
    EXPECT_EQ(qvGraphicsOf(g).lForegroundPixel, static_cast<long>(QV_RGB(0x10, 0x20, 0x30)));
    EXPECT_EQ(qvGraphicsOf(g).lBackgroundPixel, static_cast<long>(QV_RGB(211, 211, 211)));
    // A name and a pixel describe the same colour, so the later one wins: the pixel replaces
    // 0x302010 and the name goes to null. The background's name is not involved and stays.
    qvSetParams(g, "lForegroundPixel", 0x00FF00L, nullptr);
    EXPECT_EQ(qvGraphicsOf(g).SForeground, nullptr);
    EXPECT_EQ(qvGraphicsArchOf(g).foreground.pixel, 0x00FF00UL);
    EXPECT_STREQ(qvGraphicsOf(g).SBackground, "LightGrey");
    // Setting the name again takes its colour.
    qvSetParams(g, "SForeground", "blue", nullptr);
    EXPECT_EQ(qvGraphicsOf(g).lForegroundPixel, static_cast<long>(QV_RGB(0, 0, 255)));
}

TEST_F(Graphics, TheFontIsRebuiltForANewNameOrRotationOnly)
{
    qvComponent g = qvCreateGraphics("text", "SFontName", "-*-DejaVu Sans-bold-i-*--20-*-*-*-p-*-*-*", nullptr);
    // Copied by value, so the old description pointer is still at hand to compare after later
    // changes.
    const qvDrawFont first = qvGraphicsArchOf(g).font;
    ASSERT_NE(first.description, nullptr);
    EXPECT_EQ(first.weight, 700);
    EXPECT_EQ(first.italic, 1);
    // The pattern's 20 becomes the font size in Pango units; "bold" gives 700 and "i" the italic
    // flag.
    EXPECT_EQ(pango_font_description_get_size(first.description), 20 * PANGO_SCALE);
    EXPECT_STREQ(pango_font_description_get_family(first.description), "DejaVu Sans");

    qvSetParams(g, "SForeground", "red", nullptr);
    // The same pointer means the font was not built again for a mere colour change.
    EXPECT_EQ(qvGraphicsArchOf(g).font.description, first.description);
    qvSetParams(g, "iStringRotation", 45, nullptr);
    // The escapement counts tenths of a degree: 45 becomes 450.
    EXPECT_EQ(qvGraphicsArchOf(g).font.escapement, 450);
    qvSetParams(g, "SFontName", "fixed", nullptr);
    EXPECT_STREQ(pango_font_description_get_family(qvGraphicsArchOf(g).font.description), "monospace");
    EXPECT_EQ(pango_font_description_get_size(qvGraphicsArchOf(g).font.description), 14 * PANGO_SCALE);
}

TEST_F(Graphics, UnnamedObjectsGetNumberedNamesWithALineFeed)
{
    qvComponent a = qvCreateGraphics(nullptr, nullptr);
    qvComponent b = qvCreateGraphics("", nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, a);
    int na = 0, nb = 0;
    // Null and "" both count as unnamed. Only the step between the two numbers is checked, so
    // objects made earlier in the process don't matter.
    ASSERT_EQ(sscanf(a->object.name, "_qvGraphicsUser%d", &na), 1);
    ASSERT_EQ(sscanf(b->object.name, "_qvGraphicsUser%d", &nb), 1);
    EXPECT_EQ(nb, na + 1);
    EXPECT_EQ(a->object.name[strlen(a->object.name) - 1], '\n');
    // The line feed belongs to the name, so a lookup has to pass it too.
    EXPECT_EQ(qvFindGraphics(b->object.name), b);
}

TEST_F(Graphics, TheApplicationMakesTheDefaultGraphics)
{
    qvComponent g = qvFindGraphics("qvTopLevelGraphics");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(qvGraphicsOf(g).lForegroundPixel, 0);
}

TEST_F(Graphics, LookingUpBeforeTheApplicationEndsTheProgram)
{
    qvQuit(0);
    // Reset after qvQuit, so that the one exit counted below comes from the lookup alone.
    qvtest::exits() = {};
    printed.clear();
    qvSetPrintFunc(capture);
    EXPECT_EQ(qvFindGraphics("qvTopLevelGraphics"), nullptr);
    qvSetPrintFunc(nullptr);
    EXPECT_NE(printed.find("qvInitialize should be called.\n"), std::string::npos) << printed;
    EXPECT_EQ(qvtest::exits().count, 1);
    EXPECT_EQ(qvtest::exits().status, 1);
}

TEST_F(Graphics, StandardGraphicsFollowTheSystemColours)
{
    qvComponent face = qvCreateGraphics("qvBackgroundGraphics", nullptr);
    qvComponent dark = qvCreateGraphics("qvDarkShadowGraphics", nullptr);
    qvComponent bar = qvCreateGraphics("qvProgressBarGraphics", "lForegroundPixel", 0x123456L, nullptr);
    qvUpdateStandardGraphics();
    EXPECT_EQ(qvGraphicsOf(face).lForegroundPixel, 0xF0F0F0L);
    EXPECT_EQ(qvGraphicsOf(dark).lForegroundPixel, 0x696969L);
    // The standard update leaves this object the pixel it was created with.
    EXPECT_EQ(qvGraphicsOf(bar).lForegroundPixel, 0x123456L);
    // The change reaches the toplevels as a message.
    ASSERT_NE(qvCreateFrame("main", nullptr), nullptr);
    backend.setSystemColor(QV_COLOR_BTNFACE, 0x102030);
    // The new colour arrives when the message is dispatched, and has to reach the derived
    // foreground as well.
    pump();
    EXPECT_EQ(qvGraphicsOf(face).lForegroundPixel, 0x102030L);
    EXPECT_EQ(qvGraphicsArchOf(face).foreground.pixel, 0x102030UL);
    unsigned long pixel = 7;
    // The answer tells whether an index has a system colour: 9 and 11 have none, 4 is white here.
    EXPECT_FALSE(qvGetSystemColorPixel(9, &pixel));
    EXPECT_FALSE(qvGetSystemColorPixel(11, &pixel));
    EXPECT_TRUE(qvGetSystemColorPixel(4, &pixel));
    EXPECT_EQ(pixel, 0xFFFFFFUL);
}

} // namespace
