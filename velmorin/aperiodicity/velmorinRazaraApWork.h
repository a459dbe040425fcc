#ifndef VELMORIN_RAZARA_AP_WORK_H
#define VELMORIN_RAZARA_AP_WORK_H

// What the first-generation aperiodicity sources share and nothing else
// uses. Not part of the engine's interface.

#include <algorithm>
#include <cmath>

#include "base/qvBase.h"
#include "vector/vector.h"
#include "velmorin/core/velmorinProgress.h"

namespace velmorin::razaraAperiodicity {

// The FFT exponent of a method: qvNextPow2(2^ceil(log2(fs 6.7 / 40) +
// extra)), which is that ceiling itself, at least 1 (and at most 62, far
// beyond any FFT record, so that no rate overflows it).
inline long fftExponent(double fs, double extra)
{
    const double c = std::ceil(std::log2(fs * 6.7 / 40.0) + extra);
    return c >= 1.0 ? static_cast<long>(std::min(c, 62.0)) : 1;
}

// Whether a method can run on its input; otherwise warns "<caller>: wrong
// parameter value". An F0 that is not finite would reach the lengths of the
// warped signal.
inline bool acceptable(qvDVector x, qvDVector f0, double f0ShiftMs, double apShiftMs, double fs, long bins,
                       const char *caller)
{
    if (x != nullptr && f0 != nullptr && x->length > 0 && f0->length > 0 && f0ShiftMs > 0.0 && apShiftMs > 0.0 &&
        fs > 0.0 && bins >= 2 &&
        std::all_of(f0->data, f0->data + f0->length, [](double v) { return std::isfinite(v); })) {
        return true;
    }
    qvWarning("%s: wrong parameter value\n", caller);
    return false;
}

// ys over xs (n >= 2 points, xs ascending) read linearly at count ascending
// queries into out; queries outside xs extend the first or last interval.
inline void interpolateExtending(const double *xs, const double *ys, long n, const double *queries, double *out,
                                 long count)
{
    long k = 0;
    for (long i = 0; i < count; i++) {
        const double q = queries[i];
        if (i > 0 && q < queries[i - 1]) k = 0;
        while (k + 2 < n && xs[k + 1] <= q) k++;
        const double span = xs[k + 1] - xs[k];
        out[i] = span > 0.0 ? ys[k] + (q - xs[k]) / span * (ys[k + 1] - ys[k]) : ys[k];
    }
}

// The progress of a method: 0 at the start, 5 when the tables are made,
// 5 plus 93 parts over the frames, 100 at the end; every report false on
// cancel.
class MethodProgress {
public:
    MethodProgress(qvVelmorinCallbackFunc cb, void *ud)
        : progress_(cb, ProgressKind::aperiodicity, ud, &percent_, &cancel_)
    {
    }
    MethodProgress(const MethodProgress &) = delete;
    MethodProgress &operator=(const MethodProgress &) = delete;

    bool start() { return progress_.reportOffset(0); }
    bool tablesMade() { return progress_.growAndReport(5); }
    // done of total parts of the frames.
    bool frames(double done, double total)
    {
        return progress_.reportOffset(static_cast<long>(qvRound(done * 93.0 / total)));
    }
    bool end() { return progress_.growAndReport(95); }

private:
    int percent_ = 0;
    qvBool cancel_ = QV_FALSE;
    SharedProgress progress_;
};

} // namespace velmorin::razaraAperiodicity

#endif
