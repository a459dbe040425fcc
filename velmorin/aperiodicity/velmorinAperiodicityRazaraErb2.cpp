// The ERB first-generation aperiodicity: the whole signal is warped once to
// a constant F0 of 40 Hz; each frame's peak and dip envelopes are formed
// and smoothed on the ERB-rate scale, the dips bounded by the periodicity
// level, and their ratio mapped into [-60, 0] dB.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "base/qvBase.h"
#include "vector/scalarmath.h"
#include "vector/vmath.h"
#include "vector/window.h"
#include "velmorin/aperiodicity/velmorinRazaraApWork.h"
#include "velmorin/core/velmorinFramePool.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinWorkingLevel.h"
#include "velmorin/velmorinAperiodicity.h"

using velmorin::OwnedFFT;
using velmorin::OwnedMatrix;
using velmorin::OwnedVector;

namespace {

constexpr long erbGridPoints = 1025;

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

// The signal read on a uniform grid of the phase of the nominal F0: warped
// sample j lies at phase start + j step of the signal's running phase. Its
// samples, F0 and original time (s) are worked out where they are asked
// for, as is the phase of each original sample, so that neither the warped
// signal (some times longer than the signal) nor the phases are held.
class Warped {
public:
    Warped(qvDVector x, const std::vector<double> &f0, double f0ShiftMs, double fs, double nominalF0, double gain)
        : x_(x), f0_(f0), fs_(fs), gain_(gain), cumulative_(f0.size())
    {
        const long frames = static_cast<long>(f0.size()), n = x->length;
        double sum = 0.0;
        for (long k = 0; k < frames; k++) {
            sum += f0[k] * 2.0 * std::numbers::pi * f0ShiftMs / 1000.0;
            cumulative_[static_cast<size_t>(k)] = sum;
        }
        // The samples spread evenly over the frame indices 0 .. frames - 1.
        step_ = n > 1 ? static_cast<double>(frames - 1) / static_cast<double>(n - 1) : 0.0;
        start_ = cumulative_[0];
        phaseStep_ = 2.0 * std::numbers::pi * nominalF0 / fs;
        length_ =
            static_cast<long>(std::floor((cumulative_[static_cast<size_t>(frames - 1)] - start_) / phaseStep_)) + 1;
    }

    long length() const { return length_; }

    // Warped samples first .. first + count - 1 into out, 0 outside the
    // warped signal.
    void segment(long first, long count, double *out) const
    {
        const long n = x_->length;
        long k = -1; // the place of the last query, once found
        for (long c = 0; c < count; c++) {
            const long j = first + c;
            if (j < 0 || j >= length_) {
                out[c] = 0.0;
                continue;
            }
            const double q = grid(j);
            if (q <= phase(0) || q >= phase(n - 1)) {
                out[c] = x_->data[q <= phase(0) ? 0 : n - 1] * gain_;
                continue;
            }
            if (k < 0) {
                k = place(q);
            } else {
                while (k + 1 < n - 1 && phase(k + 1) <= q) k++;
            }
            out[c] = between(k, q, [this](long i) { return x_->data[i]; }) * gain_;
        }
    }

    double f0(long j) const
    {
        return at(j, [this](long i) {
            const auto [k, r] = framePlace(i);
            return f0_[k] + r * (f0_[k + 1] - f0_[k]);
        });
    }
    double time(long j) const
    {
        return at(j, [this](long i) { return static_cast<double>(i) / fs_; });
    }

    // The largest magnitude of the warped signal, walked once.
    double peak() const
    {
        constexpr long block = 4096;
        std::vector<double> values(static_cast<size_t>(block));
        double low = 0.0, high = 0.0;
        for (long first = 0; first < length_; first += block) {
            const long count = std::min(block, length_ - first);
            segment(first, count, values.data());
            const auto [l, h] = std::minmax_element(values.begin(), values.begin() + count);
            if (first == 0 || *l < low) low = *l;
            if (first == 0 || *h > high) high = *h;
        }
        return std::max(std::abs(low), std::abs(high));
    }

private:
    // Original sample i's frame k and offset r on the frame grid.
    std::pair<long, double> framePlace(long i) const
    {
        const long frames = static_cast<long>(f0_.size());
        const double position = static_cast<double>(i) * step_;
        const long k = std::min(static_cast<long>(position), frames - 2);
        return {k, position - static_cast<double>(k)};
    }
    double grid(long j) const { return start_ + phaseStep_ * static_cast<double>(j); }

    // Original sample i's phase: the running phase of the frames, read
    // linearly at the sample's place among them.
    double phase(long i) const
    {
        const auto [k, r] = framePlace(i);
        const double a = cumulative_[static_cast<size_t>(k)], b = cumulative_[static_cast<size_t>(k + 1)];
        return a + r * (b - a);
    }

    // The last original sample at or before phase q (below the last one),
    // where a walk along the phases would stop, found by bisection.
    long place(double q) const
    {
        // The first sample (below the last) whose phase lies above q.
        long low = 0, high = x_->length - 1;
        while (low < high) {
            const long middle = low + (high - low) / 2;
            if (phase(middle) <= q) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low - 1;
    }

    // value(i) read linearly at phase q between original samples k and k + 1.
    template <class Value>
    double between(long k, double q, Value value) const
    {
        const double pk = phase(k);
        const double span = phase(k + 1) - pk;
        const double r = span > 0.0 ? (q - pk) / span : 0.0;
        const double a = value(k), b = value(k + 1);
        return a + r * (b - a);
    }

    // value(i) of the original samples read linearly at warped sample j's
    // phase, the ends held.
    template <class Value>
    double at(long j, Value value) const
    {
        const double q = grid(j);
        const long n = x_->length;
        if (q <= phase(0)) return value(0);
        if (q >= phase(n - 1)) return value(n - 1);
        return between(place(q), q, value);
    }

    qvDVector x_;
    const std::vector<double> &f0_;
    double fs_, gain_;
    std::vector<double> cumulative_;
    double step_ = 0.0, start_ = 0.0, phaseStep_ = 1.0;
    long length_ = 0;
};

// The warped sample nearest to each frame (every apShiftMs up to the last
// warped sample's time): the warped times read as a curve of the sample
// index, at ascending frame times, walking the warped samples once.
std::vector<long> framePositions(const Warped &w, double apShiftMs)
{
    const long n = w.length();
    const double first = w.time(0), last = w.time(n - 1);
    std::vector<long> at;
    long k = 0;
    double tk = first, tNext = n > 1 ? w.time(1) : first;
    for (long i = 0; static_cast<double>(i) * apShiftMs / 1000.0 <= last; i++) {
        const double q = static_cast<double>(i) * apShiftMs / 1000.0;
        double position = 0.0;
        if (q <= first) {
            position = 0.0;
        } else if (q >= last) {
            position = static_cast<double>(n - 1);
        } else {
            // The last warped sample at or before q (below the last one).
            while (k + 1 < n - 1 && tNext <= q) {
                k++;
                tk = tNext;
                tNext = w.time(k + 1);
            }
            const double span = tNext - tk;
            const double r = span > 0.0 ? (q - tk) / span : 0.0;
            position = static_cast<double>(k) + r * (static_cast<double>(k + 1) - static_cast<double>(k));
        }
        at.push_back(static_cast<long>(qvRound(position)));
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

// One worker's transforms and buffers.
struct FrameWorker {
    velmorin::WorkerFFT rec, smoothingRec;
    OwnedVector segment, peakFreqs, peakValues, dipFreqs, dipValues;

    FrameWorker(qvFFTRec *analysis, qvFFTRec *smoothing, long fftl, long worker)
        : rec(analysis, worker), smoothingRec(smoothing, worker), segment(xdvalloc(fftl)),
          peakFreqs(xdvalloc(fftl / 2)), peakValues(xdvalloc(fftl / 2)), dipFreqs(xdvalloc(fftl / 2)),
          dipValues(xdvalloc(fftl / 2))
    {
    }
};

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

    const velmorin::level::OutlierFreeSamples outlierFree(x, fs);
    if (outlierFree.samples() == nullptr) return nullptr;
    const double gain = velmorin::level::sampleGain(outlierFree.peak(), s.fullScale);
    const std::vector<double> working = workingF0(f0, s);
    const Warped w(outlierFree.samples(), working, f0ShiftMs, fs, s.nominalF0, gain);
    const long warpedLength = w.length();
    const double peakLevel = w.peak();

    const std::vector<long> at = framePositions(w, apShiftMs);
    const long frames = static_cast<long>(at.size());
    const Tables t = makeTables(rec.get(), fs, bins, s.nominalF0);
    if (t.window == nullptr || t.smoothingRec == nullptr) {
        qvWarning("xvelmorinAperiodicERB2: cannot initialize FFT.\n");
        return nullptr;
    }

    if (!progress.tablesMade()) return nullptr;
    OwnedMatrix ap(xdmalloc(frames, bins));
    // Each frame adds faint noise of fftl normal numbers to its segment: the
    // frames' stretches of the random sequence are reserved in frame order,
    // so any worker draws what one thread running every frame would.
    const unsigned long frameDraws = static_cast<unsigned long>(fftl) * QV_DRAWS_PER_GAUSS;
    const qvRandStream noise =
        peakLevel > 0.0 ? qvRandReserve(frameDraws * static_cast<unsigned long>(frames)) : qvRandStream{};
    // The frames on the worker pool, each worker with transforms and
    // buffers of its own (made here, as plans may not be made concurrently).
    std::vector<std::unique_ptr<FrameWorker>> workers;
    for (long k = 0; k < velmorin::frameWorkers(frames); k++) {
        auto worker = std::make_unique<FrameWorker>(rec.get(), t.smoothingRec.get(), fftl, k);
        if (!worker->rec.ok() || !worker->smoothingRec.ok()) break;
        workers.push_back(std::move(worker));
    }
    // One frame's row; false when a transform fails.
    auto analyseFrame = [&](FrameWorker &fw, long ii) {
        const long centre = at[ii];
        double *segment = fw.segment->data;
        w.segment(centre - fftl / 2, fftl, segment);
        qvRandStream draws = noise;
        qvRandSkip(&draws, frameDraws * static_cast<unsigned long>(ii));
        for (long k = 0; k < fftl; k++) {
            segment[k] = (segment[k] + qvGaussFrom(&draws, 0.0, 1.0) * peakLevel / 100000.0) * t.window->data[k];
        }
        OwnedVector spectrum(saLifteredSpectrumDB(fw.rec.get(), fw.segment.get(), t.lifter.get()));
        if (spectrum == nullptr) return false;
        long numPeaks = 0, numDips = 0;
        saFindSpectralPeaksAndDips(spectrum.get(), fw.peakFreqs.get(), fw.peakValues.get(), &numPeaks,
                                   fw.dipFreqs.get(), fw.dipValues.get(), &numDips, fs, fftl);
        qvDebug(80, name, "glen = %ld, dlen = %ld\n", numPeaks, numDips);
        const double frameF0 = w.f0(std::clamp(centre, 0L, warpedLength - 1)), ratio = frameF0 / s.nominalF0;
        auto smoothed = [&](qvDVector freqs, qvDVector values, long count) {
            OwnedVector envelope(saPeakEnvelopeOnERB(ratio, spectrum.get(), freqs, values, count, t.erbGrid.get(), fs));
            return OwnedVector(saSmoothEnvelopeOnERB(fw.smoothingRec.get(), envelope.get(), t.smoother.get(),
                                                     t.gridHz.get(), t.axis.get(), t.smootherLength));
        };
        OwnedVector peak = smoothed(fw.peakFreqs.get(), fw.peakValues.get(), numPeaks);
        OwnedVector dip = smoothed(fw.dipFreqs.get(), fw.dipValues.get(), numDips);
        if (peak == nullptr || dip == nullptr) return false;
        if (periodicityLevel != nullptr && periodicityLevel->length > 0) {
            const long frame = std::min(periodicityLevel->length - 1,
                                        static_cast<long>(qvRound(static_cast<double>(ii) * apShiftMs / f0ShiftMs)));
            saCorrectDPV(peak.get(), dip.get(), frameF0, periodicityLevel->data[frame], fs, bins);
        }
        for (long k = 0; k < bins; k++) ap->data[ii][k] = erbAperiodicityDB(dip->data[k] - peak->data[k]);
        return true;
    };
    std::atomic<bool> failed{false};
    auto body = [&](long begin, long end, long worker) {
        for (long ii = begin; ii < end; ii++) {
            if (peakLevel > 0.0) {
                if (!analyseFrame(*workers[static_cast<size_t>(worker)], ii)) failed.store(true);
            } else {
                // Digital silence has no harmonics to find: fully aperiodic,
                // where the envelopes of its all-zero spectra would give 0 / 0.
                std::fill_n(ap->data[ii], bins, 0.0);
            }
        }
    };
    auto finished = [&](long done) {
        return !failed.load() && progress.frames(static_cast<double>(done), static_cast<double>(frames));
    };
    if (!velmorin::runFramesOnPool(frames, static_cast<long>(workers.size()), body, finished) || failed.load()) {
        return nullptr;
    }
    qvDebug(1, name, "extraction of MBE-source information done\n");
    if (!progress.end()) return nullptr;
    return ap.release();
}
