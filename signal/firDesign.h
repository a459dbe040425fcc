#ifndef QV_FIR_DESIGN_H
#define QV_FIR_DESIGN_H

// Linear-phase FIR filters by the window method: the ideal (sinc) response of
// a low-pass, high-pass, band-pass or band-stop filter times a window.
//
// Frequencies are normalised to the Nyquist frequency (1 is half the
// sampling rate). Tap i of an N-tap filter sits at m = i - (N - 1) / 2 from
// the centre; the ideal low-pass of cutoff fc is sin(pi fc m) / (pi m), fc at
// m = 0. High-pass and band-stop filters add 1 at the tap (N - 1) / 2
// (integer division), so they want an odd number of taps.

#include "vector/vtypes.h"

// sin(x) / x (1 at 0) and sin(x) a / x (a at 0).
double sinc(double x);
double sincex(double x, double a);
float sincf(float x);
float sincexf(float x, float a);

// In place on a window: the window is multiplied by the ideal response. The
// low-pass cutoff is clamped to [0, 1] (NaN counts as 0). The band forms
// answer 0, after a warning, when f1 or f2 lies outside [0, 1] or f1 > f2.
void dvfir1lp(qvDVector w, double cutoff);
void dvfir1hp(qvDVector w, double cutoff);
qvBool dvfir1bp(qvDVector w, double f1, double f2);
qvBool dvfir1bs(qvDVector w, double f1, double f2);

// Hamming-windowed designs of order + 1 taps (high-pass and band-stop: order
// + 1 rounded up to odd); null for a negative order or invalid band edges.
qvDVector xdvfir1(long order, double cutoff);
qvDVector xdvfir1hp(long order, double cutoff);
qvDVector xdvfir1bp(long order, double f1, double f2);
qvDVector xdvfir1bs(long order, double f1, double f2);

// Designs on a copy of the caller's window; null for a null window or
// invalid band edges.
qvDVector xdvfir1lpwin(qvDVector window, double cutoff);
qvDVector xdvfir1hpwin(qvDVector window, double cutoff);
qvDVector xdvfir1bpwin(qvDVector window, double f1, double f2);
qvDVector xdvfir1bswin(qvDVector window, double f1, double f2);

// Kaiser-windowed designs: the window's beta and length (made odd) follow
// from the stop-band attenuation `sidelobe` (dB) and the transition width.
// A negative hp_cutoff gives a low-pass at lp_cutoff; a negative lp_cutoff a
// high-pass at hp_cutoff; both a band-pass from hp_cutoff to lp_cutoff, or
// with bandstop a band-stop from lp_cutoff to hp_cutoff. Every tap is
// multiplied by gain. Null when the window would have one tap or none.
qvDVector xdvbandpass(double hp_cutoff, double lp_cutoff, double sidelobe, double transition, double gain,
                      qvBool bandstop);
qvDVector xdvlowpass(double lp_cutoff, double sidelobe, double transition, double gain);
qvDVector xdvhighpass(double hp_cutoff, double sidelobe, double transition, double gain);
qvDVector xdvbandpassfilter(double f_low, double f_high, double sidelobe, double transition, double gain);
qvDVector xdvbandstopfilter(double f_low, double f_high, double sidelobe, double transition, double gain);

#endif
