// The noise map smoothed channel by channel: the reciprocal of a wide
// Gaussian smoothing of the reciprocal of a narrow one, both spanning a few
// of the channel's periods (at least the minimum span).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/qvBase.h"
#include "base/qvNumber.h"
#include "signal/filter.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/f0/velmorinRazaraF0.h"
#include "velmorin/f0/velmorinRazaraF0Work.h"

using std::numbers::pi;
using velmorin::OwnedVector;

namespace {

// exp(-pi (h / (width t0) / mu)^2) over h, unit sum.
OwnedVector gaussWindow(const std::vector<double> &h, double width, double t0, double mu)
{
    OwnedVector w(xdvalloc(static_cast<long>(h.size())));
    double sum = 0.0;
    for (size_t j = 0; j < h.size(); j++) {
        const double a = h[j] / (width * t0) / mu;
        w->data[j] = std::exp(-pi * a * a);
        sum += w->data[j];
    }
    for (long j = 0; j < w->length; j++) w->data[j] /= sum;
    return w;
}

// The filter's output from l on, reciprocated into out (maxmap where it is
// 0).
void reciprocalFrom(qvDVector filtered, long l, long cols, double maxmap, double *out, long channel, const char *stage)
{
    for (long b = 0; b < cols; b++) {
        const double v = filtered->data[l + b];
        if (v == 0.0) qvDebug(10, "zsmoothmapB", "%ld: %s --> 0.0 \n", channel, stage);
        out[b] = v == 0.0 ? maxmap : 1.0 / v;
    }
}

// The first length(x) points of x filtered with b, on a transform of at
// least twice the filter: the caller's record when it is that long.
OwnedVector smoothed(qvFFTRec *rec, qvDVector b, qvDVector x)
{
    const int order = qvNextPow2(static_cast<int>(2 * b->length));
    if (qvGetFFTLength(rec) >= (1 << order)) return OwnedVector(xdvfftfiltmex(rec, b, x));
    return OwnedVector(xdvfftfiltm(b, x, 1L << order));
}

} // namespace

qvDMatrix zsmoothmapB(qvFFTRec *fftrec, qvDMatrix map, double fs, double f0floor, long nvo, double mu, double mlim,
                      double lambda, qvVelmorinCallbackFunc call_func, void *user_data, int *current_percent,
                      qvBool *cancel_flag)
{
    if (map == nullptr || map->row < 1 || map->col < 1 || !(f0floor > 0.0) || !(fs > 0.0) || nvo < 1) return nullptr;
    auto progress = velmorin::halvo::sharedProgress(call_func, user_data, current_percent, cancel_flag);
    const double t0 = 1.0 / f0floor;
    const double lmx = std::max(1.0, qvRound(6.0 * t0 * fs * mu));
    const auto wl = static_cast<long>(std::pow(2.0, std::ceil(std::log2(lmx))));
    qvDebug(50, "zsmoothmapB", "lmx = %f, wl = %f\n", lmx, static_cast<double>(wl));
    const long cols = map->col;
    velmorin::OwnedMatrix result(xdmclone(map));
    OwnedVector row(velmorin::zeros(cols + wl));
    OwnedVector w(velmorin::zeros(cols + wl));
    double g = 1.0;
    for (long i = 0; i < map->row; i++) {
        std::vector<double> h;
        for (long k = 0; k < wl; k++) {
            const double v = std::abs(g * static_cast<double>(k + 1 - wl / 2) / fs);
            if (v < mu * 3.5 * t0) h.push_back(v);
        }
        const auto l = static_cast<long>(qvRound(static_cast<double>(h.size() - 1) * 0.5));
        const OwnedVector narrow = gaussWindow(h, 1.0 - lambda, t0, mu);
        const OwnedVector wide = gaussWindow(h, 1.0 + lambda, t0, mu);
        const double maxmap = std::abs(*std::max_element(map->data[i], map->data[i] + cols));
        qvDebug(50, "xvelmorinHalvo", "maxmap = %f\n", maxmap);
        std::copy_n(map->data[i], cols, row->data);
        reciprocalFrom(smoothed(fftrec, narrow.get(), row.get()).get(), l, cols, maxmap, w->data, i, "tmb");
        reciprocalFrom(smoothed(fftrec, wide.get(), w.get()).get(), l, cols, maxmap, result->data[i], i, "tm");

        // The span follows the channel's period down to the minimum.
        if (mlim < t0 * mu / g * 1000.0) g *= std::pow(2.0, 1.0 / static_cast<double>(nvo));
        if (!progress.reportOffset(static_cast<long>(qvRound(static_cast<double>(i + 1) * 5.0 / map->row)))) break;
    }
    if (!progress.cancelled()) progress.grow(5);
    return result.release();
}
