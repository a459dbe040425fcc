/*
 * Each test starts from a shown frame holding one track bar and one scroll bar. It sets a bar's
 * range through the back end, drives the GTK widget by key or signal, then checks the
 * QV_WM_HSCROLL messages the frame received and the position the widget holds.
 */
#include "tests/gtk/gtkFixture.h"

// Scroll and track bars on GTK: keys on a focused track bar become the
// scroll actions, the range shows the toolkit's native positions.
namespace {

class Sliders : public GtkFixture {
protected:
    void SetUp() override
    {
        GtkFixture::SetUp();
        top_ = frame(400, 200);
        track_ = control(top_, QV_WIN_TRACK_BAR, 31, 10, 10, 200, 47);
        scroll_ = control(top_, QV_WIN_SCROLL_BAR, 32, 10, 80, 200, 15);
        ASSERT_TRUE(showAndWait(top_));
    }

    // Both bars report to the same frame, so messages are filtered by the bar handle in p2. The
    // low half of p1 is the action; for a thumb position the high half is the position.
    std::vector<int> actions(qvWinHandle bar)
    {
        std::vector<int> out;
        for (const Received &r : messagesOf(QV_WM_HSCROLL, top_)) {
            if (static_cast<qvWinHandle>(r.p2) == bar) out.push_back(qvWinLow(r.p1));
        }
        return out;
    }

    qvWinHandle top_ = 0, track_ = 0, scroll_ = 0;
};

TEST_F(Sliders, KeysOnATrackBarBecomeScrollActions)
{
    backend().setScrollInfo(track_, {0, 100, 0, 50});
    backend().setFocus(track_);
    settle();
    // Drops messages from the setup, so that the count below covers the keys alone.
    received().clear();
    GdkWindow *window = gtk_widget_get_window(backend().widget(top_));
    for (unsigned key : {GDK_KEY_Right, GDK_KEY_Left, GDK_KEY_Page_Up, GDK_KEY_Home, GDK_KEY_End}) {
        ASSERT_TRUE(gdk_test_simulate_key(window, 50, 20, key, static_cast<GdkModifierType>(0), GDK_KEY_PRESS));
        ASSERT_TRUE(gdk_test_simulate_key(window, 50, 20, key, static_cast<GdkModifierType>(0), GDK_KEY_RELEASE));
    }
    ASSERT_TRUE(pumpUntil([&] { return actions(track_).size() >= 5; }));
    const std::vector<int> got = actions(track_);
    // The wait ends at five or more; this rejects extras and guards the indexing below.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], QV_SB_LINEDOWN);
    EXPECT_EQ(got[1], QV_SB_LINEUP);
    EXPECT_TRUE(got[2] == QV_SB_PAGEUP || got[2] == QV_SB_PAGEDOWN);
    EXPECT_EQ(got[3], QV_SB_TOP);
    EXPECT_EQ(got[4], QV_SB_BOTTOM);
    // The toolkit moves the bar; GTK alone does not.
    EXPECT_DOUBLE_EQ(gtk_range_get_value(GTK_RANGE(backend().widget(track_))), 50);
}

TEST_F(Sliders, AScrollBarsPageEndsItsRange)
{
    // Range 0 to 100 with page 11: the last position is 100 - 11 + 1 = 90, so the requested 95
    // becomes 90.
    backend().setScrollInfo(scroll_, {0, 100, 11, 95});
    GtkAdjustment *adjustment = gtk_range_get_adjustment(GTK_RANGE(backend().widget(scroll_)));
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(adjustment), 90);
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_page_size(adjustment), 11);
    qvWinScrollInfo info;
    ASSERT_TRUE(backend().scrollInfo(scroll_, &info));
    EXPECT_EQ(info.position, 90);
    // A jump by the user reports the thumb position it reached.
    received().clear();
    gboolean handled = FALSE;
    g_signal_emit_by_name(backend().widget(scroll_), "change-value", GTK_SCROLL_JUMP, 42.4, &handled);
    // The message is expected as soon as the emission returns, with no events pumped; 42.4 arrives
    // as the whole number 42.
    ASSERT_EQ(actions(scroll_), (std::vector<int>{QV_SB_THUMBPOSITION}));
    EXPECT_EQ(qvWinHigh(messagesOf(QV_WM_HSCROLL, top_).back().p1), 42);
    EXPECT_TRUE(backend().setTrackTicks(track_, 10));
    EXPECT_TRUE(backend().setTrackValueText(track_, "  12.34"));
    settle();
}

} // namespace
