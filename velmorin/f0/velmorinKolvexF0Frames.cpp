/*
 * Runs the F0 analysis of a whole signal frame by frame, each frame writing its F0, level and
 * unvoiced F0 to its own entries. runFrames picks the path: without a frequency list it loops on
 * the calling thread with the caller's record; with one, runPooled gives each worker a record and
 * lets the pool hand out ranges of frames. CandidateSets supplies the set a frame fills, and
 * release has to wait until the run is over, because frame has no kept sequence to index
 * afterwards.
 */
#include "velmorin/f0/velmorinKolvexF0Frames.h"

#include <algorithm>
#include <utility>

#include "base/qvBase.h"
#include "vector/vector.h"
#include "velmorin/core/velmorinFramePool.h"
#include "velmorin/f0/velmorinKolvexF0.h"
#include "velmorin/f0/velmorinRazaraF0.h"

using velmorin::f0::CandidateSets;
using velmorin::f0::FrameRun;
using velmorin::f0::OwnedRec;

namespace {

// Frame ii of nloop at shift s: the batched grid is made symmetric about
// its centre when nloop is odd.
double symmetricFrameTime(long ii, long nloop, double s)
{
    if (nloop % 2 == 0 || ii < nloop / 2) return static_cast<double>(ii) * s;
    const long count = nloop - 1;
    const double endTime = static_cast<double>(count) * s;
    if (ii == count / 2) return endTime / 2.0;
    // Counted back from the end, so that a frame and its mirror lie equally far from the two ends:
    // with five frames at 0.005 s the end is 0.02 s and frame 3 gets 0.02 - 1 * 0.005 = 0.015 s.
    return endTime - static_cast<double>(count - ii) * s;
}

void frame(const FrameRun &run, KolvexF0Rec *tfrec, qvDVectors candidates, long ii, double tc)
{
    vzSetCurrentFrame(ii);
    run.f0[ii] = velmorin::f0::frameF0(tfrec, tfrec->settings, run.x, tc, run.frequencyList, candidates, run.level + ii,
                                       run.unvoicedF0 + ii);
}

bool runPooled(const FrameRun &run, const velmorin::f0::RecRecipe &recipe, CandidateSets &candidates,
               const velmorin::ProgressReporter &progress)
{
    const long workers = run.workers;
    // The further records are made here, on the calling thread, as their
    // FFT plans may not be made concurrently.
    std::vector<OwnedRec> owned;
    // Worker 0 uses the caller's record; the further ones belong to owned and are freed on return.
    std::vector<KolvexF0Rec *> recs{run.tfrec};
    while (static_cast<long>(recs.size()) < workers) {
        OwnedRec rec(velmorin::f0::createRec(recipe.fftPlugin, recipe.vectorPlugin, run.tfrec->settings, recipe.order,
                                             recipe.batch, recipe.channels, recipe.fastFlag, run.tfrec->versionId));
        // A record that cannot be made only narrows the pool, as the worker count passed below is
        // the number of records at hand.
        if (rec == nullptr) break;
        recs.push_back(rec.get());
        owned.push_back(std::move(rec));
    }
    auto body = [&](long begin, long end, long worker) {
        KolvexF0Rec *tfrec = recs[static_cast<size_t>(worker)];
        for (long ii = begin; ii < end; ii++) {
            frame(run, tfrec, candidates.frame(ii, worker), ii, symmetricFrameTime(ii, run.frames, run.shift));
        }
    };
    return velmorin::runFramesOnPool(run.frames, static_cast<long>(recs.size()), progress, body);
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

CandidateSets::~CandidateSets()
{
    tfFreeF0CandidatesSeq(sequence_, frames_);
}

qvDVectors CandidateSets::frame(long ii, long worker)
{
    if (sequence_ != nullptr) return sequence_[ii];
    return single_[static_cast<size_t>(worker)].get();
}

qvDVectors *CandidateSets::release()
{
    // Leaves null behind, so the destructor does not free sets that now belong to the caller;
    // without keep the result is null.
    return std::exchange(sequence_, nullptr);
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
