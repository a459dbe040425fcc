// The ERB first-generation aperiodicity: the whole signal is warped once to
// a constant F0 of 40 Hz; each frame's peak and dip envelopes are formed
// and smoothed on the ERB-rate scale, the dips bounded by the periodicity
// level, and their ratio mapped into [-60, 0] dB.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/qvBase.h"
#include "vector/vmath.h"
#include "vector/window.h"
#include "velmorin/aperiodicity/velmorinRazaraApWork.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinSortedInterp.h"
#include "velmorin/velmorinAperiodicity.h"

using velmorin::OwnedFFT;
using velmorin::OwnedMatrix;
using velmorin::OwnedVector;
using velmorin::SortedInterpolator;

namespace {

constexpr long erbGridPoints = 1025;

// The signal on a uniform grid of the phase of the nominal F0, with the F0
// and the original time (s) of every warped sample.
struct Warped {
    std::vector<double> signal, f0, time;
};

// The F0 track made usable for warping: unvoiced frames at the default, the
// lowest F0 enforced, and the last value held three frames on.
std::vector<double> workingF0(qvDVector f0, const velmorin::RazaraAperiodicitySettings &s)
{
    const char *name = "xvelmorinAperiodicERB2";
    double sum = 0.0;
    long voiced = 0;
    for (long i = 0; i < f0->length; i++) {
        if (f0->data[i] > 0.0) {
            sum += f0->data[i];
            voiced++;
        }
    }
    const double average = voiced > 0 ? sum / static_cast<double>(voiced) : 0.0;
    const double fallback = voiced > 0 ? std::max(average, s.lowestF0) : s.silentF0;
    qvDebug(10, name, "avf0 = %f, npf0 = %ld, lowerF0limit = %f\n", average, voiced, s.lowestF0);
    std::vector<double> w(f0->length + 3);
    for (long i = 0; i < f0->length; i++) {
        const double v = f0->data[i] <= 0.01 ? fallback : f0->data[i];
        w[i] = std::max(v, s.lowestF0);
    }
    std::fill(w.end() - 3, w.end(), w[f0->length - 1]);
    return w;
}

Warped warp(qvDVector x, const std::vector<double> &f0, double f0ShiftMs, double fs, double nominalF0, double gain)
{
    const long frames = static_cast<long>(f0.size()), n = x->length;
    std::vector<double> cumulative(frames);
    double sum = 0.0;
    for (long k = 0; k < frames; k++) {
        sum += f0[k] * 2.0 * std::numbers::pi * f0ShiftMs / 1000.0;
        cumulative[k] = sum;
    }
    // The samples spread evenly over the frame indices 0 .. frames - 1.
    std::vector<double> phase(n), sampleF0(n), time(n);
    const double step = n > 1 ? static_cast<double>(frames - 1) / static_cast<double>(n - 1) : 0.0;
    for (long i = 0; i < n; i++) {
        const double position = static_cast<double>(i) * step;
        const long k = std::min(static_cast<long>(position), frames - 2);
        const double r = position - static_cast<double>(k);
        phase[i] = cumulative[k] + r * (cumulative[k + 1] - cumulative[k]);
        sampleF0[i] = f0[k] + r * (f0[k + 1] - f0[k]);
        time[i] = static_cast<double>(i) / fs;
    }
    const double phaseStep = 2.0 * std::numbers::pi * nominalF0 / fs;
    const long length = static_cast<long>(std::floor((cumulative[frames - 1] - cumulative[0]) / phaseStep)) + 1;
    Warped w{std::vector<double>(length), std::vector<double>(length), std::vector<double>(length)};
    SortedInterpolator signalAt(phase.data(), x->data, n), f0At(phase.data(), sampleF0.data(), n),
        timeAt(phase.data(), time.data(), n);
    for (long j = 0; j < length; j++) {
        const double grid = cumulative[0] + phaseStep * static_cast<double>(j);
        w.signal[j] = signalAt(grid) * gain;
        w.f0[j] = f0At(grid);
        w.time[j] = timeAt(grid);
    }
    return w;
}

// The warped sample nearest to each frame (every apShiftMs up to the last
// warped sample's time).
std::vector<long> framePositions(const Warped &w, double apShiftMs)
{
    const long n = static_cast<long>(w.time.size());
    std::vector<double> index(n);
    for (long j = 0; j < n; j++) index[j] = static_cast<double>(j);
    SortedInterpolator position(w.time.data(), index.data(), n);
    std::vector<long> at;
    for (long i = 0; static_cast<double>(i) * apShiftMs / 1000.0 <= w.time.back(); i++) {
        at.push_back(static_cast<long>(qvRound(position(static_cast<double>(i) * apShiftMs / 1000.0))));
    }
    return at;
}

// What every frame is analysed with: the output axis, the window, the
// lifter, the ERB-rate grid with its frequencies, and the envelope
// smoother with the transform it runs through (null members when a
// transform cannot be made).
struct Tables {
    OwnedVector axis, window, lifter, erbGrid, gridHz, smoother;
    long smootherLength = 0;
    OwnedFFT smoothingRec;
};

Tables makeTables(qvFFTRec *rec, double fs, long bins, double nominalF0)
{
    const long fftl = qvGetFFTLength(rec);
    Tables t;
    t.axis.reset(xdvalloc(bins));
    for (long k = 0; k < bins; k++) t.axis->data[k] = static_cast<double>(k) * fs / 2.0 / static_cast<double>(bins - 1);
    t.window.reset(saGetWarpedAnalysisWindowERB2(rec, nominalF0, fs, fftl));
    t.lifter.reset(xdvalloc(fftl));
    for (long k = 0; k <= fftl / 2; k++) {
        t.lifter->data[k] = 1.0 / (std::exp((static_cast<double>(k) / fs - 0.034999999999999996) * 1000.0) + 1.0);
    }
    dvfftturn(t.lifter.get());
    t.erbGrid.reset(xdvalloc(erbGridPoints));
    t.gridHz.reset(xdvalloc(erbGridPoints));
    const double top = saFreqToERB(fs / 2.0);
    for (long j = 0; j < erbGridPoints; j++) {
        t.erbGrid->data[j] = top * static_cast<double>(j) / static_cast<double>(erbGridPoints - 1);
        t.gridHz->data[j] = velmorin::razaraAperiodicity::erbGridFrequency(t.erbGrid->data[j]);
    }
    t.gridHz->data[0] = 0.0;
    t.gridHz->data[erbGridPoints - 1] = fs / 2.0;
    // A Hanning of about two ERB-rate units, summing to 1.
    const long length = static_cast<long>(qvRound(2.0 / t.erbGrid->data[1]));
    t.smootherLength = length;
    t.smoother.reset(xdvhanning(length));
    double sum = 0.0;
    for (long k = 0; k < length; k++) sum += t.smoother->data[k];
    for (long k = 0; k < length; k++) t.smoother->data[k] /= sum;
    // The envelopes are smoothed through a transform of their own size, a
    // fraction of the analysis length.
    t.smoothingRec.reset(qvInitFFT(qvNextPow2(static_cast<int>(3 * length + erbGridPoints - 1)), 33));
    return t;
}

} // namespace

long saGetFFTPow2ERB2(double fs)
{
    return velmorin::razaraAperiodicity::fftExponent(fs, 1.0);
}

double velmorin::razaraAperiodicity::erbAperiodicityDB(double dipMinusPeakDB)
{
    // The envelopes are amplitudes here (20 dB a decade), not powers.
    const double a = std::pow(10.0, dipMinusPeakDB / 20.0) * 1.6 - 0.0015;
    return 20.0 * std::log10(std::clamp(a, 0.001, 1.0));
}

qvDMatrix xvelmorinAperiodicPartERB2(qvDVector x, qvDVector f0, qvDVector periodicityLevel, double fullScale,
                                     double f0ShiftMs, double apShiftMs, double fs, long bins,
                                     qvVelmorinCallbackFunc cb, void *ud)
{
    return velmorin::razaraAperiodicity::erb2(
        x, f0, periodicityLevel,
        {.fullScale = fullScale, .f0ShiftMs = f0ShiftMs, .apShiftMs = apShiftMs, .fs = fs, .bins = bins}, cb, ud);
}

qvDMatrix velmorin::razaraAperiodicity::erb2(qvDVector x, qvDVector f0, qvDVector periodicityLevel,
                                             const RazaraAperiodicitySettings &s, qvVelmorinCallbackFunc cb, void *ud)
{
    const double f0ShiftMs = s.f0ShiftMs, apShiftMs = s.apShiftMs, fs = s.fs;
    const long bins = s.bins;
    const char *name = "xvelmorinAperiodicERB2";
    if (!acceptable(x, f0, f0ShiftMs, apShiftMs, fs, bins, name)) return nullptr;
    MethodProgress progress(cb, ud);
    if (!progress.start()) return nullptr;
    OwnedFFT rec(qvInitFFT(static_cast<int>(saGetFFTPow2ERB2(fs)), 33));
    if (rec == nullptr) {
        qvWarning("xvelmorinAperiodicERB2: cannot initialize FFT.\n");
        return nullptr;
    }
    const long fftl = qvGetFFTLength(rec.get());
    qvDebug(10, name, "fftl = %ld\n", fftl);

    const double gain = inputGain(s.fullScale);
    const Warped w = warp(x, workingF0(f0, s), f0ShiftMs, fs, s.nominalF0, gain);
    const long warpedLength = static_cast<long>(w.signal.size());
    const auto [low, high] = std::minmax_element(w.signal.begin(), w.signal.end());
    const double peakLevel = std::max(std::abs(*low), std::abs(*high));

    const std::vector<long> at = framePositions(w, apShiftMs);
    const long frames = static_cast<long>(at.size());
    const Tables t = makeTables(rec.get(), fs, bins, s.nominalF0);
    if (t.window == nullptr || t.smoothingRec == nullptr) {
        qvWarning("xvelmorinAperiodicERB2: cannot initialize FFT.\n");
        return nullptr;
    }

    if (!progress.tablesMade()) return nullptr;
    OwnedMatrix ap(xdmalloc(frames, bins));
    OwnedVector segment(xdvalloc(fftl));
    OwnedVector peakFreqs(xdvalloc(fftl / 2)), peakValues(xdvalloc(fftl / 2)), dipFreqs(xdvalloc(fftl / 2)),
        dipValues(xdvalloc(fftl / 2));
    // One frame's row; false when a transform fails.
    auto analyseFrame = [&](long ii) {
        const long centre = at[ii];
        for (long k = 0; k < fftl; k++) {
            const long j = centre - fftl / 2 + k;
            const double v = j >= 0 && j < warpedLength ? w.signal[j] : 0.0;
            segment->data[k] = (v + qvGauss(0.0, 1.0) * peakLevel / 100000.0) * t.window->data[k];
        }
        OwnedVector spectrum(saLifteredSpectrumDB(rec.get(), segment.get(), t.lifter.get()));
        if (spectrum == nullptr) return false;
        long numPeaks = 0, numDips = 0;
        saFindSpectralPeaksAndDips(spectrum.get(), peakFreqs.get(), peakValues.get(), &numPeaks, dipFreqs.get(),
                                   dipValues.get(), &numDips, fs, fftl);
        qvDebug(80, name, "glen = %ld, dlen = %ld\n", numPeaks, numDips);
        const double frameF0 = w.f0[std::clamp(centre, 0L, warpedLength - 1)], ratio = frameF0 / s.nominalF0;
        auto smoothed = [&](qvDVector freqs, qvDVector values, long count) {
            OwnedVector envelope(saPeakEnvelopeOnERB(ratio, spectrum.get(), freqs, values, count, t.erbGrid.get(), fs));
            return OwnedVector(saSmoothEnvelopeOnERB(t.smoothingRec.get(), envelope.get(), t.smoother.get(),
                                                     t.gridHz.get(), t.axis.get(), t.smootherLength));
        };
        OwnedVector peak = smoothed(peakFreqs.get(), peakValues.get(), numPeaks);
        OwnedVector dip = smoothed(dipFreqs.get(), dipValues.get(), numDips);
        if (peak == nullptr || dip == nullptr) return false;
        if (periodicityLevel != nullptr && periodicityLevel->length > 0) {
            const long frame = std::min(periodicityLevel->length - 1,
                                        static_cast<long>(qvRound(static_cast<double>(ii) * apShiftMs / f0ShiftMs)));
            saCorrectDPV(peak.get(), dip.get(), frameF0, periodicityLevel->data[frame], fs, bins);
        }
        for (long k = 0; k < bins; k++) ap->data[ii][k] = erbAperiodicityDB(dip->data[k] - peak->data[k]);
        return true;
    };
    for (long ii = 0; ii < frames; ii++) {
        if (peakLevel > 0.0) {
            if (!analyseFrame(ii)) return nullptr;
        } else {
            // Digital silence has no harmonics to find: fully aperiodic,
            // where the envelopes of its all-zero spectra would give 0 / 0.
            std::fill_n(ap->data[ii], bins, 0.0);
        }
        if (!progress.frames(static_cast<double>(ii + 1), static_cast<double>(frames))) return nullptr;
    }
    qvDebug(1, name, "extraction of MBE-source information done\n");
    if (!progress.end()) return nullptr;
    return ap.release();
}
