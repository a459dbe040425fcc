#ifndef QV_VMATH_H
#define QV_VMATH_H

// Vector math: scalar helpers (complex exponentials and logarithms, decibels,
// random numbers, greatest common divisor) and the reductions of vectors.

#include "vector/scalarmath.h"
#include "vector/vreduce.h"

#endif
