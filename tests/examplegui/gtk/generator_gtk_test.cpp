#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "base/qvPlugin.h"
#include "examplegui/generateVLF.h"
#include "examplegui/vlfTexts.h"
#include "platform/gtk/gtkBackend.h"
#include "plugins/wav/qvWavPlugins.h"
#include "tests/examplegui/generatorFixture.h"
#include "tests/support/displaySettle.h"
#include "tests/support/screenshot.h"
#include "toolkit/menus/qvTabBox.h"
#include "toolkit/qvApplication.h"

// The generator on GTK: files added and converted, and each tab's look.
namespace {

struct GeneratorOnGtk : testing::Test {
    ScratchDir dir;
    ScopedEnv home{"HOME", dir.path()};
    qv::gtk::GtkBackend &gtk = *qv::gtk::backend();
    qvComponent app = nullptr;
    VlfWindow window = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(gtk.start()) << "the GTK tests need a display (scripts/gtk-tests.sh)";
        qvSetExitFunc([](int) { return 0; });
        const char *argv[] = {"GenerateVLF"};
        VlfConfig *config = vlfStartUp(1, argv);
        vlfRegisterStringTable();
        app = qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "bExitPrompt", 0,
                              "SLanguage", "C", "bThreadSafe", 1, nullptr);
        ASSERT_NE(app, nullptr);
        window = vlfCreateWindow(config, app);
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override
    {
        if (window != nullptr) vlfWindowQuit(window);
        qvSetExitFunc(nullptr);
    }

    // Runs the toolkit's loop until the condition holds (false once a check
    // has failed); a condition that never comes is stopped by the test
    // runner's limit.
    bool run(const std::function<bool()> &done)
    {
        while (!done()) {
            if (HasFailure()) return false;
            qvProcessPendingEvents(app);
            if (done()) return true;
            g_usleep(1000);
        }
        return true;
    }

    // Converts the listed files; the run ends with its message answered.
    void convert()
    {
        gtk.simulateMessageBox(QV_ANSWER_OK);
        ASSERT_TRUE(vlfWindowSetAnalysis(window, 1));
        ASSERT_TRUE(run([&] { return !window->analysis.load(); }));
        EXPECT_EQ(gtk.lastMessageBox().text, "All analysis has finished.");
    }

    // The tab shown, nothing hovered and no caret, compared with its
    // reference.
    void expectTabLooksAsBefore(int index, const std::string &name)
    {
        // Picked as a user picks it: the strip's page changes first.
        gtk_notebook_set_current_page(GTK_NOTEBOOK(gtk.widget(qvGetWindowHandle(window->tabBox))), index);
        ASSERT_TRUE(run([&] { return qvGetSelectedTabIndex(window->tabBox) == index; }));
        GtkWidget *top = gtk.widget(qvGetWindowHandle(window->mainFrame));
        GdkSeat *seat = gdk_display_get_default_seat(gdk_display_get_default());
        gdk_device_warp(gdk_seat_get_pointer(seat), gdk_screen_get_default(), 1270, 1010);
        gtk_window_set_focus(GTK_WINDOW(top), nullptr);
        qvtest::settleDisplay([&] { qvProcessPendingEvents(app); }, [&] { qvProcessNextEvent(app); });
        const qvtest::ScreenshotResult result =
            qvtest::compareScreenshot(gtk_widget_get_window(top), QV_SOURCE_DIR "/tests/examplegui/gtk/reference/" + name + ".png",
                                      QV_BUILD_DIR "/artefacts", name);
        EXPECT_TRUE(result.matches) << name << ": " << result.report;
    }
};

TEST_F(GeneratorOnGtk, ADroppedFileIsConverted)
{
    const std::string input = dir / "a.wav";
    gentest::writeSpeech(input, 0.4);
    ASSERT_TRUE(gtk.dropUriList(qvGetWindowHandle(window->mainFrame), "file://" + input + "\r\n"));
    ASSERT_TRUE(run([&] { return !window->files.empty(); }));
    ASSERT_EQ(window->files, std::vector<std::string>{input});
    convert();
    EXPECT_EQ(window->files, std::vector<std::string>{"O  " + input});
    EXPECT_TRUE(std::filesystem::exists(dir / "a.vlf"));
}

// The add-file chooser is GTK's file chooser under the program's own title.
TEST_F(GeneratorOnGtk, TheAddFileChooserIsTitledForTheUser)
{
    std::string title;
    gtk.simulateDialog([&](GtkDialog *dialog) {
        title = gtk_window_get_title(GTK_WINDOW(dialog));
        gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
    });
    vlfWindowAddFileCB(window->addFileItem, window);
    EXPECT_EQ(title, "Add File");
    EXPECT_TRUE(window->files.empty());
}

// The "Analysis" check box is as wide as its box and title, so its focus
// frame is too, not as wide as the window.
TEST_F(GeneratorOnGtk, TheAnalysisCheckBoxIsAsWideAsItsContent)
{
    GtkWidget *box = gtk.widget(qvGetWindowHandle(window->analysisCheckBox));
    GtkWidget *bar = gtk.widget(qvGetWindowHandle(window->totalProgressBar));
    ASSERT_TRUE(run([&] { return gtk_widget_get_mapped(box) && gtk_widget_get_allocated_width(bar) > 1; }));
    int natural = 0;
    gtk_widget_get_preferred_width(box, nullptr, &natural);
    EXPECT_EQ(gtk_widget_get_allocated_width(box), natural);
    // The progress bar below it spans the window.
    EXPECT_LT(natural, gtk_widget_get_allocated_width(bar) / 2);
}

// Each tab of a window that has converted a file. The file is listed by a
// name relative to the working folder, so that no scratch path shows; the
// Benchmark tab is shot before the run, whose timings it would show.
TEST_F(GeneratorOnGtk, EachTabLooksAsItsReference)
{
    struct WorkingFolder {
        const std::filesystem::path before = std::filesystem::current_path();
        ~WorkingFolder() { std::filesystem::current_path(before); }
    } restored;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    gentest::writeSpeech("a.wav", 0.4);
    ASSERT_EQ(vlfWindowAddFile(window, "a.wav"), 1);
    expectTabLooksAsBefore(4, "generatevlf-benchmark");
    convert();
    EXPECT_EQ(window->files, std::vector<std::string>{"O  a.wav"});
    EXPECT_TRUE(std::filesystem::exists("a.vlf"));
    expectTabLooksAsBefore(0, "generatevlf-file");
    expectTabLooksAsBefore(1, "generatevlf-basic");
    expectTabLooksAsBefore(2, "generatevlf-source");
    expectTabLooksAsBefore(3, "generatevlf-spectrogram");
}

} // namespace
