// First-generation shaping of unvoiced parts: the frame powers that unvoiced
// rows are scaled to follow the signal's short-time power where it changes
// fast (onsets, bursts) and the spectrogram's own row sums where it is
// steady.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/qvBase.h"
#include "signal/convolve.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/spectrogram/velmorinRazaraBody.h"

namespace {

// Hanning of n points without its zero ends: 0.5 - 0.5 cos(2 pi (k + 1) / (n + 1)).
std::vector<double> hanning(long n)
{
    // A count of 0 or less gives an empty vector; 3 points give 0.5, 1, 0.5, since the formula
    // spaces them as if a zero stood on either side.
    std::vector<double> h(std::max(n, 0L));
    for (long k = 0; k < n; k++)
        h[k] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(k + 1) / static_cast<double>(n + 1));
    return h;
}

// x convolved with the symmetric lambda (2m + 1 taps), its delay of m
// samples removed, as long as x.
std::vector<double> centredSmoothing(const std::vector<double> &x, const std::vector<double> &lambda, long m)
{
    const long n = static_cast<long>(x.size());
    const long taps = static_cast<long>(lambda.size());
    std::vector<double> y(n, 0.0);
    for (long j = 0; j < n; j++) {
        double sum = 0.0;
        for (long k = 0; k < taps; k++) {
            // At k = m this is x[j] itself, so the output lines up with the input. Samples beyond
            // either end count as 0 and the weights are not renormalised: with taps 0.25, 0.5,
            // 0.25 a constant 1 comes out as 0.75 at both ends.
            const long i = j + m - k;
            if (i >= 0 && i < n) sum += lambda[k] * x[i];
        }
        y[j] = sum;
    }
    return y;
}

// The rounded centre of mass of w: the delay of filtering by it.
long delayOf(qvDVector w)
{
    double moment = 0.0, mass = 0.0;
    for (long k = 0; k < w->length; k++) {
        moment += static_cast<double>(k) * w->data[k];
        mass += w->data[k];
    }
    // A window without positive mass has no centre, so its delay is taken as 0 rather than
    // dividing by 0.
    return mass > 0.0 ? static_cast<long>(qvRound(moment / mass)) : 0;
}

} // namespace

qvDVector xsbGetHanningExpWindow(double fs, long ncw)
{
    // One millisecond of samples, 16 at 16000 Hz; below 500 Hz this rounds to 0 and no window is
    // made.
    const long n = static_cast<long>(qvRound(fs / 1000.0));
    if (n < 1 || ncw < 0) return nullptr;
    const std::vector<double> h = hanning(n);
    const long decay = 2 * ncw + 1;
    qvDVector w = velmorin::zeros(n + decay - 1);
    // Full convolution of the Hanning with a one-sided decay of 1400 per second, which falls to
    // 1/e in about 0.7 ms. Products are added into w, so it must start at zero.
    for (long k = 0; k < n; k++)
        for (long i = 0; i < decay; i++) w->data[k + i] += h[k] * std::exp(-1400.0 / fs * static_cast<double>(i));
    return w;
}

qvDVector xsbGetSignalPower(qvFFTRec *fftrec, qvDVector x, qvDVector w, double ttlv, double shiftl, long ncw, long len)
{
    if (x == nullptr || x->length < 1 || w == nullptr || w->length < 1 || len < 0 || ncw < 0 || !(shiftl > 0.0))
        return nullptr;
    qv::pullForHost(x);
    qv::pullForHost(w);
    velmorin::OwnedVector squared(velmorin::zeros(x->length + 10 * ncw));
    for (long i = 0; i < x->length; i++) squared->data[i] = x->data[i] * x->data[i];
    velmorin::OwnedVector smoothed(xdvfftfiltex(fftrec, w, squared.get()));
    if (smoothed == nullptr) return nullptr;
    const long delay = delayOf(w);
    qvDVector power = velmorin::zeros(len);
    double sum = 0.0;
    for (long j = 0; j < len; j++) {
        // Skipping the delay puts frame j at its own instant in the signal. The position is
        // rounded from j * shiftl each time, so a fractional shift does not drift: at 22.05
        // samples, frame 20 reads sample 441 after the delay.
        const long at = delay + static_cast<long>(qvRound(static_cast<double>(j) * shiftl));
        power->data[j] = at < smoothed->length ? smoothed->data[at] : 0.0;
        sum += power->data[j];
    }
    // The frame powers are scaled to add up to ttlv; a contour that sums to 0 stays as it is.
    if (sum != 0.0)
        for (long j = 0; j < len; j++) power->data[j] *= ttlv / sum;
    return power;
}

qvDVector xsbControlTimeConstUV(qvFFTRec *fftrec, qvDVector xh2, qvDVector xhh, qvDVector sumvec, double ttlv,
                                double ttlv2, double fs, double shiftm, long fftl, long ncw)
{
    if (sumvec == nullptr || sumvec->length < 1 || !(shiftm > 0.0) || !(fs > 0.0)) return nullptr;
    qvDebug(50, "xsbControlTimeConstUV", "fs = %f, shiftm = %f, fftl = %ld, ncw = %ld\n", fs, shiftm, fftl, ncw);
    qv::pullForHost(sumvec);
    const long len = sumvec->length;
    velmorin::OwnedVector h(xsbGetHanningExpWindow(fs, ncw));
    if (h == nullptr) return nullptr;
    const double shiftl = shiftm * fs / 1000.0;
    // pwc supplies the values that are blended and returned, while pwch only decides how much of
    // them to use.
    velmorin::OwnedVector pwc(xsbGetSignalPower(fftrec, xh2, h.get(), ttlv2, shiftl, ncw, len));
    velmorin::OwnedVector pwch(xsbGetSignalPower(fftrec, xhh, h.get(), ttlv, shiftl, ncw, len));
    if (pwc == nullptr || pwch == nullptr) return nullptr;

    // About 7 ms to each side: a 1 ms shift gives m = 7 and 15 taps. With a shift above 14 ms m is
    // 0, and the single tap of 1 leaves the contours unsmoothed.
    const long m = static_cast<long>(qvRound(7.0 / shiftm));
    std::vector<double> lambda = hanning(2 * m + 1);
    double lambdaSum = 0.0;
    for (double v : lambda) lambdaSum += v;
    for (double &v : lambda) v /= lambdaSum;
    const std::vector<double> contour(pwch->data, pwch->data + len);
    std::vector<double> change(len, 0.0);
    for (long j = 1; j < len; j++) change[j] = std::pow(contour[j] - contour[j - 1], 2.0);
    const std::vector<double> level = centredSmoothing(contour, lambda, m);
    const std::vector<double> movement = centredSmoothing(change, lambda, m);
    const double mmaa = *std::max_element(level.begin(), level.end());
    qvDebug(50, "xsbControlTimeConstUV", "mmaa = %f\n", mmaa);

    for (long j = 0; j < len; j++) {
        double r = 0.0;
        // Root mean square change relative to the local level, so a positive scaling of the
        // contour cancels out. Just after a drop to 0 the window can still hold the change while
        // its level is already 0; the contour's peak level then serves as divisor.
        if (movement[j] > 0.0) r = std::sqrt(movement[j]) / (level[j] > 0.0 ? level[j] : mmaa);
        // The switch is centred on r = 0.5625, where sqrt(r) is 0.75 and g is 0.5. At r = 0 g is
        // about 3e-7, leaving practically the row sum; at r = 1 it is about 0.993, nearly all
        // signal power.
        const double g = 1.0 / (1.0 + std::exp(-20.0 * (std::sqrt(r) - 0.75)));
        pwc->data[j] = g * pwc->data[j] + (1.0 - g) * sumvec->data[j];
    }
    return pwc.release();
}
