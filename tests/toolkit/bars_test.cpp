/*
 * Checks status bars and tool bars by creating them through the toolkit and then reading what
 * reached the native side. native(bar) holds the edges, texts, images and buttons the control was
 * given, backend answers for the window system, and driver plays the user's clicks. Tool bar tests
 * that need images first put a bitmap on disk with Strip, because the bar looks for its file while
 * it is being created. The frame member holds the current test's window, and the click counter is
 * shared by the whole process.
 */
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "tests/support/bitmapFile.h"
#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/menus/qvToolBar.h"

namespace {

struct Bars : qvtest::ToolkitFixture {
    qvComponent frame = nullptr;

    // Each call makes a new frame and overwrites the member, so a test that calls this in a loop
    // destroys the old frame before the next round.
    qvComponent statusBar(const int *sizes, int useLastItem)
    {
        frame = qvCreateFrame("frame", nullptr);
        return qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvStatusBarClassRecord), "StatusBar", "status", frame,
                                 "PItemSizes", sizes, "bUseLastItem", useLastItem, nullptr);
    }

    // The default index of -1 leaves the choice of image to the tool bar, which gives the item the
    // next free number.
    qvComponent item(qvComponent bar, const char *type, const char *name, int index = -1)
    {
        return qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvToolItemClassRecord), type, name, bar, "iBitmapIndex",
                                 index, nullptr);
    }
};

// A bitmap strip beside the test program, where a tool bar of that name
// looks for it; removed afterwards.
struct Strip {
    // The process id keeps test programs running at the same time apart. Within one process the
    // name is the same each time, so only one Strip may exist at once.
    std::string name = "qvteststrip" + std::to_string(getpid());
    std::string path;
    explicit Strip(int images)
    {
        const std::string program = qv::platform::executablePath();
        path = program.substr(0, program.rfind('/')) + "/" + name + ".bmp";
        // The images are 16 by 16 and lie side by side, so 3 images make a 48 by 16 bitmap. The
        // multiplication repeats x in three bytes, giving a grey ramp: x = 2 becomes 0x020202.
        qvtest::writeBitmap(path, 16 * images, 16, [](int x, int) { return static_cast<uint32_t>(x * 0x10101); });
    }
    ~Strip() { std::remove(path.c_str()); }
};

// Counts across tests, so a test that reads it sets it to zero first.
int valueChanges = 0;

void countChange(qvComponent, void *)
{
    valueChanges++;
}

TEST_F(Bars, StatusPartsEndAtTheScaledRunningSums)
{
    static const int sizes[] = {100, 200, 0};
    struct Case {
        int dpi;
        int useLastItem;
        std::vector<int> edges;
    };
    // At 96 dpi the sums stay 100 and 100 + 200 = 300; 120 dpi scales them by 1.25 to 125 and 375.
    // The closing edge of -1 is present only when bUseLastItem is 1, and the 0 in sizes ends the
    // list without making a part.
    for (const Case &c : {Case{96, 1, {100, 300, -1}}, Case{120, 1, {125, 375, -1}}, Case{96, 0, {100, 300}}}) {
        backend.setDpi(c.dpi, c.dpi);
        qvComponent bar = statusBar(sizes, c.useLastItem);
        EXPECT_EQ(native(bar).statusEdges, c.edges) << c.dpi << " " << c.useLastItem;
        EXPECT_EQ(qvFrameOf(frame).status_bar, bar);
        qvDestroyComponent(frame, 0);
    }
    // Without sizes there is still one part, even though bUseLastItem is 0.
    const qvComponent bar = statusBar(nullptr, 0);
    EXPECT_EQ(native(bar).statusEdges, std::vector<int>{-1});
}

TEST_F(Bars, StatusTextsGoToTheirPartsAndOutOfRangeIndicesToTheLast)
{
    static const int sizes[] = {100, 200, 0};
    qvComponent bar = statusBar(sizes, 0);
    // The bar has two parts. Index 5 is past the end and lands in the last, while -1 means the
    // first. The text can be set through the frame or through the bar itself, and a null text
    // empties the part.
    EXPECT_TRUE(qvSetStatusText(frame, 5, "fifth"));
    EXPECT_TRUE(qvSetStatusText(frame, -1, "default"));
    EXPECT_EQ(native(bar).statusTexts, (std::vector<std::string>{"default", "fifth"}));
    EXPECT_TRUE(qvSetStatusText(bar, -1, nullptr));
    EXPECT_EQ(native(bar).statusTexts[0], "");

    // A frame that has no status bar refuses the text, as does a null component.
    qvComponent bare = qvCreateFrame("bare", nullptr);
    EXPECT_FALSE(qvSetStatusText(bare, 0, "x"));
    EXPECT_FALSE(qvSetStatusText(nullptr, 0, "x"));
}

TEST_F(Bars, SixteenPositiveSizesStillGiveParts)
{
    // Seventeen positive sizes, one more than is used: the edges stop after sixteen, at 16 * 10 =
    // 160. The extra last part is added on top of those, which makes 17 edges.
    static const int sizes[] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 0};
    for (int useLastItem : {1, 0}) {
        qvComponent bar = statusBar(sizes, useLastItem);
        const std::vector<int> &edges = native(bar).statusEdges;
        ASSERT_EQ(edges.size(), useLastItem == 1 ? 17u : 16u);
        EXPECT_EQ(edges[15], 160);
        EXPECT_TRUE(qvSetStatusText(frame, 20, "last"));
        EXPECT_EQ(native(bar).statusTexts.back(), "last");
        qvDestroyComponent(frame, 0);
    }
}

TEST_F(Bars, ToolItemsTakeTheNextFreeImageAndOnlyImagesInsideTheStrip)
{
    // Has to exist before the bar is created. It holds 3 images although the bar asks for 8, and
    // the count follows the file.
    Strip strip(3);
    frame = qvCreateFrame("frame", nullptr);
    qvComponent bar = qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvToolBarClassRecord), "ToolBar",
                                        strip.name.c_str(), frame, "iNumBitmap", 8, nullptr);
    ASSERT_NE(qvGetWindowHandle(bar), 0u);
    EXPECT_EQ(native(bar).imagePath, strip.path);
    EXPECT_EQ(native(bar).imageCount, 3);
    EXPECT_EQ(qvFrameOf(frame).tool_bar, bar);
    std::vector<qvComponent> items;
    for (const char *name : {"a", "b", "c"}) items.push_back(item(bar, "ToolItem", name));
    item(bar, "ToolSeparator", "line");
    items.push_back(item(bar, "ToolItem", "five", 5));
    items.push_back(item(bar, "ToolItem", "next"));
    std::vector<long> indices;
    for (qvComponent k : items) indices.push_back(qvPrimitiveOf(k).index);
    // The separator uses up no number, so a, b and c get 0, 1 and 2. An explicit 5 moves the
    // counter on, and the item after it gets 6.
    EXPECT_EQ(indices, (std::vector<long>{0, 1, 2, 5, 6}));
    std::vector<int> images;
    for (const auto &button : native(bar).toolButtons) images.push_back(button.image);
    // Items keep their number, but the native button gets -1 when the strip has no such image.
    // Here that applies to 5 and 6; the separator in fourth place has -1 too.
    EXPECT_EQ(images, (std::vector<int>{0, 1, 2, -1, -1, -1}));
    EXPECT_EQ(native(bar).toolButtons[3].style, QV_TOOL_SEPARATOR);
    // The size follows from the 16-pixel images: the bar is 16 + 4 + 8 = 28 high and an item 16 +
    // 8 = 24 wide.
    EXPECT_EQ(qvComponentOf(bar).iHeight, 16 + 2 * 2 + 8);
    EXPECT_EQ(qvComponentOf(items[0]).iWidth, 24);
}

TEST_F(Bars, ACheckToolItemReportsItsStateAfterAClickAndItsDescriptionAsTip)
{
    Strip strip(2);
    valueChanges = 0;
    frame = qvCreateFrame("frame", nullptr);
    qvComponent bar = qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvToolBarClassRecord), "ToolBar",
                                        strip.name.c_str(), frame, "iNumBitmap", 2, nullptr);
    qvComponent check = qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvToolItemClassRecord), "CheckToolItem",
                                          "check", bar, "SDescription", "Loop playback", "FCallbackFunc", countChange,
                                          nullptr);
    qvComponent push = item(bar, "ToolItem", "push");
    qvPopupWindow(frame);
    const qvWinHandle handle = qvGetWindowHandle(bar);
    const long id = qvComponentOf(check).component_id;
    EXPECT_TRUE(driver.clickToolButton(handle, id));
    // Starts at a value that is neither on nor off, so the check below proves that the call wrote
    // it.
    qvBool state = -1;
    EXPECT_TRUE(qvGetToolItemToggleState(check, &state));
    EXPECT_EQ(state, 1);
    EXPECT_EQ(valueChanges, 1);
    // A plain item has no state to report, so the call fails.
    EXPECT_FALSE(qvGetToolItemToggleState(push, &state));
    EXPECT_TRUE(qvSetToolItemToggleState(check, 0));
    EXPECT_FALSE(backend.toolButtonChecked(handle, id));
    EXPECT_EQ(backend.toolTipOf(handle, id), "Loop playback");
    EXPECT_EQ(backend.toolTipOf(handle, qvComponentOf(push).component_id), "");

    qvSetSensitive(check, 0);
    driver.clickToolButton(handle, id);
    // Still 1: neither the change made by the program above nor the click on the insensitive item
    // ran the callback.
    EXPECT_EQ(valueChanges, 1);
}

TEST_F(Bars, AToolBarWithoutItsBitmapHasNoNativeControl)
{
    frame = qvCreateFrame("frame", nullptr);
    qvComponent bar = qvCreateComponent(reinterpret_cast<qvComponentClass>(&qvToolBarClassRecord), "ToolBar",
                                        "qvnosuchstrip", frame, nullptr);
    // The bar component exists without a window. Items can still be added to it, and they keep
    // their number and toggle state themselves.
    EXPECT_EQ(qvGetWindowHandle(bar), 0u);
    qvComponent lone = item(bar, "CheckToolItem", "lone");
    EXPECT_EQ(qvPrimitiveOf(lone).index, 0);
    qvBool state = -1;
    EXPECT_TRUE(qvGetToolItemToggleState(lone, &state));
    EXPECT_EQ(state, 0);
}

} // namespace
