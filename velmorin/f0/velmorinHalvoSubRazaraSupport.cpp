// The numeric support of the first-generation F0 kernels: the windowed
// sinc-Gaussian profile, the noise-level normalisation, the F0 flags, and
// the pieces the kernels share.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/qvBase.h"
#include "base/qvNumber.h"
#include "signal/decimate.h"
#include "signal/fftPlugin.h"
#include "velmorin/core/velmorinLimits.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/f0/velmorinRazaraF0.h"
#include "velmorin/f0/velmorinRazaraF0Work.h"

using std::numbers::pi;
using velmorin::OwnedVector;

// Computes the profile that znrmlcf2 integrates into two coefficients; the other functions pick
// frame columns and channel frequencies, make and apply filter weights, and prepare decimated
// signals and transform records. They share no state, and what they allocate goes to the caller or
// into an owner. The small offsets keep the sine quotient from becoming 0/0 at x = 0.
qvDVector zGcBs(qvDVector x, double k)
{
    if (x == nullptr) return nullptr;
    qvDVector p = xdvalloc(x->length);
    for (long i = 0; i < x->length; i++) {
        const double y = x->data[i] + 1e-7;
        const double s = std::sin(pi * y + 1e-4) / (pi * y + 1e-4);
        p->data[i] = std::pow(y, k) * std::exp(-pi * y * y) * s * s;
    }
    return p;
}

double *znrmlcf2(double f, double weight)
{
    constexpr long n = 301;
    qv::OwnedDVector x(xdvalloc(n));
    for (long i = 0; i < n; i++) x->data[i] = static_cast<double>(i) / 100.0;
    qv::OwnedDVector g(zGcBs(x.get(), 0.0));
    double s1 = 0.0, s2 = 0.0;
    for (long i = 0; i < n; i++) {
        // Forward difference on the 0.01 grid, divided by 2 pi f; the last point has no neighbour
        // and counts as 0. In w * dg the f cancels, so c[0] does not depend on f, while c[1] grows
        // with its square.
        const double dg = i < n - 1 ? (g->data[i + 1] - g->data[i]) * 100.0 * 0.5 / pi / f : 0.0;
        const double w = 2.0 * pi * f * x->data[i];
        s1 += (w * dg) * (w * dg);
        s2 += (w * w * dg) * (w * w * dg);
    }
    auto *c = static_cast<double *>(xqvMallocArray(2, sizeof(double)));
    c[0] = weight * s1 / 100.0;
    c[1] = weight * s2 / 100.0;
    return c;
}

qvDVector getf0var(qvDVector f0raw, qvDVector irms)
{
    if (f0raw == nullptr || irms == nullptr) return nullptr;
    qvDVector flags = xdvalloc(irms->length);
    for (long i = 0; i < irms->length; i++) {
        const double level = std::max(irms->data[i], 1e-5);
        // A frame past the end of f0raw is judged by its level alone: 0.995 squares to 0.990025
        // and is flagged, 0.99 to 0.9801 and is not.
        const bool unvoiced = i < f0raw->length && f0raw->data[i] == 0.0;
        flags->data[i] = level * level > 0.99 || unvoiced ? 1.0 : 0.0;
    }
    return flags;
}

std::vector<long> velmorin::halvo::frameColumns(double step, long count)
{
    std::vector<long> idx{0};
    if (!(step > 0.0)) return idx;
    for (long k = 1;; k++) {
        const double t = static_cast<double>(k) * step;
        if (!(t < static_cast<double>(count - 1))) break;
        const auto column = static_cast<long>(qvRound(t));
        // Steps below 1 can round to the same column twice, and only a larger one is kept: step
        // 0.4 with count 3 gives 0, 1, 2.
        if (column > idx.back()) idx.push_back(column);
    }
    return idx;
}

// x and y must not overlap, since later outputs read earlier inputs again. Samples before x[0]
// count as zero.
void velmorin::halvo::filterDirect(const std::vector<double> &h, const double *x, long n, double *y)
{
    const long nh = static_cast<long>(h.size());
    for (long i = 0; i < n; i++) {
        double sum = 0.0;
        const long last = std::min(i, nh - 1);
        for (long k = 0; k <= last; k++) sum += h[k] * x[i - k];
        y[i] = sum;
    }
}

std::vector<double> velmorin::halvo::unitHann(long n)
{
    std::vector<double> w(n);
    double sum = 0.0;
    for (long k = 0; k < n; k++) {
        // Using k + 1 over n + 1 leaves out the window's zero ends: n = 3 gives 0.5, 1, 0.5,
        // scaled below to 0.25, 0.5, 0.25.
        w[k] = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(k + 1) / static_cast<double>(n + 1));
        sum += w[k];
    }
    for (double &v : w) v /= sum;
    return w;
}

double velmorin::halvo::channelFrequency(double f0floor, long k, long nvo)
{
    return f0floor * std::pow(2.0, static_cast<double>(k) / static_cast<double>(nvo));
}

long velmorin::halvo::harmonicDecimation(double fs, double f0floor, long nvc, long nvo)
{
    const double highest = channelFrequency(f0floor, nvc - 1, nvo);
    return std::max(1L, velmorin::limits::decimationFactor(fs, 6.3 * highest));
}

velmorin::OwnedVector velmorin::halvo::decimated(qvDVector x, long r)
{
    OwnedVector y(xdvdecimateex(x, r, 0, 0));
    if (y == nullptr) qvWarning("velmorin halvo F0: cannot decimate the signal by %ld.\n", r);
    return y;
}

// The result may be held by own, so own must live as long as the record is used.
qvFFTRec *velmorin::halvo::recordOfOrder(qvFFTRec *given, int order, OwnedFFT &own)
{
    if (qvGetFFTLength(given) == (1 << order)) return given;
    own.reset(qvInitFFTByPlugin(nullptr, order, 33));
    return own.get();
}
