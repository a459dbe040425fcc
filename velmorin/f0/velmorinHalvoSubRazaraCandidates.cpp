// The F0 candidates: the signal, cleaned below the F0 floor, goes through
// the wavelet bank; its instantaneous frequencies and a relative noise
// level from their slopes form two maps, and in every frame the points where
// a channel's instantaneous frequency crosses its own centre frequency
// downwards (the fixed points) become the candidates.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/qvBase.h"
#include "base/qvNumber.h"
#include "signal/filter.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/f0/velmorinRazaraF0.h"
#include "velmorin/f0/velmorinRazaraF0Work.h"

using std::numbers::pi;
using velmorin::OwnedMatrix;
using velmorin::OwnedVector;

namespace {

// Empty table slots: no fixed point.
constexpr double emptyFrequency = 1e6, emptyNoise = 1e8, emptySlope = 1e8, emptyAmplitude = 1e9;

// The signal high-passed at the F0 floor: a low-pass less its centre tap,
// negated, its delay taken off.
OwnedVector cleanLowNoise(qvFFTRec *rec, qvDVector x, double fs, double f0floor)
{
    const auto flp = static_cast<long>(qvRound(fs * 50.0 / 1000.0));
    OwnedVector wlp(xdvfir1(2 * flp, f0floor / (fs / 2.0)));
    wlp->data[flp] -= 1.0;
    for (long k = 0; k < wlp->length; k++) wlp->data[k] = -wlp->data[k];
    OwnedVector xe(velmorin::zeros(x->length + 2 * wlp->length));
    std::copy_n(x->data, x->length, xe->data);
    OwnedVector y(xdvfftfiltmex(rec, wlp.get(), xe.get()));
    OwnedVector xc(xdvalloc(x->length));
    std::copy_n(y->data + flp, x->length, xc->data);
    qvDebug(1, "xvzCleaningLowNoise", "f0floor = %f, fs = %f, nn = %ld, wlp->length = %ld, flp = %ld\n", f0floor, fs,
            x->length, wlp->length, flp);
    return xc;
}

double magnitude(double re, double im)
{
    return std::sqrt(re * re + im * im);
}

// The largest magnitude of n complex values; true in *zero when one of them
// is exactly 0.
double largestMagnitude(const double *re, const double *im, long n, bool *zero)
{
    double mx = 0.0;
    for (long j = 0; j < n; j++) {
        mx = std::max(mx, magnitude(re[j], im[j]));
        if (re[j] == 0.0 && im[j] == 0.0) *zero = true;
    }
    return mx;
}

// Adds eeps to the real part of every element that is exactly 0, so that
// every element has a phase.
void guardRow(double *re, const double *im, long n, double eeps)
{
    for (long j = 0; j < n; j++) {
        if (re[j] == 0.0 && im[j] == 0.0) re[j] += eeps;
    }
}

// The guard of a whole analysis: eeps is the largest magnitude / 1e7;
// answers the largest magnitude.
double guardZeros(qvDMatrix pm)
{
    double mx = 0.0;
    bool zero = false;
    for (long k = 0; k < pm->row; k++) mx = std::max(mx, largestMagnitude(pm->data[k], pm->imag[k], pm->col, &zero));
    const double eeps = mx / 1e7;
    qvDebug(1, "fixpF0VexMltpBG4", "mxpm1 = %f, eeps = %f\n", mx, eeps);
    for (long k = 0; k < pm->row; k++) guardRow(pm->data[k], pm->imag[k], pm->col, eeps);
    return mx;
}

// The instantaneous frequency (Hz) of a row of n elements at column rate
// fr, from the phase step between neighbouring columns; every `keep`-th
// column, cols of them.
void instantaneousFrequencyRow(const double *re, const double *im, long n, double fr, long keep, long cols, double *out)
{
    for (long c = 0; c < cols; c++) {
        const long j = std::max(1L, c * keep);
        if (j >= n) {
            out[c] = 0.0;
            continue;
        }
        const double a0 = magnitude(re[j - 1], im[j - 1]);
        const double a1 = magnitude(re[j], im[j]);
        const double dr = re[j] / a1 - re[j - 1] / a0;
        const double di = im[j] / a1 - im[j - 1] / a0;
        out[c] = fr / pi * std::asin(std::min(1.0, magnitude(dr, di) / 2.0));
    }
}

// The instantaneous frequency of every element of an analysis; every
// `keep`-th column.
OwnedMatrix instantaneousFrequency(qvDMatrix pm, double fr, long keep)
{
    const long cols = (pm->col + keep - 1) / keep;
    OwnedMatrix pif(xdmalloc(pm->row, cols));
    for (long k = 0; k < pm->row; k++) {
        instantaneousFrequencyRow(pm->data[k], pm->imag[k], pm->col, fr, keep, cols, pif->data[k]);
    }
    return pif;
}

// |pm|^pc at every `keep`-th column, the weight of an analysis.
OwnedMatrix amplitudeWeights(qvDMatrix pm, double pc, long keep, long cols)
{
    OwnedMatrix w(xdmalloc(pm->row, cols));
    for (long k = 0; k < pm->row; k++) {
        for (long c = 0; c < cols; c++) {
            const long j = c * keep;
            w->data[k][c] = std::pow(magnitude(pm->data[k][j], pm->imag[k][j]), pc);
        }
    }
    return w;
}

// The slope over the channels (log-spaced by q) of column j of values v(k,
// j), at channel k divided by its angular frequency: the first and last
// channels take their neighbour's slope.
template <class Values>
double channelSlope(Values v, long nvc, long k, long j, const std::vector<double> &fxx, double q)
{
    const long c = std::clamp(k, 1L, nvc - 2);
    const double slope = ((v(c, j) - v(c - 1, j)) / (1.0 - 1.0 / q) + (v(c + 1, j) - v(c, j)) / (q - 1.0)) * 0.5;
    return slope / (2.0 * pi * fxx[static_cast<size_t>(k)]);
}

// A column's channel values interpolated at the angular frequency w between
// channels k and k + 1.
double atFrequency(const double *v, const std::vector<double> &fx, long k, double w)
{
    if (fx[k + 1] == fx[k]) return v[k];
    return v[k] + (w - fx[k]) * (v[k + 1] - v[k]) / (fx[k + 1] - fx[k]);
}

// The fixed points of the frames' columns, and how many every column has:
// the most of any column sets the rows of the answer, while only the
// frames' columns are answered, so only they are kept (a column a frame,
// some half of all at 1 ms).
struct Tables {
    OwnedMatrix frequency, noise, slope, amplitude; // a column a frame
    std::vector<long> count;                        // a value a column
    std::vector<long> frameColumns;                 // the column of each frame
};

// The fixed points of column ii (p the instantaneous frequencies, z the
// noise levels, in channel order), at most the tables' rows, kept in channel
// order in the tables' column `frame` (counted only, when frame is -1): a
// frame can cross downwards about every other channel, more often than the
// tables have rows.
void fixedPoints(Tables &t, long ii, long frame, const std::vector<double> &fx, const std::vector<double> &p,
                 const std::vector<double> &z, const std::vector<double> &d, const std::vector<double> &a)
{
    const long nvc = static_cast<long>(fx.size()), nr = t.frequency->row;
    long found = 0;
    for (long k = 0; k + 1 < nvc && found < nr; k++) {
        const double h0 = p[k] - fx[k], h1 = p[k + 1] - fx[k + 1];
        if (!(h0 * h1 < 0.0 && h1 - h0 < 0.0)) continue;
        if (frame < 0) {
            found++;
            continue;
        }
        const double delta = h0 - h1;
        const double w = delta == 0.0 ? p[k] : p[k] + h0 * (p[k + 1] - p[k]) / delta;
        t.frequency->data[found][frame] = w == 0.0 ? emptyFrequency : w;
        t.noise->data[found][frame] = atFrequency(z.data(), fx, k, w);
        if (t.slope != nullptr) {
            t.slope->data[found][frame] = atFrequency(d.data(), fx, k, w);
            t.amplitude->data[found][frame] = atFrequency(a.data(), fx, k, w);
        }
        found++;
    }
    t.count[ii] = std::max(0L, found - 1);
}

// Tables of nr rows of empty slots for the frames of `cols` columns at
// `step` columns a frame, and no fixed points counted.
Tables emptyTables(long nr, long cols, double step, bool allparam)
{
    Tables t;
    t.frameColumns = velmorin::halvo::frameColumns(step, cols);
    const auto frames = static_cast<long>(t.frameColumns.size());
    t.frequency.reset(xdmnums(nr, frames, emptyFrequency));
    t.noise.reset(xdmnums(nr, frames, emptyNoise));
    if (allparam) {
        t.slope.reset(xdmnums(nr, frames, emptySlope));
        t.amplitude.reset(xdmnums(nr, frames, emptyAmplitude));
    }
    t.count.assign(cols, 0);
    return t;
}

// The harmonic analyses' maps and weights at the fundamental's columns.
struct Harmonic {
    OwnedMatrix pif, weight;
};

Harmonic harmonicAnalysis(qvFFTRec *rec, qvDVector xd, double rate, double f0floor, long nvc, long nvo, double mu,
                          double mlt, double pc)
{
    OwnedMatrix pm(
        xvzMultAnalytFineCSPB(rec, xd, rate, f0floor, nvc, nvo, mu, mlt, nullptr, nullptr, nullptr, nullptr));
    guardZeros(pm.get());
    Harmonic h;
    h.pif = instantaneousFrequency(pm.get(), rate, 3);
    h.weight = amplitudeWeights(pm.get(), pc, 3, h.pif->col);
    return h;
}

// The fundamental's map combined with the harmonic analyses' (each divided
// by its harmonic number), weighted by amplitude, over the common columns.
OwnedMatrix combine(OwnedMatrix pif1, qvDMatrix pm1, double pc, const std::vector<Harmonic> &harmonics)
{
    if (harmonics.empty()) return pif1;
    long cols = pif1->col;
    for (const Harmonic &h : harmonics) cols = std::min(cols, h.pif->col);
    const OwnedMatrix w1 = amplitudeWeights(pm1, pc, 1, cols);
    OwnedMatrix pif(xdmalloc(pif1->row, cols));
    for (long k = 0; k < pif->row; k++) {
        for (long j = 0; j < cols; j++) {
            double num = w1->data[k][j] * pif1->data[k][j], den = w1->data[k][j];
            for (size_t m = 0; m < harmonics.size(); m++) {
                const double w = harmonics[m].weight->data[k][j];
                num += w * harmonics[m].pif->data[k][j] / static_cast<double>(m + 2);
                den += w;
            }
            pif->data[k][j] = num / den;
        }
    }
    return pif;
}

// Copies the run's cancel flag to the caller's on every way out.
class CancelCopy {
public:
    explicit CancelCopy(qvBool *target) : target_(target) {}
    ~CancelCopy()
    {
        qvDebug(1, "fixpF0VexMltpBG4", "cancel_flag = %d\n", flag);
        if (target_ != nullptr && flag != QV_FALSE) *target_ = flag;
    }
    CancelCopy(const CancelCopy &) = delete;
    CancelCopy &operator=(const CancelCopy &) = delete;
    qvBool flag = QV_FALSE;

private:
    qvBool *target_;
};

} // namespace

qvDMatrices fixpF0VexMltpBG4(qvFFTRec *fftrec, qvDVector x, double fs, double f0floor, long nvc, long nvo, double mu,
                             double shiftm, double smp, double minm, double pc, long nc, qvBool allparam_flag,
                             qvVelmorinCallbackFunc call_func, void *user_data, int *current_percent,
                             qvBool *cancel_flag)
{
    if (x == nullptr || x->length < 1 || !(fs > 0.0) || !(f0floor > 0.0) || nvc < 3 || nvo < 1 || !(mu > 0.0) ||
        !(shiftm > 0.0) || nc < 1 || nc > 3) {
        return nullptr;
    }
    CancelCopy cancel(cancel_flag);
    auto progress = velmorin::halvo::sharedProgress(call_func, user_data, current_percent, &cancel.flag);
    const auto checkpoint = [&progress](long budget) { return progress.growAndReport(budget); };

    const bool constant =
        std::all_of(x->data, x->data + x->length, [first = x->data[0]](double v) { return v == first; });
    const OwnedVector xc = cleanLowNoise(fftrec, x, fs, f0floor);
    std::vector<double> fxx(nvc), fx(nvc);
    for (long k = 0; k < nvc; k++) {
        fxx[k] = velmorin::halvo::channelFrequency(f0floor, k, nvo);
        fx[k] = 2.0 * pi * fxx[k];
    }
    // 3 dn, a product of intact factors, is intact too.
    const long dn = velmorin::halvo::harmonicDecimation(fs, f0floor, nvc, nvo);
    qvDebug(50, "fixpF0VexMltpBG4", "dn = %f, nc = %d\n", static_cast<double>(dn), static_cast<int>(nc));
    std::vector<Harmonic> harmonics;
    if (nc >= 2) {
        const OwnedVector xd = velmorin::halvo::decimated(xc.get(), dn);
        if (xd == nullptr) return nullptr;
        for (long mlt = 2; mlt <= nc; mlt++) {
            harmonics.push_back(harmonicAnalysis(fftrec, xd.get(), fs / static_cast<double>(dn), f0floor, nvc, nvo, mu,
                                                 static_cast<double>(mlt), pc));
        }
    }
    const OwnedVector xd3 = velmorin::halvo::decimated(xc.get(), 3 * dn);
    const double fr = fs / static_cast<double>(3 * dn);
    if (xd3 == nullptr || !checkpoint(3)) return nullptr;

    // The fundamental's analysis comes channel by channel: a row's
    // instantaneous frequency is made as it comes. The rows themselves are
    // kept only where the harmonic analyses' weights or the amplitudes need
    // them, and rows holding an exact 0 until the guard, which depends on
    // every row, lets their phase be taken.
    const long lmx = xd3->length;
    const bool keepRows = !harmonics.empty() || allparam_flag;
    OwnedMatrix pm1(keepRows ? xdmrialloc(nvc, lmx) : nullptr);
    OwnedMatrix pif(xdmalloc(nvc, lmx));
    std::vector<double> rowMax(static_cast<size_t>(nvc), 0.0);
    std::vector<char> guarded(static_cast<size_t>(nvc), 0);          // rows holding an exact 0
    std::vector<std::vector<double>> held(static_cast<size_t>(nvc)); // their values (re, then im), rows not kept
    const auto take = [&](long ii, const double *re, const double *im) {
        bool zero = false;
        rowMax[static_cast<size_t>(ii)] = largestMagnitude(re, im, lmx, &zero);
        if (keepRows) {
            std::copy_n(re, lmx, pm1->data[ii]);
            std::copy_n(im, lmx, pm1->imag[ii]);
        }
        if (!zero) {
            instantaneousFrequencyRow(re, im, lmx, fr, 1, lmx, pif->data[ii]);
            return;
        }
        guarded[static_cast<size_t>(ii)] = 1;
        if (keepRows) return;
        std::vector<double> &values = held[static_cast<size_t>(ii)];
        values.assign(re, re + lmx);
        values.insert(values.end(), im, im + lmx);
    };
    // A signal of one column (some ten samples at 16 kHz) has no phase to
    // follow from column to column: no maps and no fixed points, as in
    // silence.
    const bool oneColumn = lmx < 2;
    if (!oneColumn &&
        !velmorin::halvo::waveletChannels(fftrec, xd3.get(), fr, f0floor, nvc, nvo, mu, 1.0, progress, take)) {
        return nullptr;
    }
    qvDebug(50, "fixpF0VexMltpBG4", "size pm1 = (%ld, %ld)\n", nvc, lmx);
    const double mxpm1 = *std::max_element(rowMax.begin(), rowMax.end());
    const double eeps = mxpm1 / 1e7;
    qvDebug(1, "fixpF0VexMltpBG4", "mxpm1 = %f, eeps = %f\n", mxpm1, eeps);
    for (long k = 0; k < nvc; k++) {
        if (guarded[static_cast<size_t>(k)] == 0) continue;
        std::vector<double> &values = held[static_cast<size_t>(k)];
        double *re = keepRows ? pm1->data[k] : values.data();
        const double *im = keepRows ? pm1->imag[k] : values.data() + lmx;
        guardRow(re, im, lmx, eeps);
        instantaneousFrequencyRow(re, im, lmx, fr, 1, lmx, pif->data[k]);
        std::vector<double>().swap(values);
    }
    if (!checkpoint(1)) return nullptr;

    const long nr = static_cast<long>(qvRound(static_cast<double>(nvc) / 3.0));
    const double frameStep = fr * shiftm / 1000.0;
    long cols = lmx;
    Tables t;
    // Digital silence has no phase anywhere, and a constant signal none but
    // the rounding residue of the low cut: no maps, no fixed points.
    const bool silent = mxpm1 == 0.0 || constant || oneColumn;
    if (!silent) {
        if (!checkpoint(1)) return nullptr;
        pif = combine(std::move(pif), pm1.get(), pc, harmonics);
        harmonics.clear();
        cols = pif->col;
        if (!checkpoint(2)) return nullptr;
        for (long k = 0; k < nvc; k++) {
            for (long j = 0; j < cols; j++) pif->data[k][j] *= 2.0 * pi;
        }
        const double q = std::pow(2.0, 1.0 / static_cast<double>(nvo));
        // The slopes of the instantaneous frequency over the channels and
        // over time, and the slope over the channels of the one over time,
        // each made where it is used.
        const auto frequencyAt = [&](long k, long j) { return pif->data[k][j]; };
        const auto timeSlopeAt = [&](long k, long j) {
            const long c = j + 1 < cols ? j : cols - 2;
            return (pif->data[k][c + 1] - pif->data[k][c]) * fr;
        };
        if (!checkpoint(1)) return nullptr;
        double *c = znrmlcf2(1.0, 2.0);
        const double c1 = c[0], c2 = c[1];
        _xqvFree(c);
        OwnedMatrix u(xdmalloc(nvc, cols));
        if (!checkpoint(1)) return nullptr;
        for (long k = 0; k < nvc; k++) {
            for (long j = 0; j < cols; j++) {
                const double time = channelSlope(timeSlopeAt, nvc, k, j, fxx, q) / (fxx[k] * std::sqrt(c2));
                const double freq = channelSlope(frequencyAt, nvc, k, j, fxx, q) / std::sqrt(c1);
                u->data[k][j] = time * time + freq * freq;
            }
        }
        if (!checkpoint(2)) return nullptr;
        // The noise map, smoothed in place.
        if (smp != 0.0) {
            velmorin::halvo::smoothMap(fftrec, u.get(), fr, f0floor, nvo, smp, minm, 0.4, progress);
        } else {
            progress.grow(5);
        }
        const OwnedMatrix hmap = std::move(u);
        if (progress.cancelled()) return nullptr;

        t = emptyTables(nr, cols, frameStep, allparam_flag != QV_FALSE);
        if (!checkpoint(1) || progress.cancelled()) return nullptr;
        std::vector<double> p(nvc), z(nvc), dcol(nvc), acol(nvc);
        const int start = progress.current();
        size_t nextFrame = 0;
        for (long ii = 0; ii < cols; ii++) {
            long frame = -1;
            if (nextFrame < t.frameColumns.size() && t.frameColumns[nextFrame] == ii) {
                frame = static_cast<long>(nextFrame++);
            }
            qvDebug(100, "fixpF0VexMltpBG4", "ii = %ld, fixpp->col = %ld\n", ii, cols);
            for (long k = 0; k < nvc; k++) {
                p[k] = pif->data[k][ii];
                z[k] = hmap->data[k][ii];
                if (allparam_flag) {
                    dcol[k] = timeSlopeAt(k, ii) / (2.0 * pi);
                    acol[k] = magnitude(pm1->data[k][ii], pm1->imag[k][ii]);
                }
            }
            fixedPoints(t, ii, frame, fx, p, z, dcol, acol);
            const double done = static_cast<double>(40 - start) * static_cast<double>(ii + 1) / cols;
            if (!progress.reportOffset(static_cast<long>(qvRound(done)))) return nullptr;
        }
    } else {
        t = emptyTables(nr, cols, frameStep, allparam_flag != QV_FALSE);
    }
    pm1.reset();
    pif.reset();

    const long np = *std::max_element(t.count.begin(), t.count.end()) + 1;
    qvDebug(1, "fixpF0VexMltpBG4", "np = %ld\n", np);
    const std::vector<long> &idx = t.frameColumns;
    const long frames = static_cast<long>(idx.size());
    if (!checkpoint(41 - progress.current())) return nullptr;

    qv::OwnedDMatrices out(xdmsalloc(allparam_flag ? 5 : 2));
    const long members = allparam_flag ? 4 : 2;
    qvDMatrix tables[4] = {t.frequency.get(), t.noise.get(), t.slope.get(), t.amplitude.get()};
    for (long m = 0; m < members; m++) out->matrix[m] = xdmalloc(np, frames);
    if (allparam_flag) out->matrix[4] = xdmalloc(1, frames);
    const int start = progress.current();
    for (long k = 0; k < frames; k++) {
        qvDebug(100, "fixpF0VexMltpBG4", "k = %ld / %ld, idx = %ld\n", k, frames, idx[k]);
        for (long m = 0; m < members; m++) {
            const double scale = m == 0 ? 1.0 / (2.0 * pi) : 1.0;
            for (long i = 0; i < np; i++) out->matrix[m]->data[i][k] = tables[m]->data[i][k] * scale;
        }
        if (allparam_flag) out->matrix[4]->data[0][k] = static_cast<double>(t.count[idx[k]]);
        const double done = static_cast<double>(45 - start) * static_cast<double>(k + 1) / frames;
        if (!progress.reportOffset(static_cast<long>(qvRound(done)))) return nullptr;
    }
    progress.grow(45 - progress.current());
    return out.release();
}
