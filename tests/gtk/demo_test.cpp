#include <spawn.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/qvDebug.h"
#include "tests/gtk/gtkFixture.h"
#include "tests/gtk/otherDisplay.h"
#include "tests/gtk/serverInput.h"
#include "tests/gtk/toolkitLoop.h"
#include "tests/support/demoTree.h"
#include "tests/support/screenshot.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/menus/qvTabBox.h"
#include "toolkit/menus/qvToolBar.h"
#include "toolkit/qvApplication.h"
#include "toolkit/qvButton.h"

extern char **environ;

// The toolkit demo's tree on the GTK back end, driven through the X server:
// its layout against the headless suite's, with and without the menus page,
// real clicks and keys on buttons, a menu shortcut,
// the worker filling the progress bar, the quit question, the hand-over from
// a second start of the program, and its screenshot against the committed
// reference.
namespace {

int exitCount = 0;

int recordExit(int)
{
    exitCount++;
    return 0;
}

struct Call {
    qvComponent component;
    int reason;
    qvBool state;
};
std::vector<Call> calls;

void record(qvComponent c, void *)
{
    qvBool state = -1;
    qvGetToggleState(c, &state);
    calls.push_back({c, qvGetCallbackReason(c), state});
}

class Demo : public GtkFixture {
protected:
    void SetUp() override
    {
        GtkFixture::SetUp();
        calls.clear();
        exitCount = 0;
        qvSetExitFunc(recordExit);
    }

    void TearDown() override
    {
        tree_.reset();
        if (qvGetApplication() != nullptr) qvQuit(0);
        qvSetExitFunc(nullptr);
        GtkFixture::TearDown();
    }

    // Starts the toolkit in a language and shows the demo's tree, with the
    // menus page when withMenus holds.
    void open(const char *language = "C", int step_ms = 20, const char *appId = nullptr, bool withMenus = false)
    {
        ASSERT_NE(qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "SLanguage", language,
                                  "SUniqueApplicationId", appId, nullptr),
                  nullptr);
        tree_ = std::make_unique<qvtest::DemoTree>(step_ms, withMenus);
        qvPopupWindow(tree_->frame);
        ASSERT_TRUE(showAndWait(qvGetWindowHandle(tree_->frame)));
    }

    void openWithMenus() { open("C", 20, nullptr, true); }

    DemoCorePage &page() { return tree_->page; }
    DemoMenus &menus() { return tree_->menus; }
    static GtkWidget *widgetOf(qvComponent c) { return backend().widget(qvGetWindowHandle(c)); }
    GtkWidget *top() { return widgetOf(tree_->frame); }

    // A left click at the middle of a control, through the X server; waits
    // for the callback it causes.
    void click(qvComponent c) { click(widgetOf(c)); }

    void click(GtkWidget *w)
    {
        const size_t before = calls.size();
        press(w);
        ASSERT_TRUE(run([&] { return calls.size() > before; }));
    }

    // A left press and release at the middle of a widget, through the X
    // server.
    void press(GtkWidget *w)
    {
        GtkAllocation a;
        gtk_widget_get_allocation(w, &a);
        int x = 0, y = 0;
        ASSERT_TRUE(gtk_widget_translate_coordinates(w, top(), a.width / 2, a.height / 2, &x, &y));
        GdkWindow *window = gtk_widget_get_window(top());
        ASSERT_TRUE(gdk_test_simulate_button(window, x, y, 1, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS));
        ASSERT_TRUE(gdk_test_simulate_button(window, x, y, 1, GDK_BUTTON1_MASK, GDK_BUTTON_RELEASE));
    }

    // A key pressed and released in the frame, through the X server.
    void key(unsigned keyval)
    {
        GdkWindow *window = gtk_widget_get_window(top());
        ASSERT_TRUE(gdk_test_simulate_key(window, -1, -1, keyval, static_cast<GdkModifierType>(0), GDK_KEY_PRESS));
        ASSERT_TRUE(gdk_test_simulate_key(window, -1, -1, keyval, static_cast<GdkModifierType>(0), GDK_KEY_RELEASE));
    }

    std::string textOf(qvComponent c)
    {
        char text[512] = "";
        backend().getText(qvGetWindowHandle(c), text, sizeof text);
        return text;
    }

    std::vector<qvtest::Placement> allocations()
    {
        return tree_->placements([](qvWinHandle h) {
            GtkAllocation a;
            gtk_widget_get_allocation(backend().widget(h), &a);
            return qvWinRect{a.x, a.y, a.x + a.width, a.y + a.height};
        });
    }

    // The toolkit's own loop, which handles the keys of a frame before
    // dispatching them: run until the condition holds (false once a check
    // has failed), and run until the display has caught up. settle() here
    // stands for the fixture's, which runs GLib's loop without the toolkit.
    static bool run(const std::function<bool()> &condition) { return qvtest::runToolkitUntil(condition); }
    static void settle() { qvtest::settleToolkit(); }

    // The status bar's parts lie at edges 100 and 300 (scaled), the last one
    // reaching to the bar's right end.
    void expectStatusPartsAt(int dpi)
    {
        const qv::gtk::Window *bar = backend().record(qvGetWindowHandle(menus().status_bar));
        ASSERT_EQ(bar->statusParts.size(), 3u);
        const int first = 100 * dpi / 96, second = 300 * dpi / 96, width = bar->width;
        const int expected[][2] = {{0, first}, {first, second - first}, {second, width - second}};
        ASSERT_TRUE(run([&] { return gtk_widget_get_allocated_width(bar->statusParts[2]) == width - second; }));
        for (size_t i = 0; i < 3; i++) {
            GtkAllocation a;
            gtk_widget_get_allocation(bar->statusParts[i], &a);
            EXPECT_EQ(a.x, expected[i][0]) << i;
            EXPECT_EQ(a.width, expected[i][1]) << i;
        }
    }

    // A left click made by the X server at the middle of a widget: it reaches
    // whatever holds the pointer grab, an open menu too.
    static void serverClick(GtkWidget *w)
    {
        qvtest::serverPointAt(w);
        settle();
        qvtest::serverButton(1, true);
        settle();
        qvtest::serverButton(1, false);
    }

    // The first entry of a menu shell.
    static GtkWidget *firstEntry(GtkWidget *shell)
    {
        GList *children = gtk_container_get_children(GTK_CONTAINER(shell));
        GtkWidget *first = children != nullptr ? GTK_WIDGET(children->data) : nullptr;
        g_list_free(children);
        return first;
    }

    // The frame's shot against tests/gtk/reference/<name>.png.
    void expectLooksLike(const std::string &name)
    {
        // Nothing hovered, no caret: the pointer rests outside the frame.
        GdkSeat *seat = gdk_display_get_default_seat(gdk_display_get_default());
        gdk_device_warp(gdk_seat_get_pointer(seat), gdk_screen_get_default(), 1270, 1010);
        gtk_window_set_focus(GTK_WINDOW(top()), nullptr);
        settle();
        const qvtest::ScreenshotResult result = qvtest::compareScreenshot(
            gtk_widget_get_window(top()), QV_SOURCE_DIR "/tests/gtk/reference/" + name + ".png",
            QV_BUILD_DIR "/artefacts", name);
        EXPECT_TRUE(result.matches) << result.report;
    }

    std::unique_ptr<qvtest::DemoTree> tree_;
};

TEST_F(Demo, ControlsTakeTheHeadlessLayoutAt96Dpi)
{
    open();
    EXPECT_EQ(allocations(), qvtest::demoPlacements(96));
}

TEST_F(Demo, ControlsTakeTheHeadlessLayoutAt120DpiSetThroughGtk)
{
    g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", 120 * 1024, nullptr);
    open();
    EXPECT_EQ(allocations(), qvtest::demoPlacements(120));
}

TEST_F(Demo, TheMenusPageTakesTheHeadlessLayoutAt96Dpi)
{
    openWithMenus();
    EXPECT_EQ(allocations(), qvtest::demoPlacements(96, true));
    expectStatusPartsAt(96);
}

TEST_F(Demo, TheMenusPageTakesTheHeadlessLayoutAt120DpiSetThroughGtk)
{
    g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", 120 * 1024, nullptr);
    openWithMenus();
    EXPECT_EQ(allocations(), qvtest::demoPlacements(120, true));
    expectStatusPartsAt(120);
}

// Real clicks through the X server on a push and a check tool button reach
// their items with the activation reason (the check item then reads its new
// state), and a click on a tab header shows that tab's page.
TEST_F(Demo, RealClicksOnToolButtonsAndATabReachTheToolkit)
{
    openWithMenus();
    qvComponent newItem = qvGetComponentChild(menus().tool_bar);
    qvAddCallback(newItem, QV_ACTIVATE_CALLBACK, record, nullptr);
    qvAddCallback(menus().tool_loop, QV_VALUE_CHANGED_CALLBACK, record, nullptr);
    const qv::gtk::Window *bar = backend().record(qvGetWindowHandle(menus().tool_bar));
    for (qvComponent item : {newItem, menus().tool_loop})
        click(GTK_WIDGET(bar->toolButtons.at(qvComponentOf(item).component_id)));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].component, newItem);
    EXPECT_EQ(calls[1].component, menus().tool_loop);
    for (const Call &call : calls) EXPECT_EQ(call.reason, QV_CR_ACTIVATE);
    qvBool state = 0;
    EXPECT_TRUE(qvGetToolItemToggleState(menus().tool_loop, &state));
    EXPECT_EQ(state, 1);
    EXPECT_EQ(textOf(menus().report), "Loop: on");

    ASSERT_TRUE(qvIsComponentVisible(menus().pages[0]));
    GtkNotebook *strip = GTK_NOTEBOOK(widgetOf(menus().tabs));
    press(gtk_notebook_get_tab_label(strip, gtk_notebook_get_nth_page(strip, 1)));
    ASSERT_TRUE(run([&] { return qvGetSelectedTabItem(menus().tabs) == menus().pages[1]; }));
    EXPECT_EQ(qvGetSelectedTabIndex(menus().tabs), 1);
    EXPECT_FALSE(qvIsComponentVisible(menus().pages[0]));
    EXPECT_TRUE(gtk_widget_get_visible(widgetOf(menus().pages[1])));
    EXPECT_FALSE(gtk_widget_get_visible(widgetOf(menus().pages[0])));
}

// A user's clicks on File and then on Open, made by the X server, fire the
// Open item once with the activation reason.
TEST_F(Demo, RealClicksOnTheMenuBarAndAnItemFireTheItemOnce)
{
    openWithMenus();
    qvAddCallback(menus().open, QV_ACTIVATE_CALLBACK, record, nullptr);
    GtkWidget *file = firstEntry(firstEntry(backend().record(qvGetWindowHandle(tree_->frame))->menuSlot));
    ASSERT_TRUE(GTK_IS_MENU_ITEM(file));
    GtkWidget *open = firstEntry(gtk_menu_item_get_submenu(GTK_MENU_ITEM(file)));
    serverClick(file);
    ASSERT_TRUE(run([&] { return gtk_widget_get_mapped(open) && gtk_widget_get_allocated_height(open) > 1; }));
    serverClick(open);
    ASSERT_TRUE(run([] { return !calls.empty(); }));
    settle();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].component, menus().open);
    EXPECT_EQ(calls[0].reason, QV_CR_ACTIVATE);
    EXPECT_EQ(textOf(menus().report), "&Open chosen");
    EXPECT_FALSE(gtk_widget_get_mapped(open));
}

// Control+O goes through the X server and the toolkit's own accelerator
// table to the Open item, once; Control alone with another letter does not.
TEST_F(Demo, ControlOFromTheServerFiresTheOpenItemOnce)
{
    openWithMenus();
    qvAddCallback(menus().open, QV_ACTIVATE_CALLBACK, record, nullptr);
    GdkWindow *window = gtk_widget_get_window(top());
    for (unsigned keyval : {GDK_KEY_p, GDK_KEY_o}) {
        ASSERT_TRUE(gdk_test_simulate_key(window, -1, -1, keyval, GDK_CONTROL_MASK, GDK_KEY_PRESS));
        ASSERT_TRUE(gdk_test_simulate_key(window, -1, -1, keyval, GDK_CONTROL_MASK, GDK_KEY_RELEASE));
    }
    ASSERT_TRUE(run([] { return !calls.empty(); }));
    settle();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].component, menus().open);
    EXPECT_EQ(calls[0].reason, QV_CR_ACTIVATE);
}

TEST_F(Demo, RealClicksAndKeysReachPushCheckAndRadioCallbacks)
{
    open();
    for (qvComponent c : {page().push, page().check, page().radio[1], page().radio[3]})
        qvAddCallback(c, c == page().push ? QV_ACTIVATE_CALLBACK : QV_VALUE_CHANGED_CALLBACK, record, nullptr);
    click(page().push);
    click(page().check);
    click(page().radio[1]);
    // Space on the focused check box clears it again.
    gtk_widget_grab_focus(widgetOf(page().check));
    key(GDK_KEY_space);
    ASSERT_TRUE(run([] { return calls.size() == 4; }));
    ASSERT_EQ(calls.size(), 4u);
    const Call expected[] = {
        {page().push, QV_CR_ACTIVATE, -1},
        {page().check, QV_CR_ACTIVATE, 1},
        {page().radio[1], QV_CR_ACTIVATE, 1},
        {page().check, QV_CR_ACTIVATE, 0},
    };
    for (size_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].component, expected[i].component);
        EXPECT_EQ(calls[i].reason, expected[i].reason);
        if (expected[i].state >= 0) {
            EXPECT_EQ(calls[i].state, expected[i].state);
        }
    }
    // The radio click moved group A's mark and left group B's alone, on the
    // screen as in the toolkit.
    const bool shown[] = {false, true, true, false};
    for (int i = 0; i < 4; i++) {
        qvBool state = -1;
        qvGetToggleState(page().radio[i], &state);
        EXPECT_EQ(state, shown[i]) << i;
        EXPECT_EQ(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widgetOf(page().radio[i]))), shown[i]) << i;
    }
    EXPECT_EQ(textOf(page().status), "Check: off");
}

TEST_F(Demo, ReturnAndEscapeReachTheDefaultAndCancelButtons)
{
    open();
    qvAddCallback(page().ok, QV_ACTIVATE_CALLBACK, record, nullptr);
    qvAddCallback(page().cancel, QV_ACTIVATE_CALLBACK, record, nullptr);
    gtk_window_set_focus(GTK_WINDOW(top()), nullptr);
    key(GDK_KEY_Escape);
    ASSERT_TRUE(run([] { return calls.size() == 1; }));
    key(GDK_KEY_Return);
    ASSERT_TRUE(run([] { return calls.size() == 2; }));
    settle();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].component, page().cancel);
    EXPECT_EQ(calls[0].reason, QV_CR_CANCEL);
    EXPECT_EQ(calls[1].component, page().ok);
    EXPECT_EQ(calls[1].reason, QV_CR_OK);
    EXPECT_EQ(textOf(page().status), "Accepted");
}

// The worker's events reach the bar in order on the GUI thread, and the
// window answers a click while they come.
std::vector<double> fractions;
std::vector<int> percents;
bool offThread = false;
std::thread::id guiThread;

int watchProgress(qvComponent c, long, void *data)
{
    percents.push_back(static_cast<int>(reinterpret_cast<intptr_t>(data)));
    fractions.push_back(
        gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(qv::gtk::backend()->widget(qvGetWindowHandle(c)))));
    if (std::this_thread::get_id() != guiThread) offThread = true;
    return 1;
}

TEST_F(Demo, AWorkersEventsMoveTheProgressBarInOrderWhileTheWindowAnswers)
{
    open("C", 10);
    guiThread = std::this_thread::get_id();
    qvAddPostEventFunc(page().progress, watchProgress);
    qvAddCallback(page().push, QV_ACTIVATE_CALLBACK, record, nullptr);
    ASSERT_TRUE(demoStartProgress(&page()));
    EXPECT_FALSE(demoStartProgress(&page()));
    EXPECT_FALSE(gtk_widget_get_sensitive(widgetOf(page().start)));
    ASSERT_TRUE(run([] { return percents.size() >= 10; }));
    click(page().push);
    EXPECT_LT(percents.size(), 100u);
    ASSERT_TRUE(run([] { return percents.size() == 100; }));
    for (int i = 0; i < 100; i++) {
        EXPECT_EQ(percents[i], i + 1);
        EXPECT_DOUBLE_EQ(fractions[i], (i + 1) / 100.0);
    }
    EXPECT_FALSE(offThread);
    EXPECT_TRUE(gtk_widget_get_sensitive(widgetOf(page().start)));
    EXPECT_EQ(textOf(page().status), "Progress done");
}

// The toolkit's own texts follow its language: the Cancel button's label and
// the quit question that closing the frame asks; No keeps the program, Yes
// ends it.
TEST_F(Demo, ClosingAsksTheQuitQuestionInTheToolkitsLanguage)
{
    const struct {
        const char *language;
        const char *cancel;
        const char *title;
    } cases[] = {{"C", "Cancel", "Quit"}, {"ja_JP.UTF-8", "キャンセル", "終了"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        open(c.language);
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(widgetOf(page().cancel))), c.cancel);
        backend().simulateMessageBox(QV_ANSWER_NO);
        gtk_window_close(GTK_WINDOW(top()));
        settle();
        EXPECT_EQ(backend().lastMessageBox().title, c.title);
        EXPECT_EQ(exitCount, 0);
        EXPECT_TRUE(gtk_widget_get_visible(top()));
        backend().simulateMessageBox(QV_ANSWER_YES);
        gtk_window_close(GTK_WINDOW(top()));
        ASSERT_TRUE(run([] { return exitCount == 1; }));
        tree_.reset();
        exitCount = 0;
    }
}

TEST_F(Demo, ASecondStartHandsItsArgumentsToTheRunningDemoAndEnds)
{
    open("C", 20, DEMO_APPLICATION_ID);
    const char *argv[] = {QV_DEMO_PROGRAM, "a.wav", "dir with blank/b.wav", nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, QV_DEMO_PROGRAM, nullptr, nullptr, const_cast<char **>(argv), environ), 0);
    int status = -1;
    ASSERT_TRUE(run([&] { return waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(run([&] { return textOf(page().dropped) != "Drop files on this window"; }));
    EXPECT_EQ(textOf(page().dropped), "Dropped: a.wav, dir with blank/b.wav");
}

// A start on another display is an instance of its own: it stays up and
// serves that display (a further start there hands over to it and ends),
// and the demo running here hears of neither.
TEST_F(Demo, AStartOnAnotherDisplayRunsAsAnInstanceOfItsOwn)
{
    open("C", 20, DEMO_APPLICATION_ID);
    qvtest::OtherDisplay other;
    ASSERT_FALSE(other.name().empty()) << "no second X server (Xvfb)";
    std::vector<std::string> variables;
    for (char **e = environ; *e != nullptr; e++) {
        if (std::string(*e).rfind("DISPLAY=", 0) != 0) variables.emplace_back(*e);
    }
    variables.push_back("DISPLAY=" + other.name());
    std::vector<char *> env;
    for (std::string &v : variables) env.push_back(v.data());
    env.push_back(nullptr);
    const auto startThere = [&](const char *file) {
        const char *argv[] = {QV_DEMO_PROGRAM, file, nullptr};
        pid_t child = 0;
        EXPECT_EQ(posix_spawn(&child, QV_DEMO_PROGRAM, nullptr, nullptr, const_cast<char **>(argv), env.data()), 0);
        return child;
    };

    const pid_t first = startThere("elsewhere.wav");
    // The child's start is waited for without a clock: until its window shows
    // there or it ends.
    while (!other.hasWindowTitled("Toolkit demo") && waitpid(first, nullptr, WNOHANG) == 0) settle();
    ASSERT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the start on the other display ended";
    EXPECT_TRUE(other.hasWindowTitled("Toolkit demo"));

    const pid_t second = startThere("there.wav");
    int status = -1;
    while (waitpid(second, &status, WNOHANG) == 0) settle();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0);
    settle();
    EXPECT_EQ(textOf(page().dropped), "Drop files on this window");
    kill(first, SIGTERM);
    waitpid(first, &status, 0);
}

// Every label below a widget, menu items' submenus included.
void collectLabels(GtkWidget *widget, std::vector<GtkLabel *> &out)
{
    if (GTK_IS_LABEL(widget)) out.push_back(GTK_LABEL(widget));
    if (GTK_IS_MENU_ITEM(widget)) {
        if (GtkWidget *submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget))) collectLabels(submenu, out);
    }
    if (!GTK_IS_CONTAINER(widget)) return;
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList *child = children; child != nullptr; child = child->next) collectLabels(GTK_WIDGET(child->data), out);
    g_list_free(children);
}

// Under a Japanese language the demo's menus, down to the cascading
// submenu, and its tab headers are Japanese and drawn without a missing
// glyph.
TEST_F(Demo, JapaneseMenuLabelsRenderWithoutMissingGlyphs)
{
    demoRegisterTexts();
    open("ja_JP.UTF-8", 20, nullptr, true);
    std::vector<GtkLabel *> labels;
    collectLabels(backend().record(qvGetWindowHandle(tree_->frame))->menuSlot, labels);
    GtkNotebook *strip = GTK_NOTEBOOK(widgetOf(menus().tabs));
    for (int i = 0; i < gtk_notebook_get_n_pages(strip); i++)
        collectLabels(gtk_notebook_get_tab_label(strip, gtk_notebook_get_nth_page(strip, i)), labels);
    std::vector<std::string> texts;
    for (GtkLabel *label : labels) {
        texts.push_back(gtk_label_get_text(label));
        EXPECT_EQ(pango_layout_get_unknown_glyphs_count(gtk_label_get_layout(label)), 0) << texts.back();
    }
    for (const char *expected :
         {"ファイル(F)", "開く(O)", "終了(Q)", "Ctrl+O", "速く(F)", "このデモについて(A)", "情報"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
}

TEST_F(Demo, TheScreenshotMatchesTheReference)
{
    open();
    expectLooksLike("demo");
}

// With the menus page: menu bar, tool bar, tab box and status bar.
TEST_F(Demo, TheScreenshotWithTheMenusPageMatchesItsReference)
{
    openWithMenus();
    expectLooksLike("demo-menus");
}

// A reference with a block of pixels changed: a small block stays within the
// tolerance, a larger one fails and leaves a difference image whose red
// pixels are exactly the block.
TEST_F(Demo, AChangedBlockBeyondTheToleranceFailsAndLeavesTheDifference)
{
    open();
    GdkWindow *window = gtk_widget_get_window(top());
    const struct {
        int side;
        bool matches;
    } cases[] = {{10, true}, {30, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.side);
        qvtest::PixbufRef shot(
            gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window)));
        ASSERT_NE(shot.p, nullptr);
        for (int y = 100; y < 100 + c.side; y++) {
            guchar *row = gdk_pixbuf_get_pixels(shot.p) + y * gdk_pixbuf_get_rowstride(shot.p);
            for (int x = 200; x < 200 + c.side; x++) {
                guchar *px = row + x * gdk_pixbuf_get_n_channels(shot.p);
                for (int k = 0; k < 3; k++) px[k] = static_cast<guchar>(px[k] >= 128 ? 0 : 255);
            }
        }
        const std::string artefacts = QV_BUILD_DIR "/artefacts";
        const std::string reference = artefacts + "/changed-reference.png";
        mkdir(artefacts.c_str(), 0755);
        ASSERT_TRUE(gdk_pixbuf_save(shot.p, reference.c_str(), "png", nullptr, nullptr));
        const std::string difference = artefacts + "/changed-difference.png";
        remove(difference.c_str());
        const qvtest::ScreenshotResult result = qvtest::compareScreenshot(window, reference, artefacts, "changed");
        EXPECT_EQ(result.matches, c.matches) << result.report;
        qvtest::PixbufRef written(gdk_pixbuf_new_from_file(difference.c_str(), nullptr));
        if (c.matches) {
            EXPECT_EQ(written.p, nullptr);
            continue;
        }
        ASSERT_NE(written.p, nullptr);
        int red = 0, redInBlock = 0;
        for (int y = 0; y < gdk_pixbuf_get_height(written.p); y++) {
            for (int x = 0; x < gdk_pixbuf_get_width(written.p); x++) {
                const guchar *px = qvtest::pixelAt(written.p, x, y);
                if (px[0] == 255 && px[1] == 0 && px[2] == 0) {
                    red++;
                    redInBlock += x >= 200 && x < 200 + c.side && y >= 100 && y < 100 + c.side;
                }
            }
        }
        EXPECT_EQ(red, redInBlock);
        EXPECT_EQ(red, c.side * c.side);
    }
}

} // namespace
