// First-generation smoothing along frequency: the F0-adaptive kernels, the
// smooth half-wave rectifier, the safeguard lifter and the mirroring of the
// spectrum below half the F0.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "velmorin/core/velmorinOwned.h"
#include "velmorin/spectrogram/velmorinRazaraBody.h"
#include "velmorin/spectrogram/velmorinRazaraWork.h"

namespace {

// A smoothed spectrum never divides by an exact 0.
constexpr double zeroGuard = 2.220446049250313e-16;

// Packed real spectrum (bin 0, bin n/2, then re and im of bin k) times the
// real even gain g (bins 0 .. n/2).
void multiplyPacked(double *x, long n, const double *g)
{
    x[0] *= g[0];
    x[1] *= g[n / 2];
    for (long k = 1; k < n / 2; k++) {
        x[2 * k] *= g[k];
        x[2 * k + 1] *= g[k];
    }
}

} // namespace

void velmorin::razara::halfRectify(double *v, long n)
{
    // ln(2 cosh a) as |a| + ln(1 + e^(-2 |a|)): the same values without the
    // overflow of cosh beyond |a| of about 710.
    for (long i = 0; i < n; i++) {
        const double a = std::fabs(4.0 * v[i] / 1.4);
        v[i] = (4.0 * v[i] + 1.4 * (a + std::log1p(std::exp(-2.0 * a)))) / 8.0;
    }
}

void velmorin::razara::safeguardLifter(long fftl, double *lft)
{
    for (long i = 0; i < fftl; i++) {
        const double distance = std::fabs(static_cast<double>(i - fftl / 2)) - static_cast<double>(fftl) / 30.0;
        lft[i] = 1.0 / (1.0 + std::exp(-distance / 2.0));
    }
}

void velmorin::razara::mirrorLowSpectrum(double *pw, long n, double f0, double fs, std::vector<double> &scratch)
{
    const double p = static_cast<double>(n) * f0 / fs;
    const long replaced = std::min(static_cast<long>(std::floor(p / 2.0 + 1.0)), n / 2 + 1);
    // The interpolation reads the spectrum as it was, over its first
    // ceil(p + 1) bins.
    const long span = std::clamp(static_cast<long>(std::ceil(p + 1.0)), 1L, n / 2 + 1);
    scratch.assign(pw, pw + span);
    for (long i = 0; i < replaced; i++) {
        const double at = std::clamp(p - static_cast<double>(i), 0.0, static_cast<double>(span - 1));
        const long k = std::min(static_cast<long>(at), span - 1);
        const double next = k + 1 < span ? scratch[k + 1] : scratch[k];
        pw[i] = scratch[k] + (at - static_cast<double>(k)) * (next - scratch[k]);
    }
    for (long k = 1; k < n / 2; k++) pw[n - k] = pw[k];
}

velmorin::razara::FrequencySmoother::FrequencySmoother(qvFFTRec *rec)
    : rec_(rec), n_(qvGetFFTLength(rec)), wwt_(n_ / 2 + 1), ww2t_(n_ / 2 + 1), spw_(n_), ratio_(n_)
{
}

void velmorin::razara::FrequencySmoother::makeKernels(const Coefficients &ovc, const double *lft, double t0)
{
    // On the quefrency axis, theta = pi k / t0 (bins k and n - k share a
    // value): the triangle's (sin 3 theta / 3 theta)^2 and the optimum
    // kernel's cosine series times (sin theta / theta)^2.
    wwt_[0] = 1.0;
    ww2t_[0] = ovc[0] + 2.0 * ovc[1] + 2.0 * ovc[2];
    for (long k = 1; k <= n_ / 2; k++) {
        const double theta = std::numbers::pi * static_cast<double>(k) / t0;
        const double s = std::sin(theta), c = std::cos(theta);
        const double cos2 = 2.0 * c * c - 1.0;
        const double cos4 = 2.0 * cos2 * cos2 - 1.0;
        const double sin3 = s * (3.0 - 4.0 * s * s);
        const double sinc = s / theta, sinc3 = sin3 / (3.0 * theta);
        wwt_[k] = sinc3 * sinc3 * (lft != nullptr ? lft[k] : 1.0);
        ww2t_[k] = (ovc[0] + 2.0 * ovc[1] * cos2 + 2.0 * ovc[2] * cos4) * sinc * sinc;
    }
    if (lft != nullptr) wwt_[0] *= lft[0];
}

bool velmorin::razara::FrequencySmoother::smooth(const double *pw, const Coefficients &ovc, const double *lft,
                                                 double t0, double *out)
{
    const long half = n_ / 2;
    // Frames of one F0 (all unvoiced frames among them) share the kernels.
    if (t0 != kernelT0_ || ovc != kernelOvc_ || lft != kernelLifter_) {
        makeKernels(ovc, lft, t0);
        kernelT0_ = t0;
        kernelOvc_ = ovc;
        kernelLifter_ = lft;
    }

    std::copy(pw, pw + n_, spw_.begin());
    if (qvExecRealFFT(rec_, spw_.data(), 0) == 0) return false;
    multiplyPacked(spw_.data(), n_, wwt_.data());
    if (qvExecRealFFT(rec_, spw_.data(), 1) == 0) return false;
    for (long i = 0; i < n_; i++) {
        if (spw_[i] == 0.0) spw_[i] = zeroGuard;
        ratio_[i] = pw[i] / spw_[i];
    }
    if (qvExecRealFFT(rec_, ratio_.data(), 0) == 0) return false;
    multiplyPacked(ratio_.data(), n_, ww2t_.data());
    if (qvExecRealFFT(rec_, ratio_.data(), 1) == 0) return false;
    const double norm = ww2t_[0];
    // The ratio's smoothed form is even (full FFT order): rectify one half
    // and mirror it.
    for (long i = 0; i <= half; i++) ratio_[i] /= norm;
    halfRectify(ratio_.data(), half + 1);
    qvFFTTurn(rec_, ratio_.data(), nullptr);
    for (long i = 0; i < n_; i++) out[i] = ratio_[i] * spw_[i];
    return true;
}

void sbHalfRectifySpectrum(qvDVector spw)
{
    if (spw == nullptr) return;
    qv::pullForHost(spw);
    velmorin::razara::halfRectify(spw->data, spw->length);
}

qvDVector xsbGetSafeguardLifter(long fftl)
{
    if (fftl < 1) return nullptr;
    qvDVector lft = xdvalloc(fftl);
    velmorin::razara::safeguardLifter(fftl, lft->data);
    return lft;
}

void sbMirrorLowSpectrum(qvDVector pw, double f0, double fs)
{
    if (pw == nullptr || pw->length < 2) return;
    qv::pullForHost(pw);
    std::vector<double> scratch;
    velmorin::razara::mirrorLowSpectrum(pw->data, pw->length, f0, fs, scratch);
}

qvDVector xsbSmoothFrequencyC03ma(qvFFTRec *fftrec, qvDVector pw, qvDVector ovc, qvDVector lft, double t0, long fftl)
{
    const long n = qvGetFFTLength(fftrec);
    if (pw == nullptr || ovc == nullptr || ovc->length < 3 || n != fftl || pw->length < n ||
        (lft != nullptr && lft->length < n / 2 + 1))
        return nullptr;
    qv::pullForHost(pw);
    qv::pullForHost(ovc);
    if (lft != nullptr) qv::pullForHost(lft);
    velmorin::razara::Coefficients c{ovc->data[0], ovc->data[1], ovc->data[2], ovc->length > 3 ? ovc->data[3] : 0.0};
    velmorin::OwnedVector out(xdvalloc(n));
    velmorin::razara::FrequencySmoother smoother(fftrec);
    if (!smoother.smooth(pw->data, c, lft != nullptr ? lft->data : nullptr, t0, out->data)) return nullptr;
    return out.release();
}
