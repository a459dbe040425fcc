#ifndef VELMORIN_INPUT_CHECKS_H
#define VELMORIN_INPUT_CHECKS_H

// The checks the aperiodicity family's entries make on what a caller hands
// them before they read or size anything by it.
#include <cmath>

#include "matrix/matrix.h"
#include "vector/vector.h"

namespace velmorin::aperiodicity {

inline bool positiveFinite(double v)
{
    return std::isfinite(v) && v > 0.0;
}

inline bool nonEmpty(qvDVector v)
{
    return v != nullptr && v->length > 0;
}

// Residual matrices of `frames` rows or more and the same `bands` columns
// or more each.
inline bool residualsHold(qvDMatrix direct, qvDMatrix stretched, long frames, long bands)
{
    return direct != nullptr && stretched != nullptr && direct->row >= frames && stretched->row >= frames &&
           direct->col >= bands && stretched->col >= bands;
}

} // namespace velmorin::aperiodicity

#endif
