// The refinement: every frame is analysed with a window stretched to its
// raw F0; the instantaneous frequencies of the first harmonics, weighted by
// how steadily they move in frequency and in time, give the refined F0.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "base/qvBase.h"
#include "base/qvNumber.h"
#include "signal/filter.h"
#include "vector/vmath.h"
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

class Refinement {
public:
    // Maps of nfr frames of which frames first .. last - 1 are analysed
    // (the others stay 0).
    Refinement(qvFFTRec *rec, qvDVector x, double fs, long fftl, double shiftm, long nfr, long first, long last)
        : rec_(rec), fs_(fs), fftl_(fftl), shiftm_(shiftm), rows_(fftl / 2 + 1),
          xp_(x->length + 2 * fftl, 0.0), rot_(fftl), re_(3, std::vector<double>(fftl)),
          im_(3, std::vector<double>(fftl)), block_(3, std::vector<double>(blockFrames * rows_)),
          pif_(xdmalloc(rows_, nfr)), dpif_(xdmalloc(rows_, nfr)), pwm_(xdmalloc(rows_, nfr))
    {
        for (qvDMatrix m : {pif_.get(), dpif_.get(), pwm_.get()}) {
            for (long b = 0; b < rows_; b++) {
                std::fill(m->data[b], m->data[b] + first, 0.0);
                std::fill(m->data[b] + last, m->data[b] + nfr, 0.0);
            }
        }
        std::copy_n(x->data, x->length, xp_.begin() + fftl);
        for (long b = 0; b < fftl; b++) rot_[b] = std::polar(1.0, -2.0 * pi * static_cast<double>(b) / fftl);
        sdx_ = dvstd(x, nullptr);
    }

    long rows() const { return rows_; }

    // The maps of frame k from the window wal; frames come in increasing
    // order, and finish() ends them.
    void analyseFrame(long k, qvDVector wal)
    {
        if (blockCount_ == blockFrames) finish();
        if (blockCount_ == 0) blockStart_ = k;
        double *pif = block_[0].data() + (k - blockStart_) * rows_;
        double *dpif = block_[1].data() + (k - blockStart_) * rows_;
        double *pwm = block_[2].data() + (k - blockStart_) * rows_;
        blockCount_ = k - blockStart_ + 1;
        const long lx = wal->length;
        const auto start = static_cast<long>(
            qvRound(static_cast<double>(k) * fs_ * shiftm_ / 1000.0 + static_cast<double>(fftl_) - lx / 2.0));
        const long n = std::min(lx, fftl_);
        std::vector<double> seg(n + 2);
        for (long i = 0; i < n + 2; i++) {
            const long at = start - 1 + i;
            seg[i] = at >= 0 && at < static_cast<long>(xp_.size()) ? xp_[at] : 0.0;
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
            for (long i = 1; i <= n; i++) seg[i] = sdx_ * qvGauss(0.0, 1.0) / 100000.0;
        }
        for (long v = 0; v < 3; v++) {
            std::fill(re_[v].begin(), re_[v].end(), 0.0);
            std::fill(im_[v].begin(), im_[v].end(), 0.0);
            for (long l = 0; l < n; l++) re_[v][l] = (seg[l + v] - mu) * wal->data[l];
            execFFT(rec_, re_[v].data(), im_[v].data(), 0);
        }
        for (long b = 0; b < rows_; b++) {
            const Complex f0(re_[0][b], im_[0][b]), f1(re_[1][b], im_[1][b]), f2(re_[2][b], im_[2][b]);
            const double mag0 = std::sqrt(std::norm(f0)), mag1 = std::sqrt(std::norm(f1));
            const double crf = instantaneous(fs_, fftl_, b, f1, mag1, f2 * rot_[b] - f1);
            const double crf0 = instantaneous(fs_, fftl_, b, f0, mag0, f1 * rot_[b] - f0);
            pif[b] = 2.0 * pi * crf;
            dpif[b] = 2.0 * pi * (crf - crf0);
            pwm[b] = mag1;
        }
    }

    // Writes the frames analysed since the last call into the maps, bin by
    // bin, so that each bin's row is written in runs rather than one value
    // a frame.
    void finish()
    {
        const qvDMatrix maps[3] = {pif_.get(), dpif_.get(), pwm_.get()};
        for (long m = 0; m < 3; m++) {
            for (long b = 0; b < rows_; b++) {
                double *row = maps[m]->data[b] + blockStart_;
                for (long f = 0; f < blockCount_; f++) row[f] = block_[m][f * rows_ + b];
            }
        }
        blockCount_ = 0;
    }

    qvDMatrix dpif() const { return dpif_.get(); }
    qvDMatrix pif() const { return pif_.get(); }
    qvDMatrix pwm() const { return pwm_.get(); }

private:
    qvFFTRec *rec_;
    double fs_;
    long fftl_;
    double shiftm_;
    long rows_;
    double sdx_ = 0.0;
    std::vector<double> xp_;
    std::vector<Complex> rot_;
    std::vector<std::vector<double>> re_, im_;
    // The frames of a block, frame by frame (pif, dpif, pwm).
    static constexpr long blockFrames = 64;
    std::vector<std::vector<double>> block_;
    long blockStart_ = 0, blockCount_ = 0;
    OwnedMatrix pif_, dpif_, pwm_;
};

} // namespace

long velmorin::halvo::stretchedPointCount(double step)
{
    long count = 0;
    for (double sum = 0.0; sum <= 1.0; sum += step) count++;
    return count;
}

double velmorin::halvo::relativeNoiseLevel(qvDMatrix pif, qvDMatrix dpif, double fs, long fftl, double shiftm)
{
    double *c = znrmlcf2(shiftm, 1.0);
    const double c1 = c[0];
    // A running product: the time-slope term fades row by row and drops
    // out once the guard fails.
    double c2acc = c[1];
    _xqvFree(c);
    const long rows = pif->row, nfr = pif->col;
    double maxmmp = 0.0;
    for (long b = 0; b < rows; b++) {
        const double fqv = (static_cast<double>(b) + 0.5) * fs / static_cast<double>(fftl);
        const bool timeTerm = c2acc < 1.7e308 / (fqv * fqv) && c1 > 0.0 && c2acc > 0.0;
        if (timeTerm) c2acc *= fqv * fqv;
        const bool last = b == rows - 1;
        for (long k = 0; k < nfr; k++) {
            const double slp = last ? 0.0 : (pif->data[b + 1][k] - pif->data[b][k]) / (2.0 * pi * fs / fftl);
            const double dslp = last ? 0.0 : (dpif->data[b + 1][k] - dpif->data[b][k]) / (2.0 * pi / fftl);
            double v = 0.0;
            if (timeTerm) {
                v = (dslp / std::sqrt(c2acc)) * (dslp / std::sqrt(c2acc)) +
                    (slp / std::sqrt(c1)) * (slp / std::sqrt(c1));
            } else if (c1 > 0.0) {
                v = (slp / std::sqrt(c1)) * (slp / std::sqrt(c1));
            }
            dpif->data[b][k] = v;
            maxmmp = std::max(maxmmp, v);
        }
    }
    return maxmmp;
}

bool velmorin::halvo::smoothNoiseLevel(qvDMatrix mmp, double maxmmp, long w, SharedProgress &progress)
{
    const long ls = 2 * w + 1, nfr = mmp->col, len = nfr + 2 * ls;
    const std::vector<double> hann = velmorin::halvo::unitHann(ls);
    std::vector<double> hannsq(hann);
    double sum = 0.0;
    for (double &v : hannsq) sum += (v *= v);
    for (double &v : hannsq) v /= sum;
    std::vector<double> r(len), q1(len), q2(len);
    for (long b = 0; b < mmp->row; b++) {
        std::fill(r.begin(), r.end(), maxmmp * 1e-7);
        for (long j = 0; j < nfr; j++) r[j] += mmp->data[b][j];
        velmorin::halvo::filterDirect(hannsq, r.data(), len, q1.data());
        for (double &v : q1) v = 1.0 / v;
        velmorin::halvo::filterDirect(hann, q1.data(), len, q2.data());
        for (long j = 0; j < nfr; j++) mmp->data[b][j] = 1.0 / q2[std::max(0L, 2 * w - 1 + j)];
        if (!progress.reportOffset(static_cast<long>(qvRound(static_cast<double>(b + 1) * 13.0 / mmp->row)))) {
            return false;
        }
    }
    progress.grow(13);
    return true;
}

namespace {

// The power-weighted mean instantaneous frequency of each row, in place of
// pwm.
bool smoothFrequency(qvDMatrix pwm, qvDMatrix pif, long w, velmorin::SharedProgress &progress)
{
    const long ls = 2 * w + 1, nfr = pwm->col, len = nfr + 2 * ls;
    const std::vector<double> hann = velmorin::halvo::unitHann(ls);
    std::vector<double> pw1(len), pw2(len), s1(len), s2(len);
    for (long b = 0; b < pwm->row; b++) {
        std::fill(pw1.begin(), pw1.end(), 1e-5);
        std::fill(pw2.begin(), pw2.end(), 1e-5);
        for (long j = 0; j < nfr; j++) {
            pw1[j] += pwm->data[b][j];
            pw2[j] += pwm->data[b][j] * pif->data[b][j];
        }
        velmorin::halvo::filterDirect(hann, pw1.data(), len, s1.data());
        velmorin::halvo::filterDirect(hann, pw2.data(), len, s2.data());
        for (long j = 0; j < nfr; j++) pwm->data[b][j] = s2[j + w] / s1[j + w];
        if (!progress.reportOffset(static_cast<long>(qvRound(static_cast<double>(b + 1) * 12.0 / pwm->row)))) {
            return false;
        }
    }
    progress.grow(12);
    return true;
}

} // namespace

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
    std::vector<double> f0i(f0raw->data, f0raw->data + nfr);
    for (double &f : f0i) {
        if (f == 0.0) f = 160.0;
    }
    const Prototype prototype = prototypeWindow(fftl, fs, eta);
    Refinement maps(rec, x, fs, fftl, shiftm, nfr, nl - 1, nu);
    if (!checkpoint(2)) return nullptr;
    qvDebug(1, "refineF06", "F0 refinement using F0 adaptive analysis: %d\n", progress.current());

    for (long k = nl - 1; k < nu; k++) {
        qvDebug(100, "refineF06", "kk = %ld / %ld\n", k, nu);
        f0i[k] = std::max(f0i[k], 40.0);
        const OwnedVector wal = stretchedWindow(prototype, f0i[k]);
        if (wal == nullptr) {
            qvWarning("Error: refineF06\n");
            return nullptr;
        }
        maps.analyseFrame(k, wal.get());
        const double done = static_cast<double>(k - nl + 2) * 18.0 / static_cast<double>(nu - nl + 1);
        if (!progress.reportOffset(static_cast<long>(qvRound(done)))) return nullptr;
    }
    maps.finish();
    progress.grow(18);

    qvDebug(1, "refineF06", "start calculation of relative noise level: %d\n", progress.current());
    const double maxmmp = velmorin::halvo::relativeNoiseLevel(maps.pif(), maps.dpif(), fs, fftl, shiftm);
    if (!checkpoint(2)) return nullptr;

    const auto w = static_cast<long>(qvRound(fs * 1.5 / 1000.0 * 0.5 / shiftm));
    if (!velmorin::halvo::smoothNoiseLevel(maps.dpif(), maxmmp, w, progress)) return nullptr;
    qvDebug(1, "refineF06", "start power adaptive weighting: %d\n", progress.current());
    if (!smoothFrequency(maps.pwm(), maps.pif(), w, progress)) return nullptr;

    const qvDMatrix smmp = maps.dpif(), spfm = maps.pwm();
    velmorin::OwnedVectors out(xdvsalloc(allparam_flag ? 2 : 1));
    out->vector[0] = velmorin::zeros(nfr);
    if (allparam_flag) out->vector[1] = velmorin::zeros(nfr);
    for (long i = 0; i < nfr; i++) {
        const double bin0 = std::max(0.0, static_cast<double>(fftl) * f0i[i] / fs);
        double s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (long h = 1; h <= nhmx; h++) {
            const double pos = static_cast<double>(h) * bin0;
            const auto r = static_cast<long>(pos);
            // A harmonic above the last bin (an unvoiced frame analysed at
            // 160 Hz under a low ceiling) has nothing to read.
            if (r + 1 > maps.rows() - 1) continue;
            const double fr = pos - static_cast<double>(r);
            const double nz = (smmp->data[r][i] + fr * (smmp->data[r + 1][i] - smmp->data[r][i])) / (h * h);
            if (nz == 0.0) continue;
            const double fh = (spfm->data[r][i] + fr * (spfm->data[r + 1][i] - spfm->data[r][i])) / (2.0 * pi * h);
            s1 += fh / std::sqrt(nz);
            s2 += 1.0 / std::sqrt(nz);
            s3 += 1.0 / nz;
        }
        const bool voiced = f0raw->data[i] > 0.0;
        out->vector[0]->data[i] = voiced && s2 != 0.0 ? s1 / s2 : 0.0;
        if (allparam_flag) out->vector[1]->data[i] = voiced ? std::sqrt(s3) : 1.0;
    }
    if (!checkpoint(1)) return nullptr;
    qvDebug(1, "refineF06", "done\n");
    return out.release();
}
