// The second-generation aperiodicity defaults, the sigmoid aperiodicity
// spectra and the resampling onto the F0 frame grid.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "base/qvBase.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinProgress.h"
#include "velmorin/core/velmorinWorkingLevel.h"
#include "velmorin/velmorinAperiodicity.h"

using velmorin::OwnedMatrix;
using velmorin::OwnedVector;
using velmorin::ProgressKind;
using velmorin::ProgressReporter;

// Each output pointer may be null and is then skipped. The values come from the same defaultsFor
// that the analysis functions below start from.
void taRSGetKolvexDefaultParams(double *exponent, long *sideMargin, qvBool *sigmoidFlag, long versionId)
{
    const velmorin::AperiodicitySettings d = velmorin::aperiodicity::defaultsFor(versionId);
    if (exponent != nullptr) *exponent = d.exponent;
    if (sideMargin != nullptr) *sideMargin = d.sideMargin;
    if (sigmoidFlag != nullptr) *sigmoidFlag = d.sigmoidFlag;
}

namespace {

void fillSigmoidAperiodicity(double *out, double p0, double p1, double rangeMin, double rangeMax, double exponent,
                             double fs, long fftl)
{
    // The argument order matters: p0 = p1 = 0 makes the quotient NaN, and std::max then returns
    // its first argument, 50. Swapped, NaN would spread over the whole row.
    const double center = std::max(50.0, std::exp2(-p1 / p0));
    const double power = std::max(0.001, p0 / std::numbers::ln2);
    const double binWidth = fs / static_cast<double>(fftl);
    // A whole exponent from 2 to 8 (4 on the synthesis road) is a product, a
    // fraction of a general power's cost.
    const int wholeExponent = exponent >= 2.0 && exponent <= 8.0 && exponent == std::floor(exponent)
                                  ? static_cast<int>(exponent)
                                  : 0;
    auto raise = [&](double v) {
        if (wholeExponent == 0) return std::pow(v, exponent);
        double product = v;
        for (int i = 1; i < wholeExponent; i++) product *= v;
        return product;
    };
    for (long k = 0; k <= fftl / 2; k++) {
        // Bin 0 is taken half a bin up, at 23.4 Hz for fs = 48000 and fftl = 1024, since f = 0
        // would force the logistic to exactly 0.
        const double f = k == 0 ? binWidth * 0.5 : binWidth * static_cast<double>(k);
        const double l = std::pow(f / center, power);
        // l / (1 + l) written so that a huge l gives 1, not inf / inf.
        const double logistic = 1.0 / (1.0 + 1.0 / l);
        out[k] = raise(rangeMin + (rangeMax - rangeMin) * logistic);
    }
}

} // namespace

qvDVector xtaAperiodicityDisplayFast(double p0, double p1, double rangeMin, double rangeMax, double exponent,
                                     double fs, long fftl)
{
    qvDVector v = xdvalloc(fftl / 2 + 1);
    fillSigmoidAperiodicity(v->data, p0, p1, rangeMin, rangeMax, exponent, fs, fftl);
    return v;
}

// Each row of the result comes from the first two columns, p0 and p1, of the same row of
// sigmoidParameters; further columns are not read. The caller frees the result.
qvDMatrix xvelmorinSigmoidToAperiodicity(qvDMatrix sigmoidParameters, double rangeMin, double rangeMax,
                                         double exponent, double fs, long fftl, qvBool linearFlag)
{
    if (sigmoidParameters == nullptr || sigmoidParameters->col < 2 || fftl < 2) return nullptr;
    const long bins = fftl / 2 + 1;
    qvDMatrix ap = xdmalloc(sigmoidParameters->row, bins);
    for (long i = 0; i < ap->row; i++) {
        double *row = ap->data[i];
        fillSigmoidAperiodicity(row, sigmoidParameters->data[i][0], sigmoidParameters->data[i][1], rangeMin,
                                rangeMax, exponent, fs, fftl);
        if (!linearFlag) {
            // The floor of 1e-10 bounds the result at -200 dB and keeps zero and negative values
            // away from log10.
            for (long k = 0; k < bins; k++) row[k] = 20.0 * std::log10(std::max(row[k], 1e-10));
        }
    }
    return ap;
}

qvDMatrix xvelmorinComputeAperiodicity(qvDMatrix ap, double apShiftMs, long numF0Frames, double f0ShiftMs, long)
{
    // The shifts are tested as !(shift > 0) so that NaN is refused too.
    if (ap == nullptr || ap->row < 1 || ap->col < 1 || numF0Frames < 1 || !(apShiftMs > 0.0) ||
        !(f0ShiftMs > 0.0)) {
        return nullptr;
    }
    // Equal shifts need no interpolation; the clone keeps ap's own row count, whatever numF0Frames
    // is.
    if (apShiftMs == f0ShiftMs) return xdmclone(ap);
    qvDMatrix out = xdmalloc(numF0Frames, ap->col);
    for (long i = 0; i < numF0Frames; i++)
        velmorin::aperiodicity::rowOnF0Grid(ap, apShiftMs, f0ShiftMs, i, out->data[i]);
    return out;
}

// Needs at least one row and i >= 0. With shifts of 5 ms and 1 ms, frame 7 lies at position 1.4,
// so the output is 0.6 of row 1 plus 0.4 of row 2. Once position is held at the last row, r is 0
// and b is that same row, so nothing past the end is read.
void velmorin::aperiodicity::rowOnF0Grid(qvDMatrix ap, double apShiftMs, double f0ShiftMs, long i, double *out)
{
    // Source row position of the target time, held at the last row.
    const long last = ap->row - 1;
    const double position = std::min(static_cast<double>(i) * f0ShiftMs / apShiftMs, static_cast<double>(last));
    const long k = std::min(static_cast<long>(position), last);
    const double r = position - static_cast<double>(k);
    const double *a = ap->data[k];
    const double *b = ap->data[std::min(k + 1, last)];
    for (long j = 0; j < ap->col; j++) out[j] = a[j] + r * (b[j] - a[j]);
}

qvDMatrix xvelmorinKolvexAperiodicityRatioSigmoid(qvDVector x, qvDVector f0, qvDVector periodicityLevel,
                                                  qvDVector vuv, double f0ShiftMs, double fs, long fftl,
                                                  double exponent, long sideMargin, qvBool sigmoidFlag,
                                                  qvBool linearFlag, long versionId, qvVelmorinCallbackFunc cb,
                                                  void *ud, qvDVector *residual, qvDVector *logitMean,
                                                  qvDVector *logitSpread)
{
    // The defaults must go in first, since the assignments below overwrite some of them; the
    // target F0 limits, the cut-off and the window keep their defaults.
    velmorin::AperiodicitySettings settings = velmorin::aperiodicity::defaultsFor(versionId);
    settings.exponent = exponent;
    settings.sideMargin = sideMargin;
    settings.sigmoidFlag = sigmoidFlag;
    settings.linearFlag = linearFlag;
    settings.shiftm = f0ShiftMs;
    settings.fs = fs;
    settings.fftl = fftl;
    return velmorin::aperiodicity::analyse(x, f0, periodicityLevel, vuv, settings, cb, ud,
                                           {residual, logitMean, logitSpread});
}

// Both roads start alike: a target F0 is chosen and the signal is normalised to it, which also
// yields the map the later steps use. sigmoidFlag then picks the road. periodicityLevel and
// exponent serve the sigmoid road only, linearFlag the bandwise one only. Null is returned for
// refused input, a step without a result, or a progress report that answers false.
qvDMatrix velmorin::aperiodicity::analyse(qvDVector x, qvDVector f0, qvDVector periodicityLevel, qvDVector vuv,
                                          const AperiodicitySettings &s, qvVelmorinCallbackFunc cb, void *ud,
                                          SigmoidFitOutputs outputs)
{
    const double f0ShiftMs = s.shiftm, fs = s.fs;
    const long fftl = s.fftl, versionId = s.versionId;
    const char *name = "xvelmorinKolvexAperiodicityRatioSigmoid";
    if (x == nullptr || f0 == nullptr || x->length < 1 || f0->length < 1 || !(fs > 0.0) || !(f0ShiftMs > 0.0) ||
        fftl < 2) {
        return nullptr;
    }
    // A loud signal is analysed at the working level, outliers set aside; its
    // aperiodicity, a ratio, is the same at every level.
    const velmorin::level::WorkingSamples working(x, fs);
    qvDVector samples = working.samples();
    if (samples == nullptr) return nullptr;
    const ProgressReporter progress(cb, ProgressKind::aperiodicity, ud);
    qvDebug(80, name, "shiftm = %f, fs = %f, fftl = %ld\n", f0ShiftMs, fs, fftl);
    if (!progress.report(0)) return nullptr;
    const double targetF0 = taCalcTargetF0(f0, vuv, s.targetF0Floor, s.targetF0Ceil);
    qvDebug(80, name, "targetF0 = %.12f\n", targetF0);
    qvDVector mapRaw = nullptr;
    OwnedVector normalised(xtaNormalizeSignalSimple(samples, f0, f0ShiftMs, fs, targetF0, &mapRaw));
    // Owned at once, so that the early returns below free it.
    OwnedVector map(mapRaw);
    double pct = 1.0;
    if (!progress.report(1)) return nullptr;

    int cancel = 0;
    OwnedMatrix result;
    if (s.sigmoidFlag) {
        qvDVector cutOffsRaw = nullptr;
        qvDMatrix directRaw = nullptr, stretchedRaw = nullptr;
        // normalised is handed over here and must not be read again on this road; map is only
        // lent, as the next stage needs it too.
        if (!residualMatrices(samples, f0, std::move(normalised), map.get(), targetF0, f0ShiftMs, fs, s.nominalCutOff,
                              s.sideMargin, s.windowMs, cb, ud, &cutOffsRaw, &directRaw, &stretchedRaw, &pct, 80.0,
                              &cancel)) {
            return nullptr;
        }
        OwnedVector cutOffs(cutOffsRaw);
        OwnedMatrix direct(directRaw), stretched(stretchedRaw);
        result.reset(xtaAperiodicityRatioSigmoid(f0, periodicityLevel, direct.get(), stretched.get(), cutOffs.get(),
                                                 targetF0, s.exponent, fs, versionId, cb, ud, outputs.residual,
                                                 outputs.logitMean, outputs.logitSpread, &pct, 20.0, &cancel));
    } else {
        // The sigmoid fit outputs are not passed on here, so this road leaves the caller's
        // pointers unwritten.
        result.reset(xtaBandwiseAperiodicity(samples, f0, normalised.get(), map.get(), targetF0, f0ShiftMs, fs, fftl,
                                             s.nominalCutOff, s.sideMargin, s.windowMs, s.linearFlag, versionId, cb, ud,
                                             &pct, &cancel));
    }
    if (result == nullptr) return nullptr;
    // The closing report is skipped when pct already stands at 99.5 or more. A refusal at this
    // point still discards the finished result.
    if (pct < 99.5 && !progress.report(100)) return nullptr;
    return result.release();
}

qvDMatrix xvelmorinKolvexAperiodicityRatio(qvDVector x, qvDVector f0, qvDVector vuv, double f0ShiftMs, double fs,
                                           long fftl, long sideMargin, qvBool linearFlag, long versionId,
                                           qvVelmorinCallbackFunc cb, void *ud)
{
    velmorin::AperiodicitySettings settings = velmorin::aperiodicity::defaultsFor(versionId);
    settings.sideMargin = sideMargin;
    // With the flag off, periodicityLevel is never read, which is why null can be passed for it
    // below.
    settings.sigmoidFlag = QV_FALSE;
    settings.linearFlag = linearFlag;
    settings.shiftm = f0ShiftMs;
    settings.fs = fs;
    settings.fftl = fftl;
    return velmorin::aperiodicity::analyse(x, f0, nullptr, vuv, settings, cb, ud);
}
