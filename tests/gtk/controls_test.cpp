#include "tests/gtk/gtkFixture.h"

#include <unistd.h>

#include "platform/gtk/gtkHelp.h"

namespace {

using Controls = GtkFixture;

TEST_F(Controls, ProgressBarsShowTheFractionOfTheirRange)
{
    const qvWinHandle top = frame(200, 60);
    const qvWinHandle bar = control(top, QV_WIN_PROGRESS_BAR, 1, 4, 4, 190, 18);
    GtkProgressBar *widget = GTK_PROGRESS_BAR(backend().widget(bar));
    const struct {
        int minimum, maximum, position;
        double fraction;
    } cases[] = {
        {0, 100, 25, 0.25},
        {0, 200000, 150000, 0.75}, // no 16-bit limit
        {-50, 50, 0, 0.5},
        {0, 100, 130, 1.0},        // clamped to the range
        {0, 100, -5, 0.0},
        {10, 10, 10, 0.0},         // an empty range shows nothing
    };
    for (const auto &c : cases) {
        backend().setProgressRange(bar, c.minimum, c.maximum);
        backend().setProgressPosition(bar, c.position);
        EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(widget), c.fraction) << c.maximum << " " << c.position;
    }
}

TEST_F(Controls, TextsToolTipsStatesAndAlignment)
{
    const qvWinHandle top = frame(200, 100);
    const qvWinHandle right = control(top, QV_WIN_LABEL, 1, 4, 4, 190, 16, "right", QV_WS_VISIBLE | QV_WS_ALIGN_RIGHT);
    const qvWinHandle button = control(top, QV_WIN_PUSH_BUTTON, 2, 4, 30, 88, 19, "Push", QV_WS_VISIBLE | QV_WS_DISABLED);
    EXPECT_FLOAT_EQ(gtk_label_get_xalign(GTK_LABEL(backend().widget(right))), 1.0f);
    EXPECT_FALSE(backend().isEnabled(button));
    EXPECT_TRUE(backend().enable(button, true)); // it was disabled
    EXPECT_TRUE(gtk_widget_get_sensitive(backend().widget(button)));
    backend().setText(button, "ボタン");
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(backend().widget(button))), "ボタン");
    backend().setToolTip(button, "tip text");
    gchar *tip = gtk_widget_get_tooltip_text(backend().widget(button));
    EXPECT_STREQ(tip, "tip text");
    g_free(tip);
    backend().setToolTip(button, "");
    EXPECT_FALSE(gtk_widget_get_has_tooltip(backend().widget(button)));
    EXPECT_TRUE(backend().show(button, QV_SW_HIDE));
    EXPECT_FALSE(backend().isVisible(button));
    backend().setText(top, "新しい題");
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(backend().widget(top))), "新しい題");
    qvWinRect area;
    backend().workArea(&area);
    EXPECT_GT(area.right - area.left, 0);
    EXPECT_LE(area.right, 1280);
    EXPECT_LE(area.bottom, 1024);
}

TEST(GtkHelp, TopicsArePagesBesideTheHelpFile)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    gchar *base = g_filename_to_uri(cwd, nullptr, nullptr);
    const std::string here = base;
    g_free(base);
    const struct {
        const char *path;
        const char *topic;
        std::string target;
    } cases[] = {
        {"/doc/app-ja.html", "", "file:///doc/app-ja.html"},
        {"/doc/app.html", nullptr, "file:///doc/app.html"},
        {"/doc/app.html", "pages/open.html#files", "file:///doc/pages/open.html#files"},
        {"/doc/my help.html", "#top", "file:///doc/my%20help.html#top"},
        {"help/app.html", "intro.html", here + "/help/intro.html"},
        {"", "intro.html", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(qv::gtk::helpTarget(c.path, c.topic), c.target) << c.path;
}

} // namespace
