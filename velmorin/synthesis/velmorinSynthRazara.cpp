// The graded-excitation synthesiser: pitch-synchronous pulses mixed with
// noise by the aperiodicity in voiced frames, noise every millisecond in
// unvoiced ones, both placed through a map from output samples to input
// frames.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/qvBase.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinProgress.h"
#include "velmorin/core/velmorinWorkingLevel.h"
#include "velmorin/velmorinSynth.h"

using velmorin::OwnedVector;

namespace {

constexpr int enginePrecision = 33;
constexpr const char *wrongFormat = "velmorin synth: wrong format of analysis data\n";
constexpr const char *wrongParameter = "velmorin synth: wrong parameter value\n";

struct InfoFree {
    void operator()(VelmorinSynthInfo *info) const { xssDestroySynthInfo(info); }
};

bool positiveFinite(double v)
{
    return std::isfinite(v) && v > 0.0;
}

bool powerOfTwo(long n)
{
    return n >= 2 && (n & (n - 1)) == 0;
}

// The frames that F0 and spectrogram both hold; 0 when a part is missing or
// holds none, or when an F0 value is not finite. The aperiodicity does not
// shorten them: see apRow.
long commonFrames(qvDMatrix sgram, qvDVector f0, qvDMatrix ap)
{
    if (sgram == nullptr || f0 == nullptr || ap == nullptr || ap->row < 1 || ap->col < 1) return 0;
    const long frames = std::min(f0->length, sgram->row);
    if (!std::all_of(f0->data, f0->data + std::max(frames, 0L), [](double v) { return std::isfinite(v); })) return 0;
    return std::max(frames, 0L);
}

// The aperiodicity of frame k. Frames past its last row repeat that row, as
// its resampling onto the F0 frames does (xvelmorinComputeAperiodicity): an
// aperiodicity analysed on a finer shift than the F0 stops at the track's
// frame count, and the wave still covers the track's time.
const double *apRow(qvDMatrix ap, long k)
{
    return ap->data[std::min(k, ap->row - 1)];
}

// A spectrogram row as a vector, without a copy.
_qvDVector rowOf(qvDMatrix m, long row)
{
    return _qvDVector{m->col, m->data[row], nullptr, nullptr, nullptr, QV_TRUE};
}

// The map from output samples to input frames, followed by 0.2 s of the
// last frame so that a pulse reaching past the end still finds its frame.
struct TimeMap {
    std::vector<double> frameAt;
    long covered = 0; // samples up to the first that shows the last frame, plus 1
    long nsyn = 0;    // output buffer length

    // The frame shown at output position, the position clamped to the map.
    double operator()(double position) const
    {
        const long last = static_cast<long>(frameAt.size()) - 1;
        return frameAt[std::clamp(static_cast<long>(qvRound(position)), 0L, last)];
    }
};

TimeMap makeTimeMap(qvDVector imap, long frames, long o, double shiftm, double fs, double sconv, double nsynd)
{
    const double last = static_cast<double>(frames - 1);
    TimeMap map;
    if (imap != nullptr) {
        map.nsyn = 3 * o + imap->length;
        map.frameAt.assign(imap->data, imap->data + imap->length);
    } else {
        map.nsyn = static_cast<long>(qvRound(nsynd));
        map.frameAt.resize(static_cast<size_t>(map.nsyn));
        for (long i = 0; i < map.nsyn; i++) {
            map.frameAt[i] = std::min(last, static_cast<double>(i) * 1000.0 / fs / shiftm / sconv);
        }
    }
    const auto reached = std::find_if(map.frameAt.begin(), map.frameAt.end(), [last](double v) { return v >= last; });
    map.covered = static_cast<long>(reached - map.frameAt.begin()) + 1;
    map.frameAt.insert(map.frameAt.end(), static_cast<size_t>(qvRound(0.2 * fs)), last);
    return map;
}

// For every frame, the output sample index at which the map first reaches
// it, interpolated linearly over map[0 .. count). False when those values
// are not finite and ascending or do not span every frame.
bool invertMap(const std::vector<double> &map, long count, long frames, std::vector<double> &inverse)
{
    count = std::min(count, static_cast<long>(map.size()));
    if (count < 1 || !std::isfinite(map[0])) return false;
    for (long i = 1; i < count; i++) {
        if (!std::isfinite(map[i]) || map[i] < map[i - 1]) return false;
    }
    if (map[0] > 0.0 || map[count - 1] < static_cast<double>(frames - 1)) return false;
    inverse.resize(static_cast<size_t>(frames));
    long i = 0;
    for (long j = 0; j < frames; j++) {
        const double target = static_cast<double>(j);
        while (map[i] < target) i++;
        inverse[j] = i == 0 ? 0.0 : static_cast<double>(i) - (map[i] - target) / (map[i] - map[i - 1]);
    }
    return true;
}

// Adds wave into out from index start; samples past the buffer are dropped.
void addAt(qvDVector out, qvDVector wave, long start)
{
    const long end = std::min(out->length, start + wave->length);
    for (long i = std::max(start, 0L); i < end; i++) out->data[i] += wave->data[i - start];
}

// The mean of the positive F0 values, 70 Hz when there are none.
double meanVoicedF0(qvDVector f0, long frames)
{
    double sum = 0.0;
    long count = 0;
    for (long k = 0; k < frames; k++) {
        if (f0->data[k] > 0.0) {
            sum += f0->data[k];
            count++;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : 70.0;
}

} // namespace

qvDVector xvelmorinSynthTB07ca(qvDMatrix sgram, qvDVector f0, qvDMatrix ap, qvDVector imap, double pconv, double fconv,
                               double sconv, double gdbw, double gdsd, double cornf, double delfrac, double shiftm,
                               double fs, qvBool frFlag, qvBool zpFlag, qvBool rpFlag, qvBool proportionalFlag,
                               qvBool lx1Flag, qvVelmorinCallbackFunc cb, void *ud)
{
    const velmorin::RazaraSynthesisSettings settings{
        {pconv, fconv, sconv, gdbw, gdsd, cornf, delfrac, frFlag, zpFlag, rpFlag, proportionalFlag, shiftm, fs},
        lx1Flag};
    return velmorin::synthesis::synthesiseGraded(sgram, f0, ap, imap, settings, cb, ud);
}

namespace velmorin::synthesis {
namespace {

qvDVector gradedAtWorkingLevel(qvDMatrix sgram, qvDVector f0, qvDMatrix ap, qvDVector imap,
                               const RazaraSynthesisSettings &s, qvVelmorinCallbackFunc cb, void *ud)
{
    const double shiftm = s.shiftm, fs = s.fs;
    const char *name = "xvelmorinSynthTB07ca";
    const long frames = commonFrames(sgram, f0, ap);
    if (frames < 1 || !powerOfTwo(2 * (sgram->col - 1))) {
        qvWarning(wrongFormat);
        return nullptr;
    }
    const long fftl = 2 * (sgram->col - 1);
    // The output length without a map, checked with the factors: a length
    // that no buffer can hold is as wrong as a factor of 0.
    const double nsynd = static_cast<double>(frames) * s.sconv * shiftm / 1000.0 * fs + 3.0 * fftl + 1.0;
    if (!positiveFinite(fs) || !positiveFinite(shiftm) || !positiveFinite(s.pconv) || !positiveFinite(s.fconv) ||
        !positiveFinite(s.sconv) || !(nsynd < 0x1p52)) {
        qvWarning(wrongParameter);
        return nullptr;
    }
    ProgressReporter progress(cb, ProgressKind::synthesis, ud);
    if (!progress.report(0)) return nullptr;

    OwnedFFT fft(qvInitFFTByPlugin(nullptr, qvNextPow2(static_cast<int>(fftl)), enginePrecision));
    if (fft == nullptr) {
        qvWarning("velmorin analysis: cannot initialize FFT.\n");
        return nullptr;
    }
    qvFFTRec *rec = fft.get();
    const long o = qvGetFFTLength(rec);
    const long last = frames - 1;

    if (imap == nullptr) qvDebug(10, name, "nsynd = %f, %ld\n", nsynd, static_cast<long>(qvRound(nsynd)));
    TimeMap map = makeTimeMap(imap, frames, o, shiftm, fs, s.sconv, nsynd);
    qvDebug(10, name, "nsyn = %ld, cpimap->length = %ld\n", map.nsyn, static_cast<long>(map.frameAt.size()));
    OwnedVector out(velmorin::zeros(map.nsyn));
    std::vector<double> inverse;
    if (!invertMap(map.frameAt, map.covered, frames, inverse)) {
        qvWarning("Error: velmorin_synth_tb06ca\n");
        return nullptr;
    }

    if (!progress.report(2)) return nullptr;
    std::unique_ptr<VelmorinSynthInfo, InfoFree> info(xssCreateSynthInfo(rec, s.fconv, s.gdbw, s.gdsd, s.cornf, fs));
    const double meanF0 = meanVoicedF0(f0, frames);
    if (!progress.report(5)) return nullptr;

    const double apff = static_cast<double>(ap->col - 1) / static_cast<double>(sgram->col - 1);
    const long nsyn = map.nsyn - o;
    const long pulseEnd = nsyn - 11;
    qvDebug(10, name, "apff = %f, maxidx = %ld, f0len = %ld\n", apff, pulseEnd, frames);
    const double *contour = f0->data;
    _qvDVector mapView{static_cast<long>(map.frameAt.size()), map.frameAt.data(), nullptr, nullptr, nullptr, QV_TRUE};
    auto frameAt = [&](double position) { return std::clamp(static_cast<long>(qvRound(map(position))), 0L, last); };

    // Voiced pass: one pulse a period. A period is never shorter than one
    // sample, so the pass ends whatever the F0.
    double at = 0.0;
    long ahead = 0;
    while (at < static_cast<double>(pulseEnd) && ahead < last) {
        const long k = frameAt(at);
        double pulseF0 = s.pconv * (contour[k] <= 0.0 ? 200.0 : std::max(contour[k], 50.0 / s.pconv));
        if (!s.lx1Flag) {
            pulseF0 =
                ssLookAheadF0Correction(f0, &mapView, static_cast<double>(k), at, frames, pulseF0, 50.0, s.pconv, fs);
        }
        const double nf0 = std::max(1.0, fs / pulseF0);
        qvDebug(80, name, "for voiced: idx = %f, f0 = %f, orignal f0 = %f, nf0 = %f\n", at, pulseF0, contour[k], nf0);
        if (contour[k] > 0.0) {
            OwnedVector cepstralCut(s.lx1Flag ? xssGetExpLowCutWindow(pulseF0, 0.7, 10.0, fs, o) : nullptr);
            OwnedVector pulseCut(s.lx1Flag ? nullptr : xssGetHanningLowCutWindow(rec, nf0, o));
            _qvDVector row = rowOf(sgram, k);
            OwnedVector cep(xssExtractCepstrumTB06(rec, &row, info->idcv, cepstralCut.get(), 1e-6, o));
            OwnedVector spectrum(xssCepstrumToSpectrum(rec, cep.get(), info->lft, nullptr, o, s.zpFlag));
            const double frt = s.frFlag == 1 ? at - qvRound(at) : 0.0;
            qvDebug(80, name, "voiced: idx = %f, lii = %ld, frt = %f, f0 = %f, nf0 = %f\n", at, k, frt, pulseF0, nf0);
            ssGetFractionalPitchSpectrum(spectrum.get(), info->frphs, frt, o);
            if (s.rpFlag == 1) {
                const double deviation = s.proportionalFlag == 1 ? s.delfrac * 1000.0 / pulseF0 : s.gdsd;
                ssRandomizePhase(rec, spectrum.get(), info->adjd, info->fgw, info->rho, s.gdbw, deviation, fs, o);
            }
            qvDebug(80, name, "ap->col = %ld, apff = %f\n", ap->col, apff);
            ssAperiodicityToSpectrumWeight(apRow(ap, k), ap->col, apff, info->idcv, info->wnz, info->wpr);
            OwnedVector wave(xssSpectrumToNoiseMixedWave(rec, spectrum.get(), info->wpr, info->wnz, pulseCut.get(),
                                                         info->ww, pulseF0, fs, s.lx1Flag ? QV_FALSE : QV_TRUE));
            addAt(out.get(), wave.get(), static_cast<long>(qvRound(at)) + 1);
            const double share = at * 60.0 / static_cast<double>(pulseEnd);
            if (!progress.report(5 + static_cast<long>(qvRound(share)))) return nullptr;
        }
        at += nf0;
        ahead = std::min(last, std::max(0L, static_cast<long>(qvRound(map(at)))));
        if (contour[k] <= 0.0 && contour[ahead] > 0.0) {
            // Voicing starts before the next pulse: move that pulse back to
            // where it starts, but at least one sample past this one.
            long v = k;
            while (v < ahead && contour[v] <= 0.0) v++;
            qvDebug(80, name, "voiced after unvoiced: ipos = %f, k = %ld, lii = %ld, ii = %f, nf0 = %f\n", inverse[v],
                    k, v, static_cast<double>(ahead), nf0);
            at = std::max(at - nf0 + 1.0, inverse[v]);
        }
    }

    // Unvoiced pass: noise every millisecond (at least a sample apart).
    OwnedVector unvoicedCut(s.lx1Flag ? xssGetExpLowCutWindow(0.7 * meanF0 * s.pconv, 1.0, 14.0, fs, o) : nullptr);
    const double step = std::max(1.0, fs / 1000.0);
    for (double position = 0.0; position < static_cast<double>(nsyn - 1); position += step) {
        const long k = frameAt(position);
        if (k >= last) break;
        qvDebug(80, name, "for unvoiced: idx = %f, lii = %ld, f0 = %f\n", position, k, contour[k]);
        if (contour[k] > 0.0) continue;
        _qvDVector row = rowOf(sgram, k);
        OwnedVector cep(xssExtractCepstrumTB06(rec, &row, info->idcv, unvoicedCut.get(), 1e-5, o));
        OwnedVector spectrum(xssCepstrumToSpectrum(rec, cep.get(), info->lft, nullptr, o, s.zpFlag));
        const long start = static_cast<long>(qvRound(position)) + 1;
        qvDebug(80, name, "unvoiced: nidx = %ld\n", start);
        OwnedVector wave(xssSpectrumToUnvoicedWave(rec, spectrum.get(), info->ww, fs / 1000.0));
        addAt(out.get(), wave.get(), start);
        const double share = position * 30.0 / static_cast<double>(nsyn - 1);
        if (!progress.report(65 + static_cast<long>(qvRound(share)))) return nullptr;
    }

    qvDVector result = velmorin::zeros(map.covered);
    const long available = std::clamp(out->length - o / 2, 0L, map.covered);
    std::copy_n(out->data + o / 2, available, result->data);
    OwnedVector owned(result);
    if (!progress.report(100)) return nullptr;
    return owned.release();
}

} // namespace
} // namespace velmorin::synthesis

qvDVector velmorin::synthesis::synthesiseGraded(qvDMatrix sgram, qvDVector f0, qvDMatrix ap, qvDVector imap,
                                                const RazaraSynthesisSettings &s, qvVelmorinCallbackFunc cb, void *ud)
{
    // The cepstra floor the spectrogram at values set for 16-bit speech: one
    // far from that level is synthesised there and the wave brought back.
    const double gain = sgram != nullptr ? velmorin::level::spectrogramGain(sgram->data, sgram->row, sgram->col) : 1.0;
    if (gain == 1.0) return gradedAtWorkingLevel(sgram, f0, ap, imap, s, cb, ud);
    velmorin::OwnedMatrix working(xdmclone(sgram));
    for (long i = 0; i < working->row; i++) {
        for (long k = 0; k < working->col; k++) working->data[i][k] *= gain;
    }
    OwnedVector wave(gradedAtWorkingLevel(working.get(), f0, ap, imap, s, cb, ud));
    for (long i = 0; wave != nullptr && i < wave->length; i++) wave->data[i] /= gain;
    return wave.release();
}
