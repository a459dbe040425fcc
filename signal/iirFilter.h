#ifndef QV_IIR_FILTER_H
#define QV_IIR_FILTER_H

// Filtering by a rational transfer function
//   H(z) = (b[0] + b[1] z^-1 + ... ) / (a[0] + a[1] z^-1 + ... ),
// b and a real or complex vectors, in transposed direct form II, sample by
// sample. The state z holds max(nb, na) - 1 values (z[0] is added to the
// next output; values beyond stay 0); a state shorter than that makes the
// real step answer 0 and the complex step leave its sample alone. The
// filtering steps expect a[0] = 1.

#include "vector/vtypes.h"

// One real sample; 0, z untouched, when nz < max(nb, na) - 1.
double filter1core(const double *b, long nb, const double *a, long na, double *z, long nz, double x);
// filter1core on the vectors' real parts; 0 for a null vector.
double dvfilter1(qvDVector b, qvDVector a, qvDVector z, double x);
// One complex sample in place; a coefficient vector without an imaginary
// part is real. Nothing happens for a null argument, a state without an
// imaginary part or a short state.
void dvfilter1cplx(qvDVector b, qvDVector a, qvDVector z, double *re, double *im);

// Filters x from the state zi, which then holds the final state: in complex
// arithmetic when cplx, else on real parts (0 everywhere for a null b or
// zi). When a[0] (its real part) is not 1, b and a are first divided by it
// (the caller's vectors), after the warning "normalize filter-coefficient".
qvDVector _xdvfilter(qvDVector b, qvDVector a, qvDVector zi, qvDVector x, qvBool cplx);
// From a zero state; complex when b, a or x is.
qvDVector xdvfilter(qvDVector b, qvDVector a, qvDVector x);
// From the caller's state zi, which holds the final state afterwards.
qvDVector xdvfilterex(qvDVector b, qvDVector a, qvDVector zi, qvDVector x);
// x (its real part) through a cascade of real sections (b
// and a of each in turn, as xdvsbuttersections gives them, each a with
// a[0] = 1: it is not divided out), each from a zero state; null for a null
// or odd set, or a section without coefficients.
qvDVector xdvfiltersections(qvDVectors sections, qvDVector x);
// A zero state of max(nb, na) - 1 values.
qvDVector xdvfilterzi(qvDVector b, qvDVector a);
// The state after an infinitely long unit step (complex when b or a is);
// null when the filter has a pole at z = 1 (no steady state).
qvDVector xdvfiltfiltzi(qvDVector b, qvDVector a);

// Zero-phase filtering: x extended at both ends by 3 (max(nb, na) - 1)
// samples reflected through its end values, filtered forward and then
// backward, and cut back to x's length. With use_zi each pass starts from
// the steady state for its first sample, else from zeros. Expects a[0] = 1.
qvDVector xdvfiltfilt(qvDVector b, qvDVector a, qvDVector x);
qvDVector xdvfiltfiltex(qvDVector b, qvDVector a, qvDVector x, qvBool use_zi);

#endif
