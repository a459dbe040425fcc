// The F0 settings of each engine version.
#include "velmorin/f0/velmorinF0Settings.h"

#include "velmorin/f0/velmorinKolvexF0.h"

// Both functions choose by version id, but at different thresholds: the analysis settings change
// at 9, the bound on the run threshold at 1002. An id of 1001 therefore gets the analysis of
// version 9 with the unrefined tracking bound.
velmorin::F0Settings velmorin::f0::defaultsFor(long versionId)
{
    // The member initialisers in the header are these defaults, so editing one there changes every
    // version from 9 up.
    if (versionId >= 9) return F0Settings{};
    return F0Settings{.f0floor = 32.0,
                      .f0ceil = 300.0,
                      .nominalSamplingFrequency = 4000.0,
                      .channelsPerOctave = 2,
                      .numberOfHarmonicsForExtraction = 4,
                      .numberOfHarmonicsForRefinement = 3,
                      .numberOfF0Candidates = 1,
                      .vuvThreshold = 0.9,
                      .tuningFactor = 0.0,
                      .periodicityShaping = 1.0,
                      .compensationCoefficient = 0.0,
                      .exponentControl = 1.0,
                      .correctionForBlackman = 2.0,
                      .biasCorrection = 0.0,
                      .dcRemoval = QV_TRUE,
                      .windowNormalization = QV_FALSE,
                      .useReciprocalLagWeight = QV_FALSE,
                      .calibration = QV_FALSE};
}

velmorin::F0TrackingSettings velmorin::f0::trackingFor(double shiftm, long versionId)
{
    F0TrackingSettings tracking;
    tracking.f0SkipLimit = tfCalcF0SkipLimit(shiftm, 0.0, versionId);
    tracking.shiftm = shiftm;
    // Version 1001 tracks with a bound of 0.65, version 1002 with 0.6. The returned fs is still 0,
    // for the caller to set.
    if (!refinesVoicing(versionId)) tracking.lowestVuvLimit = tracking.lowestVuvLimitUnrefined;
    return tracking;
}
