/*
 * Records drawing calls into an enhanced metafile and checks the bytes that come out. A test draws
 * through the fixture's context, close() finishes the context and the stream and parses the file,
 * and the checks then compare record types, their fields and the header. expectWhole is the common
 * first check on a parsed file. Pens, brushes and fonts reach the file when a shape or text needs
 * them, whereas mapping calls are recorded in the order they are made. Nothing may be drawn after
 * close(), which leaves the context null.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/draw/qvEmfRecorder.h"
#include "tests/draw/drawFixture.h"
#include "tests/support/emfReader.h"
#include "tests/support/uemfCheck.h"

// The metafile recorder: files written through the device context's
// primitives, read back record by record.

namespace {

using enum qvtest::EmfType;

// What every file begins with: the header and the modes of our drawing.
const std::vector<uint32_t> opening = {EMF_HEADER, EMF_SETBKMODE, EMF_SETPOLYFILLMODE};

// Takes head by value, so the shared opening list stays as it is while the copy grows.
std::vector<uint32_t> after(std::vector<uint32_t> head, const std::vector<uint32_t> &tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The fixture's context records to a file of a fresh folder.
struct EmfRecorder : qvtest::DrawFixture {
    std::string dir;
    std::string path;
    // Owned by the fixture: closing the context does not close the stream, so close() or TearDown
    // does. Null means it is already closed.
    FILE *file = nullptr;
    const qvEmfReference screen = {1024, 768, 96, 96};

    void SetUp() override
    {
        setenv("FONTCONFIG_FILE", QV_TEST_FONTS_CONF, 1);
        // mkdtemp writes the folder's name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/qv_emf_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/out.emf";
        file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        dc = qvCreateEmfDrawContext(file, &screen);
        ASSERT_NE(dc, nullptr);
    }
    void TearDown() override
    {
        // Runs while the stream is still open, because freeing a recording context writes the end
        // of the metafile.
        DrawFixture::TearDown();
        if (file != nullptr) std::fclose(file);
        // The file goes before its folder, since rmdir removes an empty folder and no other.
        std::remove(path.c_str());
        rmdir(dir.c_str());
    }
    qvtest::EmfFile close()
    {
        // The context goes first, as it still has records to write; the stream's own close then
        // flushes them before the file is read. Clearing both pointers keeps TearDown from
        // releasing them a second time.
        EXPECT_TRUE(qvCloseEmfDrawContext(dc));
        dc = nullptr;
        EXPECT_EQ(std::fclose(file), 0);
        file = nullptr;
        return qvtest::readEmf(path);
    }
};

// Every file's frame: its header agrees with the file, EOF closes it.
void expectWhole(const qvtest::EmfFile &f)
{
    // An ASSERT that fails here returns to the test, which carries on with its own checks.
    ASSERT_TRUE(f.valid);
    EXPECT_EQ(f.signature(), 0x464D4520u);
    EXPECT_EQ(f.bytesField(), f.data.size());
    EXPECT_EQ(f.recordsField(), f.records.size());
    ASSERT_EQ(f.records.back().type, EMF_EOF);
    // fields(n) skips the type and size that start a record, while u32 and i32 take byte offsets
    // from the record's start. With those two words EOF is five words long, so its last field
    // repeats the size, 5 * 4 = 20.
    EXPECT_EQ(f.records.back().fields(3), (std::vector<int32_t>{0, 16, 20}));
    for (size_t i = 0; i + 1 < f.records.size(); i++) EXPECT_NE(f.records[i].type, EMF_EOF) << i;
}

TEST_F(EmfRecorder, RectangleLineAndTextReadBackWithHeaderCountsAndBounds)
{
    qvDrawRect(dc, 10, 20, 110, 70);
    qvMoveTo(dc, 5, 8);
    qvLineTo(dc, 200, 100);
    qvSetTextColor(dc, 0x0000FF);
    qvTextOut(dc, 30, 40, "Hi");
    long width = 0, height = 0;
    qvTextExtent(dc, "Hi", &width, &height);
    ASSERT_GT(width, 0);
    // Three opening records and twelve for the drawing. EOF is not among them yet, as closing adds
    // it, and measuring the text recorded nothing.
    EXPECT_EQ(qvEmfRecordCount(dc), 15u);
    const qvtest::EmfFile f = close();
    expectWhole(f);

    // The first shape brings the pen, brush and drawing mode with it, and the line reuses them.
    // The text colour was set before the text was drawn, but its record waits until after the
    // font.
    EXPECT_EQ(f.types(), after(opening, {EMF_CREATEPEN, EMF_SELECTOBJECT, EMF_CREATEBRUSH, EMF_SELECTOBJECT, EMF_SETROP2, EMF_RECTANGLE, EMF_MOVETOEX,
                                         EMF_LINETO, EMF_CREATEFONT, EMF_SELECTOBJECT, EMF_SETTEXTCOLOR, EMF_EXTTEXTOUTW, EMF_EOF}));
    EXPECT_EQ(f.ofType(EMF_RECTANGLE)[0]->fields(4), (std::vector<int32_t>{10, 20, 110, 70}));
    EXPECT_EQ(f.ofType(EMF_MOVETOEX)[0]->fields(2), (std::vector<int32_t>{5, 8}));
    EXPECT_EQ(f.ofType(EMF_LINETO)[0]->fields(2), (std::vector<int32_t>{200, 100}));
    EXPECT_EQ(f.ofType(EMF_SETTEXTCOLOR)[0]->fields(1), (std::vector<int32_t>{0x0000FF}));
    // The starting pen and brush: black one pixel wide, white solid.
    EXPECT_EQ(f.ofType(EMF_CREATEPEN)[0]->fields(5), (std::vector<int32_t>{1, 0, 0, 0, 0}));
    EXPECT_EQ(f.ofType(EMF_CREATEBRUSH)[0]->fields(4), (std::vector<int32_t>{2, 0, 0xFFFFFF, 0}));
    EXPECT_EQ(f.ofType(EMF_SETROP2)[0]->fields(1), (std::vector<int32_t>{13}));

    const qvtest::EmfRecord &text = *f.ofType(EMF_EXTTEXTOUTW)[0];
    EXPECT_EQ(text.i32(36), 30);
    EXPECT_EQ(text.i32(40), 40);
    ASSERT_EQ(text.u32(44), 2u);
    // Strings and advances are found through offsets stored in the record: the word at 48 leads to
    // the UTF-16 text, low byte first, and the word at 72 to one advance per unit.
    const uint32_t at = text.u32(48);
    EXPECT_EQ(text.bytes.at(at), 'H');
    EXPECT_EQ(text.bytes.at(at + 1), 0);
    EXPECT_EQ(text.bytes.at(at + 2), 'i');
    EXPECT_EQ(text.u32(text.u32(72)) + text.u32(text.u32(72) + 4), static_cast<uint32_t>(width));

    // The bounds hold every shape: the line from (5, 8) to (200, 100), the
    // rectangle's pixels, the text's box.
    EXPECT_EQ(f.bound(0), 5);
    EXPECT_EQ(f.bound(1), 8);
    EXPECT_EQ(f.bound(2), 200);
    // The line ends at y 100 and the text box at 40 + height; whichever is lower on the page sets
    // the bottom. The rectangle's last row, 69, never does.
    EXPECT_EQ(f.bound(3), std::max<long>(100, 40 + height));
    // The frame: the same in hundredths of a millimetre.
    EXPECT_NEAR(f.frame(0), f.bound(0) * 2540 / 96, 1);
    // Bounds include their last pixel, so the right edge is one further: (200 + 1) * 2540 / 96 =
    // 5318.
    EXPECT_NEAR(f.frame(2), (f.bound(2) + 1) * 2540 / 96, 1);
    // The reference device and the handles used (two, and the file's own).
    EXPECT_EQ(f.device(0), 1024);
    EXPECT_EQ(f.device(1), 768);
    // 1024 pixels * 25.4 / 96 dpi = 270.9, rounded to 271.
    EXPECT_EQ(f.millimetres(0), 271);
    EXPECT_EQ(f.millimetres(1), 203);
    // Pen, brush and font are held at the same time, and the file's own entry makes four.
    EXPECT_EQ(f.handles(), 4u);
}

TEST_F(EmfRecorder, ObjectsAreWrittenWhenTheyChangeAndTheReplacedOnesDeleted)
{
    pen(QV_PEN_DASH, 3, 0x0000FF);
    brush(true, 0);
    qvDrawRect(dc, 0, 0, 10, 10);
    qvDrawRect(dc, 5, 5, 15, 15); // nothing changed: no object records
    // A new pen is created and selected before the old one is deleted, so a selected object is not
    // deleted. For a moment both exist, under handles 1 and 2.
    pen(QV_PEN_SOLID, 1, 0xFF0000);
    qvSetRop(dc, QV_ROP_XOR);
    qvDrawRect(dc, 5, 5, 15, 15);
    pen(QV_PEN_NULL, 1, 0);
    brush(false, 0x00FF00);
    qvDrawRect(dc, 5, 5, 15, 15);
    const qvtest::EmfFile f = close();
    expectWhole(f);
    EXPECT_EQ(f.types(), after(opening, {EMF_CREATEPEN, EMF_SELECTOBJECT, EMF_SELECTOBJECT, EMF_SETROP2, EMF_RECTANGLE, EMF_RECTANGLE,
                                         EMF_CREATEPEN, EMF_SELECTOBJECT, EMF_DELETEOBJECT, EMF_SETROP2, EMF_RECTANGLE,
                                         EMF_SELECTOBJECT, EMF_DELETEOBJECT, EMF_CREATEBRUSH, EMF_SELECTOBJECT, EMF_RECTANGLE, EMF_EOF}));
    const auto pens = f.ofType(EMF_CREATEPEN);
    EXPECT_EQ(pens[0]->fields(5), (std::vector<int32_t>{1, QV_PEN_DASH, 3, 0, 0x0000FF}));
    // A solid pen of width 1 is written with width 0, while the dashed pen's 3 above is written as
    // it is.
    EXPECT_EQ(pens[1]->fields(5), (std::vector<int32_t>{2, QV_PEN_SOLID, 0, 0, 0xFF0000}));
    const auto selects = f.ofType(EMF_SELECTOBJECT);
    const auto deletes = f.ofType(EMF_DELETEOBJECT);
    // The high bit marks a stock object. Those are selected without being created, and no delete
    // record follows when they are replaced.
    EXPECT_EQ(selects[1]->u32(8), 0x80000005u); // the null brush
    EXPECT_EQ(deletes[0]->u32(8), 1u);          // the first pen, once the second is in
    EXPECT_EQ(selects[3]->u32(8), 0x80000008u); // the null pen
    EXPECT_EQ(deletes[1]->u32(8), 2u);
    // Handle 1 came free when the first pen was deleted, and the brush takes it over.
    EXPECT_EQ(f.ofType(EMF_CREATEBRUSH)[0]->fields(3), (std::vector<int32_t>{1, 0, 0x00FF00}));
    EXPECT_EQ(f.ofType(EMF_SETROP2)[1]->fields(1), (std::vector<int32_t>{7}));
    // The count is the peak, two objects at once plus the file's entry, and not the three objects
    // created in all.
    EXPECT_EQ(f.handles(), 3u);
    // The wide pen's half width widens the bounds.
    EXPECT_EQ(f.bound(0), -2);
    // Half of 3 is rounded up to 2, giving 0 - 2 = -2.
    EXPECT_EQ(f.bound(1), -2);
}

TEST_F(EmfRecorder, MappingIsRecordedAndPlacesTheBoundsOnTheDevice)
{
    EXPECT_EQ(qvSetMapMode(dc, QV_MM_ANISOTROPIC), QV_MM_TEXT);
    EXPECT_TRUE(qvSetWindowExt(dc, 100, 100, nullptr));
    EXPECT_TRUE(qvSetViewportExt(dc, 200, 300, nullptr));
    EXPECT_TRUE(qvSetViewportOrg(dc, 10, 20, nullptr));
    // Refused, and nothing written.
    EXPECT_EQ(qvSetMapMode(dc, 2), 0);
    EXPECT_FALSE(qvSetWindowExt(dc, 0, 5, nullptr));
    EXPECT_FALSE(qvSetViewportExt(dc, 5, 0, nullptr));
    pen(QV_PEN_NULL, 1, 0);
    qvDrawRect(dc, 10, 10, 20, 20);
    const qvtest::EmfFile f = close();
    expectWhole(f);
    // The three refused calls leave no trace here. The null pen appears as a lone select, while
    // the starting brush has to be created.
    EXPECT_EQ(f.types(), after(opening, {EMF_SETMAPMODE, EMF_SETWINDOWEXTEX, EMF_SETVIEWPORTEXTEX, EMF_SETVIEWPORTORGEX, EMF_SELECTOBJECT,
                                         EMF_CREATEBRUSH, EMF_SELECTOBJECT, EMF_SETROP2, EMF_RECTANGLE, EMF_EOF}));
    EXPECT_EQ(f.ofType(EMF_SETMAPMODE)[0]->fields(1), (std::vector<int32_t>{8}));
    EXPECT_EQ(f.ofType(EMF_SETWINDOWEXTEX)[0]->fields(2), (std::vector<int32_t>{100, 100}));
    EXPECT_EQ(f.ofType(EMF_SETVIEWPORTEXTEX)[0]->fields(2), (std::vector<int32_t>{200, 300}));
    // Logical 10 .. 19 on each axis: x 30 .. 48, y 50 .. 77 on the device.
    EXPECT_EQ(f.bound(0), 30);
    // 10 * 300 / 100 + 20 = 50. The far edge uses 19, the last unit inside the rectangle: 19 * 2 +
    // 10 = 48 and 19 * 3 + 20 = 77.
    EXPECT_EQ(f.bound(1), 50);
    EXPECT_EQ(f.bound(2), 48);
    EXPECT_EQ(f.bound(3), 77);
}

TEST_F(EmfRecorder, ArcsPiesPixelsAndPolygonsKeepTheirLogicalArguments)
{
    qvDrawArcTo(dc, 10, 10, 50, 40, 50, 25, 30, 10);
    qvDrawPie(dc, 60, 10, 100, 40, 100, 25, 80, 10);
    qvSetPixelColor(dc, 300, 200, 0x123456);
    const qvDCPoint triangle[3] = {{120, 10}, {160, 60}, {110, 50}};
    EXPECT_TRUE(qvDrawPolygonPoints(dc, triangle, 3));
    EXPECT_FALSE(qvDrawPolygonPoints(dc, triangle, 1));
    // Far beyond a 32-bit field: held at its edge.
    qvMoveTo(dc, int64_t(1) << 40, -(int64_t(1) << 40));
    const qvtest::EmfFile f = close();
    expectWhole(f);
    EXPECT_EQ(f.ofType(EMF_ARC)[0]->fields(8), (std::vector<int32_t>{10, 10, 50, 40, 50, 25, 30, 10}));
    EXPECT_EQ(f.ofType(EMF_PIE)[0]->fields(8), (std::vector<int32_t>{60, 10, 100, 40, 100, 25, 80, 10}));
    EXPECT_EQ(f.ofType(EMF_SETPIXELV)[0]->fields(3), (std::vector<int32_t>{300, 200, 0x123456}));
    ASSERT_EQ(f.ofType(EMF_POLYGON).size(), 1u);
    // Four words of bounds over the corners, the point count, then the points in the order given:
    // 4 + 1 + 3 * 2 = 11.
    EXPECT_EQ(f.ofType(EMF_POLYGON)[0]->fields(11), (std::vector<int32_t>{110, 10, 160, 60, 3, 120, 10, 160, 60, 110, 50}));
    EXPECT_EQ(f.ofType(EMF_MOVETOEX)[0]->fields(2), (std::vector<int32_t>{INT32_MAX, INT32_MIN}));
    EXPECT_EQ(f.bound(0), 10);
    EXPECT_EQ(f.bound(1), 10);
    // The pixel at (300, 200) sets the far corner. The distant move does not count, as moving
    // draws nothing.
    EXPECT_EQ(f.bound(2), 300);
    EXPECT_EQ(f.bound(3), 200);
}

TEST_F(EmfRecorder, CopiedAreaIsABottomUpPictureOfTheSourcePixels)
{
    qvDrawSurface *source = qvCreateDrawSurface(4, 3);
    ASSERT_NE(source, nullptr);
    qvDrawContext *sdc = qvCreateDrawContext(source);
    // Adding x gives the copied pixels distinct values, so a swapped row or a shifted column shows
    // up. In row 0 the sum carries into the next byte, but that row is not copied.
    const unsigned long colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) qvSetPixelColor(sdc, x, y, colours[y] + static_cast<unsigned long>(x));
    qvFreeDrawContext(sdc);
    // Columns 1 .. 3 of rows 1 .. 2, and one column past the source.
    qvCopyArea(dc, qvDrawSurfaceCairo(source), 1, 1, 4, 2, 50, 60, 8, 4);
    // Freed before the file is finished, so the copy has to have taken its pixels during the call.
    qvFreeDrawSurface(source);
    const qvtest::EmfFile f = close();
    expectWhole(f);
    const auto copies = f.ofType(EMF_STRETCHDIBITS);
    ASSERT_EQ(copies.size(), 1u);
    const qvtest::EmfRecord &r = *copies[0];
    // Destination, source origin and size, picture offsets, usage, SRCCOPY,
    // destination size.
    EXPECT_EQ(r.fields(18), (std::vector<int32_t>{50, 60, 57, 63, 50, 60, 0, 0, 4, 2, 80, 40, 120, 32, 0, 0x00CC0020, 8, 4}));
    EXPECT_EQ(r.i32(84), 4);
    // A positive height marks a bottom-up picture.
    EXPECT_EQ(r.i32(88), 2);
    EXPECT_EQ(r.u32(92), 1u | 32u << 16);
    auto pixel = [&](int row, int column) {
        // Pixels start at byte 120, after 80 bytes of record and 40 of picture header, in rows of
        // 4 * 4 = 16 bytes: pixel(1, 0) is at 136. They are stored blue, green, red, and the
        // lambda puts blue on top to match the values passed to qvSetPixelColor.
        const size_t at = 120 + static_cast<size_t>(row) * 16 + static_cast<size_t>(column) * 4;
        return unsigned(r.bytes[at]) << 16 | unsigned(r.bytes[at + 1]) << 8 | r.bytes[at + 2];
    };
    // The file's first row is the area's bottom one (source row 2).
    EXPECT_EQ(pixel(0, 0), colours[2] + 1);
    EXPECT_EQ(pixel(0, 2), colours[2] + 3);
    EXPECT_EQ(pixel(1, 0), colours[1] + 1);
    EXPECT_EQ(pixel(1, 3), 0u); // past the source: black
    EXPECT_EQ(f.bound(0), 50);
    EXPECT_EQ(f.bound(3), 63);
}

TEST_F(EmfRecorder, TextIsUtf16WithAnAdvancePerUnitAndItsFont)
{
    // The angle is in tenths of a degree, so 900 is a quarter turn.
    const qvDrawFont font = {qvCreateFontDescription("DejaVu Sans", 700, 1, 20), 900, 700, 1};
    qvSelectFont(dc, &font);
    const char *text = "a\xC3\xA9\xF0\x9F\x98\x80"; // a, e acute, a character beyond 16 bits
    long width = 0;
    qvTextExtent(dc, text, &width, nullptr);
    qvTextOut(dc, 100, 100, text);
    qvTextOut(dc, 100, 200, "\xFF"); // an invalid byte: a replacement mark
    qvFreeDrawContext(dc);           // finishes the file as well
    dc = nullptr;
    // The description belongs to the test and is kept until the context that has it selected is
    // gone.
    pango_font_description_free(font.description);
    // The stream is still open, so reading the whole file back depends on freeing the context
    // having flushed it. TearDown closes it later.
    const qvtest::EmfFile f = qvtest::readEmf(path);
    expectWhole(f);
    ASSERT_EQ(f.ofType(EMF_CREATEFONT).size(), 1u);
    const qvtest::EmfRecord &lf = *f.ofType(EMF_CREATEFONT)[0];
    EXPECT_EQ(lf.size, 332u);
    EXPECT_EQ(lf.fields(6), (std::vector<int32_t>{1, -20, 0, 900, 900, 700}));
    EXPECT_EQ(lf.bytes[32], 1); // italic
    std::string face;
    // Steps over UTF-16 units and keeps the low bytes, which is enough for an ASCII face name.
    for (size_t i = 40; lf.bytes[i] != 0; i += 2) face += static_cast<char>(lf.bytes[i]);
    EXPECT_EQ(face, "DejaVu Sans");

    const auto texts = f.ofType(EMF_EXTTEXTOUTW);
    ASSERT_EQ(texts.size(), 2u);
    const qvtest::EmfRecord &t = *texts[0];
    ASSERT_EQ(t.u32(44), 4u);
    const uint32_t s = t.u32(48), dx = t.u32(72);
    auto unit = [&](const qvtest::EmfRecord &r, uint32_t at, int i) { return r.bytes[at + 2 * i] | r.bytes[at + 2 * i + 1] << 8; };
    EXPECT_EQ(unit(t, s, 0), 'a');
    EXPECT_EQ(unit(t, s, 1), 0xE9);
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D, and its lower ten,
    // 0x200, give 0xDE00.
    EXPECT_EQ(unit(t, s, 2), 0xD83D);
    EXPECT_EQ(unit(t, s, 3), 0xDE00);
    EXPECT_GT(t.u32(dx), 0u);
    // The second half of the pair advances by 0, so the character's width is counted once and the
    // sum still equals the measured width.
    EXPECT_EQ(t.u32(dx + 12), 0u);
    EXPECT_EQ(t.u32(dx) + t.u32(dx + 4) + t.u32(dx + 8), static_cast<uint32_t>(width));
    EXPECT_EQ(texts[1]->u32(44), 1u);
    EXPECT_EQ(unit(*texts[1], texts[1]->u32(48), 0), 0xFFFD);
    // Turned 90 degrees counter-clockwise, the text runs up from (100, 100).
    EXPECT_LE(f.bound(1), 100 - width + 1);
}

TEST_F(EmfRecorder, AnIndependentReaderAcceptsEveryKindOfRecord)
{
    if (!qvtest::haveUemf()) GTEST_SKIP() << "no EMF library to read with";
    qvSetMapMode(dc, QV_MM_ANISOTROPIC);
    qvSetWindowExt(dc, 300, 200, nullptr);
    qvSetWindowOrg(dc, 0, 0, nullptr);
    qvSetViewportExt(dc, 600, 400, nullptr);
    // Origins of 0, 0 are recorded as well: the loop below requires a viewport origin record.
    qvSetViewportOrg(dc, 0, 0, nullptr);
    pen(QV_PEN_DASHDOT, 2, 0x00FF00);
    qvSetRop(dc, QV_ROP_MERGE);
    qvDrawRect(dc, 1, 2, 30, 40);
    qvDrawArcTo(dc, 10, 10, 50, 40, 50, 25, 30, 10);
    brush(false, 0x808080);
    qvDrawPie(dc, 60, 10, 100, 40, 100, 25, 80, 10);
    qvMoveTo(dc, 0, 0);
    qvLineTo(dc, 20, 30);
    qvSetPixelColor(dc, 7, 8, 0xFF);
    const qvDCPoint points[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    qvDrawPolygonPoints(dc, points, 4);
    pen(QV_PEN_NULL, 1, 0);
    qvDrawRect(dc, 1, 2, 30, 40);
    qvTextOut(dc, 5, 5, "text \xE6\x97\xA5\xE6\x9C\xAC");
    qvDrawSurface *source = qvCreateDrawSurface(5, 3);
    qvCopyArea(dc, qvDrawSurfaceCairo(source), 0, 0, 5, 3, 10, 10, 10, 6);
    qvFreeDrawSurface(source);
    const qvtest::EmfFile f = close();
    expectWhole(f);
    // Without these the reader's approval could mean that a kind of record was simply absent.
    for (uint32_t type : {EMF_SETVIEWPORTORGEX, EMF_CREATEPEN, EMF_CREATEBRUSH, EMF_DELETEOBJECT, EMF_RECTANGLE, EMF_ARC, EMF_PIE, EMF_LINETO, EMF_SETPIXELV,
                          EMF_POLYGON, EMF_CREATEFONT, EMF_EXTTEXTOUTW, EMF_STRETCHDIBITS})
        EXPECT_FALSE(f.ofType(type).empty()) << type;
    EXPECT_EQ(qvtest::uemfRejects(path), "");
    // The reader does refuse: a text whose count runs past its record.
    std::vector<unsigned char> bad = f.data;
    const size_t count = f.ofType(EMF_EXTTEXTOUTW)[0]->offset + 44;
    // The count is stored low byte first, so its third byte adds 0x10 << 16 = 1048576 units to the
    // real 7.
    bad[count + 2] = 0x10;
    const std::string badPath = dir + "/bad.emf";
    std::FILE *out = std::fopen(badPath.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bad.data(), 1, bad.size(), out);
    std::fclose(out);
    EXPECT_NE(qvtest::uemfRejects(badPath), "");
    // Has to go before TearDown, whose rmdir would fail on a folder that still holds a file.
    std::remove(badPath.c_str());
}

TEST_F(EmfRecorder, AFileWithNothingDrawnHasEmptyBounds)
{
    const qvtest::EmfFile f = close();
    expectWhole(f);
    EXPECT_EQ(f.types(), after(opening, {EMF_EOF}));
    EXPECT_EQ(f.ofType(EMF_SETBKMODE)[0]->fields(1), (std::vector<int32_t>{1}));
    EXPECT_EQ(f.ofType(EMF_SETPOLYFILLMODE)[0]->fields(1), (std::vector<int32_t>{2}));
    EXPECT_EQ(f.bound(0), 0);
    // A right edge below the left one, -1 against 0, stands for empty, since 0 to 0 would already
    // be one pixel wide.
    EXPECT_EQ(f.bound(2), -1);
    EXPECT_EQ(f.frame(0), 0);
    EXPECT_EQ(f.frame(2), -1);
    EXPECT_EQ(f.handles(), 1u);
}

TEST_F(EmfRecorder, FailuresAreReported)
{
    EXPECT_EQ(qvCreateEmfDrawContext(nullptr, &screen), nullptr);
    const qvEmfReference none = {0, 768, 96, 96};
    EXPECT_EQ(qvCreateEmfDrawContext(file, &none), nullptr);
    EXPECT_FALSE(qvCloseEmfDrawContext(nullptr));
    // A context that does not record.
    qvDrawSurface *surface = qvCreateDrawSurface(4, 4);
    qvDrawContext *raster = qvCreateDrawContext(surface);
    EXPECT_FALSE(qvIsEmfDrawContext(raster));
    // Refusing leaves the raster context alive, so it is still freed the ordinary way below.
    EXPECT_FALSE(qvCloseEmfDrawContext(raster));
    qvFreeDrawContext(raster);
    qvFreeDrawSurface(surface);
    // A full device: the bytes do not arrive, and closing says so.
    if (access("/dev/full", W_OK) == 0) {
        // On Linux this device opens normally and fails writes for lack of space. Buffered output
        // can hide that until it is flushed, so the context is created without trouble and the
        // failure surfaces on closing.
        FILE *device = std::fopen("/dev/full", "wb");
        ASSERT_NE(device, nullptr);
        qvDrawContext *full = qvCreateEmfDrawContext(device, &screen);
        ASSERT_NE(full, nullptr);
        qvDrawRect(full, 0, 0, 10, 10);
        EXPECT_FALSE(qvCloseEmfDrawContext(full));
        std::fclose(device);
    }
}

} // namespace
