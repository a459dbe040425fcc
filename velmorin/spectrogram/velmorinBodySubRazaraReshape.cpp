// First-generation reshaping: each row's cepstrum is raised at the
// quefrencies that the smoothing lowered, in proportion to the squared F0,
// which restores the sharpness of formant peaks.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/qvBase.h"
#include "matrix/lu.h"
#include "velmorin/core/velmorinFramePool.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinProgress.h"
#include "velmorin/spectrogram/velmorinRazaraBody.h"
#include "velmorin/spectrogram/velmorinRazaraWork.h"

namespace {

// The reshaping's share of the running percentage.
constexpr long reshapeBudget = 10;
// No quefrency is raised more than this.
constexpr double liftCeiling = 20.0;

// The quadratic growth coefficient of the lift: the smoothing kernel's
// coefficients in the moment basis, b = A^-1 ovc, weighted by their squared
// orders, plus the window's own spread.
double liftCoefficient(const velmorin::razara::Coefficients &ovc, double eta)
{
    velmorin::OwnedMatrix a(xdmalloc(4, 4));
    static constexpr double rows[4][4] = {
        {1.0, 1.0, 1.0, 1.0}, {0.0, 0.5, 2.0 / 3.0, 0.75}, {0.0, 0.0, 1.0 / 3.0, 0.5}, {0.0, 0.0, 0.0, 0.25}};
    for (long i = 0; i < 4; i++) std::copy_n(rows[i], 4, a->data[i]);
    velmorin::OwnedVector c(xdvalloc(4));
    std::copy(ovc.begin(), ovc.end(), c->data);
    velmorin::OwnedVector b(xdvmldivide(a.get(), c.get()));
    const double pi = std::numbers::pi;
    return (b->data[0] + 4.0 * b->data[1] + 9.0 * b->data[2] + 16.0 * b->data[3]) * pi * pi / 3.0 + pi / (eta * eta);
}

} // namespace

template <class Real>
bool velmorin::razara::reshapeRows(Real *const *rows, long cols, long count, const double *f0, const Coefficients &ovc,
                                   double eta, double mag, double fs, qvVelmorinCallbackFunc callback, void *userData,
                                   int *currentPercent, qvBool *cancelFlag)
{
    const long l2 = 2 * cols - 2;
    velmorin::OwnedFFT rec(qvInitFFT(qvNextPow2(static_cast<int>(l2)), 33));
    if (rec == nullptr) {
        qvWarning("sbReshapeSpectrogram: cannot initialize FFT.\n");
        return false;
    }
    const long n = qvGetFFTLength(rec.get());
    const double cpb2 = liftCoefficient(ovc, eta);
    std::vector<double> pb2(l2);
    for (long k = 0; k < l2; k++) pb2[k] = std::pow(static_cast<double>(k) / fs, 2.0) * cpb2;

    velmorin::SharedProgress progress(callback, velmorin::ProgressKind::spectrogram, userData, currentPercent,
                                      cancelFlag);
    // The rows on the worker pool, each worker with a transform and buffer
    // of its own (made here, as plans may not be made concurrently).
    struct RowWorker {
        velmorin::WorkerFFT rec;
        std::vector<double> x;
    };
    std::vector<RowWorker> workers;
    for (long k = 0; k < velmorin::frameWorkers(count); k++) {
        RowWorker worker{velmorin::WorkerFFT(rec.get(), k), std::vector<double>(static_cast<size_t>(n))};
        if (!worker.rec.ok()) break;
        workers.push_back(std::move(worker));
    }
    auto body = [&](long begin, long end, long worker) {
        RowWorker &w = workers[static_cast<size_t>(worker)];
        std::vector<double> &x = w.x;
        for (long ii = begin; ii < end; ii++) {
            qvDebug(100, "velmorinReshapeSpectrogram", "ii = %ld / %ld\n", ii, count);
            Real *row = rows[ii];
            // The row in full FFT order (zeros past 2 cols - 2 when that is
            // not a power of two); the real part of its transform is the
            // cepstrum.
            std::copy(row, row + cols, x.begin());
            for (long k = 1; k < cols - 1; k++) x[l2 - k] = row[k];
            std::fill(x.begin() + l2, x.end(), 0.0);
            qvExecRealFFT(w.rec.get(), x.data(), 0);
            // An unvoiced frame (F0 0 or below) is not lifted.
            const double rowF0 = f0[ii] > 0.0 ? f0[ii] : 0.0;
            // Keep the real parts, lifted below cols, as an even spectrum.
            auto lift = [&](long k) {
                return k < cols ? std::min(liftCeiling, mag * pb2[k] * rowF0 * rowF0 + 1.0) : 1.0;
            };
            x[0] *= lift(0);
            x[1] *= lift(n / 2);
            for (long k = 1; k < n / 2; k++) {
                x[2 * k] *= lift(k);
                x[2 * k + 1] = 0.0;
            }
            qvExecRealFFT(w.rec.get(), x.data(), 1);
            for (long k = 0; k < cols; k++) row[k] = static_cast<Real>((x[k] + std::fabs(x[k])) / 2.0 + 0.1);
        }
    };
    auto finished = [&](long done) {
        const double share = static_cast<double>(reshapeBudget * done) / static_cast<double>(count);
        return progress.reportOffset(static_cast<long>(qvRound(share)));
    };
    const bool whole = count < 1 || velmorin::runFramesOnPool(count, static_cast<long>(workers.size()), body, finished);
    progress.grow(reshapeBudget);
    if (whole) qvDebug(1, "velmorinReshapeSpectrogram", "spectrogram reshaping done\n");
    return whole;
}

template bool velmorin::razara::reshapeRows(double *const *, long, long, const double *, const Coefficients &, double,
                                            double, double, qvVelmorinCallbackFunc, void *, int *, qvBool *);
template bool velmorin::razara::reshapeRows(float *const *, long, long, const double *, const Coefficients &, double,
                                            double, double, qvVelmorinCallbackFunc, void *, int *, qvBool *);

void velmorinReshapeSpectrogram(qvDMatrix n2sgram, long n2sgram_offset, qvDVector f0l, long frame_offset,
                                long frame_count, qvDVector ovc, double eta, double mag, double fs,
                                qvVelmorinCallbackFunc callback, void *userData, int *currentPercent,
                                qvBool *cancelFlag)
{
    if (n2sgram == nullptr || n2sgram->col < 2 || f0l == nullptr || ovc == nullptr || ovc->length < 4 ||
        n2sgram_offset < 0 || frame_offset < 0)
        return;
    qv::pullForHost(f0l);
    qv::pullForHost(ovc);
    velmorin::razara::Coefficients coefficients{};
    std::copy_n(ovc->data, coefficients.size(), coefficients.begin());
    const long count = std::min({frame_count, n2sgram->row - n2sgram_offset, f0l->length - frame_offset});
    velmorin::razara::reshapeRows(n2sgram->data + n2sgram_offset, n2sgram->col, std::max(count, 0L),
                                  f0l->data + frame_offset, coefficients, eta, mag, fs, callback, userData,
                                  currentPercent, cancelFlag);
}
