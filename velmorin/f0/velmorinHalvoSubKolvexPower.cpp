// Voiced power, score curves, the voiced/unvoiced decision, and the
// F0-adaptive score and power.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/qvBase.h"
#include "signal/fft.h"
#include "signal/filter.h"
#include "vector/vmath.h"
#include "vector/window.h"
#include "velmorin/f0/velmorinKolvexF0Track.h"

namespace {

// Precision code of the engine's FFT records, handed to FFT plug-ins.
constexpr int enginePrecision = 33;

// A curve sampled every `step` from `origin`, read at t by linear
// interpolation; the first and last segments extend beyond the ends.
struct UniformCurve {
    const double *y;
    long length;
    double origin;
    double step;

    double at(double t) const
    {
        if (length < 2) return length == 1 ? y[0] : 0.0;
        const double u = (t - origin) / step;
        // The index is clamped but the fraction is not, which gives the extension beyond the ends:
        // with length 4 and u = 5.5, k is 2 and the result is y[2] + 3.5 * (y[3] - y[2]). The
        // bound length - 2 keeps y[i + 1] inside the array.
        const double k = std::clamp(std::floor(u), 0.0, static_cast<double>(length - 2));
        const auto i = static_cast<long>(k);
        return y[i] + (u - k) * (y[i + 1] - y[i]);
    }
};

// A Hann window (no zero end points) of n points scaled to sum 1, negated
// with `complement`, plus 1 at `centre` then (so that it keeps what varies
// slower than the window).
qvDVector unitWindow(long n, bool complement, long centre)
{
    qvDVector w = xdvhanning(n);
    double sum = 0.0;
    for (long i = 0; i < n; i++) sum += w->data[i];
    const double scale = (complement ? -1.0 : 1.0) / sum;
    for (long i = 0; i < n; i++) w->data[i] *= scale;
    // The negated taps sum to -1, so adding 1 brings the total to 0 and a constant input is
    // cancelled.
    if (complement) w->data[centre] += 1.0;
    return w;
}

void zeroEnds(qvDVector y, long count)
{
    const long n = std::min(count, y->length);
    std::fill(y->data, y->data + std::max(n, 0L), 0.0);
    std::fill(y->data + y->length - std::max(n, 0L), y->data + y->length, 0.0);
}

// The FFT record for filtering with windows of up to `longest` taps.
qvFFTRec *filterFFT(long longest)
{
    return dvinitfft(static_cast<int>(velmorinGetMinFFTOrder(2 * longest, 1)), enginePrecision);
}

// The maximum of the curve at the five times t, t +- delta / 2, t +- delta.
double marginMaximum(const UniformCurve &curve, double t, double delta)
{
    return std::max(
        {curve.at(t + delta), curve.at(t + 0.5 * delta), curve.at(t), curve.at(t - delta), curve.at(t - 0.5 * delta)});
}

// Needs length >= 1, because std::clamp is undefined when its upper bound is below the lower one.
long clampIndex(long i, long length) { return std::clamp(i, 0L, length - 1); }

} // namespace

// Smooths x, removes its slow part, rectifies the rest and smooths again, with windows sized in
// median periods. The caller owns the result, which is null for an empty x or a median F0 that is
// NaN or not positive.
qvDVector xtfVoicedPowerExtractor(qvDVector x, double fs, double medianF0)
{
    if (!(medianF0 > 0.0) || x->length == 0) return nullptr;
    // For fs = 16000 and medianF0 = 100, a period of 160 samples, l1 = 2 * 320 - 1 = 639, l2 = 2 *
    // 53 - 1 = 105 and l3 = 453 + 1 = 454.
    const long l1 = 2 * static_cast<long>(qvRound(fs / (0.5 * medianF0))) - 1;
    const auto c1 = static_cast<long>(std::ceil(static_cast<double>(l1) / 2.0));
    const long l2 = 2 * static_cast<long>(qvRound(fs / (3.0 * medianF0))) - 1;
    const auto h2 = static_cast<long>(qvRound(static_cast<double>(l2) / 2.0));
    const long l3 = static_cast<long>(qvRound(2.0 * std::numbers::sqrt2 * fs / medianF0)) + 1;
    const auto h3 = static_cast<long>(qvRound(static_cast<double>(l3) / 2.0));
    // A very high median F0 makes the quotient round to 0 and the length -1. Nothing is allocated
    // yet, so returning here needs no clean-up.
    if (l1 < 1 || l2 < 1) return nullptr;
    qvFFTRec *fft = filterFFT(std::max(l1, l3));
    if (fft == nullptr) return nullptr;

    qvDVector lowPass = unitWindow(l2, false, 0);
    qvDVector slowRemoval = unitWindow(l1, true, c1 - 1);
    qvDVector smoothing = unitWindow(l3, false, 0);
    qvDVector y1 = xdvfftfiltex(fft, lowPass, x);
    zeroEnds(y1, h2);
    qvDVector y2 = xdvfftfiltex(fft, slowRemoval, y1);
    zeroEnds(y2, c1 + h2);
    // Taking the magnitude, not the square, leaves an amplitude, which suits the 20 * log10
    // applied to a source below.
    for (long i = 0; i < y2->length; i++) y2->data[i] = std::abs(y2->data[i]);
    qvDVector y3 = xdvfftfiltex(fft, smoothing, y2);
    // The start offset is about half of each of the three windows, which lines the result up with
    // x again.
    qvDVector source = xdvcut(y3, c1 + h2 + h3, x->length);
    for (qvDVector v : {lowPass, slowRemoval, smoothing, y1, y2, y3}) xdvfree(v);
    dvfreefft(fft);
    return source;
}

qvDVector xtfCalcScoreInterpolated(qvDVector skeltonScore, double shiftm, double fs, long length, double medianF0,
                                   double marginWeight)
{
    const UniformCurve curve{skeltonScore->data, skeltonScore->length, 0.0, shiftm / 1000.0};
    const double delta = marginWeight / medianF0;
    qvDVector score = xdvalloc(std::max(length, 0L));
    for (long i = 0; i < score->length; i++) {
        score->data[i] = marginMaximum(curve, static_cast<double>(i) / fs, delta);
    }
    return score;
}

qvDVector xtfCalcScoreInterpolatedSimple(qvDVector skeltonScore, double shiftm, double medianF0, double marginWeight)
{
    // The five-point margin in whole frames: marginWeight = 1, medianF0 = 100 and shiftm = 5 give
    // h = 1, so frames i +- 1 and i +- 2 are compared. Neighbours outside the score are skipped,
    // not extrapolated.
    const auto h = static_cast<long>(qvRound(marginWeight / medianF0 * 1000.0 / shiftm * 0.5));
    const long n = skeltonScore->length;
    qvDVector score = xdvalloc(n);
    for (long i = 0; i < n; i++) {
        double best = skeltonScore->data[i];
        for (long k : {i + 2 * h, i + h, i - 2 * h, i - h}) {
            if (k >= 0 && k < n) best = std::max(best, skeltonScore->data[k]);
        }
        score->data[i] = best;
    }
    return score;
}

double tfCalcSourceMedianLevel(qvDVector source, double sourceFs, qvDVector score, double scoreShiftm,
                               double scoreThreshold)
{
    // On equal grids the index is used directly, because a scale that comes out just under 1 would
    // make the floor below pick the previous sample.
    const bool sameGrid = 1000.0 / scoreShiftm == sourceFs;
    const double scale = scoreShiftm / 1000.0 * sourceFs;
    std::vector<double> values;
    for (long i = 0; i < score->length; i++) {
        if (score->data[i] <= scoreThreshold) continue;
        const long s = sameGrid ? i : static_cast<long>(std::floor(static_cast<double>(i) * scale));
        // A frame past the end of the source counts as 0 and so pulls the median down.
        values.push_back(s >= 0 && s < source->length ? source->data[s] : 0.0);
    }
    double level = 0.0;
    if (!values.empty()) {
        _qvDVector v{static_cast<long>(values.size()), values.data(), nullptr, nullptr, nullptr, QV_TRUE};
        level = dvmedian(&v);
    }
    return level > 0.0 ? 20.0 * std::log10(level) : -100.0;
}

qvDVector xtfCalcVuv(qvDVector source, double sourceFs, qvDVector score, double scoreShiftm, long length,
                     double vuvShiftm, double medianLevel, double scoreThreshold, double sourceMargindB,
                     qvDVector outputPeriodicityLevel)
{
    qvDVector vuv = xdvalloc(std::max(length, 0L));
    for (long i = 0; i < vuv->length; i++) {
        const double t = static_cast<double>(i) * vuvShiftm / 1000.0;
        double frameScore = 0.0, level = 0.0;
        if (score->length > 0) {
            frameScore = score->data[clampIndex(static_cast<long>(qvRound(1000.0 * t / scoreShiftm)), score->length)];
        }
        if (source->length > 0)
            level = source->data[clampIndex(static_cast<long>(qvRound(sourceFs * t)), source->length)];
        // Both tests must pass. With a median level of -20 dB and a margin of 30 dB, the source
        // has to exceed -50 dB. Testing level > 0 first keeps log10 away from zero, and makes an
        // empty source unvoiced.
        const bool voiced =
            frameScore > scoreThreshold && level > 0.0 && 20.0 * std::log10(level) > medianLevel - sourceMargindB;
        vuv->data[i] = voiced ? 1.0 : 0.0;
        if (outputPeriodicityLevel != nullptr && i < outputPeriodicityLevel->length) {
            outputPeriodicityLevel->data[i] = frameScore;
        }
    }
    return vuv;
}

// Averages the score over one period centred on each frame, as a difference of the cumulative sum
// times f. At f = 100 the span is t - 5 ms to t + 5 ms. Frames without a positive F0 get 0.
qvDVector xtfF0AdaptiveSmoothing(qvDVector periodicityScore, qvDVector f0, qvDVector, double shiftm, double)
{
    const double dt = shiftm / 1000.0;
    const long n = periodicityScore->length;
    // The cumulative score with a flat step before the first frame and after
    // the last.
    std::vector<double> q(static_cast<size_t>(n + 2));
    double sum = 0.0;
    for (long i = 0; i < n; i++) {
        sum += periodicityScore->data[i] * dt;
        q[static_cast<size_t>(i + 1)] = sum;
    }
    // UniformCurve extends its end segments, so these flat steps hold the sum constant outside the
    // frames. Without them, a period reaching past an end would gather score that does not exist.
    q.front() = n > 0 ? q[1] : 0.0;
    q.back() = sum;
    const UniformCurve curve{q.data(), n + 2, -dt, dt};
    const long frames = std::min(n, f0->length);
    qvDVector smoothed = xdvalloc(frames);
    for (long k = 0; k < frames; k++) {
        const double f = f0->data[k];
        const double t = static_cast<double>(k) * dt;
        smoothed->data[k] = f > 0.0 ? (curve.at(t + 0.5 / f) - curve.at(t - 0.5 / f)) * f : 0.0;
    }
    return smoothed;
}

// The voiced frames only set the filter lengths, through the median and mean F0. Power is then
// computed for every frame with a positive F0, even one that vuv marks unvoiced. Null means no
// voiced frame, an empty x or no FFT record.
qvDVector xtfF0AdaptivePower(qvDVector x, qvDVector f0, qvDVector vuv, double shiftm, double fs)
{
    std::vector<double> voiced;
    for (long k = 0; k < f0->length; k++) {
        const bool isVoiced = vuv != nullptr ? k < vuv->length && vuv->data[k] > 0.0 : f0->data[k] > 0.0;
        if (isVoiced && f0->data[k] > 0.0) voiced.push_back(f0->data[k]);
    }
    if (voiced.empty() || x->length == 0) return nullptr;
    double meanF0 = 0.0;
    for (double f : voiced) meanF0 += f;
    meanF0 /= static_cast<double>(voiced.size());
    _qvDVector voicedVector{static_cast<long>(voiced.size()), voiced.data(), nullptr, nullptr, nullptr, QV_TRUE};
    const double medianF0 = dvmedian(&voicedVector);

    const auto half = static_cast<long>(qvRound(fs / (4.0 * medianF0)));
    const auto h2 = static_cast<long>(qvRound(0.5 * fs / meanF0));
    qvFFTRec *fft = filterFFT(std::max(2 * half + 1, 2 * h2 + 1));
    if (fft == nullptr) return nullptr;
    qvDVector smoothing = unitWindow(2 * half + 1, false, 0);
    qvDVector slowRemoval = unitWindow(2 * h2 + 1, true, h2);
    qvDVector y1 = xdvfftfiltex(fft, smoothing, x);
    zeroEnds(y1, half);
    qvDVector y2 = xdvfftfiltex(fft, slowRemoval, y1);
    dvfreefft(fft);

    // The cumulative energy over the sample times, read one period around
    // each frame.
    std::vector<double> energy(static_cast<size_t>(x->length));
    double sum = 0.0;
    for (long i = 0; i < x->length; i++) {
        // The two filters together lag by half + h2 samples. With fs = 16000 and both F0 averages
        // at 100, that is 40 + 80, so sample 0 is read from y2[120].
        const long at = half + h2 + i;
        const double y = at < y2->length ? y2->data[at] : 0.0;
        sum += y * y / fs;
        energy[static_cast<size_t>(i)] = sum;
    }
    for (qvDVector v : {smoothing, slowRemoval, y1, y2}) xdvfree(v);
    // No flat steps are added here, so a period reaching past the signal continues the slope of
    // the end segment, as if the energy at the edge went on.
    const UniformCurve curve{energy.data(), x->length, 0.0, 1.0 / fs};
    qvDVector power = xdvalloc(f0->length);
    for (long k = 0; k < f0->length; k++) {
        const double f = f0->data[k];
        const double t = static_cast<double>(k) * shiftm / 1000.0;
        power->data[k] = f > 0.0 ? (curve.at(t + 0.5 / f) - curve.at(t - 0.5 / f)) * f : 0.0;
    }
    return power;
}
