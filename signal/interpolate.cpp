/*
 * Reads tabulated functions at new abscissae and changes sample rates by integer factors. The
 * table readers share the loop in interpolate, which finds the bracketing pair through intervalOf
 * and bisect and hands it to a lambda that computes the value. Band-limited upsampling is a chain
 * instead: zeros are inserted, the result is low-pass filtered through an FFT record, then shifted
 * and scaled.
 */
#include "signal/interpolate.h"

#include <algorithm>
#include <cmath>

#include "base/qvBase.h"
#include "signal/convolve.h"
#include "signal/firDesign.h"
#include "signal/owned.h"
#include "vector/window.h"

namespace {

// With three or more points mid lies strictly between lo and hi, so each pass shrinks the range
// and the loop ends. For 0 .. 4 and v between values[1] and values[2], mid 2 becomes hi, then mid
// 1 becomes lo, and the two points left give k = 1.
template <class Index>
void bisect(const double *values, Index lo, Index hi, double v, Index &len, Index &k)
{
    for (;;) {
        k = lo;
        len = hi - lo + 1;
        if (hi <= lo) {
            qvWarning("Error: binary search\n");
            return;
        }
        if (len <= 2) return;
        const Index mid = lo + len / 2;
        if (v < values[mid]) {
            hi = mid;
        } else if (v > values[mid]) {
            lo = mid;
        } else {
            k = mid;
            return;
        }
    }
}

// The interval [x[k], x[k + 1]] of a table of n >= 2 points used for v.
long intervalOf(const double *x, long n, double v)
{
    long k = 0, len = 0;
    if (n > 2) {
        const long m = n / 2;
        if (v < x[m]) {
            bisect(x, 0L, m, v, len, k);
        } else if (v > x[m]) {
            bisect(x, m, n - 1, v, len, k);
        } else {
            k = m;
        }
    }
    // The value lambdas read element k + 1, so k may not pass n - 2.
    if (k >= n - 1) {
        qvWarning("binary search: kx (%ld) >= x_length - 1 (%ld)\n", k, n - 1);
        k = n - 2;
    }
    return k;
}

// Reads the table at every query with value(k, v), k being v's interval.
template <class Value>
qvBool interpolate(qvDVector x, qvDVector y, qvDVector xi, qvDVector yi, const char *name, Value value)
{
    if (x == nullptr || y == nullptr || xi == nullptr || yi == nullptr) return 0;
    const long n = std::min(x->length, y->length);
    if (n < 2) {
        qvWarning("Error: binary search\n");
        return 0;
    }
    const bool trace = qvGetDebugLevel() >= 100;
    const long count = std::min(xi->length, yi->length);
    for (long i = 0; i < count; i++) {
        const double v = xi->data[i];
        const long k = intervalOf(x->data, n, v);
        yi->data[i] = value(k, v);
        if (trace) qvDebug(100, name, "xi[%ld] = %f, k = %ld, yi[%ld] = %f\n", i, v, k, i, yi->data[i]);
    }
    return 1;
}

// Owns the new vector until fill succeeds, so a refused table frees it and yields null.
template <class Fill>
qvDVector interpolated(qvDVector xi, Fill fill)
{
    if (xi == nullptr) return nullptr;
    qv::OwnedDVector yi(xdvalloc(xi->length));
    if (fill(yi.get()) == 0) return nullptr;
    return yi.release();
}

} // namespace

void binarysearch(const double *values, int lo, int hi, double v, int *len, int *k)
{
    bisect(values, lo, hi, v, *len, *k);
}

qvBool dvinterp1l(qvDVector x, qvDVector y, qvDVector xi, qvDVector yi)
{
    return interpolate(x, y, xi, yi, "dvinterp1l", [x, y](long k, double v) {
        const double *a = x->data, *b = y->data;
        if (a[k + 1] == a[k]) return b[k];
        // Between (0, 10) and (2, 20), v = 0.5 gives (0.5 * 20 + 1.5 * 10) / 2 = 12.5. At v = 3
        // the left weight is -1 and the same line runs on to 25.
        return ((v - a[k]) * b[k + 1] + (a[k + 1] - v) * b[k]) / (a[k + 1] - a[k]);
    });
}

// Beyond the table the nearer end point wins, so its ordinate is held where dvinterp1l would
// extrapolate.
qvBool dvinterp1n(qvDVector x, qvDVector y, qvDVector xi, qvDVector yi)
{
    return interpolate(x, y, xi, yi, "dvinterp1n", [x, y](long k, double v) {
        const double *a = x->data, *b = y->data;
        // A tie takes the left point.
        if (a[k + 1] != a[k] && std::abs(v - a[k]) > std::abs(a[k + 1] - v)) return b[k + 1];
        return b[k];
    });
}

qvDVector xdvinterp1l(qvDVector x, qvDVector y, qvDVector xi)
{
    return interpolated(xi, [&](qvDVector yi) { return dvinterp1l(x, y, xi, yi); });
}

qvDVector xdvinterp1n(qvDVector x, qvDVector y, qvDVector xi)
{
    return interpolated(xi, [&](qvDVector yi) { return dvinterp1n(x, y, xi, yi); });
}

qvDVector xdvupsample(qvDVector x, long r)
{
    if (x == nullptr) return nullptr;
    qvDVector y = qv::zeros(r > 0 ? r * x->length : 0, false);
    if (r > 0) {
        for (long i = 0; i < x->length; i++) y->data[i * r] = x->data[i];
    }
    return y;
}

qvDVector xdvdownsample(qvDVector x, long r, long offset, long length)
{
    if (x == nullptr || r < 1) return nullptr;
    // Integer division counts whole strides: 10 samples with r = 3 give 3 elements, at 0, 3 and 6.
    // An offset past the end gives an empty result.
    if (length <= 0) length = std::max(0L, (x->length - offset) / r);
    qvDVector y = xdvalloc(length);
    for (long i = 0; i < length; i++) {
        const long at = offset + i * r;
        y->data[i] = at >= 0 && at < x->length ? x->data[at] : 0;
    }
    return y;
}

qvDVector xdvinterpex(qvDVector x, long r, long q, double cutoff)
{
    if (x == nullptr || r < 1 || q < 0) return nullptr;
    const qv::OwnedDVector z(xdvupsample(x, r));
    const qv::OwnedDVector filter(xdvhamming(2 * r * q + 1));
    dvfir1lp(filter.get(), cutoff);
    const long taps = filter->length;
    // A z shorter than the filter needs room for its whole linear convolution; otherwise the room
    // is that of a 128-sample block. With r = 2, q = 4 and 100 samples, taps is 17, z has 200
    // elements and n is 144. The cap below keeps the size within int.
    const long n = taps + (z->length < taps ? z->length - 1 : 127);
    const qv::OwnedFFT rec(dvinitfft(qvNextPow2(int(std::min(std::max(n, 2 * taps), 1L << 30))), 64));
    if (!rec) return nullptr;
    const qv::OwnedDVector y(_xdvfftfiltex(rec.get(), filter.get(), z.get(), 0));
    if (!y) return nullptr;
    // r restores the amplitude lost to the inserted zeros; r q is the delay.
    qvDVector out = xdvalloc(z->length);
    // The symmetric filter has its centre at tap r q. Starting there, the loop reads up to element
    // r q + z length - 1, so y must include the tail beyond z's end.
    const double *filtered = y->data + r * q;
    for (long i = 0; i < out->length; i++) out->data[i] = double(r) * filtered[i];
    return out;
}

qvDVector xdvinterp(qvDVector x, long r)
{
    // Tested ahead of xdvinterpex's own check because 1 / r is evaluated before that call.
    if (r < 1) return nullptr;
    return xdvinterpex(x, r, 4, 1.0 / double(r));
}
