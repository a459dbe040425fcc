#ifndef VELMORIN_FRAME_POOL_H
#define VELMORIN_FRAME_POOL_H

// Frame loops on the worker pool. An analysis frame depends only on the
// signal and its own time, so the frames are cut into chunks of many frames
// that the pool's workers pull one after another, each worker with scratch
// of its own and each frame writing only its own outputs. The progress
// reports are the serial loop's: one before each frame, in frame order,
// from the calling thread.
#include <algorithm>

#include "base/qvWorkers.h"
#include "velmorin/core/velmorinProgress.h"

namespace velmorin {

// A chunk carries at least this many frames: milliseconds of work against
// a hand-over of a few microseconds.
inline constexpr long minimumFrameChunk = 64;

// The workers that share `frames` frames: the pool's count, no more than
// there are chunks.
inline long frameWorkers(long frames)
{
    if (frames < 1) return 1;
    const long workers = qvGetWorkerCount();
    const long chunk = qvWorkChunk(frames, workers, minimumFrameChunk);
    return std::min(workers, (frames + chunk - 1) / chunk);
}

// Runs body(begin, end, worker) over [0, frames) on at most `workers`
// workers (worker numbers below it) with a report before each frame. False
// when a report was refused: no chunk starts after it, and no report is
// made after it.
template <class Body>
bool runFramesOnPool(long frames, long workers, const ProgressReporter &progress, Body &body)
{
    struct Job {
        Body &body;
        const ProgressReporter &progress;
        long frames;
        long reported = 0; // the last frame reported
    } job{body, progress, frames};
    const auto work = [](long begin, long end, long worker, void *data) {
        static_cast<Job *>(data)->body(begin, end, worker);
    };
    // With `done` leading frames finished, the serial loop would have
    // reported every frame up to frame `done`.
    const auto report = [](long done, void *data) -> qvBool {
        auto *j = static_cast<Job *>(data);
        const long last = std::min(done, j->frames - 1);
        while (j->reported < last) {
            if (!j->progress.frame(++j->reported, j->frames)) return QV_FALSE;
        }
        return QV_TRUE;
    };
    if (frames < 1) return true;
    if (!progress.frame(0, frames)) return false;
    return qvRunWork(frames, qvWorkChunk(frames, workers, minimumFrameChunk), workers, work,
                     progress.active() ? +report : nullptr, &job) != QV_FALSE;
}

} // namespace velmorin

#endif
