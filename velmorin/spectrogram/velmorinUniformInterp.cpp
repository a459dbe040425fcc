// Uniform-grid linear interpolation, shared by the spectrum kernels of both
// generations.
#include <algorithm>
#include <cmath>

#include "velmorin/spectrogram/velmorinUniformInterp.h"

namespace velmorin {

// Reads values off an evenly spaced curve by computing each position's cell from the first two
// grid values, with no search. The vector functions check their offsets, cut the count to what
// both xi and yi hold, and hand raw pointers to this loop. An empty grid or ordinate array leaves
// yi untouched.
void interpolateUniform(const double *grid, long gridLength, const double *y, long yLength, const double *xi,
                        double *yi, long count)
{
    if (gridLength < 1 || yLength < 1) return;
    if (gridLength == 1) {
        std::fill(yi, yi + count, y[0]);
        return;
    }
    const double x0 = grid[0];
    const double dx = grid[1] - x0;
    const double last = grid[gridLength - 1];
    const long lastIndex = std::min(gridLength, yLength) - 1;
    for (long n = 0; n < count; n++) {
        // Ordering the two ends lets a descending grid work too: for 10, 8, 6 and xi 7, dx is -2
        // and p is 1.5, halfway between y[1] and y[2].
        const double value = std::clamp(xi[n], std::min(x0, last), std::max(x0, last));
        const double p = (value - x0) / dx;
        // Held to the ordinates; a NaN abscissa takes the first (no integer
        // cast of a NaN).
        double base = std::floor(p);
        if (!(base >= 0.0)) base = 0.0;
        if (base > static_cast<double>(lastIndex)) base = static_cast<double>(lastIndex);
        const long k = static_cast<long>(base);
        const double r = p - static_cast<double>(k);
        // With fewer ordinates than grid points r can exceed 1, and the zero difference then holds
        // the last ordinate: three ordinates and p 3.5 give k 2, r 1.5 and y[2].
        const double difference = k + 1 < yLength ? y[k + 1] - y[k] : 0.0;
        yi[n] = y[k] + r * difference;
    }
}

} // namespace velmorin

namespace {

bool validRange(qvDVector v, long offset) { return v != nullptr && offset >= 0 && offset < v->length; }

} // namespace

qvBool dvinterp1Hoffset(qvDVector x, long xoffset, qvDVector y, long yoffset, qvDVector xi, long xioffset, qvDVector yi,
                        long yioffset)
{
    if (!validRange(x, xoffset) || !validRange(y, yoffset) || xi == nullptr || yi == nullptr || xioffset < 0 ||
        yioffset < 0)
        return QV_FALSE;
    const long count = std::min(xi->length - xioffset, yi->length - yioffset);
    // An offset at or past the end of xi or yi counts as success with nothing written.
    if (count <= 0) return QV_TRUE;
    velmorin::interpolateUniform(x->data + xoffset, x->length - xoffset, y->data + yoffset, y->length - yoffset,
                                 xi->data + xioffset, yi->data + yioffset, count);
    return QV_TRUE;
}

qvBool dvinterp1H(qvDVector x, qvDVector y, qvDVector xi, qvDVector yi)
{
    return dvinterp1Hoffset(x, 0, y, 0, xi, 0, yi, 0);
}

qvDVector xdvinterp1H(qvDVector x, qvDVector y, qvDVector xi)
{
    // Checked here because x->plugin and xi->length are read before dvinterp1H makes its own
    // checks.
    if (x == nullptr || y == nullptr || xi == nullptr) return nullptr;
    qvDVector yi = xdvallocul(x->plugin, xi->length, 0);
    if (!dvinterp1H(x, y, xi, yi)) {
        xdvfree(yi);
        return nullptr;
    }
    return yi;
}
