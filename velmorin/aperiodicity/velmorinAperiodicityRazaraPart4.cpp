// The oldest first-generation aperiodicity: each frame's neighbourhood is
// warped along its F0 and F0 slope to a nominal F0 of about 40 Hz, and the
// aperiodicity is the dip envelope less the peak envelope of the warped
// stretch's cepstrally smoothed spectrum.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "base/qvBase.h"
#include "signal/interpolate.h"
#include "vector/vmath.h"
#include "velmorin/aperiodicity/velmorinRazaraApWork.h"
#include "velmorin/core/velmorinFramePool.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinWorkingLevel.h"
#include "velmorin/velmorinAperiodicity.h"

using velmorin::OwnedFFT;
using velmorin::OwnedMatrix;
using velmorin::OwnedVector;
using velmorin::razaraAperiodicity::interpolateExtending;

namespace {

// F0 slopes (Hz/s) beyond this come from voicing onsets and offsets, not
// from the voice, and are dropped.
constexpr double largestSlope = 2000.0;

// The F0 slope (Hz/s) of every frame: central differences inside, one-sided
// ones at the ends.
std::vector<double> f0Slope(qvDVector f0, double f0ShiftMs)
{
    const long n = f0->length;
    const double *v = f0->data;
    std::vector<double> slope(n, 0.0);
    const double perSecond = 1000.0 / f0ShiftMs;
    for (long i = 0; i < n && n > 1; i++) {
        const double d = i == 0 ? v[1] - v[0] : i == n - 1 ? v[n - 1] - v[n - 2] : (v[i + 1] - v[i - 1]) * 0.5;
        slope[i] = std::abs(d * perSecond) > largestSlope ? 0.0 : d * perSecond;
    }
    return slope;
}

// One envelope through the points (first value at 0 Hz, the points at F / m
// times their frequencies, the value at half the rate last), read on the
// output axis. An F0 below m warps only the band up to F / m times half the
// rate into the spectrum: above it the envelope holds its last value (both
// envelopes end on one value, so the aperiodicity is 0 dB there), where
// running on along the slope of its last span (as short as a bin) over the
// rest of the band would reach thousands of dB.
void envelope(const qvDVector freqs, const qvDVector values, long count, double firstValue, double lastValue,
              double stretch, double fs, qvDVector axis, std::vector<double> &xs, std::vector<double> &ys, double *out)
{
    const long n = count + 2;
    xs[0] = 0.0;
    ys[0] = count > 0 ? values->data[0] : firstValue;
    for (long k = 0; k < count; k++) {
        xs[k + 1] = stretch * freqs->data[k];
        ys[k + 1] = values->data[k];
    }
    xs[n - 1] = fs / 2.0 * stretch;
    ys[n - 1] = lastValue;
    interpolateExtending(xs.data(), ys.data(), n, axis->data, out, axis->length);
    for (long k = axis->length - 1; k >= 0 && axis->data[k] > xs[n - 1]; k--) out[k] = lastValue;
}

// A low-quefrency lifter of h points, 35 ms cut and slope 400, with
// quefrency 0 moved to the ends.
qvDVector makeLifter(long h, double fs)
{
    qvDVector lifter = xdvalloc(h);
    for (long k = 0; k < h; k++) {
        const double q = std::abs(static_cast<double>(k + 1 - h / 2) / fs);
        lifter->data[k] = 1.0 / (std::exp((q - 0.035) * 400.0) + 1.0);
    }
    dvfftshift(lifter);
    return lifter;
}

// x at twice the rate and 16-bit scale, with pad samples of faint noise
// either side so that the stretches reaching past the ends still have a
// spectrum; empty when the upsampling fails.
std::vector<double> paddedSignal(qvDVector x, long pad, double gain)
{
    OwnedVector upsampled(xdvinterp(x, 2));
    if (upsampled == nullptr) return {};
    const long n = upsampled->length;
    std::vector<double> signal(n + 2 * pad);
    for (long k = 0; k < pad; k++) signal[k] = qvGauss(0.0, 1.0) * 1e-4;
    for (long k = 0; k < n; k++) signal[pad + k] = upsampled->data[k] * gain;
    for (long k = pad + n; k < n + 2 * pad; k++) signal[k] = qvGauss(0.0, 1.0) * 1e-4;
    return signal;
}

// The stretch around centre (s) warped by ratio = m / F with the F0 slope
// D: sampled at ratio tau - 0.5 (D / F) tau^2 ratio^2 + centre, its mean
// removed, windowed. Sample k of the padded signal lies at
// (k - pad - 1) / (2 fs) s; beyond it the signal counts as 0.
void warpedSegment(const std::vector<double> &signal, long pad, const std::vector<double> &tau, double ratio,
                   double slopeOverF0, double centre, double fs, qvDVector window, qvDVector segment)
{
    const long len = window->length, last = static_cast<long>(signal.size()) - 1;
    double mean = 0.0;
    for (long k = 0; k < len; k++) {
        const double time = ratio * tau[k] - 0.5 * slopeOverF0 * tau[k] * tau[k] * ratio * ratio + centre;
        const double p = time * 2.0 * fs + static_cast<double>(pad + 1);
        const double base = std::floor(p);
        const long j = static_cast<long>(base);
        double v = 0.0;
        if (j >= 0 && j < last) {
            v = signal[j] + (p - base) * (signal[j + 1] - signal[j]);
        } else if (j == last) {
            v = signal[j];
        }
        segment->data[k] = v;
        mean += v;
    }
    mean /= static_cast<double>(len);
    for (long k = 0; k < len; k++) segment->data[k] = (segment->data[k] - mean) * window->data[k];
}

} // namespace

long saGetFFTPow2AP4(double fs)
{
    return velmorin::razaraAperiodicity::fftExponent(fs, 0.0);
}

qvDMatrix xvelmorinAperiodicPart4(qvDVector x, qvDVector f0, double fullScale, double f0ShiftMs, double apShiftMs,
                                  double fs, long bins, qvVelmorinCallbackFunc cb, void *ud)
{
    return velmorin::razaraAperiodicity::part4(
        x, f0, {.fullScale = fullScale, .f0ShiftMs = f0ShiftMs, .apShiftMs = apShiftMs, .fs = fs, .bins = bins}, cb,
        ud);
}

qvDMatrix velmorin::razaraAperiodicity::part4(qvDVector x, qvDVector f0, const RazaraAperiodicitySettings &s,
                                              qvVelmorinCallbackFunc cb, void *ud)
{
    const double f0ShiftMs = s.f0ShiftMs, apShiftMs = s.apShiftMs, fs = s.fs;
    const long bins = s.bins;
    const char *name = "xvelmorinAperiodicPart4";
    if (!acceptable(x, f0, f0ShiftMs, apShiftMs, fs, bins, name)) return nullptr;
    MethodProgress progress(cb, ud);
    if (!progress.start()) return nullptr;

    const long order = saGetFFTPow2AP4(fs);
    OwnedFFT rec(qvInitFFT(static_cast<int>(order), 33));
    if (rec == nullptr) {
        qvWarning("xvelmorinAperiodicPart4: cannot initialize FFT.\n");
        return nullptr;
    }
    const long h = qvGetFFTLength(rec.get());
    // The signal's length in whole ms bounds the frames, and so does the F0
    // track; frame 0 lies on the first sample, which every signal holds.
    const double durationMs = qvRound(static_cast<double>(x->length) / fs * 1000.0);
    long frames = 1;
    while (frames < f0->length && static_cast<double>(frames) * apShiftMs < durationMs) frames++;
    const double m = qvRound(s.nominalF0 / fs * static_cast<double>(h)) * fs / static_cast<double>(h);
    const std::vector<double> slope = f0Slope(f0, f0ShiftMs);
    OwnedVector window(saGetWarpedAnalysisWindow(rec.get(), m, fs, h));
    if (window == nullptr) {
        qvWarning("aperiodicpart4: Failed\n");
        return nullptr;
    }
    const long len = window->length;
    std::vector<double> tau(len);
    for (long k = 0; k < len; k++) tau[k] = static_cast<double>(k + 1 - len / 2) / fs;
    OwnedVector lifter(makeLifter(h, fs));
    OwnedVector axis(xdvalloc(bins));
    for (long k = 0; k < bins; k++) axis->data[k] = static_cast<double>(k) / static_cast<double>(bins - 1) * fs / 2.0;

    const long pad = 2 * h;
    const velmorin::level::OutlierFreeSamples outlierFree(x, fs);
    const std::vector<double> signal =
        outlierFree.samples() != nullptr
            ? paddedSignal(outlierFree.samples(), pad, velmorin::level::sampleGain(outlierFree.peak(), s.fullScale))
            : std::vector<double>{};
    if (signal.empty()) {
        qvWarning("aperiodicpart4: Failed\n");
        return nullptr;
    }

    if (!progress.tablesMade()) return nullptr;
    OwnedMatrix ap(xdmalloc(frames, bins));
    // Frame i's place on the F0 track.
    const auto frameOf = [&](long i) {
        const double t = static_cast<double>(i) * apShiftMs;
        return std::clamp(static_cast<long>(qvRound(t / f0ShiftMs)), 0L, f0->length - 1);
    };
    // The frames on the worker pool, each worker with a transform and
    // buffers of its own (made here, as plans may not be made concurrently).
    struct FrameWorker {
        velmorin::WorkerFFT rec;
        OwnedVector segment, peakFreqs, peakValues, dipFreqs, dipValues;
        std::vector<double> xs, ys, lower;
    };
    std::vector<std::unique_ptr<FrameWorker>> workers;
    for (long k = 0; k < velmorin::frameWorkers(frames); k++) {
        workers.push_back(std::make_unique<FrameWorker>(
            FrameWorker{velmorin::WorkerFFT(rec.get(), k), OwnedVector(xdvalloc(len)), OwnedVector(xdvalloc(h / 2)),
                        OwnedVector(xdvalloc(h / 2)), OwnedVector(xdvalloc(h / 2)), OwnedVector(xdvalloc(h / 2)),
                        std::vector<double>(h / 2 + 2), std::vector<double>(h / 2 + 2), std::vector<double>(bins)}));
        if (!workers.back()->rec.ok()) {
            workers.pop_back();
            break;
        }
    }
    std::atomic<bool> failed{false};
    auto body = [&](long begin, long end, long worker) {
        FrameWorker &w = *workers[static_cast<size_t>(worker)];
        for (long i = begin; i < end && !failed.load(); i++) {
            const long g = frameOf(i);
            const double frameF0 = f0->data[g] > 0.0 ? f0->data[g] : s.unvoicedF0;
            warpedSegment(signal, pad, tau, m / frameF0, slope[g] / frameF0,
                          static_cast<double>(g + 1) * f0ShiftMs / 1000.0, fs, window.get(), w.segment.get());
            OwnedVector spectrum(saCepstralSmoothSpectrumDB(w.rec.get(), w.segment.get(), lifter.get()));
            if (spectrum == nullptr) {
                failed.store(true);
                return;
            }
            long numPeaks = 0, numDips = 0;
            saFindSpectralPeaksAndDips(spectrum.get(), w.peakFreqs.get(), w.peakValues.get(), &numPeaks,
                                       w.dipFreqs.get(), w.dipValues.get(), &numDips, fs, h);
            const double first = spectrum->data[0], last = spectrum->data[h / 2 + 1], stretch = frameF0 / m;
            double *row = ap->data[i];
            envelope(w.peakFreqs.get(), w.peakValues.get(), numPeaks, first, last, stretch, fs, axis.get(), w.xs, w.ys,
                     row);
            envelope(w.dipFreqs.get(), w.dipValues.get(), numDips, first, last, stretch, fs, axis.get(), w.xs, w.ys,
                     w.lower.data());
            for (long k = 0; k < bins; k++) row[k] = w.lower[k] - row[k];
        }
    };
    auto finished = [&](long done) {
        return !failed.load() &&
               progress.frames(static_cast<double>(frameOf(done - 1) + 1), static_cast<double>(f0->length));
    };
    const bool ran = velmorin::runFramesOnPool(frames, static_cast<long>(workers.size()), body, finished);
    if (failed.load()) qvWarning("aperiodicpart4: Failed\n");
    if (!ran || failed.load()) return nullptr;
    qvDebug(1, name, "extraction of MBE-source information done\n");
    if (!progress.end()) return nullptr;
    return ap.release();
}
