#ifndef VELMORIN_RAZARA_APERIODICITY_H
#define VELMORIN_RAZARA_APERIODICITY_H

// First-generation aperiodicity: the oldest method (Part4) and the ERB
// method. Both warp a stretch of the signal to a low constant F0, take a
// smoothed spectrum of it, draw an upper envelope through its peaks and a
// lower one through its dips, and give lower minus upper in dB (0 dB fully
// aperiodic). Spectra in dB are 20 log10 of magnitudes; the envelopes on
// the ERB-rate grid are powers.
#include "matrix/matrix.h"
#include "signal/fft.h"
#include "velmorin/aperiodicity/velmorinRazaraAperiodicitySettings.h"
#include "velmorin/velmorinEngine.h"

// ---- Routines ---------------------------------------------------------------

// ERB rate of f (Hz): 21.4 log10(1 + 0.00437 f); the vector form works in
// place.
double saFreqToERB(double f);
void saFreqToERBVector(qvDVector v);

// Peaks and dips of a dB spectrum over bins 1 .. fftl/2 - 1: a bin above
// (below) both neighbours, recorded only when its left neighbour is not
// exactly 0, as frequency b fs / fftl and value, in ascending order. The
// output vectors must hold fftl / 2 values; no more than their lengths are
// written.
void saFindSpectralPeaksAndDips(qvDVector spectrum, qvDVector peakFreqs, qvDVector peakValues, long *numPeaks,
                                qvDVector dipFreqs, qvDVector dipValues, long *numDips, double fs, long fftl);

// The segment's spectrum in dB (20 log10(|X| + 1e-8)) smoothed through its
// cepstrum: inverse transform, times the lifter (none: 1), forward
// transform; the FFT length of the record.
qvDVector saCepstralSmoothSpectrumDB(qvFFTRec *rec, qvDVector segment, qvDVector lifter);
// The segment's magnitude spectrum smoothed over three bins (1/4, 1/2, 1/4,
// circularly), its natural log liftered (forward transform, times the
// lifter, inverse transform; nothing without a lifter), then in dB.
qvDVector saLifteredSpectrumDB(qvFFTRec *rec, qvDVector segment, qvDVector lifter);

// The analysis window of a stretch warped to nominalF0: a Gaussian of
// width fs / nominalF0 smoothed by a triangle twice as wide, its values above
// 2e-5 of the peak less 2e-5, summing to 1 (length depends on the shape).
qvDVector saGetWarpedAnalysisWindow(qvFFTRec *rec, double nominalF0, double fs, long fftl);
// The same shape for the ERB method: fftl values around the peak, the tail
// level removed, summing to 1 before the cut.
qvDVector saGetWarpedAnalysisWindowERB2(qvFFTRec *rec, double nominalF0, double fs, long fftl);

// Powers (10^(dB / 10)) of the points at ratio times their frequencies, with
// the first and last values held to 0 Hz and ratio fs / 2, interpolated
// linearly on the ERB-rate grid (erbGrid). Without points both ends take
// spectrum[0].
qvDVector saPeakEnvelopeOnERB(double f0Ratio, qvDVector spectrum, qvDVector freqs, qvDVector values, long count,
                              qvDVector erbGrid, double fs);
// The envelope (on the ERB grid, whose frequencies are gridHz) smoothed by
// smoother (smootherLength points) with mirrored ends, read on the output
// frequency axis, in dB (10 log10).
qvDVector saSmoothEnvelopeOnERB(qvFFTRec *rec, qvDVector envelope, qvDVector smoother, qvDVector gridHz,
                                qvDVector frequencyAxis, long smootherLength);
// Caps the dip envelope (dB, count bins from 0 to fs / 2) by the peak
// envelope plus 20 log10((s + 1 / ecrt) / (1 + 1 / ecrt)), s the logistic
// of 4 (f - 2.5 f0) / f0: a frame of periodicity level ecrt cannot look
// more aperiodic above its lowest harmonics than the level allows. Nothing
// changes unless 0 < ecrt < 1.
void saCorrectDPV(qvDVector peak, qvDVector dip, double f0, double ecrt, double fs, long count);

// FFT exponents of the two methods: qvNextPow2(2^ceil(log2(fs 6.7 / 40)))
// and the same with 1 added inside the ceiling.
long saGetFFTPow2AP4(double fs);
long saGetFFTPow2ERB2(double fs);

// ---- Entry points -----------------------------------------------------------
//
// x is the waveform, f0 its F0 track every f0ShiftMs (0 unvoiced); the
// result has bins values a frame (0 .. fs / 2), frames every apShiftMs, in
// dB. Progress type 4: 0, 5 before the frames, 5 + 93 parts over the frames,
// 100. Null with a warning for an empty waveform or F0 track, a shift or rate
// that is not positive, fewer than 2 bins, or an FFT record that cannot be
// made; null on cancel.

// The oldest method: each frame's neighbourhood warped to the nominal F0
// along the frame's F0 and F0 slope (a frame of an F0 F below it measures
// only the band up to F / nominal F0 times half the rate, and is 0 dB
// above); frames run while the time is below the signal's length and the
// F0 track lasts.
qvDMatrix xvelmorinAperiodicPart4(qvDVector x, qvDVector f0, double fullScale, double f0ShiftMs, double apShiftMs,
                                  double fs, long bins, qvVelmorinCallbackFunc cb, void *ud);
// The ERB method: the whole signal warped once to the nominal F0, the
// envelopes smoothed on the ERB-rate scale, the dip envelope bounded by the
// periodicity level (may be null), values mapped into [-60, 0] dB.
qvDMatrix xvelmorinAperiodicPartERB2(qvDVector x, qvDVector f0, qvDVector periodicityLevel, double fullScale,
                                     double f0ShiftMs, double apShiftMs, double fs, long bins,
                                     qvVelmorinCallbackFunc cb, void *ud);

namespace velmorin::razaraAperiodicity {

// The methods with their settings (the entry points above are these with
// their arguments): a new matrix, which the caller frees, or null.
qvDMatrix part4(qvDVector x, qvDVector f0, const RazaraAperiodicitySettings &settings, qvVelmorinCallbackFunc cb,
                void *ud);
qvDMatrix erb2(qvDVector x, qvDVector f0, qvDVector periodicityLevel, const RazaraAperiodicitySettings &settings,
               qvVelmorinCallbackFunc cb, void *ud);

// The frequency (Hz) of an ERB rate as the ERB method's grid has it: the
// inverse of saFreqToERB with its constants rounded, (10^(0.0467 e) - 1)
// 228.8.
double erbGridFrequency(double erbRate);
// The ERB method's aperiodicity (dB) of a dip-minus-peak difference d (dB):
// the amplitude ratio 10^(d / 20), scaled by 1.6 less 0.0015, held to
// [0.001, 1].
double erbAperiodicityDB(double dipMinusPeakDB);

} // namespace velmorin::razaraAperiodicity

#endif
