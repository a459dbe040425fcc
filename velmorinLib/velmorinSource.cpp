// The source record: configuration per engine generation, lifecycle, the
// F0 and aperiodicity cores shared with the jobs, the accessors and the
// frame grid.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

#include "base/qvBase.h"
#include "velmorin/core/velmorinFiniteResult.h"
#include "velmorin/core/velmorinInputWave.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinHalvo.h"
#include "velmorinLib/velmorinPrivate.h"

using velmorin::OwnedMatrix;
using velmorin::OwnedVector;
using velmorin::OwnedVectors;

namespace {

const char *const apiName = "velmorinSource";

// Two numberings are in use. The engine id is compared by size to tell generations apart, while
// the internal id from this conversion selects the default settings of the F0 and aperiodicity
// cores.
long internalOf(unsigned long engineVersionId)
{
    return velmorinConvertEngineVersionToInternal(engineVersionId);
}

// Read through the generic member whichever member of the union was filled. This works because the
// configurations begin alike, with the version id and then the engine id, and that order must be
// kept.
unsigned long engineOf(VelmorinSource source)
{
    return source->config.generic.engineVersionId;
}

// The user's cancel at the final F0 report is honoured after the driver has
// handed over its candidates, so that they can be freed with their count.
struct F0Progress {
    qvVelmorinCallbackFunc callback;
    void *userData;
    // Set by the callback below and read by kolvexF0 once the driver has returned. It turns a
    // finished extraction into a cancelled one.
    bool refusedFinal = false;
};

// Stands between the driver and the user's callback. A refusal at 40, say, goes straight back to
// the driver, while one at 100 is noted in refusedFinal and answered with true. Without a user
// callback the work simply goes on.
qvBool f0ProgressCallback(int type, void *arg, void *userData)
{
    auto *progress = static_cast<F0Progress *>(userData);
    if (progress->callback == nullptr) return QV_TRUE;
    const qvBool goOn = progress->callback(type, arg, progress->userData);
    if (goOn || reinterpret_cast<intptr_t>(arg) != 100) return goOn;
    progress->refusedFinal = true;
    return QV_TRUE;
}

// Tracking from Gen9x on (the voicing refined from Exp2Test on).
void trackF0(const velmorin::api::EngineView &view, VelmorinSource source, const velmorin::F0Extraction &extraction)
{
    // Tracking needs both the candidate sets and the separate unvoiced F0. Without either the
    // voicing stays null, as it was after the clear at the start of computeF0, and users of vuv
    // have to test for that.
    if (engineOf(source) <= VZ_ENGINE_GEN8X || source->f0CandidatesSeq.get() == nullptr ||
        source->unvoicedF0() == nullptr) {
        return;
    }
    // The tracking defaults depend on the frame shift as well as on the version. The sampling rate
    // is not among the arguments of trackingFor, so it is set here from the extraction.
    velmorin::F0TrackingSettings tracking = velmorin::f0::trackingFor(extraction.shiftm, extraction.versionId);
    tracking.fs = extraction.fs;
    source->vuv.reset(velmorin::f0::trackVoicing(view.wave.get(), source->f0info.get(),
                                                 source->f0CandidatesSeq.get(), extraction, tracking, nullptr));
}

// Runs the extraction and hands the F0 information to the caller, who owns it. The candidate sets
// do not come back that way: they are stored in the source directly. Null means that the driver
// failed or that the user cancelled.
qvDVectors kolvexF0(const velmorin::api::EngineView &view, VelmorinSource source,
                    const velmorin::F0Extraction &extraction, qvVelmorinCallbackFunc callback, void *userData)
{
    // One candidate per frame would be the F0 itself, so sets are asked for from two on. Otherwise
    // the driver gets a null pointer in place of the address and sets stays null.
    const bool candidates = extraction.analysis.numberOfF0Candidates >= 2;
    F0Progress progress{callback, userData};
    qvDVectors *sets = nullptr;
    OwnedVectors info(velmorin::f0::extract(view.wave.get(), extraction, f0ProgressCallback, &progress,
                                            &source->totalChannelsInF0Compute, candidates ? &sets : nullptr));
    // The sets carry no count of their own. It is taken from the length of the first F0 vector,
    // and is 0 when there is no F0 information.
    const long frames = velmorin::api::f0Member(info.get(), 0) != nullptr ? info->vector[0]->length : 0;
    // Takes ownership before the test for a cancel, so that the early return below frees the sets
    // together with their frame count.
    velmorin::api::CandidateSeq made(sets, frames);
    if (info == nullptr || progress.refusedFinal) return nullptr;
    if (sets != nullptr) {
        // The count comes from the local variable because release() sets the holder's own count to
        // 0.
        source->f0CandidatesSeq.reset(made.release(), frames);
        // The first frame's set stands for the number of candidates in the whole sequence.
        // candidateAt still checks the length of the set it reads, so a shorter one is not
        // overrun.
        qvDVector first = frames > 0 ? velmorin::api::f0Member(sets[0], 0) : nullptr;
        source->numF0Candidates = first != nullptr ? first->length : 0;
    }
    return info.release();
}

// The extraction of the source's engine: the version's analysis with the
// configuration's choices; DC is always removed.
velmorin::F0Extraction kolvexExtraction(const velmorin::api::EngineView &view, VelmorinSource source, long internalId)
{
    const VelmorinSourceConfigKolvexGen9 &k = source->config.kolvex;
    const VelmorinConfig &e = view.config;
    const velmorin::F0Settings d = velmorin::f0::defaultsFor(internalId);
    // These four values come from the version's defaults and not from the configuration. They are
    // kept on the source as a record of what the extraction ran with.
    source->nominalSamplingFrequency = d.nominalSamplingFrequency;
    source->correctionForBlackman = d.correctionForBlackman;
    source->biasCorrection = d.biasCorrection;
    source->calibration = d.calibration;
    const qvBool windowNormalization = engineOf(source) > VZ_ENGINE_GEN8X ? QV_TRUE : QV_FALSE;
    qvDebug(50, apiName, "f0Floor = %f, f0Ceil = %f, numberOfF0Candidates = %ld\n", e.f0Floor, e.f0Ceil,
            k.numberOfF0Candidates);
    qvDebug(50, apiName,
            "channelsPerOctave = %ld, numberOfHarmonicsForExtraction = %ld, numberOfHarmonicsForRefinement = %ld, "
            "vuvThreshold = %f, numberOfF0Candidates = %ld, periodicityShaping = %f, windowNormalization = %d\n",
            k.channelsPerOctave, k.numberOfHarmonicsForExtraction, k.numberOfHarmonicsForRefinement, k.vuvThreshold,
            k.numberOfF0Candidates, k.periodicityShaping, windowNormalization);
    qvDebug(50, apiName, "nominalSamplingFrequency = %f, biasCorrection = %f, calibration = %d\n",
            source->nominalSamplingFrequency, source->biasCorrection, source->calibration);
    velmorin::F0Extraction extraction{.analysis = d,
                                      .versionId = internalId,
                                      .shiftm = e.f0FrameShift,
                                      .fs = e.samplingFrequency,
                                      .fftl = e.FFTLength,
                                      .fftPlugin = view.fftplugin,
                                      .vectorPlugin = view.vecplugin};
    // What is not overwritten below keeps the version's default. The floor and ceiling come from
    // the engine's configuration, the channel, harmonic, candidate and threshold choices from the
    // source's own.
    velmorin::F0Settings &a = extraction.analysis;
    a.f0floor = e.f0Floor;
    a.f0ceil = e.f0Ceil;
    a.channelsPerOctave = k.channelsPerOctave;
    a.numberOfHarmonicsForExtraction = k.numberOfHarmonicsForExtraction;
    a.numberOfHarmonicsForRefinement = k.numberOfHarmonicsForRefinement;
    a.numberOfF0Candidates = k.numberOfF0Candidates;
    a.vuvThreshold = k.vuvThreshold;
    a.periodicityShaping = k.periodicityShaping;
    a.dcRemoval = QV_TRUE;
    a.windowNormalization = windowNormalization;
    return extraction;
}

} // namespace

// Frees the old sets with the old count before taking the new ones, so the two members must change
// together. The sequence passed in must not be the one already held, since that would be kept
// after being freed.
void velmorin::api::CandidateSeq::reset(qvDVectors *sets, long count)
{
    tfFreeF0CandidatesSeq(sets_, count_);
    sets_ = sets;
    count_ = count;
}

// Gives up ownership without freeing. The count falls to 0 along with the pointer, so a caller
// that still needs it has to have it beforehand.
qvDVectors *velmorin::api::CandidateSeq::release()
{
    count_ = 0;
    return std::exchange(sets_, nullptr);
}

// Gives null both for missing information and for an index past the end, so callers can ask for an
// optional member with one test. A negative index is not caught.
qvDVector velmorin::api::f0Member(qvDVectors f0info, long index)
{
    return f0info != nullptr && f0info->num_vector > index ? f0info->vector[index] : nullptr;
}

// ---- Configuration and lifecycle --------------------------------------------------------

vzBool _velmorinSourceInitConfig(VelmorinSourceConfigUnion *config, unsigned long versionId,
                                 unsigned long engineVersionId)
{
    // Nothing is written to the configuration when this refuses, so the caller's values stay as
    // they were.
    if (config == nullptr || versionId != VZ_CONFIG_VERSION_ID || !velmorin::api::knownEngine(engineVersionId)) {
        return 0;
    }
    if (!velmorin::api::secondGeneration(engineVersionId)) {
        // The first generation has its own, shorter layout in the union. Beyond the two ids its
        // values start at zero.
        config->lx2 = VelmorinSourceConfigLx2{versionId, engineVersionId, 0, 0.0, 0.0, 0.0, 0.0, 0};
        return 1;
    }
    VelmorinSourceConfigKolvexGen9 &k = config->kolvex;
    k.versionId = versionId;
    k.engineVersionId = engineVersionId;
    const long internalId = internalOf(engineVersionId);
    qvDebug(50, apiName, "engineVersionId = %ld, internalVersionId = %ld\n", static_cast<long>(engineVersionId),
            internalId);
    // These four are filled for every engine of the second generation. Gen8x stops after them, and
    // its remaining fields keep whatever the caller's memory held until appliedConfig writes them.
    const velmorin::F0Settings f0 = velmorin::f0::defaultsFor(internalId);
    k.channelsPerOctave = f0.channelsPerOctave;
    k.numberOfHarmonicsForExtraction = f0.numberOfHarmonicsForExtraction;
    k.numberOfHarmonicsForRefinement = f0.numberOfHarmonicsForRefinement;
    k.vuvThreshold = f0.vuvThreshold;
    // For Gen8x the reset supplies the other five.
    if (engineVersionId != VZ_ENGINE_GEN8X) {
        const velmorin::AperiodicitySettings ap = velmorin::aperiodicity::defaultsFor(internalId);
        k.periodicityShaping = f0.periodicityShaping;
        k.numberOfF0Candidates = f0.numberOfF0Candidates;
        k.aperiodicityExponent = ap.exponent;
        k.aperiodicitySideMargin = ap.sideMargin;
        k.sigmoidAperiodicity = ap.sigmoidFlag;
    }
    return 1;
}

namespace {

// The configuration a reset applies: the caller's, or for the engine's
// default engine id the values of Exp4Test (of Lx2_b in the first
// generation) but for Gen8x, which holds its own: Exp4Test's threshold of 0
// and five candidates voice every frame of an engine that does not track.
// Gen8x's are completed.
VelmorinSourceConfigUnion appliedConfig(VelmorinSource source, const VelmorinSourceConfigUnion *config)
{
    VelmorinSourceConfigUnion c;
    if (config != nullptr) {
        // The whole union is copied, so the caller's configuration is not changed by the
        // completion below and need not outlive the call.
        std::memcpy(&c, config, sizeof c);
    } else {
        const unsigned long engineId = velmorin::api::configOf(source->velmorin).defaultEngineVersionId;
        // The values of one engine can be put under the id of another. With a default engine of
        // Gen9x, the fields are filled as for Exp4Test and the id is then set back to Gen9x.
        const unsigned long filledAs = engineId == VZ_ENGINE_GEN8X                 ? VZ_ENGINE_GEN8X
                                       : velmorin::api::secondGeneration(engineId) ? VZ_ENGINE_EXP4TEST
                                                                                   : VZ_ENGINE_LX2_B;
        _velmorinSourceInitConfig(&c, VZ_CONFIG_VERSION_ID, filledAs);
        // Has to follow the filling, which writes the id it was given. Later choices of extraction
        // and aperiodicity method go by this id.
        c.generic.engineVersionId = engineId;
    }
    if (c.generic.engineVersionId == VZ_ENGINE_GEN8X) {
        // Gen8x configurations carry only the first four values.
        const velmorin::F0Settings f0 = velmorin::f0::defaultsFor(8);
        const velmorin::AperiodicitySettings ap = velmorin::aperiodicity::defaultsFor(8);
        c.kolvex.numberOfF0Candidates = f0.numberOfF0Candidates;
        c.kolvex.periodicityShaping = f0.periodicityShaping;
        c.kolvex.aperiodicityExponent = ap.exponent;
        c.kolvex.aperiodicitySideMargin = ap.sideMargin;
        c.kolvex.sigmoidAperiodicity = ap.sigmoidFlag;
    }
    return c;
}

} // namespace

vzBool _velmorinSourceReset(VelmorinSource source, VelmorinSourceConfigUnion *config)
{
    if (source == nullptr) return 0;
    const VelmorinSourceConfigUnion c = appliedConfig(source, config);
    // Tested before anything is cleared, so a refused configuration leaves the record with its old
    // results and settings.
    if (!velmorin::api::usableSourceConfig(c)) return 0;
    qvDebug(50, apiName, "in\n");
    // Results made under the old configuration are dropped, since their number of candidates or
    // the width of their aperiodicity may not match the new one.
    velmorinSourceClear(source);
    Velmorin velmorin = source->velmorin;
    source->config = c;
    {
        // F0 and aperiodicity then use the spectrogram's frame shift.
        std::lock_guard guard(velmorin->lock);
        // The engine's F0 shift has to be saved before the next statement replaces it. With an F0
        // shift of 1 ms and a frame shift of 5 ms, a second generation source keeps 1 here while
        // the engine goes on with 5. The first generation uses a fixed 5.
        source->apInternalShift =
            velmorin::api::secondGeneration(c.generic.engineVersionId) ? velmorin->config.f0FrameShift : 5.0;
        velmorin->config.f0FrameShift = velmorin->config.frameShift;
    }
    // Bit depths and weights that were changed on the record do not survive a reset. They return
    // to 64 bits and a weight of 1.
    source->f0Bits = source->uvf0Bits = source->periodicityLevelBits = source->f0CandidatesBits = source->apBits = 64;
    source->f0Weight = source->uvf0Weight = source->periodicityLevelWeight = source->f0CandidatesWeight =
        source->apWeight = 1.0;
    qvDebug(50, apiName, "done\n");
    return 1;
}

VelmorinSource _velmorinSourceInitialize(Velmorin velmorin, VelmorinSourceConfigUnion *config)
{
    return velmorin::api::atDoor<VelmorinSource>(nullptr, [&]() -> VelmorinSource {
        if (velmorin == nullptr) return nullptr;
        auto source = std::make_unique<_VelmorinSource>();
        // Must be set before the reset, which reads the engine's default id and changes its F0
        // shift through this pointer. The record does not own the engine, so the engine has to
        // exist for later resets too.
        source->velmorin = velmorin;
        // A refused configuration ends the creation, and the unique pointer then frees the
        // half-made record.
        if (!_velmorinSourceReset(source.get(), config)) return nullptr;
        return source.release();
    });
}

// Drops the results but keeps the configuration, the state, the compute times and the frame
// shifts. The number of candidates is zeroed with the sets so that candidateAt finds none.
// Clearing an empty record is allowed and returns 1.
vzBool velmorinSourceClear(VelmorinSource source)
{
    if (source == nullptr) return 0;
    source->f0CandidatesSeq.reset();
    source->numF0Candidates = 0;
    source->f0info.reset();
    source->vuv.reset();
    source->ap.reset();
    return 1;
}

vzBool velmorinSourceDestroy(VelmorinSource source)
{
    return velmorin::api::destroyRecord(source);
}

vzState velmorinSourceGetState(VelmorinSource source)
{
    // Read with an atomic load, so the state can be asked for while another thread computes.
    return source != nullptr ? source->state.load() : VZ_STATE_UNKNOWN;
}

// ---- Computation ---------------------------------------------------------------------------

bool velmorin::api::computeF0(const EngineView &view, VelmorinSource source, qvVelmorinCallbackFunc callback,
                              void *userData)
{
    // Time and channel count start at zero, so that a run that ends early does not show the
    // figures of the one before. The first generation driver is not handed the channel count,
    // which therefore stays 0 there.
    source->f0ComputeTime = 0.0;
    source->totalChannelsInF0Compute = 0;
    source->state = VZ_STATE_F0_COMPUTING;
    // Called before the clear, so the callback still finds the previous results in the source. Its
    // return value is not looked at here.
    if (callback != nullptr) callback(static_cast<int>(VZ_CALLBACK_F0_START), source, userData);
    // Everything made from the previous F0 goes with it.
    velmorinSourceClear(source);
    const double start = velmorinGetStartTime();
    const unsigned long engineId = engineOf(source);
    if (!secondGeneration(engineId)) {
        source->f0info.reset(firstGenerationF0(view, callback, userData));
    } else {
        const velmorin::F0Extraction extraction = kolvexExtraction(view, source, internalOf(engineId));
        // The F0 is stored in the source before tracking, because trackF0 reads it from there
        // along with the candidates that kolvexF0 has stored.
        source->f0info.reset(kolvexF0(view, source, extraction, callback, userData));
        if (source->f0info != nullptr) trackF0(view, source, extraction);
    }
    source->f0ComputeTime = velmorinGetElapsedTime(start);
    // One value that is not finite discards the whole result. The clear takes the candidates and
    // the voicing as well, so nothing derived from the bad F0 remains.
    if (source->f0info != nullptr && !velmorin::finiteResult(source->f0info.get(), "F0 information")) {
        velmorinSourceClear(source);
    }
    if (source->f0info == nullptr) return false;
    velmorin::warnTooShortForPitch(source->f0(), view.wave->length, view.config.samplingFrequency);
    // Notes the shift this F0 was made with. The engine's shift may be changed later, and the
    // record still tells the spacing of its own frames.
    source->f0FrameShift = view.config.f0FrameShift;
    source->state = VZ_STATE_F0_COMPUTED;
    if (callback != nullptr) callback(static_cast<int>(VZ_CALLBACK_F0_DONE), source, userData);
    return true;
}

bool velmorin::api::computeAperiodicity(const EngineView &view, VelmorinSource source, qvVelmorinCallbackFunc callback,
                                        void *userData)
{
    source->apComputeTime = 0.0;
    source->state = VZ_STATE_AP_COMPUTING;
    if (callback != nullptr) callback(static_cast<int>(VZ_CALLBACK_AP_START), source, userData);
    source->ap.reset();
    // The F0 has to be there first, either from computeF0 or created by the caller. The old
    // aperiodicity is already gone at this point, even when this returns false.
    if (source->f0() == nullptr) return false;
    const double start = velmorinGetStartTime();
    const unsigned long engineId = engineOf(source);
    const VelmorinConfig &e = view.config;
    // The bins from zero to half the sampling rate, both included: an FFT length of 2048 gives
    // 1025.
    const long bins = e.FFTLength / 2 + 1;
    qvDebug(50, apiName, "engineVersionId = %ld\n", static_cast<long>(engineId));
    OwnedMatrix result;
    // The shift of the result's rows.
    double resultShift = source->apInternalShift;
    if (engineId > VZ_ENGINE_GEN8X) {
        qvDebug(50, apiName, "xvelmorinKolvexAperiodicityRatioSigmoid\n");
        const VelmorinSourceConfigKolvexGen9 &k = source->config.kolvex;
        // The F0 that also covers unvoiced frames is preferred where the source has one. Otherwise
        // the ordinary F0 is used.
        const qvDVector f0 = source->unvoicedF0() != nullptr ? source->unvoicedF0() : source->f0();
        velmorin::AperiodicitySettings settings = velmorin::aperiodicity::defaultsFor(internalOf(engineId));
        settings.exponent = k.aperiodicityExponent;
        settings.sideMargin = k.aperiodicitySideMargin;
        settings.sigmoidFlag = k.sigmoidAperiodicity;
        settings.shiftm = e.f0FrameShift;
        settings.fs = e.samplingFrequency;
        settings.fftl = e.FFTLength;
        result.reset(velmorin::aperiodicity::analyse(view.wave.get(), f0, source->level(), source->vuv.get(), settings,
                                                     callback, userData));
        // Computed on the F0 grid as it is now.
        resultShift = e.f0FrameShift;
        // The sigmoid form is already the final result, with two columns per frame. Moving it
        // empties result, so the conversion further down is skipped.
        if (k.sigmoidAperiodicity == 1) source->ap = std::move(result);
    } else if (engineId == VZ_ENGINE_GEN8X) {
        qvDebug(50, apiName, "call xvelmorinKolvexAperiodicPart\n");
        // This method works at the shift that was saved at the reset, which may differ from the
        // engine's present F0 shift. The conversion below brings the rows onto the F0 grid.
        result.reset(velmorin::aperiodicity::bandAperiodicity(view.wave.get(), source->f0(),
                                                              {.f0floor = e.f0Floor,
                                                               .f0ceil = e.f0Ceil,
                                                               .shiftm = source->apInternalShift,
                                                               .fs = e.samplingFrequency,
                                                               .bins = bins},
                                                              callback, userData));
    } else {
        result.reset(firstGenerationAperiodicity(view, engineId, source->f0info.get(), source->apInternalShift,
                                                 callback, userData));
    }
    // Converts what is not yet in final form, from rows at resultShift to one row for each F0
    // frame at the engine's FFT length. A failed analysis leaves result null and is caught by the
    // test of ap below.
    if (result != nullptr && source->ap == nullptr) {
        source->ap.reset(
            xvelmorinComputeAperiodicity(result.get(), resultShift, source->frames(), e.f0FrameShift, e.FFTLength));
    }
    source->apComputeTime = velmorinGetElapsedTime(start);
    if (source->ap != nullptr && !velmorin::finiteResult(source->ap.get(), "aperiodicity")) source->ap.reset();
    if (source->ap == nullptr) return false;
    source->apFrameShift = e.f0FrameShift;
    source->state = VZ_STATE_AP_COMPUTED;
    if (callback != nullptr) callback(static_cast<int>(VZ_CALLBACK_AP_DONE), source, userData);
    return true;
}

vzBool velmorinSourceCompute(Velmorin velmorin, VelmorinSource source, double *inputWave, long inputWaveLength)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (velmorin == nullptr || source == nullptr) return 0;
        velmorin::api::EngineView view;
        // The check needs the engine id of the source, which the view does not hold, so it is
        // captured here and run by viewForCall.
        const auto fits = [source](const velmorin::api::EngineView &v) { return fitsF0(v, engineOf(source)); };
        if (!velmorin::api::viewForCall(velmorin, inputWave, inputWaveLength, &view, fits)) return 0;
        using velmorin::api::qvVelmorinPrivateCallback;
        // The size of the aperiodicity depends on the number of F0 frames, so it can be checked
        // only after the F0 is computed. When the second half fails the call returns 0, but the F0
        // stays in the source.
        if (!velmorin::api::computeF0(view, source, qvVelmorinPrivateCallback, velmorin) ||
            !velmorin::api::fitsAperiodicity(view, source->frames())) {
            return 0;
        }
        return velmorin::api::computeAperiodicity(view, source, qvVelmorinPrivateCallback, velmorin) ? 1 : 0;
    });
}

// ---- Frame grid and sizes ---------------------------------------------------------------------

double velmorinSourceQuantizePosition(Velmorin velmorin, VelmorinSource source, double positionSec, long *frame)
{
    if (velmorin == nullptr || source == nullptr) return -1.0;
    const VelmorinConfig e = velmorin::api::configOf(velmorin);
    const double fs = e.samplingFrequency;
    // Position and shift are both rounded to whole samples before dividing. At 48000 Hz and 5 ms,
    // 0.0123 s is sample 590 and the step is 240, which gives 2.46 and so frame 2, at 0.01 s.
    const double sample = qvRound(positionSec * fs);
    const double step = qvRound(e.f0FrameShift / 1000.0 * fs);
    // Written as a negated comparison so that a step that is not a number is refused along with
    // zero. It also keeps the division below from dividing by zero.
    if (!(step > 0.0)) {
        qvWarning("velmorinSourceQuantizePosition: a frame shift of %g ms is below half a sample\n", e.f0FrameShift);
        return -1.0;
    }
    // A position that is not a number, or nearest to a frame before the
    // first, has no frame.
    const double quantized = qvRound(sample / step);
    // At 48000 Hz and 5 ms a position of -0.001 s is still nearest to frame 0 and passes, while
    // -0.01 s comes to -2 and is refused.
    if (!(quantized >= 0.0)) {
        qvWarning("velmorinSourceQuantizePosition: position %g s has no frame\n", positionSec);
        return -1.0;
    }
    // Nor has one whose number a long cannot hold: 2^63, the double the
    // largest long rounds to, and beyond.
    if (!(quantized < static_cast<double>(std::numeric_limits<long>::max()))) {
        qvWarning("velmorinSourceQuantizePosition: position %g s is beyond the last frame a long can number\n",
                  positionSec);
        return -1.0;
    }
    const auto index = static_cast<long>(quantized);
    if (frame != nullptr) *frame = index;
    return static_cast<double>(index) * step / fs;
}

double velmorinSourceGetFramePosition(Velmorin velmorin, VelmorinSource source, long frame)
{
    if (velmorin == nullptr || source == nullptr) return -1.0;
    // Uses the exact shift, where the quantizer uses whole samples, so the two can differ
    // slightly. At 22050 Hz and 5 ms the step is 110 samples: frame 100 is at 0.5 s here and at
    // about 0.4989 s there.
    return velmorin::api::configOf(velmorin).f0FrameShift / 1000.0 * static_cast<double>(frame);
}

vzBool velmorinSourceIsFixedFrameShift(VelmorinSource source)
{
    return source != nullptr ? 1 : 0;
}

long velmorinSourceGetF0NumFrames(VelmorinSource source)
{
    return source != nullptr && source->f0() != nullptr ? source->frames() : -1;
}

long velmorinSourceGetAperiodicityNumFrames(VelmorinSource source)
{
    return source != nullptr && source->ap != nullptr ? source->ap->row : -1;
}

long velmorinSourceGetAperiodicityFrequencyLength(VelmorinSource source)
{
    // The width follows from the method: 2 for the sigmoid form, otherwise a number of frequency
    // bins. Buffers for the row accessors should be sized by this and not by the FFT length.
    return source != nullptr && source->ap != nullptr ? source->ap->col : -1;
}

// ---- Values ------------------------------------------------------------------------------------

namespace {

bool within(qvDVector v, long frame)
{
    return v != nullptr && frame >= 0 && frame < v->length;
}

// The F0 vector when the arguments are there and the frame is one of it.
qvDVector f0At(Velmorin velmorin, VelmorinSource source, long frame)
{
    if (velmorin == nullptr || source == nullptr || !within(source->f0(), frame)) return nullptr;
    return source->f0();
}

// Points into the matrix itself, so the row is valid only until the aperiodicity is computed anew,
// created or cleared.
double *apRow(Velmorin velmorin, VelmorinSource source, long frame)
{
    if (velmorin == nullptr || source == nullptr || source->ap == nullptr || frame < 0 || frame >= source->ap->row) {
        return nullptr;
    }
    return source->ap->data[frame];
}

// Candidate `candidate` of the frame's set, or null.
double *candidateAt(Velmorin velmorin, VelmorinSource source, long frame, long candidate)
{
    // The frame has to lie within both the F0 and the candidate sequence, since the sequence may
    // be absent, with a count of 0. f0At has already ruled out a negative frame.
    if (f0At(velmorin, source, frame) == nullptr || frame >= source->f0CandidatesSeq.count()) return nullptr;
    if (candidate < 0 || candidate >= source->numF0Candidates) return nullptr;
    const qvDVector values = velmorin::api::f0Member(source->f0CandidatesSeq.get()[frame], 0);
    return within(values, candidate) ? values->data + candidate : nullptr;
}

} // namespace

vzBool velmorinSourceGetF0(Velmorin velmorin, VelmorinSource source, long frame, double *value)
{
    const qvDVector f0 = f0At(velmorin, source, frame);
    if (f0 == nullptr || value == nullptr) return 0;
    *value = f0->data[frame];
    return 1;
}

vzBool velmorinSourceSetF0(Velmorin velmorin, VelmorinSource source, long frame, double value)
{
    const qvDVector f0 = f0At(velmorin, source, frame);
    if (f0 == nullptr || !velmorin::api::usableF0(value)) return 0;
    f0->data[frame] = value;
    // The three vectors are kept in step: 220 goes into both F0 vectors and marks the frame voiced
    // with 1, while 0 goes into both and marks it 0.
    if (within(source->unvoicedF0(), frame)) source->unvoicedF0()->data[frame] = value;
    if (within(source->vuv.get(), frame)) source->vuv->data[frame] = value > 0.0 ? 1.0 : 0.0;
    return 1;
}

vzBool velmorinSourceSetUnvoiced(Velmorin velmorin, VelmorinSource source, long frame)
{
    const qvDVector f0 = f0At(velmorin, source, frame);
    if (f0 == nullptr) return 0;
    // Unlike setting the F0 to 0, this leaves the unvoiced F0 alone, so the pitch estimated for
    // the frame can still be read there.
    f0->data[frame] = 0.0;
    if (within(source->vuv.get(), frame)) source->vuv->data[frame] = 0.0;
    return 1;
}

vzBool velmorinSourceGetUnvoicedF0(Velmorin velmorin, VelmorinSource source, long frame, double *value)
{
    if (velmorin == nullptr || source == nullptr || value == nullptr || !within(source->unvoicedF0(), frame)) return 0;
    *value = source->unvoicedF0()->data[frame];
    return 1;
}

vzBool velmorinSourceSetUnvoicedF0(Velmorin velmorin, VelmorinSource source, long frame, double value)
{
    if (velmorin == nullptr || source == nullptr || !within(source->unvoicedF0(), frame) ||
        !velmorin::api::usableF0(value)) {
        return 0;
    }
    source->unvoicedF0()->data[frame] = value;
    return 1;
}

vzBool velmorinSourceGetAperiodicity(Velmorin velmorin, VelmorinSource source, long frame, double *aperiodicityBuffer,
                                     long aperiodicityBufferLength)
{
    const double *row = apRow(velmorin, source, frame);
    if (row == nullptr || aperiodicityBuffer == nullptr) return 0;
    // Copies as much as both sides hold. A buffer of 4000 for 1025 columns receives 1025 values
    // and the rest of it is untouched, while a negative length copies nothing and still returns 1.
    std::copy_n(row, std::clamp(aperiodicityBufferLength, 0L, source->ap->col), aperiodicityBuffer);
    return 1;
}

vzBool velmorinSourceSetAperiodicity(Velmorin velmorin, VelmorinSource source, long frame, double *aperiodicityBuffer,
                                     long aperiodicityBufferLength)
{
    double *row = apRow(velmorin, source, frame);
    if (row == nullptr || aperiodicityBuffer == nullptr) return 0;
    const long count = std::clamp(aperiodicityBufferLength, 0L, source->ap->col);
    // Checked over the values that will be copied and before any is written, so a refusal leaves
    // the row whole. Columns beyond a short buffer keep their old values.
    if (!velmorin::finiteValues(aperiodicityBuffer, count)) return 0;
    std::copy_n(aperiodicityBuffer, count, row);
    return 1;
}

double *velmorinSourceGetAperiodicityPointer(Velmorin velmorin, VelmorinSource source, long frame)
{
    return apRow(velmorin, source, frame);
}

vzBool velmorinSourceGetF0Candidate(Velmorin velmorin, VelmorinSource source, long frame, long candidate, double *value)
{
    const double *at = candidateAt(velmorin, source, frame, candidate);
    if (at == nullptr || value == nullptr) return 0;
    *value = *at;
    return 1;
}

vzBool velmorinSourceSetF0Candidate(Velmorin velmorin, VelmorinSource source, long frame, long candidate, double value)
{
    // Changes the candidate alone. The chosen F0 and the voicing are not worked out again from it.
    double *at = candidateAt(velmorin, source, frame, candidate);
    if (at == nullptr || !velmorin::api::usableF0(value)) return 0;
    *at = value;
    return 1;
}

// ---- Empty parts -----------------------------------------------------------------------------------

namespace {

constexpr double doubleBytes = sizeof(double);
// What a vector's record and a set's entry take beside the elements.
constexpr double vectorRecordBytes = 64.0;

// The vectors of F0 information (and voicing) that an empty F0 has.
long emptyF0Vectors(VelmorinSource source)
{
    // Has to agree with makeEmptyF0: three members and the voicing make 4, or two members without
    // voicing make 2. The memory check goes by this number.
    return velmorinSourceIsUnvoicedF0Supported(source) ? 4 : 2;
}

// The columns of an aperiodicity of the record's engine.
long aperiodicityWidth(const VelmorinConfig &e, VelmorinSource source)
{
    // Gives the layout that empty aperiodicities are made in. The last two cases start from the
    // exponent of an FFT length: an exponent of 10 means 1024 points and so 513 columns.
    const unsigned long engineId = engineOf(source);
    if (engineId > VZ_ENGINE_GEN8X) return source->config.kolvex.sigmoidAperiodicity == 1 ? 2 : e.FFTLength / 2 + 1;
    if (engineId == VZ_ENGINE_GEN8X) {
        return (1L << tbGetKolvexFFTPow2Gen9(50.0, 2.0, e.samplingFrequency, 0, internalOf(VZ_ENGINE_GEN8X))) / 2 + 1;
    }
    return (1L << velmorin::api::firstGenerationAperiodicityOrder(engineId, e.samplingFrequency)) / 2 + 1;
}

double emptyF0Bytes(VelmorinSource source, long nframes)
{
    // Multiplied as doubles, because a huge frame count times the element size could overflow a
    // long and then seem to fit. For 1000 frames and four vectors this is 32000 bytes.
    return static_cast<double>(nframes) * static_cast<double>(emptyF0Vectors(source)) * doubleBytes;
}

double emptyAperiodicityBytes(const VelmorinConfig &e, VelmorinSource source, long nframes)
{
    return static_cast<double>(nframes) * static_cast<double>(aperiodicityWidth(e, source)) * doubleBytes;
}

// Made whole before the record changes, so that running out of memory
// leaves the record as it was.
void makeEmptyF0(const VelmorinConfig &e, VelmorinSource source, long nframes)
{
    const bool unvoiced = velmorinSourceIsUnvoicedF0Supported(source) != 0;
    OwnedVectors info(xdvsalloc(3));
    for (long i = 0; i < (unvoiced ? 3 : 2); i++) info->vector[i] = velmorin::zeros(nframes);
    OwnedVector vuv(unvoiced ? velmorin::zeros(nframes) : nullptr);
    // The allocations are done by now, and what follows just frees and moves. The old candidates
    // go because they belonged to the old frames, while an existing aperiodicity is left in place.
    source->f0CandidatesSeq.reset();
    source->numF0Candidates = 0;
    source->f0info = std::move(info);
    source->vuv = std::move(vuv);
    source->f0FrameShift = e.f0FrameShift;
}

void makeEmptyAperiodicity(const VelmorinConfig &e, VelmorinSource source, long nframes)
{
    // The new matrix is made before reset frees the old one. The number of rows is the caller's
    // and is not compared with the F0 frames here.
    source->ap.reset(velmorin::api::zeroMatrix(nframes, aperiodicityWidth(e, source)));
    source->apFrameShift = e.f0FrameShift;
}

} // namespace

vzBool velmorinSourceCreateF0(Velmorin velmorin, VelmorinSource source, long nframes)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (velmorin == nullptr || source == nullptr || nframes < 1 ||
            !qv::fitsInMemory(emptyF0Bytes(source, nframes))) {
            return 0;
        }
        makeEmptyF0(velmorin::api::configOf(velmorin), source, nframes);
        return 1;
    });
}

vzBool velmorinSourceCreateAperiodicity(Velmorin velmorin, VelmorinSource source, long nframes)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (velmorin == nullptr || source == nullptr || nframes < 1) return 0;
        const VelmorinConfig e = velmorin::api::configOf(velmorin);
        if (!qv::fitsInMemory(emptyAperiodicityBytes(e, source, nframes))) return 0;
        makeEmptyAperiodicity(e, source, nframes);
        return 1;
    });
}

vzBool velmorinSourceCreate(Velmorin velmorin, VelmorinSource source, long nframes)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (velmorin == nullptr || source == nullptr || nframes < 1) return 0;
        const VelmorinConfig e = velmorin::api::configOf(velmorin);
        // Both parts are checked as one sum before either is made. Each might fit alone while the
        // two together do not.
        if (!qv::fitsInMemory(emptyF0Bytes(source, nframes) + emptyAperiodicityBytes(e, source, nframes))) {
            return 0;
        }
        makeEmptyF0(e, source, nframes);
        makeEmptyAperiodicity(e, source, nframes);
        return 1;
    });
}

vzBool velmorinSourceCreateF0Candidates(Velmorin velmorin, VelmorinSource source, long ncandidates)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        // The candidates are laid out along the F0 frames, so an F0 must have been computed or
        // created first.
        if (velmorin == nullptr || source == nullptr || ncandidates < 1 || source->frames() < 1) return 0;
        const long frames = source->frames();
        const long members = engineOf(source) > VZ_ENGINE_GEN8X ? 3 : 2;
        // The records are counted too, because with few candidates they outweigh the values. For
        // 1000 frames, three members and five candidates it is 1000 * 3 * (40 + 64), or 312000
        // bytes.
        const double bytes = static_cast<double>(frames) * static_cast<double>(members) *
                             (static_cast<double>(ncandidates) * doubleBytes + vectorRecordBytes);
        if (!qv::fitsInMemory(bytes)) return 0;
        auto *sets = static_cast<qvDVectors *>(xqvMallocArray(static_cast<size_t>(frames), sizeof(qvDVectors)));
        // The array comes without defined contents. Null entries let the owner below tell sets
        // that were never made from real ones if an allocation fails midway.
        std::fill_n(sets, frames, nullptr);
        // Owned while it is filled: running out of memory frees what was made.
        velmorin::api::CandidateSeq made(sets, frames);
        for (long i = 0; i < frames; i++) {
            sets[i] = xdvsalloc(members);
            for (long j = 0; j < members; j++) sets[i]->vector[j] = velmorin::zeros(ncandidates);
        }
        source->f0CandidatesSeq.reset(made.release(), frames);
        source->numF0Candidates = ncandidates;
        return 1;
    });
}

// ---- Capabilities and times ---------------------------------------------------------------------------

vzBool velmorinSourceIsPeriodicityLevelSupported(VelmorinSource source)
{
    // Answered from the engine, not from the data, so it can be 1 before anything has been
    // computed. The same holds for the two questions below.
    return source != nullptr && velmorin::api::secondGeneration(engineOf(source)) ? 1 : 0;
}

vzBool velmorinSourceIsUnvoicedF0Supported(VelmorinSource source)
{
    // Follows the conditions for tracking: an engine after Gen8x and more than one candidate. The
    // engine is tested first, because the first generation uses another member of the union and
    // has no such candidate count.
    return source != nullptr && engineOf(source) > VZ_ENGINE_GEN8X && source->config.kolvex.numberOfF0Candidates > 1
               ? 1
               : 0;
}

vzBool velmorinSourceIsF0CandidatesSupported(VelmorinSource source)
{
    // Gen8x counts here but not for the unvoiced F0. With several candidates it keeps the sets but
    // is not tracked.
    return source != nullptr && velmorin::api::secondGeneration(engineOf(source)) &&
                   source->config.kolvex.numberOfF0Candidates > 1
               ? 1
               : 0;
}

double velmorinSourceGetF0ComputeTime(VelmorinSource source)
{
    // The time is stored before the result is checked for finite values, so it can be above zero
    // although the F0 was discarded.
    return source != nullptr ? source->f0ComputeTime : 0.0;
}

double velmorinSourceGetAperiodicityComputeTime(VelmorinSource source)
{
    return source != nullptr ? source->apComputeTime : 0.0;
}

long velmorinSourceGetTotalChannelsInF0Compute(VelmorinSource source)
{
    return source != nullptr ? source->totalChannelsInF0Compute : 0;
}
