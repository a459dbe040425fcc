// The spectrogram record: configuration per engine generation, the
// computation core shared with the jobs, and the frame accessors.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/qvBase.h"
#include "velmorin/core/velmorinFiniteResult.h"
#include "velmorin/spectrogram/velmorinSpectrogramSettings.h"
#include "velmorin/velmorinBody.h"
#include "velmorinLib/velmorinPrivate.h"

namespace {

// Makes, fills and reads spectrogram records, whose matrix n2sgram holds one row a frame and half
// the FFT length plus one columns. A record takes its configuration through a reset, which checks
// it first; the engine id in it then decides between the first- and second-generation analysis. A
// computation needs a source that already holds an F0 and leaves n2sgram null when it fails, so
// the matrix itself tells whether there is a result. A reset, a computation and a create each free
// the earlier matrix, and row pointers handed out before are dead from then on.
const char *const apiName = "velmorinSpecgram";

// The analysis defaults are looked up by internal version number (Gen8x is 8), not by the API's
// engine id, hence the conversion.
velmorin::SpectrogramSettings defaultsOf(unsigned long engineVersionId)
{
    return velmorin::spectrogram::defaultsFor(velmorinConvertEngineVersionToInternal(engineVersionId));
}

// Fills the first-generation layout of the union without checking the id: both callers have
// already established the generation.
void firstGenerationDefaults(VelmorinSpecgramConfig *config, unsigned long versionId, unsigned long engineVersionId)
{
    config->lx2.versionId = versionId;
    config->lx2.engineVersionId = engineVersionId;
    config->lx2.fastFlag = 0;
    config->lx2.eta = 1.4;
    config->lx2.pc = 0.6;
    config->lx2.mag = 0.2;
}

} // namespace

// Clears through the row pointers, so nothing is assumed about rows lying next to one another. The
// caller owns the matrix and must have checked the size, as velmorinSpecgramCreate does.
qvDMatrix velmorin::api::zeroMatrix(long rows, long cols)
{
    qvDMatrix m = xdmalloc(rows, cols);
    for (long i = 0; i < rows; i++) std::fill_n(m->data[i], cols, 0.0);
    return m;
}

vzBool _velmorinSpecgramInitConfig(VelmorinSpecgramConfig *config, unsigned long versionId,
                                   unsigned long engineVersionId)
{
    // Refused before the first write, so the caller's configuration is as it was.
    if (config == nullptr || versionId != VZ_CONFIG_VERSION_ID || !velmorin::api::knownEngine(engineVersionId)) {
        return 0;
    }
    if (!velmorin::api::secondGeneration(engineVersionId)) {
        firstGenerationDefaults(config, versionId, engineVersionId);
        return 1;
    }
    VelmorinSpecgramConfigKolvex &k = config->kolvex;
    // A Gen8x configuration leaves three fields unwritten; its user must not read them before a
    // reset has completed them.
    const bool later = engineVersionId > VZ_ENGINE_GEN8X;
    k.versionId = versionId;
    k.engineVersionId = engineVersionId;
    const velmorin::SpectrogramSettings d = defaultsOf(engineVersionId);
    k.compensationCoefficient = d.compensationCoefficient;
    k.correctionForBlackman = d.correctionForBlackman;
    k.dcRemoval = d.dcRemoval;
    // For Gen8x the reset supplies the other three.
    if (later) {
        k.exponentControl = d.exponentControl;
        k.kevraniSmoothing = d.kevraniSmoothing;
        k.kevraniSmoothingCoefficient = d.kevraniCoefficient;
    }
    // For Gen8x the unwritten fields of k hold whatever the caller's memory held, so the defaults
    // in d are printed in their place.
    qvDebug(10, apiName,
            "compensationCoefficient = %f, exponentControl = %f, correctionForBlackman = %f, dcRemoval = %d, "
            "kevraniSmoothing = %d\n",
            k.compensationCoefficient, later ? k.exponentControl : d.exponentControl, k.correctionForBlackman,
            k.dcRemoval, later ? k.kevraniSmoothing : d.kevraniSmoothing);
    return 1;
}

namespace {

// The configuration a reset applies: the caller's, completed for Gen8x, or
// the defaults of the engine's default engine id.
VelmorinSpecgramConfig appliedConfig(VelmorinSpecgram specgram, const VelmorinSpecgramConfig *config)
{
    VelmorinSpecgramConfig c;
    if (config != nullptr) {
        // Copies the whole union whichever layout was filled, so config must point to a full union
        // and not to one smaller layout.
        std::memcpy(&c, config, sizeof c);
        if (c.generic.engineVersionId == VZ_ENGINE_GEN8X) {
            // Gen8x configurations carry only the first three values.
            const velmorin::SpectrogramSettings gen8 = velmorin::spectrogram::defaultsFor(8);
            // These replace whatever the caller's three fields hold, set or not.
            c.kolvex.exponentControl = gen8.exponentControl;
            c.kolvex.kevraniSmoothing = gen8.kevraniSmoothing;
            c.kolvex.kevraniSmoothingCoefficient = gen8.kevraniCoefficient;
        }
    } else {
        const unsigned long engineId = velmorin::api::configOf(specgram->velmorin).defaultEngineVersionId;
        if (velmorin::api::secondGeneration(engineId)) {
            // The values are those of VZ_ENGINE_EXP4TEST whichever second-generation id the engine
            // defaults to; only the id is exchanged afterwards. The reset then takes lowerF0Limit
            // by that exchanged id.
            _velmorinSpecgramInitConfig(&c, VZ_CONFIG_VERSION_ID, VZ_ENGINE_EXP4TEST);
        } else {
            firstGenerationDefaults(&c, VZ_CONFIG_VERSION_ID, engineId);
        }
        c.generic.engineVersionId = engineId;
    }
    return c;
}

} // namespace

// The new configuration is completed and checked on a copy, so a refused one leaves the record
// with its old matrix and settings. The state and the last compute time are not touched by a
// successful reset.
vzBool _velmorinSpecgramReset(VelmorinSpecgram specgram, VelmorinSpecgramConfig *config)
{
    if (specgram == nullptr) return 0;
    const VelmorinSpecgramConfig c = appliedConfig(specgram, config);
    if (!velmorin::api::usableSpecgramConfig(c)) return 0;
    specgram->n2sgram.reset();
    if (velmorin::api::secondGeneration(c.generic.engineVersionId)) {
        // Only the second-generation paths read this limit, so a first-generation reset leaves the
        // old value standing.
        specgram->lowerF0Limit = defaultsOf(c.generic.engineVersionId).lowerF0Limit;
    }
    specgram->config = c;
    specgram->bits = 64;
    specgram->weight = 1.0;
    return 1;
}

VelmorinSpecgram _velmorinSpecgramInitialize(Velmorin velmorin, VelmorinSpecgramConfig *config)
{
    return velmorin::api::atDoor<VelmorinSpecgram>(nullptr, [&]() -> VelmorinSpecgram {
        if (velmorin == nullptr) return nullptr;
        auto specgram = std::make_unique<_VelmorinSpecgram>();
        // Must come before the reset, which asks this engine for its default engine id when config
        // is null.
        specgram->velmorin = velmorin;
        // On a refused configuration the unique_ptr still owns the record and frees it; release
        // hands it over only after success.
        if (!_velmorinSpecgramReset(specgram.get(), config)) return nullptr;
        return specgram.release();
    });
}

// Needs a source with an F0; the callers check that and the sizes. On failure it returns false
// with the state left at computing and no DONE callback, so a START is not always followed by a
// DONE.
bool velmorin::api::computeSpecgram(const EngineView &view, VelmorinSource source, VelmorinSpecgram specgram,
                                    qvVelmorinCallbackFunc callback, void *userData)
{
    specgram->state = VZ_STATE_SPECGRAM_COMPUTING;
    if (callback != nullptr) callback(static_cast<int>(VZ_CALLBACK_SPECGRAM_START), specgram, userData);
    // Freed before the analysis, so that old and new matrix need not fit in memory together and a
    // failure cannot leave the old result looking like the new one.
    specgram->n2sgram.reset();
    const double start = velmorinGetStartTime();
    const VelmorinSpecgramConfig &c = specgram->config;
    const unsigned long engineId = c.generic.engineVersionId;
    const VelmorinConfig &e = view.config;
    qvDebug(10, apiName, "engineVersionId = %ld, frameShift = %f, f0FrameShift = %f\n", static_cast<long>(engineId),
            e.frameShift, e.f0FrameShift);
    if (!secondGeneration(engineId)) {
        // The F0 goes with the shift of its own track, which may differ from the engine's present
        // f0FrameShift.
        specgram->n2sgram.reset(
            firstGenerationSpecgram(view, c.lx2, source->f0(), source->f0FrameShift, callback, userData));
    } else {
        const VelmorinSpecgramConfigKolvex &k = c.kolvex;
        qvDebug(10, apiName, "compensationCoefficient = %f, correctionForBlackman = %f, dcRemoval = %d\n",
                k.compensationCoefficient, k.correctionForBlackman, k.dcRemoval);
        const long internalId = velmorinConvertEngineVersionToInternal(engineId);
        // Starts from the defaults of this engine version; settings the record does not overwrite
        // below keep them.
        velmorin::SpectrogramAnalysis analysis{.spectrum = velmorin::spectrogram::defaultsFor(internalId),
                                               .versionId = internalId,
                                               .shiftm = e.frameShift,
                                               .fs = e.samplingFrequency,
                                               .fftl = e.FFTLength,
                                               .fftPlugin = view.fftplugin,
                                               .vectorPlugin = view.vecplugin,
                                               .f0ShiftMs = source->f0FrameShift};
        velmorin::SpectrogramSettings &a = analysis.spectrum;
        // The same limit that spectrogramFFTLength uses to size a matrix made by hand.
        a.lowerF0Limit = specgram->lowerF0Limit;
        a.compensationCoefficient = k.compensationCoefficient;
        a.kevraniCoefficient = k.kevraniSmoothingCoefficient;
        a.exponentControl = k.exponentControl;
        a.correctionForBlackman = k.correctionForBlackman;
        a.dcRemoval = k.dcRemoval;
        a.windowNormalization = QV_TRUE;
        a.kevraniSmoothing = k.kevraniSmoothing;
        specgram->n2sgram.reset(
            velmorin::spectrogram::analyse(view.wave.get(), source->f0(), analysis, callback, userData));
    }
    specgram->computeTime = velmorinGetElapsedTime(start);
    // One value that is not finite condemns the whole matrix, which then counts as a failed
    // analysis.
    if (specgram->n2sgram != nullptr && !velmorin::finiteResult(specgram->n2sgram.get(), "spectrogram")) {
        specgram->n2sgram.reset();
    }
    if (specgram->n2sgram == nullptr) return false;
    // Kept with the matrix because the engine's shift can change later; the synthesis compares the
    // two.
    specgram->frameShift = e.frameShift;
    // The engine's FFT length always covers the spectrogram.
    raiseFFTLength(view.engine, 2 * specgram->n2sgram->col - 2);
    // Set before the callback, so that a DONE callback finds the record in its final state.
    specgram->state = VZ_STATE_SPECGRAM_COMPUTED;
    if (callback != nullptr) callback(static_cast<int>(VZ_CALLBACK_SPECGRAM_DONE), specgram, userData);
    return true;
}

vzBool velmorinSpecgramCompute(Velmorin velmorin, VelmorinSource source, VelmorinSpecgram specgram, double *wave,
                               long waveLength)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (velmorin == nullptr || source == nullptr || specgram == nullptr || source->f0() == nullptr) return 0;
        velmorin::api::EngineView view;
        // Lets viewForCall test the sizes against this record before anything in it changes.
        const auto fits = [specgram](const velmorin::api::EngineView &v) {
            return fitsSpecgram(v, specgram);
        };
        if (!velmorin::api::viewForCall(velmorin, wave, waveLength, &view, fits)) return 0;
        velmorin::api::computeSpecgram(view, source, specgram, velmorin::api::qvVelmorinPrivateCallback, velmorin);
        // The core's return value can be ignored: it is false exactly when the matrix is null.
        if (specgram->n2sgram == nullptr) {
            qvWarning("velmorin body failed\n");
            return 0;
        }
        qvDebug(10, apiName, "n2sgram->row = %ld, n2sgram->col = %ld\n", specgram->n2sgram->row, specgram->n2sgram->col);
        qvDebug(10, apiName, "velmorin body done\n");
        return 1;
    });
}

vzState velmorinSpecgramGetState(VelmorinSpecgram specgram)
{
    return specgram != nullptr ? specgram->state.load() : VZ_STATE_UNKNOWN;
}

double velmorinSpecgramGetComputeTime(VelmorinSpecgram specgram)
{
    return specgram != nullptr ? specgram->computeTime : 0.0;
}

vzBool velmorinSpecgramDestroy(VelmorinSpecgram specgram)
{
    return velmorin::api::destroyRecord(specgram);
}

// ---- Frames -----------------------------------------------------------------------------

long velmorin::api::spectrogramFFTLength(const VelmorinConfig &e, VelmorinSpecgram specgram)
{
    const unsigned long engineId = specgram->config.generic.engineVersionId;
    if (!secondGeneration(engineId)) {
        // Milliseconds times Hz over 1000 gives samples: 40 ms at 16000 Hz is 640. The order found
        // next is an exponent, so an order of 10 means a length of 1024.
        const long frame = static_cast<long>(qvRound(e.frameLength * e.samplingFrequency / 1000.0));
        return 1L << velmorinGetMinFFTOrder(frame, e.FFTLength);
    }
    return tbGetKolvexFFTLength(specgram->lowerF0Limit, specgram->config.kolvex.correctionForBlackman,
                                e.samplingFrequency, e.FFTLength, velmorinConvertEngineVersionToInternal(engineId));
}

vzBool velmorinSpecgramCreate(Velmorin velmorin, VelmorinSpecgram specgram, long nframes)
{
    // Replaces the matrix by zeros to fill by hand, with the width the record's configuration
    // calls for. The state stays as it was.
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (velmorin == nullptr || specgram == nullptr || nframes <= 0) return 0;
        const VelmorinConfig e = velmorin::api::configOf(velmorin);
        const long fftLength = velmorin::api::spectrogramFFTLength(e, specgram);
        // Both ends of the axis count: a length of 1024 gives 513 bins, and computeSpecgram goes
        // back from columns to length by 2 * 513 - 2 = 1024.
        const long bins = fftLength / 2 + 1;
        // The size is multiplied in double because the product of two longs could overflow. The
        // test precedes the replacement, so a refusal keeps the old matrix.
        if (fftLength < 2 || fftLength > velmorin::api::longestFFT ||
            !qv::fitsInMemory(static_cast<double>(nframes) * static_cast<double>(bins) * sizeof(double))) {
            return 0;
        }
        specgram->n2sgram.reset(velmorin::api::zeroMatrix(nframes, bins));
        specgram->frameShift = e.frameShift;
        return 1;
    });
}

long velmorinSpecgramGetNumFrames(VelmorinSpecgram specgram)
{
    // -1 stands for a null record as well as for one without a matrix.
    return specgram != nullptr && specgram->n2sgram != nullptr ? specgram->n2sgram->row : -1;
}

long velmorinSpecgramGetFrequencyLength(VelmorinSpecgram specgram)
{
    return specgram != nullptr && specgram->n2sgram != nullptr ? specgram->n2sgram->col : -1;
}

double *velmorinSpecgramGetPointer(Velmorin, VelmorinSpecgram specgram, long frame)
{
    // With 100 rows, frames 0 to 99 pass. The pointer leads into the record's own matrix, so
    // writing through it changes the spectrogram.
    if (specgram == nullptr || specgram->n2sgram == nullptr || frame < 0 || frame >= specgram->n2sgram->row) {
        return nullptr;
    }
    return specgram->n2sgram->data[frame];
}
