#ifndef VELMORIN_FINITE_RESULT_H
#define VELMORIN_FINITE_RESULT_H

// A computation whose result holds a value that is not a finite number has
// failed: every program refuses a parameter file of it, and a wave made of
// it is silence or noise. The tool's stages and the engine API's
// computations judge each result the engine hands them here, so that none
// of them reports success over such values.
#include "velmorin/core/velmorinChunkValues.h"

namespace velmorin {

// finite, or false after the warning
//   "velmorin: the WHAT holds a value that is not a finite number".
bool finiteOrReported(bool finite, const char *what);

// Whether every value of the result (a vector, a matrix of doubles or
// floats, or a set such as the F0 information) is a finite number; false
// after that warning. A null result has no values: its absence is a
// failure the caller tells.
template <class Result>
bool finiteResult(Result result, const char *what)
{
    return finiteOrReported(finiteValues(result), what);
}
inline bool finiteResult(qvDVectors result, const char *what)
{
    return finiteOrReported(finiteSets(&result, 1), what);
}

} // namespace velmorin

#endif
