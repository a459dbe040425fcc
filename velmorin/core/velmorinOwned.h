#ifndef VELMORIN_OWNED_H
#define VELMORIN_OWNED_H

// Owning handles of the library's records for the engine's sources and the
// tool, under the engine's names: the record is freed with its free
// function when the handle goes, on every path. The handles are the
// layers' own (vector/vowned.h, matrix/mowned.h, signal/owned.h).
#include "matrix/matrix.h"
#include "matrix/mowned.h"
#include "signal/fft.h"
#include "signal/owned.h"
#include "vector/vector.h"
#include "vector/vowned.h"

namespace velmorin {

using OwnedVector = qv::OwnedDVector;
using OwnedLongVector = qv::OwnedLVector;
using OwnedVectors = qv::OwnedDVectors;
using OwnedMatrix = qv::OwnedDMatrix;
using OwnedFFT = qv::OwnedFFT;

// New vectors of n zeros, real or complex; null when memory runs short.
inline qvDVector zeros(long n)
{
    return qv::zeros(n);
}

inline qvDVector complexZeros(long n)
{
    return qv::zeros(n, true);
}

} // namespace velmorin

#endif
