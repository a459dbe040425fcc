// The synthesis record: configuration, the synthesis core shared with the
// jobs, normalisation and writing of the synthesised wave.
#include <cmath>

#include "base/qvBase.h"
#include "base/qvSampleConvert.h"
#include "matrix/maudio.h"
#include "velmorin/core/velmorinFiniteResult.h"
#include "velmorin/core/velmorinFrameSpans.h"
#include "velmorin/core/velmorinOutputWave.h"
#include "velmorin/core/velmorinTrackGrid.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinSynth.h"
#include "velmorinLib/velmorinPrivate.h"

namespace {

// Turns a source and a spectrogram into a wave held by the synthesis record, which can then be
// normalised or written to a file. A compute call takes a view of the engine, checks that sizes,
// rates and time spans fit, and only then starts the core. The core brings F0, voicing and
// aperiodicity onto the spectrogram's frames and picks the synthesiser by engine generation and
// kind of aperiodicity. The wave is the sign of success, since the state reads computed either
// way. Normalising works on the held wave, so it must come before the write if the file is to show
// it.
const char *const apiName = "velmorinSynth";

// Shifts of one value, stored and read back as doubles.
bool sameShift(double a, double b)
{
    // The tolerance is relative to b: around 5 ms it is 5e-9 ms, enough for rounding in a stored
    // value but far below a real change of shift. With b at 0 only an a of 0 matches.
    return std::fabs(a - b) <= 1e-9 * std::fabs(b);
}

// The spectrogram on the synthesis's grid, with a warning when it is not.
bool spectrogramOnGrid(double shift, const VelmorinConfig &e)
{
    // The spectrogram is not resampled like the other parts, and the synthesis takes its shift
    // from the engine. 200 rows made at 5 ms are 1 s, but read at 10 ms they would last 2 s.
    if (sameShift(shift, e.frameShift)) return true;
    qvWarning("velmorinSynth: the spectrogram was made at a frame shift of %g ms, not the engine's %g ms\n", shift,
              e.frameShift);
    return false;
}

// A warning when two parts cover different times (velmorin::sameSpan).
bool coverSameTime(velmorin::FrameSpan span, const char *part, velmorin::FrameSpan other, const char *otherPart,
                   bool (*covers)(velmorin::FrameSpan, velmorin::FrameSpan) = velmorin::sameSpan)
{
    // The spans reach covers in the order given. partsAgree depends on this when it puts the
    // aperiodicity first and the F0 second for aperiodicityCoversTrack.
    if (covers(span, other)) return true;
    qvWarning("velmorinSynth: the %s (%ld frames of %g ms) and the %s (%ld frames of %g ms) do not cover the same "
              "time\n",
              part, span.frames, span.shiftMs, otherPart, other.frames, other.shiftMs);
    return false;
}

} // namespace

// Reads the aperiodicity and the spectrogram without a null check, so velmorinSynthCompute calls
// it only after fitsSynth has passed. The chain stops at the first disagreement, which gives one
// warning at most.
bool velmorin::api::partsAgree(const VelmorinConfig &e, VelmorinSource source, VelmorinSpecgram specgram)
{
    // Times are compared rather than frame counts, because the parts may have different shifts:
    // 1000 frames of 1 ms and 200 frames of 5 ms both span 1 s.
    const velmorin::FrameSpan f0{source->frames(), source->f0FrameShift};
    return spectrogramOnGrid(specgram->frameShift, e) &&
           coverSameTime(f0, "F0", {specgram->n2sgram->row, specgram->frameShift}, "spectrogram") &&
           coverSameTime({source->ap->row, source->apFrameShift}, "aperiodicity", f0, "F0",
                         velmorin::aperiodicityCoversTrack);
}

namespace {

// What a synthesiser reads of the source: one F0 value, voicing value and
// aperiodicity row a spectrogram frame. Parts made on a frame shift of
// their own (a first-generation F0 track, an aperiodicity loaded beside
// it) are read on the spectrogram's frames as the tool reads them
// (velmorin/core/velmorinTrackGrid.h), through copies held here; parts on
// those frames are read as they are.
class PartsOnGrid {
public:
    // track: the F0 the synthesiser follows; apInPlace: the synthesiser
    // reads the aperiodicity's rows on the grid itself (apGrid).
    PartsOnGrid(VelmorinSource source, qvDVector track, double shiftMs, bool apInPlace, long fftLength)
    {
        const double f0Shift = source->f0FrameShift, apShift = source->apFrameShift;
        // The count follows from the track's length in time, and F0, voicing and aperiodicity all
        // use it, so that they stay in step frame by frame.
        const long frames = velmorin::framesOnGrid({track->length, f0Shift}, shiftMs);
        f0_ = onGrid(track, f0Shift, shiftMs, frames, heldF0_);
        vuv_ = onGrid(source->vuv.get(), f0Shift, shiftMs, frames, heldVuv_);
        ap_ = source->ap.get();
        // On equal shifts the record's own rows are used and apGrid_ keeps its initial zeros.
        if (sameShift(apShift, shiftMs)) return;
        if (apInPlace) {
            // No copy here: the synthesiser receives the original rows with both shifts and finds
            // the row for each frame itself.
            apGrid_ = {apShift, shiftMs, frames};
        } else {
            // A synthesiser that cannot do this mapping gets a resampled matrix, owned by this
            // object.
            heldAp_.reset(xvelmorinComputeAperiodicity(ap_, apShift, frames, shiftMs, fftLength));
            ap_ = heldAp_.get();
        }
    }

    // These accessors lend pointers into the source or into the copies held here, so both the
    // source and this object must outlive their use.
    qvDVector f0() const { return f0_; }
    qvDVector vuv() const { return vuv_; }
    qvDMatrix ap() const { return ap_; }
    const velmorin::synthesis::ApGrid &apGrid() const { return apGrid_; }

private:
    static qvDVector onGrid(qvDVector track, double trackShift, double shiftMs, long frames,
                            velmorin::OwnedVector &held)
    {
        // A null track passes through: a record without voicing yields a null vuv_, not an error.
        if (track == nullptr || sameShift(trackShift, shiftMs)) return track;
        held.reset(velmorin::xtrackOnGrid(track, trackShift, shiftMs, frames));
        return held.get();
    }

    // These own the resampled copies and stay empty for parts already on the grid; the plain
    // pointers below refer to either kind and free nothing.
    velmorin::OwnedVector heldF0_, heldVuv_;
    velmorin::OwnedMatrix heldAp_;
    qvDVector f0_ = nullptr, vuv_ = nullptr;
    qvDMatrix ap_ = nullptr;
    velmorin::synthesis::ApGrid apGrid_{};
};

// The defaults for the engine's default engine id.
VelmorinSynthConfig defaultsFor(Velmorin velmorin)
{
    const unsigned long engineId = velmorin::api::configOf(velmorin).defaultEngineVersionId;
    VelmorinSynthConfig c;
    c.versionId = VZ_CONFIG_VERSION_ID;
    c.engineVersionId = engineId;
    // Apart from the engine id, the one default that depends on the generation.
    c.defaultF0 = velmorin::api::secondGeneration(engineId) ? 500.0 : 50.0;
    c.zeroPhase = 0;
    c.noRandomPhase = 1;
    c.groupDelayStandardDeviation = 0.5;
    c.groupDelayBandwidth = 70.0;
    c.cornerFrequency = 4000.0;
    c.proportionalGroupDelay = 0;
    c.groupDelayFraction = 0.2;
    return c;
}

} // namespace

VelmorinSynth _velmorinSynthInitialize(Velmorin velmorin, VelmorinSynthConfig *config)
{
    return velmorin::api::atDoor<VelmorinSynth>(nullptr, [&]() -> VelmorinSynth {
        if (velmorin == nullptr) return nullptr;
        // The configuration is copied, so the caller's need not outlive this call.
        const VelmorinSynthConfig c = config != nullptr ? *config : defaultsFor(velmorin);
        // Checked before the record is allocated, so a refusal has nothing to free.
        if (!velmorin::api::usableSynthConfig(c)) return nullptr;
        auto *synth = new _VelmorinSynth;
        synth->velmorin = velmorin;
        synth->config = c;
        return synth;
    });
}

// Gathers the settings common to both generations. Conversion rates come from the call, frame
// shift and sampling frequency from the engine, the rest from the record; computeSynth adds what
// only the second-generation synthesiser takes.
velmorin::SynthesisCommonSettings velmorin::api::synthesisOf(const VelmorinSynthConfig &config, const Rates &rates,
                                                             const VelmorinConfig &engine)
{
    return {.pconv = rates.pitch,
            .fconv = rates.frequencyAxis,
            .sconv = rates.timeAxis,
            .gdbw = config.groupDelayBandwidth,
            .gdsd = config.groupDelayStandardDeviation,
            .cornf = config.cornerFrequency,
            .delfrac = config.groupDelayFraction,
            .frFlag = QV_TRUE,
            .zpFlag = config.zeroPhase,
            .rpFlag = config.noRandomPhase,
            .proportionalFlag = config.proportionalGroupDelay,
            .shiftm = engine.frameShift,
            .fs = engine.samplingFrequency};
}

// Returns nothing: callers look at synth->wave. Both callbacks are made on failure too, unlike
// computeSpecgram, which omits its DONE.
void velmorin::api::computeSynth(const EngineView &view, VelmorinSource source, VelmorinSpecgram specgram,
                                 VelmorinSynth synth, const Rates &rates, qvVelmorinCallbackFunc callback,
                                 void *userData)
{
    qvDebug(50, apiName, "in\n");
    synth->state = VZ_STATE_SYNTH_COMPUTING;
    if (callback != nullptr) callback(static_cast<int>(VZ_CALLBACK_SYNTH_START), synth, userData);
    // The old wave is still there during the START callback; it goes before the synthesis, so a
    // failure cannot leave it behind as a result.
    synth->wave.reset();
    const double start = velmorinGetStartTime();
    const VelmorinSynthConfig &c = synth->config;
    const qvDMatrix ap = source->ap.get();
    // Recognised by width alone: two columns mean two sigmoid parameters a frame, whatever engine
    // the synthesis record is configured for.
    const qvBool sigmoid = ap != nullptr && ap->col == 2 ? QV_TRUE : QV_FALSE;
    qvDebug(50, apiName, "engineVersionId = %ld, sigmoidAperiodicity = %d\n", static_cast<long>(c.engineVersionId),
            sigmoid);
    // A synthesis that runs out of memory ends as any failed one: computed,
    // without a wave.
    synth->wave.reset(atDoor<qvDVector>(nullptr, [&]() -> qvDVector {
        const double shift = view.config.frameShift;
        // A sigmoid aperiodicity goes to this synthesiser even under a first-generation
        // configuration, so the branch below never receives a two-column matrix.
        if (secondGeneration(c.engineVersionId) || sigmoid) {
            qvDebug(50, apiName, "call xvelmorinKolvexSynthNx\n");
            // The unvoiced F0 is preferred where it exists. Which frames are voiced is passed
            // separately as vuv.
            const qvDVector f0 = source->unvoicedF0() != nullptr ? source->unvoicedF0() : source->f0();
            // Aperiodicity at full width is read in place through apGrid; sigmoid parameters on
            // another shift are resampled into a copy first.
            const PartsOnGrid parts(source, f0, shift, !sigmoid, view.config.FFTLength);
            velmorin::SynthesisSettings settings{velmorin::api::synthesisOf(c, rates, view.config)};
            settings.defaultF0 = c.defaultF0;
            settings.sigmoidAP = sigmoid;
            // The pointer borrows the view's string, so the view must last through the synthesis.
            // An empty name becomes null, not an empty string.
            settings.fftPluginName = view.fftName.empty() ? nullptr : view.fftName.c_str();
            settings.vectorPlugin = view.vecplugin;
            return velmorin::synthesis::synthesise(parts.f0(), parts.vuv(), parts.ap(), parts.apGrid(),
                                                   specgram->n2sgram.get(), settings, callback, userData);
        }
        qvDebug(50, apiName, "call xvelmorinSynthTB07ca\n");
        // This synthesiser takes neither a voicing vector nor an apGrid, so it gets the plain F0
        // and an aperiodicity already resampled to the spectrogram's shift.
        const PartsOnGrid parts(source, source->f0(), shift, false, view.config.FFTLength);
        return firstGenerationSynth(view, c.engineVersionId, c, specgram->n2sgram.get(), parts.f0(), parts.ap(),
                                    rates, callback, userData);
    }));
    synth->computeTime = velmorinGetElapsedTime(start);
    // Dropped before the state changes and the callback runs, so a DONE callback never meets a
    // wave with values that are not finite.
    if (synth->wave != nullptr && !velmorin::finiteResult(synth->wave.get(), "synthesised wave")) synth->wave.reset();
    // Done with or without a wave: the wave tells the success.
    synth->state = VZ_STATE_SYNTH_COMPUTED;
    if (callback != nullptr) callback(static_cast<int>(VZ_CALLBACK_SYNTH_DONE), synth, userData);
    qvDebug(50, apiName, "done\n");
}

vzBool velmorinSynthCompute(Velmorin velmorin, VelmorinSource source, VelmorinSpecgram specgram, VelmorinSynth synth,
                            double pitchConversionRate, double frequencyAxisConversionRate,
                            double timeAxisConversionRate)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (velmorin == nullptr || source == nullptr || specgram == nullptr || synth == nullptr) return 0;
        const velmorin::api::Rates rates{pitchConversionRate, frequencyAxisConversionRate, timeAxisConversionRate};
        const velmorin::api::EngineView view = velmorin::api::viewOf(velmorin);
        // The order matters: fitsSynth comes first because partsAgree reads the parts directly. If
        // either refuses, the earlier wave and the state remain.
        if (!velmorin::api::fitsSynth(view, source, specgram, rates) ||
            !velmorin::api::partsAgree(view.config, source, specgram)) {
            return 0;
        }
        qvDebug(50, apiName, "in\n");
        velmorin::api::computeSynth(view, source, specgram, synth, rates, velmorin::api::qvVelmorinPrivateCallback,
                                    velmorin);
        if (synth->wave == nullptr) {
            qvWarning("velmorin synthesis failed\n");
            return 0;
        }
        qvDebug(10, apiName, "velmorin synthesis done\n");
        return 1;
    });
}

vzState velmorinSynthGetState(VelmorinSynth synth)
{
    return synth != nullptr ? synth->state.load() : VZ_STATE_UNKNOWN;
}

vzBool velmorinSynthDestroy(VelmorinSynth synth)
{
    return velmorin::api::destroyRecord(synth);
}

vzBool velmorinNormalizeSynthWave(Velmorin velmorin, VelmorinSynth synth, double limit)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        // Written as !(limit > 0.0) so that a NaN is refused as well, which limit <= 0.0 would let
        // through; the last test refuses infinity.
        if (velmorin == nullptr || synth == nullptr || synth->wave == nullptr || !(limit > 0.0) || !std::isfinite(limit)) {
            return 0;
        }
        velmorinCheckWaveAmplitude(synth->wave.get(), limit);
        return 1;
    });
}

namespace {

// The width a write of 0 or fewer bits per sample takes: the audio
// writers' default.
int defaultSampleBits()
{
    // Asks the audio library for its own default, so the width used and the one named in the
    // warning cannot drift apart.
    qvWaveInfo info;
    qvInitWaveInfo(&info);
    return info.samp_bit;
}

} // namespace

// Wave, width and plug-in are all settled before the writer is called, so these refusals leave an
// existing file of that name alone.
vzBool velmorinWriteSynthAudioFile(Velmorin velmorin, VelmorinSynth synth, const char *filename, const char *pluginName,
                                   int bits)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (velmorin == nullptr || synth == nullptr || filename == nullptr) return 0;
        if (synth->wave == nullptr) {
            qvWarning("velmorinWriteSynthAudioFile: the synthesis record holds no wave\n");
            return 0;
        }
        // Zero and negative values both mean the default, so the check that follows sees the width
        // really used.
        const int width = bits > 0 ? bits : defaultSampleBits();
        if (!velmorin::limits::writableBits(width)) {
            qvWarning("velmorinWriteSynthAudioFile: %d bits per sample is not one of 8, 16, 24, 32, 33 (32-bit "
                      "floating point) and 64 (double), nor 0 or less (%d)\n",
                      bits, defaultSampleBits());
            return 0;
        }
        std::string why;
        // An empty name means that no plug-in fits, with the reason in why.
        const std::string plugin = velmorin::outputPluginFor(filename, pluginName, &why);
        if (plugin.empty()) {
            qvWarning("Cannot write audio file: %s: %s\n", filename, why.c_str());
            return 0;
        }
        const qvDVector wave = synth->wave.get();
        // The result is the number of samples written; 0 or less means failure.
        const long written =
            dvwriteaudiocb(wave, filename, plugin.c_str(), velmorin::api::configOf(velmorin).samplingFrequency, width,
                           1, 1.0, velmorin::api::qvVelmorinVectorPrivateCallback, velmorin);
        // The plug-in has said why.
        if (written <= 0) {
            qvWarning("Cannot write audio file: %s\n", filename);
            return 0;
        }
        // Samples are full scale at 1, as the writer scales them.
        const long clipped = qvCountClippedSamples(wave->data, written, width, qvGetDoubleNormalizeFactor(width));
        if (clipped > 0) {
            qvWarning("velmorinWriteSynthAudioFile: %ld samples beyond full scale were clipped in %s\n", clipped,
                      filename);
        }
        qvDebug(50, apiName, "dvwriteaudiofile done: %s\n", filename);
        return 1;
    });
}
