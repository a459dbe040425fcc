#ifndef VELMORIN_RAZARA_BODY_H
#define VELMORIN_RAZARA_BODY_H

// First-generation spectrogram analysis: pitch-adaptive windows, smoothing
// along frequency with an optimum kernel and along time, shaping of the
// unvoiced parts and a cepstral reshaping, driven frame by frame; and two
// helpers that interpolate a spectrum in time. Functions whose names begin
// with x return new objects (xdvfree, xdmfree); null on a missing or
// malformed argument.
#include "matrix/matrix.h"
#include "signal/fft.h"
#include "velmorin/spectrogram/velmorinRazaraSpectrogramSettings.h"
#include "velmorin/velmorinEngine.h"

// length samples of sig from offset (zeros outside the signal), less their
// mean.
qvDVector xsbCutSignal(qvDVector sig, long offset, long length);
// |FFT(cx wxe)|^pc over the record's length, in full FFT order (cx and wxe
// as long as each other, at most the record's length).
qvDVector xsbGetPowerSpectrum(qvFFTRec *fftrec, qvDVector cx, qvDVector wxe, double pc);
// Over the shorter length s = pws + pwd, answered as s when pc is exactly 2,
// else as sqrt(s)^pc.
qvDVector xsbGetDoublePowerSpectrum(qvDVector pws, qvDVector pwd, double pc);
// The pitch-adaptive Gaussian exp(-pi (i / t0 / max(1, coef))^2) at the
// positions i = -floor(framel / 2) + 1 .. framel - floor(framel / 2), scaled
// to unit energy.
qvDVector xsbGetSingleWindow(double t0, double coef, long framel);
// Its complementary window coef wxs(i) sin(pi i / t0), 0 at multiples of t0.
qvDVector xsbGetDoubleWindow(qvDVector wxs, double t0, double coef, long framel);
// v <- (4 v + 1.4 ln(2 cosh(4 v / 1.4))) / 8 in place: close to v for large
// positive values and to 0 for large negative ones.
void sbHalfRectifySpectrum(qvDVector spw);
// The weight of the complementary window: a not-a-knot spline through
// eta = 1.0 .. 1.6 (step 0.1) -> 1.03, 0.83, 0.67, 0.54, 0.43, 0.343,
// 0.2695. NaN when the spline cannot be made.
double sbOptimumBlending(double eta);
// The four coefficients (centre and three neighbours) of the kernel that
// undoes the blur of a triangle by the window's Gaussian raised to pc; 0, 1,
// 0, 0 when the least-squares system is singular.
qvDVector xsbOptimumSmoothing(double eta, double pc);
// pw (full FFT order, fftl values) smoothed along frequency by the kernel of
// the F0 period t0 (samples): the triangle-smoothed spectrum spw (liftered
// by lft when given) times the half-rectified, ovc-smoothed ratio pw / spw.
qvDVector xsbSmoothFrequencyC03ma(qvFFTRec *fftrec, qvDVector pw, qvDVector ovc, qvDVector lft, double t0, long fftl);
// Rows n2sgram_offset .. of the matrix averaged in place over the frames
// within 1.1 pitch periods (cumulative phase of f0l from frame_offset, shift
// shiftm ms) whose F0 differs by less than 25 %. Each neighbour j weighs
// max(0, 1 - |phase distance|) times the F0 of frame j + 1 (the last frame
// reads its own). At most frame_count rows (fewer when the matrix or the
// track ends first); answers the number of rows replaced, -1 for malformed
// arguments.
long sbSmoothTimeC03(qvDMatrix n2sgram, long n2sgram_offset, qvDVector f0l, long frame_offset, long frame_count,
                     double lowestf0, double shiftm);
// A Hanning of round(fs / 1000) points convolved with exp(-1400 i / fs),
// i = 0 .. 2 ncw.
qvDVector xsbGetHanningExpWindow(double fs, long ncw);
// The power of x smoothed by w (its delay, w's centre of mass, removed),
// sampled at round(j shiftl), j < len, and scaled to sum to ttlv (when the
// samples do not sum to 0).
qvDVector xsbGetSignalPower(qvFFTRec *fftrec, qvDVector x, qvDVector w, double ttlv, double shiftl, long ncw, long len);
// Per frame of sumvec the power the unvoiced shaping aims at: the power
// contour of xh2 (scaled to ttlv2) where the contour of xhh moves fast,
// sumvec where it is steady.
qvDVector xsbControlTimeConstUV(qvFFTRec *fftrec, qvDVector xh2, qvDVector xhh, qvDVector sumvec, double ttlv,
                                double ttlv2, double fs, double shiftm, long fftl, long ncw);
// Rows n2sgram_offset .. (at most frame_count, F0 from f0l[frame_offset ..])
// reshaped in place in the cepstral domain: quefrency k is raised by
// min(20, mag pb2(k) F0^2 + 1) (F0 0 in unvoiced frames, at 0 or below),
// the result half-rectified plus 0.1. With a callback, progress runs from
// *currentPercent to *currentPercent + 10 as type 16 and *currentPercent
// grows by 10; a false answer sets *cancelFlag and stops.
void velmorinReshapeSpectrogram(qvDMatrix n2sgram, long n2sgram_offset, qvDVector f0l, long frame_offset,
                                long frame_count, qvDVector ovc, double eta, double mag, double fs,
                                qvVelmorinCallbackFunc callback, void *userData, int *currentPercent,
                                qvBool *cancelFlag);
// 1 / (1 + exp(-(|i - fftl / 2| - fftl / 30) / 2)): near 1 at low quefrencies
// (both ends) and near 0 around fftl / 2.
qvDVector xsbGetSafeguardLifter(long fftl);
// Below half the F0 the spectrum (full FFT order) becomes the reflection of
// its part between half the F0 and the F0.
void sbMirrorLowSpectrum(qvDVector pw, double f0, double fs);

// The spectrum at time t between spectrum 1 at t1 and spectrum 2 at t2
// (length values): linear, or the nearer one with nearestFlag.
qvDVector xsbGetInterpSpectrum(double t1, qvDVector spec1, double t2, qvDVector spec2, long length, double t,
                               qvBool nearestFlag);
// The rows of sgram (row sgramOffset for time point pointsOffset)
// interpolated at pos on the time points.
qvDVector xsbGetInterpSpectrumFromSpecgram(qvDVector points, long pointsOffset, qvDMatrix sgram, long sgramOffset,
                                           double pos, qvBool nearestFlag);

// The first-generation spectrogram of the waveform along the F0 track (shift
// and frame length in ms): one row of amplitudes per frame, FFT length / 2 + 1
// values wide (sbGetC03maFFTLength). See velmorin::razara::bodyC03ma.
qvDMatrix xvelmorinBodyC03ma(qvDVector waveform, qvDVector f0, double eta, double pc, double mag, double amplitudeScale,
                             double shift, double frameLength, double fs, long fftl, qvBool fastFlag, qvBool lx1Flag,
                             qvVelmorinCallbackFunc callback, void *userData);
// The same with the Lx1 flag set.
qvDMatrix xvelmorinBodyC03maLx1(qvDVector waveform, qvDVector f0, double eta, double pc, double mag,
                                double amplitudeScale, double shift, double frameLength, double fs, long fftl,
                                qvBool fastFlag, qvVelmorinCallbackFunc callback, void *userData);
// The FFT length of that analysis: the smallest power of two (at least 2)
// covering a frame of round(frameLength fs / 1000) samples and fftl.
long sbGetC03maFFTLength(double frameLength, double fs, long fftl);

#endif
