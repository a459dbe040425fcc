/*
 * Drives the generator's window with clicks, drops, keys and scripted answers while the analysis
 * runs on a worker, then checks the messages, the file list and the files on disk. A test that has
 * to act in the middle of a run clicks the analysis check box itself and waits in untilComputing;
 * runAnalysis returns only after the run has ended. The answer to a message box is scripted before
 * the step that raises the box.
 */
#include <filesystem>

#include "tests/examplegui/generatorFixture.h"
#include "toolkit/qvDialog.h"

// The worker beside the GUI thread: a run, a run switched off, and the end
// of the program in the middle of a computation.
namespace {

using gentest::Generator;
using gentest::listItems;
namespace fs = std::filesystem;

// Runs the GUI thread until the worker has reported progress.
bool untilComputing(Generator &g)
{
    return g.runUntil([&] {
        // Starts at 0, so a read that stores nothing counts as no progress yet.
        int value = 0;
        qvGetProgressBarValue(g.window->fileProgressBar, &value);
        return value > 0;
    });
}

TEST_F(Generator, TwoFilesOnTheWorker)
{
    start();
    const std::string a = wav("a.wav", 0.3), b = wav("b.wav", 0.3);
    ASSERT_EQ(vlfWindowAddFile(window, a.c_str()), 1);
    ASSERT_EQ(vlfWindowAddFile(window, b.c_str()), 1);
    // One answer is enough for two files, because the finished message comes once for the run and
    // not once for each file.
    backend.scriptAnswer(QV_ANSWER_OK);
    ASSERT_TRUE(runAnalysis());
    EXPECT_EQ(messages(), (std::vector<std::string>{"All analysis has finished."}));
    EXPECT_EQ(window->files, (std::vector<std::string>{"O  " + a, "O  " + b}));
    EXPECT_EQ(listItems(window->fileList), window->files);
}

TEST_F(Generator, DuringARunTheListStaysAsItIsAndSwitchingOffCancels)
{
    start();
    const std::string a = wav("a.wav", 1.0), b = wav("b.wav", 0.3), c = wav("c.wav", 0.3);
    ASSERT_EQ(vlfWindowAddFile(window, a.c_str()), 1);
    ASSERT_EQ(vlfWindowAddFile(window, b.c_str()), 1);
    driver.click(qvGetWindowHandle(window->analysisCheckBox));
    ASSERT_TRUE(untilComputing(*this));
    EXPECT_FALSE(qvIsComponentSensitive(window->tabBox));

    EXPECT_EQ(vlfWindowAddFile(window, c.c_str()), 0);
    EXPECT_FALSE(vlfWindowDeleteFile(window, 0));
    driver.drop(qvGetWindowHandle(window->mainFrame), {c});
    // The menu's shortcuts are refused too: no chooser opens, no entry goes.
    driver.activate(qvGetWindowHandle(window->mainFrame));
    // Delete needs a selected row to act on; without one the key would do nothing even if it were
    // not refused.
    qvSetSelectedListIndex(window->fileList, 0);
    driver.chord('O', QV_MK_CONTROL);
    driver.key(QV_VK_DELETE);
    // The drop and the keys must have been handled before the checks, or the list would look
    // unchanged merely because nothing had arrived yet.
    qvProcessPendingEvents(app);
    EXPECT_TRUE(backend.dialogs().empty());
    EXPECT_EQ(window->files, (std::vector<std::string>{a, b}));

    backend.scriptAnswer(QV_ANSWER_OK);
    driver.click(qvGetWindowHandle(window->analysisCheckBox));
    // The click only asks for the end of the run, so the test waits for the message that confirms
    // it.
    ASSERT_TRUE(runUntil([&] { return !backend.messageBoxes().empty(); }));
    EXPECT_EQ(messages(), (std::vector<std::string>{"Analysis was canceled."}));
    EXPECT_EQ(backend.messageBoxes()[0].title, "Canceled");
    EXPECT_EQ(window->files, (std::vector<std::string>{a, b}));
    EXPECT_TRUE(qvIsComponentSensitive(window->tabBox));
    EXPECT_TRUE(qvIsComponentSensitive(window->addFileItem));
    EXPECT_TRUE(qvIsComponentSensitive(window->deleteFileItem));
    EXPECT_FALSE(fs::exists(dir / "a.vlf"));

    // Drops are taken again once the run has ended.
    driver.drop(qvGetWindowHandle(window->mainFrame), {c});
    qvProcessPendingEvents(app);
    // These are a, b and the c dropped just now; the c dropped during the run was discarded, not
    // kept for later.
    EXPECT_EQ(window->files.size(), 3u);
}

TEST_F(Generator, QuittingDuringAComputationShowsNoError)
{
    start();
    ASSERT_EQ(vlfWindowAddFile(window, wav("a.wav", 1.0).c_str()), 1);
    driver.click(qvGetWindowHandle(window->analysisCheckBox));
    ASSERT_TRUE(untilComputing(*this));
    quit();
    EXPECT_EQ(gentest::exitCount(), 1);
    EXPECT_TRUE(backend.messageBoxes().empty());
    EXPECT_EQ(qvGetApplication(), nullptr);
    // The setup file is written at the end.
    EXPECT_TRUE(fs::exists(dir / ".GenerateVLF"));
}

TEST_F(Generator, TheCloseBoxEndsTheProgram)
{
    start();
    driver.close(qvGetWindowHandle(window->mainFrame));
    qvProcessPendingEvents(app);
    EXPECT_EQ(gentest::exitCount(), 1);
    EXPECT_EQ(qvGetApplication(), nullptr);
    // The program has ended together with its window, so the pointer is stale and must not be used
    // after the test.
    window = nullptr;
}

} // namespace
