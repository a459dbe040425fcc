#ifndef VELMORIN_KOLVEX_F0_TRACK_H
#define VELMORIN_KOLVEX_F0_TRACK_H

// Second-generation kernels over whole tracks: the calibration constant
// that normalises periodicity scores, voiced statistics and segments, the
// skeleton F0 grown outward from the centre of every voiced segment, the
// tuned-F0 updates, the median F0, the voiced-power and score curves, the
// voiced/unvoiced decision, and the F0-adaptive score and power.
//
// A candidate sequence is an array of one candidate set per frame (member 0
// the candidate F0s, 1 their scores, 2 their band powers when present); the
// top candidate is entry 0 of each member. Frame k lies at k shiftm / 1000
// seconds. On/off locations list, for each voiced segment, its first voiced
// frame and the first frame after it, ascending.
#include "velmorin/f0/velmorinKolvexF0Rec.h"

// The score of the top candidate of one frame of a pulse train (0.2 s at
// fsd; period fsd / 100, or fsd / sqrt(f0floor f0ceil) from version 1002),
// analysed at 0.1 s by the driver the arguments select: threaded with a
// frequency list, a batch above 1 and useThreadForChannel; batched with a
// list and a batch above 1; else channel by channel.
double tfGetCalibration(KolvexF0Rec *tfrec, qvDVector frequencyList, double f0floor, double f0ceil, double fsd,
                        long channelsPerOctave, long cycles, double tuningFactor, double periodicityShaping,
                        double compensationCoefficient, double exponentControl, double correctionForBlackman,
                        double biasCorrection, qvBool dcRemoval, qvBool windowNormalization,
                        qvBool useReciprocalLagWeight, qvBool useThreadForChannel);

// Over the frames whose top score exceeds scoreThreshold: the median and
// sample deviation of the top score and of its band power in dB (-100 where
// there is none). Medians of no frame are 0, deviations of fewer than two
// frames 0. Null pointers are skipped.
void tfCalcVoicedInfo(qvDVectors *f0CandidatesSeq, long length, double scoreThreshold, double *voicedLevel,
                      double *voicedSD, double *voicedPowerLevel, double *voicedPowerSD);
// Runs of frames whose top score exceeds vuvLimit, kept when they span more
// than one frame and segmentLengthThreshold seconds and are louder on
// average (with the frame after them) than voicedPowerLevel -
// voicedMargindB; a run still voiced at the last frame ends with the track.
// Null, with the warning "velmorin kolvex F0: number of segments is 0.",
// when none is kept.
qvLVector xtfCalcOnOffLocations(qvDVectors *f0CandidatesSeq, long length, double shiftm, double vuvLimit,
                                double segmentLengthThreshold, double voicedPowerLevel, double voicedMargindB);
// From the centre of each segment backward and forward over its region
// (halfway to the neighbouring segments, the track's ends for the outer
// ones), follows the candidate nearest to the running F0 while it lies
// within f0SkipLimit (relative) and scores above vuvLimitLow. skeltonScore
// and skeltonPower may be null.
void tfCalcSkeltonF0(qvDVector tunedF0, qvDVectors *f0CandidatesSeq, qvLVector onOffLocations, double f0SkipLimit,
                     double vuvLimitLow, qvDVector skeltonF0, qvDVector skeltonScore, qvDVector skeltonPower);
// Replaces tuned F0s more than modifyThreshold octaves from the top
// candidate (or from the skeleton, or where the skeleton score is at most
// reliableF0Threshold).
void tfUpdateInitialTunedF0(qvDVectors *f0CandidatesSeq, long length, double modifyThreshold, qvDVector tunedF0);
void tfUpdateTunedF0(qvDVector skeltonF0, qvDVector skeltonScore, double modifyThreshold, double reliableF0Threshold,
                     qvDVector tunedF0);
// The median of f0 over the frames whose skeleton score exceeds the
// threshold; 0 when there is none.
double tfCalcMedianF0(qvDVector f0, qvDVector skeltonScore, double thresholdForMedianF0);

// The amplitude envelope of the voiced part of x (as long as x): low-passed
// at about three times the median F0, its slow variation removed, then the
// magnitude smoothed over about 2.8 periods. Null for a median F0 that is
// not positive or when no FFT record can be made.
qvDVector xtfVoicedPowerExtractor(qvDVector x, double fs, double medianF0);
// The skeleton score on the sample grid (length samples at fs) or on the
// frame grid: at each point the largest score within marginWeight periods
// of the median F0 either side.
qvDVector xtfCalcScoreInterpolated(qvDVector skeltonScore, double shiftm, double fs, long length, double medianF0,
                                   double marginWeight);
qvDVector xtfCalcScoreInterpolatedSimple(qvDVector skeltonScore, double shiftm, double medianF0, double marginWeight);
// 20 log10 of the median source value at the points whose score exceeds
// the threshold (-100 when that median is not positive).
double tfCalcSourceMedianLevel(qvDVector source, double sourceFs, qvDVector score, double scoreShiftm,
                               double scoreThreshold);
// 1.0 for the frames (length, every vuvShiftm) whose score exceeds
// scoreThreshold and whose source level is positive and above medianLevel -
// sourceMargindB, else 0.0; each frame's score into outputPeriodicityLevel
// when given. Points past the end of the source or score read their last
// value.
qvDVector xtfCalcVuv(qvDVector source, double sourceFs, qvDVector score, double scoreShiftm, long length,
                     double vuvShiftm, double medianLevel, double scoreThreshold, double sourceMargindB,
                     qvDVector outputPeriodicityLevel);
// The score averaged over one period of each frame's F0 (vuv and fs are not
// used); 0 for a frame without an F0.
qvDVector xtfF0AdaptiveSmoothing(qvDVector periodicityScore, qvDVector f0, qvDVector vuv, double shiftm, double fs);
// The power of x over one period of each frame's F0 after removing what
// varies slower than the mean F0 (0 for a frame without an F0). Null when
// no frame is voiced (vuv > 0, else f0 > 0) with a positive F0, or when no
// FFT record can be made.
qvDVector xtfF0AdaptivePower(qvDVector x, qvDVector f0, qvDVector vuv, double shiftm, double fs);
// Voiced segments of a V/UV track (or, without one, of the frames with an
// F0), by the length rule of xtfCalcOnOffLocations.
qvLVector xtfCalcOnOffLocationsForRVD(qvDVector f0, qvDVector vuv, double shiftm, double segmentLengthThreshold);

namespace velmorin::f0 {
// The calibration constant (tfGetCalibration) with the frame settings' F0
// range, rate, analysis and driver.
double calibrate(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector frequencyList);
// xtfCalcOnOffLocations and xtfCalcOnOffLocationsForRVD without their
// warning, for the tracking, which says once why a track has no segment
// (sayNoVoicedSegment). The tracking's segments must also last more than
// segmentPeriods periods of their median top F0 (0: no such rule, as
// xtfCalcOnOffLocations).
qvLVector voicedSegments(qvDVectors *f0CandidatesSeq, long length, double shiftm, double vuvLimit,
                         double segmentLengthThreshold, double voicedPowerLevel, double voicedMargindB,
                         double segmentPeriods);
qvLVector refinedSegments(qvDVector f0, qvDVector vuv, double shiftm, double segmentLengthThreshold);
// Clears each run of voiced frames (vuv > 0) that comes no nearer than
// `reach` frames to a segment of onOff (null: none).
void keepRunsNearSegments(qvDVector vuv, qvLVector onOff, long reach);
// A track of `samples` at fs Hz has no voiced segment: the warning
// "velmorin kolvex F0: number of segments is 0.", except for an input too
// short to find a pitch in (velmorin::tooShortForPitch), which the end of
// its F0 analysis says is (velmorin::warnTooShortForPitch).
void sayNoVoicedSegment(long samples, double fs);
} // namespace velmorin::f0

#endif
