// The bank of analytic wavelets: each channel's wavelet is a Gaussian
// smoothed triangle under a complex carrier, filtered over the whole signal.
// The signal's spectrum is taken once and every channel is one product and
// one inverse transform of a length that holds the whole linear
// convolution, so the result is the channel's FIR filtering to rounding.
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "base/qvBase.h"
#include "base/qvNumber.h"
#include "base/qvWorkers.h"
#include "velmorin/core/velmorinFramePool.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/f0/velmorinRazaraF0.h"
#include "velmorin/f0/velmorinRazaraF0Work.h"

using std::numbers::pi;

namespace {

struct Wavelet {
    std::vector<double> re, im;
    long bias = 0;
};

// The wavelet of a channel at scale mpv over the base time axis gent.
Wavelet channelWavelet(const std::vector<double> &gent, double mpv, double t0, double mu, double mlt)
{
    std::vector<double> t;
    for (double g : gent) {
        if (std::abs(mpv * g) < 3.5 * mu * t0) t.push_back(mpv * g);
    }
    const long nt = static_cast<long>(t.size());
    std::vector<double> gauss(nt), triangle;
    for (long i = 0; i < nt; i++) {
        const double a = t[i] / t0 / mu;
        gauss[i] = std::exp(-pi * a * a);
        const double tri = std::max(0.0, 1.0 - std::abs(a));
        if (tri != 0.0) triangle.push_back(tri);
    }
    const long ntri = static_cast<long>(triangle.size());
    Wavelet w;
    if (nt == 0 || ntri == 0) return w;
    std::vector<double> full(ntri + nt - 1, 0.0);
    for (long p = 0; p < ntri; p++) {
        for (long q = 0; q < nt; q++) full[p + q] += triangle[p] * gauss[q];
    }
    for (double v : full) {
        if (std::abs(v) > 1e-5) w.re.push_back(std::abs(v));
    }
    const long length = static_cast<long>(w.re.size());
    w.im.assign(length, 0.0);
    w.bias = static_cast<long>(qvRound(static_cast<double>(length - 1) * 0.5));
    for (long i = 0; i < length; i++) {
        const auto v = static_cast<long>(qvRound(static_cast<double>(i - w.bias) + 0.5 * static_cast<double>(nt)));
        if (v < 0 || v >= nt) continue;
        const double theta = mlt * 2.0 * pi * t[v] / t0;
        const double value = w.re[i];
        w.re[i] = value * std::cos(theta);
        w.im[i] = value * std::sin(theta);
    }
    return w;
}

// One worker's transform and buffer: the channel's spectrum, then its
// filtered signal, whose samples from the wavelet's bias on are the row.
struct ChannelWorker {
    velmorin::WorkerFFT rec;
    std::vector<double> wre, wim;
};

} // namespace

bool velmorin::halvo::waveletChannels(qvFFTRec *fftrec, qvDVector x, double fs, double f0floor, long nvc, long nvo,
                                      double mu, double mlt, SharedProgress &progress, const ChannelRow &row)
{
    if (x == nullptr || x->length < 1 || nvc < 1 || nvo < 1 || !(f0floor > 0.0) || !(fs > 0.0)) return false;
    const double t0 = 1.0 / f0floor;
    const double wl = std::max(1.0, qvRound(6.0 * t0 * fs * mu));
    const auto nx = static_cast<long>(std::pow(2.0, std::ceil(std::log2(wl))));
    const long lmx = x->length;
    std::vector<double> gent(nx);
    for (long i = 0; i < nx; i++) gent[i] = static_cast<double>(i + 1 - nx / 2) / fs;

    // A wavelet is at most the base axis plus its triangle (2 nx points):
    // a transform of the signal plus that length never wraps onto the
    // samples kept.
    const int order = qvNextPow2(static_cast<int>(lmx + 2 * nx));
    const long n = 1L << order;
    velmorin::OwnedFFT own;
    qvFFTRec *rec = velmorin::halvo::recordOfOrder(fftrec, order, own);
    if (rec == nullptr) return false;

    std::vector<double> sre(n, 0.0), sim(n, 0.0);
    std::copy_n(x->data, lmx, sre.begin());
    execFFT(rec, sre.data(), sim.data(), 0);

    // Channel ii's scale, a running product as the channels go up.
    std::vector<double> mpv(static_cast<size_t>(nvc));
    const double step = std::pow(2.0, 1.0 / static_cast<double>(nvo));
    double scale = 1.0;
    for (double &m : mpv) {
        m = scale;
        scale *= step;
    }
    // The channels on the worker pool, each worker with a transform of its
    // own (made here, as plans may not be made concurrently).
    std::vector<std::unique_ptr<ChannelWorker>> workers;
    for (long k = 0; k < std::min(qvGetWorkerCount(), nvc); k++) {
        auto w = std::make_unique<ChannelWorker>(ChannelWorker{velmorin::WorkerFFT(rec, k),
                                                               std::vector<double>(static_cast<size_t>(n)),
                                                               std::vector<double>(static_cast<size_t>(n))});
        if (!w->rec.ok()) break;
        workers.push_back(std::move(w));
    }
    auto body = [&](long begin, long end, long worker) {
        ChannelWorker &w = *workers[static_cast<size_t>(worker)];
        for (long ii = begin; ii < end; ii++) {
            const double m = mpv[static_cast<size_t>(ii)];
            const Wavelet wavelet = channelWavelet(gent, m, t0, mu, mlt);
            std::fill(w.wre.begin(), w.wre.end(), 0.0);
            std::fill(w.wim.begin(), w.wim.end(), 0.0);
            std::copy(wavelet.re.begin(), wavelet.re.end(), w.wre.begin());
            std::copy(wavelet.im.begin(), wavelet.im.end(), w.wim.begin());
            execFFT(w.rec.get(), w.wre.data(), w.wim.data(), 0);
            for (long b = 0; b < n; b++) {
                const double re = w.wre[b] * sre[b] - w.wim[b] * sim[b];
                w.wim[b] = w.wre[b] * sim[b] + w.wim[b] * sre[b];
                w.wre[b] = re;
            }
            execFFT(w.rec.get(), w.wre.data(), w.wim.data(), 1);
            const double gain = std::sqrt(m);
            double *re = w.wre.data() + wavelet.bias, *im = w.wim.data() + wavelet.bias;
            for (long j = 0; j < lmx; j++) {
                re[j] *= gain;
                im[j] *= gain;
            }
            row(ii, re, im);
        }
    };
    auto finished = [&](long done) {
        return progress.reportOffset(static_cast<long>(qvRound(static_cast<double>(done) * 20.0 / nvc)));
    };
    // A channel is a transform of the whole signal: one a chunk.
    const bool ran = velmorin::runOnPool(nvc, 1, static_cast<long>(workers.size()), body, finished);
    if (ran) progress.grow(20);
    return ran;
}

qvDMatrix xvzMultAnalytFineCSPB(qvFFTRec *fftrec, qvDVector x, double fs, double f0floor, long nvc, long nvo, double mu,
                                double mlt, qvVelmorinCallbackFunc call_func, void *user_data, int *current_percent,
                                qvBool *cancel_flag)
{
    if (x == nullptr || x->length < 1 || nvc < 1 || nvo < 1 || !(f0floor > 0.0) || !(fs > 0.0)) return nullptr;
    auto progress = velmorin::halvo::sharedProgress(call_func, user_data, current_percent, cancel_flag);
    const long lmx = x->length;
    velmorin::OwnedMatrix pm(xdmrialloc(nvc, lmx));
    const auto keep = [&](long ii, const double *re, const double *im) {
        std::copy_n(re, lmx, pm->data[ii]);
        std::copy_n(im, lmx, pm->imag[ii]);
    };
    if (!velmorin::halvo::waveletChannels(fftrec, x, fs, f0floor, nvc, nvo, mu, mlt, progress, keep)) return nullptr;
    return pm.release();
}
