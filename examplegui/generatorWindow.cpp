// The main window: its widgets, the callbacks that change the list and the
// settings, and the program's end.
#include <cstring>
#include <string>

#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "base/qvThread.h"
#include "examplegui/generateVLF.h"
#include "examplegui/vlfMessages.h"
#include "examplegui/vlfNames.h"
#include "examplegui/vlfTexts.h"
#include "examplegui/vlfWindowLock.h"
#include "toolkit/controls/qvText.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/core/qvLanguage.h"
#include "toolkit/core/qvTopLevel.h"
#include "toolkit/dialogs/qvChooser.h"
#include "toolkit/dialogs/qvParamField.h"
#include "toolkit/menus/qvTabBox.h"
#include "toolkit/qvApplication.h"
#include "toolkit/qvButton.h"
#include "toolkit/qvDialog.h"
#include "toolkit/qvMenu.h"

namespace {

// The FFT engines as a choice of the FFT plug-in option, the configured one
// selected.
void vlfWindowUpdateFFTPluginDefValue(VlfWindow w)
{
    int num = 0;
    char **list = velmorinGetFFTEngineList(w->engine, &num);
    std::vector<std::string> engines;
    // A null entry becomes an empty name, since constructing a std::string from a null pointer is
    // undefined; a null list leaves the vector empty, whatever num says.
    for (int i = 0; i < num && list != nullptr; i++) engines.emplace_back(list[i] != nullptr ? list[i] : "");
    const char *configured = w->config->fftPlugin;
    w->fftChoice = vlfFFTChoice(engines, configured != nullptr ? configured : "");
    // The option table only borrows these characters: they belong to w->fftChoice. That string
    // must not change or die while the table is in use, which is why vlfWindowQuit repoints the
    // entry before it deletes the window.
    vlfOptionTable()[VLF_FFT_PLUGIN_OPTION].def_value = w->fftChoice.c_str();
}

// A benchmark bar: a progress-bar field whose unit text shows the factor.
void createBenchBar(VlfWindow w, int bar, const char *name, const char *title, int maximum)
{
    w->benchBars[bar] = qvCreateParamField(w->benchTab, name, 0, "STitle", qvGetString(title), "eFieldType", 15,
                                           "iFieldOffset", 140, "iFieldSize", -65, "SDimension", VLF_NO_RTF, "iValue",
                                           0, "iMinimum", 0, "iMaximum", maximum, nullptr);
}

// An editable text field of the Benchmark tab behind a check box, off at
// first; the check box is as wide as its longest title needs.
qvComponent createBenchTextField(VlfWindow w, const char *name, const char *title, const char *text)
{
    // The check box decides whether the text counts: vlfWindowGetFileParameters copies its state
    // into w->bench or w->range, and the text is read either way.
    return qvCreateParamField(w->benchTab, name, 0, "STitle", qvGetString(title), "iFieldOffset", 180, "iFieldSize",
                              120, "bEditable", 1, "bUseCheckBox", 1, "bSet", 0, "STextString", text, nullptr);
}

// The add and delete items are kept in the record because vlfWindowSetEditable greys them during a
// run. The reset item is not greyed there, so vlfWindowResetVelmorinConfig tests the analysis flag
// itself.
void createFileMenu(VlfWindow w)
{
    w->menuBar = qvCreateMenuBar(w->mainFrame, "menuBar", nullptr);
    w->fileMenu = qvCreatePulldownMenu(w->menuBar, "fileMenu", "STitle", qvGetString(VLF_TEXT_FILE_MENU), nullptr);
    w->addFileItem = qvCreateMenuItem(w->fileMenu, "addFile", "STitle", qvGetString(VLF_TEXT_ADD_FILE), "SShortcut",
                                      "A-o", "FCallbackFunc", vlfWindowAddFileCB, "PCallbackData", w, nullptr);
    w->deleteFileItem =
        qvCreateMenuItem(w->fileMenu, "deleteFile", "STitle", qvGetString(VLF_TEXT_DELETE_FILE), "SShortcut", "Delete",
                         "FCallbackFunc", vlfWindowDeleteFileCB, "PCallbackData", w, nullptr);
    w->resetItem = qvCreateMenuItem(w->fileMenu, "resetVelmorinConfig", "STitle", qvGetString(VLF_TEXT_RESET_SETTINGS),
                                    "FCallbackFunc", vlfWindowResetVelmorinConfigCB, "PCallbackData", w, nullptr);
    qvCreateMenuSeparator(w->fileMenu, "QuitSeparator", nullptr);
    qvCreateMenuItem(w->fileMenu, "Quit", "STitle", qvGetString(VLF_TEXT_EXIT), "SShortcut", "A-q", "FCallbackFunc",
                     vlfWindowQuitCB, "PCallbackData", w, nullptr);
}

qvComponent addTab(VlfWindow w, const char *name, const char *title)
{
    return qvAddTabItem(w->tabBox, name, -1, "STitle", qvGetString(title), nullptr);
}

// An FFT plug-in that is not found leaves the choice on its marked entry,
// the engine the program falls back to.
void keepFFTChoice(qvComponent tab)
{
    // The FFT row is recognised by the address of its option record, which the toolkit row carries
    // as user data, so renaming or translating the title does not matter.
    const qvOptionRec *fft = vlfOptionTable() + VLF_FFT_PLUGIN_OPTION;
    for (qvComponent row = qvGetComponentChild(tab); row != nullptr; row = qvGetComponentNext(row)) {
        // A negative index means nothing is selected. A row that already has a selection is left
        // alone, so a configured plug-in that was found keeps its place.
        if (qvGetComponentUserData(row) != fft || qvGetSelectedListIndex(row) >= 0) continue;
        char *marked = xqvCutOptionValue(fft->def_value, -1);
        if (marked != nullptr) qvSelectListItemByString(row, marked);
        xqvFree(marked);
    }
}

// A tab whose panel shows count records of the option table from first.
qvComponent createOptionTab(VlfWindow w, const char *name, const char *title, int first, int count,
                            qvOptions *options)
{
    // The option subset goes out through options and belongs to the window from here on;
    // vlfWindowQuit frees it after the worker has ended.
    qvComponent tab = addTab(w, name, title);
    *options = xqvAllocOptions(count, vlfOptionTable() + first);
    qvCreateOptionParamFields(tab, *options);
    return tab;
}

void createBenchTab(VlfWindow w)
{
    VlfConfig *c = w->config;
    w->benchTab = addTab(w, "benchTab", VLF_TEXT_BENCH_TAB);
    createBenchBar(w, vlfBarF0, "f0BenchBar", VLF_TEXT_F0, 400);
    createBenchBar(w, vlfBarAp, "apBenchBar", VLF_TEXT_APERIODICITY, 400);
    createBenchBar(w, vlfBarSpecgram, "specgramBenchBar", VLF_TEXT_SPECGRAM_TAB, 400);
    createBenchBar(w, vlfBarTotal, "totalBenchBar", VLF_TEXT_TOTAL, 800);
    // The field never starts below one: a configured count of 0 or -3 is shown as "1", while 5 is
    // shown as "5".
    const std::string count = std::to_string(c->benchCount > 1 ? c->benchCount : 1);
    w->benchCountField = createBenchTextField(w, "benchCountField", VLF_TEXT_EXECUTE_COUNT, count.c_str());
    w->writeBenchCheckBox = qvCreateCheckBox(w->benchTab, "writeBenchCheckBox", "STitle",
                                             qvGetString(VLF_TEXT_WRITE_RESULT), "bSet", c->writeBenchResult,
                                             "FCallbackFunc", vlfCheckBoxCB, "PCallbackData", w, nullptr);
    w->totalChannelsCheckBox =
        qvCreateCheckBox(w->benchTab, "benchForTotalChannelsCheckBox", "STitle", qvGetString(VLF_TEXT_TOTAL_CHANNELS),
                         "bSet", c->benchForTotalChannels, "FCallbackFunc", vlfCheckBoxCB, "PCallbackData", w, nullptr);
    w->rangeField = createBenchTextField(w, "benchCPORangeField", VLF_TEXT_CPO_RANGE,
                                         c->benchCpoRange != nullptr ? c->benchCpoRange : "");
    w->benchTextArea = qvCreateTextArea(w->benchTab, "benchTextArea", "iWidth", qvScaleByDPIX(380), "iHeight",
                                        qvScaleByDPIY(150), "bEditable", 0, nullptr);
}

// A check-box field's state and text.
void readField(qvComponent field, qvBool *set, char **text)
{
    *set = qvParamFieldOf(field).bSet == 1;
    const char *shown = qvGetTextString(field);
    // The old string is released here, so *text must be null or a heap string the caller owns.
    // Afterwards it holds a fresh copy, empty when the field gave no text.
    xqvFree(*text);
    *text = xqvStrClone(shown != nullptr ? shown : "");
}

} // namespace

// Builds the window in an order its parts depend on: the mutex and events, the engine, the FFT
// choice, the tabs that show it, and the worker last. On failure it shows a message, lets
// vlfWindowQuit tear down what exists and returns null. The configuration stays the caller's.
VlfWindow vlfCreateWindow(VlfConfig *config, qvComponent application)
{
    VlfWindow w = new VlfWindowRec;
    // Made before anything that can fail, because vlfWindowQuit signals both events and destroys
    // all three on the failure paths too.
    w->mutex = qvCreateMutex(nullptr);
    w->guiEvent = qvCreateEvent(1, 0);
    w->loopEvent = qvCreateEvent(1, 0);
    w->config = config;
    w->application = application;

    w->mainFrame = qvCreateMainFrame("vlfMainWindow", "STitle", VLF_TEXT_WINDOW_TITLE, "eCloseStyle", 3,
                                     "FCallbackFunc", vlfWindowQuitCB, "PCallbackData", w, nullptr);
    w->engine = _velmorinInitialize(&config->engine);
    if (w->engine == nullptr) {
        vlfShowMessage(w->mainFrame, nullptr, VLF_DIALOG_ERROR, VLF_BUTTONS_OK, "%s", VLF_TEXT_INIT_FAILED);
        // This deletes the record, so w must not be touched after it. No worker exists yet, so
        // vlfWindowQuit skips the wait and destroys the engine itself if there is one.
        vlfWindowQuit(w);
        return nullptr;
    }
    // The worker reports progress, errors and its end as posted events, so a platform without them
    // could not run an analysis from this window.
    if (!qvIsPostEventSupported(application)) {
        vlfShowMessage(w->mainFrame, nullptr, VLF_DIALOG_ERROR, VLF_BUTTONS_OK, "%s", VLF_TEXT_NO_POST_EVENT);
        vlfWindowQuit(w);
        return nullptr;
    }
    qvSetFileDropCallback(w->mainFrame, vlfWindwoDrogCB, w);
    // Registered before the worker starts, so that its first report already finds a handler.
    qvAddPostEventFunc(w->mainFrame, vlfWindowEventCB);

    createFileMenu(w);
    qvComponent column = qvCreateBox(w->mainFrame, "mainBox", 0, nullptr);
    w->analysisCheckBox = qvCreateCheckBox(column, "analysisCheckBox", "STitle", qvGetString(VLF_TEXT_ANALYSIS),
                                           "FCallbackFunc", vlfWindowCheckBoxCB, "PCallbackData", w, nullptr);
    // As wide as its box and title, not as the window.
    qvFitButtonToContent(w->analysisCheckBox);
    qvSetSensitive(w->analysisCheckBox, 0);
    w->fileProgressBar = qvCreateProgressBar(column, "fileProgressBar", "iMinimum", 0, "iMaximum", 100, nullptr);
    w->totalProgressBar = qvCreateProgressBar(column, "totalProgressBar", "iMinimum", 0, "iMaximum", 100, nullptr);
    w->tabBox = qvCreateTabBox(column, "tabBox", 0, "bSpacingOn", 1, nullptr);
    w->fileTab = addTab(w, "fileTab", VLF_TEXT_FILE_TAB);
    const char *outputDir = config->outputDir != nullptr ? config->outputDir : "";
    w->outputDirField = qvCreateParamField(w->fileTab, "outputDirField", 0, "STitle",
                                           qvGetString(VLF_TEXT_OUTPUT_DIRECTORY), "eFieldType", 3, "iFieldOffset", 140,
                                           "iFieldSize", 240, "bEditable", 1, "bUseCheckBox", 1, "bSet",
                                           config->useOutputDir, "STextString", outputDir, "SInitialDir", outputDir,
                                           nullptr);
    w->fileList = qvCreateList(w->fileTab, "fileList", "iWidth", qvScaleByDPIX(380), "iHeight", qvScaleByDPIY(300),
                               nullptr);
    // Has to come before the Basic tab is made: that panel builds its FFT row from the default
    // value this call puts into the option table.
    vlfWindowUpdateFFTPluginDefValue(w);
    w->basicTab = createOptionTab(w, "basicTab", VLF_TEXT_BASIC_TAB, VLF_BASIC_OPTION, VLF_NUM_BASIC_OPTIONS,
                                  &w->basicOptions);
    w->sourceTab = createOptionTab(w, "sourceTab", VLF_TEXT_SOURCE_TAB, VLF_SOURCE_OPTION, VLF_NUM_SOURCE_OPTIONS,
                                   &w->sourceOptions);
    w->specgramTab = createOptionTab(w, "specgramTab", VLF_TEXT_SPECGRAM_TAB, VLF_SPECGRAM_OPTION,
                                     VLF_NUM_SPECGRAM_OPTIONS, &w->specgramOptions);
    // A new panel preselects a choice's marked default; the setup file and
    // the command line may have chosen another.
    vlfWindowShowOptionTabs(w);
    createBenchTab(w);

    qvPopupWindow(w->mainFrame);
    // Started last, since the worker gets the whole record and may use its configuration, events
    // and main frame at once.
    w->thread = qvCreateThread(0, 0, vlfThreadFunc, w);
    return w;
}

// Copies the output directory, the benchmark settings and their check boxes from the widgets into
// the configuration, and the two execution switches into the atomics bench and range. The option
// tabs are not included; vlfWindowReadOptionTabs handles those. The null tests on the fields
// matter when vlfWindowQuit calls this for a window that was only partly built.
void vlfWindowGetFileParameters(VlfWindow w)
{
    VlfConfig *c = w->config;
    qvBool set = 0;
    if (w->outputDirField != nullptr) {
        // The directory is stored even when its box is off; useOutputDir alone says whether it
        // applies, so unticking the box does not lose the text.
        readField(w->outputDirField, &set, &c->outputDir);
        c->useOutputDir = set;
    }
    if (w->benchCountField != nullptr) {
        // Starts as null because readField frees whatever the pointer held before.
        char *count = nullptr;
        readField(w->benchCountField, &set, &count);
        w->bench.store(set);
        c->benchCount = vlfBenchCount(count);
        xqvFree(count);
    }
    qvBool state = 0;
    // The configured value is replaced only when the toolkit could give a state; otherwise the
    // earlier setting stands.
    if (qvGetToggleState(w->writeBenchCheckBox, &state)) c->writeBenchResult = state;
    if (qvGetToggleState(w->totalChannelsCheckBox, &state)) c->benchForTotalChannels = state;
    if (w->rangeField != nullptr) {
        readField(w->rangeField, &set, &c->benchCpoRange);
        w->range.store(set);
    }
}

// Switching on first reads the settings, then checks the range and the output names, and only then
// locks the widgets, raises the flag and wakes the worker. A refusal therefore leaves the flag and
// the widgets' sensitivity as they were, unticks the box and returns 0. Switching off skips all
// checks.
qvBool vlfWindowSetAnalysis(VlfWindow w, qvBool on)
{
    VlfConfig *c = w->config;
    if (on) {
        vlfWindowGetFileParameters(w);
        // A run without a range takes the channels per octave the Source tab
        // shows now (the worker is waiting, or starting under the lock the
        // tabs are read under).
        vlfWindowReadOptionTabs(w);
        // Without a range both ends are the same value: with 12 channels per octave on the Source
        // tab, the range is 12 to 12.
        long start = c->source.kolvex.channelsPerOctave, end = start;
        const char *text = c->benchCpoRange;
        // A ticked box with an empty text counts as no range, not as an invalid one.
        if (w->range.load() && text != nullptr && text[0] != '\0') {
            const auto range = vlfGetCPORange(text);
            if (!range) {
                // Both ends go back to the single value from the Source tab, so that a range from
                // an earlier run does not linger after the refusal.
                w->rangeStart.store(start);
                w->rangeEnd.store(end);
                vlfShowMessage(w->mainFrame, nullptr, VLF_DIALOG_WARNING, VLF_BUTTONS_OK, VLF_TEXT_INVALID_PARAMETER,
                               qvGetString(VLF_TEXT_CPO_RANGE));
                qvSetToggleState(w->analysisCheckBox, 0);
                return 0;
            }
            start = range->start;
            end = range->end;
        }
        // The output directory may have changed since the files were added.
        if (const auto same = vlfFindOutputCollision(w->files, vlfWindowOutputDir(w))) {
            // The pair holds two indexes into the file list. The stripped names are temporaries,
            // but they live until the end of this full expression, so their character pointers
            // stay valid throughout the call.
            vlfShowMessage(w->mainFrame, nullptr, VLF_DIALOG_ERROR, VLF_BUTTONS_OK, VLF_TEXT_SAME_OUTPUT,
                           vlfStripFinishedMark(w->files[same->first]).c_str(),
                           vlfStripFinishedMark(w->files[same->second]).c_str());
            qvSetToggleState(w->analysisCheckBox, 0);
            return 0;
        }
        // Stored before the analysis flag is raised, so a worker that sees the flag set also sees
        // the range belonging to it.
        w->rangeStart.store(start);
        w->rangeEnd.store(end);
        vlfWindowSetEditable(w, 0);
    }
    // The flag changes before the event: a worker woken first could still read 0. When switching
    // off, resetting the event lets the next wait on it block again.
    w->analysis.store(on ? 1 : 0);
    qvSetToggleState(w->analysisCheckBox, on);
    if (on) qvSetEvent(w->loopEvent);
    else qvResetEvent(w->loopEvent);
    return 1;
}

void vlfWindowSetEditable(VlfWindow w, qvBool editable)
{
    // The worker walks the list by index: it must not change under a run.
    qvSetSensitive(w->addFileItem, editable);
    qvSetSensitive(w->deleteFileItem, editable);
    // The output directory, the option panels and the benchmark fields all sit inside the tab box,
    // so one switch covers them.
    qvSetSensitive(w->tabBox, editable);
}

// The box has already changed when this runs; if vlfWindowSetAnalysis refuses, it is that function
// which puts the tick back.
void vlfWindowCheckBoxCB(qvComponent component, void *data)
{
    if (strcmp(qvGetComponentName(component), "analysisCheckBox") != 0) return;
    qvBool state = 0;
    qvGetToggleState(component, &state);
    vlfWindowSetAnalysis(static_cast<VlfWindow>(data), state);
}

// Serves both benchmark check boxes, told apart by their component pointers, and updates the
// configuration at the click instead of at the next start.
void vlfCheckBoxCB(qvComponent component, void *data)
{
    VlfWindow w = static_cast<VlfWindow>(data);
    qvBool state = 0;
    qvGetToggleState(component, &state);
    if (component == w->writeBenchCheckBox) w->config->writeBenchResult = state;
    else if (component == w->totalChannelsCheckBox) w->config->benchForTotalChannels = state;
}

qvBool vlfWindowResetVelmorinConfig(VlfWindow w)
{
    if (w->analysis.load()) return 0;
    if (vlfShowMessage(w->mainFrame, nullptr, VLF_DIALOG_QUESTION, VLF_BUTTONS_OK_CANCEL, "%s",
                       qvGetString(VLF_TEXT_RESET_QUESTION)) != QV_RESPONSE_OK) {
        return 0;
    }
    {
        // Taken only after the question is answered, so the lock is not held while the dialog is
        // open, and released before the tabs are redrawn.
        VlfWindowLock lock(w);
        // The defaults depend on the configured engine version, so the Basic tab is read first and
        // its present choices count. The other two tabs are not read, as their values are about to
        // be replaced.
        qvGetOptionParamFieldsData(w->basicTab);
        vlfInitEngineConfigs(w->config);
    }
    vlfWindowShowOptionTabs(w);
    return 1;
}

void vlfWindowReadOptionTabs(VlfWindow w)
{
    // The worker's start reads the configuration under the same lock.
    VlfWindowLock lock(w);
    for (qvComponent tab : {w->basicTab, w->sourceTab, w->specgramTab}) {
        if (tab != nullptr) qvGetOptionParamFieldsData(tab);
    }
}

void vlfWindowShowOptionTabs(VlfWindow w)
{
    // Despite its name, the toolkit call here moves the variables' current values into the fields,
    // the opposite direction to vlfWindowReadOptionTabs.
    for (qvComponent tab : {w->basicTab, w->sourceTab, w->specgramTab}) {
        if (tab != nullptr) qvResetOptionParamFieldsData(tab);
    }
    // Must follow the loop, because showing a configured plug-in that is not in the list is what
    // can leave the FFT row without a selection.
    if (w->basicTab != nullptr) keepFFTChoice(w->basicTab);
}

void vlfWindowAddFileCB(qvComponent, void *data)
{
    VlfWindow w = static_cast<VlfWindow>(data);
    if (w->analysis.load()) return;
    // Brings the configuration up to date with the window before the file is added, including the
    // output directory that decides where its parameter file goes.
    vlfWindowGetFileParameters(w);
    char *name = xqvGetOpenFileName(w->mainFrame, "addFileDialog", "STitle", qvGetString(VLF_TEXT_ADD_FILE_TITLE),
                                    "bPathMustExist", 1, "bFileMustExist", 1, nullptr);
    // Null means no file was chosen. Otherwise the name is ours to free once vlfWindowAddFile has
    // returned.
    if (name == nullptr) return;
    vlfWindowAddFile(w, name);
    xqvFree(name);
}

void vlfWindowDeleteFileCB(qvComponent, void *data)
{
    VlfWindow w = static_cast<VlfWindow>(data);
    vlfWindowDeleteFile(w, qvGetSelectedListIndex(w->fileList));
}

void vlfWindowResetVelmorinConfigCB(qvComponent, void *data)
{
    vlfWindowResetVelmorinConfig(static_cast<VlfWindow>(data));
}

// The return value is the answer to the toolkit: 0 refuses, and any reason not handled here gets
// 1.
int toplevelCB(qvComponent application, int reason, void *)
{
    const qvTopLevelPart &top = qvTopLevelOf(application);
    if (reason == 18 && top.lAskedPermissions != 0) {
        return vlfShowMessage(nullptr, nullptr, VLF_DIALOG_QUESTION, VLF_BUTTONS_YES_NO, "%s",
                              VLF_TEXT_PERMISSION_QUESTION) == QV_RESPONSE_YES;
    }
    // Only the bit 0x4 matters: accepted permissions of 0x3 give 0 and are refused with a message,
    // while 0x6 gives 0x4 and passes.
    if (reason == 17 && (top.lAcceptedPermissions & 0x4) == 0) {
        vlfShowMessage(nullptr, nullptr, VLF_DIALOG_ERROR, VLF_BUTTONS_OK, "%s", VLF_TEXT_PERMISSION_REFUSED);
        return 0;
    }
    return 1;
}

void vlfWindowQuitCB(qvComponent, void *data)
{
    if (qvQuitPrompt()) vlfWindowQuit(static_cast<VlfWindow>(data));
}

// Stops the worker, saves the window's settings into the configuration, releases what the record
// owns and ends the program. The record is gone on return, so no caller may use it again. It also
// cleans up after a failed vlfCreateWindow, where there is no thread to wait for. The result is
// false only when waiting for the worker failed.
qvBool vlfWindowQuit(VlfWindow w)
{
    // Set before the events, so that a worker woken by either of them finds the request to quit.
    w->quit.store(1);
    qvSetEvent(w->loopEvent);
    // The worker may be waiting for the GUI thread to handle a report; without this signal the
    // wait below could hold both threads.
    qvSetEvent(w->guiEvent);
    int waited = 0;
    if (w->thread != nullptr) waited = qvWaitThreadLoop(w->application, w->thread);
    // Read after the wait for the worker and while the widgets still exist. The configuration is
    // not freed here, so its owner still has these last settings afterwards.
    vlfWindowGetFileParameters(w);
    // The worker destroys the engine; without a worker it is still here.
    if (w->engine != nullptr) velmorinDestroy(w->engine);
    qvDestroyThread(w->thread);
    qvDestroyEvent(w->guiEvent);
    qvDestroyEvent(w->loopEvent);
    qvDestroyMutex(w->mutex);
    for (qvOptions options : {w->basicOptions, w->sourceOptions, w->specgramOptions}) {
        if (options != nullptr) qvFreeOptions(options);
    }
    // The entry still points into w->fftChoice, which dies with the record, while the table lives
    // on; a literal keeps the pointer valid.
    vlfOptionTable()[VLF_FFT_PLUGIN_OPTION].def_value = "";
    delete w;
    qvQuit(0);
    // Uses the local result only, since w has been deleted; it stays 0, and so counts as success,
    // when there was no worker.
    return waited >= 0;
}
