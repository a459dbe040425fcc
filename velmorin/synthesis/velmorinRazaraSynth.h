#ifndef VELMORIN_RAZARA_SYNTH_H
#define VELMORIN_RAZARA_SYNTH_H

// First-generation synthesis: the per-pulse kernels of the graded-excitation
// synthesiser (cepstrum of a spectrogram row, its minimum- or zero-phase
// spectrum, the fractional pitch shift, the split into pulse and noise by
// the aperiodicity, and the windowed waves), the synthesiser itself, the
// non-uniform time map built from spectral movement, and an active-level
// normalisation.
//
// Spectra are complex vectors of fftl bins in natural FFT order; waves of
// fftl samples have their time origin at fftl/2. Aperiodicity is in dB
// (0 dB fully aperiodic) and is used as an amplitude ratio,
// b = 10^(ap / 20). Noise comes from the library's generator (qvSRand makes
// a run repeatable). Nothing here keeps state between calls.
#include "matrix/matrix.h"
#include "signal/fft.h"
#include "vector/vector.h"
#include "velmorin/synthesis/velmorinRazaraSynthSettings.h"
#include "velmorin/velmorinEngine.h"

// ---- Tables of one synthesis ------------------------------------------------

// The tables of one graded-excitation synthesis. The FFT record is
// borrowed; wnz and wpr are scratch, refilled for every voiced pulse.
typedef struct _VelmorinSynthInfo {
    qvFFTRec *fftrec;
    long fftl;
    double fs;
    double fconv;    // frequency-axis stretch
    double gdbw;     // group-delay smoothing bandwidth (Hz)
    double delsp;    // group-delay spread (ms) as given at creation
    double cornf;    // corner frequency of the group-delay weight (Hz)
    qvLVector idcv;  // frequency stretch table, fftl/2 + 1 entries
    qvDVector frphs; // fractional-pitch phase curve
    qvDVector adjd;  // phase-transition smoothing window
    qvDVector fgw;   // group-delay smoothing window (transform domain)
    qvDVector rho;   // group-delay weight, fftl/2 + 1 values
    qvDVector lft;   // cepstral lifter
    qvDVector ww;    // synthesis (output) window
    qvDVector wnz;   // noise weight per bin
    qvDVector wpr;   // pulse weight per bin
} VelmorinSynthInfo;

// fftl values: 0 at index 0, and pi (a tanh 7.5 - tanh 7.5a) with
// a = 2 (j - fftl/2) / fftl: about 2 pi j / fftl at low bins (a delay of one
// sample per unit of fraction), bent smoothly to 0 at fftl/2 and odd about
// it, so that the curve closes on itself at both ends.
qvDVector xssGetFractionalPitchPhase(long fftl);
// From the Hanning window h of fftl points: the lifter
// lft[i] = 1 / (1 + exp(60 (h[i] - 0.5))) (keeps low quefrencies) and the
// output window ww[i] = 1 / (1 + exp(-23 (h[i] - 0.3))). Either may be null.
void ssCreateSynthWindows(qvDVector lft, qvDVector ww, long fftl);

// Every table for the record's FFT length (the group-delay weight with a
// 300 Hz transition).
VelmorinSynthInfo *xssCreateSynthInfo(qvFFTRec *fftrec, double fconv, double gdbw, double delsp, double cornf,
                                      double fs);
// Rebuilds the stretch table, group-delay window or weight whose value
// changed, and keeps the new values (delsp only stored).
void ssUpdateSynthInfo(VelmorinSynthInfo *info, double fconv, double gdbw, double delsp, double cornf);
// Frees the tables and the record, not the FFT record.
void xssDestroySynthInfo(VelmorinSynthInfo *info);

// ---- Pulse spectrum ---------------------------------------------------------

// exp(-j fract frphs): a delay of fract samples.
qvDVector xssGetFractionalPitchFilter(qvDVector frphs, double fract, long fftl);
// spc times that filter, in place; fract exactly 0 changes nothing.
void ssGetFractionalPitchSpectrum(qvDVector spc, qvDVector frphs, double fract, long fftl);

// The real cepstrum of ln(bias + p), p the amplitudes spc[ftbl[k]] for
// k = 0 .. fftl/2 (times wlcut[k] when given), mirrored to fftl bins.
qvDVector xssExtractCepstrumTB06(qvFFTRec *fftrec, qvDVector spc, qvLVector ftbl, qvDVector wlcut, double bias,
                                 long fftl);
// exp(FFT(cep lft)) (times lcutw when given): the minimum-phase spectrum,
// or the zero-phase one with zp_flag 1. Without zp_flag cep is folded to its
// minimum-phase form in place.
qvDVector xssCepstrumToSpectrum(qvFFTRec *fftrec, qvDVector cep, qvDVector lft, qvDVector lcutw, long fftl,
                                qvBool zp_flag);
// The real part of the inverse transform, swapped by halves.
qvDVector xssSpectrumToWave(qvFFTRec *fftrec, qvDVector spc, long fftl);

// ---- Excitation: low-cut windows, aperiodicity weights, noise ---------------

// fftl values 1 / (1 + exp(-bandwidth_factor (f - cutoff_weight f0) / f0))
// at the bin frequencies f = i fs / fftl, mirrored about fftl/2.
qvDVector xssGetExpLowCutWindow(double f0, double cutoff_weight, double bandwidth_factor, double fs, long fftl);
// The amplitude response of a unit impulse less a unit-sum Hanning of two
// periods of nf0 samples: a low cut near fs / nf0.
qvDVector xssGetHanningLowCutWindow(qvFFTRec *fftrec, double nf0, long fftl);
// rx[i] times exp(-(i / fs) / ztc) sqrt(d), d = (2 / (f0 ztc)) /
// (1 - exp(-2 / (f0 ztc))): a decay of time constant ztc that keeps the mean
// power over one period 1 / f0.
void ssControlNoiseEnvelope(qvDVector rx, double f0, double ztc, double fs);
// Per bin i (source bin idcv[i], or i), b = 10^(ap[min(apLength - 1,
// round(source apff))] / 20): the noise weight wnz = min(b, 1) and the pulse
// weight wpr = sqrt(1 - wnz²), mirrored about fftl/2 (fftl = wnz length).
void ssAperiodicityToSpectrumWeight(const double *ap, long apLength, double apff, qvLVector idcv, qvDVector wnz,
                                    qvDVector wpr);
// spc times the spectrum of one period (round(fs / f0) samples) of
// zero-mean white noise, shaped by a 10 ms decay with
// control_noise_envelope 1, and weighted by wnz.
qvDVector xssExtractNoiseSpectrum(qvFFTRec *fftrec, qvDVector spc, qvDVector wnz, double f0, double fs,
                                  qvBool control_noise_envelope);
// One windowed pitch period: (pulse sqrt(fs / f0) + noise) ww, the pulse
// from spc epf wpr (spc is changed), the noise from
// xssExtractNoiseSpectrum. epf may be null.
qvDVector xssSpectrumToNoiseMixedWave(qvFFTRec *fftrec, qvDVector spc, qvDVector wpr, qvDVector wnz, qvDVector epf,
                                      qvDVector ww, double f0, double fs, qvBool control_noise_envelope);
// The wave of spc filtered by round(nf0) zero-mean white-noise samples,
// kept to the wave's length, times ww.
qvDVector xssSpectrumToUnvoicedWave(qvFFTRec *fftrec, qvDVector spc, qvDVector ww, double nf0);

// ---- Pitch ------------------------------------------------------------------

// The F0 of the pulse at output position idx in frame ii: when both this
// frame and the frame of the next pulse (at idx + fs / current_f0, through
// imap when given, clamped to [0, njj - 1]) are voiced, pconv times the F0
// halfway between them, or f0l[ii] when that one is unvoiced, either at
// least lowestF0 / pconv; otherwise current_f0.
double ssLookAheadF0Correction(qvDVector f0l, qvDVector imap, double ii, double idx, long njj, double current_f0,
                               double lowestF0, double pconv, double fs);

// ---- Entry points -----------------------------------------------------------

// The graded-excitation synthesiser. sgram is frames x (fftl/2 + 1)
// amplitudes with fftl a power of two; f0 in Hz (0 or below unvoiced); ap
// in dB, frames x any number of bins; imap (may be null) gives the input
// frame of every output sample. Frames are the fewer of F0 and
// spectrogram; frames past the aperiodicity's last row repeat it. Voiced
// frames get one pulse a period (an F0 of 50 Hz at the lowest), mixed with
// noise by the aperiodicity; unvoiced frames noise every millisecond.
// Progress (type 64): 0, 2, 5, 5..65 over the pulses, 65..95 over the
// noise, 100; a false answer cancels. Null, with a warning, for a format
// that is wrong, a factor, shift or rate that is not positive and finite, an
// FFT that cannot be made, and on cancel.
qvDVector xvelmorinSynthTB07ca(qvDMatrix sgram, qvDVector f0, qvDMatrix ap, qvDVector imap, double pconv, double fconv,
                               double sconv, double gdbw, double gdsd, double cornf, double delfrac, double shiftm,
                               double fs, qvBool frFlag, qvBool zpFlag, qvBool rpFlag, qvBool proportionalFlag,
                               qvBool lx1Flag, qvVelmorinCallbackFunc cb, void *ud);

namespace velmorin::synthesis {
// The graded-excitation synthesis with its settings (xvelmorinSynthTB07ca is
// this with its arguments): a new wave, which the caller frees, or null.
qvDVector synthesiseGraded(qvDMatrix sgram, qvDVector f0, qvDMatrix ap, qvDVector imap,
                           const RazaraSynthesisSettings &settings, qvVelmorinCallbackFunc cb, void *ud);
} // namespace velmorin::synthesis

// The spectral movement of every frame: the standard deviation over time of
// each dB bin in windows of `window` ms every `step` ms, averaged over the
// bins, interpolated onto the frame times. Null, with a message, when no
// window fits.
qvDVector xvelmorinSpectralMovementDB(qvDMatrix sgram, double shiftm, double window, double step);
// A map from output samples to input frames that stretches time sconv
// times overall, frames that move little more than frames that move much:
// frame j lasts exp(u / movement_j) frames. Null when no exponent u in
// [-4, 4] reaches the stretch, when a sum is not finite (a spectrogram that
// does not move) or the search does not settle.
qvDVector xvelmorinMakeImap(qvDMatrix sgram, double shiftm, double window, double step, double sconv, double fs);

// Scales wave in place so that its active level (the mean power of the
// blocks of `block` ms above 1/30 of the mean block power) lies 22 dB
// below 20 log10(level). False, with nothing changed, for an empty wave, a
// level that is not positive or a block shorter than one sample.
qvBool velmorinNormalizeActiveLevel(qvDVector wave, double block, double level, double fs);

#endif
