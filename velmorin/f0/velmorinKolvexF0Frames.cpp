#include "velmorin/f0/velmorinKolvexF0Frames.h"

#include <algorithm>
#include <utility>

#include "base/qvBase.h"
#include "base/qvWorkers.h"
#include "vector/vector.h"
#include "velmorin/f0/velmorinKolvexF0.h"

using velmorin::f0::CandidateSets;
using velmorin::f0::FrameRun;
using velmorin::f0::OwnedRec;

namespace {

// A chunk carries at least this many frames: tens of milliseconds of work
// against a hand-over of a few microseconds.
constexpr long minimumChunk = 64;

long chunkOf(long frames, long workers) { return qvWorkChunk(frames, workers, minimumChunk); }

void releaseMembers(qvDVectors set)
{
    for (long m = 0; m < set->num_vector; m++) {
        if (set->vector[m] != nullptr) xdvfree(set->vector[m]);
        set->vector[m] = nullptr;
    }
}

// Frame ii of nloop at shift s: the batched grid is made symmetric about
// its centre when nloop is odd.
double symmetricFrameTime(long ii, long nloop, double s)
{
    if (nloop % 2 == 0 || ii < nloop / 2) return static_cast<double>(ii) * s;
    const long count = nloop - 1;
    const double endTime = static_cast<double>(count) * s;
    if (ii == count / 2) return endTime / 2.0;
    return endTime - static_cast<double>(count - ii) * s;
}

void frame(const FrameRun &run, KolvexF0Rec *tfrec, qvDVectors candidates, long ii, double tc)
{
    run.f0[ii] = velmorin::f0::frameF0(tfrec, tfrec->settings, run.x, tc, run.frequencyList, candidates,
                                       run.level + ii, run.unvoicedF0 + ii);
}

// The batched run on the pool: worker w analyses on recs[w].
struct PooledRun {
    const FrameRun &run;
    std::vector<KolvexF0Rec *> recs;
    CandidateSets &candidates;
    const velmorin::ProgressReporter &progress;
    long reported = 0; // the last frame whose report was made
};

void poolWork(long begin, long end, long worker, void *data)
{
    auto *p = static_cast<PooledRun *>(data);
    KolvexF0Rec *tfrec = p->recs[static_cast<size_t>(worker)];
    for (long ii = begin; ii < end; ii++) {
        frame(p->run, tfrec, p->candidates.frame(ii, worker), ii, symmetricFrameTime(ii, p->run.frames, p->run.shift));
    }
}

// With `done` leading frames finished, the reports the serial loop would
// have made by now: one before each frame up to frame `done`.
qvBool poolProgress(long done, void *data)
{
    auto *p = static_cast<PooledRun *>(data);
    const long last = std::min(done, p->run.frames - 1);
    while (p->reported < last) {
        if (!p->progress.frame(++p->reported, p->run.frames)) return QV_FALSE;
    }
    return QV_TRUE;
}

bool runPooled(const FrameRun &run, const velmorin::f0::RecRecipe &recipe, CandidateSets &candidates,
               const velmorin::ProgressReporter &progress)
{
    const long workers = run.workers;
    // The further records are made here, on the calling thread, as their
    // FFT plans may not be made concurrently.
    std::vector<OwnedRec> owned;
    PooledRun p{run, {run.tfrec}, candidates, progress};
    while (static_cast<long>(p.recs.size()) < workers) {
        OwnedRec rec(velmorin::f0::createRec(recipe.fftPlugin, recipe.vectorPlugin, run.tfrec->settings, recipe.order,
                                             recipe.batch, recipe.channels, recipe.fastFlag,
                                             run.tfrec->versionId));
        if (rec == nullptr) break;
        p.recs.push_back(rec.get());
        owned.push_back(std::move(rec));
    }
    if (!progress.frame(0, run.frames)) return false;
    return qvRunWork(run.frames, chunkOf(run.frames, workers), static_cast<long>(p.recs.size()), poolWork,
                     progress.active() ? poolProgress : nullptr, &p) != QV_FALSE;
}

} // namespace

CandidateSets::CandidateSets(bool keep, long frames, long members, long workers) : frames_(frames)
{
    if (keep) {
        sequence_ = static_cast<qvDVectors *>(xqvMallocArray(static_cast<size_t>(frames), sizeof(qvDVectors)));
        for (long ii = 0; ii < frames; ii++) sequence_[ii] = xdvsalloc(members);
        return;
    }
    for (long w = 0; w < workers; w++) single_.emplace_back(xdvsalloc(members));
}

CandidateSets::~CandidateSets() { tfFreeF0CandidatesSeq(sequence_, frames_); }

qvDVectors CandidateSets::frame(long ii, long worker)
{
    if (sequence_ != nullptr) return sequence_[ii];
    qvDVectors set = single_[static_cast<size_t>(worker)].get();
    releaseMembers(set);
    return set;
}

qvDVectors *CandidateSets::release() { return std::exchange(sequence_, nullptr); }

long velmorin::f0::frameWorkers(long frames, bool pooled)
{
    if (!pooled || frames < 1) return 1;
    const long workers = qvGetWorkerCount();
    const long chunk = chunkOf(frames, workers);
    return std::min(workers, (frames + chunk - 1) / chunk);
}

bool velmorin::f0::runFrames(const FrameRun &run, const RecRecipe &recipe, CandidateSets &candidates,
                             const ProgressReporter &progress)
{
    if (run.frequencyList != nullptr) return runPooled(run, recipe, candidates, progress);
    double tc = 0.0;
    for (long ii = 0; ii < run.frames; ii++) {
        if (!progress.frame(ii, run.frames)) return false;
        frame(run, run.tfrec, candidates.frame(ii, 0), ii, tc);
        tc += run.shift;
    }
    return true;
}
