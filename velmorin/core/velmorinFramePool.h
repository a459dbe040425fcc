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
#include "signal/fft.h"
#include "velmorin/core/velmorinOwned.h"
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

// The transform worker `worker` uses: the given record for worker 0, a
// copy of it for the others (made on the calling thread, as FFT plans may
// not be made concurrently). Not ok() when a copy cannot be made; a null
// record gives null ones.
class WorkerFFT {
public:
    WorkerFFT(qvFFTRec *given, long worker)
        : own_(worker == 0 || given == nullptr ? nullptr : qvCopyFFT(given)),
          rec_(worker == 0 || given == nullptr ? given : own_.get()), ok_(given == nullptr || rec_ != nullptr)
    {
    }
    qvFFTRec *get() const { return rec_; }
    bool ok() const { return ok_; }

private:
    OwnedFFT own_;
    qvFFTRec *rec_;
    bool ok_;
};

// Runs body(begin, end, worker) over [0, count) in chunks of `chunk` items
// on at most `workers` workers (worker numbers below it). finished(done) is
// called on the calling thread for done = 1, 2, ... count in turn, as soon
// as the first `done` items are finished; false when it answered false (no
// chunk starts after that, and it is not called again).
template <class Body, class Finished>
bool runOnPool(long count, long chunk, long workers, Body &body, Finished &finished)
{
    struct Job {
        Body &body;
        Finished &finished;
        long reported = 0; // items announced to `finished`
    } job{body, finished};
    const auto work = [](long begin, long end, long worker, void *data) {
        static_cast<Job *>(data)->body(begin, end, worker);
    };
    const auto report = [](long done, void *data) -> qvBool {
        auto *j = static_cast<Job *>(data);
        while (j->reported < done) {
            if (!j->finished(++j->reported)) return QV_FALSE;
        }
        return QV_TRUE;
    };
    return qvRunWork(count, chunk, workers, work, +report, &job) != QV_FALSE;
}

// The same over frames, in chunks of many frames.
template <class Body, class Finished>
bool runFramesOnPool(long frames, long workers, Body &body, Finished &finished)
{
    return runOnPool(frames, qvWorkChunk(frames, workers, minimumFrameChunk), workers, body, finished);
}

// The same with the serial loop's reports: one before each frame, as the
// whole percentage of frames done.
template <class Body>
bool runFramesOnPool(long frames, long workers, const ProgressReporter &progress, Body &body)
{
    if (frames < 1) return true;
    if (!progress.frame(0, frames)) return false;
    // Once `done` frames are finished the serial loop would be about to
    // start frame `done`.
    auto before = [&](long done) { return done >= frames || progress.frame(done, frames); };
    return runFramesOnPool(frames, workers, body, before);
}

} // namespace velmorin

#endif
