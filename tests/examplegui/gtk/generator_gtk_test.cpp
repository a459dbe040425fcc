#include <chrono>
#include <filesystem>

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "base/qvPlugin.h"
#include "examplegui/generateVLF.h"
#include "examplegui/vlfTexts.h"
#include "platform/gtk/gtkBackend.h"
#include "plugins/wav/qvWavPlugins.h"
#include "tests/examplegui/generatorFixture.h"
#include "toolkit/qvApplication.h"

// The generator on GTK: a file dropped on the window is converted.
namespace {

TEST(GeneratorOnGtk, ADroppedFileIsConverted)
{
    ScratchDir dir;
    ScopedEnv home("HOME", dir.path());
    qv::gtk::GtkBackend &gtk = *qv::gtk::backend();
    ASSERT_TRUE(gtk.start()) << "the GTK tests need a display (scripts/gtk-tests.sh)";
    qvSetExitFunc([](int) { return 0; });
    const std::string input = dir / "a.wav";
    gentest::writeSpeech(input, 0.4);

    const char *argv[] = {"GenerateVLF"};
    VlfConfig *config = vlfStartUp(1, argv);
    vlfRegisterStringTable();
    qvComponent app = qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "bExitPrompt", 0,
                                      "SLanguage", "C", "bThreadSafe", 1, nullptr);
    ASSERT_NE(app, nullptr);
    VlfWindow window = vlfCreateWindow(config, app);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(gtk.dropUriList(qvGetWindowHandle(window->mainFrame), "file://" + input + "\r\n"));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (window->files.empty() && std::chrono::steady_clock::now() < limit) qvProcessNextEvent(app);
    ASSERT_EQ(window->files, std::vector<std::string>{input});

    gtk.simulateMessageBox(QV_ANSWER_OK);
    ASSERT_TRUE(vlfWindowSetAnalysis(window, 1));
    while (window->analysis.load() && std::chrono::steady_clock::now() < limit) qvProcessNextEvent(app);
    EXPECT_EQ(gtk.lastMessageBox().text, "All analysis has finished.");
    EXPECT_EQ(window->files, std::vector<std::string>{"O  " + input});
    EXPECT_TRUE(std::filesystem::exists(dir / "a.vlf"));
    vlfWindowQuit(window);
    qvSetExitFunc(nullptr);
}

} // namespace
