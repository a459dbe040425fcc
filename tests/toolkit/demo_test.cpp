/*
 * Checks the demo's component tree without a real display. The layout test restarts the toolkit
 * for each resolution, builds the tree, and compares its rectangles with a table shared with other
 * tests. The drop test sends file names to the frame and reads back the label that lists them.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/demoTree.h"
#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/qvButton.h"

// The toolkit demo's tree on the headless back end: the layout both suites
// hold against, and what its controls do.
namespace {

struct Demo : qvtest::ToolkitFixture {
    // Turns origin and size into edges: a window at 10,20 sized 30 x 40 gives {10, 20, 40, 60}.
    // The handle must name a live window.
    qvWinRect rectOf(qvWinHandle handle)
    {
        const qv::window::HeadlessWindow *w = backend.window(handle);
        return {w->x, w->y, w->x + w->width, w->y + w->height};
    }

    std::vector<qvtest::Placement> layoutAt(int dpi, bool withMenus)
    {
        backend.setDpi(dpi, dpi);
        // The new resolution is set before the toolkit ends and starts again, so the tree is built
        // wholly under it.
        qvQuit(0);
        app = qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "bExitPrompt", 0,
                              "SLanguage", "C", nullptr);
        qvtest::DemoTree tree(20, withMenus);
        qvPopupWindow(tree.frame);
        pump();
        return tree.placements([this](qvWinHandle h) { return rectOf(h); });
    }
};

TEST_F(Demo, TheTreesTakeTheSharedLayoutAt96And120Dpi)
{
    for (bool withMenus : {false, true}) {
        for (int dpi : {96, 120}) {
            SCOPED_TRACE(testing::Message() << dpi << " dpi" << (withMenus ? " with menus" : ""));
            const auto got = layoutAt(dpi, withMenus);
            EXPECT_EQ(got, qvtest::demoPlacements(dpi, withMenus));
        }
    }
}

TEST_F(Demo, FilesDroppedOnTheFrameAreListed)
{
    qvtest::DemoTree tree;
    qvPopupWindow(tree.frame);
    const struct {
        std::vector<std::string> names;
        const char *listed;
    } cases[] = {
        {{"/a.wav", "/dir with blank/b.wav"}, "Dropped: /a.wav, /dir with blank/b.wav"},
        {{}, "Nothing dropped"},
    };
    // Both drops go to one tree, so the empty one must replace the earlier list.
    for (const auto &c : cases) {
        ASSERT_TRUE(driver.drop(qvGetWindowHandle(tree.frame), c.names));
        pump();
        EXPECT_EQ(native(tree.page.dropped).text, c.listed);
    }
}

} // namespace
