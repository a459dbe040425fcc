#ifndef VELMORIN_RAZARA_F0_WORK_H
#define VELMORIN_RAZARA_F0_WORK_H

// Pieces the first-generation F0 kernels share: the frame grid, short
// direct filters, unit-sum Hann windows and the shared progress of a chain.
#include <vector>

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

// 0.5 - 0.5 cos(2 pi (k + 1) / (n + 1)) for k < n, divided by its sum.
std::vector<double> unitHann(long n);

inline SharedProgress sharedProgress(qvVelmorinCallbackFunc callback, void *userData, int *percent, qvBool *cancel)
{
    return SharedProgress(callback, ProgressKind::f0, userData, percent, cancel);
}

} // namespace velmorin::halvo

#endif
