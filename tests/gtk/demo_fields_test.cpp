#include <stdlib.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/gtk/gtkFixture.h"
#include "tests/gtk/serverInput.h"
#include "tests/gtk/toolkitLoop.h"
#include "tests/support/screenshot.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/dialogs/qvDialogBox.h"
#include "toolkit/example/demoPages.h"
#include "toolkit/qvApplication.h"
#include "toolkit/qvButton.h"

// The toolkit demo's Fields, Options and Images frames on the GTK back end:
// their screenshots against the committed references; on the Fields page the
// dialog box shown modal and answered by a click and by Escape through the
// X server, GTK's choosers opened by its buttons and answered, and its track
// bar stepped by keys and dragged with the pointer; on the Images page
// everything it holds on the screen inside the frame.
namespace {

std::vector<int> reasons;

void record(qvComponent c, void *)
{
    reasons.push_back(qvGetCallbackReason(c));
}

// The toolkit's end leaves the test program running.
int keepRunning(int)
{
    return 0;
}

class DemoFrames : public GtkFixture {
protected:
    void SetUp() override
    {
        GtkFixture::SetUp();
        reasons.clear();
        qvSetExitFunc(keepRunning);
        ASSERT_NE(qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "SLanguage", "C", nullptr),
                  nullptr);
        // The options page reads and writes its setup file in a folder of
        // the test's own: no values of an earlier run, no path of the machine.
        char scratch[] = "/tmp/demo_frames_XXXXXX";
        ASSERT_NE(mkdtemp(scratch), nullptr);
        scratch_ = scratch;
    }

    void TearDown() override
    {
        if (frame_ != nullptr) qvDestroyComponent(frame_, 0);
        demoFreeOptionsPage(&options_);
        demoFreeImagesPage(&images_);
        if (qvGetApplication() != nullptr) qvQuit(0);
        qvSetExitFunc(nullptr);
        std::system(("rm -rf '" + scratch_ + "'").c_str());
        GtkFixture::TearDown();
    }

    // Each page has a frame of its own, as in the program; a test shows one.
    void openFields()
    {
        frame_ = qvCreateFrame("Fields", nullptr);
        demoBuildFieldsPage(frame_, &fields_);
        show();
    }

    void openOptions()
    {
        frame_ = qvCreateFrame("Options", nullptr);
        demoBuildOptionsPage(frame_, &options_, (scratch_ + "/" DEMO_SETUP_FILE).c_str());
        show();
    }

    void openImages()
    {
        frame_ = qvCreateFrame("Images", nullptr);
        demoBuildImagesPage(frame_, &images_);
        show();
    }

    void show()
    {
        qvPopupWindow(frame_);
        ASSERT_TRUE(showAndWait(qvGetWindowHandle(frame_)));
    }

    static GtkWidget *widgetOf(qvComponent c) { return backend().widget(qvGetWindowHandle(c)); }

    std::string textOf(qvComponent c)
    {
        char text[512] = "";
        backend().getText(qvGetWindowHandle(c), text, sizeof text);
        return text;
    }

    // The toolkit's own loop, which handles the keys of a frame before
    // dispatching them: run until the condition holds (false once a check
    // has failed), and run until the display has caught up. settle() here
    // stands for the fixture's, which runs GLib's loop without the toolkit.
    static bool run(const std::function<bool()> &condition) { return qvtest::runToolkitUntil(condition); }
    static void settle() { qvtest::settleToolkit(); }

    // The frame with nothing hovered and nothing focused, against its
    // reference.
    void expectScreenshot(const char *name)
    {
        GdkSeat *seat = gdk_display_get_default_seat(gdk_display_get_default());
        gdk_device_warp(gdk_seat_get_pointer(seat), gdk_screen_get_default(), 1270, 1010);
        gtk_window_set_focus(GTK_WINDOW(widgetOf(frame_)), nullptr);
        settle();
        const qvtest::ScreenshotResult result =
            qvtest::compareScreenshot(gtk_widget_get_window(widgetOf(frame_)),
                                      QV_SOURCE_DIR "/tests/gtk/reference/" + std::string(name) + ".png",
                                      QV_BUILD_DIR "/artefacts", name);
        EXPECT_TRUE(result.matches) << result.report;
    }

    // A simulated user's answer in a file or folder chooser: the folder, and
    // in it the name when one is given. The chooser takes a folder in its
    // own time; the user waits until it shows the path.
    static void acceptIn(GtkDialog *dialog, const std::string &folder, const char *name)
    {
        GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());
        if (name != nullptr) gtk_file_chooser_set_current_name(chooser, name);
        const std::string path = name != nullptr ? folder + "/" + name : folder;
        EXPECT_TRUE(pumpUntil([&] {
            gchar *shown = gtk_file_chooser_get_filename(chooser);
            const bool there = shown != nullptr && path == shown;
            g_free(shown);
            return there;
        })) << path;
        gtk_dialog_response(dialog, qv::gtk::QV_GTK_DIALOG_ACCEPT);
    }

    // A widget wholly inside the frame's window, with room to show.
    void expectInside(GtkWidget *widget, const char *what)
    {
        SCOPED_TRACE(what);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(gtk_widget_get_mapped(widget));
        GtkWidget *top = widgetOf(frame_);
        const int width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
        EXPECT_GT(width, 1);
        EXPECT_GT(height, 1);
        int left = 0, upper = 0, right = 0, lower = 0;
        ASSERT_TRUE(gtk_widget_translate_coordinates(widget, top, 0, 0, &left, &upper));
        ASSERT_TRUE(gtk_widget_translate_coordinates(widget, top, width, height, &right, &lower));
        EXPECT_GE(left, 0);
        EXPECT_GE(upper, 0);
        EXPECT_LE(right, gtk_widget_get_allocated_width(top));
        EXPECT_LE(lower, gtk_widget_get_allocated_height(top));
    }

    qvComponent frame_ = nullptr;
    DemoFieldsPage fields_{};
    DemoOptionsPage options_{};
    DemoImagesPage images_{};
    std::string scratch_;
};

TEST_F(DemoFrames, TheFieldsScreenshotMatchesTheReference)
{
    openFields();
    expectScreenshot("demoFields");
}

TEST_F(DemoFrames, TheOptionsScreenshotMatchesTheReference)
{
    openOptions();
    expectScreenshot("demoOptions");
}

TEST_F(DemoFrames, TheImagesScreenshotMatchesTheReference)
{
    openImages();
    expectScreenshot("demoImages");
}

// The tool bar's picture, the canvas, the buttons and the status line all
// show inside the Images frame.
TEST_F(DemoFrames, EverythingOnTheImagesPageShowsInsideTheFrame)
{
    openImages();
    settle();
    ASSERT_NE(images_.picture, nullptr);
    const auto &pictures = backend().record(qvPrimitiveOf(images_.picture).hwnd)->pictures;
    const auto picture = pictures.find(qvComponentOf(images_.picture).component_id);
    ASSERT_NE(picture, pictures.end());
    expectInside(picture->second, "picture");
    for (qvComponent c : {images_.canvas, images_.open, images_.save, images_.status})
        expectInside(widgetOf(c), qvGetComponentName(c));
    EXPECT_EQ(textOf(images_.status), "Images: nothing opened");
}

// What the program sees while its modal dialog box is up, taken from inside
// the box's own loop once the box is on the screen; then the user's action.
struct ModalProbe {
    GtkWidget *dialog;
    GtkWidget *owner;
    std::function<void()> act;
    bool acted = false;
    qvComponent modal = nullptr;
    bool ownerSensitive = true;
};

gboolean probeModal(gpointer data)
{
    ModalProbe *p = static_cast<ModalProbe *>(data);
    GdkWindow *window = gtk_widget_get_window(p->dialog);
    if (!gtk_widget_get_mapped(p->dialog) || window == nullptr || !gdk_window_is_viewable(window))
        return G_SOURCE_CONTINUE;
    gdk_display_sync(gdk_display_get_default());
    p->modal = qvGetModalFrame();
    p->ownerSensitive = gtk_widget_get_sensitive(p->owner);
    p->act();
    p->acted = true;
    return G_SOURCE_REMOVE;
}

// A box still up after a minute is taken down, so that a failing test ends
// with its messages rather than at the test runner's limit. No load makes a
// box and a click take that long; a passing run never meets this bound.
gboolean giveUp(gpointer data)
{
    qvUnmapComponent(static_cast<qvComponent>(data));
    return G_SOURCE_REMOVE;
}

// The demo's dialog box (OK, Cancel, Apply) is shown modal over the Fields
// frame: qvMapComponent returns only when the box's callback hides it, with
// the reason of the button a real click pressed, or Cancel for Escape.
TEST_F(DemoFrames, TheModalDialogBoxAnswersARealClickAndEscape)
{
    openFields();
    const qvDialogBoxPart &box = qvDialogBoxOf(fields_.dialog);
    for (qvComponent b : box.buttons) qvAddCallback(b, QV_ACTIVATE_CALLBACK, record, nullptr);
    GtkWidget *dialog = widgetOf(box.frame);
    GtkWidget *ok = widgetOf(box.buttons[0]);
    const struct {
        const char *action;
        std::function<void()> act;
        int reason;
        const char *status;
    } cases[] = {
        {"click on OK",
         [&] {
             GtkAllocation a;
             gtk_widget_get_allocation(ok, &a);
             int x = 0, y = 0;
             ASSERT_TRUE(gtk_widget_translate_coordinates(ok, dialog, a.width / 2, a.height / 2, &x, &y));
             GdkWindow *window = gtk_widget_get_window(dialog);
             ASSERT_TRUE(gdk_test_simulate_button(window, x, y, 1, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS));
             ASSERT_TRUE(gdk_test_simulate_button(window, x, y, 1, GDK_BUTTON1_MASK, GDK_BUTTON_RELEASE));
         },
         QV_CR_OK, "Dialog: OK"},
        {"Escape",
         [&] {
             GdkWindow *window = gtk_widget_get_window(dialog);
             gtk_window_set_focus(GTK_WINDOW(dialog), nullptr);
             for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE})
                 ASSERT_TRUE(gdk_test_simulate_key(window, -1, -1, GDK_KEY_Escape, static_cast<GdkModifierType>(0), type));
         },
         QV_CR_CANCEL, "Dialog: Cancel"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        reasons.clear();
        ModalProbe probe{dialog, widgetOf(frame_), c.act};
        const guint probing = g_timeout_add(20, probeModal, &probe);
        const guint limit = g_timeout_add_seconds(60, giveUp, fields_.dialog);
        qvMapComponent(fields_.dialog);
        if (!probe.acted) g_source_remove(probing);
        g_source_remove(limit);
        ASSERT_TRUE(probe.acted) << "the dialog box never came up";
        EXPECT_EQ(probe.modal, box.frame);
        EXPECT_FALSE(probe.ownerSensitive);
        EXPECT_EQ(reasons, std::vector<int>{c.reason});
        EXPECT_EQ(textOf(fields_.status), c.status);
        EXPECT_FALSE(gtk_widget_get_visible(dialog));
        EXPECT_EQ(qvGetModalFrame(), nullptr);
        EXPECT_TRUE(gtk_widget_get_sensitive(widgetOf(frame_)));
    }
}

// The Fields page's chooser buttons, pressed by real clicks, open GTK's own
// choosers, which a simulated user answers: the save chooser's name gets the
// first filter's suffix in the chosen folder, the folder chooser gives the
// folder it shows, and a cancelled chooser gives nothing.
TEST_F(DemoFrames, ChooserButtonsGiveTheToolkitsAnswers)
{
    openFields();
    const std::string folder = scratch_;
    const struct {
        int button;
        std::function<void(GtkDialog *)> user;
        std::string status;
    } cases[] = {
        {3, [&](GtkDialog *dialog) { acceptIn(dialog, folder, "report"); }, "Chosen: " + folder + "/report.ps"},
        {4, [&](GtkDialog *dialog) { acceptIn(dialog, folder, nullptr); }, "Chosen: " + folder},
        {2, [](GtkDialog *dialog) { gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL); }, "Cancelled"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        qvSetParams(fields_.status, "STitle", "before", nullptr);
        backend().simulateDialog(c.user);
        ASSERT_TRUE(clickMiddle(widgetOf(fields_.choosers[c.button]), widgetOf(frame_)));
        ASSERT_TRUE(run([&] { return textOf(fields_.status) != "before"; }));
        EXPECT_EQ(textOf(fields_.status), c.status);
    }
}

// Keys on the focused track bar, through the X server, step the toolkit's
// value by its increment (10) and jump to its ends; the callback and the
// value text follow each step.
TEST_F(DemoFrames, KeysStepTheTrackBarAndItsValueText)
{
    openFields();
    qvComponent track = fields_.track;
    const qv::gtk::Window *native = backend().record(qvGetWindowHandle(track));
    ASSERT_NE(native, nullptr);
    gtk_widget_grab_focus(widgetOf(track));
    settle();
    GdkWindow *window = gtk_widget_get_window(widgetOf(frame_));
    const struct {
        unsigned key;
        int value;
    } steps[] = {{GDK_KEY_Right, 10}, {GDK_KEY_Right, 20}, {GDK_KEY_End, 500}, {GDK_KEY_Left, 490}, {GDK_KEY_Home, 0}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.value);
        for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE})
            ASSERT_TRUE(gdk_test_simulate_key(window, -1, -1, step.key, static_cast<GdkModifierType>(0), type));
        int value = -1;
        ASSERT_TRUE(run([&] { return qvGetSliderValue(track, &value) && value == step.value; })) << value;
        EXPECT_EQ(native->scroll.position, step.value);
        EXPECT_EQ(textOf(fields_.status), "Track: " + std::to_string(step.value));
        EXPECT_EQ(native->valueText, qvTrackBarValueText(step.value, 1));
    }
}

// The first button pressed until release(), or until a failed assertion
// leaves the scope: a button left held would grab the next test's pointer.
struct HeldButton {
    bool held = true;
    HeldButton() { qvtest::serverButton(1, true); }
    ~HeldButton()
    {
        if (held) qvtest::serverButton(1, false);
    }
    void release()
    {
        qvtest::serverButton(1, false);
        held = false;
    }
};

// The demo's track bar (0 to 500, one decimal, its value shown) dragged by
// its thumb half its travel to the right. The thumb follows the pointer
// while the button is held; the toolkit takes the value then only with
// bTrackCallbackOn (the demo's bar has it off), else at the release. Either
// way the callback reports the new value and the value text drawn over the
// bar is the toolkit's text of it.
TEST_F(DemoFrames, ADraggedTrackBarTakesItsValueAndShowsItsText)
{
    openFields();
    qvComponent track = fields_.track;
    GtkRange *range = GTK_RANGE(widgetOf(track));
    const qv::gtk::Window *native = backend().record(qvGetWindowHandle(track));
    ASSERT_NE(native, nullptr);
    GtkWidget *top = widgetOf(frame_);
    for (const int tracking : {0, 1}) {
        SCOPED_TRACE(tracking);
        qvSetParams(track, "bTrackCallbackOn", tracking, "iValue", 0, nullptr);
        qvSetParams(fields_.status, "STitle", "before", nullptr);
        settle();
        int value = -1;
        ASSERT_TRUE(qvGetSliderValue(track, &value));
        ASSERT_EQ(value, 0);
        EXPECT_EQ(native->valueText, qvTrackBarValueText(0, 1));

        // The thumb's middle and its travel along the trough, on the screen.
        int sliderStart = 0, sliderEnd = 0;
        gtk_range_get_slider_range(range, &sliderStart, &sliderEnd);
        GdkRectangle trough;
        gtk_range_get_range_rect(range, &trough);
        int x = 0, y = 0;
        ASSERT_TRUE(gtk_widget_translate_coordinates(GTK_WIDGET(range), top, (sliderStart + sliderEnd) / 2,
                                                     trough.y + trough.height / 2, &x, &y));
        int originX = 0, originY = 0;
        gdk_window_get_origin(gtk_widget_get_window(top), &originX, &originY);
        x += originX;
        y += originY;
        const int travel = trough.width - (sliderEnd - sliderStart);
        ASSERT_GT(travel, 80);
        const int distance = travel / 2;

        qvtest::serverPointerTo(x, y);
        settle();
        HeldButton button;
        settle();
        for (int moved = 10; moved < distance; moved += 10) {
            qvtest::serverPointerTo(x + moved, y);
            settle();
        }
        qvtest::serverPointerTo(x + distance, y);
        ASSERT_TRUE(run([&] { return native->scroll.position >= distance * 500 / travel - 10; }));
        settle();
        ASSERT_TRUE(qvGetSliderValue(track, &value));
        if (tracking) {
            EXPECT_EQ(value, native->scroll.position);
            EXPECT_EQ(textOf(fields_.status), "Track: " + std::to_string(value));
        } else {
            EXPECT_EQ(value, 0);
            EXPECT_EQ(textOf(fields_.status), "before");
        }
        // The value text follows the toolkit's value, not the thumb.
        EXPECT_EQ(native->valueText, qvTrackBarValueText(value, 1));
        button.release();
        ASSERT_TRUE(run([&] {
            qvGetSliderValue(track, &value);
            return value > 0 && value == native->scroll.position && textOf(fields_.status) == "Track: " + std::to_string(value);
        }));
        settle();
        qvtest::serverPointerTo(1270, 1010);

        ASSERT_TRUE(qvGetSliderValue(track, &value));
        EXPECT_NEAR(value, 500.0 * distance / travel, 500.0 * 10 / travel) << "travel " << travel;
        EXPECT_EQ(std::lround(gtk_range_get_value(range)), value);
        EXPECT_EQ(textOf(fields_.status), "Track: " + std::to_string(value));
        EXPECT_EQ(native->valueText, qvTrackBarValueText(value, 1));
    }
}

} // namespace
