/*
 * Checks the PostScript writer by its exact output: each test opens a file, makes drawing calls
 * and compares the resulting text with literal PostScript. Most go through the fixture's write(),
 * which begins the document, runs a lambda, closes the file and has Ghostscript render it, so the
 * text must also be valid PostScript. Tests of refusals, sizes and failing disks call the writer
 * directly, because they need control over when the document is begun or closed. The expected
 * numbers follow from one scale: a logical unit is a point by default and is written as ten file
 * units, with y turned to run up the page.
 */
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/toolkit/psFixture.h"

using qvtest::countOf;

namespace {

using PsWriter = qvtest::PsFiles;

// The page body: what the drawing wrote between the page start's
// "newpath" and the page end.
std::string body(const std::string &file)
{
    // The search starts behind the prolog and takes the first "newpath", since arcs write further
    // ones into the body. The 8 skipped below is the length of "newpath" with its line feed.
    const size_t start = file.find("newpath\n", file.find("%%EndProlog"));
    // Searching from the back finds the last page end, so for a file of several pages the result
    // would run across all of them.
    const size_t end = file.rfind("grestore\nend\nshowpage\n");
    if (start == std::string::npos || end == std::string::npos || end < start) return "<no page>";
    return file.substr(start + 8, end - start - 8);
}

TEST_F(PsWriter, OneLineOnTheDefaultPageGivesTheReferenceFile)
{
    const std::string file = write("line.ps", [](qvPSFile ps) {
        EXPECT_EQ(qvPSDrawLine(ps, 0, 0, 100, 0), 1);
        // The document is ended here and the file closed by write() afterwards; the exact
        // comparison shows that closing adds no second trailer.
        EXPECT_EQ(qvPSEndDocument(ps), 1);
    });
    EXPECT_EQ(file, R"(%!PS-Adobe-2.0
%%Creator: qvPSFile
%%DocumentFonts: Helvetica
%%BoundingBox: 56 56 538 785
%%Pages: (atend)
%%EndComments
/qvpsdict 50 dict def
qvpsdict begin
/Color true def
/qvpslinewidth 5.000 def
/Lshow { currentpoint stroke moveto
    0 0 rmoveto show } def
/Rshow { currentpoint stroke moveto
    dup stringwidth pop neg 0 rmoveto show } def
/Cshow { currentpoint stroke moveto
    dup stringwidth pop -2 div 0 rmoveto show } def
/NL { stroke qvpslinewidth setlinewidth } def
/dashlen {10 mul} def
/Lsolid { NL [] 0 setdash } def
/Ldash { NL [6 dashlen 3 dashlen] 0 setdash } def
/Ldot { NL [1 dashlen 3 dashlen] 0 setdash } def
/Ldashdot { NL [1 dashlen 3 dashlen 6 dashlen 3 dashlen] 0 setdash } def
/Ldashdotdot { NL [1 dashlen 3 dashlen 6 dashlen 3 dashlen 1 dashlen 3 dashlen] 0 setdash } def
/BL { stroke qvpslinewidth 2 mul setlinewidth } def
/Lborder { BL [] 0 setdash } def
/GL { stroke qvpslinewidth 2 div setlinewidth } def
/Lgrid { GL [1 dashlen 3 dashlen] 0 setdash } def
end
%%EndProlog
%%Page: 1 1
qvpsdict begin
gsave
57 57 translate
0.100 0.100 scale
0 setgray
/Helvetica findfont 140 scalefont setfont
newpath
/qvpslinewidth 5.000 def
Lsolid
0 7285 moveto
1000 0 rlineto
stroke
grestore
end
showpage
%%Trailer
%%Pages: 1
)");
}

bool endsWith(const std::string &text, const std::string &end)
{
    // The size comparison has to come first: with a shorter text the subtraction would wrap around
    // and compare() would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The body is compared in full, so a case fails on any operator too many as well as on a missing
// one.
struct OperatorCase {
    const char *what;
    std::function<void(qvPSFile)> draw;
    std::string body;
};

// Written before the first line, arc or polygon definition of a page, and not before text, which
// is why the text cases below do without it.
const std::string solid = "/qvpslinewidth 5.000 def\nLsolid\n";

TEST_F(PsWriter, OperatorsAreWrittenOnlyAsTheStateChanges)
{
    // Positions are ten times x, and 7285 less ten times y. For the arc in a box of 100 × 50, the
    // centre (50, 25) becomes 500 7035, the radius is half the height, 250, and the x scale is 100
    // / 50 = 2. Its end angle is the start plus the extent, 90 + 180 = 270. A negative extent
    // swaps the two ends: 90 with -90 is written as 0 to 90.
    const OperatorCase cases[] = {
        {"two lines sharing an end point share one path",
         [](qvPSFile ps) {
             // The second line starts where the first ended, so no move is written. Its 50 units
             // down the page become -500, because PostScript's y runs upwards.
             qvPSDrawLine(ps, 0, 0, 100, 0);
             qvPSDrawLine(ps, 100, 0, 100, 50);
         },
         solid + "0 7285 moveto\n1000 0 rlineto\n0 -500 rlineto\nstroke\n"},
        {"a line apart from the path moves relatively",
         [](qvPSFile ps) {
             // The gap from x = 10 to x = 20 is bridged by a relative move of 100, which keeps
             // both lines in one path with one stroke.
             qvPSDrawLine(ps, 0, 0, 10, 0);
             qvPSDrawLine(ps, 20, 0, 30, 0);
         },
         solid + "0 7285 moveto\n100 0 rlineto\n100 0 rmoveto\n100 0 rlineto\nstroke\n"},
        {"a repeated colour is written once",
         [](qvPSFile ps) {
             // Green differs by 0.001, which three decimals would show, yet nothing is written:
             // colours this close count as equal. The grey used when Color is false is the
             // weighted brightness, 0.299 for pure red.
             qvPSSetColor(ps, 1.0, 0.0, 0.0);
             qvPSSetColor(ps, 1.0, 0.001, 0.0);
             qvPSDrawLine(ps, 0, 0, 10, 0);
         },
         "Color {1.000 0.000 0.000 setrgbcolor} {0.299 setgray} ifelse\n"
         "/qvpslinewidth 5.000 def\nLsolid\n0 7285 moveto\n100 0 rlineto\nstroke\n"},
        {"the pixel 0x808080 is grey 0.502",
         [](qvPSFile ps) { qvPSSetColor(ps, 128 / 255.0, 128 / 255.0, 128 / 255.0); },
         "Color {0.502 0.502 0.502 setrgbcolor} {0.502 setgray} ifelse\n"},
        {"a colour change keeps the lines before it in their colour",
         [](qvPSFile ps) {
             // PostScript paints a whole path in the colour current at the stroke, so the pending
             // line is stroked before the new colour. The "moveto" puts the current point back,
             // and the next line goes on from it.
             qvPSDrawLine(ps, 0, 0, 10, 0);
             qvPSSetColor(ps, 0.0, 0.0, 1.0);
             qvPSDrawLine(ps, 10, 0, 20, 0);
         },
         solid + "0 7285 moveto\n100 0 rlineto\ncurrentpoint stroke moveto\n"
         "Color {0.000 0.000 1.000 setrgbcolor} {0.114 setgray} ifelse\n100 0 rlineto\nstroke\n"},
        {"parentheses and backslashes escaped",
         [](qvPSFile ps) { qvPSDrawString(ps, 10, 20, "a(b)c\\"); }, "100 7085 moveto\n(a\\(b\\)c\\\\) Lshow\n"},
        {"a line feed in a text is an octal escape",
         [](qvPSFile ps) { qvPSDrawString(ps, 0, 0, "a\n%%Page: 9 9\tb\x7f"); },
         "0 7285 moveto\n(a\\012%%Page: 9 9\\011b\\177) Lshow\n"},
        {"centred and rotated text",
         [](qvPSFile ps) {
             // Alignment 1 selects Cshow. The origin is moved to the text's position before the
             // rotation, so the text turns about its own anchor rather than about the page corner.
             qvPSSetTextAlignment(ps, 1);
             qvPSSetTextAngle(ps, 90);
             qvPSDrawString(ps, 0, 0, "x");
         },
         "0 7285 moveto\ncurrentpoint gsave translate 90 rotate 0 0 moveto\n(x) Cshow\ngrestore\n"},
        {"rectangles close the pending path and go down the page",
         [](qvPSFile ps) {
             // The open line is stroked first, or it would become part of the filled path. The
             // rectangle starts at its top-left corner, 7285 - 200 = 7085, and its height of 40
             // goes down as -400.
             qvPSDrawLine(ps, 0, 0, 10, 0);
             qvPSFillRectangle(ps, 10, 20, 30, 40);
         },
         solid + "0 7285 moveto\n100 0 rlineto\nstroke\n100 7085 moveto\n300 0 rlineto\n0 -400 rlineto\n-300 0 rlineto\n"
         "closepath\nfill\n"},
        {"the X name of Times bold italic at 12",
         [](qvPSFile ps) { qvPSSetFont(ps, "-adobe-times-bold-i-normal--12-120-75-75-p-0-iso8859-1"); },
         "/Times-BoldItalic findfont 120 scalefont setfont\n"},
        {"a font change without a size is written at once",
         [](qvPSFile ps) { qvPSSetFont(ps, "Times"); }, "/Times-Roman findfont 140 scalefont setfont\n"},
        {"an unchanged font writes nothing", [](qvPSFile ps) { qvPSSetFont(ps, "Helvetica"); }, ""},
        {"a hostile family keeps only name characters",
         [](qvPSFile ps) { qvPSSetFont(ps, "Evil findfont pop (x) print /Bar"); },
         "/EvilfindfontpopxprintBar findfont 140 scalefont setfont\n"},
        {"a family of no name characters is Helvetica",
         [](qvPSFile ps) {
             // Helvetica is already the font of a fresh page and setting it would write nothing;
             // going to Times first makes the fallback visible in the output.
             qvPSSetFont(ps, "Times");
             qvPSSetFont(ps, "(){} %/");
         },
         "/Times-Roman findfont 140 scalefont setfont\n/Helvetica findfont 140 scalefont setfont\n"},
        {"a width change mid-page reaches the next line",
         [](qvPSFile ps) {
             // Width 3 is 3 × 5 = 15 file units. The definition alone changes nothing, as only a
             // style operator such as Lsolid applies it through NL; hence the style is written
             // again before the next line.
             qvPSDrawLine(ps, 0, 0, 10, 0);
             qvPSSetLineWidth(ps, 3);
             qvPSDrawLine(ps, 10, 0, 20, 0);
         },
         solid + "0 7285 moveto\n100 0 rlineto\ncurrentpoint stroke moveto\n/qvpslinewidth 15.000 def\n"
         "/qvpslinewidth 15.000 def\ncurrentpoint\nLsolid\n moveto\n100 7285 moveto\n100 0 rlineto\nstroke\n"},
        {"a style change strokes in place",
         [](qvPSFile ps) {
             // Ldash strokes by way of NL, and a stroke clears the current point. The point is
             // therefore left on the stack by "currentpoint" and taken up by "moveto" afterwards.
             // Repeating the same style adds nothing.
             qvPSDrawLine(ps, 0, 0, 10, 0);
             qvPSSetLineStyle(ps, 1);
             qvPSSetLineStyle(ps, 1);
         },
         solid + "0 7285 moveto\n100 0 rlineto\ncurrentpoint\nLdash\n moveto\n"},
        {"arcs at multiples of 90 degrees keep their angles",
         [](qvPSFile ps) { qvPSStrokeArc(ps, 0, 0, 100, 50, 90, 180); },
         solid + "500 7035 moveto\ncurrentpoint gsave translate 2.000 1.0 scale\nnewpath\n0.0 0.0 250.0 90.0 270 arc\n"
         "stroke\ngrestore\n"},
        {"a filled arc is a pie from the centre",
         [](qvPSFile ps) { qvPSFillArc(ps, 0, 0, 100, 100, 0, 90); },
         solid + "500 6785 moveto\ncurrentpoint gsave translate 1.000 1.0 scale\n0.0 0.0 500.0 0.0 90 arc\n"
         "closepath fill\ngrestore\n"},
        {"a clockwise extent is the same arc counter-clockwise",
         [](qvPSFile ps) { qvPSStrokeArc(ps, 0, 0, 100, 100, 90, -90); },
         solid + "500 6785 moveto\ncurrentpoint gsave translate 1.000 1.0 scale\nnewpath\n0.0 0.0 500.0 0.0 90 arc\n"
         "stroke\ngrestore\n"},
        {"an empty arc box draws nothing", [](qvPSFile ps) { qvPSStrokeArc(ps, 0, 0, 0, 10, 0, 90); }, ""},
        {"a polygon is defined once and drawn where asked",
         [](qvPSFile ps) {
             // The points are stored at their page positions, and each use shifts the procedure by
             // its offset: (5, 5) becomes 50 -50, and (0, 0) leaves it in place. The first
             // definition has number 1. Filling uses eofill, the even-odd rule.
             qvPSBeginPolygonDefinition(ps, 0, 0);
             qvPSAddPolygonPoint(ps, 10, 0);
             qvPSAddPolygonPoint(ps, 10, 10);
             EXPECT_EQ(qvPSEndPolygonDefinition(ps), 1);
             qvPSFillPolygon(ps, 1, 5, 5);
             qvPSStrokePolygon(ps, 1, 0, 0);
         },
         solid + "/qvpspolygon1 {\n    0 7285 moveto\n    100 7285 lineto\n    100 7185 lineto\n    closepath } def\n"
         "gsave 50 -50 translate qvpspolygon1\neofill\ngrestore\ngsave 0 0 translate qvpspolygon1\nstroke\ngrestore\n"},
    };
    for (const OperatorCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one file name, each overwriting the last, so no case may depend on an
        // earlier file.
        const std::string file = write("case.ps", c.draw);
        EXPECT_EQ(body(file), c.body);
    }
}

TEST_F(PsWriter, AConnectedPathIsStrokedAfterItsThreeHundredthSegment)
{
    const std::string file = write("segments.ps", [](qvPSFile ps) {
        for (long i = 0; i < 300; i++) qvPSDrawLine(ps, i, 0, i + 1, 0);
    });
    // moveto and 299 rlineto are 300 segments; the next line goes on from
    // the stroked path's end.
    const std::string page = body(file);
    // The flush comes just before the 300th line, so 299 lines lie ahead of it. The exact tail
    // below proves that the last line needs no new absolute move.
    const size_t split = page.find("currentpoint stroke moveto\n");
    ASSERT_NE(split, std::string::npos);
    EXPECT_EQ(countOf(page.substr(0, split), "rlineto\n"), 299);
    EXPECT_EQ(page.substr(split), "currentpoint stroke moveto\n10 0 rlineto\nstroke\n");
}

TEST_F(PsWriter, EveryAngleOnACircleIsUnchanged)
{
    const std::string file = write("circle.ps", [](qvPSFile ps) {
        // With an extent of 0 the end angle equals the start, so each call leaves one line naming
        // its angle twice. Both 0 and 360 are included, and 360 must not be folded to 0.
        for (int a = 0; a <= 360; a++) qvPSStrokeArc(ps, 0, 0, 100, 100, a, 0);
    });
    for (int a = 0; a <= 360; a++) {
        char line[64];
        // The start has one decimal and the end is a whole number. The fixed text in front and the
        // line feed behind keep the line for 1 from matching inside that for 11.
        snprintf(line, sizeof line, "0.0 0.0 500.0 %d.0 %d arc\n", a, a);
        EXPECT_EQ(countOf(file, line), 1) << a;
    }
}

TEST_F(PsWriter, EncapsulatedFilesHaveNoPageCommentsNorCount)
{
    const std::string file = write("picture.eps", [](qvPSFile ps) { qvPSDrawLine(ps, 0, 0, 1, 1); },
                                   QV_PS_TOP_DOWN | QV_PS_EPS);
    EXPECT_EQ(file.rfind("%!PS-Adobe-2.0 EPSF-2.0\n", 0), 0u);
    // The shorter "%%Page" matches both the page comments and the "%%Pages:" count, so one search
    // rules out both.
    EXPECT_EQ(countOf(file, "%%Page"), 0);
    EXPECT_TRUE(endsWith(file, "showpage\n%%Trailer\n"));
}

TEST_F(PsWriter, ClosingWithoutEndingWritesTheTrailer)
{
    // The lambda never ends the document. Begin opened page 1 and this call opens page 2, so the
    // close has to finish page 2 and count two pages.
    const std::string file = write("open.ps", [](qvPSFile ps) { qvPSNewPage(ps); });
    EXPECT_TRUE(endsWith(file, "grestore\nend\nshowpage\n%%Trailer\n%%Pages: 2\n"));
    EXPECT_EQ(countOf(file, "%%Trailer"), 1);
    // A file never begun stays empty rather than holding a page end.
    qvPSFile ps = qvPSOpenFile(path("empty.ps").c_str(), 100, 100, 0);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(qvPSCloseFile(ps), 1);
    EXPECT_EQ(qvtest::readText(path("empty.ps")), "");
}

TEST_F(PsWriter, AFileTheDiskCannotTakeIsNotReportedAsWritten)
{
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    // Opening the device works and writes to it fail for lack of space. The failure is demanded of
    // qvPSCloseFile(), so callers must check that result before relying on the file.
    qvPSFile ps = qvPSOpenFile("/dev/full", 210, 297, 0);
    ASSERT_NE(ps, nullptr);
    qvPSBeginDocument(ps);
    qvPSEndDocument(ps);
    EXPECT_EQ(qvPSCloseFile(ps), 0);
}

// The file appears whole or not at all: one the disk cannot take leaves the
// previous file as it was and no temporary beside it.
TEST_F(PsWriter, AFileTheDiskCannotTakeLeavesThePreviousOne)
{
    const std::string target = path("kept.ps");
    std::ofstream(target) << "old";
    // Counted with the old file already there. The count afterwards must match, so a leftover
    // temporary would show up as one more entry.
    const int before = qvtest::entriesIn(folder.dir);
    {
        // The prolog alone is longer than 256 bytes, so the file cannot be completed. The limit is
        // confined to this block, because the write at the end of the test has to succeed.
        qvtest::FileSizeLimit limit(256);
        qvPSFile ps = qvPSOpenFile(target.c_str(), 210, 297, 0);
        ASSERT_NE(ps, nullptr);
        qvPSBeginDocument(ps);
        qvPSEndDocument(ps);
        EXPECT_EQ(qvPSCloseFile(ps), 0);
    }
    EXPECT_EQ(qvtest::readText(target), "old");
    EXPECT_EQ(qvtest::entriesIn(folder.dir), before);
    // A later write with enough room replaces the old content, so the failure has left nothing
    // behind that blocks the same name.
    EXPECT_EQ(write("kept.ps", [](qvPSFile) {}).rfind("%!PS-Adobe", 0), 0u);
}

TEST_F(PsWriter, EachPageStartsInBlackSoItsFirstColourIsWritten)
{
    const std::string file = write("red.ps", [](qvPSFile ps) {
        qvPSSetColor(ps, 1, 0, 0);
        qvPSDrawLine(ps, 0, 0, 10, 0);
        qvPSNewPage(ps);
        // Each page is enclosed in gsave and grestore, which drops its colour. Had the writer gone
        // on remembering red from page 1, this call would write nothing and the second line would
        // come out black.
        qvPSSetColor(ps, 1, 0, 0);
        qvPSDrawLine(ps, 0, 0, 10, 0);
    });
    const size_t page2 = file.find("%%Page: 2 2\n");
    ASSERT_NE(page2, std::string::npos);
    EXPECT_NE(file.find("0 setgray\n/Helvetica findfont 140 scalefont setfont\nnewpath\n"
                        "Color {1.000 0.000 0.000 setrgbcolor} {0.299 setgray} ifelse\n",
                        page2),
              std::string::npos);
    // The style is written again on the new page too.
    EXPECT_EQ(countOf(file.substr(page2), "Lsolid\n"), 1);
}

TEST_F(PsWriter, PageGeometryFollowsTheOptions)
{
    // Landscape exchanges the sides of the box: 257 mm now lies across, ending at 785, and 170 mm
    // up, ending at 538. The page is rotated by 90 degrees and then shifted by the full 7285 to
    // bring it back onto the paper.
    const std::string landscape = write("landscape.ps", [](qvPSFile) {}, QV_PS_TOP_DOWN | QV_PS_LANDSCAPE);
    EXPECT_NE(landscape.find("%%BoundingBox: 56 56 785 538\n"), std::string::npos);
    EXPECT_NE(landscape.find("0.100 0.100 scale\n90 rotate\n0 -7285 translate\n0 setgray\n"), std::string::npos);
    // Half size halves the area but not the offset: 56.69 + 240.9 gives 297 and 56.69 + 364.3
    // gives 420. The scale drops from 0.1 to 0.05, so drawing coordinates stay the same.
    const std::string half = write("half.ps", [](qvPSFile) {}, QV_PS_HALF_SIZE | QV_PS_GRAY | QV_PS_DUPLEX | QV_PS_TUMBLE);
    EXPECT_NE(half.find("%%BoundingBox: 56 56 297 420\n"), std::string::npos);
    EXPECT_NE(half.find("%%EndComments\n<< /Duplex true /Tumble true\n>> setpagedevice\n"), std::string::npos);
    EXPECT_NE(half.find("/Color false def\n"), std::string::npos);
    EXPECT_NE(half.find("0.050 0.050 scale\n"), std::string::npos);
}

TEST_F(PsWriter, SizesInLogicalUnitsAndMillimetres)
{
    qvPSFile ps = qvPSOpenFile(path("size.ps").c_str(), 170, 257, QV_PS_HALF_SIZE);
    ASSERT_NE(ps, nullptr);
    long w = 0, h = 0;
    double mw = 0, mh = 0;
    // A logical unit is now 2 points across and half a point down. The size in logical units
    // ignores the halving, whereas the paper size in millimetres includes it: 170 becomes 85.
    ASSERT_EQ(qvPSSetResolution(ps, 2.0, 0.5), 1);
    ASSERT_EQ(qvPSGetSize(ps, &w, &h), 1);
    EXPECT_EQ(w, 240);  // 481.9 points / 2
    EXPECT_EQ(h, 1457); // 728.5 points / 0.5
    ASSERT_EQ(qvPSGetPaperSize(ps, &mw, &mh), 1);
    EXPECT_NEAR(mw, 85.0, 1e-9);
    EXPECT_NEAR(mh, 128.5, 1e-9);
    // A resolution of zero is refused, and the scale checked at the end shows that the earlier 2.0
    // and 0.5 are kept.
    EXPECT_EQ(qvPSSetResolution(ps, 0.0, 1.0), 0);
    EXPECT_EQ(qvPSSetPaperOffset(ps, 10, 10), 1);
    ASSERT_EQ(qvPSBeginDocument(ps), 1);
    // Scale and offset are written at the start of a page, so both setters are closed once the
    // document has begun.
    EXPECT_EQ(qvPSSetResolution(ps, 1.0, 1.0), 0);
    EXPECT_EQ(qvPSSetPaperOffset(ps, 20, 20), 0);
    EXPECT_EQ(qvPSCloseFile(ps), 1);
    const std::string file = qvtest::readText(path("size.ps"));
    // The 10 mm offset is 28.35 points; adding the halved area gives 269 and 392. The scales are
    // 0.1 × 2 / 2 = 0.100 and 0.1 × 0.5 / 2 = 0.025.
    EXPECT_NE(file.find("%%BoundingBox: 28 28 269 392\n"), std::string::npos);
    EXPECT_NE(file.find("28 28 translate\n0.100 0.025 scale\n"), std::string::npos);
}

TEST_F(PsWriter, CallsOutOfStateAreRefusedAndWriteNothing)
{
    EXPECT_EQ(qvPSOpenFile(path("missing/dir.ps").c_str(), 10, 10, 0), nullptr);
    EXPECT_EQ(qvPSDrawLine(nullptr, 0, 0, 1, 1), 0);
    EXPECT_EQ(qvPSCloseFile(nullptr), 0);
    EXPECT_EQ(qvPSEndPolygonDefinition(nullptr), 0);

    qvPSFile ps = qvPSOpenFile(path("state.ps").c_str(), 170, 257, QV_PS_TOP_DOWN);
    ASSERT_NE(ps, nullptr);
    // Drawing, paging and ending all need a begun document, but the line width is accepted
    // beforehand and turns up in the prolog as 2 × 5 = 10.
    EXPECT_EQ(qvPSDrawLine(ps, 0, 0, 1, 1), 0);
    EXPECT_EQ(qvPSNewPage(ps), 0);
    EXPECT_EQ(qvPSEndDocument(ps), 0);
    EXPECT_EQ(qvPSSetLineWidth(ps, 2), 1); // kept for the prolog
    ASSERT_EQ(qvPSBeginDocument(ps), 1);
    EXPECT_EQ(qvPSBeginDocument(ps), 0);
    EXPECT_EQ(qvPSDrawString(ps, 0, 0, ""), 0);
    EXPECT_EQ(qvPSSetFont(ps, ""), 0);
    EXPECT_EQ(qvPSAddPolygonPoint(ps, 0, 0), 0);
    EXPECT_EQ(qvPSEndPolygonDefinition(ps), 0);
    // Polygon numbers start at 1, so 0 is out of range, and 1 is refused until a definition has
    // been completed.
    EXPECT_EQ(qvPSFillPolygon(ps, 0, 0, 0), 0);
    EXPECT_EQ(qvPSFillPolygon(ps, 1, 0, 0), 0); // not defined
    ASSERT_EQ(qvPSBeginPolygonDefinition(ps, 0, 0), 1);
    EXPECT_EQ(qvPSDrawLine(ps, 0, 0, 1, 1), 0); // would land inside the definition
    EXPECT_EQ(qvPSSetColor(ps, 1, 0, 0), 0);
    EXPECT_EQ(qvPSBeginPolygonDefinition(ps, 0, 0), 0);
    // From here on the document cannot be begun again, drawn into or ended twice; closing the file
    // is the one call left that succeeds.
    ASSERT_EQ(qvPSEndDocument(ps), 1); // closes the definition first
    EXPECT_EQ(qvPSEndDocument(ps), 0);
    EXPECT_EQ(qvPSNewPage(ps), 0);
    EXPECT_EQ(qvPSBeginDocument(ps), 0);
    EXPECT_EQ(qvPSDrawLine(ps, 0, 0, 1, 1), 0);
    EXPECT_EQ(qvPSCloseFile(ps), 1);
    const std::string file = qvtest::readText(path("state.ps"));
    EXPECT_EQ(file.rfind("%!PS-Adobe-2.0\n", 0), 0u);
    // The following "/Lshow" ties the match to the prolog, since the same definition can also
    // appear in a page body.
    EXPECT_NE(file.find("/qvpslinewidth 10.000 def\n/Lshow"), std::string::npos);
    EXPECT_NE(file.find("    0 7285 moveto\n    closepath } def\ngrestore\nend\nshowpage\n%%Trailer\n%%Pages: 1\n"),
              std::string::npos);
    EXPECT_EQ(countOf(file, "%%Trailer"), 1);
}

TEST_F(PsWriter, NumbersUseADecimalPointWhateverTheNumericLocale)
{
    // Copied into a string at once, because a later setlocale() call may overwrite the buffer this
    // pointer refers to.
    const std::string previous = setlocale(LC_NUMERIC, nullptr);
    if (setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        // Not installed: compiled into the test's folder from the system's
        // locale sources.
        const std::string command = "localedef -i de_DE -f UTF-8 '" + path("de_DE.UTF-8") + "' >/dev/null 2>&1";
        if (system(command.c_str()) != 0) GTEST_SKIP() << "no locale with a decimal comma";
        // LOCPATH is set only around the one call that loads the compiled locale, so later locale
        // lookups use the system's folders again.
        setenv("LOCPATH", folder.dir.c_str(), 1);
        const bool set = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        unsetenv("LOCPATH");
        if (!set) GTEST_SKIP() << "no locale with a decimal comma";
    }
    char probe[16];
    // Confirms that the C library really prints a comma now; otherwise the checks below would pass
    // without testing anything.
    snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");
    const std::string file = write("comma.ps", [](qvPSFile ps) { qvPSSetColor(ps, 0.5, 0.25, 1); });
    // The locale belongs to the whole process, so it is put back before the file is examined and
    // before other tests run.
    setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_NE(file.find("0.100 0.100 scale\n"), std::string::npos);
    EXPECT_NE(file.find("Color {0.500 0.250 1.000 setrgbcolor}"), std::string::npos);
}

struct KanjiCase {
    const char *locale;
    const char *font;
    const char *text;
    const char *map;
};

TEST_F(PsWriter, JapaneseTextIsShownInLatinAndCMapRuns)
{
    // Text is split into runs, Latin ones in parentheses with the chosen font and Japanese ones in
    // hex with a CMap font. The locale picks the encoding: "ja" alone means EUC and "japanese"
    // Shift JIS. Helvetica pairs with GothicBBB-Medium, while Times and Courier pair with
    // Ryumin-Light. Neighbouring characters of one kind share a run.
    const KanjiCase cases[] = {
        {"ja_JP.SJIS", "Helvetica", "A\x82\xa0\x82\xa2(B)",
         "/strfontmap [ (A) /Helvetica <82 a0 82 a2> /GothicBBB-Medium-RKSJ-H (\\(B\\)) /Helvetica ] def\n"},
        {"japanese", "Times", "\x93\xfa\x96\x7b",
         "/strfontmap [ <93 fa 96 7b> /Ryumin-Light-RKSJ-H ] def\n"},
        {"ja_JP.eucJP", "Helvetica", "x\xa4\xa2y",
         "/strfontmap [ (x) /Helvetica <a4 a2> /GothicBBB-Medium-EUC-H (y) /Helvetica ] def\n"},
        {"ja", "Courier", "\xc6\xfc\xcb\xdc",
         "/strfontmap [ <c6 fc cb dc> /Ryumin-Light-EUC-H ] def\n"},
        {"ja_JP.UTF-8", "Helvetica", "1\xe3\x81\x82\xe3\x81\x84\n",
         "/strfontmap [ (1) /Helvetica <e3 81 82 e3 81 84> /GothicBBB-Medium-UniJIS-UTF8-H (\\012) /Helvetica ] def\n"},
        {"ja_JP.utf8", "Times", "\xf0\x9f\x98\x80z",
         "/strfontmap [ <f0 9f 98 80> /Ryumin-Light-UniJIS-UTF8-H (z) /Times-Roman ] def\n"},
        // A sequence cut by the text's end stops there.
        {"ja_JP.UTF-8", "Helvetica", "a\xe3\x81", "/strfontmap [ (a) /Helvetica <e3 81> /GothicBBB-Medium-UniJIS-UTF8-H ] def\n"},
        {"ja_JP.UTF-8", "Helvetica", "\xfd\x80\x80", "/strfontmap [ <fd 80 80> /GothicBBB-Medium-UniJIS-UTF8-H ] def\n"},
        // A lead without its trail is a single byte.
        {"ja_JP.SJIS", "Helvetica", "\x82", "/strfontmap [ (\x82) /Helvetica ] def\n"},
    };
    for (const KanjiCase &c : cases) {
        SCOPED_TRACE(c.locale + std::string(" ") + c.text);
        const std::string file = write("kanji.ps", [&c](qvPSFile ps) {
            qvPSSetLocale(ps, c.locale);
            qvPSSetFont(ps, c.font);
            // A fatal assertion inside the lambda leaves only the lambda, so write() still closes
            // and renders the file.
            ASSERT_EQ(qvPSDrawString(ps, 0, 0, c.text), 1);
        });
        const std::string page = body(file);
        const size_t map = page.find("/strfontmap");
        ASSERT_NE(map, std::string::npos);
        // Cuts out the map's line with its line feed; anything written before it, such as a font
        // change, is left out of the comparison.
        EXPECT_EQ(page.substr(map, page.find('\n', map) + 1 - map), c.map);
        // The map holds pairs of string and font, so the loop steps by 2 and ends at length less
        // 2. Three runs make six entries, giving i = 0, 2 and 4, with the font found at i + 1.
        EXPECT_NE(page.find("] def\nstrfontmap length 2 sub /n exch def\n0 2 n {\n    /i exch def\n"
                            "    i 1 add strfontmap exch get findfont 140 scalefont setfont\n"
                            "    strfontmap i get show\n} for\n"),
                  std::string::npos);
    }
}

TEST_F(PsWriter, AlignedJapaneseTextIsMovedByItsTotalWidth)
{
    const std::string file = write("right.ps", [](qvPSFile ps) {
        qvPSSetLocale(ps, "ja_JP.UTF-8");
        // Alignment 2 is right. Each run has its own font, so a first loop selects the fonts and
        // adds up the widths; the start is then moved left by the total before a second loop shows
        // the runs. Even a single Latin letter takes this path under a Japanese locale.
        qvPSSetTextAlignment(ps, 2);
        qvPSDrawString(ps, 0, 0, "a");
    });
    EXPECT_NE(file.find("strfontmap length 2 sub /n exch def\n/totalstrwidth 0 def\n0 2 n {\n    /i exch def\n"
                        "    i 1 add strfontmap exch get findfont 140 scalefont setfont\n    strfontmap i get\n"
                        "    stringwidth pop totalstrwidth add\n    /totalstrwidth exch def\n} for\n"
                        "totalstrwidth neg 0 rmoveto\n0 2 n {\n"),
              std::string::npos);
}

TEST_F(PsWriter, JapaneseTextRendersAlikeInEveryEncoding)
{
    struct Encoded {
        const char *locale;
        const char *text; // "Aあ漢"
    };
    const Encoded encodings[] = {
        {"ja_JP.SJIS", "A\x82\xa0\x8a\xbf"},
        {"ja_JP.eucJP", "A\xa4\xa2\xb4\xc1"},
        {"ja_JP.UTF-8", "A\xe3\x81\x82\xe6\xbc\xa2"},
    };
    qvtest::Picture pictures[3];
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(encodings[i].locale);
        const std::string name = std::string("japanese") + std::to_string(i) + ".ps";
        write(name, [&](qvPSFile ps) {
            qvPSSetLocale(ps, encodings[i].locale);
            qvPSSetFont(ps, "-*-helvetica-medium-r-normal--40-*-*-*-p-*-*-*");
            qvPSDrawString(ps, 100, 200, encodings[i].text);
        });
        std::string log;
        ASSERT_TRUE(render(name, 1, &pictures[i], &log)) << log;
        EXPECT_NE(log.find(qvtest::PsFolder::droidFont), std::string::npos) << log;
        EXPECT_EQ(log.find("Substituting"), std::string::npos) << log;
    }
    // The two Japanese characters stand right of the "A" on the baseline.
    int ink = 0;
    // At 40 points the "A" is about 27 wide and ends near x = 127, so counting from 130 excludes
    // it. Two full-width characters reach to about 207, and the rows stop at the baseline, y =
    // 200.
    for (int x = qvtest::pageX(130); x < qvtest::pageX(220); x++)
        for (int y = qvtest::pageY(165); y < qvtest::pageY(200); y++) ink += pictures[0].at(x, y) != 0xFFFFFF;
    EXPECT_GT(ink, 200);
    for (int i = 1; i < 3; i++) {
        int differ = 0;
        // Only the first picture's size is walked. A smaller one still fails, because at() gives
        // -1 outside it and that differs from any pixel.
        for (int y = 0; y < pictures[0].height(); y++)
            for (int x = 0; x < pictures[0].width(); x++) differ += pictures[0].at(x, y) != pictures[i].at(x, y);
        EXPECT_EQ(differ, 0) << encodings[i].locale;
    }
}

} // namespace
