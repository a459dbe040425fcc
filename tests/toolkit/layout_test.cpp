/*
 * Tests how the toolkit lays out boxes and their children, scales and places frames, switches
 * components on and off, and takes windows down. Most layout cases set a box's current length by
 * hand, call getOptimumHeight or getOptimumWidth, and read the positions this leaves in the
 * children. The window side is checked through native(), which keeps the moves, style and state
 * the headless window system was given. Layout coordinates and window coordinates differ for
 * labels and titled boxes, so the two are compared separately.
 */
#include <vector>

#include <gtest/gtest.h>

#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/layout.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/qvButton.h"
#include "toolkit/qvDialog.h"

namespace {

using qv::toolkit::getOptimumHeight;
using qv::toolkit::getOptimumWidth;

struct Layout : qvtest::ToolkitFixture {
    qvComponent frame = nullptr;

    void SetUp() override
    {
        // The application has to be running before a frame can be created in it.
        ToolkitFixture::SetUp();
        frame = qvCreateFrame("frame", nullptr);
        ASSERT_NE(frame, nullptr);
    }

    // A box of the given orientation whose length along it is 200 (or
    // whatever the case sets), as the frame's layout would leave it.
    qvComponent box(long orientation, int length = 200)
    {
        qvComponent b = qvCreateBox(frame, "box", 0, "eOrientation", orientation, nullptr);
        // Sets the current length, not the initial one: stretching children share out the current
        // length, and no window system resizes the box here.
        if (orientation == 1) qvComponentOf(b).current_height = length;
        else qvComponentOf(b).current_width = length;
        return b;
    }

    // pos, len and optimum pick the member along the axis, so one set of expected numbers serves
    // column and row.
    static int pos(qvComponent c, long orientation) { return orientation == 1 ? qvComponentOf(c).y : qvComponentOf(c).x; }
    static int len(qvComponent c, long orientation)
    {
        return orientation == 1 ? qvComponentOf(c).current_height : qvComponentOf(c).current_width;
    }
    // More than a query: the call also places the children and sets their lengths, which is why
    // some cases drop its answer.
    static int optimum(qvComponent c, long orientation)
    {
        return orientation == 1 ? getOptimumHeight(c) : getOptimumWidth(c);
    }
};

// Each case runs along both axes: the same children in a column and in a row.
TEST_F(Layout, ChildrenAlongTheAxisGetTheFormulasIntegers)
{
    for (long o : {1L, 0L}) {
        SCOPED_TRACE(o == 1 ? "column" : "row");
        const char *pctName = o == 1 ? "iPercentageHeight" : "iPercentageWidth";

        // 20 and a stretching child in 200; a third one lies past the end.
        qvComponent p = box(o);
        // The number after the name is the initial length along the parent's axis, and 0
        // stretches. b takes 200 - 20 = 180 without regard to c, so c starts at 200.
        qvComponent a = qvCreateBox(p, "a", 20, nullptr);
        qvComponent b = qvCreateBox(p, "b", 0, nullptr);
        qvComponent c = qvCreateBox(p, "c", 30, nullptr);
        EXPECT_EQ(optimum(p, o), 200);
        EXPECT_EQ(std::vector<int>({pos(a, o), pos(b, o), pos(c, o)}), std::vector<int>({0, 20, 200}));
        EXPECT_EQ(std::vector<int>({len(a, o), len(b, o), len(c, o)}), std::vector<int>({20, 180, 30}));

        // A negative last child stops that many pixels short.
        p = box(o);
        qvCreateBox(p, "a", 20, nullptr);
        b = qvCreateBox(p, "b", -10, nullptr);
        EXPECT_EQ(optimum(p, o), 200);
        // From 20, with 200 - 20 - 10 = 170 for its length, b ends at 190.
        EXPECT_EQ(pos(b, o) + len(b, o), 190);

        // Percentages count with an initial length, and are ignored without.
        p = box(o, 100);
        // The initial length of 1 only makes the percentage count; it does not show in the result,
        // 30 and 70 of 100.
        a = qvCreateBox(p, "a", 1, pctName, 30, nullptr);
        b = qvCreateBox(p, "b", 1, pctName, 70, nullptr);
        optimum(p, o);
        EXPECT_EQ(std::vector<int>({pos(a, o), len(a, o), pos(b, o), len(b, o)}), std::vector<int>({0, 30, 30, 70}));
        p = box(o, 100);
        // With 0 both children merely stretch: the first takes the whole 100 and leaves nothing
        // for the second.
        a = qvCreateBox(p, "a", 0, pctName, 30, nullptr);
        b = qvCreateBox(p, "b", 0, pctName, 70, nullptr);
        optimum(p, o);
        EXPECT_EQ(std::vector<int>({pos(a, o), len(a, o), pos(b, o), len(b, o)}), std::vector<int>({0, 100, 100, 0}));

        // With spacing on, the box's margins (7) surround the children and
        // its spacing (7) separates them; a stretching child gives up half
        // the spacing towards each spaced neighbour and the end margin.
        p = box(o);
        a = qvCreateBox(p, "a", 20, "bSpacingOn", 1, nullptr);
        b = qvCreateBox(p, "b", 0, "bSpacingOn", 1, nullptr);
        EXPECT_EQ(optimum(p, o), 200);
        // b starts at 7 + 20 + 7 = 34. Of the remaining 166 it gives up 3 towards a, half of 7 in
        // integers, and 7 for the end margin: 156.
        EXPECT_EQ(std::vector<int>({pos(a, o), len(a, o), pos(b, o), len(b, o)}), std::vector<int>({7, 20, 34, 156}));
    }
}

TEST_F(Layout, BordersAndTitlesKeepSpaceInsideAndAboveABox)
{
    qvComponent outer = box(1, 300);
    qvComponent titled = qvCreateBox(outer, "titled", 100, "bBorderOn", 1, "bTitleOn", 1, "bSpacingOn", 1, nullptr);
    qvComponent inside = qvCreateBox(titled, "inside", 0, "bSpacingOn", 1, nullptr);
    EXPECT_EQ(qvComponentOf(titled).border, 2);
    // This space lies above the box and stands in for the outer margin, so y comes out below as 20
    // and not 27.
    EXPECT_EQ(qvComponentOf(titled).top_offset, 20);
    // Two passes: the first tells the titled box its own height.
    getOptimumHeight(outer);
    getOptimumHeight(outer);
    // The titled box sits below its title's space; its child inside the
    // border and the margin.
    EXPECT_EQ(qvComponentOf(titled).y, 20);
    EXPECT_EQ(qvComponentOf(inside).y, 2 + 7);
    // The top takes border and margin, 2 + 7 = 9; the bottom takes 7 and 2 again, which leaves 82.
    EXPECT_EQ(qvComponentOf(inside).current_height, 100 - 9 - 7 - 2);
}

TEST_F(Layout, BoxesTakeTheirSizeAndBorderStyle)
{
    qvComponent column = box(1);
    qvComponent text = qvCreateBox(column, "text", 0, "bUseTextHeight", 1, nullptr);
    // 32 in all: the margin of 7 above and below, and 18 for the text.
    EXPECT_EQ(qvComponentOf(text).iHeight, 2 * 7 + 18);
    qvComponent edged = qvCreateBox(column, "edged", 10, "bBorderOn", 1, nullptr);
    qvComponent titled = qvCreateBox(column, "titled", 10, "bBorderOn", 1, "bTitleOn", 1, "STitle", "Options", nullptr);
    // Masked to the two border bits, as the style holds others too. A title takes the sunken edge
    // away and leaves the plain border.
    EXPECT_EQ(native(edged).style & (QV_WS_BORDER | QV_WS_SUNKEN), static_cast<unsigned>(QV_WS_BORDER | QV_WS_SUNKEN));
    EXPECT_EQ(native(titled).style & (QV_WS_BORDER | QV_WS_SUNKEN), static_cast<unsigned>(QV_WS_BORDER));
    EXPECT_EQ(native(titled).text, "Options");
    qvComponent row = box(0);
    qvComponent wide = qvCreateBox(row, "wide", 40, nullptr);
    // In a row the same argument goes to the width, and the height stays unset.
    EXPECT_EQ(qvComponentOf(wide).iWidth, 40);
    EXPECT_EQ(qvComponentOf(wide).iHeight, 0);
}

TEST_F(Layout, MovesReachTheWindowSystemWithTheirShifts)
{
    qvComponent column = box(1);
    qvComponent label = qvCreateLabel(column, "label", nullptr);
    // qvSetComponentSize is given sizes only; the position it sends is the one in these fields.
    qvComponentOf(label).x = 0;
    qvComponentOf(label).y = 10;
    ASSERT_TRUE(qvSetComponentSize(label, 88, 20));
    const qv::window::HeadlessMove labelMove = native(label).moves.back();
    // A label's window starts 4 lower and is 4 shorter than its layout place, so its lower edge
    // stays at 10 + 20 = 30.
    EXPECT_EQ(labelMove.y, 14);
    EXPECT_EQ(labelMove.height, 16);

    qvComponent titled = qvCreateBox(column, "titled", 60, "bBorderOn", 1, "bTitleOn", 1, nullptr);
    qvComponent button = qvCreatePushButton(titled, "button", nullptr);
    qvComponentOf(button).y = 0;
    ASSERT_TRUE(qvSetComponentSize(button, 88, 19));
    // The titled box's window starts 16 above the box itself, so a child at 0 in the box is at 16
    // in the window.
    EXPECT_EQ(native(button).moves.back().y, 16);
    EXPECT_EQ(native(button).moves.back().height, 19);
    // The titled box's own window reaches up into its title's space.
    qvComponentOf(titled).y = 20;
    ASSERT_TRUE(qvSetComponentSize(titled, 100, 60));
    EXPECT_EQ(native(titled).moves.back().y, 4);
    // Up by 16 and taller by 16: 4 + 76 is the same lower edge as 20 + 60.
    EXPECT_EQ(native(titled).moves.back().height, 76);
}

TEST_F(Layout, SetComponentSizeKeepsWhatIsNotGiven)
{
    qvComponent label = qvCreateLabel(box(1), "label", nullptr);
    ASSERT_TRUE(qvSetComponentSize(label, 90, 30));
    const size_t moves = native(label).moves.size();
    // A zero means "keep this one". With both zero there is nothing to do: the answer is false and
    // no move is sent.
    EXPECT_FALSE(qvSetComponentSize(label, 0, 0));
    EXPECT_EQ(native(label).moves.size(), moves);
    EXPECT_TRUE(qvSetComponentSize(label, 0, 50));
    EXPECT_EQ(qvComponentOf(label).current_width, 90);
    EXPECT_EQ(qvComponentOf(label).current_height, 50);
}

TEST_F(Layout, ResolutionScalesInitialSizesUnlessTurnedOff)
{
    // Set before anything is created, because initial sizes are scaled at creation: 88 × 120 / 96
    // = 110.
    backend.setDpi(120, 120);
    qvComponent row = box(0);
    qvComponent scaled = qvCreatePushButton(row, "scaled", nullptr);
    qvComponent plain = qvCreatePushButton(row, "plain", "bDisableInitialScaling", 1, nullptr);
    EXPECT_EQ(qvComponentOf(scaled).iWidth, 110);
    EXPECT_EQ(qvComponentOf(plain).iWidth, 88);

    qvComponent big = qvCreateFrame("big", nullptr);
    EXPECT_EQ(native(big).width, 150);
    // 90 × 1.25 is 112.5, rounded up. The width, 120 × 1.25, comes out even at 150.
    EXPECT_EQ(native(big).height, 113);
    backend.setDpi(96, 96);
    qvComponent normal = qvCreateFrame("normal", nullptr);
    EXPECT_EQ(native(normal).width, 120);
    EXPECT_EQ(native(normal).height, 90);
}

TEST_F(Layout, FramesCascadeAndRestartPastAThirdOfTheDesktop)
{
    // The cascade position lives for the process: go round to its start.
    qvComponent f = nullptr;
    // A full round has ten positions, so twelve frames are sure to meet the first one, (30, 40).
    for (int i = 0; i < 12; i++) {
        f = qvCreateFrame("f", nullptr);
        if (qvComponentOf(f).x == 30 && qvComponentOf(f).y == 40) break;
    }
    ASSERT_EQ(qvComponentOf(f).y, 40);
    // The limit is tested on the previous position: 240 is within 256, so 265 still follows, and
    // only after that does the cascade start again.
    std::vector<int> ys;
    for (int i = 0; i < 10; i++) {
        f = qvCreateFrame("f", nullptr);
        ys.push_back(qvComponentOf(f).y);
        EXPECT_EQ(native(f).x, qvComponentOf(f).x);
    }
    // 40 + 25 k while the last stays within 768 / 3 = 256, then 40 again.
    EXPECT_EQ(ys, std::vector<int>({65, 90, 115, 140, 165, 190, 215, 240, 265, 40}));
}

TEST_F(Layout, ShownFrameSizesItselfToItsContent)
{
    qvComponent main = qvCreateMainFrame("main", nullptr);
    qvComponent column = qvCreateBox(main, "column", 0, nullptr);
    qvComponent label = qvCreateLabel(column, "label", "STitle", "Hello", nullptr);
    qvComponent button = qvCreatePushButton(column, "button", nullptr);
    // Nothing is sized by hand in this case: showing the frame runs the layout and moves the
    // windows.
    qvPopupWindow(main);
    // The box's margins (7) surround its children, which have spacing on;
    // the box itself has not, so the frame's margins leave it alone.
    EXPECT_EQ(native(label).text, "Hello");
    EXPECT_TRUE(native(main).visible);
    EXPECT_EQ(qvComponentOf(label).y, 7);
    EXPECT_EQ(qvComponentOf(button).y, 7 + 20 + 7);
    EXPECT_EQ(native(button).y, 34);
    // The label's window sits 4 below its layout position of 7, while the button's is the same as
    // its own.
    EXPECT_EQ(native(label).y, 7 + 4);
    // The widest child, the button with 88, decides the width: 102 with both margins. The heights
    // add up to 60.
    EXPECT_EQ(native(main).width, 7 + 88 + 7);
    EXPECT_EQ(native(main).height, 7 + 20 + 7 + 19 + 7);
}

TEST_F(Layout, DisabledBoxRestoresEachChildsOwnState)
{
    qvComponent column = box(1);
    qvComponent on = qvCreatePushButton(column, "on", nullptr);
    qvComponent off = qvCreatePushButton(column, "off", nullptr);
    // Switched off by itself before the box is, so the box has to remember this apart from its own
    // state.
    qvSetSensitive(off, 0);
    qvSetSensitive(column, 0);
    EXPECT_FALSE(native(on).enabled);
    EXPECT_FALSE(native(off).enabled);
    qvSetSensitive(column, 1);
    EXPECT_TRUE(native(on).enabled);
    EXPECT_FALSE(native(off).enabled);
}

TEST_F(Layout, SenseLevelsAndGroups)
{
    qvComponent column = box(1);
    qvComponent levelled = qvCreatePushButton(column, "levelled", "lSenseLevel", 2, nullptr);
    qvComponent grouped = qvCreatePushButton(column, "grouped", "lSenseLevel", 2, "lGroupId", -3, nullptr);
    // A component is on while the current level reaches its own: 1 is below 2 and switches it off,
    // 2 switches it on again.
    setCurrentSenseLevel(0, 1, 0);
    EXPECT_FALSE(native(levelled).enabled);
    EXPECT_EQ(qvComponentOf(levelled).current_sense_level, 1);
    setCurrentSenseLevel(0, 2, 0);
    EXPECT_TRUE(native(levelled).enabled);
    // A negative group is touched only by the same group.
    setCurrentSenseLevel(-1, 1, 0);
    // Neither the calls for group 0 nor the one for -1 reached group -3. levelled, which was given
    // no group, does follow the call for -1.
    EXPECT_TRUE(native(grouped).enabled);
    EXPECT_FALSE(native(levelled).enabled);
    setCurrentSenseLevel(-3, 1, 0);
    EXPECT_FALSE(native(grouped).enabled);
    // The initial pass only disables.
    qvComponent low = qvCreatePushButton(qvCreateBox(qvCreateFrame("other", nullptr), "b", 0, nullptr), "low", nullptr);
    // Switched off by hand, with no sense level set that would forbid it; the initial pass must
    // not switch it on again.
    qvSetSensitive(low, 0);
    qvSetInitSenseLevel();
    EXPECT_FALSE(native(low).enabled);
}

// At file scope because the callback is passed as a plain function and can't capture a local.
int destroyCalls = 0;

TEST_F(Layout, DestroyFromItsOwnDestroyCallbackIsIgnored)
{
    // A second shown frame, so that destroying the first doesn't take away the last window and end
    // the program; the exit count of 0 below relies on it.
    qvComponent other = qvCreateFrame("other", nullptr);
    qvPopupWindow(other);
    destroyCalls = 0;
    qvAddCallback(frame, QV_DESTROY_CALLBACK, [](qvComponent c, void *) {
        destroyCalls++;
        // Both ways of destroying are tried while the destruction is already running. If either
        // started over, the callback would run again and the count would pass 1.
        qvDestroyComponent(c, 1);
        qvDestroyWindow(c);
    }, nullptr);
    qvPopupWindow(frame);
    qvDestroyComponent(frame, 1);
    EXPECT_EQ(destroyCalls, 1);
    EXPECT_EQ(qvtest::exits().count, 0);
}

TEST_F(Layout, TheLastWindowQuitsAndADialogIsNeverLast)
{
    qvComponent main = qvCreateMainFrame("main", nullptr);
    qvPopupWindow(main);
    // The fixture's frame exists but has not been shown, so it doesn't count as another window.
    EXPECT_TRUE(qvIsLastWindow(main));
    // Created straight from its class record, cast to the general class type. It must never count
    // as the last window, or closing it would end the program.
    qvComponent dialog = qvCreateComponentArg(reinterpret_cast<qvComponentClass>(&qvDialogClassRecord), "MessageDialog",
                                              "dialog", nullptr, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(qvIsLastWindow(dialog));
    qvPopupWindow(frame);
    EXPECT_FALSE(qvIsLastWindow(main));
    // Hidden again, so that main is once more the last window when it is closed.
    qvPopdownWindow(frame);
    // Closing the main frame destroys it, and the program ends with 0.
    EXPECT_TRUE(driver.close(qvGetWindowHandle(main)));
    // Lets what the close set off run to its end before the exits are read.
    pump();
    EXPECT_EQ(qvtest::exits().count, 1);
    EXPECT_EQ(qvtest::exits().status, 0);
    // Quitting also takes the application object away, not just the windows.
    EXPECT_EQ(qvGetApplication(), nullptr);
}

} // namespace
