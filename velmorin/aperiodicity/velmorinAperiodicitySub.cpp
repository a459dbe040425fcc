// The band residual analysis behind the second-generation aperiodicity:
// half-band splitting, F0-adaptive linear prediction residuals, and the
// spectra and sigmoid fits made from them (the F0 normalisation by time
// warping has a file of its own).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/qvBase.h"
#include "signal/filter.h"
#include "vector/vmath.h"
#include "vector/window.h"
#include "velmorin/aperiodicity/velmorinInputChecks.h"
#include "velmorin/core/velmorinFramePool.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinProgress.h"
#include "velmorin/core/velmorinSortedInterp.h"
#include "velmorin/velmorinAperiodicity.h"

using velmorin::OwnedFFT;
using velmorin::OwnedMatrix;
using velmorin::OwnedVector;
using velmorin::SortedInterpolator;

namespace {

// Frames whose F0 is below this, a frame with F0 0 included, skip the prediction altogether and
// keep the ratio 1.0. The test in the frame body is >=, so a stretched signal held at exactly 32
// Hz is still analysed.
constexpr double lowestResidualF0 = 32.0;
// The fit maps ratios linearly from this range onto 0 to 1 before clamping them; with 0 and 1 as
// the ends the mapping leaves them as they are.
constexpr double ratioRangeMin = 0.0;
constexpr double ratioRangeMax = 1.0;

// The normal equations of one frame after another: one decomposition gives
// both the condition number in the largest-row-sum norm (as dmcondp of type
// -1 has it) and the solution, in buffers made once for every frame.
class FrameSolver {
public:
    explicit FrameSolver(long n)
        : factors_(xdmalloc(n, n)), inverse_(xdmalloc(n, n)), weights_(xdvalloc(n)), pivots_(xlvalloc(n)),
          solution_(xdvalloc(n))
    {
    }

    // The condition number of a (n x n), or 2^52 when a cannot be decomposed.
    double condition(qvDMatrix a)
    {
        // The decomposition works on a copy, because a itself is still needed for its norm below
        // and the factors must stay in place for the following solve.
        for (long i = 0; i < a->row; i++) std::copy_n(a->data[i], a->col, factors_->data[i]);
        // The inverse is formed only when the decomposition succeeded, and the joint outcome is
        // remembered so that solve can refuse stale or half-made factors.
        decomposed_ = dmluwb(factors_.get(), weights_.get(), pivots_.get(), nullptr) != QV_FALSE &&
                      dmluinv(inverse_.get(), factors_.get(), pivots_.get()) != QV_FALSE;
        // The value for a singular matrix lies far above the 1e6 limit of the residual analysis,
        // so such a frame takes the same branch as a badly conditioned one.
        return decomposed_ ? dmnorm(a, -1) * dmnorm(inverse_.get(), -1) : singularCondition;
    }

    // a^-1 b for the a of the last condition; null when it had no inverse.
    qvDVector solve(qvDVector b)
    {
        // The vector returned stays the solver's own: the caller must not free it, and the next
        // solve overwrites it.
        if (!decomposed_ || !dvlusolve(solution_.get(), factors_.get(), pivots_.get(), b)) return nullptr;
        return solution_.get();
    }

private:
    static constexpr double singularCondition = 4503599627370496.0;
    OwnedMatrix factors_, inverse_;
    OwnedVector weights_;
    velmorin::OwnedLongVector pivots_;
    OwnedVector solution_;
    // Starts false so that a solve made before the first condition returns null instead of using
    // unset factors.
    bool decomposed_ = false;
};

// A worker's buffers for the residual of one frame after another: the
// predictor matrix (column c, then the target, each a segment long), the
// normal equations and their solver.
struct ResidualScratch {
    ResidualScratch(long columns, long segment)
        : predictors(static_cast<size_t>(columns * segment)), target(segment), error(segment), weighted(segment),
          normal(xdmalloc(columns, columns)), right(xdvalloc(columns)), solver(columns)
    {
    }
    // predictors is one flat block: column c occupies the elements from c * segment to (c + 1) *
    // segment - 1, so that dot can run over contiguous memory.
    std::vector<double> predictors, target, error, weighted;
    OwnedMatrix normal;
    OwnedVector right;
    FrameSolver solver;
};

// x followed by tail, in a new vector.
qvDVector appended(qvDVector x, qvDVector tail)
{
    qvDVector out = xdvalloc(x->length + tail->length);
    std::copy_n(x->data, x->length, out->data);
    std::copy_n(tail->data, tail->length, out->data + x->length);
    return out;
}

// x followed by tail, grown in x's own storage (a large block grows where it
// is, without a second copy beside it); null, with x freed, when it cannot
// grow or is missing (a band whose filtering failed).
qvDVector grownBy(OwnedVector x, qvDVector tail)
{
    // A null x stands for a failed step before this call; passing it on as null lets the caller
    // test once, after growing.
    if (x == nullptr) return nullptr;
    const long length = x->length + tail->length;
    // Ownership leaves x here, so from this line on the block has to be freed by hand on failure.
    // A failed growth is recognised by a length other than the one asked for.
    qvDVector grown = xdvrealloc(x.release(), length);
    if (grown->length != length) {
        xdvfree(grown);
        return nullptr;
    }
    std::copy_n(tail->data, tail->length, grown->data + length - tail->length);
    return grown;
}

// Sum of a[n] b[n] over n < count in four interleaved partial sums, which
// the processor can add side by side.
double dot(const double *a, const double *b, long count)
{
    // Blocks of four feed one partial sum each and the remainder goes into the first: with count
    // 10, elements 0 to 7 are spread over the four sums and 8 and 9 join partial[0]. Summing in
    // another order would change the last bits of the results.
    double partial[4] = {0.0, 0.0, 0.0, 0.0};
    long n = 0;
    for (; n + 4 <= count; n += 4) {
        for (long k = 0; k < 4; k++) partial[k] += a[n + k] * b[n + k];
    }
    for (; n < count; n++) partial[0] += a[n] * b[n];
    return (partial[0] + partial[1]) + (partial[2] + partial[3]);
}

// 1 / (1 + exp(-x)) of n elements.
void sigmoid(const double *x, long n, double *y)
{
    // Extreme inputs stay finite: for x = -800 the exponential overflows to infinity and the
    // quotient becomes 0, while for x = 800 it vanishes and the quotient is 1.
    for (long i = 0; i < n; i++) y[i] = 1.0 / (1.0 + std::exp(-x[i]));
}

// A new vector (p[0], p[1]).
qvDVector pair(const double *p)
{
    qvDVector v = xdvalloc(2);
    v->data[0] = p[0];
    v->data[1] = p[1];
    return v;
}

// The weighted least squares of z ~ p0 X + p1 under the weights
// (y (1 - y))^2, one fit after another in buffers made once.
class SigmoidSolver {
public:
    SigmoidSolver()
        : normal_(xdmalloc(2, 2)), factors_(xdmalloc(2, 2)), right_(xdvalloc(2)), solution_(xdvalloc(2)),
          weights_(xdvalloc(2)), pivots_(xlvalloc(2))
    {
    }

    // (p0, p1) into p, y (1 - y) into w; false, p untouched, when the normal
    // matrix has no inverse or, with check, a 2-norm condition number of
    // conditionLimit or more.
    bool solve(const double *y, const double *oneMinusY, const double *X, const double *z, long n, bool check,
               double *w, double *p)
    {
        // The weights are written before anything can fail, so w holds this call's values even
        // when the result is false; the frame fit and xtaARSigmoidSolve both hand them on in that
        // case. They peak at y = 0.5, where w is 0.25, and shrink towards both ends.
        for (long i = 0; i < n; i++) w[i] = y[i] * oneMinusY[i];
        // Normal equations of M = [X w, w] against w z.
        double sxx = 0.0, sx = 0.0, s1 = 0.0, bx = 0.0, b1 = 0.0;
        // The five sums are the whole of M'M and M'wz, so the n x 2 matrix M is never built. Both
        // w factors of a product are gathered in w2, which is why the fit is weighted by the
        // square of y (1 - y).
        for (long i = 0; i < n; i++) {
            const double w2 = w[i] * w[i];
            sxx += w2 * X[i] * X[i];
            sx += w2 * X[i];
            s1 += w2;
            bx += w2 * X[i] * z[i];
            b1 += w2 * z[i];
        }
        double **a = normal_->data;
        a[0][0] = sxx;
        a[0][1] = a[1][0] = sx;
        a[1][1] = s1;
        right_->data[0] = bx;
        right_->data[1] = b1;
        // The test reads normal_, which must therefore be filled first and stay free of the
        // decomposition's changes.
        if (check && !wellConditioned()) {
            qvDebug(10, "xtaARSigmoidSolve", "a has not been updated\n");
            return false;
        }
        // The factors are made in a copy, which leaves the normal matrix intact.
        for (long i = 0; i < 2; i++) std::copy_n(a[i], 2, factors_->data[i]);
        if (dmluwb(factors_.get(), weights_.get(), pivots_.get(), nullptr) == QV_FALSE ||
            dvlusolve(solution_.get(), factors_.get(), pivots_.get(), right_.get()) == QV_FALSE) {
            return false;
        }
        // p is written only after both steps succeeded; the frame fit relies on this to keep its
        // last good parameters.
        p[0] = solution_->data[0];
        p[1] = solution_->data[1];
        return true;
    }

private:
    static constexpr double conditionLimit = 1e6;

    // Whether dmcond of the normal matrix is below conditionLimit. The
    // matrix is symmetric, so its singular values are its eigenvalues'
    // magnitudes, in closed form: the larger |mean| + radius, the smaller
    // |det| / larger. Their ratio is off by a few ulp times itself, the
    // decomposition's by about as much; only a ratio within a hair of the
    // limit (or too large to trust, or not a number) is left to dmcond,
    // which then decides as it always did.
    bool wellConditioned() const
    {
        // With a = c = 5 and b = 4, larger is 5 + 4 = 9, the determinant 25 - 16 = 9, the smaller
        // value 9 / 9 = 1 and the ratio 9. For an all-zero matrix the ratio is not a number, which
        // fails both comparisons below and so reaches dmcond.
        const double a = normal_->data[0][0], b = normal_->data[0][1], c = normal_->data[1][1];
        const double larger = std::abs(0.5 * (a + c)) + std::hypot(0.5 * (a - c), b);
        const double ratio = larger / (std::abs(a * c - b * b) / larger);
        constexpr double margin = 1e-4, trusted = 1e9;
        // With the limit at 1e6 and the margin at 1e-4, ratios below 999900 pass at once and those
        // between 1000100 and 1e9 are refused at once.
        if (ratio < conditionLimit * (1.0 - margin)) return true;
        if (ratio > conditionLimit * (1.0 + margin) && ratio < trusted) return false;
        return dmcond(normal_.get()) < conditionLimit;
    }

    OwnedMatrix normal_, factors_;
    OwnedVector right_, solution_, weights_;
    velmorin::OwnedLongVector pivots_;
};

// A worker's buffers for the sigmoid fits of one frame after another: they
// grow to the longest frame and are reused.
class SigmoidFit {
public:
    // (p0, p1) of one frame into p; see xtaAperiodicityRatioSigmoidFrame.
    void frame(qvDMatrix direct, qvDMatrix stretched, long frame, qvDVector bandCenters, qvDVector cutOffList,
               double basebandAperiodicity, double f0, double targetF0, double exponent, double fs, double *residual,
               double *logitMean, double *logitSpread, double *p);

private:
    SigmoidSolver solver_;
    std::vector<double> stretchedCenters_, u_, X_, y_, oneMinusY_, z_, eta_, fitted_, weights_;
};

// Pools the band ratios of both signals as points over log2 frequency, turns them into logits and
// fits a line to these by repeated weighted least squares. The direct row gives one point per
// band; the stretched row adds those bands whose centres, scaled by f0 / targetF0, still lie below
// half the rate. The results are the slope p0 and offset p1 of the sigmoid's argument.
void SigmoidFit::frame(qvDMatrix direct, qvDMatrix stretched, long frame, qvDVector bandCenters, qvDVector cutOffList,
                       double basebandAperiodicity, double f0, double targetF0, double exponent, double fs,
                       double *residual, double *logitMean, double *logitSpread, double *p)
{
    const long bands = direct->col;
    // Stretched centres below fs/2 (a frame without F0 has none).
    stretchedCenters_.clear();
    for (long i = 0; i < bands; i++) {
        const double upper = i < cutOffList->length ? cutOffList->data[i] : fs / 2.0;
        // upper / sqrt(2) is the geometric middle of a band reaching from upper / 2 to upper, and
        // f0 / targetF0 carries it back from the stretched time scale. With fs 16000, F0 64 and
        // target 32, the edge 4000 gives 5657 Hz, which is kept, while 8000 gives 11314 Hz, which
        // is not.
        const double c = upper * f0 / (std::numbers::sqrt2 * targetF0);
        // Leaving the loop, not skipping the band, is right because the edges ascend, so later
        // centres would lie higher still. It also keeps entry i of the list belonging to band i,
        // on which the indexing below depends. An F0 of 0 or one that is not a number ends the
        // loop at the first band.
        if (!(c > 0.0 && c < fs / 2.0)) break;
        stretchedCenters_.push_back(c);
    }
    const long ls = static_cast<long>(stretchedCenters_.size());
    qvDebug(100, "xtaAperiodicityRatioSigmoidFrame", "ii = %ld, fixedCenterFrequenciesLength = %ld\n", frame, ls);

    // The lowest band of both rows is held to the smallest of the three.
    const double *o = direct->data[frame], *s = stretched->data[frame];
    // The caller's own estimate for the lowest band can only lower the ratio, not raise it. The
    // stretched row takes part only if it contributes a point.
    double t = std::min(basebandAperiodicity, o[0]);
    if (ls > 0) t = std::min(t, s[0]);

    // Ratios and log frequencies, one per band of each matrix that has a
    // centre, so both lists always have the same length.
    const long n = bands + ls;
    // Resizing keeps the capacity of earlier frames, so the data pointers must be taken after it,
    // as is done next.
    for (std::vector<double> *v : {&u_, &X_, &y_, &oneMinusY_, &z_, &eta_, &fitted_, &weights_}) {
        v->resize(static_cast<size_t>(n));
    }
    double *u = u_.data(), *X = X_.data(), *y = y_.data(), *oneMinusY = oneMinusY_.data(), *z = z_.data();
    double *eta = eta_.data(), *fitted = fitted_.data(), *weights = weights_.data();
    for (long i = 0; i < n; i++) {
        // The first bands points belong to the direct row and the rest to the stretched one,
        // counted from its band 0 again.
        const long band = i < bands ? i : i - bands;
        const double ratio = band == 0 ? t : (i < bands ? o : s)[band];
        const double f = i < bands ? bandCenters->data[i] : stretchedCenters_[static_cast<size_t>(band)];
        // The ratio enters as its exponent-th root: with exponent 2 a ratio of 0.25 becomes 0.5.
        // Negative values are raised to 0 first, as a fractional power of them would not be a
        // number.
        u[i] = std::pow(std::max(ratio, 0.0), 1.0 / exponent);
        X[i] = std::log2(f);
    }
    for (long i = 0; i < n; i++) {
        // Each point takes the smallest value within about half an octave of itself, so where the
        // two signals disagree at nearby frequencies the more periodic one counts. Centres at 1000
        // and 1400 Hz are 0.49 octaves apart and share their minimum. The search reads u and
        // writes y, which makes the outcome independent of the order of the points.
        double m = u[i];
        for (long j = 0; j < n; j++) {
            if (std::abs(X[j] - X[i]) < 0.51) m = std::min(m, u[j]);
        }
        // The clamp keeps the logit finite: it runs from about -9.2 at 1e-4 to about 4.6 at 0.99,
        // where 0 or 1 would give an infinity and spoil every sum of the fit.
        const double v = std::clamp((m - ratioRangeMin) / (ratioRangeMax - ratioRangeMin), 1e-4, 0.99);
        y[i] = v;
        oneMinusY[i] = 1.0 - v;
        z[i] = std::log(v / (1.0 - v));
    }

    // The first fit weights the points by their own values and skips the condition test. If it
    // fails, zeros start the passes below from a flat curve of 0.5 with equal weights.
    if (!solver_.solve(y, oneMinusY, X, z, n, false, weights, p)) p[0] = p[1] = 0.0;
    // Up to four passes refit the same logits z and change only the weights, which now come from
    // the fitted curve instead of the data. A pass that cannot be solved or is badly conditioned
    // ends the loop with the parameters of the step before.
    for (int pass = 1; pass <= 4; pass++) {
        for (long i = 0; i < n; i++) eta[i] = p[0] * X[i] + p[1];
        sigmoid(eta, n, fitted);
        // This overwrites the data's own 1 - y, which is no longer needed once z and the first fit
        // exist.
        for (long i = 0; i < n; i++) oneMinusY[i] = 1.0 - fitted[i];
        double next[2];
        if (!solver_.solve(fitted, oneMinusY, X, z, n, true, weights, next)) break;
        p[0] = next[0];
        p[1] = next[1];
    }
    if (residual != nullptr || logitMean != nullptr || logitSpread != nullptr) {
        double sq = 0.0, sz = 0.0, se = 0.0;
        for (long i = 0; i < n; i++) {
            // weights and eta belong to the last pass begun, so the figures describe the line that
            // entered that pass. That is the line p still holds if the pass failed, and the one
            // before the final update if it succeeded.
            const double q = weights[i] * weights[i];
            sq += q;
            sz += q * z[i];
            se += q * (z[i] - eta[i]) * (z[i] - eta[i]);
        }
        // Mean, residual and spread are all weighted by the squared weights, the same weighting
        // the fit minimises under; a zero total gives 0 for each instead of a division by zero.
        const double mean = sq > 0.0 ? sz / sq : 0.0;
        double spread = 0.0;
        for (long i = 0; i < n; i++) {
            const double q = weights[i] * weights[i];
            spread += q * (z[i] - mean) * (z[i] - mean);
        }
        // The residual is the weighted mean squared distance of the logits from the line, the
        // spread their weighted variance about the mean; the two can be compared to see how much
        // the line explains.
        if (residual != nullptr) *residual = sq > 0.0 ? se / sq : 0.0;
        if (logitMean != nullptr) *logitMean = mean;
        if (logitSpread != nullptr) *logitSpread = sq > 0.0 ? spread / sq : 0.0;
    }
    // The slope is held positive and the offset negative, so the sigmoid rises with frequency.
    // This comes after the statistics, which therefore refer to the unclamped line.
    p[0] = std::max(p[0], 0.001);
    p[1] = std::min(p[1], -0.001);
}

} // namespace

// Finds the lowest voiced F0, held between f0floor and f0ceil. With 32 and 200, voiced frames at
// 90 and 120 Hz give 90, a lowest frame at 20 Hz gives 32, and a track without voiced frames gives
// 200. Where vuv is given it alone decides voicing, and frames past its end count as unvoiced.
double taCalcTargetF0(qvDVector f0, qvDVector vuv, double f0floor, double f0ceil)
{
    double target = f0ceil;
    for (long i = 0; i < f0->length; i++) {
        const bool voiced = vuv != nullptr ? i < vuv->length && vuv->data[i] > 0.0 : f0->data[i] > 0.0;
        if (voiced) target = std::min(target, f0->data[i]);
    }
    target = std::max(f0floor, target);
    qvDebug(80, "taCalcTargetF0", "f0floor = %f, f0ceil = %f, targetF0 = %f\n", f0floor, f0ceil, target);
    return target;
}

// Either output may be null, in which case that filter is not designed; the vectors handed out
// belong to the caller.
void taDesignBandSplitFilters(long, qvDVector *highPass, qvDVector *lowPass)
{
    auto design = [](double low, double high, int even, bool isHighPass) {
        long order = 0;
        double cutoff = 0.0, beta = 0.0;
        kaiserord(low, high, 0.1, 0.002, even, &order, &cutoff, &beta);
        // The vector starts as the window of order + 1 points and is turned in place into the
        // filter's coefficients.
        qvDVector w = xdvkaiser(order + 1, beta);
        if (isHighPass) {
            dvfir1hp(w, cutoff);
        } else {
            dvfir1lp(w, cutoff);
        }
        return w;
    };
    // The two exponents add up to 0.5, so each transition spans half an octave around the split at
    // 0.5. The high pass rises from about 0.404 to 0.571 and the low pass falls from about 0.438
    // to 0.619, mirror images on a logarithmic frequency axis.
    const double narrow = 0.19219653179190752, wide = 0.30780346820809246;
    if (highPass != nullptr) *highPass = design(0.5 * std::exp2(-wide), 0.5 * std::exp2(narrow), 1, true);
    if (lowPass != nullptr) *lowPass = design(0.5 * std::exp2(-narrow), 0.5 * std::exp2(wide), 0, false);
}

// Measures for each frame how badly a stretch of signal is predicted from the stretches about one
// period before and after it. The weighted least squares error, relative to the signal's own
// deviation, is near 0 for a periodic signal and near 1 for an unpredictable one. Without
// positions the frames lie every shiftm milliseconds; without f0 they all use f0Constant. If both
// are given, positions must cover every F0 frame. Null means that both were missing or that the
// run was stopped.
qvDVector xtaF0PredictionResidualFixSegmentW(qvDVector x, qvDVector positions, qvDVector f0, double f0Constant,
                                             double shiftm, double fs, long margin, double offset, double windowMs,
                                             qvVelmorinCallbackFunc cb, void *ud, qvDVector *conditionNumbers,
                                             double *pct, double range, int *cancel)
{
    const char *name = "xtaF0PredictionResidualFixSegmentW";
    *cancel = 0;
    if (f0 == nullptr && positions == nullptr) return nullptr;
    const long frames = f0 != nullptr ? f0->length : positions->length;
    // The length is made odd: at 16000 Hz a window of 30 ms gives 2 * 240 + 1 = 481 samples.
    const long segment = 2 * static_cast<long>(qvRound(fs * windowMs / 1000.0 * 0.5)) + 1;
    std::vector<double> w(segment), sw(segment);
    hanning(w.data(), segment);
    // The normal equations weight products by w, so the deviations further down multiply each
    // sample by the root of w, and squaring restores the same weighting.
    for (long n = 0; n < segment; n++) sw[n] = std::sqrt(w[n]);
    OwnedVector result(velmorin::zeros(frames));
    OwnedVector conditions(velmorin::zeros(frames));

    velmorin::SharedProgress progress(cb, velmorin::ProgressKind::aperiodicity, ud, pct, cancel);
    if (!progress.resume()) return nullptr;
    const double increment = frames > 0 ? range / static_cast<double>(frames) : 0.0;

    // With margin 1 there are 3 lags on each side and 6 columns: 0 to 2 look one period back, 3 to
    // 5 one period ahead.
    const long lags = 2 * margin + 1, columns = 2 * lags;
    const long last = x->length - 1;
    // Reads beyond either end repeat the edge sample, so frames near the ends need no special
    // case; an empty signal reads as 0.
    auto sample = [&](long i) { return last < 0 ? 0.0 : x->data[std::clamp(i, 0L, last)]; };
    // Each frame's time on the serial grid: a running sum of the shift.
    std::vector<double> times(static_cast<size_t>(frames));
    // The times are made before the frames are shared out, because a running sum cannot be formed
    // by workers that start in the middle of the track.
    double time = 0.0;
    for (long ii = 0; ii < frames; ii++) {
        times[static_cast<size_t>(ii)] = positions != nullptr ? positions->data[ii] : time;
        time += shiftm / 1000.0;
    }

    auto frame = [&](ResidualScratch &sc, long ii) {
        const double frameF0 = f0 != nullptr ? f0->data[ii] : f0Constant;
        const double t = times[static_cast<size_t>(ii)];
        // Stands for a fully aperiodic frame and is what frames below the F0 limit keep; their
        // condition number stays 0.
        double value = 1.0;
        if (frameF0 >= lowestResidualF0) {
            std::vector<double> &predictors = sc.predictors, &target = sc.target, &error = sc.error,
                                &weighted = sc.weighted;
            qvDMatrix normal = sc.normal.get();
            qvDVector right = sc.right.get();
            // At 16000 Hz and an F0 of 100 Hz the period is 160 samples, so the lag is 160 and the
            // segment starts 80 samples ahead of the frame's centre.
            const double period = fs / frameF0;
            const long lag = static_cast<long>(qvRound(period));
            const long half = static_cast<long>(qvRound(period * 0.5));
            const long centre = static_cast<long>(qvRound(t * fs - offset)) + 1;
            const long begin = centre - half;
            for (long n = 0; n < segment; n++) target[n] = sample(begin + n);
            // j shifts the predictors a few samples around the rounded period, which lets the
            // prediction absorb the rounding and a small F0 error.
            for (long j = -margin; j <= margin; j++) {
                double *before = &predictors[static_cast<size_t>((j + margin) * segment)];
                double *after = &predictors[static_cast<size_t>((lags + j + margin) * segment)];
                for (long n = 0; n < segment; n++) {
                    before[n] = sample(begin - lag + j + n);
                    after[n] = sample(begin + lag + j + n);
                }
            }
            // The matrix is symmetric, so only q >= p is computed and mirrored: 21 products for 6
            // columns instead of 36. The right-hand side is filled in the same pass because
            // weighted is overwritten for the next column.
            for (long p = 0; p < columns; p++) {
                const double *a = &predictors[static_cast<size_t>(p * segment)];
                for (long n = 0; n < segment; n++) weighted[n] = w[n] * a[n];
                for (long q = p; q < columns; q++) {
                    const double *b = &predictors[static_cast<size_t>(q * segment)];
                    normal->data[p][q] = normal->data[q][p] = dot(weighted.data(), b, segment);
                }
                right->data[p] = dot(weighted.data(), target.data(), segment);
            }
            // This call must precede solve, which reuses the factors it leaves behind.
            const double condition = sc.solver.condition(normal);
            conditions->data[ii] = condition;
            // A large number means nearly dependent predictors, whose coefficients could not be
            // relied on; the frame is then given a small fixed ratio, that is, treated as almost
            // periodic. A number below 0.001 gives 1.0 instead.
            if (condition < 0.001 || condition > 1e6) {
                qvDebug(50, name, "strange condition number = %f\n", condition);
                qvDebug(50, name, "ii = %ld / %ld, time at: %f\n", ii, frames, t);
                value = condition < 0.001 ? 1.0 : 0.0013;
            } else if (qvDVector a = sc.solver.solve(right); a == nullptr) {
                qvDebug(10, name, "xdvmldivide failed\n");
                value = 0.0013;
            } else {
                // The error is formed from the unweighted samples, since the weighting is applied
                // once, inside variance.
                std::copy(target.begin(), target.end(), error.begin());
                for (long p = 0; p < columns; p++) {
                    const double *c = &predictors[static_cast<size_t>(p * segment)];
                    for (long n = 0; n < segment; n++) error[n] -= a->data[p] * c[n];
                }
                // The ratio of two standard deviations over the same
                // number of samples.
                auto variance = [&](const std::vector<double> &v) {
                    // The mean is taken after weighting, and the sum of squares is left undivided
                    // because the divisor would cancel in the ratio.
                    double mean = 0.0, square = 0.0;
                    for (long n = 0; n < segment; n++) mean += sw[n] * v[n];
                    mean /= static_cast<double>(segment);
                    for (long n = 0; n < segment; n++) square += (sw[n] * v[n] - mean) * (sw[n] * v[n] - mean);
                    return square;
                };
                // A segment without any deviation would divide by zero, so it takes the same small
                // ratio as an unsolvable one.
                const double signal = variance(target);
                value = signal > 0.0 ? std::sqrt(variance(error) / signal) : 0.0013;
            }
        }
        // Each frame writes only its own elements of result and conditions, so the workers need no
        // lock.
        result->data[ii] = value;
    };

    // The frames on the worker pool, each worker with scratch of its own.
    const long workers = velmorin::frameWorkers(frames);
    // The scratch is made before the pool starts and picked by worker index; two workers sharing
    // one would overwrite each other's equations.
    std::vector<ResidualScratch> scratch;
    for (long i = 0; i < workers; i++) scratch.emplace_back(columns, segment);
    auto body = [&](long begin, long end, long worker) {
        for (long ii = begin; ii < end; ii++) frame(scratch[static_cast<size_t>(worker)], ii);
    };
    // The callback can stop the run through this result; the partial vectors are then freed and
    // null is returned.
    auto finished = [&](long) { return progress.advance(increment); };
    if (!velmorin::runFramesOnPool(frames, workers, body, finished)) return nullptr;
    if (!progress.finish(range)) return nullptr;
    // Handed over only after the run has completed, so on failure the caller's pointer is left
    // untouched.
    if (conditionNumbers != nullptr) *conditionNumbers = conditions.release();
    return result.release();
}

// Splits x in two halves of its band, analyses the upper one and passes the lower one on for the
// next split. bandRate is the rate after the split, half that of x. lowBand is written only when
// the analysis succeeded and may still receive null if its filtering fails, so callers set it to
// null beforehand and check it afterwards.
qvDVector xtaCalcBandAperiodicity(qvFFTRec *rec, qvDVector x, qvDVector positions, qvDVector f0, double f0Constant,
                                  qvDVector highPass, qvDVector lowPass, double shiftm, double bandRate, long margin,
                                  double windowMs, qvVelmorinCallbackFunc cb, void *ud, qvDVector *lowBand,
                                  double *pct, double range, int *cancel)
{
    OwnedVector high(xdvfftfiltmhalfex(rec, highPass, x));
    if (high == nullptr) return nullptr;
    const double offset = -static_cast<double>(highPass->length) * 0.5 / bandRate;
    OwnedVector residual(xtaF0PredictionResidualFixSegmentW(high.get(), positions, f0, f0Constant, shiftm, bandRate,
                                                            margin, offset, windowMs, cb, ud, nullptr, pct, range,
                                                            cancel));
    // The upper band is freed before the lower one is made, so the two are not held together.
    high.reset();
    if (residual != nullptr && lowBand != nullptr) {
        *lowBand = xdvfftfiltmhalfex(rec, lowPass, x);
    }
    return residual.release();
}

namespace {

// taCalcResidualMatrices; when `owned`, xNormalised is freed as soon as its
// copy with the noise tail is made (or on an early failure).
int residualMatrices(qvDVector x, qvDVector f0, qvDVector xNormalised, bool owned, qvDVector map, double targetF0,
                     double shiftm, double fs, double nominalCutOff, long margin, double windowMs,
                     qvVelmorinCallbackFunc cb, void *ud, qvDVector *cutOffList, qvDMatrix *direct,
                     qvDMatrix *stretched, double *pct, double endPercent, int *cancel)
{
    const char *name = "taCalcResidualMatrices";
    // Taking ownership before the first return is what frees an owned signal on every early
    // failure.
    OwnedVector owner(owned ? xNormalised : nullptr);
    *cancel = 0;
    qvDVector hpRaw = nullptr, lpRaw = nullptr;
    taDesignBandSplitFilters(0, &hpRaw, &lpRaw);
    OwnedVector hp(hpRaw), lp(lpRaw);
    // The transform is sized from twice the longer filter and shared by all band splits.
    OwnedFFT rec(dvinitfft(qvNextPow2(static_cast<int>(2 * std::max(hp->length, lp->length))), 33));
    if (rec == nullptr) return 0;

    // At 16000 Hz and a nominal cut-off of 600 Hz, log2(13.3) = 3.7 gives 4 bands with cut-offs at
    // 1000, 2000 and 4000 Hz. The number is rounded up, so the lowest cut-off does not exceed the
    // nominal one; a rate too low for any split leaves a single band.
    const long bands = std::max(1L, static_cast<long>(std::ceil(std::log2(fs / (2.0 * nominalCutOff)))));
    OwnedVector cutOffs(xdvalloc(bands - 1));
    for (long i = 0; i < bands - 1; i++) cutOffs->data[i] = fs / std::exp2(static_cast<double>(bands - i));
    qvDebug(50, name, "nominalCutOff = %f, fs = %f, n = %ld\n", nominalCutOff, fs, bands);
    const long frames = f0->length;
    OwnedMatrix directMatrix(xdmalloc(frames, bands)), stretchedMatrix(xdmalloc(frames, bands));
    // Cleared first because a column shorter than the F0 track, as from a short map, fills only
    // its own rows.
    for (qvDMatrix m : {directMatrix.get(), stretchedMatrix.get()}) {
        for (long i = 0; i < frames; i++) std::fill_n(m->data[i], bands, 0.0);
    }

    // Each pass costs about half the one before, as the rate halves, and range is halved to match.
    // From 0 to 97 percent, the first pass gets 48.5, 24.25 per signal, the second 24.25, and the
    // lowest band takes whatever is left.
    double range = cb != nullptr ? (endPercent - *pct) * 0.5 : 100.0;
    // The same faint noise is appended to both signals, and again after every split, so that the
    // filters have samples past the signal's end.
    OwnedVector tail(xdvrandn(2 * hp->length));
    for (long i = 0; i < tail->length; i++) tail->data[i] *= 1e-4;
    // The owned signal is grown in place and is gone afterwards; the caller's own is copied and
    // left alone.
    OwnedVector xb(owned ? grownBy(std::move(owner), tail.get()) : appended(xNormalised, tail.get()));
    if (xb == nullptr) return 0;
    // The input's copy with the noise tail is made only once the stretched
    // signal's first band is split off: the two full-length signals are then
    // never held together with the stretched one's band temporaries.
    OwnedVector xa;
    auto withTail = [&xa, x, &tail] {
        if (xa == nullptr) xa.reset(appended(x, tail.get()));
    };
    // Two periods of the target F0 in milliseconds: 50 ms at 40 Hz.
    const double stretchedWindowMs = qvRound(2000.0 / targetF0);

    auto setColumn = [frames](qvDMatrix m, long column, qvDVector v) {
        for (long i = 0; i < frames && i < v->length; i++) m->data[i][column] = v->data[i];
    };
    // Stays at fs when there is only one band, because the loop then does not run.
    double rate = fs;
    // The bands are taken from the top down, since each split feeds its lower half to the next.
    // With 4 bands at 16000 Hz, the rates after the splits are 8000, 4000 and 2000 and fill
    // columns 3, 2 and 1; the rest below 1000 Hz goes to column 0 after the loop.
    for (long i = bands - 2; i >= 0; i--) {
        rate = 2.0 * cutOffs->data[i];
        const double increment = range * 0.5;
        qvDVector lowRaw = nullptr;
        // The stretched signal has a constant F0, so it is analysed at targetF0 and at the times
        // in map, which place its frames on the stretched time scale.
        OwnedVector b(xtaCalcBandAperiodicity(rec.get(), xb.get(), map, nullptr, targetF0, hp.get(), lp.get(), shiftm,
                                              rate, margin, stretchedWindowMs, cb, ud, &lowRaw, pct, increment,
                                              cancel));
        // The lower band gets its owner before the result is tested, so it cannot leak on a
        // return.
        OwnedVector low(lowRaw);
        if (b == nullptr) return 0;
        setColumn(stretchedMatrix.get(), i + 1, b.get());
        xb.reset(grownBy(std::move(low), tail.get()));
        if (xb == nullptr) return 0;

        withTail();
        lowRaw = nullptr;
        // The original signal is analysed at its own F0 for every frame, on the regular grid of
        // shiftm.
        OwnedVector a(xtaCalcBandAperiodicity(rec.get(), xa.get(), nullptr, f0, 0.0, hp.get(), lp.get(), shiftm, rate,
                                              margin, windowMs, cb, ud, &lowRaw, pct, increment, cancel));
        low.reset(lowRaw);
        if (a == nullptr) return 0;
        setColumn(directMatrix.get(), i + 1, a.get());
        xa.reset(grownBy(std::move(low), tail.get()));
        if (xa == nullptr) return 0;
        range = increment;
    }
    range = endPercent - *pct;
    const double increment = range * 0.5;
    const double offset = -static_cast<double>(hp->length) * 0.5 / rate;
    // Has an effect only with a single band, where the loop has not made the copy yet.
    withTail();
    OwnedVector a(xtaF0PredictionResidualFixSegmentW(xa.get(), nullptr, f0, 0.0, shiftm, rate, margin, offset,
                                                     windowMs, cb, ud, nullptr, pct, increment, cancel));
    if (a == nullptr) return 0;
    OwnedVector b(xtaF0PredictionResidualFixSegmentW(xb.get(), map, nullptr, targetF0, shiftm, rate, margin, offset,
                                                     stretchedWindowMs, cb, ud, nullptr, pct, increment, cancel));
    if (b == nullptr) return 0;
    setColumn(directMatrix.get(), 0, a.get());
    setColumn(stretchedMatrix.get(), 0, b.get());
    qvDebug(100, name, "done: percentRange = %f, currentPercent = %f\n", range, *pct);
    // The outputs are set only here, after the last step that can fail; results the caller did not
    // ask for are freed with their owners.
    if (cutOffList != nullptr) *cutOffList = cutOffs.release();
    if (direct != nullptr) *direct = directMatrix.release();
    if (stretched != nullptr) *stretched = stretchedMatrix.release();
    return 1;
}

} // namespace

// This entry leaves xNormalised with the caller, at the price of a second full-length copy. The
// unnamed arguments have no effect on the result.
int taCalcResidualMatrices(qvDVector x, qvDVector f0, qvDVector xNormalised, qvDVector map, double targetF0,
                           double shiftm, double fs, long, double nominalCutOff, long margin, double windowMs,
                           qvBool, long, qvVelmorinCallbackFunc cb, void *ud, qvDVector *cutOffList,
                           qvDMatrix *direct, qvDMatrix *stretched, double *pct, double endPercent, int *cancel)
{
    return residualMatrices(x, f0, xNormalised, false, map, targetF0, shiftm, fs, nominalCutOff, margin, windowMs, cb,
                            ud, cutOffList, direct, stretched, pct, endPercent, cancel);
}

int velmorin::aperiodicity::residualMatrices(qvDVector x, qvDVector f0, qv::OwnedDVector xNormalised, qvDVector map,
                                             double targetF0, double shiftm, double fs, double nominalCutOff,
                                             long margin, double windowMs, qvVelmorinCallbackFunc cb, void *ud,
                                             qvDVector *cutOffList, qvDMatrix *direct, qvDMatrix *stretched,
                                             double *pct, double endPercent, int *cancel)
{
    // The leading :: is needed: an unqualified name would find this function first and hide the
    // file's own helper.
    return ::residualMatrices(x, f0, xNormalised.release(), true, map, targetF0, shiftm, fs, nominalCutOff, margin,
                              windowMs, cb, ud, cutOffList, direct, stretched, pct, endPercent, cancel);
}

// Turns the band ratios into a spectrum per frame. The ratio of a band is placed at its upper
// edge, the logarithms are interpolated between edges, and each bin takes the smaller of the
// direct and the stretched curve. An unvoiced frame is aperiodic throughout.
qvDMatrix xtaDisplayAperiodicityStructure(qvDVector f0, qvDMatrix direct, qvDMatrix stretched, qvDVector cutOffList,
                                          double fs, long fftl, double targetF0, qvBool linearFlag,
                                          qvVelmorinCallbackFunc cb, void *ud, double *pct, double range,
                                          int *cancel)
{
    using velmorin::aperiodicity::positiveFinite, velmorin::aperiodicity::residualsHold;
    if (cancel == nullptr) return nullptr;
    *cancel = 0;
    if (f0 == nullptr || cutOffList == nullptr || !residualsHold(direct, stretched, f0->length, cutOffList->length + 1) ||
        fftl < 2 || !positiveFinite(fs) || !positiveFinite(targetF0)) {
        return nullptr;
    }
    // Three cut-offs give five edges: 0, the cut-offs and fs / 2. Edge e from 1 on takes matrix
    // column e - 1, so the matrices need one column more than there are cut-offs.
    const long bins = fftl / 2 + 1, frames = f0->length, edges = cutOffList->length + 2;
    std::vector<double> edge(edges), scaled(edges), logA(edges), logB(edges);
    edge[0] = 0.0;
    std::copy_n(cutOffList->data, cutOffList->length, edge.begin() + 1);
    edge[edges - 1] = fs / 2.0;
    OwnedMatrix ap(xdmalloc(frames, bins));
    velmorin::SharedProgress progress(cb, velmorin::ProgressKind::aperiodicity, ud, pct, cancel);
    const double increment = frames > 0 ? range / static_cast<double>(frames) : 0.0;
    for (long ii = 0; ii < frames; ii++) {
        double *row = ap->data[ii];
        if (f0->data[ii] > 0.0) {
            // Moves the stretched signal's edges back to the original scale: at F0 80 and target
            // 40 the edge 4000 lies at 8000 Hz. An F0 below the target leaves them where they are.
            const double stretch = std::max(f0->data[ii], targetF0) / targetF0;
            // At 0 Hz there is no band to read, so both curves start from a tiny ratio whose
            // logarithm is still finite.
            logA[0] = std::log(5e-10);
            logB[0] = std::log(5e-11);
            for (long e = 1; e < edges; e++) {
                logA[e] = std::log(direct->data[ii][e - 1]);
                logB[e] = std::log(stretched->data[ii][e - 1]);
            }
            for (long e = 0; e < edges; e++) scaled[e] = edge[e] * stretch;
            SortedInterpolator a(edge.data(), logA.data(), edges), b(scaled.data(), logB.data(), edges);
            for (long k = 0; k < bins; k++) {
                const double f = static_cast<double>(k) * fs / static_cast<double>(fftl);
                const double v = std::min(std::exp(a(f)), std::exp(b(f)));
                // The floor of 1e-10 limits the result to -200 dB and keeps the logarithm from
                // reaching minus infinity.
                row[k] = linearFlag ? v : 20.0 * std::log10(std::max(v, 1e-10));
            }
        } else {
            std::fill_n(row, bins, linearFlag ? 1.0 : 0.0);
        }
        if (!progress.advance(increment)) return nullptr;
    }
    if (!progress.finish(range)) return nullptr;
    return ap.release();
}

// Runs the band analysis up to 97 percent of the progress and the spectra over the remaining 3. A
// failed analysis has set none of its outputs, so that return has nothing to free.
qvDMatrix xtaBandwiseAperiodicity(qvDVector x, qvDVector f0, qvDVector xNormalised, qvDVector map, double targetF0,
                                  double shiftm, double fs, long fftl, double nominalCutOff, long margin,
                                  double windowMs, qvBool linearFlag, long versionId, qvVelmorinCallbackFunc cb,
                                  void *ud, double *pct, int *cancel)
{
    qvDVector cutOffsRaw = nullptr;
    qvDMatrix directRaw = nullptr, stretchedRaw = nullptr;
    if (!taCalcResidualMatrices(x, f0, xNormalised, map, targetF0, shiftm, fs, fftl, nominalCutOff, margin, windowMs,
                                linearFlag, versionId, cb, ud, &cutOffsRaw, &directRaw, &stretchedRaw, pct, 97.0,
                                cancel)) {
        return nullptr;
    }
    OwnedVector cutOffs(cutOffsRaw);
    OwnedMatrix direct(directRaw), stretched(stretchedRaw);
    qvDMatrix ap = xtaDisplayAperiodicityStructure(f0, direct.get(), stretched.get(), cutOffs.get(), fs, fftl,
                                                   targetF0, linearFlag, cb, ud, pct, 3.0, cancel);
    qvDebug(100, "xtaBandwiseAperiodicity", "done: currentPercent = %f\n", *pct);
    return ap;
}

qvDVector taSigmoid(qvDVector x)
{
    qvDVector y = xdvalloc(x->length);
    sigmoid(x->data, x->length, y->data);
    return y;
}

// The other three vectors must be at least as long as y, whose length sets the number of points.
// weights is null after bad input, but is filled even when the system had no solution.
qvDVector xtaARSigmoidSolve(qvDVector y, qvDVector oneMinusY, qvDVector X, qvDVector z, int checkFlag,
                            qvDVector *weights)
{
    if (weights != nullptr) *weights = nullptr;
    if (y == nullptr || oneMinusY == nullptr || X == nullptr || z == nullptr || y->length < 1 ||
        std::min({oneMinusY->length, X->length, z->length}) < y->length) {
        return nullptr;
    }
    OwnedVector w(xdvalloc(y->length));
    SigmoidSolver solver;
    double p[2];
    const bool solved = solver.solve(y->data, oneMinusY->data, X->data, z->data, y->length, checkFlag != 0, w->data, p);
    if (weights != nullptr) *weights = w.release();
    return solved ? pair(p) : nullptr;
}

qvDVector xtaAperiodicityRatioSigmoidFrame(qvDMatrix direct, qvDMatrix stretched, long frame,
                                           qvDVector bandCenters, qvDVector cutOffList, double basebandAperiodicity,
                                           double f0, double targetF0, double exponent, double fs, double *residual,
                                           double *logitMean, double *logitSpread)
{
    using velmorin::aperiodicity::positiveFinite, velmorin::aperiodicity::residualsHold;
    // The bands are the direct matrix's columns, each with its centre.
    if (direct == nullptr || bandCenters == nullptr || cutOffList == nullptr || frame < 0 || direct->col < 1 ||
        bandCenters->length < direct->col || !residualsHold(direct, stretched, frame + 1, direct->col) ||
        !positiveFinite(fs) || !positiveFinite(targetF0) || !positiveFinite(exponent)) {
        return nullptr;
    }
    // A solver made for one call suits single frames; xtaAperiodicityRatioSigmoid keeps one per
    // worker to reuse the buffers.
    SigmoidFit fit;
    double p[2];
    fit.frame(direct, stretched, frame, bandCenters, cutOffList, basebandAperiodicity, f0, targetF0, exponent, fs,
              residual, logitMean, logitSpread, p);
    return pair(p);
}

// Fits a sigmoid to every frame's band ratios and returns a matrix with p0 and p1 in each row. The
// frames are independent of each other, so they are shared out over the pool.
qvDMatrix xtaAperiodicityRatioSigmoid(qvDVector f0, qvDVector periodicityLevel, qvDMatrix direct,
                                      qvDMatrix stretched, qvDVector cutOffList, double targetF0, double exponent,
                                      double fs, long, qvVelmorinCallbackFunc cb, void *ud, qvDVector *residual,
                                      qvDVector *logitMean, qvDVector *logitSpread, double *pct, double range,
                                      int *cancel)
{
    using velmorin::aperiodicity::positiveFinite, velmorin::aperiodicity::residualsHold;
    if (cancel == nullptr) return nullptr;
    *cancel = 0;
    // The direct matrix's columns are the bands fitted, each with a centre
    // from the cut-off list (one more than it has).
    if (f0 == nullptr || cutOffList == nullptr || direct == nullptr || direct->col < 1 ||
        direct->col > cutOffList->length + 1 || !residualsHold(direct, stretched, f0->length, direct->col) ||
        !positiveFinite(fs) || !positiveFinite(targetF0) || !positiveFinite(exponent)) {
        return nullptr;
    }
    const long frames = f0->length, bands = cutOffList->length + 1;
    OwnedVector centers(xdvalloc(bands));
    for (long i = 0; i < bands; i++) {
        // The centre lies half an octave below the band's upper edge: 5657 Hz for the band from
        // 4000 to 8000.
        const double upper = i < cutOffList->length ? cutOffList->data[i] : fs / 2.0;
        centers->data[i] = upper / std::numbers::sqrt2;
    }
    OwnedMatrix parameters(xdmalloc(frames, 2));
    OwnedVector residuals(xdvalloc(frames)), means(xdvalloc(frames)), spreads(xdvalloc(frames));
    velmorin::SharedProgress progress(cb, velmorin::ProgressKind::aperiodicity, ud, pct, cancel);
    const double increment = frames > 0 ? range / static_cast<double>(frames) : 0.0;
    const long workers = velmorin::frameWorkers(frames);
    // The fits hold working buffers as members, so each worker needs its own.
    std::vector<SigmoidFit> fits(static_cast<size_t>(workers));
    auto body = [&](long begin, long end, long worker) {
        SigmoidFit &fit = fits[static_cast<size_t>(worker)];
        for (long ii = begin; ii < end; ii++) {
            // Turns a periodicity level into an amplitude ratio: 0.99 gives sqrt(0.01) = 0.1. abs
            // keeps the root real for levels above 1, and a missing level gives 1.0, which does
            // not lower matrix ratios of up to 1.
            const double baseband = periodicityLevel != nullptr && ii < periodicityLevel->length
                                        ? std::sqrt(std::abs(1.0 - periodicityLevel->data[ii]))
                                        : 1.0;
            // The result pointers lead straight into this frame's own slots, so the outcome does
            // not depend on which worker takes it.
            fit.frame(direct, stretched, ii, centers.get(), cutOffList, baseband, f0->data[ii], targetF0, exponent, fs,
                      &residuals->data[ii], &means->data[ii], &spreads->data[ii], parameters->data[ii]);
        }
    };
    auto finished = [&](long) { return progress.advance(increment); };
    if (!velmorin::runFramesOnPool(frames, workers, body, finished)) return nullptr;
    if (!progress.finish(range)) return nullptr;
    // Released only after the whole run succeeded; before that, each return frees them and leaves
    // the caller's pointers as they were.
    if (residual != nullptr) *residual = residuals.release();
    if (logitMean != nullptr) *logitMean = means.release();
    if (logitSpread != nullptr) *logitSpread = spreads.release();
    return parameters.release();
}
