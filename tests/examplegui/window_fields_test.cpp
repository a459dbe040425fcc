#include <filesystem>
#include <string>
#include <vector>

#include "tests/examplegui/generatorFixture.h"
#include "tests/support/outputFiles.h"

// What the user edits in the window's tabs is what a run uses, and the
// Benchmark tab shows and files the run's result.
namespace {

using gentest::fileText;
using gentest::Generator;
using gentest::rowOf;
namespace fs = std::filesystem;

// The configuration as the worker found it when its first pass started.
struct AtStart {
    double frameLength = 0;
    double vuvThreshold = 0;
    double compensation = 0;
    int useOutputDir = -1;
    std::string outputDir;
    int bench = -1;
    int benchCount = 0;
    int writeResult = -1;
    long rangeStart = 0, rangeEnd = 0;
};
AtStart atStart;
VlfWindow watched = nullptr;
int benchEvents = 0;

int recordStart(qvComponent, long event, void *)
{
    benchEvents += event == VLF_BENCH_UPDATE || event == VLF_BENCH_FINISHED;
    if (event != VLF_VELMORIN_ANALYSIS_STARTED) return 1;
    const VlfConfig *c = watched->config;
    atStart = {c->engine.frameLength,
               c->source.kolvex.vuvThreshold,
               c->specgram.kolvex.compensationCoefficient,
               c->useOutputDir,
               c->outputDir != nullptr ? c->outputDir : "",
               watched->bench.load(),
               c->benchCount,
               c->writeBenchResult,
               watched->rangeStart.load(),
               watched->rangeEnd.load()};
    return 1;
}

// A text of the program's table as shown, with its one "%s" filled. The
// English texts themselves are held byte for byte elsewhere; these tests
// may run after one under a Japanese locale, whose tables the process keeps.
std::string text(const char *key, const std::string &argument)
{
    const char *format = qvGetString(key);
    const size_t at = std::string(format).find("%s");
    return std::string(format).replace(at, 2, argument);
}

std::vector<fs::path> resultFiles(const fs::path &folder)
{
    std::vector<fs::path> found;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("RESULT", 0) == 0) found.push_back(entry.path());
    }
    return found;
}

TEST_F(Generator, ValuesEditedInEveryTabReachTheConfigurationWhenARunStarts)
{
    const std::string out = dir / "out";
    fs::create_directories(out);
    start();
    watched = window;
    benchEvents = 0;
    qvAddPostEventFunc(window->mainFrame, recordStart);
    ASSERT_EQ(vlfWindowAddFile(window, wav("a.wav").c_str()), 1);

    showTab(FILE_TAB);
    tick(window->outputDirField);
    retype(window->outputDirField, out);
    showTab(BASIC_TAB);
    retype(rowOf(window->basicTab, "frame"), "33.5");
    showTab(SOURCE_TAB);
    retype(rowOf(window->sourceTab, "vuv_threshold"), "0.25");
    showTab(SPECGRAM_TAB);
    retype(rowOf(window->specgramTab, "compensation_coef"), "-0.25");
    showTab(BENCH_TAB);
    tick(window->benchCountField);
    retype(window->benchCountField, "2");
    ASSERT_TRUE(driver.click(qvGetWindowHandle(window->writeBenchCheckBox)));
    useRange("3-3");

    backend.scriptAnswer(QV_ANSWER_OK); // the result written
    backend.scriptAnswer(QV_ANSWER_OK); // all finished
    ASSERT_TRUE(runAnalysis());

    EXPECT_EQ(atStart.useOutputDir, 1);
    EXPECT_EQ(atStart.outputDir, out);
    EXPECT_EQ(atStart.frameLength, 33.5);
    EXPECT_EQ(atStart.vuvThreshold, 0.25);
    EXPECT_EQ(atStart.compensation, -0.25);
    EXPECT_EQ(atStart.bench, 1);
    EXPECT_EQ(atStart.benchCount, 2);
    EXPECT_EQ(atStart.writeResult, 1);
    EXPECT_EQ(atStart.rangeStart, 3);
    EXPECT_EQ(atStart.rangeEnd, 3);
    // Two counted computations of the one file; the parameter file went to
    // the folder typed in.
    EXPECT_EQ(benchEvents, 2);
    EXPECT_TRUE(fs::exists(out + "/a.vlf"));
    EXPECT_FALSE(fs::exists(dir / "a.vlf"));

    // The result: in the text area and in the folder, the bars showing
    // their factors.
    const std::string shown = qvGetTextString(window->benchTextArea);
    EXPECT_EQ(shown.rfind("#CH/OCT F0-RTF AP-RTF SPC-RTF TOTAL-RTF\n3 ", 0), 0u) << shown;
    const auto results = resultFiles(out);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(fileText(results[0].string()), shown);
    EXPECT_EQ(messages().front(), text(VLF_TEXT_BENCH_WRITTEN, results[0].string()));
    for (qvComponent bar : window->benchBars) {
        const std::string unit = qvParamFieldOf(bar).SDimension;
        EXPECT_EQ(unit.size() - unit.find('.'), 4u + 4u) << unit; // "%.3f RTF"
        EXPECT_EQ(unit.substr(unit.size() - 4), " RTF");
        int value = -1;
        EXPECT_TRUE(qvGetProgressBarValue(bar, &value));
        EXPECT_GE(value, 0);
        EXPECT_LT(value, bar == window->benchBars[vlfBarTotal] ? 800 : 400);
    }
}

// A result the disk cannot take is reported and leaves no file, whole or
// partial, in the output directory.
TEST_F(Generator, AResultFileTheDiskCannotTakeLeavesNothing)
{
    const std::string out = dir / "out";
    fs::create_directories(out);
    start({"-useod", "-odir", out.c_str()});
    ASSERT_EQ(vlfWindowAddFile(window, wav("a.wav").c_str()), 1);
    showTab(BENCH_TAB);
    ASSERT_TRUE(driver.click(qvGetWindowHandle(window->writeBenchCheckBox)));
    backend.scriptAnswer(QV_ANSWER_OK);
    backend.scriptAnswer(QV_ANSWER_OK);
    bool ran = false;
    {
        qvtest::FileSizeLimit limit(32);
        ran = runAnalysis();
    }
    ASSERT_TRUE(ran);
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0].rfind("Cannot open file to write: " + out + "/RESULT", 0), 0u) << messages()[0];
    EXPECT_EQ(messages()[1], qvGetString(VLF_TEXT_SAVE_FAILED));
    EXPECT_EQ(qvtest::entriesIn(out), 0);
}

TEST_F(Generator, WithoutAnOutputDirectoryTheResultFolderIsAsked)
{
    start();
    const std::string results = dir / "results";
    fs::create_directories(results);
    ASSERT_EQ(vlfWindowAddFile(window, wav("a.wav").c_str()), 1);
    showTab(BENCH_TAB);
    ASSERT_TRUE(driver.click(qvGetWindowHandle(window->writeBenchCheckBox)));

    // Cancelled: the run ends as usual with nothing written.
    qv::window::HeadlessDialogAnswer cancel;
    cancel.cancel = true;
    backend.scriptDialog(cancel);
    backend.scriptAnswer(QV_ANSWER_OK);
    ASSERT_TRUE(runAnalysis());
    ASSERT_EQ(backend.dialogs().size(), 1u);
    EXPECT_EQ(backend.dialogs()[0].type, QV_DIALOG_FOLDER);
    EXPECT_EQ(backend.dialogs()[0].title, qvGetString(VLF_TEXT_RESULT_DIRECTORY));
    EXPECT_EQ(messages(), std::vector<std::string>{qvGetString(VLF_TEXT_ALL_FINISHED)});
    EXPECT_TRUE(resultFiles(dir.path()).empty());

    // Chosen: the result goes there, and the folder becomes the output
    // directory the File tab shows.
    ASSERT_EQ(vlfWindowAddFile(window, wav("b.wav").c_str()), 1);
    qv::window::HeadlessDialogAnswer chosen;
    chosen.text = results;
    backend.scriptDialog(chosen);
    backend.scriptAnswer(QV_ANSWER_OK);
    backend.scriptAnswer(QV_ANSWER_OK);
    ASSERT_TRUE(runAnalysis());
    ASSERT_EQ(backend.dialogs().size(), 2u);
    const auto written = resultFiles(dir.path());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].parent_path(), fs::path(results));
    EXPECT_STREQ(config->outputDir, results.c_str());
    EXPECT_STREQ(qvGetTextString(window->outputDirField), results.c_str());
    // The output directory was not in use: the parameter file lies beside
    // its input.
    EXPECT_TRUE(fs::exists(dir / "b.vlf"));
}

} // namespace
