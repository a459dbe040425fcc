/*
 * Drives the generator's window with clicks, drops, keys and typed text, then checks its message
 * boxes, file list, configuration and written files. Most tests call start(), add files, script an
 * answer for each box to come and call runAnalysis(), which returns once a new box has been shown
 * and the analysis is off. Answers are queued before the action that opens the box, in the order
 * of the boxes. A file converted by a run carries the prefix "O  " in window->files, and several
 * tests turn on how later steps treat such an entry.
 */
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "base/qvPlugin.h"
#include "tests/examplegui/generatorFixture.h"
#include "tests/support/capturedStream.h"
#include "tests/support/spectrogramValues.h"
#include "toolkit/dialogs/qvParamField.h"
#include "toolkit/qvDialog.h"
#include "vector/vowned.h"

// The generator driven as a user drives it, on the headless back end.
namespace {

using gentest::fileText;
using gentest::Generator;
using gentest::listItems;
namespace fs = std::filesystem;

// A WAV file of the samples given, at the speech's rate.
std::string waveOf(const std::string &path, const std::vector<double> &samples)
{
    // The owner frees the vector on return. For an empty list the copy does nothing and the write
    // is expected to report 0 samples, which leaves the file without samples that the empty-file
    // tests need.
    qv::OwnedDVector v(xdvalloc(static_cast<long>(samples.size())));
    std::copy(samples.begin(), samples.end(), v->data);
    EXPECT_EQ(dvwriteaudio(v.get(), path.c_str(), "output_wav", qvtest::speechRate, 16, 1, 1.0), v->length);
    return path;
}

// The engine API's refusal of a file without samples.
std::string noSamples(const std::string &path)
{
    // The text has no line end, so callers can set it under the box's first line.
    return "Cannot read audio file: " + path + ": it holds no samples";
}

int synthesise(const std::string &vlf, const std::string &wav)
{
    // The quotes keep paths with spaces whole in the shell. The tool's output is dropped, as
    // callers judge by the exit status and the file made.
    const std::string command =
        std::string("\"") + VELMORIN_PROGRAM + "\" -quiet \"" + vlf + "\" \"" + wav + "\" >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // A shell ended by a signal has no exit status; -1 keeps that from passing for the 0 the
    // callers expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Generator, DroppedFilesBecomeParameterFilesTheToolSynthesises)
{
    start();
    const std::string a = wav("a.wav"), b = wav("sub/b.wav");
    // Both files come in one drop but from different folders, so each parameter file is looked for
    // beside its own input, the second in sub.
    driver.drop(qvGetWindowHandle(window->mainFrame), {a, b});
    qvProcessPendingEvents(app);
    ASSERT_EQ(window->files, (std::vector<std::string>{a, b}));
    backend.scriptAnswer(QV_ANSWER_OK);
    ASSERT_TRUE(runAnalysis());

    EXPECT_EQ(window->files, (std::vector<std::string>{"O  " + a, "O  " + b}));
    ASSERT_EQ(backend.messageBoxes().size(), 1u);
    EXPECT_EQ(backend.messageBoxes()[0].text, "All analysis has finished.");
    EXPECT_EQ(backend.messageBoxes()[0].title, "Finished");
    for (const std::string &vlf : {dir / "a.vlf", dir / "sub/b.vlf"}) {
        SCOPED_TRACE(vlf);
        EXPECT_NE(fileText(vlf).find("F0  UVF0PRLVF0CNAP  SPEC"), std::string::npos);
        EXPECT_EQ(synthesise(vlf, vlf + ".wav"), 0);
        // Exit status 0 does not show that sound was written; more than 1000 bytes rules out a WAV
        // file that is little but its header.
        EXPECT_GT(fs::file_size(vlf + ".wav"), 1000u);
    }
    // The fixture points HOME at the scratch folder, so the setup file is found there and not in
    // the user's own home.
    EXPECT_NE(fileText(dir / ".GenerateVLF").find("velmorin_version_string Exp4Test"), std::string::npos);
    // The display is back at rest.
    int value = -1;
    // The variables start at -1 and 1, values the checks would reject, so a getter that leaves
    // them untouched cannot make the test pass.
    qvGetProgressBarValue(window->totalProgressBar, &value);
    EXPECT_EQ(value, 0);
    qvBool on = 1;
    qvGetToggleState(window->analysisCheckBox, &on);
    EXPECT_EQ(on, 0);
    EXPECT_TRUE(qvIsComponentSensitive(window->tabBox));
}

// Records the order of the worker's events.
std::vector<long> events;
// Events go to the file-level vector, which outlives a test, so a test clears it before it
// installs this hook.
int recordEvent(qvComponent, long event, void *)
{
    events.push_back(event);
    return 1;
}

TEST_F(Generator, ABenchmarkRangeWritesItsResultAndTheParameterFilesOfItsLastPass)
{
    const std::string out = dir / "out";
    fs::create_directories(out);
    // The 4 channels per octave lie outside the range 2-3 used below, so the last check can tell
    // whether a pass wrote its own value into the configuration.
    start({"-bc", "2", "-useod", "-odir", out.c_str(), "-cpo", "4"});
    useRange("2-3");
    tick(window->benchCountField);
    ASSERT_TRUE(driver.click(qvGetWindowHandle(window->writeBenchCheckBox)));
    events.clear();
    // The hook goes on the main frame, so it can be added only after start() has made the window,
    // and it must be there before the run posts its first event.
    qvAddPostEventFunc(window->mainFrame, recordEvent);
    const std::string a = wav("a.wav"), b = wav("b.wav");
    ASSERT_EQ(vlfWindowAddFile(window, a.c_str()), 1);
    ASSERT_EQ(vlfWindowAddFile(window, b.c_str()), 1);
    backend.scriptAnswer(QV_ANSWER_OK); // the result file written
    backend.scriptAnswer(QV_ANSWER_OK); // all finished
    ASSERT_TRUE(runAnalysis());

    std::vector<fs::path> results;
    for (const auto &entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("RESULT", 0) == 0) results.push_back(entry.path());
    }
    ASSERT_EQ(results.size(), 1u);
    const std::string name = results[0].filename().string();
    // "RESULT" fills positions 0 to 5 and 14 digits fill 6 to 19, so the first character that is
    // no digit stands at 20 and the whole name has 24.
    EXPECT_EQ(name.size(), 6u + 14u + 4u);
    EXPECT_EQ(name.find_first_not_of("0123456789", 6), 20u);
    EXPECT_EQ(name.substr(20), ".txt");
    const std::string text = fileText(results[0].string());
    // The heading is followed by a row for each value of the range, 2 and then 3, which makes
    // three line ends in all.
    EXPECT_EQ(text.rfind("#CH/OCT F0-RTF AP-RTF SPC-RTF TOTAL-RTF\n2 ", 0), 0u) << text;
    EXPECT_NE(text.find("\n3 "), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);

    ASSERT_EQ(backend.messageBoxes().size(), 2u);
    EXPECT_EQ(backend.messageBoxes()[0].text, "Benchmark result has been written to file\"" + results[0].string() + "\".");
    EXPECT_EQ(backend.messageBoxes()[1].text, "All analysis has finished.");
    EXPECT_TRUE(fs::exists(out + "/a.vlf"));
    EXPECT_TRUE(fs::exists(out + "/b.vlf"));
    // Two passes, the files written in the second only; two bar updates
    // and the result line a pass.
    std::vector<long> passes;
    int written = 0, updates = 0, results_ = 0;
    // At the start of each pass the number of files written so far is noted. Had the first pass
    // saved its two files, the list would be 0, 2 in place of 0, 0.
    for (long e : events) {
        if (e == VLF_VELMORIN_ANALYSIS_STARTED) passes.push_back(written);
        written += e == VLF_FILE_WRITTEN;
        updates += e == VLF_BENCH_UPDATE;
        results_ += e == VLF_BENCH_FINISHED;
    }
    EXPECT_EQ(passes, (std::vector<long>{0, 0}));
    EXPECT_EQ(written, 2);
    EXPECT_EQ(updates, 2 * 3);
    EXPECT_EQ(results_, 2);
    // The range leaves the configured value alone.
    EXPECT_EQ(config->source.kolvex.channelsPerOctave, 4);
}

// The text of the row that shows the option with this setup-file key.
std::string shown(qvComponent tab, const std::string &key)
{
    qvComponent row = gentest::rowOf(tab, key);
    // A missing row gives a text of its own, so a failed comparison tells it from a row that is
    // there but blank.
    if (row == nullptr) return "(no row)";
    const char *text = qvGetTextString(row);
    return text != nullptr ? text : "";
}

TEST_F(Generator, SetupFileCommandLineAndReset)
{
    {
        // The stream lives in an inner block, so it is closed and its text is on disk before
        // start() reads the file.
        std::ofstream setup(dir / ".GenerateVLF");
        // Hand-made switches are taken; a value that cannot be taken is
        // passed over (with a warning) and the window still opens; a key
        // without a value keeps what the option had, without a word.
        setup << "frame 33.5\nvuv_threshold 0.25\nvelmorin_version_string Gen9x\nserial_processing yes\n"
                 "dc_removal off\nshift 2ms\nframe\nserial_processing   # default\nuse_output_dir\n";
    }
    CapturedStream errors;
    // The library's streams are turned to the capture for start() alone and put back before
    // anything else can write to them.
    qvSetStdFiles(stdin, stdout, errors.get());
    start({"-cpo", "5", "-bc", "3", "-fftplugin", "no-such-fft"});
    qvSetStdFiles(stdin, stdout, stderr);
    EXPECT_EQ(errors.text(),
              "GenerateVLF: " + dir / ".GenerateVLF" + ":6: wrong value for shift: 2ms (a number)\n");
    // The key comes twice: "yes" sets it, and the later line, with nothing but a remark after the
    // key, leaves it set.
    EXPECT_EQ(config->serialProcessing, 1);
    EXPECT_EQ(config->specgram.kolvex.dcRemoval, 0);
    // The refused "2ms" leaves the 1.0 that was there before; no part of it, such as the 2, is
    // taken.
    EXPECT_EQ(config->engine.frameShift, 1.0);
    EXPECT_EQ(config->engine.frameLength, 33.5);
    EXPECT_EQ(config->source.kolvex.vuvThreshold, 0.25);
    EXPECT_STREQ(config->versionString, "Gen9x");
    EXPECT_EQ(config->source.kolvex.channelsPerOctave, 5);
    EXPECT_EQ(config->benchCount, 3);
    // The "@" stands before the preselected choice. No plug-in of the name asked for is found, so
    // the choice falls to the default entry.
    EXPECT_EQ(window->fftChoice.rfind("@default", 0), 0u);
    EXPECT_EQ(std::string(vlfOptionTable()[VLF_FFT_PLUGIN_OPTION].def_value), window->fftChoice);
    EXPECT_EQ(shown(window->basicTab, "frame"), "33.5");
    EXPECT_EQ(shown(window->basicTab, "velmorin_version_string"), "Gen9x");
    EXPECT_EQ(shown(window->basicTab, "fft_plugin"), "default");
    EXPECT_EQ(shown(window->sourceTab, "vuv_threshold"), "0.25");
    EXPECT_EQ(shown(window->sourceTab, "channels_per_octave"), "5");

    // Refused with Cancel, done with OK: the defaults of the version chosen.
    backend.scriptAnswer(QV_ANSWER_CANCEL);
    // The answer decides the return value: after Cancel the call returns false and the frame
    // length is still the 33.5 of the setup file.
    EXPECT_FALSE(vlfWindowResetVelmorinConfig(window));
    EXPECT_EQ(config->engine.frameLength, 33.5);
    backend.scriptAnswer(QV_ANSWER_OK);
    EXPECT_TRUE(vlfWindowResetVelmorinConfig(window));
    VelmorinConfig engine;
    VelmorinSourceConfigUnion source;
    // The expected values come from the engine's own initialisers, so the test follows the engine
    // if its defaults change. The numbers passed go with the Gen9x version chosen above.
    _velmorinInitConfig(&engine, 1001, 3001);
    _velmorinSourceInitConfig(&source, 1001, 3001);
    EXPECT_EQ(config->engine.frameLength, engine.frameLength);
    EXPECT_EQ(config->engine.frameShift, 1.0);
    EXPECT_EQ(config->source.kolvex.vuvThreshold, source.kolvex.vuvThreshold);
    EXPECT_EQ(config->source.kolvex.channelsPerOctave, source.kolvex.channelsPerOctave);
    // The tabs show the defaults; the version chosen in the Basic tab holds.
    EXPECT_EQ(shown(window->basicTab, "velmorin_version_string"), "Gen9x");
    EXPECT_NE(shown(window->basicTab, "frame"), "33.5");
    // The field's text is turned into a number first, since the way it is written out may differ
    // from how the default would be printed.
    EXPECT_EQ(std::stod(shown(window->basicTab, "frame")), engine.frameLength);
    EXPECT_EQ(std::stod(shown(window->sourceTab, "vuv_threshold")), source.kolvex.vuvThreshold);
    EXPECT_EQ(shown(window->basicTab, "fft_plugin"), "default");
    // Box 0 was the one answered with Cancel, so index 1 is the question that was answered with
    // OK.
    EXPECT_EQ(backend.messageBoxes()[1].text, "All VELMORIN settings will be initialized.\nContinue?");
}

#ifdef QV_FFTW_PLUGIN_DIR
TEST_F(Generator, AnFFTPluginOnThePathIsPreselected)
{
    // The search path belongs to the library and not to the window, so it is set just for start(),
    // where the choices are drawn up, and dropped at once for the tests that follow.
    qvSetPluginSearchPath(QV_FFTW_PLUGIN_DIR);
    start({"-fftplugin", "fftw"});
    qvSetPluginSearchPath(nullptr);
    // The mark moves from the default to the plug-in found, and the row shows the marked name
    // without its "@".
    EXPECT_EQ(window->fftChoice, "default|@fftw");
    EXPECT_EQ(shown(window->basicTab, "fft_plugin"), "fftw");
    EXPECT_STREQ(vlfOptionTable()[VLF_FFT_PLUGIN_OPTION].def_value, "default|@fftw");
}
#endif

TEST_F(Generator, WithoutASetupFileTheDefaultsHold)
{
    start();
    EXPECT_STREQ(config->versionString, "Exp4Test");
    EXPECT_EQ(shown(window->basicTab, "velmorin_version_string"), "Exp4Test");
    EXPECT_EQ(config->benchCount, 5);
    EXPECT_STREQ(config->benchCpoRange, "1-12");
    VelmorinConfig engine;
    // With no setup file the version is Exp4Test, so the second number differs from the one used
    // for Gen9x in the reset test.
    _velmorinInitConfig(&engine, 1001, 3003);
    EXPECT_EQ(config->engine.frameLength, engine.frameLength);
    EXPECT_EQ(config->engine.f0FrameShift, 1.0);
}

TEST_F(Generator, AnInvalidRangeLeavesTheAnalysisOff)
{
    start();
    ASSERT_EQ(vlfWindowAddFile(window, wav("a.wav").c_str()), 1);
    showTab(BENCH_TAB);
    tick(window->rangeField);
    // Each text breaks the range in its own way: a start above its end, a single number without a
    // dash, and a start that is not a number.
    for (const char *text : {"3-1", "5", "x-2"}) {
        SCOPED_TRACE(text);
        retype(window->rangeField, text);
        backend.scriptAnswer(QV_ANSWER_OK);
        driver.click(qvGetWindowHandle(window->analysisCheckBox));
        // The refusal is expected while the queued events are handled, so the loop does not wait
        // for a worker as runAnalysis() does.
        qvProcessPendingEvents(app);
        EXPECT_EQ(window->analysis.load(), 0);
        qvBool on = 1;
        qvGetToggleState(window->analysisCheckBox, &on);
        EXPECT_EQ(on, 0);
        ASSERT_FALSE(backend.messageBoxes().empty());
        EXPECT_EQ(backend.messageBoxes().back().text, "The parameter value of \"Channels/Octave Range\" is invalid.");
        // A bad range must not leave half of itself behind: the start of the range stands at the
        // configured channels per octave, not at the 3 or 5 typed.
        EXPECT_EQ(window->rangeStart.load(), config->source.kolvex.channelsPerOctave);
    }
    EXPECT_FALSE(fs::exists(dir / "a.vlf"));
}

TEST_F(Generator, ListedFilesAreNotAddedTwiceAndUnsupportedOnesAreRefused)
{
    start();
    const std::string a = wav("a.wav");
    // The analysis can be switched on only while the list has an entry; this is checked before the
    // first file is added and again after the last is deleted.
    EXPECT_FALSE(qvIsComponentSensitive(window->analysisCheckBox));
    ASSERT_EQ(vlfWindowAddFile(window, a.c_str()), 1);
    EXPECT_TRUE(qvIsComponentSensitive(window->analysisCheckBox));
    EXPECT_EQ(vlfWindowAddFile(window, a.c_str()), 0);
    // The entry is marked by hand as a run would mark it. The second refusal shows that the prefix
    // is passed over when paths are compared.
    window->files[0] = "O  " + a;
    EXPECT_EQ(vlfWindowAddFile(window, a.c_str()), 0);

    {
        std::ofstream text(dir / "notes.txt");
        text << "not audio\n";
    }
    backend.scriptAnswer(QV_ANSWER_OK);
    EXPECT_EQ(vlfWindowAddFile(window, (dir / "notes.txt").c_str()), 0);
    EXPECT_EQ(messages().back(), "This file is not supported:\n" + (dir / "notes.txt"));

    // An existing parameter file asks first.
    const std::string b = wav("b.wav");
    std::ofstream(dir / "b.vlf") << "old";
    backend.scriptAnswer(QV_ANSWER_NO);
    // 0 means the file was not listed, here because the user said No; with Yes the same call lists
    // it and returns 1.
    EXPECT_EQ(vlfWindowAddFile(window, b.c_str()), 0);
    EXPECT_EQ(messages().back(), "VLF file already exists for this file:\n" + b + "\nOverwrite this file?");
    EXPECT_EQ(backend.messageBoxes().back().title, "Overwrite");
    backend.scriptAnswer(QV_ANSWER_YES);
    EXPECT_EQ(vlfWindowAddFile(window, b.c_str()), 1);

    // The list holds a and b. Once a is gone b moves up to index 0, so index 1 is past the end and
    // is refused, and deleting index 0 again empties the list.
    EXPECT_TRUE(vlfWindowDeleteFile(window, 0));
    EXPECT_FALSE(vlfWindowDeleteFile(window, 1));
    EXPECT_TRUE(vlfWindowDeleteFile(window, 0));
    EXPECT_FALSE(qvIsComponentSensitive(window->analysisCheckBox));
}

TEST_F(Generator, TheFileMenuAddsFromTheChooserAndDeletesTheSelectedEntry)
{
    start();
    const std::string a = wav("a.wav"), b = wav("b.wav");
    const qvWinHandle frame = qvGetWindowHandle(window->mainFrame);
    // The shortcuts below arrive as key presses, so the frame is made the active window first.
    driver.activate(frame);

    // Control+O opens the chooser (an empty answer: cancelled), which adds nothing when cancelled.
    const auto addByShortcut = [&](const std::string &path) {
        qv::window::HeadlessDialogAnswer answer;
        answer.cancel = path.empty();
        answer.text = path;
        // The answer has to be waiting before the chord is sent, because the chooser takes it when
        // it opens.
        backend.scriptDialog(answer);
        driver.chord('O', QV_MK_CONTROL);
        qvProcessPendingEvents(app);
    };
    addByShortcut("");
    ASSERT_EQ(backend.dialogs().size(), 1u);
    EXPECT_EQ(backend.dialogs()[0].title, "Add File");
    EXPECT_TRUE(window->files.empty());
    addByShortcut(a);
    addByShortcut(b);
    // One chooser was cancelled and two gave a file, so three were opened while two entries were
    // listed.
    EXPECT_EQ(backend.dialogs().size(), 3u);
    EXPECT_EQ(listItems(window->fileList), (std::vector<std::string>{a, b}));

    // Delete removes the selected entry, and nothing without a selection.
    qvSetSelectedListIndex(window->fileList, 1);
    driver.key(QV_VK_DELETE);
    qvProcessPendingEvents(app);
    EXPECT_EQ(window->files, std::vector<std::string>{a});
    EXPECT_EQ(listItems(window->fileList), std::vector<std::string>{a});
    // Index -1 clears the selection, so the same key now has nothing to delete.
    qvSetSelectedListIndex(window->fileList, -1);
    driver.key(QV_VK_DELETE);
    qvProcessPendingEvents(app);
    EXPECT_EQ(window->files, std::vector<std::string>{a});

    // The reset item asks first.
    backend.scriptAnswer(QV_ANSWER_CANCEL);
    // The item is picked by its component id, which does not depend on the language of the menu's
    // text.
    EXPECT_TRUE(driver.chooseMenuItem(frame, qvComponentOf(window->resetItem).component_id));
    qvProcessPendingEvents(app);
    EXPECT_EQ(messages(), std::vector<std::string>{"All VELMORIN settings will be initialized.\nContinue?"});
}

TEST_F(Generator, InputsWithOneParameterFileAreRefused)
{
    const std::string out = dir / "out";
    fs::create_directories(out);
    // The directory is given without -useod, so the field shows it while its check box is still
    // off, and the first click below switches it on.
    start({"-odir", out.c_str()});
    EXPECT_STREQ(qvGetTextString(window->outputDirField), out.c_str());
    // The two inputs share a base name. Beside their inputs they become d1/b.vlf and d2/b.vlf, but
    // in the output directory both would be out/b.vlf.
    const std::string first = wav("d1/b.wav"), second = wav("d2/b.wav");
    // The File tab's check box switches the output directory; drops read it.
    const auto useOutputDir = [&] {
        driver.click(qvGetWindowHandle(qvParamFieldOf(window->outputDirField).title));
        qvProcessPendingEvents(app);
    };
    const auto drop = [&](const std::string &path) {
        driver.drop(qvGetWindowHandle(window->mainFrame), {path});
        qvProcessPendingEvents(app);
    };
    useOutputDir();
    drop(first);
    EXPECT_EQ(config->useOutputDir, 1);
    EXPECT_STREQ(config->outputDir, out.c_str());
    backend.scriptAnswer(QV_ANSWER_OK);
    drop(second);
    // The second file is turned away when it is dropped, so the list still holds the first alone.
    EXPECT_EQ(window->files, std::vector<std::string>{first});
    EXPECT_EQ(messages().back(), "These files would be saved as the same VLF file:\n" + first + "\n" + second);

    // Added beside their inputs, then the output directory is switched on.
    useOutputDir();
    drop(second);
    ASSERT_EQ(window->files.size(), 2u);
    useOutputDir();
    backend.scriptAnswer(QV_ANSWER_OK);
    // Both entries were fine when they were added, and the clash came with the later click on the
    // check box. The names therefore have to be compared again when the analysis is switched on.
    driver.click(qvGetWindowHandle(window->analysisCheckBox));
    qvProcessPendingEvents(app);
    EXPECT_EQ(window->analysis.load(), 0);
    EXPECT_EQ(messages().back(), "These files would be saved as the same VLF file:\n" + first + "\n" + second);
    EXPECT_FALSE(fs::exists(out + "/b.vlf"));
}

TEST_F(Generator, LaterPassesReadMarkedEntriesUnderTheirPaths)
{
    start();
    const std::string a = wav("a.wav", 0.3), b = wav("b.wav", 0.3);
    ASSERT_EQ(vlfWindowAddFile(window, a.c_str()), 1);
    backend.scriptAnswer(QV_ANSWER_OK);
    ASSERT_TRUE(runAnalysis());
    ASSERT_EQ(window->files[0], "O  " + a);
    // The list now mixes a marked entry with a new one, so the run goes ahead without asking
    // whether to analyse again, and one scripted answer is enough.
    ASSERT_EQ(vlfWindowAddFile(window, b.c_str()), 1);

    // The range makes two passes over both files. Were the marked entry read with its prefix, the
    // path would name no file and the run would end with an error box.
    useRange("2-3");
    backend.scriptAnswer(QV_ANSWER_OK);
    ASSERT_TRUE(runAnalysis());
    EXPECT_EQ(messages().back(), "All analysis has finished.");
    EXPECT_EQ(window->files, (std::vector<std::string>{"O  " + a, "O  " + b}));
    EXPECT_TRUE(fs::exists(dir / "b.vlf"));
}

TEST_F(Generator, AFinishedListAsksBeforeRunningAgain)
{
    start();
    const std::string a = wav("a.wav", 0.3);
    ASSERT_EQ(vlfWindowAddFile(window, a.c_str()), 1);
    backend.scriptAnswer(QV_ANSWER_OK);
    ASSERT_TRUE(runAnalysis());
    const auto written = fs::last_write_time(dir / "a.vlf");

    backend.scriptAnswer(QV_ANSWER_NO);
    // The question is a box too, and No leaves the analysis off, so runAnalysis() returns here
    // although nothing was converted.
    ASSERT_TRUE(runAnalysis());
    EXPECT_EQ(messages().back(), "All files have been analyzed already. \nDo analysis again?");
    EXPECT_EQ(window->files[0], "O  " + a);

    // Two boxes follow, the question and then the closing message, so two answers are queued in
    // that order.
    backend.scriptAnswer(QV_ANSWER_YES);
    backend.scriptAnswer(QV_ANSWER_OK);
    ASSERT_TRUE(runAnalysis());
    EXPECT_EQ(messages().back(), "All analysis has finished.");
    EXPECT_EQ(window->files[0], "O  " + a);
    // Equal times are allowed because a file system may keep them too coarsely to tell two quick
    // writes apart.
    EXPECT_GE(fs::last_write_time(dir / "a.vlf"), written);
}

TEST_F(Generator, AFailedWriteLeavesTheEntryUnmarked)
{
    start();
    const std::string a = wav("a.wav", 0.3);
    ASSERT_EQ(vlfWindowAddFile(window, a.c_str()), 1);
    backend.scriptAnswer(QV_ANSWER_OK);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past the file size limit raises SIGXFSZ, which by default would end the test program.
    // Ignored, it lets the write fail with an error that the generator can report.
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, to 4096 bytes, so the process may raise it again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and asserted later: a failed ASSERT_TRUE returns at once and would leave
    // the limit and the signal setting in force for later tests.
    const bool ran = runAnalysis();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    ASSERT_TRUE(ran);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Saving as an VLF file failed."}));
    EXPECT_EQ(window->files[0], a);
}

// A value the engine refuses ends the run with the engine's error before any
// file is written; once the value is mended the next run converts.
TEST_F(Generator, ChannelsTheEngineRefusesEndTheRunWithItsError)
{
    start();
    ASSERT_EQ(vlfWindowAddFile(window, wav("a.wav").c_str()), 1);
    // A range whose ends are equal is well formed, so 49 passes the window's own check and is left
    // for the engine to refuse.
    useRange("49-49");
    backend.scriptAnswer(QV_ANSWER_OK);
    ASSERT_TRUE(runAnalysis());
    EXPECT_EQ(messages(), (std::vector<std::string>{"VELMORIN engine error."}));
    // An error box without a title of the program's own is titled by its type.
    EXPECT_EQ(backend.messageBoxes()[0].title, "Error");
    EXPECT_FALSE(fs::exists(dir / "a.vlf"));
    // The range field is still ticked and its tab still showing, so new text is all it needs;
    // useRange() would click the check box again.
    retype(window->rangeField, "4-4");
    backend.scriptAnswer(QV_ANSWER_OK);
    ASSERT_TRUE(runAnalysis());
    EXPECT_EQ(messages().back(), "All analysis has finished.");
    EXPECT_TRUE(fs::exists(dir / "a.vlf"));
}

// The spectrogram's window factor and Kevrani coefficient typed in their
// tab, with the Kevrani smoothing ticked on or off: a value the tool and the
// engine API take converts the file; another ends the run with the engine's
// error and writes nothing.
TEST_F(Generator, SpectrogramValuesMeetTheRangesOfEveryRoad)
{
    start();
    showTab(SPECGRAM_TAB);
    const qvComponent smoothing = gentest::rowOf(window->specgramTab, "kevrani_smoothing");
    ASSERT_NE(smoothing, nullptr);
    int n = 0;
    for (const qvtest::SpectrogramValue &v : qvtest::spectrogramValues) {
        SCOPED_TRACE(std::string(v.setting.key) + " " + v.text + (v.smoothing ? "" : " without smoothing"));
        // Appended: GCC 12 at -O3 takes "v" + a temporary string for an
        // overlapping copy (-Wrestrict).
        std::string name = "v";
        // A file of its own for each value means that a parameter file found below was made in
        // this round. The new, unmarked entry also keeps the run from asking whether to analyse
        // again.
        name += std::to_string(n++);
        ASSERT_EQ(vlfWindowAddFile(window, wav(name + ".wav", 0.3).c_str()), 1);
        for (const qvtest::SpectrogramSetting *setting : {&qvtest::blackmanCorrection, &qvtest::kevraniCoefficient}) {
            // The addresses are compared to find the field under test, which gets the value. The
            // other is put back to its default, so nothing typed in an earlier round can decide
            // this one.
            retype(gentest::rowOf(window->specgramTab, setting->key),
                   setting == &v.setting ? v.text : setting->byDefault);
        }
        qvBool on = 0;
        ASSERT_TRUE(qvGetToggleState(smoothing, &on));
        // A click flips the box, so it is sent only when the state left by the round before
        // differs from the one wanted.
        if ((on == 1) != v.smoothing) {
            ASSERT_TRUE(driver.click(qvGetWindowHandle(smoothing)));
            qvProcessPendingEvents(app);
        }
        backend.scriptAnswer(QV_ANSWER_OK);
        ASSERT_TRUE(runAnalysis());
        EXPECT_EQ(messages().back(), v.taken ? "All analysis has finished." : "VELMORIN engine error.");
        EXPECT_EQ(fs::exists(dir / (name + ".vlf")), v.taken);
    }
}

// Records the engine could not make at start are made once the values suit it.
TEST_F(Generator, ASettingRefusedAtStartCanBeMendedBeforeARun)
{
    // The engine refuses 60 channels, yet start() must still open the window; the error is shown
    // when a run is tried.
    start({"-cpo", "60"});
    ASSERT_EQ(vlfWindowAddFile(window, wav("a.wav").c_str()), 1);
    backend.scriptAnswer(QV_ANSWER_OK);
    ASSERT_TRUE(runAnalysis());
    EXPECT_EQ(messages(), (std::vector<std::string>{"VELMORIN engine error."}));
    showTab(SOURCE_TAB);
    retype(gentest::rowOf(window->sourceTab, "channels_per_octave"), "4");
    backend.scriptAnswer(QV_ANSWER_OK);
    ASSERT_TRUE(runAnalysis());
    EXPECT_EQ(messages().back(), "All analysis has finished.");
    EXPECT_TRUE(fs::exists(dir / "a.vlf"));
}

// The box says why under its own line: the reader's reason and the engine
// API's refusal, as they go to the standard error stream too.
TEST_F(Generator, AnUnreadableFileEndsTheRunWithTheReason)
{
    start();
    const std::string a = wav("a.wav", 0.3);
    ASSERT_EQ(vlfWindowAddFile(window, a.c_str()), 1);
    // The file is removed after it was listed, because a missing file is already turned away when
    // it is added.
    fs::remove(a);
    backend.scriptAnswer(QV_ANSWER_OK);
    CapturedStream err;
    qvSetStdFiles(stdin, stdout, err.get());
    const bool ran = runAnalysis();
    // The streams are put back before the assertion, which may leave the function while the
    // library would still be writing to the capture.
    qvSetStdFiles(stdin, stdout, stderr);
    ASSERT_TRUE(ran);
    // The reason has two lines, the plug-in's and the engine API's. The box sets them under its
    // own first line, and the error stream gets the same two with a line end.
    const std::string reason = "input_wav: " + a + ": No such file or directory\nCannot read audio file: " + a;
    EXPECT_EQ(messages(), (std::vector<std::string>{"Cannot open file: " + a + "\n" + reason}));
    EXPECT_EQ(err.text(), reason + "\n");
    EXPECT_EQ(window->files[0], a);
}

// The engine's judgement of a wave holds here too: one of a sample or of
// a few milliseconds becomes a parameter file that the tool synthesises.
TEST_F(Generator, ShortFilesBecomeParameterFilesTheToolSynthesises)
{
    start();
    // One input is a speech-like wave of 10 ms, the other a single sample; comparing the full list
    // of messages shows that neither brought up a box of its own.
    const std::string a = wav("a.wav", 0.01), one = waveOf(dir / "one.wav", {0.25});
    ASSERT_EQ(vlfWindowAddFile(window, a.c_str()), 1);
    ASSERT_EQ(vlfWindowAddFile(window, one.c_str()), 1);
    backend.scriptAnswer(QV_ANSWER_OK);
    ASSERT_TRUE(runAnalysis());
    EXPECT_EQ(messages(), (std::vector<std::string>{"All analysis has finished."}));
    for (const std::string &vlf : {dir / "a.vlf", dir / "one.vlf"}) {
        SCOPED_TRACE(vlf);
        EXPECT_EQ(synthesise(vlf, vlf + ".wav"), 0);
        EXPECT_TRUE(fs::exists(vlf + ".wav"));
    }
}

// One without samples ends the run, the box saying why.
TEST_F(Generator, AnEmptyFileEndsTheRunWithTheEnginesReason)
{
    start();
    const std::string empty = waveOf(dir / "empty.wav", {});
    // The file is listed although it holds no samples; the refusal comes when the run reads it.
    ASSERT_EQ(vlfWindowAddFile(window, empty.c_str()), 1);
    backend.scriptAnswer(QV_ANSWER_OK);
    ASSERT_TRUE(runAnalysis());
    EXPECT_EQ(messages(), (std::vector<std::string>{"Cannot open file: " + empty + "\n" + noSamples(empty)}));
    EXPECT_FALSE(fs::exists(dir / "empty.vlf"));
}

TEST_F(Generator, UnderAJapaneseLocaleTheTextsAreJapanese)
{
    // The language is handed to start() as an argument, so the test does not depend on the locale
    // of the machine's user.
    start({}, "ja_JP.utf8");
    EXPECT_STREQ(qvGetString(VLF_TEXT_ANALYSIS), "分析");
    EXPECT_STREQ(qvGetComponentTitle(window->analysisCheckBox), "分析");
    const std::string missing = dir / "missing.wav";
    backend.scriptAnswer(QV_ANSWER_OK);
    EXPECT_EQ(vlfWindowAddFile(window, missing.c_str()), 0);
    EXPECT_EQ(messages().back(), "このファイルには対応していません:\n" + missing);
    EXPECT_EQ(backend.messageBoxes().back().title, "エラー");
    // The add-file chooser's title, from the program's table.
    qv::window::HeadlessDialogAnswer cancel;
    cancel.cancel = true;
    backend.scriptDialog(cancel);
    // The callback is called directly, without menu or shortcut, and the chooser is cancelled: its
    // title is what matters here, and the list stays empty for the file added next.
    vlfWindowAddFileCB(window->addFileItem, window);
    ASSERT_EQ(backend.dialogs().size(), 1u);
    EXPECT_EQ(backend.dialogs()[0].title, "ファイルの追加");
    // A failed read: the program's line translated, the library's as printed.
    const std::string a = waveOf(dir / "a.wav", {});
    ASSERT_EQ(vlfWindowAddFile(window, a.c_str()), 1);
    backend.scriptAnswer(QV_ANSWER_OK);
    ASSERT_TRUE(runAnalysis());
    EXPECT_EQ(messages().back(), "ファイルを開けません: " + a + "\n" + noSamples(a));
}

} // namespace
