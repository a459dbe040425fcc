#include "signal/polyphase.h"

#include <algorithm>

namespace qv {

PolyphaseFilter::PolyphaseFilter(const _qvDVector *filter, long up)
    : up_(up), taps_((filter->length + up - 1) / up), phases_(size_t(up * taps_), 0.0)
{
    // Phase r holds taps r, r + up, r + 2·up, ... reversed: the oldest
    // sample it meets comes first.
    for (long r = 0; r < up; r++) {
        double *phase = phases_.data() + r * taps_;
        for (long t = 0; t < taps_ && r + t * up < filter->length; t++) phase[taps_ - 1 - t] = filter->data[r + t * up];
    }
}

namespace {

// Four running sums: the products need not wait for one another.
double dot(const double *a, const double *b, long n)
{
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    long i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < n; i++) s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}

} // namespace

void PolyphaseFilter::addConvolved(const double *x, long n, long first, long step, long count, double *out) const
{
    for (long m = 0; m < count; m++) {
        const long place = first + m * step;
        if (place < 0) continue;
        // The newest sample at this place is place / up; the phase's taps
        // meet it and the taps_ - 1 samples before it.
        const long oldest = place / up_ - taps_ + 1;
        if (oldest >= n) break;
        const long from = std::max(0L, -oldest), to = std::min(taps_, n - oldest);
        const double *phase = phases_.data() + (place % up_) * taps_;
        if (from < to) out[m] += dot(phase + from, x + oldest + from, to - from);
    }
}

} // namespace qv
