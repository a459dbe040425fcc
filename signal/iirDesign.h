#ifndef QV_IIR_DESIGN_H
#define QV_IIR_DESIGN_H

// Butterworth and Chebyshev type I low-pass and high-pass filters of order 2
// to 16: analog prototype poles, a frequency transformation, and the bilinear
// transform pre-warped to the cutoff. Cutoffs are normalised to the Nyquist
// frequency (1 is half the sampling rate); hp_flag not 0 asks for a
// high-pass; rp is the pass-band ripple in dB. Designs answer a set of two
// vectors, the numerator b (vector[0]) and the denominator a (vector[1]),
// order + 1 coefficients each with a[0] = 1 (xdvsfree).

#include "signal/fftRecord.h"
#include "vector/vtypes.h"

// Complex vectors of the n poles of the analog prototypes (cutoff 1); the
// Chebyshev prototype's gain goes to gain when it is given.
qvDVector xdvbutterap(long n);
qvDVector xdvcheb1ap(long n, double rp, double *gain);
// Moves prototype poles to the cutoff (and, for a high-pass, through
// s -> 1 / s) in place; answers the factor the prototype's gain takes.
double dvsfreqtrans(qvDVector poles, long n, double cutoff, long hp_flag);
// The digital filter of the transformed poles and gain; null for null poles.
qvDVectors xdvsbilinear(qvDVector poles, double gain, double cutoff, long hp_flag);
// Null, after the message "2 <= Order <= 16", for other orders.
qvDVectors xdvsbutter(long n, double cutoff, long hp_flag);
qvDVectors xdvscheby1(long n, double rp, double cutoff, long hp_flag);
// The Butterworth filter as a cascade of second-order sections (a
// first-order one last for an odd order): a set of 2 ceil(n / 2) vectors,
// each section's b then its a (a[0] = 1), the filter's gain in the first
// section's b; run them with xdvfiltersections. The direct form's
// coefficients lose the response of a filter whose poles crowd at z = 1 (a
// high order at a low cutoff, such as order 6 below 1e-3, which they turn
// unstable); the sections keep it. Null, after "2 <= Order <= 16", for
// other orders.
qvDVectors xdvsbuttersections(long n, double cutoff, long hp_flag);

// The response B / A at the N = 2^qvNextPow2(n) points e^(2 pi i k / N) of
// the whole circle (n <= 0: twice the longer vector's length); b or a may
// be null (1 then). Null when both are null or no transform can be made.
qvDVector xdvfreqz(qvDVector b, qvDVector a, long n);
qvDVector xdvfreqzex(qvFFTRec *rec, qvDVector b, qvDVector a);

#endif
