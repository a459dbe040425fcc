#ifndef QV_MLEVEL_H
#define QV_MLEVEL_H

#include "vector/vector.h"

// The level of a signal before it is written as integer samples: its largest
// magnitude, scaling to a peak, and limiting with a warning.

// The larger of the magnitudes of the largest and the smallest element.
double dvabsmax(qvDVector x);
// Scales x so that its largest magnitude becomes peak (nothing for a
// silent x); answers the former largest magnitude.
double dvscaleabsmax(qvDVector x, double peak);
// Scales x down to limit when its largest magnitude exceeds limit, after
// the warnings "power is too big: A" and "execute normalization"; answers
// the former largest magnitude.
double dvlimitabsmax(qvDVector x, double limit);

// The same for float vectors, in float arithmetic.
float fvabsmax(qvFVector x);
float fvscaleabsmax(qvFVector x, float peak);
float fvlimitabsmax(qvFVector x, float limit);

#endif
