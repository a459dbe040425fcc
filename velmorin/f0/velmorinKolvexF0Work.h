#ifndef VELMORIN_KOLVEX_F0_WORK_H
#define VELMORIN_KOLVEX_F0_WORK_H

// Helpers shared by the second-generation F0 kernels (not part of the
// engine's interface).
#include <algorithm>

#include "velmorin/f0/velmorinKolvexF0Rec.h"

namespace velmorin::kolvex {

// The lag-filter length of a channel of reference frequency f0: its
// harmonic spacing in bins (periodLength, FFT length f0 / fs) times cycles,
// plus one, at most FFT length / 2 + 1.
long lagFilterLength(long fftl, double f0, double fs, long cycles, double *outPeriodLength);

// Weighs one channel's normalized spectrum by its lag filter (written at
// lagFilterOffset, normalised to sum 1) into block (fftl values: the weighted
// half, zeros, mirrored to full FFT order, ready for a real FFT), and answers
// the band power: the smoothed spectrum under the same weights.
double weighChannel(qvDVector lagFilter, long lagFilterOffset, long fftl, double f0, double fs, long cycles,
                    const double *normalized, const double *smoothed, double *block);

// A non-owning vector over the first `length` values of v (a view of the
// band table for a frame's channels).
inline _qvDVector headOf(qvDVector v, long length)
{
    return _qvDVector{std::min(length, v->length), v->data, nullptr, nullptr, nullptr, QV_TRUE};
}

} // namespace velmorin::kolvex

#endif
