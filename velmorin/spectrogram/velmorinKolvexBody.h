#ifndef VELMORIN_KOLVEX_BODY_H
#define VELMORIN_KOLVEX_BODY_H

// Second-generation spectrogram analysis: the default parameters of each
// engine version, the FFT-length rules, and the entry points that analyse a
// waveform frame by frame along an F0 track.
#include "matrix/matrix.h"
#include "velmorin/spectrogram/velmorinSpectrogramSettings.h"
#include "velmorin/velmorinEngine.h"

// Defaults by internal version id: versions 8 and below lower F0 limit 70,
// compensation -0.2, exponent 1, correction for Blackman 1.2, no DC removal;
// 9 and above 40, -0.315669, 1/6, 2.5, DC removal; Kevrani coefficient -0.09
// for all, Kevrani smoothing from 1002. Null outputs are skipped.
void tbGetKolvexDefaultParamsGen9(double *lowerF0Limit, double *compensationCoefficient, double *kevraniCoefficient,
                                  double *exponentControl, double *correctionForBlackman, qvBool *dcRemoval,
                                  qvBool *kevraniSmoothing, long versionId);
// The first second-generation version: 70, -0.2, 1.2 and no DC removal.
void tbGetKolvexDefaultParams(double *lowerF0Limit, double *compensationCoefficient, double *correctionForBlackman,
                              qvBool *dcRemoval);

// FFT orders for the longest segment, L = correctionForBlackman fs /
// lowerF0Limit: Plain ceil(log2(L + 1)), Gen8 ceil(log2(L + 1) + 1), Gen9 the
// Plain order above version 8 and the Gen8 order otherwise. fftl is only
// logged. 0 (which no FFT accepts) when L is not a finite number of at
// least 0.
long tbGetKolvexFFTPow2Plain(double lowerF0Limit, double correctionForBlackman, double fs, long fftl);
long tbGetKolvexFFTPow2Gen8(double lowerF0Limit, double correctionForBlackman, double fs, long fftl);
long tbGetKolvexFFTPow2Gen9(double lowerF0Limit, double correctionForBlackman, double fs, long fftl, long versionId);
// The FFT length of a second-generation spectrogram, 2 to the Gen9 order: the
// one rule that the analysis follows and that readers of spectrogram files
// size their rows by (fftl / 2 + 1 values). fftl is only logged. 0 when the
// order is 0 or too large for a long.
long tbGetKolvexFFTLength(double lowerF0Limit, double correctionForBlackman, double fs, long fftl, long versionId);

// The spectrogram of frames start .. start + count - 1 of the F0 track
// (shift in ms), one row of FFT length / 2 + 1 values per frame: amplitudes,
// or powers with powerFlag. The FFT length is tbGetKolvexFFTLength's (fftl is
// only logged). A count of 0 or less, or one past the track's end,
// runs to the end. Unvoiced frames (F0 <= 0) are analysed at 300 Hz.
// Progress goes to the callback as type 16 with the percentage; a false
// answer stops the analysis. Null on failure or cancellation. The frames
// are shared out in chunks on the worker pool (base/qvWorkers.h); the rows
// are those of one thread running every frame, and the reports come from
// the calling thread in frame order.
qvDMatrix xvelmorinKolvexBodyRegionGen9(qvPlugin fftPlugin, qvPlugin vectorPlugin, qvDVector waveform, qvDVector f0,
                                        long start, long count, double lowerF0Limit, double compensationCoefficient,
                                        double kevraniCoefficient, double exponentControl, double correctionForBlackman,
                                        double shift, double fs, long fftl, qvBool dcRemoval,
                                        qvBool windowNormalization, qvBool kevraniSmoothing, qvBool powerFlag,
                                        long versionId, qvVelmorinCallbackFunc callback, void *userData);
// All frames.
qvDMatrix xvelmorinKolvexBodyGen9Ex(qvPlugin fftPlugin, qvPlugin vectorPlugin, qvDVector waveform, qvDVector f0,
                                    double lowerF0Limit, double compensationCoefficient, double kevraniCoefficient,
                                    double exponentControl, double correctionForBlackman, double shift, double fs,
                                    long fftl, qvBool dcRemoval, qvBool windowNormalization, qvBool kevraniSmoothing,
                                    qvBool powerFlag, long versionId, qvVelmorinCallbackFunc callback, void *userData);
// Version 9 with Kevrani smoothing (coefficient -0.09), exponent 1/6 and
// window normalization, no plug-ins.
qvDMatrix xvelmorinKolvexBodyGen9Default(qvDVector waveform, qvDVector f0, double lowerF0Limit,
                                         double compensationCoefficient, double correctionForBlackman, double shift,
                                         double fs, long fftl, qvBool dcRemoval, qvBool powerFlag,
                                         qvVelmorinCallbackFunc callback, void *userData);
qvDMatrix xvelmorinKolvexBodyRegionGen9Default(qvDVector waveform, qvDVector f0, long start, long count,
                                               double lowerF0Limit, double compensationCoefficient,
                                               double correctionForBlackman, double shift, double fs, long fftl,
                                               qvBool dcRemoval, qvBool powerFlag, qvVelmorinCallbackFunc callback,
                                               void *userData);
// Version 8 with exponent 1 and no Kevrani smoothing, no plug-ins.
qvDMatrix xvelmorinKolvexBodyGen8Default(qvDVector waveform, qvDVector f0, double lowerF0Limit,
                                         double compensationCoefficient, double correctionForBlackman, double shift,
                                         double fs, long fftl, qvBool dcRemoval, qvBool windowNormalization,
                                         qvBool powerFlag, qvVelmorinCallbackFunc callback, void *userData);
qvDMatrix xvelmorinKolvexBodyRegionGen8Default(qvDVector waveform, qvDVector f0, long start, long count,
                                               double lowerF0Limit, double compensationCoefficient,
                                               double correctionForBlackman, double shift, double fs, long fftl,
                                               qvBool dcRemoval, qvBool windowNormalization, qvBool powerFlag,
                                               qvVelmorinCallbackFunc callback, void *userData);

namespace velmorin::spectrogram {

// The analysis of frames start .. start + count - 1 with its record (the
// region form above is this with its arguments; a count of 0 or less, or one
// past the track's end, runs to the end): a new matrix, which the caller
// frees, or null on failure or cancellation. A waveform louder than twice
// full scale is analysed as its copy at the working level
// (velmorin/core/velmorinWorkingLevel.h), and the spectrogram brought back
// to the waveform's own level.
qvDMatrix analyseRegion(qvDVector waveform, qvDVector f0, long start, long count, const SpectrogramAnalysis &analysis,
                        qvVelmorinCallbackFunc callback, void *userData);
// All frames, an F0 track on a frame shift of its own (analysis.f0ShiftMs)
// read on the spectrogram's frames: as many as cover the track's time
// (velmorin::framesOnGrid).
qvDMatrix analyse(qvDVector waveform, qvDVector f0, const SpectrogramAnalysis &analysis,
                  qvVelmorinCallbackFunc callback, void *userData);

} // namespace velmorin::spectrogram

#endif
