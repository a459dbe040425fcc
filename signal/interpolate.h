#ifndef QV_INTERPOLATE_H
#define QV_INTERPOLATE_H

// Tabulated functions read at new abscissae, and sample-rate changes by
// integer factors.
//
// Tables are an abscissa vector x in increasing order and an ordinate vector
// y; min(x length, y length) points are used, and only real parts are read.
// Queries outside the table extend its first or last interval. The dv forms
// write the first min(xi length, yi length) results into yi; the xdv forms
// make yi (xi length) and the caller frees it. A table of fewer than two
// points is refused: a warning, 0 or null.

#include "vector/vtypes.h"

// Bisection for the interval of v in values[lo .. hi] (increasing): on return
// values[k] .. values[k + 1] brackets v (k is the match when v is a value),
// len the length of the last interval searched.
void binarysearch(const double *values, int lo, int hi, double v, int *len, int *k);

qvBool dvinterp1l(qvDVector x, qvDVector y, qvDVector xi, qvDVector yi);
qvBool dvinterp1n(qvDVector x, qvDVector y, qvDVector xi, qvDVector yi);
qvDVector xdvinterp1l(qvDVector x, qvDVector y, qvDVector xi);
qvDVector xdvinterp1n(qvDVector x, qvDVector y, qvDVector xi);

// r x length elements: y[i r] = x[i], the others 0.
qvDVector xdvupsample(qvDVector x, long r);
// y[i] = x[offset + i r] (0 outside x); length <= 0 means (x length -
// offset) / r. Null for r < 1.
qvDVector xdvdownsample(qvDVector x, long r, long offset, long length);
// Band-limited upsampling by r: zeros inserted, then a Hamming-windowed
// low-pass of 2 r q + 1 taps and the given cutoff (relative to the new
// Nyquist frequency), amplitude and delay restored so that out[i r] lies at
// x[i]. Null for r < 1, q < 0 or when no FFT record can be made.
qvDVector xdvinterpex(qvDVector x, long r, long q, double cutoff);
// xdvinterpex (x, r, 4, 1 / r): the cutoff keeps the images of every ratio
// out.
qvDVector xdvinterp(qvDVector x, long r);

#endif
