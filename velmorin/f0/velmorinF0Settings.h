#ifndef VELMORIN_F0_SETTINGS_H
#define VELMORIN_F0_SETTINGS_H

// The settings of second-generation F0 extraction, written once: the
// analysis settings with each version's defaults, what an extraction and the
// frame kernels run with, and the tuning of automatic tracking and of the
// voicing refinement.
#include "base/qvPluginRec.h"
#include "base/qvTypes.h"
#include "velmorin/core/velmorinLimits.h"

namespace velmorin {

// The analysis settings. The member defaults are version 9's;
// f0::defaultsFor gives those of any version.
struct F0Settings {
    double f0floor = 32.0;
    double f0ceil = 650.0;
    // The rate the signal is decimated towards (limits::decimationFactor).
    double nominalSamplingFrequency = 6000.0;
    long channelsPerOctave = 3;
    // The lag filter's width in harmonics (the kernels' `cycles`).
    long numberOfHarmonicsForExtraction = 4;
    long numberOfHarmonicsForRefinement = 3;
    long numberOfF0Candidates = 5;
    double vuvThreshold = 0.0;
    double tuningFactor = 0.0;
    double periodicityShaping = 2.5;
    double compensationCoefficient = 0.0;
    double exponentControl = 1.0;
    double correctionForBlackman = 4.0;
    double biasCorrection = 0.07;
    qvBool dcRemoval = QV_TRUE;
    qvBool windowNormalization = QV_TRUE;
    qvBool useReciprocalLagWeight = QV_FALSE;
    qvBool calibration = QV_TRUE;
};

// What an extraction runs with: the analysis settings and what the run adds
// to them. The analysis is kept apart from the run's values because the
// frame kernels share it (F0FrameSettings), at the rate of the decimated
// signal.
struct F0Extraction {
    F0Settings analysis;
    // The internal engine version id; f0::defaultsFor gives its analysis
    // (the member default is version 9's, as is the analysis's).
    long versionId = 9;
    // Frame k lies at k shiftm milliseconds of the waveform, sampled at fs
    // (which the caller sets).
    double shiftm = 1.0;
    double fs = 0.0;
    // Only shown in debug output: the analysis sets the FFT length.
    long fftl = 512;
    // All channels of a frame at once with the frames shared out on the
    // worker pool, or channel by channel on a record of batch 1.
    qvBool batched = QV_TRUE;
    // Where the records transform and allocate (null: the defaults).
    qvPlugin fftPlugin = nullptr;
    qvPlugin vectorPlugin = nullptr;
};

// What the frame kernels run with: the analysis settings at the analysis
// rate fs (the decimated signal's), the scores divided by
// calibrationConstant, the channels on worker threads with
// useThreadForChannel (where the record has them).
struct F0FrameSettings {
    F0Settings analysis;
    double fs = 0.0;
    double calibrationConstant = 1.0;
    // What an ideal pulse train scores where the scores are not divided by
    // the calibration constant: the voicing threshold is a share of it on
    // either scale, so that an uncalibrated analysis voices no noise.
    double voicingScale = 1.0;
    qvBool useThreadForChannel = QV_FALSE;
};

// Automatic tracking over the candidates of an extraction. The defaults are
// the values the tool tracks with.
struct F0TrackingSettings {
    // A voiced run must last longer than this (s): shorter runs are clicks
    // or the edges of noise, not a voice.
    double segmentLengthThreshold = 0.019;
    // ... and more than this many periods of its median F0: a voice repeats
    // its period, while noise resembles a low pulse train for a period or
    // two at a time. (Speech's runs hold ten periods and more; a voice of
    // 50 ms at 80 Hz, some three.)
    double segmentPeriods = 2.5;
    // A run is kept when its band power is within this many dB of the
    // median voiced power: quieter runs are breath or background.
    double voicedMarginDb = 30.0;
    // Frames scoring above this give the voiced statistics (median level
    // and spread) that set the run threshold.
    double voicedScoreThreshold = 0.65;
    // The run threshold, the voiced median less two spreads, never lies
    // below this. In noise those statistics come from the top of its own
    // spread and sink so low that noise's scores (median 0.45) pass them
    // for 20 ms at a time by chance, the more often the longer the input:
    // a threshold of the input's own voiced long noise. Speech's lies at
    // 0.77 to 0.8, but a pulse train's jittered by 40 % or of alternating
    // signs lower, so the bound is no higher than the few runs noise still
    // passes need, which the periods above and the refinement of the
    // voicing remove. Without that refinement the bound is
    // lowestVuvLimitUnrefined (f0::trackingFor chooses).
    double lowestVuvLimit = 0.6;
    double lowestVuvLimitUnrefined = 0.65;
    // The relative F0 jump allowed from frame to frame while the skeleton
    // grows; per run from the frame shift (f0::trackingFor).
    double f0SkipLimit = 0.0;
    // The skeleton stops at a frame whose best nearby candidate scores at
    // most this.
    double vuvLimitLow = 0.2;
    // Tuned F0s further than this (octaves) from the top candidate or the
    // skeleton are replaced: half an octave catches octave errors but keeps
    // intonation.
    double modifyThreshold = 0.5;
    // Only frames whose skeleton scores above this keep a tuned F0 of
    // their own; elsewhere the skeleton's F0 replaces it.
    double reliableF0Threshold = 0.8;
    // Frames scoring above this give the median F0 that sizes the power
    // envelope's filters.
    double thresholdForMedianF0 = 0.7;
    // The score is read within this many median periods either side of a
    // point, bridging the dips between glottal pulses.
    double marginWeight = 0.75;
    // Points scoring above this give the median voiced level.
    double medianLevelScoreThreshold = 0.7;
    // A frame is voiced when its score exceeds this ...
    double vuvScoreThreshold = 0.4;
    // ... and its level is within this many dB of the median voiced level.
    double sourceMarginDb = 40.0;
    // A run of voiced frames is kept when it comes within this (s) of a
    // voiced segment: the voicing reaches from a voice into its quiet or
    // breathy edges, not over the noise of a pause, which scores above
    // vuvScoreThreshold about every other frame.
    double voiceReachSec = 0.05;
    // The score on the frame grid instead of the sample grid: cheaper,
    // coarser.
    qvBool useSimpleScoreInterpolation = QV_FALSE;
    // The frames lie every shiftm milliseconds (f0::trackingFor sets it) of
    // the waveform, sampled at fs (which the caller sets).
    double shiftm = 1.0;
    double fs = 0.0;
};

// The refinement of the voiced/unvoiced decision (f0::refinesVoicing).
// The defaults are the values the tool refines with.
struct VoicingRefinementSettings {
    // Frames within this (s) of a segment's ends stay voiced whatever their
    // level: onsets and offsets are quiet but voiced.
    double marginSec = 0.021;
    // Segments shorter than this (s) are not refined from (as in tracking).
    double segmentLengthThreshold = 0.019;
    // Growing backward from a segment's centre, voicing stops below this
    // level (dB against the voiced median): onsets rise fast.
    double backwardLevelThresholdDb = -14.0;
    // Growing forward, below this: decays are long and stay voiced lower.
    double forwardLevelThresholdDb = -24.0;
    // ... or where the F0-adaptive score falls to this or below.
    double scoreThreshold = 0.3;
};

namespace f0 {

// The defaults of an internal version id (versions 9 and above, and 8 and
// below, share theirs).
F0Settings defaultsFor(long versionId);

// The F0 the analysis reports for a measure: held to its floor and ceiling
// within limits::rangeTolerance, 0 (no voice) further out.
inline double heldWithinRange(double f0, const F0Settings &analysis)
{
    return limits::f0HeldWithin(f0, analysis.f0floor, analysis.f0ceil);
}

// Whether a version refines the voicing its tracking gives: from 1002 on.
inline bool refinesVoicing(long versionId)
{
    return versionId >= 1002;
}

// The tracking settings of a run at frame shift shiftm (ms): the defaults
// with that shift, and the skip limit and the run threshold's bound of the
// version.
F0TrackingSettings trackingFor(double shiftm, long versionId);

} // namespace f0

} // namespace velmorin

#endif
