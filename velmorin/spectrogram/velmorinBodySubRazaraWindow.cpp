// First-generation frame spectra: the segment, the pitch-adaptive window and
// its complement, their power spectra and the blend of the two.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "signal/spline.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/spectrogram/velmorinRazaraBody.h"
#include "velmorin/spectrogram/velmorinRazaraWork.h"

namespace {

// Window position of element i of a frame of framel samples.
double position(long i, long framel)
{
    // Zero falls on element framel / 2 - 1, so an even frame reaches one sample further right: 8
    // samples run from -3 to 4.
    return static_cast<double>(i - framel / 2 + 1);
}

bool filled(qvDVector v)
{
    return v != nullptr && v->length > 0;
}

} // namespace

void velmorin::razara::cutSignal(const double *sig, long sigLength, long offset, long length, double *out)
{
    double sum = 0.0;
    for (long i = 0; i < length; i++) {
        const long k = offset + i;
        // The offset may be negative or run past the end; samples outside the signal read as 0 but
        // still count in the mean. Signal 2, 4 cut at offset -1 over 3 samples gives 0, 2, 4 and,
        // less the mean of 2, ends as -2, 0, 2.
        out[i] = k >= 0 && k < sigLength ? sig[k] : 0.0;
        sum += out[i];
    }
    const double mean = sum / static_cast<double>(length);
    for (long i = 0; i < length; i++) out[i] -= mean;
}

void velmorin::razara::singleWindow(double t0, double coef, long framel, double *w)
{
    // A coef below 1 does not narrow the Gaussian. At a distance of one width from the centre it
    // has fallen to e^-pi, about 0.043.
    const double width = t0 * std::max(1.0, coef);
    double energy = 0.0;
    for (long i = 0; i < framel; i++) {
        const double b = position(i, framel) / width;
        w[i] = std::exp(-std::numbers::pi * b * b);
        energy += w[i] * w[i];
    }
    // Unit energy keeps the level of the spectra from growing with the window's width, and so with
    // t0.
    const double scale = 1.0 / std::sqrt(energy);
    for (long i = 0; i < framel; i++) w[i] *= scale;
}

void velmorin::razara::doubleWindow(const double *w, double t0, double coef, long framel, double *wd)
{
    // The sine is 0 at the window's centre and has opposite signs on its two sides, peaking at t0
    // / 2 from it. In frequency this moves the window's response by half the F0 up and down, so
    // its power complements that of w between harmonics. Here coef sets the height, not the width
    // as in singleWindow.
    for (long i = 0; i < framel; i++) wd[i] = coef * w[i] * std::sin(std::numbers::pi * position(i, framel) / t0);
}

bool velmorin::razara::powerSpectrum(qvFFTRec *rec, const double *cx, const double *w, long length, double pc,
                                     double *out)
{
    const long n = qvGetFFTLength(rec);
    for (long i = 0; i < length; i++) out[i] = cx[i] * w[i];
    // The transform works in place over n values, so out must hold n and length must not exceed
    // it; xsbGetPowerSpectrum checks this before calling.
    std::fill(out + length, out + n, 0.0);
    // |X|^(2p) with p = pc / 2.
    return qvExecFFTPower(rec, out, pc / 2.0) != 0;
}

void velmorin::razara::doublePowerSpectrum(const double *pws, const double *pwd, long n, double pc, double *out)
{
    for (long i = 0; i < n; i++) {
        const double s = pws[i] + pwd[i];
        // Both inputs are taken as squared magnitudes, whatever pc is: 9 and 16 give 25 for pc = 2
        // and 5 for pc = 1. Each element depends only on its own index, so out may be one of the
        // inputs.
        out[i] = pc == 2.0 ? s : std::pow(std::sqrt(s), pc);
    }
}

qvDVector xsbCutSignal(qvDVector sig, long offset, long length)
{
    if (sig == nullptr || length < 1) return nullptr;
    qv::pullForHost(sig);
    qvDVector out = xdvalloc(length);
    velmorin::razara::cutSignal(sig->data, sig->length, offset, length, out->data);
    return out;
}

qvDVector xsbGetPowerSpectrum(qvFFTRec *fftrec, qvDVector cx, qvDVector wxe, double pc)
{
    const long n = qvGetFFTLength(fftrec);
    if (!filled(cx) || wxe == nullptr || wxe->length != cx->length || cx->length > n) return nullptr;
    qv::pullForHost(cx);
    qv::pullForHost(wxe);
    // The owner frees the buffer if the transform fails; release hands it to the caller on
    // success.
    velmorin::OwnedVector out(xdvalloc(n));
    if (!velmorin::razara::powerSpectrum(fftrec, cx->data, wxe->data, cx->length, pc, out->data)) return nullptr;
    return out.release();
}

qvDVector xsbGetDoublePowerSpectrum(qvDVector pws, qvDVector pwd, double pc)
{
    if (!filled(pws) || !filled(pwd)) return nullptr;
    qv::pullForHost(pws);
    qv::pullForHost(pwd);
    // Spectra of unequal length are combined over their common part only.
    const long n = std::min(pws->length, pwd->length);
    qvDVector out = xdvalloc(n);
    velmorin::razara::doublePowerSpectrum(pws->data, pwd->data, n, pc, out->data);
    return out;
}

qvDVector xsbGetSingleWindow(double t0, double coef, long framel)
{
    if (framel < 1) return nullptr;
    qvDVector w = xdvalloc(framel);
    velmorin::razara::singleWindow(t0, coef, framel, w->data);
    return w;
}

qvDVector xsbGetDoubleWindow(qvDVector wxs, double t0, double coef, long framel)
{
    if (wxs == nullptr || framel < 1 || wxs->length < framel) return nullptr;
    qv::pullForHost(wxs);
    qvDVector wd = xdvalloc(framel);
    velmorin::razara::doubleWindow(wxs->data, t0, coef, framel, wd->data);
    return wd;
}

double sbOptimumBlending(double eta)
{
    // The weight of the complementary window falls as eta grows, from 1.03 at 1.0 to 0.2695 at
    // 1.6. The spline passes through these knots, so eta = 1.4 gives 0.43.
    static constexpr double etas[] = {1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6};
    static constexpr double weights[] = {1.03, 0.83, 0.67, 0.54, 0.43, 0.343, 0.2695};
    constexpr long knots = std::size(etas);
    velmorin::OwnedVector x(xdvalloc(knots));
    velmorin::OwnedVector y(xdvalloc(knots));
    velmorin::OwnedVector at(xdvalloc(1));
    std::copy_n(etas, knots, x->data);
    std::copy_n(weights, knots, y->data);
    at->data[0] = eta;
    velmorin::OwnedVector value(xdvspline(x.get(), y.get(), at.get(), QV_TRUE));
    // A failed spline is reported as NaN, which no equality test catches; a caller has to use
    // std::isnan before scaling a window by it.
    return value != nullptr ? value->data[0] : NAN;
}
