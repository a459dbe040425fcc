#ifndef VELMORIN_RAZARA_F0_WORK_H
#define VELMORIN_RAZARA_F0_WORK_H

// Pieces the first-generation F0 kernels share: the frame grid, short
// direct filters, unit-sum Hann windows, decimation and the shared progress
// of a chain.
#include <vector>

#include "matrix/matrix.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinProgress.h"

namespace velmorin::halvo {

// The frame positions on a grid of `count` points at `step` points per
// frame: 0, then qvRound(k step) for k = 1, 2, ... while k step < count - 1,
// each taken only when it exceeds the last one.
std::vector<long> frameColumns(double step, long count);

// y[i] = sum over k <= i of h[k] x[i - k], for i < n (the first n points of
// the linear convolution): the short smoothers, where a transform costs
// more than the sum.
void filterDirect(const std::vector<double> &h, const double *x, long n, double *y);

// The caller's record when it has 2^order points, else a new one held by
// own; null when none can be made.
qvFFTRec *recordOfOrder(qvFFTRec *given, int order, OwnedFFT &own);

// 0.5 - 0.5 cos(2 pi (k + 1) / (n + 1)) for k < n, divided by its sum.
std::vector<double> unitHann(long n);

// x decimated by r through the default low-pass (in stages for a large
// factor); null, with a warning, when the decimator cannot make its filter
// (a large prime factor).
OwnedVector decimated(qvDVector x, long r);

// The refinement's pieces with traps of their own.
//
// The points of a window stretched by `step`: steps are added to a running
// sum from 0 until it exceeds 1, and counted.
long stretchedPointCount(double step);
// The relative noise level of every bin (row) and frame (column) from the
// instantaneous angular frequencies pif and their change over one sample
// dpif, written over dpif; the normalisation of the time slope is a running
// product over the rows. Answers the largest level (at least 0).
double relativeNoiseLevel(qvDMatrix pif, qvDMatrix dpif, double fs, long fftl, double shiftm);
// Each row smoothed over time in place, across 2 w + 1 frames: the
// reciprocal of a Hann smoothing of the reciprocal of a squared-Hann
// smoothing, read from 2 w - 1 on. Reports up to 13 above the running
// percentage; false when cancelled.
bool smoothNoiseLevel(qvDMatrix mmp, double maxmmp, long w, SharedProgress &progress);

inline SharedProgress sharedProgress(qvVelmorinCallbackFunc callback, void *userData, int *percent, qvBool *cancel)
{
    return SharedProgress(callback, ProgressKind::f0, userData, percent, cancel);
}

} // namespace velmorin::halvo

#endif
