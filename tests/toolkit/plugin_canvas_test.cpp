/*
 * Tests a canvas that hands its drawing to a plug-in, using a test library found through the
 * plug-in search path. The library calls the two extern "C" functions here: one appends to events
 * what happened, the other answers from settings how to behave. A test therefore fills settings,
 * creates or uses a canvas and then reads events, while drawPage notes the pages drawn. The last
 * tests check in which order library, linked-in and built-in plug-ins are listed.
 */
#include <map>
#include <string>
#include <vector>

#include "base/qvPlugin.h"
#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/drawing/qvDrawing.h"
#include "toolkit/drawing/qvGraphics.h"
#include "toolkit/drawing/qvPluginCanvas.h"
#include "toolkit/qvBuiltinDrawingPlugins.h"
#include "toolkit/qvCanvas.h"

// What the test drawing plug-in reports, and the answers it reads.
namespace {
std::vector<std::pair<std::string, long>> events;
std::map<std::string, long> settings;
} // namespace

// Outside the unnamed namespace and with C linkage, so that the separately built library can find
// it by its plain name.
extern "C" void qvTestDrawingEvent(const char *event, long value)
{
    events.emplace_back(event, value);
}

extern "C" long qvTestDrawingSetting(const char *key, long fallback)
{
    // A key that is not set yields the plug-in's own fallback, so an empty map means its default
    // behaviour.
    auto found = settings.find(key);
    return found != settings.end() ? found->second : fallback;
}

namespace {

// Compares names only; order and values have to be read from events itself.
int count(const std::string &event)
{
    int n = 0;
    for (const auto &e : events) n += e.first == event;
    return n;
}

struct Pages {
    std::vector<int> drawn;
};

void drawPage(qvComponent canvas, void *data)
{
    // Notes current_page at the moment of the call, so the page loop must have set it before the
    // draw function runs.
    static_cast<Pages *>(data)->drawn.push_back(qvPluginCanvasOf(canvas).current_page);
}

struct PluginCanvas : qvtest::ToolkitFixture {
    qvComponent frame = nullptr;
    Pages pages;

    void SetUp() override
    {
        ToolkitFixture::SetUp();
        events.clear();
        settings.clear();
        // After each change of the path the search is called with -1, so that files found under
        // the earlier path are not used again.
        qvSetPluginSearchPath(QV_TEST_DRAWING_PLUGIN_DIR);
        qvSearchPluginFileByIndex(-1);
        frame = qvCreateFrame("frame", nullptr);
    }
    void TearDown() override
    {
        ToolkitFixture::TearDown();
        qvSetPluginSearchPath(nullptr);
        qvSearchPluginFileByIndex(-1);
    }
    // Settings that concern creation must be in place before this call. The fixture's pages are
    // passed by address and collect what each canvas draws.
    qvComponent make()
    {
        return qvCreatePluginCanvas(frame, "output", "SPluginName", "testdrawing", "FDrawFunc", drawPage, "PDrawData",
                                    &pages, nullptr);
    }
};

TEST_F(PluginCanvas, CreationLoadsTheDrawingPluginIntoTheParentWindow)
{
    qvComponent c = make();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(qvIsPluginCanvas(c));
    EXPECT_EQ(count("set_parent"), 1);
    ASSERT_EQ(count("create_component"), 1);
    // The fixed position means that an event reported earlier during creation would shift this
    // check.
    EXPECT_EQ(events[1].second, 1); // a native window was handed over
    EXPECT_TRUE(qvIsPluginCanvasDrawable(c));
    int w = 0, h = 0;
    EXPECT_TRUE(qvGetClientSize(c, &w, &h));
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 400);
    qvDestroyComponent(c, 0);
    EXPECT_EQ(count("destroy_component"), 1);
}

TEST_F(PluginCanvas, ACreateComponentAnsweringOtherThanOneLeavesNoPlugin)
{
    // Only exactly 1 means success; with 2 and -1 in the list, a mere test for non-zero would
    // fail.
    for (long answer : {0L, 2L, -1L}) {
        settings["create"] = answer;
        qvComponent c = make();
        // Both outcomes are accepted: no canvas, or one without a plug-in that cannot be drawn on.
        if (c != nullptr) {
            EXPECT_EQ(qvPluginCanvasOf(c).plugin, nullptr) << answer;
            EXPECT_FALSE(qvIsPluginCanvasDrawable(c));
            qvDestroyComponent(c, 0);
        }
    }
    // What was never created must not be destroyed.
    EXPECT_EQ(count("destroy_component"), 0);
    EXPECT_EQ(qvCreatePluginCanvas(frame, "none", "SPluginName", "nosuchplugin", nullptr), nullptr);
}

TEST_F(PluginCanvas, PageLoopTable)
{
    // start, end, caps and failNewPage are answers of the plug-in; pages and requested are put
    // into the canvas as num_page and current_page before the start.
    struct Case {
        long start, end;
        unsigned long caps;
        int pages, requested;
        long failNewPage;
        bool result;
        std::vector<int> drawn;
    };
    // In the fifth row 2..9 with three pages is cut to 2..3. In the last, page 1 is drawn, the new
    // page before page 2 fails, and the start reports failure with page 2 undrawn.
    const std::vector<Case> cases = {
        {0, 0, 0x10, 1, 0, 0, true, {1}},               // all pages (one by default)
        {0, 0, 0x10, 3, 0, 0, true, {1, 2, 3}},
        {-4, 3, 0x10, 3, 2, 0, true, {2}},              // the requested page only
        {1, 3, 0x00, 3, 0, 0, true, {1}},               // no several-pages bit: page 1
        {2, 9, 0x10, 3, 0, 0, true, {2, 3}},            // end held to the number of pages
        {1, 2, 0x10, 2, 0, 1, false, {1}},              // a failing new page stops the loop
    };
    for (const Case &k : cases) {
        // Replaces the whole map, so no answer is carried over from the case before.
        settings = {{"start", k.start}, {"end", k.end}, {"caps", static_cast<long>(k.caps)}, {"failNewPage", k.failNewPage}};
        qvComponent c = make();
        ASSERT_NE(c, nullptr);
        qvPluginCanvasOf(c).num_page = k.pages;
        qvPluginCanvasOf(c).current_page = k.requested;
        pages = {};
        EXPECT_EQ(qvStartDrawing(c, "doc") != 0, k.result) << k.start << ".." << k.end;
        EXPECT_EQ(pages.drawn, k.drawn) << k.start << ".." << k.end;
        // Holds after the failing case too: the loop leaves no open drawing and no call reason
        // behind.
        EXPECT_EQ(qvPluginCanvasOf(c).drawing_started, 0);
        EXPECT_EQ(qvComponentOf(c).call_reason, -1);
        // Ending succeeds even when the start has failed.
        EXPECT_TRUE(qvEndDrawing(c));
        qvDestroyComponent(c, 0);
    }
}

TEST_F(PluginCanvas, ARedrawIsOneDrawingCycleAndARefresh)
{
    qvComponent c = make();
    // Drops what creation reported, so the sequence below begins with the redraw.
    events.clear();
    EXPECT_TRUE(qvRedrawCanvas(c));
    std::vector<std::string> order;
    for (const auto &e : events) order.push_back(e.first);
    EXPECT_EQ(order, (std::vector<std::string>{"start_drawing", "end_drawing", "refresh"}));
    EXPECT_EQ(pages.drawn, std::vector<int>{1});
    // The answer changes under an existing canvas: once it is not drawable, it refuses both redraw
    // and refresh.
    settings["drawable"] = 0;
    EXPECT_FALSE(qvRedrawCanvas(c));
    EXPECT_FALSE(qvRefreshCanvas(c));
}

TEST_F(PluginCanvas, HostCallbackDrawsOnlyInsideACycleForPageReasons)
{
    settings["flags"] = QV_DRAWING_PLUGIN_SELF_PAGING;
    qvComponent c = make();
    ASSERT_NE(c, nullptr);
    // Outside a cycle: the page reasons draw nothing; 0 draws.
    EXPECT_EQ(qvPluginCanvasHostCallback(nullptr, QV_DRAWING_PLUGIN_HOST_CR_DRAW, 0, c), 1);
    EXPECT_EQ(qvPluginCanvasHostCallback(nullptr, QV_DRAWING_PLUGIN_HOST_CR_DRAW_PAGE, 3, c), 1);
    // The callback answers 1 whether or not it draws, so the recorded pages are the evidence.
    EXPECT_TRUE(pages.drawn.empty());
    EXPECT_EQ(qvPluginCanvasHostCallback(nullptr, 0, 0, c), 1);
    EXPECT_EQ(pages.drawn.size(), 1u);
    // Inside: the plug-in's start calls back with 256 (page 1, then counted),
    // 257 (page 5) and 0 (page 5 again, uncounted).
    pages = {};
    settings["selfPaging"] = 1;
    EXPECT_TRUE(qvStartDrawing(c, "doc"));
    EXPECT_EQ(pages.drawn, (std::vector<int>{1, 5, 5}));
    EXPECT_EQ(qvPluginCanvasHostCallback(nullptr, 0, 0, nullptr), 1);
}

TEST_F(PluginCanvas, ProgramDrawingReachesThePluginsSlots)
{
    qvComponent c = make();
    qvComponent g = qvCreateGraphics("ink", nullptr);
    EXPECT_TRUE(qvFillRectangle(c, g, 7, 1, 2, 3));
    EXPECT_TRUE(qvDrawLine(c, g, 9, 0, 1, 1));
    EXPECT_FALSE(qvDrawRectangle(c, g, 0, 0, 1, 1)); // no such slot
    // Three points as x, y pairs. The count passed is in points, not in numbers, and so is the
    // value 3 reported below.
    const long star[] = {0, 0, 10, 0, 5, 8};
    EXPECT_TRUE(qvFillPolygon(c, g, star, 3));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), (std::pair<std::string, long>{"fill_polygon", 3}));
    EXPECT_EQ(count("fill_rectangle"), 1);
    EXPECT_EQ(count("draw_line"), 1);
    // Without a graphics object the call fails, although the plug-in has this slot.
    EXPECT_FALSE(qvFillRectangle(c, nullptr, 0, 0, 1, 1));
}

TEST_F(PluginCanvas, PolygonsAreReleasedWithTheLastUser)
{
    settings["polygonInstances"] = 1;
    // Lets both canvases share the loaded plug-in, so it must be set before the first make().
    settings["flags"] = QV_PLUGIN_MULTI_INSTANCE;
    qvComponent a = make();
    qvComponent b = make();
    qvComponent g = qvCreateGraphics("ink", nullptr);
    const long tri[] = {0, 0, 10, 0, 5, 8};
    EXPECT_TRUE(qvFillPolygon(a, g, tri, 3));
    EXPECT_TRUE(qvFillPolygon(b, g, tri, 3));
    // Two triangles of three points each: six points, two ends.
    EXPECT_EQ(count("polygon_point"), 6);
    EXPECT_EQ(count("polygon_end"), 2);
    qvDestroyComponent(a, 0);
    EXPECT_EQ(count("free_polygon"), 0); // b still uses the plug-in
    qvDestroyComponent(b, 0);
    EXPECT_EQ(count("free_polygon"), 2);
}

// The test plug-in's library, as the search found it.
bool library(const char *name)
{
    // The name is a full path, so only its end is compared.
    return name != nullptr && std::string(name).ends_with("/testdrawing.so");
}

// The last name of the list under a mask: the record added last.
std::string lastName(long mask)
{
    // Steps on until the next index gives null. An empty list leaves i at 0, where the name is
    // null too, hence the check below.
    int i = 0;
    while (qvGetDrawingPluginName(i + 1, mask) != nullptr) i++;
    const char *name = qvGetDrawingPluginName(i, mask);
    return name != nullptr ? name : "";
}

// With no plug-in library found, the list is the built-in records: the two
// file writers, then the printer.
TEST_F(PluginCanvas, TheBuiltInRecordsAloneAreTheFileWritersThenThePrinter)
{
    // The macro and the text join into one literal, naming a folder with no library in it. The two
    // calls with -1 then make the file search and the name list start anew.
    qvSetPluginSearchPath(QV_TEST_DRAWING_PLUGIN_DIR "/none");
    qvSearchPluginFileByIndex(-1);
    qvGetDrawingPluginName(-1, 0);
    EXPECT_STREQ(qvGetDrawingPluginName(0, QV_DRAWING_PLUGIN_FILE), "Postscript");
    EXPECT_STREQ(qvGetDrawingPluginName(1, QV_DRAWING_PLUGIN_FILE), "EMF");
    EXPECT_EQ(qvGetDrawingPluginName(2, QV_DRAWING_PLUGIN_FILE), nullptr);
    EXPECT_STREQ(qvGetDrawingPluginName(0, QV_DRAWING_PLUGIN_PRINTER), "Printer");
    EXPECT_EQ(qvGetDrawingPluginName(1, QV_DRAWING_PLUGIN_PRINTER), nullptr);
    // Drops the list built from this path, so a later test does not get it.
    qvGetDrawingPluginName(-1, 0);
}

TEST_F(PluginCanvas, TheListPutsLibrariesBeforeLinkedInRecordsAndFilters)
{
    qvUnregisterBuiltinDrawingPlugins(); // only the records below, whatever is built in
    // Static, as the registry is given its address and the record has to live as long as it is
    // listed.
    static qvDrawingPluginRec printer = {};
    printer.head.type = QV_DRAWING_PLUGIN_TYPE;
    printer.head.name = "memoryprinter";
    printer.head.long_name = "Memory Printer";
    printer.capability = QV_DRAWING_PLUGIN_PRINTER;
    ASSERT_NE(_qvAddPluginRec(&printer.head, "memoryprinter"), 0);
    qvGetDrawingPluginName(-1, 0);
    // The library first; the linked-in records after it, the built-ins
    // (registered with the application) before this one.
    EXPECT_TRUE(library(qvGetDrawingPluginName(0, 0)));
    EXPECT_EQ(lastName(0), "memoryprinter");
    EXPECT_EQ(lastName(QV_DRAWING_PLUGIN_PRINTER), "memoryprinter");
    EXPECT_TRUE(library(qvGetDrawingPluginName(0, QV_DRAWING_PLUGIN_FILE)));
    EXPECT_EQ(qvGetDrawingPluginName(-1, 0), nullptr);
    EXPECT_EQ(qvGetDrawingPluginName(-1, 0), nullptr); // a list already freed
    EXPECT_EQ(lastName(QV_DRAWING_PLUGIN_PRINTER), "memoryprinter"); // built anew
    // Taken out again so that later tests do not list it.
    qvRemovePluginRecList(&printer.head);
    // Registering the built-in records twice adds them once.
    const int first = qvRegisterBuiltinDrawingPlugins();
    // These calls also put back the built-in records that were removed at the start of the test.
    EXPECT_EQ(qvRegisterBuiltinDrawingPlugins(), first);
}

} // namespace
