#ifndef QV_VMATH_H
#define QV_VMATH_H

// Vector math: scalar helpers (complex exponentials and logarithms, decibels,
// random numbers, greatest common divisor), element-wise functions of
// vectors, reductions, sorting and peak search, and their allocating forms;
// the element arithmetic of the four element types (wrapping integers).

#include "vector/scalarmath.h"
#include "vector/velementwise.h"
#include "vector/vmathalloc.h"
#include "vector/vopelement.h"
#include "vector/vreduce.h"

#endif
