// The first-generation (Halvo) F0 extraction: candidates, power contours,
// tracking and refinement chained under one running percentage and cancel
// flag.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/qvBase.h"
#include "base/qvNumber.h"
#include "signal/fftPlugin.h"
#include "signal/filter.h"
#include "velmorin/core/velmorinLimits.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinTrackGrid.h"
#include "velmorin/core/velmorinWorkingLevel.h"
#include "velmorin/f0/velmorinRazaraF0.h"
#include "velmorin/f0/velmorinRazaraF0Work.h"

using velmorin::HalvoF0Settings;
using velmorin::OwnedVector;
using velmorin::OwnedVectors;

namespace {

bool positive(double v)
{
    return v > 0.0 && std::isfinite(v);
}

// The wavelet channels that span the F0 range.
long channelCount(const HalvoF0Settings &s)
{
    return static_cast<long>(std::ceil(std::log2(s.f0ceil / s.f0floor) * static_cast<double>(s.channelsPerOctave)));
}

// The closest frames the candidates can lie on (ms): a column of the
// fundamental's decimated signal. At a closer shift frames would share
// columns and the track would fall off its grid; 0.5625 ms at 16 kHz with
// the tool's F0 range, longer for a lower F0 ceiling.
double candidateColumnMs(const HalvoF0Settings &s)
{
    const long dn = velmorin::halvo::harmonicDecimation(s.fs, s.f0floor, channelCount(s), s.channelsPerOctave);
    return 1000.0 * static_cast<double>(3 * dn) / s.fs;
}

// The inputs the analysis can run on; a warning for the first that it
// cannot.
bool acceptable(qvDVector x, const HalvoF0Settings &s)
{
    if (x == nullptr || x->length < 1) {
        qvWarning("velmorin halvo F0: no waveform to analyse.\n");
        return false;
    }
    if (!positive(s.f0floor) || !positive(s.f0ceil) || s.f0ceil <= s.f0floor) {
        qvWarning("velmorin halvo F0: wrong F0 range %f to %f Hz.\n", s.f0floor, s.f0ceil);
        return false;
    }
    if (!positive(s.shiftm) || !positive(s.fs) || s.fftl < 1) {
        qvWarning("velmorin halvo F0: frame shift, sampling frequency and FFT length must be positive.\n");
        return false;
    }
    if (s.channelsPerOctave < 1 || !positive(s.waveletWidth) || s.harmonicAnalyses < 1 || s.harmonicAnalyses > 3 ||
        s.refinementHarmonics < 1 || !positive(s.refinementWindowStretch) || !(s.mapSmoothingWidth >= 0.0)) {
        qvWarning("velmorin halvo F0: wrong analysis settings.\n");
        return false;
    }
    if (!velmorin::halvo::takesF0Ceiling(s.fs, s.f0ceil)) {
        qvWarning("velmorin halvo F0: sampling frequency %f Hz is below six times the F0 ceiling %f Hz.\n", s.fs,
                  s.f0ceil);
        return false;
    }
    if (channelCount(s) < 3) {
        qvWarning("velmorin halvo F0: the F0 range %f to %f Hz is too narrow.\n", s.f0floor, s.f0ceil);
        return false;
    }
    return true;
}

// Every frame unvoiced: F0 0 and reliability (or flag) 1.
qvDVectors unvoiced(long frames)
{
    OwnedVectors result(xdvsalloc(2));
    result->vector[0] = velmorin::zeros(frames);
    result->vector[1] = xdvalloc(frames);
    std::fill_n(result->vector[1]->data, frames, 1.0);
    return result.release();
}

// True when no frame has a fixed point: every candidate slot is empty.
bool noCandidates(qvDMatrices candidates)
{
    const qvDMatrix f = candidates->matrix[0];
    const double empty = 1e6 / (2.0 * std::numbers::pi);
    for (long i = 0; i < f->row; i++) {
        for (long k = 0; k < f->col; k++) {
            if (f->data[i][k] != empty) return false;
        }
    }
    return true;
}

// Frames whose refined F0 lies outside the range become unvoiced (F0 0,
// reliability 1), and those just past a bound are held to it
// (limits::f0HeldWithin). The refinement reads the F0 off the instantaneous
// frequencies of the first harmonics, and on a frame the tracker voiced on
// something else than a voice (a sweeping tone, the edge of a voicing) they
// may give any F0, down to a few Hz or below 0: no voice lies outside the
// range the analysis is asked for.
void unvoiceOutOfRange(qvDVector f0, qvDVector reliability, const HalvoF0Settings &s)
{
    for (long i = 0; i < f0->length; i++) {
        if (f0->data[i] == 0.0) continue;
        f0->data[i] = velmorin::limits::f0HeldWithin(f0->data[i], s.f0floor, s.f0ceil);
        if (f0->data[i] == 0.0) reliability->data[i] = 1.0;
    }
}

qvDVector copyOf(qvDVector v)
{
    qvDVector c = xdvalloc(v->length);
    std::copy_n(v->data, v->length, c->data);
    return c;
}

class Chain {
public:
    Chain(const HalvoF0Settings &s, qvVelmorinCallbackFunc callback, void *userData)
        : s_(s), callback_(callback), userData_(userData)
    {
    }

    velmorin::SharedProgress progress()
    {
        return velmorin::halvo::sharedProgress(callback_, userData_, &percent_, &cancel_);
    }

    // The stages on the signal xs in the analysis range, transforming
    // through rec.
    qvDVectors run(qvFFTRec *rec, qvDVector xs)
    {
        rec_ = rec;
        const long nvc = channelCount(s_);
        qv::OwnedDMatrices candidates(fixpF0VexMltpBG4(rec_, xs, s_.fs, s_.f0floor, nvc, s_.channelsPerOctave,
                                                       s_.waveletWidth, s_.shiftm, s_.mapSmoothingWidth,
                                                       s_.minimumSmoothingSpanMs, s_.powerExponent, s_.harmonicAnalyses,
                                                       s_.allParameters, callback_, userData_, &percent_, &cancel_));
        qvDebug(1, "xvelmorinHalvo", "fixpF0VexMltpBG4 done: %d\n", percent_);
        if (candidates == nullptr) return nullptr;
        // Without a single fixed point (digital silence among others) the
        // tracker takes nothing and the refinement keeps every frame at 0.
        if (noCandidates(candidates.get())) {
            const long powerFrames =
                static_cast<long>(velmorin::halvo::frameColumns(s_.fs * s_.shiftm / 1000.0, xs->length).size());
            return unvoiced(std::min(candidates->matrix[0]->col, powerFrames));
        }
        OwnedVectors track;
        {
            OwnedVectors power(plotcpower(rec_, xs, s_.fs, s_.shiftm, callback_, userData_, &percent_, &cancel_));
            if (power == nullptr) return nullptr;
            qvDebug(1, "xvelmorinHalvo", "plotcpower done: %d\n", percent_);
            track.reset(f0track5(candidates.get(), power.get(), s_.shiftm, s_.allParameters, callback_, userData_,
                                 &percent_, &cancel_));
            qvDebug(1, "xvelmorinHalvo", "f0track5 done: %d\n", percent_);
        }
        candidates.reset();
        if (track == nullptr) return nullptr;

        const long dnr = std::max(1L, velmorin::limits::decimationFactor(s_.fs, 6.0 * s_.f0ceil));
        const OwnedVector xd = velmorin::halvo::decimated(xs, dnr);
        if (xd == nullptr) return nullptr;
        const qvDVector f0raw = track->vector[0];
        OwnedVectors refined(refineF06(rec_, xd.get(), s_.fs / static_cast<double>(dnr), f0raw, qvGetFFTLength(rec_),
                                       s_.refinementWindowStretch, s_.refinementHarmonics, s_.shiftm, 1, f0raw->length,
                                       QV_TRUE, callback_, userData_, &percent_, &cancel_));
        qvDebug(1, "xvelmorinHalvo", "refineF06 done: %d\n", percent_);
        if (refined == nullptr) return nullptr;
        unvoiceOutOfRange(refined->vector[0], refined->vector[1], s_);
        OwnedVectors result(xdvsalloc(2));
        result->vector[0] = copyOf(refined->vector[0]);
        result->vector[1] = s_.f0VarFlag ? getf0var(refined->vector[0], track->vector[1]) : copyOf(refined->vector[1]);
        return result.release();
    }

private:
    qvFFTRec *rec_ = nullptr;
    const HalvoF0Settings &s_;
    qvVelmorinCallbackFunc callback_;
    void *userData_;
    int percent_ = 0;
    qvBool cancel_ = QV_FALSE;
};

} // namespace

bool velmorin::halvo::takesF0Ceiling(double fs, double f0ceil)
{
    // The refinement runs at fs over a factor up to floor(fs / (6 f0ceil)).
    return !(std::floor(fs / (6.0 * f0ceil)) < 1.0);
}

long velmorin::halvo::highestF0Ceiling(double fs)
{
    if (!positive(fs)) return 0;
    auto ceiling = static_cast<long>(std::min(std::floor(fs / 6.0), velmorin::limits::highestF0));
    while (ceiling > 0 && !takesF0Ceiling(fs, static_cast<double>(ceiling))) ceiling--;
    return ceiling;
}

qvDVectors velmorin::halvo::extractF0(qvDVector x, const HalvoF0Settings &settings, qvVelmorinCallbackFunc callback,
                                      void *userData)
{
    if (!acceptable(x, settings)) return nullptr;
    // A grid finer than the candidates' columns is analysed a column apart
    // and read on its own frames.
    HalvoF0Settings analysed = settings;
    analysed.shiftm = std::max(settings.shiftm, candidateColumnMs(settings));
    Chain chain(analysed, callback, userData);
    SharedProgress progress = chain.progress();
    if (!progress.reportOffset(0)) return nullptr;

    const int order = qvNextPow2(static_cast<int>(settings.fftl));
    velmorin::OwnedFFT rec(qvInitFFTByPlugin(nullptr, order, 33));
    if (rec == nullptr) {
        qvWarning("velmorin analysis: cannot initialize FFT.\n");
        return nullptr;
    }
    qvDebug(10, "xvelmorinHalvo", "fftl = %ld, %ld\n", settings.fftl, static_cast<long>(qvGetFFTLength(rec.get())));
    qvDebug(10, "xvelmorinHalvo", "f0floor = %f, f0ceil = %f, f0shiftm = %f, fs = %f\n", settings.f0floor,
            settings.f0ceil, settings.shiftm, settings.fs);

    // The analysis works at the level of 16-bit speech, outliers set aside;
    // the track does not depend on the gain.
    const velmorin::level::OutlierFreeSamples outlierFree(x, settings.fs);
    if (outlierFree.samples() == nullptr) return nullptr;
    OwnedVector xs(copyOf(outlierFree.samples()));
    const double gain = velmorin::level::sampleGain(outlierFree.peak(), settings.amplitudeScale);
    if (gain != 1.0) {
        for (long i = 0; i < xs->length; i++) xs->data[i] *= gain;
    }
    OwnedVectors result(chain.run(rec.get(), xs.get()));
    if (progress.active() && !progress.growAndReport(100 - progress.current())) return nullptr;
    if (progress.cancelled() || result == nullptr) return nullptr;
    if (analysed.shiftm != settings.shiftm && !velmorin::tracksOnGrid(result.get(), analysed.shiftm, settings.shiftm)) {
        return nullptr;
    }
    return result.release();
}

qvDVectors xvelmorinHalvo(qvDVector x, double scale, double f0floor, double f0ceil, double shiftm, double fs, long fftl,
                          qvBool f0var_flag, qvBool allparam_flag, qvVelmorinCallbackFunc call_func, void *user_data)
{
    return velmorin::halvo::extractF0(x,
                                      {.f0floor = f0floor,
                                       .f0ceil = f0ceil,
                                       .shiftm = shiftm,
                                       .fs = fs,
                                       .fftl = fftl,
                                       .amplitudeScale = scale,
                                       .f0VarFlag = f0var_flag,
                                       .allParameters = allparam_flag},
                                      call_func, user_data);
}
