// The user events of the worker, handled on the GUI thread.
#include "base/qvOption.h"
#include "base/qvThread.h"
#include "examplegui/generateVLF.h"
#include "examplegui/vlfMessages.h"
#include "examplegui/vlfNames.h"
#include "examplegui/vlfTexts.h"
#include "examplegui/vlfWindowLock.h"
#include "toolkit/qvButton.h"
#include "toolkit/qvDialog.h"

namespace {

// Copies the values shared with the worker in one locked block, so the percentage is worked out
// from a single state, and calls the toolkit after the lock is released.
void showProgress(VlfWindow w)
{
    VlfProgress progress{};
    {
        VlfWindowLock lock(w);
        progress = {w->filePercent, w->fileIndex, w->fileCount, w->bench.load() != 0, w->benchIteration,
                    w->config->benchCount};
    }
    qvSetProgressBarValue(w->fileProgressBar, progress.filePercent);
    w->totalPercent = vlfTotalPercent(progress);
    qvSetProgressBarValue(w->totalProgressBar, w->totalPercent);
}

void endRun(VlfWindow w)
{
    // Cleared first, because vlfWindowResetProgress reads this flag; in the other order the box
    // would stay checked and the settings would stay locked.
    w->analysis.store(0);
    vlfWindowResetProgress(w);
}

// The message, and under it the library's lines that say why, when there
// are any.
void error(VlfWindow w, const char *text, const char *argument = "", const std::string &reason = "")
{
    std::string message = vlfMessageText(text, argument);
    if (!reason.empty()) message += "\n" + reason;
    // The finished text goes through "%s", so a percent sign in a file name or a library line is
    // not taken as a format.
    vlfShowMessage(w->mainFrame, nullptr, VLF_DIALOG_ERROR, VLF_BUTTONS_OK, "%s", message.c_str());
    endRun(w);
}

} // namespace

// Works for a running and for an idle window, since it derives the check box and the editable
// state from the analysis flag. The box can be used only when the file list is not empty.
void vlfWindowResetProgress(VlfWindow w)
{
    double f0, ap, specgram;
    {
        VlfWindowLock lock(w);
        f0 = w->f0Seconds;
        ap = w->apSeconds;
        specgram = w->specgramSeconds;
    }
    // The fourth entry uses the F0 time again in place of a sum. Bars with a measured time keep
    // their last factor on show, and the others get the placeholder text.
    const double seconds[vlfNumBars] = {f0, ap, specgram, f0};
    for (int bar = 0; bar < vlfNumBars; bar++) {
        if (seconds[bar] <= 0.0) qvSetParams(w->benchBars[bar], "SDimension", VLF_NO_RTF, nullptr);
    }
    qvSetProgressBarValue(w->fileProgressBar, 0);
    qvSetProgressBarValue(w->totalProgressBar, 0);
    w->totalPercent = 0;
    const bool running = w->analysis.load() != 0;
    qvSetToggleState(w->analysisCheckBox, running);
    qvSetSensitive(w->analysisCheckBox, !w->files.empty());
    // The settings can be edited only while no analysis runs.
    vlfWindowSetEditable(w, !running);
}

// The worker waits on guiEvent for its events to be handled, so each path for a worker event has
// to set it, or the worker would stay blocked. VLF_QUIT and numbers outside the worker's range
// return without setting it.
int vlfWindowEventCB(qvComponent, long event, void *data)
{
    VlfWindow w = static_cast<VlfWindow>(data);
    if (event == VLF_QUIT) {
        vlfWindowQuit(w);
        return 1;
    }
    // Relies on VLF_VELMORIN_ERROR being the lowest and VLF_BENCH_FINISHED the highest worker
    // event; a new event must be numbered between them to reach the switch.
    if (event < VLF_VELMORIN_ERROR || event > VLF_BENCH_FINISHED) return 1;
    // While the program closes the worker only needs its answer.
    if (w->quit.load()) {
        qvSetEvent(w->guiEvent);
        return 1;
    }
    switch (event) {
    case VLF_VELMORIN_ERROR:
        error(w, VLF_TEXT_ENGINE_ERROR);
        break;
    case VLF_READ_FILE_ERROR: {
        // Copied out so that the lock is not held while the message waits for the user.
        std::string name, reason;
        {
            VlfWindowLock lock(w);
            name = vlfStripFinishedMark(w->currentFile);
            reason = w->readFailure;
        }
        error(w, VLF_TEXT_CANNOT_OPEN, name.c_str(), reason);
        break;
    }
    case VLF_VELMORIN_ANALYSIS_STARTED:
        break;
    case VLF_VELMORIN_ANALYSIS_GET_CURRENT_FILENAME: {
        VlfWindowLock lock(w);
        const size_t index = static_cast<size_t>(w->fileIndex);
        // An index past the end gives an empty name instead of reading outside the list. The name
        // is kept because VLF_FILE_WRITTEN and the read error use it later.
        w->currentFile = index < w->files.size() ? w->files[index] : std::string();
        break;
    }
    case VLF_VELMORIN_ANALYSIS_PROGRESS:
        showProgress(w);
        break;
    case VLF_VELMORIN_ANALYSIS_CANCELED:
        vlfShowMessage(w->mainFrame, VLF_TEXT_CANCELED_TITLE, VLF_DIALOG_INFORMATION, VLF_BUTTONS_OK, "%s",
                       qvGetString(VLF_TEXT_CANCELED));
        endRun(w);
        break;
    case VLF_VELMORIN_ANALYSIS_FINISHED:
        vlfShowMessage(w->mainFrame, VLF_TEXT_FINISHED_TITLE, VLF_DIALOG_INFORMATION, VLF_BUTTONS_OK, "%s",
                       qvGetString(VLF_TEXT_ALL_FINISHED));
        vlfWindowGetFileParameters(w);
        qvWriteCurrentSetup();
        // Ends the run last, so the settings are released for editing only after the setup has
        // been written.
        endRun(w);
        break;
    case VLF_VELMORIN_ANALYSIS_ALL_DONE:
        // Yes restores the file list and leaves the analysis flag set, so the run can go on; any
        // other answer ends it.
        if (vlfShowMessage(w->mainFrame, nullptr, VLF_DIALOG_QUESTION, VLF_BUTTONS_YES_NO, "%s",
                           qvGetString(VLF_TEXT_AGAIN_QUESTION)) == QV_RESPONSE_YES) {
            vlfWindowRevertFileList(w);
        } else {
            endRun(w);
        }
        break;
    case VLF_VELMORIN_ANALYSIS_BEFORE_RESET:
        vlfInitWindowConfig(w);
        break;
    case VLF_FILE_WRITTEN: {
        {
            VlfWindowLock lock(w);
            const size_t index = static_cast<size_t>(w->fileIndex);
            // Builds the mark from currentFile, so the file name event must have come first for
            // this index. The bounds check covers a list that has become shorter.
            if (index < w->files.size()) w->files[index] = vlfMarkFinished(w->currentFile);
        }
        vlfWindowShowFileList(w);
        break;
    }
    case VLF_WRITE_ERROR:
        error(w, VLF_TEXT_SAVE_FAILED);
        break;
    case VLF_BENCH_UPDATE:
        vlfWindowBenchUpdate(w);
        break;
    case VLF_BENCH_FINISHED:
        vlfWindowBenchFinished(w);
        break;
    default:
        break;
    }
    // Set only after the case has done its work, so the worker resumes with the user's answer, the
    // new configuration or the current file name already in place.
    qvSetEvent(w->guiEvent);
    return 1;
}
