// The first-generation spectrogram entry points: pitch-adaptive frame
// spectra smoothed along frequency, optionally along time, with unvoiced
// shaping and cepstral reshaping.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "base/qvBase.h"
#include "signal/iirDesign.h"
#include "signal/iirFilter.h"
#include "vector/vmath.h"
#include "velmorin/core/velmorinFramePool.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinProgress.h"
#include "velmorin/core/velmorinTrackGrid.h"
#include "velmorin/core/velmorinWorkingLevel.h"
#include "velmorin/spectrogram/velmorinRazaraBody.h"
#include "velmorin/spectrogram/velmorinRazaraWork.h"

using velmorin::OwnedVector;
using velmorin::RazaraSpectrogramSettings;

namespace {

// Time smoothing needs frames closer than this (ms).
constexpr double longestSmoothedShift = 1.5;
// The lowest F0 the time smoothing reaches out for.
constexpr double timeSmoothingF0 = 40.0;
// The padding noise's level relative to the signal's deviation.
constexpr double paddingLevel = 1.0 / 4000.0;
// Shares of the running percentage after the frequency smoothing.
constexpr long timeSmoothingBudget = 5;
constexpr long unvoicedStepBudget = 2;

// What a mode does, derived once.
struct Plan {
    bool timeSmoothing;
    bool mirror;
    bool lifter;
    long share;      // percentage of the frequency-smoothing loop
    double exponent; // rows are the smoothed spectrum to exponent / pc
};

Plan planFor(const RazaraSpectrogramSettings &s, double shift)
{
    const bool shortShift = shift <= longestSmoothedShift;
    if (s.fastFlag) return {false, false, !s.lx1Flag, 95, 1.0};
    if (s.lx1Flag) return {shortShift, false, false, 80, 2.0};
    return {false, true, true, 85, 2.0};
}

bool positive(double v)
{
    return std::isfinite(v) && v > 0.0;
}

// Samples in a frame, and the FFT order that covers a frame and fftl.
long frameSamples(double frameLength, double fs)
{
    return static_cast<long>(qvRound(frameLength * fs / 1000.0));
}
long fftOrder(double frameLength, double fs, long fftl)
{
    return velmorinGetMinFFTOrder(frameSamples(frameLength, fs), fftl);
}

bool acceptable(qvDVector waveform, qvDVector f0, const RazaraSpectrogramSettings &s, double amplitudeScale,
                double shift, double frameLength, double fs)
{
    if (waveform == nullptr || waveform->length < 1 || f0 == nullptr || f0->length < 1) {
        qvWarning("velmorin analysis: empty waveform or F0 track\n");
        return false;
    }
    if (!positive(shift) || !positive(frameLength) || !positive(fs) || !positive(s.eta) || !positive(s.pc) ||
        !(std::isfinite(s.mag) && s.mag >= 0.0) || !std::isfinite(amplitudeScale) ||
        !(std::isfinite(s.f0ShiftMs) && s.f0ShiftMs >= 0.0) || frameSamples(frameLength, fs) < 1) {
        qvWarning("velmorin analysis: wrong parameter value\n");
        return false;
    }
    return true;
}

// The lowest cutoff (of the Nyquist frequency) the high-passes run at in
// direct form: the rates in use meet no lower one (70 Hz at 48 kHz is
// 2.9e-3). Below it the direct form's rounded coefficients drift from the
// design (by 3 % at 96 kHz) and then turn it unstable (from about 1.1e-3,
// 70 Hz at 128 kHz, the signal grows without bound), so the filter runs as
// second-order sections there.
constexpr double lowestDirectFormCutoff = 2.5e-3;

// The signal through a 6th-order Butterworth high-pass cutting at
// `normalised` of the Nyquist frequency; null when the filter cannot be
// made.
qvDVector butterworthHighPass(qvDVector x, double normalised)
{
    if (normalised < lowestDirectFormCutoff) {
        velmorin::OwnedVectors sections(xdvsbuttersections(6, normalised, 1));
        return sections == nullptr ? nullptr : xdvfiltersections(sections.get(), x);
    }
    velmorin::OwnedVectors ba(xdvsbutter(6, normalised, 1));
    if (ba == nullptr) return nullptr;
    return xdvfilter(ba->vector[0], ba->vector[1], x);
}

// The signal high-passed at cutoff (Hz), the ringing in the zeros after a
// sound taken for the silence it is once it falls below the quietest sample
// (velmorin::level::quietestSample); null when the filter cannot be made.
qvDVector highPass(qvDVector x, double cutoff, double fs)
{
    qvDVector y = butterworthHighPass(x, 2.0 * cutoff / fs);
    for (long i = 0; y != nullptr && i < y->length; i++) {
        if (std::fabs(y->data[i]) < velmorin::level::quietestSample) y->data[i] = 0.0;
    }
    return y;
}

// h / 2 samples of noise, the signal, h samples of noise: every frame of
// the signal has a full segment, and silence never gives a zero spectrum.
std::vector<double> padded(qvDVector filtered, long h)
{
    const double level = dvstd(filtered, nullptr) * paddingLevel;
    std::vector<double> out(static_cast<size_t>(h / 2 + filtered->length + h));
    const long head = h / 2;
    for (long i = 0; i < head; i++) out[i] = qvGauss(0.0, 1.0) * level;
    std::copy_n(filtered->data, filtered->length, out.begin() + head);
    for (long i = head + filtered->length; i < static_cast<long>(out.size()); i++) out[i] = qvGauss(0.0, 1.0) * level;
    return out;
}

// One analysis: its inputs, derived values and running progress; its rows
// are kept as Real (double or float), each value computed in double.
template <class Real>
class C03ma {
    using Matrix = qvMatrixRecord<Real> *;
    using OwnedRows = qv::OwnedMatrixOf<Real>;

public:
    C03ma(const RazaraSpectrogramSettings &s, qvDVector f0, double f0Shift, double shift, double fs, long h,
          qvFFTRec *rec, qvVelmorinCallbackFunc callback, void *userData)
        : s_(s), f0_(f0), f0Shift_(f0Shift), shift_(shift), fs_(fs), h_(h), rec_(rec), n_(qvGetFFTLength(rec)),
          callback_(callback), userData_(userData), plan_(planFor(s, shift))
    {
    }

    // The spectrogram of the working signal (the waveform times weight, in
    // 16-bit units) in the waveform's units, or null.
    Matrix run(qvDVector working, double weight)
    {
        if (!progress_.reportOffset(0)) return nullptr;
        OwnedRows sgram(analyse(working));
        if (sgram == nullptr) return nullptr;
        qvDebug(1, "xvelmorinBodyC03ma", "amp_weight = %f\n", weight);
        if (weight != 1.0)
            for (long i = 0; i < sgram->row; i++)
                for (long k = 0; k < sgram->col; k++) sgram->data[i][k] = static_cast<Real>(sgram->data[i][k] / weight);
        if (!progress_.reportOffset(100 - progress_.current())) return nullptr;
        return sgram.release();
    }

private:
    Matrix analyse(qvDVector working)
    {
        velmorin::OwnedVector filtered(highPass(working, 70.0, fs_));
        if (filtered == nullptr) {
            qvWarning("velmorin analysis: Butterworth Filter is failed\n");
            return nullptr;
        }
        const double step = shift_ * fs_ / 1000.0;
        const long count = velmorin::framesOnWave({f0_->length, f0Shift_}, shift_, working->length, fs_);
        if (count < 1) {
            qvWarning("velmorin analysis: empty waveform or F0 track\n");
            return nullptr;
        }
        // A track on a frame shift of its own is read on the spectrogram's
        // frames, by every stage below.
        if (f0Shift_ != shift_) {
            f0OnFrames_.reset(velmorin::xtrackOnGrid(f0_, f0Shift_, shift_, count));
            if (f0OnFrames_ == nullptr) return nullptr;
            f0_ = f0OnFrames_.get();
        }
        std::vector<double> f0(count);
        for (long i = 0; i < count; i++) f0[i] = f0_->data[i] > 0.0 ? f0_->data[i] : velmorin::razara::unvoicedF0;

        OwnedRows sgram(qv::MatrixStorage<Real>::alloc(count, n_ / 2 + 1));
        if (sgram == nullptr) return nullptr;
        if (!frequencySmoothing(padded(filtered.get(), h_), f0, step, sgram.get())) return nullptr;
        progress_.grow(plan_.share);
        qvDebug(1, "xvelmorinBodyC03ma", "frequency smoothing done: current_percent = %d\n", progress_.current());
        if (plan_.timeSmoothing) {
            velmorin::razara::smoothTime(sgram->data, sgram->col, f0.data(), count, timeSmoothingF0, shift_);
            qvDebug(1, "xvelmorinBodyC03ma", "temporal smoothing done\n");
            if (!progress_.growAndReport(timeSmoothingBudget)) return nullptr;
        }
        if (!s_.fastFlag && !shapeAndReshape(working, sgram.get())) return nullptr;
        return sgram.release();
    }

    // One worker's transform, smoother and buffers; frames of one F0 (all
    // unvoiced frames among them) share windows.
    struct FrameWorker {
        velmorin::WorkerFFT rec;
        velmorin::razara::FrequencySmoother smoother;
        std::vector<double> segment, w, wd, pws, pwd, scratch;
        double windowT0 = NAN;

        FrameWorker(qvFFTRec *given, long worker, long h, long n)
            : rec(given, worker), smoother(rec.get()), segment(h), w(h), wd(h), pws(n), pwd(n)
        {
        }
    };

    // The frames on the worker pool, each writing its own row.
    bool frequencySmoothing(const std::vector<double> &signal, const std::vector<double> &f0, double step, Matrix sgram)
    {
        const double blend = sbOptimumBlending(s_.eta);
        ovc_ = velmorin::razara::optimumSmoothing(s_.eta, s_.pc);
        std::vector<double> lifter;
        if (plan_.lifter) {
            lifter.resize(n_);
            velmorin::razara::safeguardLifter(n_, lifter.data());
        }
        const long count = sgram->row;
        const double rowPower = plan_.exponent / s_.pc;
        // Made here, as plans may not be made concurrently.
        std::vector<std::unique_ptr<FrameWorker>> workers;
        for (long k = 0; k < velmorin::frameWorkers(count); k++) {
            auto worker = std::make_unique<FrameWorker>(rec_, k, h_, n_);
            if (!worker->rec.ok()) break;
            workers.push_back(std::move(worker));
        }
        std::atomic<bool> failed{false};
        const auto frame = [&](FrameWorker &fw, long ii) {
            qvDebug(100, "xvelmorinBodyC03ma", "frequency smoothing: ii = %ld / %ld, f0 = %f\n", ii, count, f0[ii]);
            velmorin::razara::cutSignal(signal.data(), static_cast<long>(signal.size()),
                                        static_cast<long>(qvRound(static_cast<double>(ii) * step)), h_,
                                        fw.segment.data());
            const double t0 = fs_ / f0[ii];
            if (t0 != fw.windowT0) {
                velmorin::razara::singleWindow(t0, s_.eta, h_, fw.w.data());
                velmorin::razara::doubleWindow(fw.w.data(), t0, blend, h_, fw.wd.data());
                fw.windowT0 = t0;
            }
            if (!velmorin::razara::powerSpectrum(fw.rec.get(), fw.segment.data(), fw.w.data(), h_, 2.0,
                                                 fw.pws.data()) ||
                !velmorin::razara::powerSpectrum(fw.rec.get(), fw.segment.data(), fw.wd.data(), h_, 2.0, fw.pwd.data()))
                return false;
            // Both spectra are even: blend one half and mirror it.
            velmorin::razara::doublePowerSpectrum(fw.pws.data(), fw.pwd.data(), n_ / 2 + 1, s_.pc, fw.pws.data());
            qvFFTTurn(fw.rec.get(), fw.pws.data(), nullptr);
            if (plan_.mirror) velmorin::razara::mirrorLowSpectrum(fw.pws.data(), n_, f0[ii], fs_, fw.scratch);
            if (!fw.smoother.smooth(fw.pws.data(), ovc_, plan_.lifter ? lifter.data() : nullptr, t0, fw.pws.data()))
                return false;
            Real *row = sgram->data[ii];
            for (long k = 0; k <= n_ / 2; k++) row[k] = static_cast<Real>(std::pow(fw.pws[k], rowPower));
            return true;
        };
        auto body = [&](long begin, long end, long worker) {
            for (long ii = begin; ii < end && !failed.load(); ii++) {
                if (!frame(*workers[static_cast<size_t>(worker)], ii)) failed.store(true);
            }
        };
        auto finished = [&](long done) {
            const double share = static_cast<double>(done * plan_.share) / static_cast<double>(count);
            return !failed.load() && progress_.reportOffset(static_cast<long>(qvRound(share)));
        };
        return velmorin::runFramesOnPool(count, static_cast<long>(workers.size()), body, finished) && !failed.load();
    }

    // Unvoiced rows scaled to the powers that follow the signal's onsets,
    // every row to amplitudes, then the cepstral reshaping.
    bool shapeAndReshape(qvDVector working, Matrix sgram)
    {
        velmorin::OwnedVector xh2(highPass(working, 300.0, fs_));
        velmorin::OwnedVector xhh(highPass(working, 3000.0, fs_));
        if (xh2 == nullptr || xhh == nullptr) {
            qvPrintString("velmorin analysis: Butterworth Filter is failed\n", qvGetStderr());
            return false;
        }
        const long count = sgram->row, cols = sgram->col;
        velmorin::OwnedVector sumvec(velmorin::zeros(count));
        const long lowBins = static_cast<long>(qvRound(static_cast<double>(n_) * 300.0 / fs_)) - 2;
        double total = 0.0, highBand = 0.0;
        for (long i = 0; i < count; i++) {
            for (long k = 0; k < cols; k++) {
                sumvec->data[i] += sgram->data[i][k];
                if (k > lowBins) highBand += sgram->data[i][k];
            }
            total += sumvec->data[i];
        }
        if (!progress_.growAndReport(unvoicedStepBudget)) return false;
        const long ncw = static_cast<long>(qvRound(2.0 * fs_ / 1000.0));
        velmorin::OwnedVector target(
            xsbControlTimeConstUV(rec_, xh2.get(), xhh.get(), sumvec.get(), total, highBand, fs_, shift_, n_, ncw));
        if (target == nullptr) return false;
        for (long i = 0; i < count; i++) {
            Real *row = sgram->data[i];
            if (!(f0_->data[i] > 0.0)) {
                if (sumvec->data[i] == 0.0) {
                    qvDebug(1, "xvelmorinBodyC03ma", "sumvec->data[%ld] = 0.0\n", i);
                } else {
                    const double gain = target->data[i] / sumvec->data[i];
                    for (long k = 0; k < cols; k++) row[k] = static_cast<Real>(row[k] * gain);
                }
            }
            for (long k = 0; k < cols; k++) row[k] = static_cast<Real>(std::sqrt(std::fabs(row[k] + 1e-10)));
        }
        qvDebug(1, "xvelmorinBodyC03ma", "unvoiced part shaping done\n");
        if (!progress_.growAndReport(unvoicedStepBudget)) return false;
        const bool reshaped =
            velmorin::razara::reshapeRows(sgram->data, cols, std::min(count, f0_->length), f0_->data, ovc_, s_.eta,
                                          s_.mag, fs_, callback_, userData_, &percent_, &cancelled_);
        qvDebug(1, "xvelmorinBodyC03ma", "velmorinReshapeSpectrogram done: %d\n", percent_);
        return reshaped && !progress_.cancelled();
    }

    const RazaraSpectrogramSettings &s_;
    qvDVector f0_;
    velmorin::OwnedVector f0OnFrames_;
    double f0Shift_, shift_, fs_;
    long h_;
    qvFFTRec *rec_;
    long n_;
    qvVelmorinCallbackFunc callback_;
    void *userData_;
    Plan plan_;
    // The running percentage and cancel flag that the kernels share.
    int percent_ = 0;
    qvBool cancelled_ = QV_FALSE;
    velmorin::SharedProgress progress_{callback_, velmorin::ProgressKind::spectrogram, userData_, &percent_,
                                       &cancelled_};
    velmorin::razara::Coefficients ovc_{};
};

} // namespace

long sbGetC03maFFTLength(double frameLength, double fs, long fftl)
{
    return 1L << fftOrder(frameLength, fs, fftl);
}

namespace {

template <class Real>
qvMatrixRecord<Real> *analyseC03ma(qvDVector waveform, qvDVector f0, const RazaraSpectrogramSettings &settings,
                                   qvVelmorinCallbackFunc callback, void *userData)
{
    const double amplitudeScale = settings.amplitudeScale, shift = settings.shiftm, frameLength = settings.frameLength,
                 fs = settings.fs;
    if (!acceptable(waveform, f0, settings, amplitudeScale, shift, frameLength, fs)) return nullptr;
    velmorin::OwnedFFT rec(qvInitFFT(static_cast<int>(fftOrder(frameLength, fs, settings.fftl)), 33));
    if (rec == nullptr) {
        qvWarning("velmorin analysis: cannot initialize FFT.\n");
        return nullptr;
    }
    if (shift > longestSmoothedShift) {
        qvWarning("velmorin analysis: frame shift must be small enough\n");
        qvWarning("velmorin analysis: less than 1 ms is recommended\n");
        qvWarning("velmorin analysis: temporal smoothing will be disabled\n");
    }
    qv::pullForHost(waveform);
    qv::pullForHost(f0);
    // Analysed at the level of 16-bit speech, outliers set aside, the
    // spectrogram comes back to the waveform's.
    const velmorin::level::OutlierFreeSamples outlierFree(waveform, fs);
    if (outlierFree.samples() == nullptr) return nullptr;
    const double weight = velmorin::level::sampleGain(outlierFree.peak(), amplitudeScale);
    OwnedVector working(xdvclone(outlierFree.samples()));
    if (weight != 1.0)
        for (long i = 0; i < working->length; i++) working->data[i] *= weight;

    const double f0Shift = velmorin::trackShift(settings.f0ShiftMs, shift);
    C03ma<Real> analysis(settings, f0, f0Shift, shift, fs, frameSamples(frameLength, fs), rec.get(), callback,
                         userData);
    return analysis.run(working.get(), weight);
}

} // namespace

qvDMatrix velmorin::razara::bodyC03ma(qvDVector waveform, qvDVector f0, const RazaraSpectrogramSettings &settings,
                                      qvVelmorinCallbackFunc callback, void *userData)
{
    return analyseC03ma<double>(waveform, f0, settings, callback, userData);
}

qvFMatrix velmorin::razara::bodyC03maSingle(qvDVector waveform, qvDVector f0, const RazaraSpectrogramSettings &settings,
                                            qvVelmorinCallbackFunc callback, void *userData)
{
    return analyseC03ma<float>(waveform, f0, settings, callback, userData);
}

qvDMatrix xvelmorinBodyC03ma(qvDVector waveform, qvDVector f0, double eta, double pc, double mag, double amplitudeScale,
                             double shift, double frameLength, double fs, long fftl, qvBool fastFlag, qvBool lx1Flag,
                             qvVelmorinCallbackFunc callback, void *userData)
{
    return velmorin::razara::bodyC03ma(
        waveform, f0,
        RazaraSpectrogramSettings{eta, pc, mag, fastFlag, lx1Flag, amplitudeScale, shift, frameLength, fs, fftl},
        callback, userData);
}

qvDMatrix xvelmorinBodyC03maLx1(qvDVector waveform, qvDVector f0, double eta, double pc, double mag,
                                double amplitudeScale, double shift, double frameLength, double fs, long fftl,
                                qvBool fastFlag, qvVelmorinCallbackFunc callback, void *userData)
{
    return xvelmorinBodyC03ma(waveform, f0, eta, pc, mag, amplitudeScale, shift, frameLength, fs, fftl, fastFlag,
                              QV_TRUE, callback, userData);
}
