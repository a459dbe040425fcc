#ifndef VELMORIN_KOLVEX_F0_FRAMES_H
#define VELMORIN_KOLVEX_F0_FRAMES_H

// The frame loop of the whole-signal F0 drivers (not part of the engine's
// interface). A frame's candidates depend only on the signal and the
// frame's time, so the batched drivers cut the frames into chunks for the
// worker pool, each worker on a record of its own, each frame written into
// its own slots; the serial driver keeps one record and one loop.
#include <vector>

#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinProgress.h"
#include "velmorin/f0/velmorinKolvexF0Rec.h"

namespace velmorin::f0 {

// The candidate sets of a run: one per frame when the caller keeps them
// (handed over by release), else one set per worker whose members every
// frame refills.
class CandidateSets {
public:
    CandidateSets(bool keep, long frames, long members, long workers);
    ~CandidateSets();
    CandidateSets(const CandidateSets &) = delete;
    CandidateSets &operator=(const CandidateSets &) = delete;

    qvDVectors frame(long ii, long worker);
    qvDVectors *release();

private:
    long frames_;
    qvDVectors *sequence_ = nullptr;
    std::vector<OwnedVectors> single_;
};

// What the frame loop reads and writes: frame ii lies at ii shift seconds
// of x (on the serial grid, a running sum; on the batched one, symmetric
// about its centre), and its F0, level and unvoiced F0 go to entry ii.
struct FrameRun {
    KolvexF0Rec *tfrec; // made with the driver's settings, calibrated
    qvDVector x;
    qvDVector frequencyList; // null for the serial driver
    double shift;
    long frames;
    long workers; // velmorin::frameWorkers of the run, 1 for the serial driver
    double *f0;
    double *level;
    double *unvoicedF0;
};

// Runs every frame with a progress report before each; false when the
// callback refused (every worker then stops). The serial driver (no
// frequency list) runs on the calling thread; the batched one on the
// worker pool, its further records made like `recipe` (FFT plug-in, vector
// plug-in, order, batch, channels and fast flag of tfrec's making).
struct RecRecipe {
    qvPlugin fftPlugin;
    qvPlugin vectorPlugin;
    long order;
    long batch;
    long channels;
    int fastFlag;
};
bool runFrames(const FrameRun &run, const RecRecipe &recipe, CandidateSets &candidates,
               const ProgressReporter &progress);

} // namespace velmorin::f0

#endif
