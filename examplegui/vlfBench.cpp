// The benchmark bars, the benchmark text and its result file.
#include <cstdio>
#include <ctime>
#include <sys/stat.h>

#include "base/qvAtomicFile.h"
#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "base/qvPath.h"
#include "base/qvTextFile.h"
#include "examplegui/generateVLF.h"
#include "examplegui/vlfMessages.h"
#include "examplegui/vlfNames.h"
#include "examplegui/vlfTexts.h"
#include "examplegui/vlfWindowLock.h"
#include "toolkit/controls/qvText.h"
#include "toolkit/core/qvLanguage.h"
#include "toolkit/dialogs/qvChooser.h"
#include "toolkit/qvButton.h"

namespace {

// Null and empty paths are turned away before stat is called, so an output directory that was
// never set counts as missing, as does a path that stat cannot reach.
bool isDirectory(const char *path)
{
    struct stat info {};
    return path != nullptr && path[0] != '\0' && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// Copies the audio length under the lock and releases it before the toolkit calls. The factor then
// sets the bar, scaled by range, and its label, where 0.25 reads "0.250 RTF".
double vlfWindowSetBenchBar(VlfWindow w, int bar, int range, double seconds)
{
    double audio;
    {
        VlfWindowLock lock(w);
        audio = w->audioSeconds;
    }
    const double factor = vlfRealTimeFactor(seconds, audio);
    qvSetProgressBarValue(w->benchBars[bar], vlfBenchBarValue(range, factor));
    char unit[64];
    snprintf(unit, sizeof unit, "%.3f RTF", factor);
    qvSetParams(w->benchBars[bar], "SDimension", unit, nullptr);
    return factor;
}

// The four bars from the sums; the factors of F0, aperiodicity, spectrogram.
namespace {

// The three sums are copied in one locked block, so they belong to the same moment. The block ends
// before vlfWindowSetBenchBar, which takes the window lock itself.
void updateBenchBars(VlfWindow w, double factors[3])
{
    double f0, ap, specgram;
    {
        VlfWindowLock lock(w);
        f0 = w->f0Seconds;
        ap = w->apSeconds;
        specgram = w->specgramSeconds;
    }
    factors[0] = vlfWindowSetBenchBar(w, vlfBarF0, 400, f0);
    factors[1] = vlfWindowSetBenchBar(w, vlfBarAp, 400, ap);
    factors[2] = vlfWindowSetBenchBar(w, vlfBarSpecgram, 400, specgram);
    // The total has twice the range of the single bars, and its factor is dropped because the
    // result line holds only the three parts.
    vlfWindowSetBenchBar(w, vlfBarTotal, 800, f0 + ap + specgram);
}

} // namespace

void vlfWindowBenchUpdate(VlfWindow w)
{
    double factors[3];
    updateBenchBars(w, factors);
}

void vlfWindowBenchFinished(VlfWindow w)
{
    double factors[3];
    updateBenchBars(w, factors);
    long channels;
    {
        VlfWindowLock lock(w);
        // The first column must match the header that vlfInitWindowConfig chose: total channels
        // for kind 1, otherwise the current channels per octave.
        channels = w->headerKind == 1 ? w->totalChannels : w->currentCpo.load();
    }
    w->benchText += vlfBenchLine(channels, factors[0], factors[1], factors[2]);
    qvSetTextString(w->benchTextArea, w->benchText.c_str());
    vlfWriteBenchToFile(w);
}

void vlfInitWindowConfig(VlfWindow w)
{
    VlfConfig *c = w->config;
    // The worker waits for this handler: the tabs' values are safe to take.
    vlfWindowReadOptionTabs(w);
    // Looked up after the tabs are read, so that a version chosen there counts. The same id goes
    // into all three configurations, which must describe one engine.
    const unsigned long id = vlfEngineIdOfVersion(c->versionString);
    c->engine.defaultEngineVersionId = id;
    c->source.generic.engineVersionId = id;
    c->specgram.generic.engineVersionId = id;
    qvDebug(10, "vlfInitWindowConfig", "version_id = %ld, version_string = %s, version_only = %d\n",
            static_cast<long>(id), c->versionString != nullptr ? c->versionString : "", 0);
    const int kind = c->benchForTotalChannels ? 1 : 0;
    // Only a change of the first column's kind starts a new text and drops the collected lines.
    // With the same kind, further results go under the existing header.
    if (w->headerKind != kind) {
        w->headerKind = kind;
        w->benchText = vlfBenchHeader(kind == 1);
    }
}

// A result of 1 also covers the cases with nothing to write: the option is off, the range is not
// finished or the directory dialog was cancelled. Zero means that there is no text or that the
// write failed.
vzBool vlfWriteBenchToFile(VlfWindow w)
{
    VlfConfig *c = w->config;
    // With a rangeEnd of 12, the calls at 1 to 11 return here while their lines collect in
    // benchText, and the call at 12 goes on to write them.
    if (!c->writeBenchResult || w->currentCpo.load() != w->rangeEnd.load()) return 1;
    if (w->headerKind < 0 || w->benchText.empty()) return 0;
    if (!isDirectory(c->outputDir)) {
        char *dir = xqvGetSelectedDirName(w->mainFrame, "resultDirDialog", "STitle",
                                          qvGetString(VLF_TEXT_RESULT_DIRECTORY), nullptr);
        if (dir == nullptr) return 1;
        // The configuration owns this string: the old one is freed and the dialog's result is
        // taken over without a copy, so dir must not be freed here.
        xqvFree(c->outputDir);
        c->outputDir = dir;
        qvSetTextString(w->outputDirField, dir);
    }

    const std::string path = vlfBenchFileName(c->outputDir, static_cast<long long>(time(nullptr)));
    qvDebug(10, "vlfWriteBenchToFile", "date_string = %s, bench_file = %s\n", path.c_str() + path.size() - 18,
            path.c_str());
    // The file appears whole or not at all.
    qv::AtomicFile file;
    bool written = file.open(path.c_str(), nullptr);
    if (written) {
        // The header's "#" stays a comment mark; the rest is escaped.
        written = fputc('#', file.stream()) != EOF && qvFPutLine(w->benchText.c_str() + 1, file.stream()) >= 0;
        written = written && file.commit();
    }
    // The text goes back to its bare header whether or not the write worked, so the next range
    // does not repeat these lines.
    w->benchText = vlfBenchHeader(w->headerKind == 1);
    if (!written) {
        vlfShowMessage(w->mainFrame, nullptr, VLF_DIALOG_ERROR, VLF_BUTTONS_OK, VLF_TEXT_CANNOT_WRITE, path.c_str());
        return 0;
    }
    vlfShowMessage(w->mainFrame, VLF_TEXT_FINISHED_TITLE, VLF_DIALOG_INFORMATION, VLF_BUTTONS_OK,
                   VLF_TEXT_BENCH_WRITTEN, path.c_str());
    return 1;
}
