#ifndef QV_VOPERATE_H
#define QV_VOPERATE_H

// Element-wise operators on vectors, selected by operator strings ("+", "-",
// "*", "/", "^", reversed by a leading "!"): with a second vector, a real
// scalar, a linear ramp or a complex scalar as the operand; comparisons with
// a scalar; their allocating variants; and an expression evaluator over
// double vectors.

#include "vector/vcplxoper.h"
#include "vector/veval.h"
#include "vector/vector.h"
#include "vector/voper.h"
#include "vector/vscoper.h"
#include "vector/vxoper.h"

#endif
