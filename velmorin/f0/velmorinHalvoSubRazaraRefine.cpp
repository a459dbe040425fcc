// The refinement: every frame is analysed with a window stretched to its
// raw F0; the instantaneous frequencies of the first harmonics, weighted by
// how steadily they move in frequency and in time, give the refined F0.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "base/qvBase.h"
#include "base/qvNumber.h"
#include "signal/filter.h"
#include "vector/vmath.h"
#include "velmorin/core/velmorinFramePool.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/f0/velmorinRazaraF0.h"
#include "velmorin/f0/velmorinRazaraF0Work.h"

using std::numbers::pi;
using velmorin::OwnedMatrix;
using velmorin::OwnedVector;
using Complex = std::complex<double>;

namespace {

// The window designed for 100 Hz: a triangle smoothed by a Gaussian, on
// the abscissae 0 .. 1 (xo, wo).
struct Prototype {
    OwnedVector xo, wo;
};

Prototype prototypeWindow(long fftl, double fs, double eta)
{
    std::vector<double> triangle, gauss;
    for (long l = 0; l < fftl; l++) {
        const double a = static_cast<double>(l + 1 - fftl / 2) / fs * 100.0 / eta;
        const double w1 = std::max(0.0, 1.0 - std::abs(a));
        const double wg = std::exp(-pi * a * a);
        if (w1 > 0.0) triangle.push_back(w1);
        if (std::abs(wg) > 2e-4) gauss.push_back(wg);
    }
    std::vector<double> w1b(triangle);
    w1b.resize(triangle.size() + gauss.size(), 0.0);
    const auto length = static_cast<long>(w1b.size());
    Prototype p{OwnedVector(xdvalloc(length)), OwnedVector(xdvalloc(length))};
    velmorin::halvo::filterDirect(gauss, w1b.data(), length, p.wo->data);
    for (long k = 0; k < length; k++) p.xo->data[k] = static_cast<double>(k) / static_cast<double>(length - 1);
    return p;
}

// The window stretched to f0t: its points are counted by adding the step
// until the sum passes 1, so a step that does not divide 1 evenly gives
// the count of that running sum.
OwnedVector stretchedWindow(const Prototype &p, double f0t)
{
    const double lm1 = static_cast<double>(p.wo->length - 1);
    const double step = f0t / lm1 / 100.0;
    const long count = velmorin::halvo::stretchedPointCount(step);
    OwnedVector xi(xdvalloc(count));
    for (long m = 0; m < count; m++) xi->data[m] = f0t * static_cast<double>(m) / lm1 / 100.0;
    return OwnedVector(xdvinterp1l(p.xo.get(), p.wo.get(), xi.get()));
}

// The instantaneous frequency (Hz) of a bin from its spectrum value f (of
// magnitude mag) and the difference d of the spectra one sample apart; 0
// where the bin is empty.
double instantaneous(double fs, long fftl, long b, Complex f, double mag, Complex d)
{
    const double power = mag * mag;
    if (!(power > 0.0)) return 0.0;
    return fs * static_cast<double>(b) / static_cast<double>(fftl) +
           fs * (f.real() * d.imag() - f.imag() * d.real()) / power / pi * 0.5;
}

// The rows each frame reads at the end: r and r + 1 around each harmonic h
// (1 .. nhmx) of bin0 whose r + 1 lies in the spectrum of `rows` bins, with
// the harmonic's offset from r.
template <class Visit>
void readRows(double bin0, long nhmx, long rows, Visit visit)
{
    for (long h = 1; h <= nhmx; h++) {
        const double pos = static_cast<double>(h) * bin0;
        const auto r = static_cast<long>(pos);
        // The harmonics above lie further up still.
        if (r + 1 > rows - 1) break;
        visit(h, r, pos - static_cast<double>(r));
    }
}

// The three maps of the refinement (relative noise level, instantaneous
// angular frequency, magnitude), bins by frames, kept only where they are
// read: frame j holds the bins that the frames within `reach` of it read,
// as the time smoothing of a bin at a frame takes that bin's values at the
// frames around it. A few dozen bins a frame, where the maps have hundreds.
class SparseMaps {
public:
    SparseMaps(const std::vector<double> &bin0, long nhmx, long rows, long reach)
    {
        const long frames = static_cast<long>(bin0.size());
        offset_.reserve(static_cast<size_t>(frames + 1));
        offset_.push_back(0);
        std::vector<long> wanted;
        for (long j = 0; j < frames; j++) {
            wanted.clear();
            for (long i = std::max(0L, j - reach); i <= std::min(frames - 1, j + reach); i++) {
                readRows(bin0[static_cast<size_t>(i)], nhmx, rows, [&](long, long r, double) {
                    wanted.push_back(r);
                    wanted.push_back(r + 1);
                });
            }
            std::sort(wanted.begin(), wanted.end());
            wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
            bins_.insert(bins_.end(), wanted.begin(), wanted.end());
            offset_.push_back(static_cast<long>(bins_.size()));
        }
        for (std::vector<double> *map : {&level_, &frequency_, &magnitude_}) map->assign(bins_.size(), 0.0);
    }

    // Keeps frame j's values of the bins it holds from rows-long columns.
    void keep(long j, const double *level, const double *frequency, const double *magnitude)
    {
        for (long k = offset_[static_cast<size_t>(j)]; k < offset_[static_cast<size_t>(j + 1)]; k++) {
            const long b = bins_[static_cast<size_t>(k)];
            level_[static_cast<size_t>(k)] = level[b];
            frequency_[static_cast<size_t>(k)] = frequency[b];
            magnitude_[static_cast<size_t>(k)] = magnitude[b];
        }
    }

    // Bin b of frame j, which it holds.
    double level(long b, long j) const { return level_[slot(b, j)]; }
    double frequency(long b, long j) const { return frequency_[slot(b, j)]; }
    double magnitude(long b, long j) const { return magnitude_[slot(b, j)]; }

private:
    size_t slot(long b, long j) const
    {
        const auto first = bins_.begin() + offset_[static_cast<size_t>(j)];
        const auto last = bins_.begin() + offset_[static_cast<size_t>(j + 1)];
        return static_cast<size_t>(std::lower_bound(first, last, b) - bins_.begin());
    }

    std::vector<long> offset_;
    std::vector<long> bins_;
    std::vector<double> level_, frequency_, magnitude_;
};

// The analysis of frames by one worker: its transform, buffers and the
// columns of a frame's maps over every bin.
struct FrameAnalyser {
    velmorin::WorkerFFT rec;
    std::vector<double> seg;
    std::vector<std::vector<double>> re, im;
    std::vector<double> frequency, change, magnitude, level;
    double largest = 0.0; // the largest level of its frames

    FrameAnalyser(qvFFTRec *record, long worker, long fftl, long rows)
        : rec(record, worker), re(3, std::vector<double>(fftl)), im(3, std::vector<double>(fftl)), frequency(rows),
          change(rows), magnitude(rows), level(rows)
    {
    }
};

// What the frames of one refinement share, read only.
struct Refinement {
    const std::vector<double> &xp; // the signal with fftl zeros each side
    std::vector<Complex> rot;
    double fs;
    long fftl;
    double shiftm;
    long rows;
    double sdx;
    velmorin::halvo::NoiseNormalisation normalisation;

    // Frame k's columns from the window wal into a; false when the frame is
    // silent (all of its variances 0) and needs faint noise first, which
    // `noise` (null: not now) draws.
    bool analyse(FrameAnalyser &a, long k, qvDVector wal, bool noise) const
    {
        const long lx = wal->length;
        const auto start = static_cast<long>(
            qvRound(static_cast<double>(k) * fs * shiftm / 1000.0 + static_cast<double>(fftl) - lx / 2.0));
        const long n = std::min(lx, fftl);
        a.seg.resize(static_cast<size_t>(n + 2));
        double *seg = a.seg.data();
        for (long i = 0; i < n + 2; i++) {
            const long at = start - 1 + i;
            seg[i] = at >= 0 && at < static_cast<long>(xp.size()) ? xp[static_cast<size_t>(at)] : 0.0;
        }
        double mu = 0.0;
        for (long i = 1; i <= n; i++) mu += seg[i];
        mu /= static_cast<double>(n);
        double s[3] = {0.0, 0.0, 0.0};
        for (long v = 0; v < 3; v++) {
            for (long i = 0; i < n; i++) s[v] += seg[i + v] * seg[i + v];
            s[v] = s[v] / static_cast<double>(n) - mu * mu;
        }
        // A silent stretch gets faint noise, so its frequencies stay defined.
        if (s[0] * s[1] * s[2] == 0.0) {
            if (!noise) return false;
            for (long i = 1; i <= n; i++) seg[i] = sdx * qvGauss(0.0, 1.0) / 100000.0;
        }
        for (long v = 0; v < 3; v++) {
            std::fill(a.re[v].begin(), a.re[v].end(), 0.0);
            std::fill(a.im[v].begin(), a.im[v].end(), 0.0);
            for (long l = 0; l < n; l++) a.re[v][l] = (seg[l + v] - mu) * wal->data[l];
            execFFT(a.rec.get(), a.re[v].data(), a.im[v].data(), 0);
        }
        for (long b = 0; b < rows; b++) {
            const Complex f0(a.re[0][b], a.im[0][b]), f1(a.re[1][b], a.im[1][b]), f2(a.re[2][b], a.im[2][b]);
            const double mag0 = std::sqrt(std::norm(f0)), mag1 = std::sqrt(std::norm(f1));
            const double crf = instantaneous(fs, fftl, b, f1, mag1, f2 * rot[b] - f1);
            const double crf0 = instantaneous(fs, fftl, b, f0, mag0, f1 * rot[b] - f0);
            a.frequency[b] = 2.0 * pi * crf;
            a.change[b] = 2.0 * pi * (crf - crf0);
            a.magnitude[b] = mag1;
        }
        return true;
    }
};

} // namespace

velmorin::halvo::NoiseNormalisation::NoiseNormalisation(double fs, long fftl, double shiftm, long rows)
    : fs_(fs), fftl_(fftl), timeTerm_(static_cast<size_t>(rows)), c2acc_(static_cast<size_t>(rows))
{
    double *c = znrmlcf2(shiftm, 1.0);
    c1_ = c[0];
    // A running product: the time-slope term fades row by row and drops
    // out once the guard fails.
    double c2acc = c[1];
    _xqvFree(c);
    for (long b = 0; b < rows; b++) {
        const double fqv = (static_cast<double>(b) + 0.5) * fs / static_cast<double>(fftl);
        const bool timeTerm = c2acc < 1.7e308 / (fqv * fqv) && c1_ > 0.0 && c2acc > 0.0;
        if (timeTerm) c2acc *= fqv * fqv;
        timeTerm_[static_cast<size_t>(b)] = timeTerm;
        c2acc_[static_cast<size_t>(b)] = c2acc;
    }
}

double velmorin::halvo::NoiseNormalisation::frame(const double *pif, const double *dpif, double *level) const
{
    const long rows = static_cast<long>(c2acc_.size());
    const double fs = fs_;
    const long fftl = fftl_;
    double most = 0.0;
    for (long b = 0; b < rows; b++) {
        const bool last = b == rows - 1;
        const double slp = last ? 0.0 : (pif[b + 1] - pif[b]) / (2.0 * pi * fs / fftl);
        const double dslp = last ? 0.0 : (dpif[b + 1] - dpif[b]) / (2.0 * pi / fftl);
        const double c2acc = c2acc_[static_cast<size_t>(b)];
        double v = 0.0;
        if (timeTerm_[static_cast<size_t>(b)]) {
            v = (dslp / std::sqrt(c2acc)) * (dslp / std::sqrt(c2acc)) + (slp / std::sqrt(c1_)) * (slp / std::sqrt(c1_));
        } else if (c1_ > 0.0) {
            v = (slp / std::sqrt(c1_)) * (slp / std::sqrt(c1_));
        }
        level[b] = v;
        most = std::max(most, v);
    }
    return most;
}

velmorin::halvo::TimeSmoother::TimeSmoother(long w) : w_(w), hann_(unitHann(2 * w + 1)), hannsq_(hann_)
{
    double sum = 0.0;
    for (double &v : hannsq_) sum += (v *= v);
    for (double &v : hannsq_) v /= sum;
}

long velmorin::halvo::stretchedPointCount(double step)
{
    long count = 0;
    for (double sum = 0.0; sum <= 1.0; sum += step) count++;
    return count;
}

qvDVectors refineF06(qvFFTRec *fftrec, qvDVector x, double fs, qvDVector f0raw, long fftl, double eta, long nhmx,
                     double shiftm, long nl, long nu, qvBool allparam_flag, qvVelmorinCallbackFunc call_func,
                     void *user_data, int *current_percent, qvBool *cancel_flag)
{
    if (x == nullptr || x->length < 1 || f0raw == nullptr || f0raw->length < 1 || fftl < 2 || !(fs > 0.0) ||
        !(shiftm > 0.0) || !(eta > 0.0)) {
        return nullptr;
    }
    auto progress = velmorin::halvo::sharedProgress(call_func, user_data, current_percent, cancel_flag);
    const auto checkpoint = [&progress](long budget) {
        return progress.growAndReport(budget) && !progress.cancelled();
    };
    const long nfr = f0raw->length;
    if (nl * nu < 0) {
        nl = 1;
        nu = nfr;
    }
    nl = std::clamp(nl, 1L, nfr + 1);
    nu = std::clamp(nu, nl - 1, nfr);

    const int order = qvNextPow2(static_cast<int>(fftl));
    fftl = 1L << order;
    velmorin::OwnedFFT own;
    qvFFTRec *rec = velmorin::halvo::recordOfOrder(fftrec, order, own);
    if (rec == nullptr) return nullptr;

    // Unvoiced frames are analysed at 160 Hz; their refined F0 stays 0.
    // Analysed frames take 40 Hz at least.
    std::vector<double> f0i(f0raw->data, f0raw->data + nfr);
    for (long k = 0; k < nfr; k++) {
        double &f = f0i[static_cast<size_t>(k)];
        if (f == 0.0) f = 160.0;
        if (k >= nl - 1 && k < nu) f = std::max(f, 40.0);
    }
    const long rows = fftl / 2 + 1;
    std::vector<double> bin0(static_cast<size_t>(nfr));
    for (long i = 0; i < nfr; i++) {
        bin0[static_cast<size_t>(i)] = std::max(0.0, static_cast<double>(fftl) * f0i[static_cast<size_t>(i)] / fs);
    }
    const auto w = static_cast<long>(qvRound(fs * 1.5 / 1000.0 * 0.5 / shiftm));
    const velmorin::halvo::TimeSmoother smoother(w);
    const Prototype prototype = prototypeWindow(fftl, fs, eta);
    std::vector<double> xp(static_cast<size_t>(x->length + 2 * fftl), 0.0);
    std::copy_n(x->data, x->length, xp.begin() + fftl);
    Refinement refinement{xp,
                          std::vector<Complex>(static_cast<size_t>(fftl)),
                          fs,
                          fftl,
                          shiftm,
                          rows,
                          dvstd(x, nullptr),
                          velmorin::halvo::NoiseNormalisation(fs, fftl, shiftm, rows)};
    for (long b = 0; b < fftl; b++) {
        refinement.rot[static_cast<size_t>(b)] = std::polar(1.0, -2.0 * pi * static_cast<double>(b) / fftl);
    }
    SparseMaps maps(bin0, nhmx, rows, smoother.reach());
    if (!checkpoint(2)) return nullptr;
    qvDebug(1, "refineF06", "F0 refinement using F0 adaptive analysis: %d\n", progress.current());

    // The frames on the worker pool, each worker with a transform of its
    // own (made here, as plans may not be made concurrently). A silent
    // frame draws noise from the process's sequence: those frames are left
    // to the calling thread afterwards, in frame order, so they draw what
    // one thread running every frame would.
    const long analysed = nu - (nl - 1);
    const long workers = velmorin::frameWorkers(analysed);
    std::vector<std::unique_ptr<FrameAnalyser>> analysers;
    for (long k = 0; k < workers; k++) {
        auto a = std::make_unique<FrameAnalyser>(rec, k, fftl, rows);
        if (!a->rec.ok()) break;
        analysers.push_back(std::move(a));
    }
    std::vector<char> silent(static_cast<size_t>(std::max(0L, analysed)), 0);
    std::atomic<bool> failed{false};
    const auto analyseFrame = [&](FrameAnalyser &a, long k, bool noise) {
        const OwnedVector wal = stretchedWindow(prototype, f0i[static_cast<size_t>(k)]);
        if (wal == nullptr) return false;
        if (!refinement.analyse(a, k, wal.get(), noise)) {
            silent[static_cast<size_t>(k - (nl - 1))] = 1;
            return true;
        }
        a.largest =
            std::max(a.largest, refinement.normalisation.frame(a.frequency.data(), a.change.data(), a.level.data()));
        maps.keep(k, a.level.data(), a.frequency.data(), a.magnitude.data());
        return true;
    };
    auto body = [&](long begin, long end, long worker) {
        FrameAnalyser &a = *analysers[static_cast<size_t>(worker)];
        for (long k = nl - 1 + begin; k < nl - 1 + end; k++) {
            qvDebug(100, "refineF06", "kk = %ld / %ld\n", k, nu);
            if (!analyseFrame(a, k, false)) failed.store(true);
        }
    };
    auto finished = [&](long done) {
        const double share = static_cast<double>(done) * 18.0 / static_cast<double>(nu - nl + 1);
        return progress.reportOffset(static_cast<long>(qvRound(share)));
    };
    if (analysed > 0 && !velmorin::runFramesOnPool(analysed, static_cast<long>(analysers.size()), body, finished)) {
        return nullptr;
    }
    for (long k = nl - 1; k < nu && !failed.load(); k++) {
        if (silent[static_cast<size_t>(k - (nl - 1))] != 0 && !analyseFrame(*analysers[0], k, true)) {
            failed.store(true);
        }
    }
    double maxmmp = 0.0;
    for (const auto &a : analysers) maxmmp = std::max(maxmmp, a->largest);
    if (failed.load()) {
        qvWarning("Error: refineF06\n");
        return nullptr;
    }
    progress.grow(18);
    qvDebug(1, "refineF06", "start calculation of relative noise level: %d\n", progress.current());
    if (!checkpoint(2)) return nullptr;

    // The smoothings along time: a bin's row is smoothed only where a frame
    // reads it, from the frames around. Their shares of the running
    // percentage go by bin, as smoothing whole rows would report them.
    for (const long budget : {13L, 12L}) {
        for (long b = 0; b < rows; b++) {
            const double share = static_cast<double>(b + 1) * static_cast<double>(budget) / static_cast<double>(rows);
            if (!progress.reportOffset(static_cast<long>(qvRound(share)))) return nullptr;
        }
        progress.grow(budget);
        if (budget == 13) qvDebug(1, "refineF06", "start power adaptive weighting: %d\n", progress.current());
    }

    velmorin::OwnedVectors out(xdvsalloc(allparam_flag ? 2 : 1));
    out->vector[0] = velmorin::zeros(nfr);
    if (allparam_flag) out->vector[1] = velmorin::zeros(nfr);
    const double floor = maxmmp * 1e-7;
    auto readout = [&](long begin, long end, long) {
        for (long i = begin; i < end; i++) {
            const auto level = [&](long b) { return [&maps, b](long j) { return maps.level(b, j); }; };
            const auto frequencyAt = [&](long b) {
                return smoother.frequencyAt([&](long j) { return maps.magnitude(b, j); },
                                            [&](long j) { return maps.frequency(b, j); }, nfr, i);
            };
            double s1 = 0.0, s2 = 0.0, s3 = 0.0;
            readRows(bin0[static_cast<size_t>(i)], nhmx, rows, [&](long h, long r, double fr) {
                const double n0 = smoother.noiseAt(level(r), nfr, i, floor);
                const double n1 = smoother.noiseAt(level(r + 1), nfr, i, floor);
                const double nz = (n0 + fr * (n1 - n0)) / (h * h);
                if (nz == 0.0) return;
                const double p0 = frequencyAt(r);
                const double p1 = frequencyAt(r + 1);
                const double fh = (p0 + fr * (p1 - p0)) / (2.0 * pi * h);
                s1 += fh / std::sqrt(nz);
                s2 += 1.0 / std::sqrt(nz);
                s3 += 1.0 / nz;
            });
            const bool voiced = f0raw->data[i] > 0.0;
            out->vector[0]->data[i] = voiced && s2 != 0.0 ? s1 / s2 : 0.0;
            if (allparam_flag) out->vector[1]->data[i] = voiced ? std::sqrt(s3) : 1.0;
        }
    };
    auto quiet = [](long) { return true; };
    velmorin::runFramesOnPool(nfr, velmorin::frameWorkers(nfr), readout, quiet);
    if (!checkpoint(1)) return nullptr;
    qvDebug(1, "refineF06", "done\n");
    return out.release();
}
