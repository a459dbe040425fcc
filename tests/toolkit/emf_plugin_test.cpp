/*
 * Draws a small scene through a plug-in canvas into an EMF file in a scratch folder and checks the
 * records read back from it. A canvas from make() calls drawScene with the fixture's Scene. A
 * normal cycle opens a target, sets the scale, starts and ends the drawing and closes the target;
 * the file is read only after that close or after the canvas is destroyed, since the metafile is
 * complete only then. Tests use the canvas functions for drawing and the function pointers of the
 * plug-in's record for everything about the target.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/draw/qvDrawContext.h"
#include "tests/support/emfReader.h"
#include "tests/support/outputFiles.h"
#include "tests/support/uemfCheck.h"
#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/drawing/qvDrawing.h"
#include "toolkit/drawing/qvGraphics.h"
#include "toolkit/drawing/qvPluginCanvas.h"
#include "toolkit/qvCanvas.h"

// The "EMF" drawing plug-in: a plug-in canvas drawn into a metafile on the
// headless screen (1024 × 768 at 96 dpi), the file read back.

namespace {

using enum qvtest::EmfType;

// Handed to the draw callback by address. The call count shows whether a drawing cycle reached the
// callback at all, which the failure tests rely on.
struct Scene {
    qvComponent graphics = nullptr;
    int calls = 0;
};

// A line from the origin, a rectangle outline, a filled triangle and a text.
void drawScene(qvComponent canvas, void *data)
{
    auto *scene = static_cast<Scene *>(data);
    scene->calls++;
    qvDrawLine(canvas, scene->graphics, 0, 0, 100, 0);
    qvDrawRectangle(canvas, scene->graphics, 10, 20, 100, 50);
    // Three points as x, y pairs; the count passed below is that of points, not of array elements.
    const long triangle[6] = {200, 10, 240, 60, 190, 50};
    qvFillPolygon(canvas, scene->graphics, triangle, 3);
    qvDrawString(canvas, scene->graphics, 30, 200, "EMF");
}

// The canvas is not made in SetUp, because some tests change the resolution or prepare the target
// file first.
struct EmfPlugin : qvtest::ToolkitFixture {
    std::string dir;
    std::string path;
    qvComponent frame = nullptr;
    Scene scene;

    void SetUp() override
    {
        ToolkitFixture::SetUp();
        setenv("FONTCONFIG_FILE", QV_TEST_FONTS_CONF, 1);
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a string literal.
        char tmpl[] = "/tmp/qv_emfplugin_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/canvas.emf";
        frame = qvCreateFrame("frame", nullptr);
        scene.graphics = qvCreateGraphics("ink", "SForeground", "red", nullptr);
    }
    void TearDown() override
    {
        // The toolkit goes down before the file is removed, so a canvas that lives until then
        // cannot write one afterwards. rmdir needs an empty folder, which is why the file goes
        // first.
        ToolkitFixture::TearDown();
        std::remove(path.c_str());
        rmdir(dir.c_str());
    }
    qvComponent make()
    {
        // The canvas gets a pointer to the fixture's scene, so the scene must outlive every cycle
        // drawn through it.
        return qvCreatePluginCanvas(frame, "output", "SPluginName", "EMF", "FDrawFunc", drawScene, "PDrawData", &scene,
                                    nullptr);
    }
    static qvDrawingPluginRec *rec(qvComponent c) { return qvGetPluginCanvasRec(c); }
    static void *instance(qvComponent c) { return qvPluginCanvasOf(c).plugin->instance; }
    // Returns the plug-in's own result, 1 when the target is open and 0 when it cannot be. The
    // plug-in functions take the instance, not the canvas.
    int open(qvComponent c, const std::string &name) { return rec(c)->open_target_file(instance(c), name.c_str()); }
};

TEST_F(EmfPlugin, TheRecordOffersOneFileTypeAndThePluginIsListedAsAFileWriter)
{
    bool listed = false;
    // Names are indexed from 0 without gaps, and the first null ends the list.
    for (int i = 0; qvGetDrawingPluginName(i, QV_DRAWING_PLUGIN_FILE) != nullptr; i++)
        listed = listed || std::string(qvGetDrawingPluginName(i, QV_DRAWING_PLUGIN_FILE)) == "EMF";
    EXPECT_TRUE(listed);
    qvComponent c = make();
    ASSERT_NE(c, nullptr);
    qvDrawingPluginRec *r = rec(c);
    EXPECT_STREQ(r->head.long_name, "Enhanced Meta File");
    // rfind with position 0 tests for a prefix, so the description may go on after its first line.
    EXPECT_EQ(std::string(r->head.description).rfind("Enhanced Meta File Plugin Version 0.1\n", 0), 0u);
    EXPECT_EQ(r->head.capability, 0);
    EXPECT_STREQ(r->file_type_list[0], "EMF");
    EXPECT_EQ(r->file_type_list[1], nullptr);
    EXPECT_STREQ(r->file_filter_list[0], "*.emf");
    // These entries are null for this plug-in, so a caller has to test them before calling.
    EXPECT_EQ(r->new_page, nullptr);
    EXPECT_EQ(r->get_page_range, nullptr);
    EXPECT_EQ(r->extra_query(instance(c)), 15);
    EXPECT_EQ(r->get_drawing_caps(instance(c)), 0xFFF7FF80UL);

    // A4 with 20 mm margins; an unknown paper keeps its size, not the margins.
    long paper = 0, orientation = -1;
    double m[4] = {};
    EXPECT_EQ(r->get_paper(instance(c), &paper, &orientation, &m[0], &m[1], &m[2], &m[3]), 1);
    EXPECT_EQ(paper, 0x1000004);
    EXPECT_EQ(orientation, 0);
    EXPECT_EQ(m[0], 20.0);
    EXPECT_EQ(r->set_paper(instance(c), 12345, 0, 10, 10, 5, 5), 0);
    double width = 0, height = 0;
    EXPECT_EQ(r->get_paper_area(instance(c), &width, &height), 1);
    // The new margins count although the call returned 0: 210 - 10 - 10 = 190 and 297 - 5 - 5 =
    // 287.
    EXPECT_DOUBLE_EQ(width, 190.0);
    EXPECT_DOUBLE_EQ(height, 287.0);
}

TEST_F(EmfPlugin, ClientSizeIsThePrintableAreaInReferencePixelsPerScale)
{
    struct Case {
        int dpi;
        double x_factor, y_factor;
        int width, height;
    };
    // The scale divides the exact size before rounding down, and each axis has its own factor:
    // 642.52 / 2 = 321.26 gives 321 and 971.34 / 4 = 242.83 gives 242.
    const Case cases[] = {
        {96, 1.0, 1.0, 642, 971},   // floor(170 × 96 / 25.4), floor(257 × 96 / 25.4)
        {96, 2.0, 4.0, 321, 242},
        {120, 1.0, 1.0, 803, 1214}, // the window system's resolution is the reference's
        {96, 0.0, 0.0, 0, 0},       // no finite size
    };
    for (const Case &k : cases) {
        // Set before the canvas is made and the target opened, so that both see this case's
        // resolution.
        backend.setDpi(k.dpi, k.dpi);
        qvComponent c = make();
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(open(c, path), 1);
        rec(c)->set_scale(instance(c), k.x_factor, k.y_factor);
        int width = 0, height = 0;
        EXPECT_TRUE(qvPluginCanvasGetClientSize(c, &width, &height));
        EXPECT_EQ(width, k.width) << k.dpi << " dpi, " << k.x_factor;
        EXPECT_EQ(height, k.height) << k.dpi << " dpi, " << k.y_factor;
        qvDestroyComponent(c, 0);
    }
}

TEST_F(EmfPlugin, ADrawingCycleRecordsTheCanvasFromTheMetafilesTopLeft)
{
    qvComponent c = make();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(open(c, path), 1);
    EXPECT_TRUE(qvIsPluginCanvasDrawable(c));
    rec(c)->set_scale(instance(c), 2.0, 2.0);
    EXPECT_TRUE(qvStartDrawing(c, "document"));
    EXPECT_TRUE(qvEndDrawing(c));
    // One start and end pair runs the draw callback exactly once.
    EXPECT_EQ(scene.calls, 1);
    EXPECT_EQ(rec(c)->close_target(instance(c)), 1);
    EXPECT_FALSE(qvIsPluginCanvasDrawable(c));
    EXPECT_EQ(rec(c)->close_target(instance(c)), 0); // nothing open any more

    const qvtest::EmfFile f = qvtest::readEmf(path);
    ASSERT_TRUE(f.valid);
    // The header carries the total size and record count, which are known only after the last
    // record, so agreement shows that the header was completed at the close.
    EXPECT_EQ(f.bytesField(), f.data.size());
    EXPECT_EQ(f.recordsField(), f.records.size());
    EXPECT_EQ(f.records.back().type, EMF_EOF);
    EXPECT_EQ(f.device(0), 1024);
    EXPECT_EQ(f.device(1), 768);
    // Two reference pixels per logical unit, origins untouched.
    EXPECT_EQ(f.ofType(EMF_SETMAPMODE).at(0)->fields(1), (std::vector<int32_t>{8}));
    // The window extent is the device size divided by the scale, 1024 / 2 and 768 / 2. Against a
    // viewport of 1024 by 768 this doubles every logical coordinate.
    EXPECT_EQ(f.ofType(EMF_SETWINDOWEXTEX).at(0)->fields(2), (std::vector<int32_t>{512, 384}));
    EXPECT_EQ(f.ofType(EMF_SETVIEWPORTEXTEX).at(0)->fields(2), (std::vector<int32_t>{1024, 768}));
    // The line: both ends drawn, the last one as a pixel of the pen colour.
    EXPECT_EQ(f.ofType(EMF_MOVETOEX).at(0)->fields(2), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(f.ofType(EMF_LINETO).at(0)->fields(2), (std::vector<int32_t>{100, 0}));
    // EMF colours keep red in the lowest byte, so red is 0x0000FF here.
    EXPECT_EQ(f.ofType(EMF_SETPIXELV).at(0)->fields(3), (std::vector<int32_t>{100, 0, 0x0000FF}));
    // The record's right and bottom edges are exclusive, so they lie one further than x + width
    // and y + height: 10 + 100 + 1 = 111 and 20 + 50 + 1 = 71.
    EXPECT_EQ(f.ofType(EMF_RECTANGLE).at(0)->fields(4), (std::vector<int32_t>{10, 20, 111, 71}));
    // The first four numbers are the polygon's bounds, then comes the point count 3, then the
    // points.
    EXPECT_EQ(f.ofType(EMF_POLYGON).at(0)->fields(11), (std::vector<int32_t>{190, 10, 240, 60, 3, 200, 10, 240, 60, 190, 50}));
    const qvtest::EmfRecord &text = *f.ofType(EMF_EXTTEXTOUTW).at(0);
    // Byte offsets into the text record: 36 and 40 hold the reference point, 44 the number of
    // characters.
    EXPECT_EQ(text.i32(36), 30);
    EXPECT_LT(text.i32(40), 200); // the top of a text whose baseline is at 200
    EXPECT_EQ(text.u32(44), 3u);
    // Logical (0, 0) is the metafile's top-left corner, not the margins'
    // (75 pixels in); everything else lies at twice its logical place.
    EXPECT_EQ(f.bound(0), 0);
    EXPECT_EQ(f.bound(1), 0);
    // The triangle reaches furthest right, to logical 240, which is 480 at scale 2.
    EXPECT_EQ(f.bound(2), 480);
    EXPECT_GE(f.bound(3), 2 * text.i32(40) + 2);
    EXPECT_EQ(qvtest::uemfRejects(path), "");
}

TEST_F(EmfPlugin, DestroyingTheCanvasWithoutClosingTheTargetCompletesTheFile)
{
    qvComponent c = make();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(open(c, path), 1);
    EXPECT_TRUE(qvStartDrawing(c, "document"));
    qvDrawingPluginRec *r = rec(c);
    qvDrawSurface *source = qvCreateDrawSurface(3, 3);
    EXPECT_EQ(r->copy_area(instance(c), qvDrawSurfaceCairo(source), 0, 0, 3, 3, 5, 5, 6, 6), 1);
    // A null source or an empty source area is refused with 0 and must record nothing, so the
    // count of bitmap records below stays at one.
    EXPECT_EQ(r->copy_area(instance(c), nullptr, 0, 0, 3, 3, 5, 5, 6, 6), 0);
    EXPECT_EQ(r->copy_area(instance(c), qvDrawSurfaceCairo(source), 0, 0, 0, 3, 5, 5, 6, 6), 0);
    // The source goes away while the metafile is still open, so its pixels must have been taken
    // during copy_area.
    qvFreeDrawSurface(source);
    // Neither qvEndDrawing nor close_target has run; destroying the canvas has to finish the page
    // and the file.
    qvDestroyComponent(c, 0);
    const qvtest::EmfFile f = qvtest::readEmf(path);
    ASSERT_TRUE(f.valid);
    EXPECT_EQ(f.bytesField(), f.data.size());
    EXPECT_EQ(f.recordsField(), f.records.size());
    EXPECT_EQ(f.records.back().type, EMF_EOF);
    EXPECT_EQ(f.ofType(EMF_STRETCHDIBITS).size(), 1u);
    EXPECT_EQ(f.ofType(EMF_RECTANGLE).size(), 1u);
}

// The metafile appears whole or not at all: one the disk cannot take leaves
// the previous file as it was and no temporary beside it.
TEST_F(EmfPlugin, AMetafileTheDiskCannotTakeLeavesThePreviousOne)
{
    std::ofstream(path) << "old";
    qvComponent c = make();
    ASSERT_NE(c, nullptr);
    {
        // An EMF header alone takes at least 88 bytes, so the file cannot fit. Opening and drawing
        // still succeed, and only close_target reports the failure. The limit ends with this
        // block.
        qvtest::FileSizeLimit limit(64);
        ASSERT_EQ(open(c, path), 1);
        EXPECT_TRUE(qvStartDrawing(c, "document"));
        EXPECT_TRUE(qvEndDrawing(c));
        EXPECT_EQ(rec(c)->close_target(instance(c)), 0);
    }
    EXPECT_EQ(qvtest::readText(path), "old");
    EXPECT_EQ(qvtest::entriesIn(dir), 1);
    // With room the drawing replaces it.
    ASSERT_EQ(open(c, path), 1);
    EXPECT_TRUE(qvStartDrawing(c, "document"));
    EXPECT_TRUE(qvEndDrawing(c));
    EXPECT_EQ(rec(c)->close_target(instance(c)), 1);
    EXPECT_TRUE(qvtest::readEmf(path).valid);
    EXPECT_EQ(qvtest::entriesIn(dir), 1);
}

TEST_F(EmfPlugin, FailuresAreReportedAsFailures)
{
    qvComponent c = make();
    ASSERT_NE(c, nullptr);
    // A folder that does not exist: no metafile, and the canvas draws nothing.
    EXPECT_EQ(open(c, dir + "/missing/canvas.emf"), 0);
    EXPECT_FALSE(qvIsPluginCanvasDrawable(c));
    EXPECT_FALSE(qvStartDrawing(c, "document"));
    EXPECT_EQ(rec(c)->close_target(instance(c)), 0);
    EXPECT_EQ(scene.calls, 0);
    // A scale that leaves no window extent: the mapping fails, no page.
    ASSERT_EQ(open(c, path), 1);
    // The window extent would be 1024 / 1e12, which rounds to 0.
    rec(c)->set_scale(instance(c), 1e12, 1.0);
    EXPECT_FALSE(qvStartDrawing(c, "document"));
    EXPECT_EQ(scene.calls, 0);
    rec(c)->set_scale(instance(c), 1.0, 0.0);
    EXPECT_FALSE(qvStartDrawing(c, "document"));
    // A failed start leaves the target open, so it can still be closed with success.
    EXPECT_EQ(rec(c)->close_target(instance(c)), 1);
}

} // namespace
