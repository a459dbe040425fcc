// The second-generation synthesiser and the amplitude check of its output.
#include <cmath>

#include "base/qvBase.h"
#include "vector/vmath.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/core/velmorinProgress.h"
#include "velmorin/velmorinSynth.h"
#include "velmorin/synthesis/velmorinSynthPulseScratch.h"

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

bool wrongFormat(qvDVector f0, qvDMatrix ap, qvDMatrix sgram, qvBool sigmoidAP)
{
    return f0 == nullptr || sgram == nullptr || sgram->row < 1 || sgram->col < 2 || sgram->data == nullptr ||
           ap == nullptr || ap->row < 1 || ap->col < 1 || ap->data == nullptr || (sigmoidAP && ap->col < 2);
}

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
    const double shiftm = s.shiftm, fs = s.fs;
    const char *name = "xvelmorinKolvexSynthNx";
    if (fs == 0.0 || shiftm == 0.0 || s.pconv == 0.0 || s.fconv == 0.0 || s.sconv == 0.0) {
        qvWarning("velmorin synth: wrong parameter value\n");
        return nullptr;
    }
    if (wrongFormat(f0, ap, sgram, s.sigmoidAP)) {
        qvWarning("velmorin synth: wrong format of analysis data\n");
        return nullptr;
    }

    const int order = qvNextPow2(static_cast<int>(2 * sgram->col - 2));
    NamedFFTPlugin plugin(s.fftPluginName);
    OwnedFFT dual(qvInitBatchedFFTByPlugin(plugin.get(), order, 2, enginePrecision));
    OwnedFFT single(dual != nullptr ? qvInitFFTByPlugin(plugin.get(), order, enginePrecision) : nullptr);
    if (single == nullptr) {
        qvWarning("Kolvex-VELMORIN synth: cannot initialize FFT.\n");
        return nullptr;
    }
    const long fftl = qvGetFFTLength(single.get());
    std::unique_ptr<VelmorinSynthInfoKolvex, InfoFree> info(
        xtsCreateSynthInfo(s.vectorPlugin, single.get(), s.fconv, s.gdbw, s.cornf, fs, s.frFlag, s.rpFlag));
    qvDebug(50, name, "fs = %f, shiftm = %f, defaultF0 = %f, sconv = %f, f0 frames = %ld, filter frames = %ld\n", fs,
            shiftm, s.defaultF0, s.sconv, f0->length, sgram->row);

    const long total = static_cast<long>(static_cast<double>(sgram->row - 1) * shiftm / 1000.0 * fs * s.sconv) + 1;
    qvDebug(50, name, "fftl = %ld, synthesisLength = %ld\n", fftl, total);
    OwnedVector out(velmorin::zeros(total));

    auto interpolate = [&](long n, double previousPhase, SourceSample &sample) {
        return tsInterpolateSource(f0, vuv, s.sourceFrameOffset, n, s.pconv, s.sconv, shiftm, fs, s.defaultF0,
                                   previousPhase, &sample.f0, &sample.f0Raw, &sample.vuv, &sample.phase,
                                   &sample.location, &sample.noiseSize) != 0;
    };
    velmorin::ProgressReporter progress(cb, velmorin::ProgressKind::synthesis, ud);

    velmorin::synthesis::PulseScratch scratch(fftl);
    SourceSample current, next;
    bool running = interpolate(0, 0.0, current) && interpolate(1, current.phase, next);
    for (long n = 0; running; n++) {
        double fractionalIndex = 0.0;
        const int pulse = tsCheckPulse(fs, current.f0, current.phase, next.phase, &fractionalIndex);
        qvDebug(100, name, "n = %ld: f0Interpolated = %f, totalPhase = %f, totalPhaseNext = %f, fractionalIndex = %f\n",
                n, current.f0, current.phase, next.phase, fractionalIndex);
        if (pulse) {
            const double position = current.location / (shiftm / 1000.0);
            // The spread proportional to the period; where the contour holds
            // no F0 the period is that of the F0 used for the pulse.
            const double periodF0 = current.f0Raw > 0.0 ? current.f0Raw : current.f0;
            const double deviation = s.rpFlag && s.proportionalFlag ? s.delfrac * 1000.0 / periodF0 : s.gdsd;
            tsUpdateFractionalF0SpectrumBuffer(info.get(), fractionalIndex, deviation);
            const long index = n + 1 - fftl / 2;
            qvDebug(100, name, "outputBufferIndex = %ld, call tsSynthFrameBatchedSI\n", index);
            velmorin::synthesis::synthFrame(scratch, dual.get(), ap, s.sourceFrameOffset, sgram, s.sgramFrameOffset,
                                            position, info->idcv, fs, current.f0Raw, current.vuv, current.noiseSize,
                                            s.sigmoidAP, s.linearAP, s.powerFlag, s.zpFlag,
                                            info->spectrumBufferBatched, info->fractionalF0SpectrumBatched,
                                            out.get(), index);
            const long percent = static_cast<long>(qvRound(static_cast<double>(n) * 100.0 / static_cast<double>(total)));
            if (!progress.advanceTo(percent)) return nullptr;
        }
        if (n + 1 >= total) break;
        current = next;
        if (!interpolate(n + 2, current.phase, next)) {
            qvDebug(10, name, "n = %ld: tsInterpolateSource finished\n", n);
            running = false;
        }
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
