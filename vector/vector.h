#ifndef QV_VECTOR_H
#define QV_VECTOR_H

// The vector core: typed vectors of double, float, long and short elements
// with an optional imaginary part, their allocation, filling, copying,
// constructors and type conversions.
//
// Every function exists for the four element types; the names begin with the
// type's letter (dv, fv, lv, sv; allocating functions with x: xdvalloc,
// xfvalloc, ...). In the vector library the destination comes first and the
// source second; offsets and counts are long.

#include "vector/valloc.h"
#include "vector/vconstruct.h"
#include "vector/vcopy.h"
#include "vector/vfill.h"
#include "vector/vplugin.h"
#include "vector/vlock.h"
#include "vector/vtypes.h"

#endif
