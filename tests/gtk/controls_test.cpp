/*
 * Checks native controls by setting them through the back end and reading the result from the GTK
 * widget itself: progress fractions, texts, tooltips, enabled state, box borders and tray icon
 * presses. Border checks render a shown widget into an off-screen image and sample single pixels,
 * so they depend on the control sizes given at creation. The help target cases need no window and
 * run without the fixture.
 */
#include "tests/gtk/gtkFixture.h"

#include <unistd.h>

#include "platform/gtk/gtkHelp.h"

namespace {

using Controls = GtkFixture;

// The expected fraction is (position - minimum) / (maximum - minimum), so -50 to 50 at 0 gives 50
// / 100 = 0.5. An empty range would divide by zero and is expected to give 0.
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
        // One bar serves all cases, so the new range goes in before the position that is measured
        // against it.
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
    // GTK returns a fresh copy of the tooltip, which the caller must free.
    gchar *tip = gtk_widget_get_tooltip_text(backend().widget(button));
    EXPECT_STREQ(tip, "tip text");
    g_free(tip);
    // An empty text takes the tooltip away altogether rather than leaving an empty one.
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

// A topic is resolved like a link on the help page: a page name replaces the file's last path
// part, a bare #anchor stays on the same file, and an empty or null topic gives the file itself.
// Relative help files start at the working directory, and an empty help path gives an empty target
// whatever the topic.
TEST(GtkHelp, TopicsArePagesBesideTheHelpFile)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The expected prefix goes through GLib's own conversion, so a working directory with spaces
    // or other escaped characters still compares equal.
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

namespace {

// Channels run from 0 to 255 and are kept as int so that differences can go negative. Colours are
// premultiplied by alpha, as cairo stores them.
struct Pixel {
    int red, green, blue, alpha;
};

Pixel pixelAt(cairo_surface_t *surface, int x, int y)
{
    // The stride counts bytes and may include padding, so the row is found through the byte
    // pointer before the cast to 32-bit pixels. The point must lie within the image, as nothing
    // checks it here.
    const unsigned char *row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const uint32_t value = reinterpret_cast<const uint32_t *>(row)[x];
    return {static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF),
            static_cast<int>(value >> 24)};
}

// The box as drawn, on a transparent image of its size.
cairo_surface_t *drawn(GtkWidget *widget)
{
    // The size comes from the widget's allocation, so the widget has to be shown and laid out
    // first. The caller destroys the returned surface.
    const int width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t *cr = cairo_create(surface);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixel data is read directly.
    cairo_surface_flush(surface);
    return surface;
}

TEST_F(Controls, BoxesDrawAnEtchedBorderWithTheirTitleOrASunkenEdge)
{
    const qvWinHandle top = frame(300, 200);
    const qvWinHandle titled = control(top, QV_WIN_PANEL, 1, 10, 10, 120, 80, "Title", QV_WS_VISIBLE | QV_WS_BORDER);
    const qvWinHandle sunken = control(top, QV_WIN_PANEL, 2, 150, 10, 120, 80, "", QV_WS_VISIBLE | QV_WS_SUNKEN);
    ASSERT_TRUE(showAndWait(top));

    cairo_surface_t *surface = drawn(backend().widget(titled));
    // Left side: a dark line with a light one inside it; nothing within.
    const Pixel dark = pixelAt(surface, 0, 60), light = pixelAt(surface, 1, 60), inside = pixelAt(surface, 60, 60);
    EXPECT_EQ(dark.alpha, 255);
    EXPECT_NEAR(dark.red, 161, 2);
    EXPECT_EQ(light.red, 255);
    EXPECT_EQ(inside.alpha, 0);
    // The top line runs through the title's middle, leaving a gap where the
    // title's text stands.
    int line = -1;
    // Column 2 lies just inside the two border lines at the left and before the title, so the
    // first dark opaque pixel going down is the top line. The limit of 200 skips the light line,
    // whose red is 255.
    for (int y = 0; y < 40 && line < 0; y++) {
        if (pixelAt(surface, 2, y).alpha == 255 && pixelAt(surface, 2, y).red < 200) line = y;
    }
    ASSERT_GT(line, 2);
    EXPECT_NEAR(pixelAt(surface, 100, line).red, 161, 2);
    int text = 0, lineInGap = 0;
    // Columns 8 to 29 lie in the title's gap. Any ink in the rows around the line counts as text,
    // while an opaque grey within 2 of 161 on the line's own row would mean that the border runs
    // through the title.
    for (int x = 8; x < 30; x++) {
        for (int y = 0; y < 2 * line; y++) text += pixelAt(surface, x, y).alpha > 0 ? 1 : 0;
        const Pixel p = pixelAt(surface, x, line);
        lineInGap += p.alpha == 255 && std::abs(p.red - 161) <= 2 && p.red == p.blue ? 1 : 0;
    }
    EXPECT_GT(text, 10);
    EXPECT_EQ(lineInGap, 0);
    cairo_surface_destroy(surface);

    // A sunken edge is dark at the left and top and light at the right. The panel is 120 wide, so
    // column 119 is its last.
    surface = drawn(backend().widget(sunken));
    EXPECT_EQ(pixelAt(surface, 0, 40).red, 128);
    EXPECT_EQ(pixelAt(surface, 60, 0).red, 128);
    EXPECT_EQ(pixelAt(surface, 119, 40).red, 255);
    EXPECT_EQ(pixelAt(surface, 60, 40).alpha, 0);
    cairo_surface_destroy(surface);
}

} // namespace

namespace {

TEST_F(Controls, TrayIconPressesReachTheFrame)
{
    const qvWinHandle top = frame(200, 60);
    // No theme icon has this name, yet the tray object must still exist and take presses.
    ASSERT_TRUE(backend().setTrayIcon(top, true, "no-such-icon-anywhere", "tip"));
    GObject *icon = backend().record(top)->tray;
    ASSERT_NE(icon, nullptr);
    GdkEvent *event = gdk_event_new(GDK_BUTTON_PRESS);
    // Button 3 is the right one, which must arrive as QV_WM_RBUTTONDOWN in p2.
    event->button.button = 3;
    gboolean handled = FALSE;
    g_signal_emit_by_name(icon, "button-press-event", &event->button, &handled);
    gdk_event_free(event);
    // Pending events are run before the frame's messages are counted.
    settle();
    ASSERT_EQ(messagesOf(QV_WM_TASKTRAY, top).size(), 1u);
    EXPECT_EQ(messagesOf(QV_WM_TASKTRAY, top)[0].p2, QV_WM_RBUTTONDOWN);
    ASSERT_TRUE(backend().setTrayIcon(top, false, nullptr, nullptr));
    EXPECT_EQ(backend().record(top)->tray, nullptr);
}

} // namespace
