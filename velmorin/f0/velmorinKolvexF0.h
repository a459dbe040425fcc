#ifndef VELMORIN_KOLVEX_F0_H
#define VELMORIN_KOLVEX_F0_H

// Second-generation F0 extraction: default parameters per engine version,
// the whole-signal drivers (serial, and batched or threaded over channels),
// the per-frame step, automatic F0 tracking over the candidates and the
// refinement of the voiced/unvoiced decision.
//
// F0 information (a driver's result) is a qvDVectors of three vectors with
// one entry per frame: 0 the F0 in Hz (0 where the periodicity level is
// below vuvThreshold or the F0 outside f0floor and f0ceil; held to a bound
// within limits::rangeTolerance of it), 1 the
// periodicity level (the top candidate's score over the calibration
// constant), 2 the refined F0 of every frame, voiced or not. Frame k lies at
// k shiftm / 1000 seconds of the signal decimated by
// velmorin::limits::decimationFactor(fs, nominalSamplingFrequency). A candidate
// sequence holds one candidate set per frame (three members from version 9,
// two before), of the candidates within f0floor and f0ceil, and is freed
// with tfFreeF0CandidatesSeq.
//
// A signal louder than twice full scale is extracted, tracked and refined
// as its copy at the working level (velmorin/core/velmorinWorkingLevel.h):
// F0s, scores and voicing are those of the copy, and the candidates' band
// powers are brought back to the signal's own level.
#include "velmorin/f0/velmorinKolvexF0Estimate.h"
#include "velmorin/f0/velmorinKolvexF0Track.h"

// Defaults by internal version id (versions 9 and above / 8 and below):
// F0 floor 32 / 32 Hz, ceiling 650 / 300 Hz, nominal rate 6000 / 4000 Hz,
// 3 / 2 channels per octave, 4 and 3 harmonics for extraction and
// refinement, 5 / 1 candidates, V/UV threshold 0 / 0.9, tuning 0, shaping
// 2.5 / 1.0, compensation 0, exponent control 1, correction for Blackman
// 4 / 2, bias correction 0.07 / 0, calibration on / off. Null outputs are
// skipped.
void tfGetKolvexDefaultParamsGen9(double *f0floor, double *f0ceil, double *nominalSamplingFrequency,
                                  long *channelsPerOctave, long *numberOfHarmonicsForExtraction,
                                  long *numberOfHarmonicsForRefinement, long *numberOfF0Candidates,
                                  double *vuvThreshold, double *tuningFactor, double *periodicityShaping,
                                  double *compensationCoefficient, double *exponentControl,
                                  double *correctionForBlackman, double *biasCorrection, qvBool *calibration,
                                  long versionId);
// The first version's defaults: 32, 300, 4000, 2, 4, 3, V/UV threshold 0.9,
// shaping 1.0, compensation 0 and correction for Blackman 2.0.
void tfGetKolvexDefaultParams(double *f0floor, double *f0ceil, double *nominalSamplingFrequency,
                              long *channelsPerOctave, long *numberOfHarmonicsForExtraction,
                              long *numberOfHarmonicsForRefinement, double *vuvThreshold, double *periodicityShaping,
                              double *compensationCoefficient, double *correctionForBlackman);

// The batched driver: all channels of a frame at once, the frames shared
// out in chunks on the worker pool (base/qvWorkers.h), each worker with a
// record of its own; useThreadForChannel asks for threads too and so runs
// the same way. The results are those of one thread running every frame,
// and the reports come from the calling thread in frame order. Progress goes to the callback as
// type 1 with the percentage; a false answer cancels (null result, and the
// candidate sequence is not handed over unless the refusal came at 100 %).
// outNumChannels receives the channel count and outF0CandidatesSeq the
// candidate sequence when given. Null, with a warning, when fs is below the
// nominal rate or the record cannot be made.
qvDVectors xvelmorinKolvexF0BatchedGen9(qvPlugin fftPlugin, qvPlugin vectorPlugin, qvDVector x, double f0floor,
                                        double f0ceil, double shiftm, double fs, double nominalSamplingFrequency,
                                        long fftl, long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                        long numberOfHarmonicsForRefinement, long numberOfF0Candidates,
                                        double vuvThreshold, double tuningFactor, double periodicityShaping,
                                        double compensationCoefficient, double exponentControl,
                                        double correctionForBlackman, double biasCorrection, qvBool dcRemoval,
                                        qvBool windowNormalization, qvBool useReciprocalLagWeight, qvBool calibration,
                                        qvBool useThreadForChannel, long versionId, qvVelmorinCallbackFunc callback,
                                        void *userData, long *outNumChannels, qvDVectors **outF0CandidatesSeq);
// The serial driver: channel by channel on a record of batch 1.
qvDVectors xvelmorinKolvexF0Gen9(qvPlugin fftPlugin, qvPlugin vectorPlugin, qvDVector x, double f0floor, double f0ceil,
                                 double shiftm, double fs, double nominalSamplingFrequency, long fftl,
                                 long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                 long numberOfHarmonicsForRefinement, long numberOfF0Candidates, double vuvThreshold,
                                 double tuningFactor, double periodicityShaping, double compensationCoefficient,
                                 double exponentControl, double correctionForBlackman, double biasCorrection,
                                 qvBool dcRemoval, qvBool windowNormalization, qvBool useReciprocalLagWeight,
                                 qvBool calibration, long versionId, qvVelmorinCallbackFunc callback, void *userData,
                                 long *outNumChannels, qvDVectors **outF0CandidatesSeq);

// One frame: the candidates (threaded or batched with a frequency list and
// an FFT batch above 1, else channel by channel) that lie within f0floor
// and f0ceil, the top one refined, its score as the periodicity level (0
// without one). Answers the refined F0, or 0 when the level is below
// vuvThreshold or the refined F0 outside the floor and ceiling (held to a
// bound within limits::rangeTolerance of it); the level
// and the refined F0 go through the out-pointers when given.
double tfKolvexF0Batched(KolvexF0Rec *tfrec, qvDVector x, double tc, qvDVector frequencyList, double f0floor,
                         double f0ceil, double fsd, long channelsPerOctave, long cycles,
                         long numberOfHarmonicsForRefinement, long maxCandidates, double vuvThreshold,
                         double tuningFactor, double periodicityShaping, double compensationCoefficient,
                         double exponentControl, double correctionForBlackman, double biasCorrection,
                         double caliburationConstant, qvBool dcRemoval, qvBool windowNormalization,
                         qvBool useReciprocalLagWeight, qvBool useThreadForChannel, qvDVectors f0Candidates,
                         double *outPeriodicityLevel, double *outUnvoicedF0);
double tfKolvexF0Frame(KolvexF0Rec *tfrec, qvDVector x, double tc, double f0floor, double f0ceil, double fsd,
                       long channelsPerOctave, long cycles, long numberOfHarmonicsForRefinement, long maxCandidates,
                       double vuvThreshold, double tuningFactor, double periodicityShaping,
                       double compensationCoefficient, double exponentControl, double correctionForBlackman,
                       double biasCorrection, double caliburationConstant, qvBool dcRemoval, qvBool windowNormalization,
                       qvBool useReciprocalLagWeight, qvDVectors f0Candidates, double *outPeriodicityLevel,
                       double *outUnvoicedF0);

// Frees each candidate set and the array (null allowed).
void tfFreeF0CandidatesSeq(qvDVectors *f0CandidatesSeq, long count);

// The relative F0 jump allowed from frame to frame: a third of an octave
// per 5 ms of shift (per square root of it from version 9), at least
// `minimum`.
double tfCalcF0SkipLimit(double shiftm, double minimum, long versionId);

// Automatic F0 tracking over the candidates of an extraction: voiced
// segments (runs periodic beyond what noise reaches by chance, as
// F0TrackingSettings says), the skeleton F0 grown from their centres, the
// tuned F0 (updated in place), the voiced-power envelope of x (at fs) and
// the V/UV decision near the segments. periodicityLevel is overwritten
// with each frame's interpolated score; outputF0 (when given) receives the
// tuned F0 times V/UV; the skeleton F0 and the V/UV vector go through the
// out-pointers when given.
// QV_FALSE, with F0 0, V/UV 0 and the tuned F0 as skeleton, when no voiced
// segment is found, or when memory for the working-level copies of a loud
// x and its candidates runs short.
qvBool tfAutoF0Tracking(qvDVector x, qvDVector tunedF0, qvDVector periodicityLevel, qvDVectors *f0CandidatesSeq,
                        double shiftm, double fs, double segmentLengthThreshold, double voicedMargindB,
                        double voicedScoreThreshold, double f0SkipLimit, double vuvLimitLow, double modifyThreshold,
                        double reliableF0Threshold, double thresholdForMedianF0, double marginWeight,
                        double medianLevelScoreThreshold, double vuvScoreThreshold, double sourceMargindB,
                        qvBool useSimpleScoreInterpolation, qvDVector outputF0, qvDVector *outputSkeltonF0,
                        qvDVector *outputVuv);
// Rebuilds the V/UV track from the centre of each voiced segment outward
// while the F0-adaptive power (relative to its voiced median) and the
// F0-adaptive score stay above their thresholds, or while within marginSec
// of the segment's ends. QV_FALSE, vuv unchanged, for a null vuv, or when
// memory for the working-level copy of a loud x runs short.
qvBool tfRefineVoicingDecision(qvDVector x, qvDVector tunedF0, qvDVector vuv, qvDVector periodicityLevel, double shiftm,
                               double fs, double marginSec, double segmentLengthThreshold,
                               double backwardLevelThresholddB, double forwardLevelThresholddB, double scoreThreshold);

// The drivers with fixed values: version 9 (nominal 6000 Hz, shaping 2.5,
// correction 4, bias 0.07, window normalization and calibration on) or
// version 8 (nominal 4000 Hz, shaping 1, correction 2, bias 0, both off);
// one candidate, tuning 0, compensation 0, exponent control 1, DC removal
// on, no reciprocal lag weight, no plug-ins, no threads.
qvDVectors xvelmorinKolvexF0Gen9Default(qvDVector x, double f0floor, double f0ceil, double shiftm, double fs, long fftl,
                                        long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                        long numberOfHarmonicsForRefinement, double vuvThreshold,
                                        qvVelmorinCallbackFunc callback, void *userData);
qvDVectors xvelmorinKolvexF0Gen8Default(qvDVector x, double f0floor, double f0ceil, double shiftm, double fs, long fftl,
                                        long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                        long numberOfHarmonicsForRefinement, double vuvThreshold,
                                        qvVelmorinCallbackFunc callback, void *userData);
qvDVectors xvelmorinKolvexF0BatchedGen9Default(qvDVector x, double f0floor, double f0ceil, double shiftm, double fs,
                                               long fftl, long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                               long numberOfHarmonicsForRefinement, double vuvThreshold,
                                               qvVelmorinCallbackFunc callback, void *userData);
qvDVectors xvelmorinKolvexF0BatchedGen8Default(qvDVector x, double f0floor, double f0ceil, double shiftm, double fs,
                                               long fftl, long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                               long numberOfHarmonicsForRefinement, double vuvThreshold,
                                               qvVelmorinCallbackFunc callback, void *userData);
// One frame with the same fixed values and calibration constant 1.
double tfKolvexF0FrameGen9Default(KolvexF0Rec *tfrec, qvDVector x, double tc, double f0floor, double f0ceil, double fsd,
                                  long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                  long numberOfHarmonicsForRefinement, double vuvThreshold,
                                  double *outPeriodicityLevel);
double tfKolvexF0FrameGen8Default(KolvexF0Rec *tfrec, qvDVector x, double tc, double f0floor, double f0ceil, double fsd,
                                  long channelsPerOctave, long numberOfHarmonicsForExtraction,
                                  long numberOfHarmonicsForRefinement, double vuvThreshold,
                                  double *outPeriodicityLevel);
double tfKolvexF0BatchedGen9Default(KolvexF0Rec *tfrec, qvDVector x, double tc, qvDVector frequencyList, double f0floor,
                                    double f0ceil, double fsd, long channelsPerOctave,
                                    long numberOfHarmonicsForExtraction, long numberOfHarmonicsForRefinement,
                                    double vuvThreshold, double *outPeriodicityLevel);
double tfKolvexF0BatchedGen8Default(KolvexF0Rec *tfrec, qvDVector x, double tc, qvDVector frequencyList, double f0floor,
                                    double f0ceil, double fsd, long channelsPerOctave,
                                    long numberOfHarmonicsForExtraction, long numberOfHarmonicsForRefinement,
                                    double vuvThreshold, double *outPeriodicityLevel);

// ---- Entry and kernels on settings -------------------------------------------
namespace velmorin::f0 {

// The extraction of x with its record (the drivers above are this with their
// arguments): new F0 information, which the caller frees, or null. The
// record's driver is the serial or the batched one; the callback, the
// channel count and the candidate sequence (new, freed with
// tfFreeF0CandidatesSeq) are as for the batched driver; either output may
// be null.
qvDVectors extract(qvDVector x, const F0Extraction &extraction, qvVelmorinCallbackFunc callback, void *userData,
                   long *outNumChannels, qvDVectors **outF0CandidatesSeq);

// One frame (tfKolvexF0Batched) with the frame settings: the candidates by
// the driver they select, the top candidate refined.
double frameF0(KolvexF0Rec *tfrec, const F0FrameSettings &s, qvDVector x, double tc, qvDVector frequencyList,
               qvDVectors f0Candidates, double *outPeriodicityLevel, double *outUnvoicedF0);

// Automatic tracking (tfAutoF0Tracking) and the voicing refinement
// (tfRefineVoicingDecision) with their settings; the second form of the
// tracking takes the frame shift and rate apart (they replace the
// settings'). QV_FALSE as for the entry points they serve.
qvBool autoTracking(qvDVector x, qvDVector tunedF0, qvDVector periodicityLevel, qvDVectors *f0CandidatesSeq,
                    const F0TrackingSettings &settings, qvDVector outputF0, qvDVector *outputSkeltonF0,
                    qvDVector *outputVuv);
qvBool autoTracking(qvDVector x, qvDVector tunedF0, qvDVector periodicityLevel, qvDVectors *f0CandidatesSeq,
                    double shiftm, double fs, const F0TrackingSettings &settings, qvDVector outputF0,
                    qvDVector *outputSkeltonF0, qvDVector *outputVuv);
qvBool refineVoicing(qvDVector x, qvDVector tunedF0, qvDVector vuv, qvDVector periodicityLevel, double shiftm,
                     double fs, const VoicingRefinementSettings &settings);

// The steps of trackVoicing, for a caller that says when each begins.
enum class VoicingStep { tracking, refinement };

// The voicing of the extraction `e` of x: its F0 information `info` (F0,
// periodicity level, tuned F0) and candidates are tracked with `tracking`,
// from version 1002 on the decision is refined, and the F0 becomes the
// tuned F0 where voiced. A frame whose tuned F0 lies outside the
// extraction's floor and ceiling (voicedWithin) is unvoiced. Answers the
// new V/UV vector, which the caller frees, or null (the F0 as the
// extraction left it) when memory for a loud x's working-level copies runs
// short. `announce` (may be null) is told as each step begins.
qvDVector trackVoicing(qvDVector x, qvDVectors info, qvDVectors *candidates, const F0Extraction &e,
                       const F0TrackingSettings &tracking, void (*announce)(VoicingStep step));

// Unvoices (vuv 0, f0 0) every frame whose tuned F0 lies outside the
// analysis's floor and ceiling (heldWithinRange), and sets the F0 of the
// others to the tuned F0, held to a bound it lies just past, times the
// voicing; over the frames the three vectors share.
void voicedWithin(qvDVector tunedF0, qvDVector vuv, const F0Settings &analysis, qvDVector f0);

} // namespace velmorin::f0

#endif
