#ifndef VELMORIN_KOLVEX_SPECTRUM_H
#define VELMORIN_KOLVEX_SPECTRUM_H

// Second-generation spectrum kernels. The spectrum at one analysis position
// is the sum of the power spectra of two Blackman-windowed segments centred a
// quarter F0 period before and after it (the two-window spectrum), corrected
// near DC, smoothed over one F0 with an adjustable exponent (from a mirrored
// double spectrum below version 9, from a cumulative spectrum from version 9)
// and optionally liftered in the cepstrum. The normalized spectrum (raw over
// smoothed, minus one) serves F0 estimation.
//
// Layouts: fftl is the record's FFT length and hfftl = fftl / 2 + 1. A
// spectrum holds fftl values in full FFT order (bin fftl - k mirrors bin k);
// a double spectrum is the spectrum written twice in a row (2 fftl values,
// DC at index fftl); batch buffers hold one block per channel back to back,
// channel k at k fftl (k 2 fftl for double spectra, k hfftl for the
// smoothing work vectors). A frequency list gives one F0 per block.
//
// The whole-record forms use the record's shared work vectors and run on one
// thread at a time. The Offset forms touch only their slices, the caller's
// buffers and the FFT record of their channel (the holder's per-thread
// record k for the slice at k fftl), so threads that own different channels
// run them together without a lock.
//
// Functions answering qvBool give 0, changing nothing, when a vector is
// missing or too short for the slice it should hold.
#include "velmorin/spectrogram/velmorinKolvexRec.h"

// Writes segmentLength values of the pre and post windowed segments at the
// offsets (zero beyond the 2 baseEnd + 1 samples of the window). Samples
// outside the signal repeat its end samples.
qvBool tbKolvexGetWindowedSegment(qvDVector x, double analysisPosition, double f0, double correctionForBlackman,
                                  double fs, qvBool dcRemoval, qvBool windowNormalization, long versionId,
                                  qvDVector outPreSegment, long preOffset, qvDVector outPostSegment, long postOffset,
                                  long segmentLength);

// The two-window power spectrum (fftl values) into outKolvexSpectrum, the
// post segment passing through the record's postPowerSpectrum. lowerF0Limit
// is only logged.
qvBool tbKolvexGeneralBody(KolvexBodyRec *body, qvDVector x, double analysisPosition, double f0, double lowerF0Limit,
                           double correctionForBlackman, double fs, qvBool dcRemoval, qvBool windowNormalization,
                           qvDVector outKolvexSpectrum);
// The same into the slice at the offset, with the given FFT record and the
// post slice at the same offset of postPowerSpectrumBuffer.
qvBool tbKolvexGeneralBodyOffset(qvFFTRec *fftrec, qvDVector x, double analysisPosition, double f0, double lowerF0Limit,
                                 double correctionForBlackman, double fs, qvBool dcRemoval, qvBool windowNormalization,
                                 long versionId, qvDVector postPowerSpectrumBuffer, qvDVector outKolvexSpectrum,
                                 long outKolvexSpectrumOffset);

// Low-frequency corrections. Below version 9 the 2 fftl values of a double
// spectrum are cross-faded around DC towards the spectrum reflected about F0;
// from version 9 the spectrum reflected about F0 is added below F0 (a single
// spectrum of fftl values, or a double spectrum with doubleSpectrumFlag).
void tbKolvexDCCorrection(KolvexBodyRec *body, qvDVector doubleFrequencyAxis, double f0, double fs,
                          double *doubleSpectrumData);
void tbKolvexDCCorrectionGen9(KolvexBodyRec *body, double f0, double fs, double *spectrumData,
                              qvBool doubleSpectrumFlag);

// The double spectrum of a spectrum, corrected near DC with dcCorrection by
// the version's method.
qvBool tbKolvexToDoubleSpectrum(KolvexBodyRec *body, qvDVector kolvexSpectrum, double f0, double fs,
                                qvBool dcCorrection, qvDVector outDoubleSpectrum);
qvBool tbKolvexToDoubleSpectrumOffset(KolvexBodyRec *body, qvDVector kolvexSpectrum, long kolvexSpectrumOffset,
                                      double f0, double fs, qvBool dcCorrection, qvDVector outDoubleSpectrum,
                                      long outDoubleSpectrumOffset);

// The cepstral lifter 1 - coefficient (1 - cos 2 pi q), q = j f0 / fs, on
// quefrencies up to one period: on every block of smoothPsgram (the block's
// F0 from the frequency list when given), or on the slice at the offset.
qvBool tbKolvexCepstrumSmoothing(KolvexBodyRec *body, double f0, qvDVector frequencyList,
                                 double compensationCoefficient, double fs, qvDVector smoothPsgram);
qvBool tbKolvexCepstrumSmoothingOffset(KolvexBodyRec *body, double f0, double compensationCoefficient, double fs,
                                       qvDVector smoothPsgram, long smoothPsgramOffset);

// Exponent-controlled smoothing of one double spectrum (2 fftl values) over
// one F0 into fftl output values: the average of the power raised to
// exponentControl over [f - f0/2, f + f0/2], raised back by 1 /
// exponentControl. The four work vectors receive their hfftl values at
// clOffset.
void tbKolvexDoubleSpectrumToVelmorinExpControlCore(KolvexBodyRec *body, double f0, double exponentControl, double fs,
                                                    qvDVector doubleSegmentAxis, qvDVector centersLow,
                                                    qvDVector centersHigh, qvDVector lowLevels, qvDVector highLevels,
                                                    long clOffset, const double *doubleSpectrumData,
                                                    double *outputData);
// The same with the record's work vectors, then the lifter unless the
// compensation coefficient is 0.
qvBool tbKolvexDoubleSpectrumToVelmorinExpControl(KolvexBodyRec *body, qvDVector doubleSpectrum, double f0,
                                                  double compensationCoefficient, double exponentControl, double fs,
                                                  qvDVector outSmoothPsgram);
qvBool tbKolvexDoubleSpectrumToVelmorinExpControlOffset(KolvexBodyRec *body, qvDVector doubleSpectrum,
                                                        long doubleSpectrumOffset, double f0,
                                                        double compensationCoefficient, double exponentControl,
                                                        double fs, long clOffset, qvDVector outSmoothPsgram,
                                                        long outSmoothPsgramOffset);
qvBool tbKolvexDoubleSpectrumToVelmorin(KolvexBodyRec *body, qvDVector doubleSpectrum, double f0,
                                        double compensationCoefficient, double fs, qvDVector outSmoothPsgram);

// Direct smoothing of one block from its cumulative spectrum (fftl values of
// a cumulative sum; lastPointValue is the sum before the block), writing
// fftl output values.
void tbKolvexToVelmorinDirectExpControlCore(KolvexBodyRec *body, const double *cumulativeSpectrumData,
                                            double lastPointValue, double f0, double exponentControl, double fs,
                                            qvBool dcCorrection, double *outputData);
// The direct path: DC correction (each block with its F0), the corrected
// spectrum into outputSliceKolvex when given, smoothing into
// outputSliceVelmorin, then the lifter unless the coefficient is 0. With a
// frequency list every block of the batch that the list covers, else the
// first block with f0.
qvBool tbKolvexToVelmorinDirectExpControl(KolvexBodyRec *body, qvDVector kolvexSpectrum, double f0,
                                          qvDVector frequencyList, double compensationCoefficient,
                                          double exponentControl, double fs, qvBool dcCorrection,
                                          qvDVector outputSliceVelmorin, qvDVector outputSliceKolvex);
// One slice, the cumulative sum kept in the caller's buffer of fftl values.
qvBool tbKolvexToVelmorinDirectExpControlOffset(KolvexBodyRec *body, qvDVector kolvexSpectrum,
                                                long kolvexSpectrumOffset, double f0, double compensationCoefficient,
                                                double exponentControl, double fs, qvBool dcCorrection,
                                                qvDVector cumulativeSpectrumBuffer, qvDVector outputSliceVelmorin,
                                                long outputSliceVelmorinOffset, qvDVector outputSliceKolvex,
                                                long outputSliceKolvexOffset);

// The one-sided half of a double spectrum (from its DC in the middle)
// mirrored to full FFT order: length / 4 + 1 values of the whole vector, or
// hfftl values of the double spectrum at the offset.
qvBool tbKolvexDoubleSpectrumToSliceKolvex(qvDVector doubleSpectrum, qvDVector outSliceKolvex);
qvBool tbKolvexDoubleSpectrumToSliceKolvexOffset(long fftl, qvDVector doubleSpectrum, long doubleSpectrumOffset,
                                                 qvDVector outSliceKolvex, long outSliceKolvexOffset);

// The smoothed spectrum of a two-window spectrum by the version's path, with
// f0 taken as at least lowerF0Limit and at most fs / 2.
qvBool tbKolvexToVelmorinExpControl(KolvexBodyRec *body, qvDVector kolvexSpectrum, double f0, double lowerF0Limit,
                                    double compensationCoefficient, double exponentControl, double fs,
                                    qvBool dcCorrection, qvDVector outSmoothPsgram);

// Normalized spectra: raw (DC-corrected) two-window spectrum over its
// smoothed version, minus one. The record needs its normalized-spectrum
// buffers; null output slices mean the record's sliceVelmorin and
// sliceKolvex, a null normalized output computes only the slices. The F0 is
// not raised to lowerF0Limit for the smoothing, but taken as at most fs / 2.
qvBool tbGetKolvexNormalizedSpectrum(KolvexBodyRec *body, qvDVector x, double tc, double f0, double lowerF0Limit,
                                     double correctionForBlackman, double compensationCoefficient,
                                     double exponentControl, double fs, qvBool dcRemoval, qvBool windowNormalization,
                                     qvBool dcCorrection, qvDVector outputNormalizedSpectrum,
                                     qvDVector outputSliceVelmorin, qvDVector outputSliceKolvex);
// One block per channel of the batch, channel i at frequencyList[i] (its
// windows at no less than lowerF0Limit), in one pass through the batch
// buffers and one batched FFT.
qvBool tbGetKolvexNormalizedSpectrumBatched(KolvexBodyRec *body, qvDVector x, double tc, qvDVector frequencyList,
                                            double lowerF0Limit, double correctionForBlackman,
                                            double compensationCoefficient, double exponentControl, double fs,
                                            qvBool dcRemoval, qvBool windowNormalization, qvBool dcCorrection,
                                            qvDVector outputNormalizedSpectrum, qvDVector outputSliceVelmorin,
                                            qvDVector outputSliceKolvex);
// The channel threadIndex only, in its own slices with its own FFT record
// and buffers; threads calling it with different indices on one record need
// no lock. The record must be made with batch = channels and per-thread
// buffers.
qvBool tbGetKolvexNormalizedSpectrumThreaded(KolvexBodyRec *body, qvDVector x, double tc, long threadIndex, double f0,
                                             double lowerF0Limit, double correctionForBlackman,
                                             double compensationCoefficient, double exponentControl, double fs,
                                             qvBool dcRemoval, qvBool windowNormalization, qvBool dcCorrection,
                                             qvDVector outputNormalizedSpectrum, qvDVector outputSliceVelmorin,
                                             qvDVector outputSliceKolvex);

// The batched steps: two-window spectra of all channels; their double
// spectra; their smoothed spectra; their one-sided slices.
qvBool tbKolvexGeneralBodyBatched(KolvexBodyRec *body, qvDVector x, double analysisPosition, qvDVector frequencyList,
                                  double lowerF0Limit, double correctionForBlackman, double fs, qvBool dcRemoval,
                                  qvBool windowNormalization, qvDVector outKolvexSpectrum);
qvBool tbKolvexToDoubleSpectrumBatched(KolvexBodyRec *body, qvDVector kolvexSpectrum, qvDVector frequencyList,
                                       double fs, qvBool dcCorrection, qvDVector outDoubleSpectrum);
qvBool tbKolvexDoubleSpectrumToVelmorinExpControlBatched(KolvexBodyRec *body, qvDVector doubleSpectrum,
                                                         qvDVector frequencyList, double compensationCoefficient,
                                                         double exponentControl, double fs, qvDVector outSmoothPsgram);
qvBool tbKolvexDoubleSpectrumToSliceKolvexBatched(KolvexBodyRec *body, qvDVector doubleSpectrum,
                                                  qvDVector outSliceKolvex);

// Kevrani smoothing: the lifter sinc(theta) (1 - 2 q1 + 2 q1 cos 2 theta),
// theta = pi F0 j / fs, on the log spectrum; DC correction (version 9
// method) with dcCorrection, the corrected spectrum into outputSliceKolvex
// when given. Every block that the frequency list covers, else the first
// block with f0.
qvBool tbKolvexToVelmorinByKevraniSmoothing(KolvexBodyRec *body, qvDVector kolvexSpectrum, double f0,
                                            qvDVector frequencyList, double q1, double fs, qvBool dcCorrection,
                                            qvDVector outputSliceVelmorin, qvDVector outputSliceKolvex);

// ---- Kernels on settings ----------------------------------------------------
//
// The analysis values come from the settings (lowerF0Limit,
// correctionForBlackman, compensationCoefficient, exponentControl,
// dcRemoval, windowNormalization; for a spectrogram frame also the Kevrani
// values and powerFlag); the entry points above build them from their
// arguments.
namespace velmorin::spectrogram {

// tbGetKolvexNormalizedSpectrum, ...Batched and ...Threaded.
qvBool normalizedSpectrum(KolvexBodyRec *body, const SpectrogramSettings &s, double fs, qvDVector x, double tc,
                          double f0, qvBool dcCorrection, qvDVector outputNormalizedSpectrum,
                          qvDVector outputSliceVelmorin, qvDVector outputSliceKolvex);
qvBool normalizedSpectrumBatched(KolvexBodyRec *body, const SpectrogramSettings &s, double fs, qvDVector x, double tc,
                                 qvDVector frequencyList, qvBool dcCorrection, qvDVector outputNormalizedSpectrum,
                                 qvDVector outputSliceVelmorin, qvDVector outputSliceKolvex);
qvBool normalizedSpectrumThreaded(KolvexBodyRec *body, const SpectrogramSettings &s, double fs, qvDVector x, double tc,
                                  long threadIndex, double f0, qvBool dcCorrection, qvDVector outputNormalizedSpectrum,
                                  qvDVector outputSliceVelmorin, qvDVector outputSliceKolvex);

// One spectrogram frame: the two-window spectrum at `time` into spectrum
// (fftl values), its smoothed version (Kevrani or exponent-controlled, DC
// corrected) into smoothed, and fftl / 2 + 1 amplitudes (powers with
// powerFlag) into row.
bool spectrogramFrame(KolvexBodyRec *body, const SpectrogramSettings &s, double fs, qvDVector x, double time, double f0,
                      qvDVector spectrum, qvDVector smoothed, double *row);

} // namespace velmorin::spectrogram

#endif
