#ifndef VELMORIN_UNIFORM_INTERP_H
#define VELMORIN_UNIFORM_INTERP_H

// Linear interpolation of curves sampled on an equally spaced grid
// (frequency axes, cumulative spectra). Only the first two grid values are
// read to find the spacing, so the grid must really be uniform.
#include "vector/vector.h"

namespace velmorin {

// yi[n] = y interpolated at xi[n], n < count. Each abscissa is clamped into
// [grid[0], grid[gridLength - 1]]; with p = (value - grid[0]) / spacing,
// k = floor(p), r = p - k: y[k] + r * (y[k + 1] - y[k]), the difference taken
// as 0 where k + 1 is not below yLength. A grid of one point gives y[0].
void interpolateUniform(const double *grid, long gridLength, const double *y, long yLength, const double *xi,
                        double *yi, long count);

} // namespace velmorin

// The same on vectors from the given offsets: the grid runs from xoffset to
// the end of x, the ordinates from yoffset to the end of y, and as many
// points are interpolated as both xi and yi hold from their offsets. 0 for a
// null or empty grid or ordinate vector, or an offset outside its vector.
qvBool dvinterp1Hoffset(qvDVector x, long xoffset, qvDVector y, long yoffset, qvDVector xi, long xioffset, qvDVector yi,
                        long yioffset);
qvBool dvinterp1H(qvDVector x, qvDVector y, qvDVector xi, qvDVector yi);
// A new vector of length(xi) values with x's vector plug-in; null on failure.
qvDVector xdvinterp1H(qvDVector x, qvDVector y, qvDVector xi);

#endif
