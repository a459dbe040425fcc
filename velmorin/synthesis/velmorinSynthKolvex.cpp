// The second-generation synthesiser and the amplitude check of its output.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/qvBase.h"
#include "base/qvWorkers.h"
#include "vector/scalarmath.h"
#include "vector/vmath.h"
#include "velmorin/core/velmorinFramePool.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinProgress.h"
#include "velmorin/synthesis/velmorinSynthPulseScratch.h"
#include "velmorin/velmorinSynth.h"

using velmorin::OwnedFFT;
using velmorin::OwnedVector;

namespace {

constexpr int enginePrecision = 33;

// The state of the source at one output sample.
struct SourceSample {
    double f0 = 0.0;
    double f0Raw = 0.0;
    double vuv = 0.0;
    double phase = 0.0;
    double location = 0.0;
    long noiseSize = 0;
};

// A pulse of the output, found before any is synthesised: the sample it
// falls on, its sub-sample offset and frame position, the source there, the
// spread of its group delay and its stretch of the random sequence.
struct Pulse {
    long n;
    double fractionalIndex;
    double position;
    double f0Raw;
    double vuv;
    double deviation;
    long noiseSize;
    qvRandStream draws;
};

// An FFT plug-in loaded by name for the records of one synthesis, released
// after them.
class NamedFFTPlugin {
public:
    explicit NamedFFTPlugin(const char *name)
        : plugin_(name != nullptr && name[0] != '\0' ? qvLoadFFTPlugin(name) : nullptr)
    {
    }
    ~NamedFFTPlugin()
    {
        if (plugin_ != nullptr) qvFreeFFTPlugin(plugin_);
    }
    NamedFFTPlugin(const NamedFFTPlugin &) = delete;
    NamedFFTPlugin &operator=(const NamedFFTPlugin &) = delete;
    qvPlugin get() const { return plugin_; }

private:
    qvPlugin plugin_;
};

struct InfoFree {
    void operator()(VelmorinSynthInfoKolvex *info) const { xtsDestroySynthInfo(info); }
};

bool wrongFormat(qvDVector f0, qvDMatrix ap, const velmorin::synthesis::SpectrogramRows &sgram, qvBool sigmoidAP)
{
    return f0 == nullptr || !sgram.usable() || ap == nullptr || ap->row < 1 || ap->col < 1 || ap->data == nullptr ||
           (sigmoidAP && ap->col < 2);
}

// What one worker synthesises its pulses with: FFT records, tables and
// buffers of its own.
struct PulseWorker {
    OwnedFFT dual;
    OwnedFFT single;
    std::unique_ptr<VelmorinSynthInfoKolvex, InfoFree> info;
    velmorin::synthesis::PulseScratch scratch;

    PulseWorker(qvPlugin plugin, int order, const velmorin::SynthesisSettings &s)
        : dual(qvInitBatchedFFTByPlugin(plugin, order, 2, enginePrecision)),
          single(dual != nullptr ? qvInitFFTByPlugin(plugin, order, enginePrecision) : nullptr),
          info(single != nullptr ? xtsCreateSynthInfo(s.vectorPlugin, single.get(), s.fconv, s.gdbw, s.cornf, s.fs,
                                                      s.frFlag, s.rpFlag)
                                 : nullptr),
          scratch(single != nullptr ? qvGetFFTLength(single.get()) : 0)
    {
    }
};

// A region of the output is at least this many responses long: a pulse
// whose responses reach over a region's edge is synthesised for each region
// it reaches, one response length in 32 at most.
constexpr long regionResponses = 32;

} // namespace

qvDVector xvelmorinKolvexSynthNx(const char *fftPluginName, qvPlugin vecplugin, qvDVector f0, qvDVector vuv,
                                 qvDMatrix ap, double sourceFrameOffset, qvDMatrix sgram, double sgramFrameOffset,
                                 double pconv, double fconv, double sconv, double gdbw, double gdsd, double cornf,
                                 double delfrac, double shiftm, double fs, double defaultF0, qvBool sigmoidAP,
                                 qvBool linearAP, qvBool powerFlag, qvBool frFlag, qvBool zpFlag, qvBool rpFlag,
                                 qvBool proportionalFlag, qvVelmorinCallbackFunc cb, void *ud)
{
    const velmorin::SynthesisSettings settings{
        {pconv, fconv, sconv, gdbw, gdsd, cornf, delfrac, frFlag, zpFlag, rpFlag, proportionalFlag, shiftm, fs},
        defaultF0,
        sigmoidAP,
        linearAP,
        powerFlag,
        sourceFrameOffset,
        sgramFrameOffset,
        fftPluginName,
        vecplugin};
    return velmorin::synthesis::synthesise(f0, vuv, ap, sgram, settings, cb, ud);
}

qvDVector velmorin::synthesis::synthesise(qvDVector f0, qvDVector vuv, qvDMatrix ap, qvDMatrix sgram,
                                          const SynthesisSettings &s, qvVelmorinCallbackFunc cb, void *ud)
{
    return synthesise(f0, vuv, ap, ApGrid{}, sgram, s, cb, ud);
}

qvDVector velmorin::synthesis::synthesise(qvDVector f0, qvDVector vuv, qvDMatrix ap, const ApGrid &apGrid,
                                          const SpectrogramRows &sgram, const SynthesisSettings &s,
                                          qvVelmorinCallbackFunc cb, void *ud)
{
    const double shiftm = s.shiftm, fs = s.fs;
    const char *name = "xvelmorinKolvexSynthNx";
    if (fs == 0.0 || shiftm == 0.0 || s.pconv == 0.0 || s.fconv == 0.0 || s.sconv == 0.0) {
        qvWarning("velmorin synth: wrong parameter value\n");
        return nullptr;
    }
    const ApRows apRows{ap, apGrid};
    if (wrongFormat(f0, ap, sgram, s.sigmoidAP) ||
        (apRows.resampled() && (s.sigmoidAP || apRows.grid.frames < 1 || !(apRows.grid.f0ShiftMs > 0.0)))) {
        qvWarning("velmorin synth: wrong format of analysis data\n");
        return nullptr;
    }

    const int order = qvNextPow2(static_cast<int>(2 * sgram.cols() - 2));
    NamedFFTPlugin plugin(s.fftPluginName);
    // The first worker's records and tables stand for all: made here, they
    // tell whether the plug-in takes the order.
    std::vector<std::unique_ptr<PulseWorker>> workers;
    workers.push_back(std::make_unique<PulseWorker>(plugin.get(), order, s));
    if (workers[0]->info == nullptr) {
        qvWarning("Kolvex-VELMORIN synth: cannot initialize FFT.\n");
        return nullptr;
    }
    const long fftl = qvGetFFTLength(workers[0]->single.get());
    qvDebug(50, name, "fs = %f, shiftm = %f, defaultF0 = %f, sconv = %f, f0 frames = %ld, filter frames = %ld\n", fs,
            shiftm, s.defaultF0, s.sconv, f0->length, sgram.rows());

    const long total = static_cast<long>(static_cast<double>(sgram.rows() - 1) * shiftm / 1000.0 * fs * s.sconv) + 1;
    qvDebug(50, name, "fftl = %ld, synthesisLength = %ld\n", fftl, total);

    // The pulses, found by walking the source's running phase sample by
    // sample, with the random numbers each one takes: its group delay's
    // (with random phase), then its noise excitation's. The numbers are
    // reserved in that order, so any thread gets the ones the pulse would
    // have drawn in a synthesis from start to end.
    auto interpolate = [&](long n, double previousPhase, SourceSample &sample) {
        return tsInterpolateSource(f0, vuv, s.sourceFrameOffset, n, s.pconv, s.sconv, shiftm, fs, s.defaultF0,
                                   previousPhase, &sample.f0, &sample.f0Raw, &sample.vuv, &sample.phase,
                                   &sample.location, &sample.noiseSize) != 0;
    };
    const unsigned long groupDelayDraws = s.rpFlag ? static_cast<unsigned long>(fftl / 2 + 1) : 0;
    const auto drawsOf = [&](const Pulse &p) {
        return (groupDelayDraws + static_cast<unsigned long>(std::max(p.noiseSize, 3L))) * QV_DRAWS_PER_GAUSS;
    };
    std::vector<Pulse> pulses;
    unsigned long draws = 0;
    SourceSample current, next;
    bool running = interpolate(0, 0.0, current) && interpolate(1, current.phase, next);
    for (long n = 0; running; n++) {
        double fractionalIndex = 0.0;
        const int pulse = tsCheckPulse(fs, current.f0, current.phase, next.phase, &fractionalIndex);
        qvDebug(100, name, "n = %ld: f0Interpolated = %f, totalPhase = %f, totalPhaseNext = %f, fractionalIndex = %f\n",
                n, current.f0, current.phase, next.phase, fractionalIndex);
        if (pulse) {
            // The spread proportional to the period; where the contour holds
            // no F0 the period is that of the F0 used for the pulse.
            const double periodF0 = current.f0Raw > 0.0 ? current.f0Raw : current.f0;
            const double deviation = s.rpFlag && s.proportionalFlag ? s.delfrac * 1000.0 / periodF0 : s.gdsd;
            pulses.push_back({n, fractionalIndex, current.location / (shiftm / 1000.0), current.f0Raw, current.vuv,
                              deviation, current.noiseSize, qvRandStream{}});
            draws += drawsOf(pulses.back());
        }
        if (n + 1 >= total) break;
        current = next;
        if (!interpolate(n + 2, current.phase, next)) {
            qvDebug(10, name, "n = %ld: tsInterpolateSource finished\n", n);
            running = false;
        }
    }
    if (!pulses.empty()) {
        qvRandStream stretch = qvRandReserve(draws);
        for (Pulse &p : pulses) {
            p.draws = stretch;
            qvRandSkip(&stretch, drawsOf(p));
        }
    }

    // A pulse's two responses of fftl samples start fftl / 2 - 1 samples
    // before it. Each region of the output takes, in order, every pulse
    // that reaches it, and adds only its own samples: the sums are those
    // of a synthesis from start to end, bit for bit.
    OwnedVector out(velmorin::zeros(total));
    const long half = fftl / 2;
    velmorin::ProgressReporter progress(cb, velmorin::ProgressKind::synthesis, ud);
    const auto percentOf = [&](const Pulse &p) {
        return static_cast<long>(qvRound(static_cast<double>(p.n) * 100.0 / static_cast<double>(total)));
    };
    // Stops when `report` refuses after a pulse.
    const auto synthesiseRegion = [&](long begin, long end, PulseWorker &w, auto report) {
        auto p = std::partition_point(pulses.begin(), pulses.end(),
                                      [&](const Pulse &q) { return q.n + 1 - half + fftl <= begin; });
        for (; p != pulses.end() && p->n + 1 - half < end; ++p) {
            velmorin::synthesis::Draws pulseDraws(p->draws);
            velmorin::synthesis::updateFractionalBuffer(w.info.get(), p->fractionalIndex, p->deviation, pulseDraws);
            const long index = p->n + 1 - half;
            qvDebug(100, name, "outputBufferIndex = %ld, call tsSynthFrameBatchedSI\n", index);
            velmorin::synthesis::synthFrame(w.scratch, w.dual.get(), apRows, s.sourceFrameOffset, sgram, s.sgramFrameOffset,
                                            p->position, w.info->idcv, fs, p->f0Raw, p->vuv, p->noiseSize, s.sigmoidAP,
                                            s.linearAP, s.powerFlag, s.zpFlag, w.info->spectrumBufferBatched,
                                            w.info->fractionalF0SpectrumBatched, pulseDraws,
                                            {out.get(), index, begin, end});
            if (!report(*p)) return false;
        }
        return true;
    };

    const long region = qvWorkChunk(total, qvGetWorkerCount(), regionResponses * fftl);
    const long regions = (total + region - 1) / region;
    const long shared = std::min(qvGetWorkerCount(), regions);
    if (shared < 2) {
        // One region, reported pulse by pulse.
        if (!synthesiseRegion(0, total, *workers[0], [&](const Pulse &p) { return progress.advanceTo(percentOf(p)); }))
            return nullptr;
    } else {
        // The further workers' records are made here, on the calling thread,
        // as FFT plans may not be made concurrently.
        while (static_cast<long>(workers.size()) < shared) {
            auto w = std::make_unique<PulseWorker>(plugin.get(), order, s);
            if (w->info == nullptr) break;
            workers.push_back(std::move(w));
        }
        auto body = [&](long first, long last, long worker) {
            for (long r = first; r < last; r++) {
                synthesiseRegion(r * region, std::min(total, (r + 1) * region), *workers[static_cast<size_t>(worker)],
                                 [](const Pulse &) { return true; });
            }
        };
        // The pulses before the first `done` regions' end are finished: each
        // is reported as the synthesis from start to end would have.
        size_t reported = 0;
        auto finished = [&](long done) {
            for (; reported < pulses.size() && pulses[reported].n < done * region; reported++) {
                if (!progress.advanceTo(percentOf(pulses[reported]))) return false;
            }
            return true;
        };
        if (!velmorin::runOnPool(regions, 1, static_cast<long>(workers.size()), body, finished)) return nullptr;
    }
    if (!progress.complete()) return nullptr;
    return out.release();
}

void velmorinCheckWaveAmplitude(qvDVector wave, double limit)
{
    if (wave == nullptr || wave->length < 1) return;
    const double peak = std::max(std::abs(dvmax(wave, nullptr)), std::abs(dvmin(wave, nullptr)));
    qvDebug(10, "velmorinCheckWaveAmplitude", "max value = %f\n", peak);
    if (peak < limit || peak <= 0.0) return;
    qvMessage("velmorin synth: power is too big: %f\n", peak);
    qvMessage("velmorin synth: execute normalization (to %f)\n", limit);
    const double gain = limit / peak;
    for (long i = 0; i < wave->length; i++) wave->data[i] *= gain;
}
