// The analysis worker: one pass over the file list per channels-per-octave
// value, every step reported to the GUI thread and waited for.
#include <cstdint>
#include <string>

#include "base/qvDebug.h"
#include "base/qvThread.h"
#include "examplegui/generateVLF.h"
#include "examplegui/vlfConvert.h"
#include "examplegui/vlfNames.h"
#include "examplegui/vlfWindowLock.h"

namespace {

// Posts an event and waits until the GUI thread has handled it. Nothing is
// reported once the program is quitting.
void report(VlfWindow w, long event)
{
    if (w->quit.load()) return;
    qvResetEvent(w->guiEvent);
    qvPostEvent(w->mainFrame, event, w);
    qvWaitEvent(w->guiEvent);
}

struct Pass {
    VlfWindow w;
    const VlfRecords *records;
    long fileCount;
    int repeat;
};

// After every counted computation: the sums, and the bars.
void computed(void *data, int iteration, double audioSeconds)
{
    const Pass *pass = static_cast<const Pass *>(data);
    VlfWindow w = pass->w;
    bool last;
    {
        VlfWindowLock lock(w);
        w->benchIteration = iteration;
        w->audioSeconds += audioSeconds;
        w->f0Seconds += velmorinSourceGetF0ComputeTime(pass->records->source);
        w->apSeconds += velmorinSourceGetAperiodicityComputeTime(pass->records->source);
        w->specgramSeconds += velmorinSpecgramGetComputeTime(pass->records->specgram);
        last = iteration == pass->repeat && w->fileIndex == pass->fileCount - 1;
        if (last) w->totalChannels = velmorinSourceGetTotalChannelsInF0Compute(pass->records->source);
    }
    report(w, last ? VLF_BENCH_FINISHED : VLF_BENCH_UPDATE);
}

// The engine and the records take the configurations; a record that could
// not be made with them before is made now. False when the engine refuses a
// configuration (a value out of its range): the run cannot go on with it.
bool resetRecords(VlfWindow w, VlfRecords *r)
{
    VlfConfig *c = w->config;
    if (!_velmorinReset(r->engine, &c->engine)) return false;
    if (r->source == nullptr) r->source = _velmorinSourceInitialize(r->engine, &c->source);
    else if (!_velmorinSourceReset(r->source, &c->source)) return false;
    if (r->specgram == nullptr) r->specgram = _velmorinSpecgramInitialize(r->engine, &c->specgram);
    else if (!_velmorinSpecgramReset(r->specgram, &c->specgram)) return false;
    return r->source != nullptr && r->specgram != nullptr;
}

// One pass over the list with the current channels per octave; the event
// that ends it, and whether every entry was skipped as finished.
long runPass(VlfWindow w, const VlfRecords &r, int *warmedUp, bool *allSkipped)
{
    const long cpo = w->currentCpo.load();
    const long start = w->rangeStart.load(), end = w->rangeEnd.load();
    Pass pass{w, &r, 0, w->bench.load() ? (w->config->benchCount > 1 ? w->config->benchCount : 1) : 1};
    {
        VlfWindowLock lock(w);
        w->fileCount = static_cast<long>(w->files.size());
        w->fileIndex = 0;
        w->audioSeconds = w->f0Seconds = w->apSeconds = w->specgramSeconds = 0.0;
        w->benchIteration = 0;
        pass.fileCount = w->fileCount;
    }
    report(w, VLF_VELMORIN_ANALYSIS_STARTED);
    long result = VLF_VELMORIN_ANALYSIS_FINISHED;
    long skipped = 0, index = 0;
    const VlfConvertStep step{pass.repeat, warmedUp, computed, &pass};
    for (; index < pass.fileCount; index++) {
        if (!w->analysis.load()) break;
        report(w, VLF_VELMORIN_ANALYSIS_GET_CURRENT_FILENAME);
        std::string entry;
        {
            VlfWindowLock lock(w);
            entry = w->currentFile;
            // A file's repetitions run from the first again.
            w->benchIteration = 0;
        }
        if (vlfWindowIsFinishedFileName(entry) && (cpo == start || start == end)) {
            skipped++;
            qvDebug(10, "vlfThreadFunc", "vlfWindowIsFinishedFileName returns QV_TRUE, skip_count = %ld\n", skipped);
        } else {
            // Marked entries of the later passes are read under their path.
            const std::string path = vlfStripFinishedMark(entry);
            const std::string output = cpo == end ? vlfGetOutputFileName(w, path) : std::string();
            std::string readFailure;
            const VlfConvertResult converted =
                vlfConvertFile(&r, path.c_str(), cpo == end ? output.c_str() : nullptr, &step, &readFailure);
            if (converted == vlfConvertReadFailed) {
                VlfWindowLock lock(w);
                w->readFailure = readFailure;
                result = VLF_READ_FILE_ERROR;
            } else if (converted == vlfConvertComputeFailed) {
                result = w->analysis.load() ? VLF_VELMORIN_ERROR : VLF_VELMORIN_ANALYSIS_CANCELED;
            } else if (converted == vlfConvertWriteFailed) {
                result = VLF_WRITE_ERROR;
            } else if (cpo == end) {
                report(w, VLF_FILE_WRITTEN);
            }
            if (result != VLF_VELMORIN_ANALYSIS_FINISHED) break;
        }
        VlfWindowLock lock(w);
        w->currentFile.clear();
        w->fileIndex = index + 1;
    }
    *allSkipped = index == pass.fileCount && skipped == pass.fileCount;
    return result;
}

} // namespace

int vlfThreadFunc(void *data)
{
    VlfWindow w = static_cast<VlfWindow>(data);
    VlfConfig *c = w->config;
    // The window may read its tabs into the configuration while this start
    // is still under way (the user switching the analysis on at once): the
    // window's lock keeps the two apart.
    const bool reset = [&] {
        VlfWindowLock lock(w);
        return _velmorinReset(w->engine, &c->engine) != 0;
    }();
    if (!reset) {
        report(w, VLF_VELMORIN_ERROR);
        qvPostEvent(w->mainFrame, VLF_QUIT, w);
        return 1;
    }
    velmorinSetCallbackFunc(w->engine, VZ_CALLBACK_MASK_PROGRESS, vlfVelmorinCB, w);
    VlfRecords records = [&] {
        VlfWindowLock lock(w);
        return VlfRecords{w->engine, _velmorinSourceInitialize(w->engine, &c->source),
                          _velmorinSpecgramInitialize(w->engine, &c->specgram)};
    }();
    int warmedUp = 0;

    while (!w->quit.load()) {
        if (!w->analysis.load()) {
            // Reset before looking again, so that a switch made meanwhile
            // is not lost.
            qvResetEvent(w->loopEvent);
            if (!w->analysis.load() && !w->quit.load()) qvWaitEvent(w->loopEvent);
            continue;
        }
        report(w, VLF_VELMORIN_ANALYSIS_BEFORE_RESET);
        velmorinSetFFTEngine(w->engine, c->fftPlugin);
        velmorinSetParallelProcessingFlag(w->engine, !c->serialProcessing);

        // A range leaves the configured value as it found it.
        const long configuredCpo = c->source.kolvex.channelsPerOctave;
        long result = VLF_VELMORIN_ANALYSIS_FINISHED;
        for (long cpo = w->rangeStart.load(); cpo <= w->rangeEnd.load(); cpo++) {
            w->currentCpo.store(cpo);
            c->source.kolvex.channelsPerOctave = cpo;
            if (!resetRecords(w, &records)) {
                result = VLF_VELMORIN_ERROR;
                break;
            }
            bool allSkipped = false;
            result = runPass(w, records, &warmedUp, &allSkipped);
            if (allSkipped) result = VLF_VELMORIN_ANALYSIS_ALL_DONE;
            if (result != VLF_VELMORIN_ANALYSIS_FINISHED) break;
        }
        c->source.kolvex.channelsPerOctave = configuredCpo;
        {
            VlfWindowLock lock(w);
            w->allDone.store(w->fileIndex == w->fileCount);
        }
        qvDebug(10, "vlfThreadFunc", "before post event: %ld\n", result);
        // Quitting stops a computation through the engine callback: that is
        // no failure to show.
        if (w->quit.load()) break;
        report(w, result);
    }

    velmorinSourceDestroy(records.source);
    velmorinSpecgramDestroy(records.specgram);
    velmorinDestroy(w->engine);
    w->engine = nullptr;
    return 0;
}

vzBool vlfVelmorinCB(Velmorin, vzCallbackType type, void *arg, void *userData)
{
    VlfWindow w = static_cast<VlfWindow>(userData);
    if (w->quit.load()) return 0;
    if (type != VZ_CALLBACK_F0_PROGRESS && type != VZ_CALLBACK_AP_PROGRESS && type != VZ_CALLBACK_SPECGRAM_PROGRESS)
        return 1;
    if (!w->analysis.load()) {
        qvDebug(10, "vlfVelmorinCB", "analysis canceled\n");
        return 0;
    }
    const int percent = static_cast<int>(reinterpret_cast<intptr_t>(arg));
    if (percent >= 1 && percent < 100 && percent < w->lastPercent + 10) return 1;
    w->lastPercent = percent;
    {
        VlfWindowLock lock(w);
        w->filePercent = vlfFilePercent(type, percent);
    }
    report(w, VLF_VELMORIN_ANALYSIS_PROGRESS);
    return 1;
}
