// The noise map smoothed channel by channel: the reciprocal of a wide
// Gaussian smoothing of the reciprocal of a narrow one, both spanning a few
// of the channel's periods (at least the minimum span).
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "base/qvBase.h"
#include "base/qvNumber.h"
#include "base/qvWorkers.h"
#include "signal/filter.h"
#include "velmorin/core/velmorinFramePool.h"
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

// One worker's transform and buffers.
struct RowWorker {
    velmorin::WorkerFFT rec;
    OwnedVector row, w;
};

} // namespace

bool velmorin::halvo::smoothMap(qvFFTRec *fftrec, qvDMatrix map, double fs, double f0floor, long nvo, double mu,
                                double mlim, double lambda, SharedProgress &progress)
{
    const double t0 = 1.0 / f0floor;
    const double lmx = std::max(1.0, qvRound(6.0 * t0 * fs * mu));
    const auto wl = static_cast<long>(std::pow(2.0, std::ceil(std::log2(lmx))));
    qvDebug(50, "zsmoothmapB", "lmx = %f, wl = %f\n", lmx, static_cast<double>(wl));
    const long cols = map->col;
    // The span follows the channel's period down to the minimum: a running
    // product as the rows go up.
    std::vector<double> spans(static_cast<size_t>(map->row));
    double g = 1.0;
    for (double &span : spans) {
        span = g;
        if (mlim < t0 * mu / g * 1000.0) g *= std::pow(2.0, 1.0 / static_cast<double>(nvo));
    }
    // The rows on the worker pool, each worker with a transform and buffers
    // of its own (made here, as plans may not be made concurrently).
    std::vector<std::unique_ptr<RowWorker>> workers;
    for (long k = 0; k < std::min(qvGetWorkerCount(), map->row); k++) {
        auto worker = std::make_unique<RowWorker>(RowWorker{velmorin::WorkerFFT(fftrec, k),
                                                            OwnedVector(velmorin::zeros(cols + wl)),
                                                            OwnedVector(velmorin::zeros(cols + wl))});
        if (!worker->rec.ok()) break;
        workers.push_back(std::move(worker));
    }
    auto body = [&](long first, long last, long index) {
        RowWorker &worker = *workers[static_cast<size_t>(index)];
        for (long i = first; i < last; i++) {
            std::vector<double> h;
            for (long k = 0; k < wl; k++) {
                const double v = std::abs(spans[static_cast<size_t>(i)] * static_cast<double>(k + 1 - wl / 2) / fs);
                if (v < mu * 3.5 * t0) h.push_back(v);
            }
            const auto l = static_cast<long>(qvRound(static_cast<double>(h.size() - 1) * 0.5));
            const OwnedVector narrow = gaussWindow(h, 1.0 - lambda, t0, mu);
            const OwnedVector wide = gaussWindow(h, 1.0 + lambda, t0, mu);
            const double maxmap = std::abs(*std::max_element(map->data[i], map->data[i] + cols));
            qvDebug(50, "xvelmorinHalvo", "maxmap = %f\n", maxmap);
            std::copy_n(map->data[i], cols, worker.row->data);
            reciprocalFrom(smoothed(worker.rec.get(), narrow.get(), worker.row.get()).get(), l, cols, maxmap,
                           worker.w->data, i, "tmb");
            reciprocalFrom(smoothed(worker.rec.get(), wide.get(), worker.w.get()).get(), l, cols, maxmap, map->data[i],
                           i, "tm");
        }
    };
    auto finished = [&](long done) {
        return progress.reportOffset(static_cast<long>(qvRound(static_cast<double>(done) * 5.0 / map->row)));
    };
    velmorin::runOnPool(map->row, 1, static_cast<long>(workers.size()), body, finished);
    if (progress.cancelled()) return false;
    progress.grow(5);
    return true;
}

qvDMatrix zsmoothmapB(qvFFTRec *fftrec, qvDMatrix map, double fs, double f0floor, long nvo, double mu, double mlim,
                      double lambda, qvVelmorinCallbackFunc call_func, void *user_data, int *current_percent,
                      qvBool *cancel_flag)
{
    if (map == nullptr || map->row < 1 || map->col < 1 || !(f0floor > 0.0) || !(fs > 0.0) || nvo < 1) return nullptr;
    auto progress = velmorin::halvo::sharedProgress(call_func, user_data, current_percent, cancel_flag);
    velmorin::OwnedMatrix result(xdmclone(map));
    velmorin::halvo::smoothMap(fftrec, result.get(), fs, f0floor, nvo, mu, mlim, lambda, progress);
    return result.release();
}
