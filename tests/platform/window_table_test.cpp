/*
 * Tests window bookkeeping at three levels: the table that gives out handles and links parents to
 * children, the single record with its range and text rules, and a headless back end that creates
 * and destroys whole trees. The table tests share a fixture that makes and adds a record in one
 * step. The back end test works through handles and watches destruction through a message
 * procedure that appends to a shared list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/window/headless.h"
#include "platform/window/windowTable.h"

using qv::window::WindowRecord;
using qv::window::WindowTable;

namespace {

// Every description gets the same rectangle, so edges can be checked as plain numbers: x 1 and
// width 30 put the right edge at 31, y 2 and height 40 the bottom at 42.
qvWinCreate described(int kind, qvWinHandle parent, intptr_t id = 0, const char *text = nullptr)
{
    qvWinCreate spec{};
    spec.kind = kind;
    spec.parent = parent;
    spec.id = id;
    spec.x = 1;
    spec.y = 2;
    spec.width = 30;
    spec.height = 40;
    spec.text = text;
    spec.closable = true;
    return spec;
}

struct TableTest : testing::Test {
    WindowTable<WindowRecord> table;

    // Two steps: make() fills in a record that already shows a handle, but the handle is used up
    // only when add() enters the record in the table.
    qvWinHandle add(int kind, qvWinHandle parent) { return table.add(table.make(described(kind, parent))).handle; }
};

} // namespace

TEST_F(TableTest, TreesRunDepthFirstInCreationOrderAndFollowTheLinks)
{
    const qvWinHandle frame = add(QV_WIN_TOPLEVEL, 0);
    const qvWinHandle box = add(QV_WIN_PANEL, frame);
    const qvWinHandle button = add(QV_WIN_PUSH_BUTTON, frame);
    const qvWinHandle label = add(QV_WIN_LABEL, box);
    const qvWinHandle other = add(QV_WIN_TOPLEVEL, 0);
    // The label was created after the button but comes before it, because the walk finishes the
    // box's subtree before moving on to the box's next sibling.
    EXPECT_EQ(table.tree(frame), (std::vector<qvWinHandle>{frame, box, label, button}));
    EXPECT_EQ(table.toplevels(), (std::vector<qvWinHandle>{frame, other}));
    EXPECT_EQ(table.find(frame)->children, (std::vector<qvWinHandle>{box, button}));

    table.erase(box);
    EXPECT_EQ(table.find(frame)->children, (std::vector<qvWinHandle>{button}));
    EXPECT_EQ(table.find(box), nullptr);
    // A child left behind by its parent's erasure is no one's child.
    table.erase(label);
    // Erasing a record does not take its children along: the button stays in the table, and its
    // tree is then itself alone.
    table.erase(frame);
    EXPECT_EQ(table.toplevels(), (std::vector<qvWinHandle>{other}));
    EXPECT_TRUE(table.tree(frame).empty());
    EXPECT_EQ(table.tree(button), (std::vector<qvWinHandle>{button}));
}

TEST_F(TableTest, HandlesAreTakenOnlyByAddedRecordsAndNeverReused)
{
    const qvWinHandle first = add(QV_WIN_TOPLEVEL, 0);
    // A window that could not be made takes no handle.
    const qvWinHandle unmade = table.make(described(QV_WIN_TOPLEVEL, 0))->handle;
    EXPECT_EQ(unmade, first + 1);
    table.erase(first);
    table.clear();
    // Neither the unadded record nor clear() moves the counter, so the next added window gets the
    // number the unmade one had shown.
    EXPECT_EQ(add(QV_WIN_TOPLEVEL, 0), first + 1);
    EXPECT_EQ(table.find(0), nullptr);
}

TEST_F(TableTest, CondemningMarksTheTreeOnceOnly)
{
    const qvWinHandle frame = add(QV_WIN_TOPLEVEL, 0);
    const qvWinHandle box = add(QV_WIN_PANEL, frame);
    const qvWinHandle label = add(QV_WIN_LABEL, box);
    EXPECT_EQ(table.condemn(box), (std::vector<qvWinHandle>{box, label}));
    EXPECT_TRUE(table.find(label)->destroying);
    EXPECT_FALSE(table.find(frame)->destroying);
    // Being destroyed already, or gone: nothing to do.
    EXPECT_TRUE(table.condemn(label).empty());
    // An empty result tells the caller that destruction is already under way, so a nested request
    // does not destroy the same windows twice.
    EXPECT_TRUE(table.condemn(box).empty());
    EXPECT_TRUE(table.condemn(999).empty());
}

TEST(WindowRecord, TakesTheDescriptionAndKeepsItsRules)
{
    WindowRecord w;
    qvWinCreate spec = described(QV_WIN_TOPLEVEL, 0, 7, "Title");
    spec.closable = false;
    w.describe(spec);
    EXPECT_EQ(w.text, "Title");
    EXPECT_EQ(w.id, 7);
    EXPECT_FALSE(w.closable);
    EXPECT_EQ(w.rect().right, 31);
    EXPECT_EQ(w.rect().bottom, 42);
    // Only a toplevel's close box can be greyed.
    w.describe(described(QV_WIN_PUSH_BUTTON, 1));
    EXPECT_TRUE(w.closable);
    EXPECT_EQ(w.text, "");

    w.setStyleBit(QV_WS_READ_ONLY, true);
    w.setStyleBit(QV_WS_DEFAULT_BUTTON, true);
    w.setStyleBit(QV_WS_READ_ONLY, false);
    EXPECT_EQ(w.style, static_cast<unsigned>(QV_WS_DEFAULT_BUTTON));

    // A range given either way round holds the position.
    w.progressMinimum = 100;
    w.progressMaximum = 0;
    // With the ends given as 100 and 0, the range is still 0 to 100: 150 is cut to 100 and -5
    // raised to 0.
    EXPECT_EQ(w.progressInRange(150), 100);
    EXPECT_EQ(w.progressInRange(-5), 0);

    // A scroll bar's thumb stops a page short of the maximum; a track bar's
    // reaches it.
    w.scroll = {0, 100, 10, 0};
    w.kind = QV_WIN_SCROLL_BAR;
    // Range 0 to 100 with a page of 10: the last scroll bar position is 100 - 10 + 1 = 91, where
    // the page covers 91 to 100.
    EXPECT_EQ(w.scrollInRange(200), 91);
    w.kind = QV_WIN_TRACK_BAR;
    EXPECT_EQ(w.scrollInRange(200), 100);
    EXPECT_EQ(w.scrollInRange(-1), 0);

    w.rows = {"a", "b"};
    // Two rows give the slots 0 to 2. A position outside them, such as -1 or 3, means the end,
    // slot 2.
    EXPECT_EQ(w.rowSlot(-1), 2);
    EXPECT_EQ(w.rowSlot(3), 2);
    EXPECT_EQ(w.rowSlot(1), 1);
}

TEST(WindowRecord, TextIsHandedOutCutToTheBuffer)
{
    struct Case {
        int size;
        const char *copied;
    } cases[] = {{1, ""}, {3, "ab"}, {6, "abcde"}, {16, "abcde"}};
    for (const Case &c : cases) {
        char buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        // The result is the full length of the text, not the number of characters copied. A size
        // of 3 leaves room for "ab" and the closing zero, yet 5 is returned.
        EXPECT_EQ(qv::window::copyText("abcde", buffer, c.size), 5) << c.size;
        EXPECT_STREQ(buffer, c.copied) << c.size;
    }
    char untouched = 'x';
    EXPECT_EQ(qv::window::copyText("abcde", &untouched, 0), 5);
    EXPECT_EQ(untouched, 'x');
    EXPECT_EQ(qv::window::copyText("abcde", nullptr, 8), 5);
}

namespace {

std::vector<qvWinHandle> destroyedOrder;

// Other messages are let through unrecorded, so the list holds only the order in which windows
// heard of their destruction.
intptr_t recordDestruction(qvWinHandle window, unsigned message, intptr_t, intptr_t)
{
    if (message == QV_WM_DESTROY) destroyedOrder.push_back(window);
    return 0;
}

} // namespace

// The back ends destroy through the table: a window hears of its
// destruction before its children, and the tree leaves the links.
TEST(HeadlessWindows, DestroyTellsTheTreeInOrderAndUnlinksIt)
{
    qv::window::HeadlessBackend backend;
    const qvWinHandle frame = backend.create(described(QV_WIN_TOPLEVEL, 0));
    const qvWinHandle box = backend.create(described(QV_WIN_PANEL, frame, 1));
    const qvWinHandle button = backend.create(described(QV_WIN_PUSH_BUTTON, frame, 2));
    const qvWinHandle label = backend.create(described(QV_WIN_LABEL, box, 3));
    // A parent that does not exist makes creation fail, which shows as handle 0.
    EXPECT_EQ(backend.create(described(QV_WIN_LABEL, 999)), 0u);
    EXPECT_EQ(backend.children(frame), (std::vector<qvWinHandle>{box, button}));
    // With parent 0 the search reaches the label inside the box. With a frame given, only its
    // direct children count, and the label is a grandchild.
    EXPECT_EQ(backend.findById(0, 3), label);
    EXPECT_EQ(backend.findById(frame, 3), 0u);

    destroyedOrder.clear();
    qvWinSetProcedure(recordDestruction);
    backend.destroy(box);
    qvWinSetProcedure(nullptr);
    EXPECT_EQ(destroyedOrder, (std::vector<qvWinHandle>{box, label}));
    EXPECT_FALSE(backend.exists(label));
    EXPECT_EQ(backend.children(frame), (std::vector<qvWinHandle>{button}));
    EXPECT_EQ(backend.parent(button), frame);
    EXPECT_EQ(backend.toplevels(), (std::vector<qvWinHandle>{frame}));
}
