// The file list: adding, deleting and naming the parameter files.
#include <algorithm>
#include <sys/stat.h>

#include "base/qvDebug.h"
#include "examplegui/generateVLF.h"
#include "examplegui/vlfMessages.h"
#include "examplegui/vlfNames.h"
#include "examplegui/vlfTexts.h"
#include "examplegui/vlfWindowLock.h"
#include "toolkit/controls/qvText.h"
#include "toolkit/qvDialog.h"

namespace {

// An empty path or a failed stat counts as absent. With directory false, an entry of any kind
// counts as existing.
bool exists(const std::string &path, bool directory)
{
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) return false;
    return directory ? S_ISDIR(info.st_mode) : true;
}

// Marks are stripped before comparing, so a file already finished still counts as listed. The
// comparison is on the path text alone: two spellings of one path differ here.
bool vlfWindowFindFile(const VlfWindow w, const std::string &name)
{
    return std::any_of(w->files.begin(), w->files.end(),
                       [&](const std::string &entry) { return vlfStripFinishedMark(entry) == name; });
}

} // namespace

// Gives an empty string when the directory is switched off, unset or not an existing directory;
// vlfOutputFileName then names the file beside its input. The disk is checked on each call.
std::string vlfWindowOutputDir(VlfWindow w)
{
    const VlfConfig *c = w->config;
    const std::string dir = c->outputDir != nullptr ? c->outputDir : "";
    return c->useOutputDir && exists(dir, true) ? dir : std::string();
}

std::string vlfGetOutputFileName(VlfWindow w, const std::string &input)
{
    return vlfOutputFileName(input, vlfWindowOutputDir(w));
}

// Returns 1 only when the entry was appended. The tests run from duplicate to unsupported, output
// clash and existing output, so the overwrite question comes up only for a file that is otherwise
// accepted.
int vlfWindowAddFile(VlfWindow w, const char *filename)
{
    // The worker walks the list by index while a run goes on.
    if (w->analysis.load() || filename == nullptr || filename[0] == '\0') return 0;
    const std::string name = filename;
    if (vlfWindowFindFile(w, name)) return 0;
    if (!velmorinIsSupportedAudioFile(filename, nullptr)) {
        vlfShowMessage(w->mainFrame, nullptr, VLF_DIALOG_ERROR, VLF_BUTTONS_OK, VLF_TEXT_NOT_SUPPORTED, filename);
        return 0;
    }
    const std::string output = vlfGetOutputFileName(w, name);
    // Without an output directory, /a/x.wav and /a/x.aiff both lead to /a/x.vlf, so the second is
    // refused; otherwise one result would overwrite the other.
    for (const std::string &entry : w->files) {
        const std::string other = vlfStripFinishedMark(entry);
        if (!vlfSameOutputFile(vlfGetOutputFileName(w, other), output)) continue;
        vlfShowMessage(w->mainFrame, nullptr, VLF_DIALOG_ERROR, VLF_BUTTONS_OK, VLF_TEXT_SAME_OUTPUT, other.c_str(),
                       filename);
        return 0;
    }
    if (exists(output, false) &&
        vlfShowMessage(w->mainFrame, VLF_TEXT_OVERWRITE_TITLE, VLF_DIALOG_QUESTION, VLF_BUTTONS_YES_NO,
                       VLF_TEXT_OVERWRITE_QUESTION, filename) == QV_RESPONSE_NO) {
        return 0;
    }
    {
        // The lock covers just the change to the list, not the questions before it or the redraw
        // after it.
        VlfWindowLock lock(w);
        w->files.push_back(name);
    }
    vlfWindowShowFileList(w);
    if (w->files.size() == 1) qvSetSensitive(w->analysisCheckBox, 1);
    return 1;
}

qvBool vlfWindowDeleteFile(VlfWindow w, long index)
{
    // The index must name an existing entry, since erase has no check of its own; on an empty list
    // every index is refused.
    if (w->analysis.load() || index < 0 || static_cast<size_t>(index) >= w->files.size()) return 0;
    {
        VlfWindowLock lock(w);
        w->files.erase(w->files.begin() + index);
    }
    vlfWindowShowFileList(w);
    if (w->files.empty()) qvSetSensitive(w->analysisCheckBox, 0);
    return 1;
}

void vlfWindowRevertFileList(VlfWindow w)
{
    {
        VlfWindowLock lock(w);
        // The worker skips entries by their mark, so unmarked ones are analyzed again.
        for (std::string &entry : w->files) entry = vlfStripFinishedMark(entry);
    }
    vlfWindowShowFileList(w);
}

void vlfWindowShowFileList(VlfWindow w)
{
    // Entries are shown as their bytes: the paths need not be UTF-8.
    const int selected = qvGetSelectedListIndex(w->fileList);
    // Deleting from the end keeps the remaining indexes valid: three items go as 2, 1, 0.
    for (int n = qvGetNumListItem(w->fileList); n > 0; n--) qvDeleteListItem(w->fileList, n - 1);
    for (const std::string &entry : w->files) qvAddListItem(w->fileList, entry.c_str());
    // The selection is kept by position, not by path. With index 2 selected and two entries left,
    // nothing is selected again.
    if (selected >= 0 && static_cast<size_t>(selected) < w->files.size()) qvSetSelectedListIndex(w->fileList, selected);
}

void vlfWindwoDrogCB(qvComponent, void *data, int count, char **names)
{
    VlfWindow w = static_cast<VlfWindow>(data);
    // Drops wait until the run has ended.
    if (w->analysis.load()) return;
    // The configuration is refreshed first because the output names checked in vlfWindowAddFile
    // depend on its output directory.
    vlfWindowGetFileParameters(w);
    int added = 0;
    for (int i = 0; i < count; i++) added += vlfWindowAddFile(w, names[i]);
    qvDebug(10, "vlfWindwoDrogCB", "file_count = %d / %d\n", added, count);
}
