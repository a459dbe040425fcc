#ifndef VELMORIN_APERIODICITY_H
#define VELMORIN_APERIODICITY_H

// Second-generation aperiodicity: the defaults of each engine version, the
// sigmoid parameters and the spectra rebuilt from them, the resampling of an
// aperiodicity matrix onto the F0 frame grid, the band residual analysis with
// its sigmoid fit, and the entry points.
//
// Sigmoid parameters are frames x 2 (p0, p1): logit(r) = p0 log2 f + p1 for
// the residual ratio r after the exponent transform, held to p0 >= 0.001 and
// p1 <= -0.001. Aperiodicity in dB is 0 for fully aperiodic bins and
// negative for periodic ones.
//
// The first-generation methods and their routines have a header of their
// own, included here.
#include "matrix/matrix.h"
#include "signal/fft.h"
#include "vector/vowned.h"
#include "velmorin/aperiodicity/velmorinAperiodicitySettings.h"
#include "velmorin/aperiodicity/velmorinRazaraAperiodicity.h"
#include "velmorin/spectrogram/velmorinKolvexRec.h"
#include "velmorin/velmorinEngine.h"

// Exponent 2, side margin 1; the sigmoid flag is set from internal version
// 1002 on. Null outputs are skipped.
void taRSGetKolvexDefaultParams(double *exponent, long *sideMargin, qvBool *sigmoidFlag, long versionId);

// fftl/2 + 1 linear values of one frame: (rangeMin + (rangeMax - rangeMin)
// L / (1 + L))^exponent with L = (f / max(50, 2^(-p1/p0)))^max(0.001, p0 /
// ln 2); bin 0 is read at half a bin.
qvDVector xtaAperiodicityDisplayFast(double p0, double p1, double rangeMin, double rangeMax, double exponent,
                                     double fs, long fftl);
// Every frame of sigmoid parameters as frames x (fftl/2 + 1), in dB
// (20 log10, floored at -200 dB) unless linearFlag.
qvDMatrix xvelmorinSigmoidToAperiodicity(qvDMatrix sigmoidParameters, double rangeMin, double rangeMax,
                                         double exponent, double fs, long fftl, qvBool linearFlag);

// ap (rows every apShiftMs) on the F0 grid of numF0Frames frames every
// f0ShiftMs, each column interpolated linearly in time; frames past the last
// row repeat it. A copy when the shifts are equal. fftl is not used. Null
// for an empty matrix, a shift that is not positive or no frames.
qvDMatrix xvelmorinComputeAperiodicity(qvDMatrix ap, double apShiftMs, long numF0Frames, double f0ShiftMs, long fftl);

// ---- Band residual analysis -------------------------------------------------
//
// The kernels share one running percentage (pct) owned by the entry point;
// each takes a share (range) of it and reports type 4 with the rounded
// percentage through cb (may be null). A false answer cancels: the kernel
// frees what it made, sets *cancel to 1 and gives null (or 0).

// The lowest F0 of the voiced frames (vuv > 0, or F0 > 0 without vuv),
// starting from f0ceil, held at f0floor or more.
double taCalcTargetF0(qvDVector f0, qvDVector vuv, double f0floor, double f0ceil);

// x time-warped so that its F0 (frames every shiftm ms, held to
// [targetF0, 800]) becomes targetF0: upsampled by 4 through h, resampled on
// the warped time axis and decimated back. carry (len(h) - 1, may be null)
// carries the convolution tail from block to block. map (may be null)
// receives the warped time (s) of every frame.
qvDVector xtaNormalizeSignal(qvDVector x, qvDVector f0, double shiftm, double fs, double targetF0, qvDVector h,
                             qvDVector carry, qvDVector *map);
// As xtaNormalizeSignal, the warped signal (at four times the rate) made
// and decimated blockLength samples at a time (1 or more; any length gives
// the same result, the default keeps little beside the result). Null (map null too) for a null or
// empty x, f0 or h, or a shift, rate or target F0 that is not a finite
// number above 0.
qvDVector xtaNormalizeSignalInBlocks(qvDVector x, qvDVector f0, double shiftm, double fs, double targetF0,
                                     qvDVector h, qvDVector carry, qvDVector *map, long blockLength);
// With a 7-point Hanning filter and no carry.
qvDVector xtaNormalizeSignalSimple(qvDVector x, qvDVector f0, double shiftm, double fs, double targetF0,
                                   qvDVector *map);

// The half-band split filters: a Kaiser high-pass and low-pass around a
// quarter of the rate.
void taDesignBandSplitFilters(long ignored, qvDVector *highPass, qvDVector *lowPass);

// Residual ratio of F0-adaptive linear prediction per frame: a windowed
// segment predicted from the segments one period before and after
// (2 margin + 1 lags each). Frames come from f0 (else positions); times are
// positions (s) or every shiftm ms. 1 below 32 Hz, 0.0013 for a silent or
// ill-conditioned frame. Null when f0 and positions are both null.
qvDVector xtaF0PredictionResidualFixSegmentW(qvDVector x, qvDVector positions, qvDVector f0, double f0Constant,
                                             double shiftm, double fs, long margin, double offset, double windowMs,
                                             qvVelmorinCallbackFunc cb, void *ud, qvDVector *conditionNumbers,
                                             double *pct, double range, int *cancel);
// The residual of the upper half band of x (high-passed, decimated by 2);
// lowBand (may be null) receives the lower half band, decimated by 2.
qvDVector xtaCalcBandAperiodicity(qvFFTRec *rec, qvDVector x, qvDVector positions, qvDVector f0, double f0Constant,
                                  qvDVector highPass, qvDVector lowPass, double shiftm, double bandRate, long margin,
                                  double windowMs, qvVelmorinCallbackFunc cb, void *ud, qvDVector *lowBand,
                                  double *pct, double range, int *cancel);
// The direct (x with its F0) and stretched (xNormalised at targetF0)
// frames x bands residual matrices, with the band edges (fs / 2^(n - i),
// n = ceil(log2(fs / (2 nominalCutOff)))). fftl, linearFlag and versionId
// are not used. 1 on success, 0 on failure or cancel (outputs untouched).
int taCalcResidualMatrices(qvDVector x, qvDVector f0, qvDVector xNormalised, qvDVector map, double targetF0,
                           double shiftm, double fs, long fftl, double nominalCutOff, long margin, double windowMs,
                           qvBool linearFlag, long versionId, qvVelmorinCallbackFunc cb, void *ud,
                           qvDVector *cutOffList, qvDMatrix *direct, qvDMatrix *stretched, double *pct,
                           double endPercent, int *cancel);
// frames x (fftl/2 + 1) aperiodicity from the two residual matrices: the
// smaller of the direct and the F0-stretched band values, interpolated on
// log values between band edges; dB unless linearFlag; unvoiced frames 0 dB
// (1 linear). Null for a null input, matrices of fewer rows than f0 or
// fewer columns than the bands (one more than the cut-offs), fftl below 2,
// or a rate or target F0 that is not a finite number above 0.
qvDMatrix xtaDisplayAperiodicityStructure(qvDVector f0, qvDMatrix direct, qvDMatrix stretched, qvDVector cutOffList,
                                          double fs, long fftl, double targetF0, qvBool linearFlag,
                                          qvVelmorinCallbackFunc cb, void *ud, double *pct, double range,
                                          int *cancel);
qvDMatrix xtaBandwiseAperiodicity(qvDVector x, qvDVector f0, qvDVector xNormalised, qvDVector map, double targetF0,
                                  double shiftm, double fs, long fftl, double nominalCutOff, long margin,
                                  double windowMs, qvBool linearFlag, long versionId, qvVelmorinCallbackFunc cb,
                                  void *ud, double *pct, int *cancel);

// 1 / (1 + exp(-x)) of every element.
qvDVector taSigmoid(qvDVector x);
// Weighted least squares of z ~ p0 X + p1 with weights (y (1 - y))^2; with
// checkFlag, null when the normal matrix's condition number is 1e6 or more.
// weights (may be null) receives y (1 - y). Null (weights null too) for a
// null vector, an empty y or another vector shorter than y.
qvDVector xtaARSigmoidSolve(qvDVector y, qvDVector oneMinusY, qvDVector X, qvDVector z, int checkFlag,
                            qvDVector *weights);
// (p0, p1) of one frame fitted to its direct and stretched band ratios.
// Outputs (may be null): weighted residual, mean and spread of the logit.
// The bands are direct's columns; null for a null input, a frame outside
// either matrix, stretched narrower than direct, fewer band centres than
// bands, or a rate, target F0 or exponent that is not a finite number
// above 0.
qvDVector xtaAperiodicityRatioSigmoidFrame(qvDMatrix direct, qvDMatrix stretched, long frame,
                                           qvDVector bandCenters, qvDVector cutOffList, double basebandAperiodicity,
                                           double f0, double targetF0, double exponent, double fs, double *residual,
                                           double *logitMean, double *logitSpread);
// frames x 2 sigmoid parameters; periodicityLevel (may be null) bounds the
// lowest band by sqrt(|1 - level|). The outputs (may be null) receive new
// per-frame vectors. Null for a null input (cancel included), matrices of
// fewer rows than f0, direct wider than the bands of the cut-off list or
// stretched narrower than direct, or a rate, target F0 or exponent that is
// not a finite number above 0.
qvDMatrix xtaAperiodicityRatioSigmoid(qvDVector f0, qvDVector periodicityLevel, qvDMatrix direct,
                                      qvDMatrix stretched, qvDVector cutOffList, double targetF0, double exponent,
                                      double fs, long versionId, qvVelmorinCallbackFunc cb, void *ud,
                                      qvDVector *residual, qvDVector *logitMean, qvDVector *logitSpread, double *pct,
                                      double range, int *cancel);

// ---- Band periodicity of version 8 ------------------------------------------

// The calibration value CR of a frame shift (ms), interpolated in a table
// of shifts 1 .. 25 ms and extrapolated from its last two rows.
double taGetCR(double shiftm);
// Each F0: exactly 0 -> defaultF0, below f0floor -> f0floor, above twice
// f0ceil -> f0ceil, else unchanged.
double taSafeF0Value(double value, double defaultF0, double f0floor, double f0ceil);
qvDVector taSafeF0(qvDVector f0, double defaultF0, double f0floor, double f0ceil);
// x warped onto a uniform phase grid of targetF0 (F0 from frameTimes,
// held at f0floor or more); positions (may be null) receive each frame's
// time on the warped axis (warped sample k at k / fs), a new vector. Null
// (positions null too) for a null vector, no frame (frameTimes or f0
// empty), a floor, target or rate that is not a finite number (the target
// and the rate above 0), or a grid larger than memory holds.
qvDVector xtaGetf0InSamplingRate(qvDVector x, qvDVector f0, qvDVector frameTimes, double targetF0, double f0floor,
                                 double fs, qvDVector *positions);

// ---- Phase and warping utilities --------------------------------------------
//
// The steps of the warp to a constant F0, each on its own; no entry point
// calls them. Each answers a new vector that the caller frees with xdvfree,
// or null when an input vector is null or empty, a rate, frequency or floor
// is not a finite number (rates and frequencies above 0), a count is below 1
// or more than memory holds, or the allocation fails. Interpolation is
// linear, holds the end values outside the curve, and is fastest at
// ascending positions.

// The F0 of the frames (frameTimes in s, min(frameTimes, f0) of them) at the
// numSamples sample times 0, 1 / fs, ..., held at f0floor or more.
qvDVector xtaGetf0InSamplingRateOnly(qvDVector frameTimes, qvDVector f0, long numSamples, double f0floor, double fs);
// Its phase: the running sum of that F0 times 2 pi / fs, sample 0 included.
qvDVector xtaGetPhaseInSamplingRate(qvDVector frameTimes, qvDVector f0, long numSamples, double f0floor, double fs);
// The uniform phase grid of a constant F0 `frequency` up to the last value
// of phase: step s = 2 pi frequency / fs, ceil(last / s) points s, 2 s, ...
// (null for a grid of no point).
qvDVector xtaMakeUniformPhaseGrid(qvDVector phase, double frequency, double fs);
// sequence, placed at the times 0, 1 / rate, ..., read at the positions (s).
qvDVector xtaInterpolateOnTimeAxis(qvDVector sequence, qvDVector positions, double rate);
// sequence (times k / rate) read at the warpedTimes, that result placed at
// the times k / rate in turn and read at the positions.
qvDVector xtaUnwarpSequence(qvDVector positions, qvDVector warpedTimes, qvDVector sequence, double rate);
// Soft clip into [d, e] (sharpness c) of (CP - m) / (CP - CR), m being the
// mean square of column `column` over the 2k - 1 rows ending at `frame`
// (rows outside the matrix count as 0).
double taPeriodicityToAperiodicityValue(double meanSquare, double CP, double CR, double c, double d, double e);
double taPeriodicityToAperiodicity(qvDMatrix bandPeriodicity, long frame, long column, long k, double CP, double CR,
                                   double c, double d, double e);

// Band periodicity of one frame of the warped signal (normalised F0 100 Hz)
// into values (fftl/2 + 1, fftl of the record): the normalised spectrum
// filtered along frequency by a complex kernel tuned to the harmonic
// spacing, over harmonics / 2 harmonics each side. spectrum (fftl) and
// extended (3 fftl / 2) are work buffers.
void taKolvexAPGB(KolvexBodyRec *body, qvDVector x, double position, double f0, double fs, long harmonics,
                  qvDVector spectrum, qvDVector extended, qvDVector values);
// The band periodicity on the output frequency axis: the frame's values
// read on an axis stretched by frameF0 / normalisedF0, the last value beyond
// it, each at most 1. values (fftl/2 + 1) and stretchedAxis (the same) are
// work buffers.
qvDVector xtaStretchedAPGB(KolvexBodyRec *body, qvDVector x, qvDVector frequencyAxis, double position,
                           double frameF0, double normalisedF0, double fs, long harmonics, qvDVector spectrum,
                           qvDVector extended, qvDVector values, qvDVector stretchedAxis);

// ---- Entry points -----------------------------------------------------------

// Version 8: frames (one per F0 value, every apShiftMs) x bins aperiodicity,
// dB power (linear amplitude with linearFlag); the last row stays 0.
// Progress type 4; null, with a warning, when the spectrum record cannot be
// made, and on cancel.
qvDMatrix xvelmorinKolvexAperiodicPartEx(const char *fftPluginName, qvPlugin vecplugin, qvDVector x, qvDVector f0,
                                         double f0floor, double f0ceil, double apShiftMs, double fs, long bins,
                                         qvBool linearFlag, long versionId, qvVelmorinCallbackFunc cb, void *ud);
qvDMatrix xvelmorinKolvexAperiodicPart(qvDVector x, qvDVector f0, double f0floor, double f0ceil, double apShiftMs,
                                       double fs, long bins, qvBool linearFlag, qvVelmorinCallbackFunc cb, void *ud);

// Aperiodicity on the F0 frames (f0ShiftMs) of versions 9 and later: frames x
// 2 sigmoid parameters with sigmoidFlag, else frames x (fftl/2 + 1) in dB
// (linear with linearFlag). Progress type 4; null on failure or cancel.
// The band residuals and the sigmoid fits of the frames are shared out in
// chunks on the worker pool (base/qvWorkers.h); the results are those of
// one thread running every frame, and the reports come from the calling
// thread in frame order.
qvDMatrix xvelmorinKolvexAperiodicityRatioSigmoid(qvDVector x, qvDVector f0, qvDVector periodicityLevel,
                                                  qvDVector vuv, double f0ShiftMs, double fs, long fftl,
                                                  double exponent, long sideMargin, qvBool sigmoidFlag,
                                                  qvBool linearFlag, long versionId, qvVelmorinCallbackFunc cb,
                                                  void *ud, qvDVector *residual, qvDVector *logitMean,
                                                  qvDVector *logitSpread);
// Without periodicity level, exponent 2, sigmoid off.
qvDMatrix xvelmorinKolvexAperiodicityRatio(qvDVector x, qvDVector f0, qvDVector vuv, double f0ShiftMs, double fs,
                                           long fftl, long sideMargin, qvBool linearFlag, long versionId,
                                           qvVelmorinCallbackFunc cb, void *ud);

namespace velmorin::aperiodicity {
// Where the sigmoid fit hands its per-frame vectors (new; each may be null).
struct SigmoidFitOutputs {
    qvDVector *residual = nullptr;
    qvDVector *logitMean = nullptr;
    qvDVector *logitSpread = nullptr;
};
// The aperiodicity of versions 9 and later with its settings (the entry
// point xvelmorinKolvexAperiodicityRatioSigmoid is this with its arguments):
// a new matrix, which the caller frees, or null on failure or cancel. This
// and bandAperiodicity analyse a signal louder than twice full scale as its
// copy at the working level (velmorin/core/velmorinWorkingLevel.h).
qvDMatrix analyse(qvDVector x, qvDVector f0, qvDVector periodicityLevel, qvDVector vuv,
                  const AperiodicitySettings &settings, qvVelmorinCallbackFunc cb, void *ud,
                  SigmoidFitOutputs outputs = {});
// Version 8's band periodicity with its settings (the entry points
// xvelmorinKolvexAperiodicPartEx and xvelmorinKolvexAperiodicPart are this
// with their arguments): a new matrix, which the caller frees, or null.
qvDMatrix bandAperiodicity(qvDVector x, qvDVector f0, const BandAperiodicitySettings &settings,
                           qvVelmorinCallbackFunc cb, void *ud);
// Row i of xvelmorinComputeAperiodicity(ap, apShiftMs, ., f0ShiftMs, .) for
// shifts that differ, into out (ap->col values), without the matrix.
void rowOnF0Grid(qvDMatrix ap, double apShiftMs, double f0ShiftMs, long i, double *out);
// taCalcResidualMatrices taking xNormalised over: it is freed as soon as its
// copy with the noise tail is made, so that the band split holds one
// stretched signal fewer.
int residualMatrices(qvDVector x, qvDVector f0, qv::OwnedDVector xNormalised, qvDVector map, double targetF0,
                     double shiftm, double fs, double nominalCutOff, long margin, double windowMs,
                     qvVelmorinCallbackFunc cb, void *ud, qvDVector *cutOffList, qvDMatrix *direct,
                     qvDMatrix *stretched, double *pct, double endPercent, int *cancel);
} // namespace velmorin::aperiodicity

#endif
