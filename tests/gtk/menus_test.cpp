/*
 * Drives menus, tool bars, status bars and tab strips with simulated input and checks the widgets,
 * the messages the frame gets and the state the back end reports. Each test builds a frame with
 * its controls through the back end, shows it, sends clicks or keys, and pumps the loop until the
 * expected message or allocation has come. The frame must be shown first, because click positions
 * are worked out from allocated sizes. Where the program changes a state itself, the tests also
 * check that no message follows.
 */
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/gtk/gtkFixture.h"
#include "tests/gtk/serverInput.h"
#include "tests/support/bitmapFile.h"

// Menus, tool bars, status bars and tab strips of the GTK back end, driven
// through the X server.
namespace {

// Input only queues events, so a test has to pump between a click helper and commands(), which
// reads what has been recorded up to then.
class Bars : public GtkFixture {
protected:
    using Window = qv::gtk::Window;

    // A left click at a point of a widget, through the X server.
    static void clickWidget(GtkWidget *widget, int x, int y)
    {
        // For a widget without a window of its own GTK returns the parent's window here, which is
        // why the point may need shifting below.
        GdkWindow *window = gtk_widget_get_window(widget);
        GtkAllocation allocation;
        gtk_widget_get_allocation(widget, &allocation);
        // Widgets without a window of their own are placed in their
        // parent's window.
        if (!gtk_widget_get_has_window(widget)) {
            // A label allocated at (40, 5) and clicked at (10, 10) is clicked at (50, 15) of the
            // parent's window.
            x += allocation.x;
            y += allocation.y;
        }
        // A failed assertion leaves only this helper, not the test that called it. The release
        // carries the button's mask because X reports the state as it was just before the event.
        ASSERT_TRUE(gdk_test_simulate_button(window, x, y, 1, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS));
        ASSERT_TRUE(gdk_test_simulate_button(window, x, y, 1, GDK_BUTTON1_MASK, GDK_BUTTON_RELEASE));
    }

    // Needs a laid-out widget: the centre is half the allocated size, so an 88 by 19 button is
    // clicked at (44, 9).
    static void clickMiddle(GtkWidget *widget)
    {
        clickWidget(widget, gtk_widget_get_allocated_width(widget) / 2, gtk_widget_get_allocated_height(widget) / 2);
    }

    // The low word of p1 is the command's id. The high word is masked off, so whatever it holds
    // does not stop a match. The order of messagesOf() is kept, so element 0 is the first match.
    static std::vector<Received> commands(qvWinHandle window, intptr_t id)
    {
        std::vector<Received> found;
        for (const Received &r : messagesOf(QV_WM_COMMAND, window)) {
            if (qvWinLow(r.p1) == id) found.push_back(r);
        }
        return found;
    }
};

TEST_F(Bars, AMenuItemClickedThroughTheServerSendsItsCommand)
{
    const qvWinHandle top = frame(320, 200);
    const qvWinMenu bar = backend().createMenu(true);
    const qvWinMenu file = backend().createMenu(false);
    ASSERT_TRUE(backend().insertMenuItem(bar, -1, QV_MENU_SUBMENU, 50, "&File", file));
    // One string gives both columns of the entry: the part before the tab becomes the title and
    // the part after it the shortcut text.
    ASSERT_TRUE(backend().insertMenuItem(file, -1, QV_MENU_ITEM, 51, "&Open\tCtrl+O", 0));
    ASSERT_TRUE(backend().insertMenuItem(file, -1, QV_MENU_SEPARATOR, 52, "", 0));
    ASSERT_TRUE(backend().insertMenuItem(file, 0, QV_MENU_CHECK, 53, "Loop_mode", 0));
    ASSERT_TRUE(backend().setMenuBar(top, bar));
    ASSERT_TRUE(showAndWait(top));

    const qv::gtk::MenuEntry *open = backend().menuEntry(file, 51);
    ASSERT_NE(open, nullptr);
    // The ampersand has become GTK's mnemonic mark, the underscore.
    EXPECT_STREQ(gtk_label_get_label(GTK_LABEL(open->title)), "_Open");
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(open->shortcut)), "Ctrl+O");
    // A literal underscore must be doubled, or GTK would take it for a mnemonic mark and not show
    // it.
    EXPECT_STREQ(gtk_label_get_label(GTK_LABEL(backend().menuEntry(file, 53)->title)), "Loop__mode");
    // The client area lies below the menu bar and keeps the height it was
    // made with: the bar, attached before the first show, adds to the frame.
    qvWinRect client;
    backend().clientRect(top, &client);
    EXPECT_EQ(client.bottom, 200);
    EXPECT_EQ(gtk_widget_get_allocated_height(backend().widget(top)),
              200 + gtk_widget_get_allocated_height(backend().menu(bar)->shell));

    clickMiddle(backend().menuEntry(bar, 50)->item);
    GtkWidget *shell = backend().menu(file)->shell;
    // A widget not yet laid out has a height of 1, and pointing at it then would miss the entry.
    // Being mapped alone is therefore not enough.
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(shell) && gtk_widget_get_allocated_height(open->item) > 1; }));
    // The pointer comes to the entry through the server, which highlights
    // it; a click made by the server itself chooses it (the menu's grab
    // takes no clicks sent to a window, as GDK's test functions send them).
    qvtest::serverPointAt(open->item);
    // The button may go down only after the highlight has reached entry 51 of this very menu, so
    // the wait checks both the id in p1 and the menu's handle in p2.
    ASSERT_TRUE(pumpUntil([&] {
        for (const Received &r : messagesOf(QV_WM_MENUSELECT, top)) {
            if (r.p1 == 51 && static_cast<qvWinMenu>(r.p2) == file) return true;
        }
        return false;
    }));
    // The loop runs between press and release so that the menu can take the press before the
    // release follows.
    qvtest::serverButton(1, true);
    settle();
    qvtest::serverButton(1, false);
    ASSERT_TRUE(pumpUntil([&] { return !commands(top, 51).empty(); }));

    // Check marks are the toolkit's to set.
    EXPECT_TRUE(backend().checkMenuItem(file, 53, true));
    EXPECT_TRUE(backend().menuItemChecked(file, 53));
    // Removing the entry also ends its lookup by id, which then gives null.
    EXPECT_TRUE(backend().removeMenuItem(file, 53));
    EXPECT_EQ(backend().menuEntry(file, 53), nullptr);
    EXPECT_TRUE(backend().destroyMenu(bar));
}

// The lower-case key value o must arrive as virtual key 'O', with the modifier in the high word of
// p2 and 1 in the low word.
TEST_F(Bars, KeysCarryTheModifiersHeld)
{
    const qvWinHandle top = frame(200, 100);
    ASSERT_TRUE(showAndWait(top));
    GdkWindow *window = gtk_widget_get_window(backend().widget(top));
    ASSERT_TRUE(gdk_test_simulate_key(window, 50, 50, GDK_KEY_o, GDK_CONTROL_MASK, GDK_KEY_PRESS));
    ASSERT_TRUE(gdk_test_simulate_key(window, 50, 50, GDK_KEY_o, GDK_CONTROL_MASK, GDK_KEY_RELEASE));
    // The key-up follows the key-down, so once it is recorded the key-down can be looked for
    // without another wait.
    ASSERT_TRUE(pumpUntil([&] { return !messagesOf(QV_WM_KEYUP, top).empty(); }));
    // Without this flag the test would pass when no matching key-down came at all, since the loop
    // would then check nothing.
    bool seen = false;
    for (const Received &r : messagesOf(QV_WM_KEYDOWN, top)) {
        if (r.p1 != 'O') continue;
        seen = true;
        EXPECT_EQ(qvWinLow(r.p2), 1);
        EXPECT_EQ(qvWinHigh(r.p2), QV_MK_CONTROL);
    }
    EXPECT_TRUE(seen);
}

TEST_F(Bars, ToolButtonsShowTheStripsPixelsAndReportClicks)
{
    // The process id keeps test processes running at the same time from sharing a file.
    const std::string path = "/tmp/qvgtkstrip" + std::to_string(getpid()) + ".bmp";
    // Three 16 × 16 images: a white corner (transparent), then a colour of
    // its own each.
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
    // x / 16 picks the image's colour: columns 0 to 15 give index 0, 16 to 31 index 1 and 32 to 47
    // index 2.
    ASSERT_TRUE(qvtest::writeBitmap(path, 48, 16, [&](int x, int y) { return x == 0 && y == 0 ? 0xFFFFFF : colours[x / 16]; }));
    const qvWinHandle top = frame(300, 200);
    const qvWinHandle bar = control(top, QV_WIN_TOOL_BAR, 70, 0, 0, 300, 30);
    ASSERT_TRUE(backend().setToolBarImages(bar, path.c_str(), 16, 16, 5));
    // The file can go already, because the images have been read into memory: the checks below
    // still find their pixels.
    std::remove(path.c_str());
    EXPECT_EQ(backend().record(bar)->images.size(), 3u);
    ASSERT_TRUE(backend().addToolButton(bar, 71, 1, QV_TOOL_PUSH));
    ASSERT_TRUE(backend().addToolButton(bar, 0, 0, QV_TOOL_SEPARATOR));
    ASSERT_TRUE(backend().addToolButton(bar, 72, 2, QV_TOOL_CHECK));
    // Index 9 lies past the three images. The button is still added, but it gets no icon, as
    // checked below.
    ASSERT_TRUE(backend().addToolButton(bar, 73, 9, QV_TOOL_PUSH));
    ASSERT_TRUE(showAndWait(top));

    const Window *w = backend().record(bar);
    // Image indexes count from 0, so button 71 with index 1 is green and button 72 with index 2 is
    // blue.
    for (const auto &[id, colour] : {std::pair{71, 0x00FF00u}, std::pair{72, 0x0000FFu}}) {
        GtkWidget *icon = gtk_tool_button_get_icon_widget(GTK_TOOL_BUTTON(w->toolButtons.at(id)));
        ASSERT_NE(icon, nullptr);
        GdkPixbuf *image = gtk_image_get_pixbuf(GTK_IMAGE(icon));
        ASSERT_EQ(gdk_pixbuf_get_width(image), 16);
        // Row 8, column 8, near the image's centre, at four bytes a pixel. Rows are stepped by the
        // rowstride because they may be padded.
        const guchar *pixel = gdk_pixbuf_get_pixels(image) + gdk_pixbuf_get_rowstride(image) * 8 + 4 * 8;
        EXPECT_EQ((pixel[0] << 16) | (pixel[1] << 8) | pixel[2], static_cast<int>(colour)) << id;
        EXPECT_EQ(pixel[3], 255);
    }
    GdkPixbuf *first = backend().record(bar)->images[0];
    EXPECT_EQ(gdk_pixbuf_get_pixels(first)[3], 0); // the corner's colour is transparent
    EXPECT_EQ(gtk_tool_button_get_icon_widget(GTK_TOOL_BUTTON(w->toolButtons.at(73))), nullptr);

    // Clicking the check button must both turn it on and send a command, whose p2 names the tool
    // bar rather than the single button.
    clickMiddle(GTK_WIDGET(w->toolButtons.at(72)));
    ASSERT_TRUE(pumpUntil([&] { return !commands(top, 72).empty(); }));
    EXPECT_TRUE(backend().toolButtonChecked(bar, 72));
    EXPECT_EQ(static_cast<qvWinHandle>(commands(top, 72)[0].p2), bar);
    clickMiddle(GTK_WIDGET(w->toolButtons.at(71)));
    ASSERT_TRUE(pumpUntil([&] { return !commands(top, 71).empty(); }));

    // The toolkit's own state changes say nothing.
    const size_t before = commands(top, 72).size();
    EXPECT_TRUE(backend().checkToolButton(bar, 72, false));
    // Gives a stray command time to arrive, since counting at once could miss it.
    settle();
    EXPECT_EQ(commands(top, 72).size(), before);
    EXPECT_FALSE(backend().toolButtonChecked(bar, 72));
}

TEST_F(Bars, StatusPartsLieAtTheirEdges)
{
    const qvWinHandle top = frame(400, 200);
    const qvWinHandle status = control(top, QV_WIN_STATUS_BAR, 80, 0, 180, 400, 18);
    // Each number is a part's right edge, and -1 stands for the end of the bar. At a width of 400
    // the parts span 0 to 100, 100 to 300 and 300 to 400.
    const int edges[] = {100, 300, -1};
    ASSERT_TRUE(backend().setStatusParts(status, edges, 3));
    ASSERT_TRUE(backend().setStatusText(status, 1, "ファイルを開く"));
    // Three parts have the indexes 0 to 2, so 3 is refused.
    EXPECT_FALSE(backend().setStatusText(status, 3, "none"));
    ASSERT_TRUE(showAndWait(top));
    const std::vector<GtkWidget *> &parts = backend().record(status)->statusParts;
    ASSERT_EQ(parts.size(), 3u);
    const int expected[][2] = {{0, 100}, {100, 200}, {300, 100}};
    // The last part is the one to wait for, as its width depends on the width of the bar itself.
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_allocated_width(parts[2]) == 100; }));
    for (size_t i = 0; i < parts.size(); i++) {
        GtkAllocation allocation;
        gtk_widget_get_allocation(parts[i], &allocation);
        EXPECT_EQ(allocation.x, expected[i][0]) << i;
        EXPECT_EQ(allocation.width, expected[i][1]) << i;
    }
    GtkWidget *label = gtk_bin_get_child(GTK_BIN(parts[1]));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "ファイルを開く");
    // Zero unknown glyphs means that a font was found for every character, so none is drawn as a
    // placeholder box.
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(gtk_label_get_layout(GTK_LABEL(label))), 0);
    // GTK returns a new copy of the tip, which the caller must free.
    gchar *tip = gtk_widget_get_tooltip_text(parts[1]);
    EXPECT_STREQ(tip, "ファイルを開く");
    g_free(tip);

    // A wider bar moves the filler's right edge only.
    backend().move(status, 0, 180, 500, 18, true);
    // The last part still starts at 300, so with the bar at 500 it is 200 wide.
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_allocated_width(parts[2]) == 200; }));
}

TEST_F(Bars, APickedTabTellsTheParentAndTheProgramsChoiceDoesNot)
{
    const qvWinHandle top = frame(300, 200);
    const qvWinHandle strip = control(top, QV_WIN_TAB_STRIP, 90, 4, 4, 292, 190);
    int index = 0;
    for (const char *text : {"一般", "Second", "Third"}) ASSERT_TRUE(backend().insertTab(strip, index++, text));
    // Tab 2 is chosen by the program, before the frame is shown. No notification may come from
    // this, and the choice must survive the showing.
    EXPECT_TRUE(backend().selectTab(strip, 2));
    ASSERT_TRUE(showAndWait(top));
    EXPECT_TRUE(messagesOf(QV_WM_NOTIFY, top).empty());
    EXPECT_EQ(backend().selectedTab(strip), 2);

    GtkNotebook *notebook = GTK_NOTEBOOK(backend().widget(strip));
    GtkWidget *tab = gtk_notebook_get_tab_label(notebook, gtk_notebook_get_nth_page(notebook, 0));
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(gtk_label_get_layout(GTK_LABEL(tab))), 0);
    // The headers fit the space the toolkit keeps above a page.
    EXPECT_LE(gtk_widget_get_allocated_height(tab), 25);
    // Tab 0 is not the selected one, so the click is a real change and has to be reported.
    clickMiddle(tab);
    ASSERT_TRUE(pumpUntil([&] { return !messagesOf(QV_WM_NOTIFY, top).empty(); }));
    EXPECT_EQ(backend().selectedTab(strip), 0);
    // The parent tells its strips apart by p1, which carries the control's id.
    EXPECT_EQ(messagesOf(QV_WM_NOTIFY, top)[0].p1, 90);
}

} // namespace
