/*
 * Tests the tab box against a headless desktop: where added pages land, which page is visible
 * after a user or program switch, and how page positions scale with the resolution. A test builds
 * a frame with one tab box, adds pages through qvAddTabItem and compares the toolkit's own records
 * with the native windows behind them. Visibility and page positions are read after qvPopupWindow
 * has shown the frame.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/menus/qvTabBox.h"
#include "toolkit/qvButton.h"

namespace {

struct TabBoxes : qvtest::ToolkitFixture {
    qvComponent frame = nullptr;
    qvComponent tabs = nullptr;

    // Sets the resolution before anything is created, so that the frame and the tab box are built
    // for it.
    void makeTabBox(int dpi)
    {
        backend.setDpi(dpi, dpi);
        frame = qvCreateFrame("frame", "iWidth", 300, "iHeight", 200, nullptr);
        tabs = qvCreateTabBox(frame, "tabs", 0, nullptr);
    }

    // Looks the window up at each call, so a test reads the strip's present state and not an
    // earlier copy.
    const qv::window::HeadlessWindow &strip() { return native(tabs); }
};

TEST_F(TabBoxes, PagesGoWhereTheirIndexSaysAndTheOthersMoveUp)
{
    makeTabBox(96);
    qvComponent first = qvAddTabItem(tabs, "first", -1, nullptr);
    qvComponent second = qvAddTabItem(tabs, "second", -1, nullptr);
    // Index -1 appends, while 0 puts the page in front: "first" moves from 0 to 1 and "second"
    // from 1 to 2.
    qvComponent third = qvAddTabItem(tabs, "third", 0, "STitle", "Third", nullptr);
    EXPECT_EQ(strip().tabs, (std::vector<std::string>{"Third", "first", "second"}));
    EXPECT_EQ(qvPrimitiveOf(third).index, 0);
    EXPECT_EQ(qvPrimitiveOf(first).index, 1);
    EXPECT_EQ(qvPrimitiveOf(second).index, 2);
    EXPECT_EQ(qvTabBoxOf(tabs).num_item, 3);

    // Beyond the last page, on something else, or on nothing: no page.
    EXPECT_EQ(qvAddTabItem(tabs, "far", 4, nullptr), nullptr);
    EXPECT_EQ(qvAddTabItem(frame, "wrong", 0, nullptr), nullptr);
    EXPECT_EQ(qvAddTabItem(nullptr, "none", 0, nullptr), nullptr);
    // A refused page must leave neither a count nor a header behind.
    EXPECT_EQ(qvTabBoxOf(tabs).num_item, 3);
    EXPECT_EQ(strip().tabs.size(), 3u);

    EXPECT_TRUE(qvIsTabItem(first));
    EXPECT_FALSE(qvIsTabItem(tabs));
    qvComponent button = qvCreatePushButton(second, "button", nullptr);
    // The button sits on the page "second", so this search yields that page, whereas qvFindTabBox
    // goes on to the tab box that holds it.
    EXPECT_EQ(qvGetAncestorTabBox(button), second);
    EXPECT_EQ(qvFindTabBox(button), tabs);
    EXPECT_EQ(qvFindTabBox(frame), nullptr);
    EXPECT_EQ(qvGetSelectedTabIndex(frame), -1);
}

TEST_F(TabBoxes, AnIndexBeyondTwoPagesIsRefused)
{
    makeTabBox(96);
    qvAddTabItem(tabs, "one", -1, nullptr);
    qvAddTabItem(tabs, "two", -1, nullptr);
    // With two pages the valid indices are 0 to 2, where 2 appends; 3 would leave a gap.
    EXPECT_EQ(qvAddTabItem(tabs, "four", 3, nullptr), nullptr);
    EXPECT_EQ(qvTabBoxOf(tabs).num_item, 2);
    EXPECT_NE(qvAddTabItem(tabs, "three", 2, nullptr), nullptr);
}

TEST_F(TabBoxes, OnlyTheSelectedPageIsShownAndAUserPickSwitchesPages)
{
    backend.setDpi(96, 96);
    frame = qvCreateFrame("frame", "iWidth", 300, "iHeight", 200, nullptr);
    // The selection is given before a page exists and must still hold once three have been added.
    tabs = qvCreateTabBox(frame, "tabs", 0, "iSelectedTabIndex", 1, nullptr);
    std::vector<qvComponent> pages;
    for (const char *name : {"a", "b", "c"}) pages.push_back(qvAddTabItem(tabs, name, -1, nullptr));
    for (qvComponent button : pages) qvCreatePushButton(button, "press", nullptr);
    EXPECT_EQ(strip().selectedTab, 1);
    qvPopupWindow(frame);
    auto visible = [&] {
        std::vector<bool> shown;
        for (qvComponent page : pages) shown.push_back(native(page).visible);
        return shown;
    };
    EXPECT_EQ(visible(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(qvGetSelectedTabItem(tabs), pages[1]);

    // Counted before the pick, so that a layout move caused by it can be told from those of the
    // popup.
    const size_t movesBefore = native(pages[2]).moves.size();
    EXPECT_TRUE(driver.pickTab(qvGetWindowHandle(tabs), 2));
    EXPECT_EQ(visible(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(qvTabBoxOf(tabs).iSelectedTabIndex, 2);
    // The page shown is laid out again at the page area's size.
    ASSERT_GT(native(pages[2]).moves.size(), movesBefore);
    EXPECT_GT(native(pages[2]).moves.back().width, 0);
    EXPECT_GT(native(pages[2]).moves.back().height, 0);

    // The program switches pages; the strip keeps its highlighted tab.
    qvMapTabItem(tabs, 0);
    EXPECT_EQ(visible(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(strip().selectedTab, 2);
    // Neither -1 nor 7 names one of the three pages, so page 0 stays visible.
    qvMapTabItem(tabs, -1);
    EXPECT_EQ(qvMapTabItemDefault(tabs, 7), -1);
    EXPECT_EQ(visible(), (std::vector<bool>{true, false, false}));
}

TEST_F(TabBoxes, PagesKeepRoomForTheHeadersInsideTheBorderAtAnyResolution)
{
    // The sizes at 96 dpi grow by 120/96 = 1.25: the header from 25 to 31 (31.25 cut down), the
    // border from 4 to 5.
    for (const auto &[dpi, header, border] : {std::tuple{96, 25, 4}, std::tuple{120, 31, 5}}) {
        makeTabBox(dpi);
        qvComponent page = qvAddTabItem(tabs, "page", -1, nullptr);
        EXPECT_EQ(qvComponentOf(page).top_offset, header) << dpi;
        EXPECT_EQ(qvComponentOf(tabs).border, border) << dpi;
        qvCreatePushButton(page, "press", nullptr);
        qvPopupWindow(frame);
        // The page lies below the headers, inside the border, in the tab
        // box's parent window.
        EXPECT_EQ(qvComponentOf(page).y, border + header) << dpi;
        EXPECT_EQ(native(page).parent, qvGetWindowHandle(frame));
        EXPECT_EQ(native(page).y, qvComponentOf(tabs).y + border + header) << dpi;
        // The next round overwrites frame and tabs, so this frame has to go while it can still be
        // reached.
        qvDestroyComponent(frame, 0);
    }
}

} // namespace
