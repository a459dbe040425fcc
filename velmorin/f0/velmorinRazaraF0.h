#ifndef VELMORIN_RAZARA_F0_H
#define VELMORIN_RAZARA_F0_H

// First-generation (Halvo) F0 extraction: a bank of analytic wavelets
// turned into per-frame candidates (the fixed points where a channel's
// instantaneous frequency meets its own centre frequency), two power
// contours, a tracker that links the candidates into one contour, and a
// refinement from the instantaneous frequencies of the first harmonics.
//
// The result of an extraction is a qvDVectors of two vectors over the
// frames (frame k at k shiftm ms): 0 the F0 in Hz, from f0floor to f0ceil
// (0 unvoiced, and so is a frame whose refined F0 lies outside them; one
// just past a bound is held to it, limits::f0HeldWithin), 1 the
// refinement's reliability (1 in unvoiced frames) or, with the F0-flag
// option, the 0/1 flags of getf0var.
//
// Progress: the kernels share the caller's running percentage and cancel
// flag through pointers, report as type 1 through the callback (which may
// be null) and, when not cancelled and a callback is present, add their
// budget to the running percentage: candidates up to 45, power contours 3,
// tracking 3, refinement 48; the entry point reports 0 first and 100 last.
// A false answer sets the cancel flag and the kernel returns null, freeing
// what it made. The kernels keep no state between calls.
#include <atomic>

#include "matrix/matrix.h"
#include "signal/fft.h"
#include "vector/vector.h"
#include "velmorin/f0/velmorinRazaraF0Settings.h"
#include "velmorin/velmorinEngine.h"

// ---- Numeric support --------------------------------------------------------

// p = y^k exp(-pi y^2) (sin(pi y + 1e-4) / (pi y + 1e-4))^2 with y = x + 1e-7.
qvDVector zGcBs(qvDVector x, double k);
// The normalisation pair (c1, c2) of the relative noise level for a frame
// length f (ms), times weight; a new array of two doubles (_xqvFree).
double *znrmlcf2(double f, double weight);
// 1 where max(irms, 1e-5)^2 > 0.99 or f0raw is 0, else 0 (length(irms)).
qvDVector getf0var(qvDVector f0raw, qvDVector irms);

// ---- Kernels ----------------------------------------------------------------

// Complex wavelet analysis: nvc rows (channel ii around mlt f0floor
// 2^(ii / nvo) Hz) by length(x) columns; null when cancelled.
qvDMatrix xvzMultAnalytFineCSPB(qvFFTRec *fftrec, qvDVector x, double fs, double f0floor, long nvc, long nvo, double mu,
                                double mlt, qvVelmorinCallbackFunc call_func, void *user_data, int *current_percent,
                                qvBool *cancel_flag);

// Power contours on the frame grid: 0 the smoothed power of the signal
// high-passed at 70 Hz, 1 that of what a band-pass up to 3000 Hz removes
// from it; null when cancelled.
qvDVectors plotcpower(qvFFTRec *fftrec, qvDVector x, double fs, double shiftm, qvVelmorinCallbackFunc call_func,
                      void *user_data, int *current_percent, qvBool *cancel_flag);

// Links the candidates (f0infomat: F0, squared noise level and, with
// allparam_flag, two values passed through) into one contour: 0 the F0
// (0 where none was taken), 1 the taken noise level (1 where none), and with
// allparam_flag 2 and 3 the passed values (1 and 0 where none); null when
// cancelled.
qvDVectors f0track5(qvDMatrices f0infomat, qvDVectors pwinfo, double shiftm, qvBool allparam_flag,
                    qvVelmorinCallbackFunc call_func, void *user_data, int *current_percent, qvBool *cancel_flag);

// Re-estimates f0raw (frames nl .. nu, 1-based; all when nl nu < 0) from the
// instantaneous frequencies of nhmx harmonics of x at fs: 0 the refined F0
// (0 where f0raw is not above 0), and with allparam_flag 1 the reliability;
// null when cancelled or when the window cannot be resampled.
qvDVectors refineF06(qvFFTRec *fftrec, qvDVector x, double fs, qvDVector f0raw, long fftl, double eta, long nhmx,
                     double shiftm, long nl, long nu, qvBool allparam_flag, qvVelmorinCallbackFunc call_func,
                     void *user_data, int *current_percent, qvBool *cancel_flag);

// The candidate matrices of x: 0 F0 (Hz), 1 relative noise level, and with
// allparam_flag 2 the frequency slope (Hz/s), 3 the amplitude and 4 (one
// row) the index of each frame's last fixed point; np rows (the most fixed
// points of any frame, at least 1) by frames. Empty slots hold 1e6 / 2 pi Hz
// and 1e8 (1e8 and 1e9 in 2 and 3). nc (1 to 3) harmonic analyses are
// combined; smp 0 leaves the noise map unsmoothed. Null when cancelled or
// for a signal whose analysis has fewer than two columns.
qvDMatrices fixpF0VexMltpBG4(qvFFTRec *fftrec, qvDVector x, double fs, double f0floor, long nvc, long nvo, double mu,
                             double shiftm, double smp, double minm, double pc, long nc, qvBool allparam_flag,
                             qvVelmorinCallbackFunc call_func, void *user_data, int *current_percent,
                             qvBool *cancel_flag);

// The noise map smoothed channel by channel with Gaussian windows that
// follow the channel's period down to minm ms; a new matrix of the map's
// size (also when cancelled: the caller discards it).
qvDMatrix zsmoothmapB(qvFFTRec *fftrec, qvDMatrix map, double fs, double f0floor, long nvo, double mu, double mlim,
                      double lambda, qvVelmorinCallbackFunc call_func, void *user_data, int *current_percent,
                      qvBool *cancel_flag);

// ---- Entry point and utilities ------------------------------------------------

// The extraction of x at fs with amplitude scale `scale` (see
// HalvoF0Settings). Null, with a warning, for an empty signal, an empty or
// inverted F0 range, a frame shift, FFT length or sampling frequency of 0 or
// less, or fs below 6 f0ceil; null also when cancelled.
qvDVectors xvelmorinHalvo(qvDVector x, double scale, double f0floor, double f0ceil, double shiftm, double fs, long fftl,
                          qvBool f0var_flag, qvBool allparam_flag, qvVelmorinCallbackFunc call_func, void *user_data);

// F0 at xi between (x1, x1_f0) and (x2, x2_f0); an F0 outside the limits
// counts as 0. The nearer F0 when either is 0 or use_nearer is 1; an
// interpolated value outside the limits gives 0.
double vzGetInterpF0(double x1, double x1_f0, double x2, double x2_f0, double xi, double lower_f0, double upper_f0,
                     int use_nearer);
// F0 at pos over the times `points` (from points_offset) and the F0s of
// f0list (from f0list_offset); without two points, f0list[f0list_offset -
// points_offset].
double vzGetInterpF0FromVector(qvDVector points, long points_offset, qvDVector f0list, long f0list_offset, double pos,
                               double lower_f0, double upper_f0, int use_nearer);

// The frame that F0 debug output shows (set by the F0 frame loops).
extern std::atomic<long> vz_current_frame;
void vzSetCurrentFrame(long frame);

namespace velmorin::halvo {

// The extraction with its settings (xvelmorinHalvo is this with the
// remaining settings at their defaults).
qvDVectors extractF0(qvDVector x, const HalvoF0Settings &settings, qvVelmorinCallbackFunc callback, void *userData);

// Whether the extraction at fs takes the F0 ceiling f0ceil (Hz): its
// refinement decimates the signal by floor(fs / (6 f0ceil)), which must be
// 1 or more.
bool takesF0Ceiling(double fs, double f0ceil);
// The highest whole F0 ceiling (Hz) that the extraction takes at fs, at
// most the engines' highest F0 (limits::highestF0); 0 when none does.
long highestF0Ceiling(double fs);

} // namespace velmorin::halvo

#endif
