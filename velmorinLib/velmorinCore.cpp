// The engine object: configuration, engine ids, samples and their views,
// callbacks, FFT and vector engine selection, and the clock.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "base/qvAudioIo.h"
#include "base/qvBase.h"
#include "base/qvPlugin.h"
#include "base/qvThread.h"
#include "matrix/maudio.h"
#include "platform/clock.h"
#include "signal/fftPlugin.h"
#include "vector/vplugin.h"
#include "velmorin/core/velmorinInputWave.h"
#include "velmorin/core/velmorinLevelWarning.h"
#include "velmorin/core/velmorinSamples.h"
#include "velmorin/core/velmorinShownValue.h"
#include "velmorin/velmorinHalvo.h"
#include "velmorinLib/velmorinPrivate.h"

using velmorin::api::SharedWave;

namespace {

const char *const apiName = "velmorin";

// The two names are both accepted when an engine is looked up by string, apiId is the id that
// configurations carry, and internalId is what velmorinConvertEngineVersionToInternal hands to the
// engines' own code.
struct EngineRow {
    const char *shortName;
    const char *longName;
    unsigned long apiId;
    long internalId;
};

// In table order; the conversion walks it backwards.
constexpr EngineRow engineRows[] = {
    {"Lx1_r", "1.8.0 (Lx1_r)", VZ_ENGINE_LX1_R, 3000},
    {"Lx2_b", "2.0.2 (Lx2_b)", VZ_ENGINE_LX2_B, 4005},
    {"Gen8x", "3.0.1 (Kolvex-VELMORIN Gen8x)", VZ_ENGINE_GEN8X, 8},
    {"Gen9x", "3.1.0 (Kolvex-VELMORIN Gen9x)", VZ_ENGINE_GEN9X, 9},
    {"Exp2Test", "3.2.0 (Kolvex-VELMORIN Exp2Test)", VZ_ENGINE_EXP2TEST, 1002},
    {"Exp4Test", "3.3.0 (Kolvex-VELMORIN Exp4Test)", VZ_ENGINE_EXP4TEST, 1004},
};

// The audio reader's and writer's codes and the callback types they become.
constexpr struct {
    // Compared for equality, not as a bit set: a code of 3 would match no row, although 1 and 2
    // both have one.
    unsigned long code;
    vzCallbackType type;
} audioCodes[] = {{1, VZ_CALLBACK_READ_START},  {2, VZ_CALLBACK_READ_PROGRESS},   {4, VZ_CALLBACK_READ_DONE},
                  {8, VZ_CALLBACK_WRITE_START}, {16, VZ_CALLBACK_WRITE_PROGRESS}, {32, VZ_CALLBACK_WRITE_DONE}};

// Fills the list once and keeps it in the engine, because indexes into it are stored and later
// used to load and name plug-ins. Both callers hold the engine's lock.
void buildFFTEngineList(Velmorin v)
{
    if (v->FFTEngineList != nullptr) return;
    v->numFFTEngine = velmorinGetNumFFTEngine();
    v->FFTEngineList = xvelmorinGetFFTPluginList();
}

// Used while the engine is being made, before any other thread can know it, so it takes no lock. A
// null or empty name means entry 0 of the list.
bool selectVectorEngine(Velmorin v, const char *name)
{
    if (v->vectorEngineList == nullptr) {
        v->numVectorEngine = velmorinGetNumVectorEngine();
        v->vectorEngineList = xvelmorinGetVectorPluginList();
    }
    const int index = velmorinFindString(v->vectorEngineList, v->numVectorEngine, name);
    if (index < 0) {
        qvDebug(50, apiName, "velmorinFindString failed\n");
        return false;
    }
    // The plug-in of this index is already loaded, since a failed load below resets the index.
    if (index == v->currentVectorEngineIndex) return true;
    v->currentVectorEngineIndex = index;
    qvFreeVectorPlugin(v->vecplugin);
    v->vecplugin = qvLoadVectorPlugin(v->vectorEngineList[index]);
    if (v->vecplugin != nullptr) return true;
    qvDebug(50, apiName, "qvLoadVectorPlugin failed\n");
    // No list index is -1, so a later call with the same name tries the load again instead of
    // taking the early return above.
    v->currentVectorEngineIndex = -1;
    return false;
}

// Whether a plug-in name given for reading names an input plug-in (none
// given: the file's type chooses).
bool inputPluginNamed(const char *name)
{
    if (name == nullptr || name[0] == '\0') return true;
    // The plug-in is loaded only to ask for its kind and is freed at once; the read itself gets
    // the name, not this handle.
    qvPlugin plugin = qvLoadPlugin(name);
    const bool input = plugin != nullptr && (qvIsInputPlugin(plugin) || qvIsRwPlugin(plugin));
    if (plugin != nullptr) qvFreePlugin(plugin);
    return input;
}

// Binds the samples to the engine's vector plug-in when it has one.
void bindToVectorEngine(Velmorin v, qvDVector wave)
{
    // Changes the vector itself, which views may share, so viewOf calls it on the engine's samples
    // under the lock.
    if (v->vecplugin != nullptr && wave->plugin != v->vecplugin) dvsetplugin(wave, v->vecplugin);
}

} // namespace

// ---- Shared pieces --------------------------------------------------------------

velmorin::api::Mutex::Mutex() : mutex_(qvCreateMutex(nullptr)) {}
velmorin::api::Mutex::~Mutex()
{
    qvDestroyMutex(mutex_);
}
// The lower-case lock and unlock are what std::lock_guard calls, so the class works with it
// directly.
void velmorin::api::Mutex::lock()
{
    qvLockMutex(mutex_);
}
void velmorin::api::Mutex::unlock()
{
    qvUnlockMutex(mutex_);
}

// Takes ownership: the samples are freed when the last engine or view holding them lets go, so the
// engine can change its wave while a computation still reads the old one. Should making the shared
// pointer fail, the deleter still runs on the samples.
SharedWave velmorin::api::ownedWave(qvDVector samples)
{
    return SharedWave(samples, [](qvDVector x) { xdvfree(x); });
}

// A vector of length 0 stands for "no samples", so that code reading the engine's wave can look at
// its length without a null test.
SharedWave velmorin::api::emptyWave()
{
    return ownedWave(xdvalloc(0));
}

// Wraps the caller's array without copying it, so the array must outlive every view that holds the
// result.
SharedWave velmorin::api::borrowedWave(double *samples, long length)
{
    return SharedWave(xdvset(samples, length), [](qvDVector x) {
        // The array stays the caller's.
        x->data = nullptr;
        x->length = 0;
        xdvfree(x);
    });
}

// Returns a copy taken under the lock, so the caller sees one consistent configuration even if
// another thread resets the engine meanwhile.
VelmorinConfig velmorin::api::configOf(Velmorin v)
{
    std::lock_guard guard(v->lock);
    return v->config;
}

// A snapshot for one computation: configuration, plug-ins, parallel flag and samples are read
// under a single lock, so the rate and the samples belong together. Later changes to the engine's
// configuration or wave do not reach a view already made.
velmorin::api::EngineView velmorin::api::viewOf(Velmorin v)
{
    std::lock_guard guard(v->lock);
    EngineView view;
    view.engine = v;
    view.config = v->config;
    view.fftplugin = v->fftplugin;
    view.vecplugin = v->vecplugin;
    // Index 0 is the internal FFT, and a plug-in that failed to load leaves the index set with a
    // null pointer; in both cases the name stays unset.
    if (v->fftplugin != nullptr && v->currentFFTEngineIndex > 0) {
        view.fftName = v->FFTEngineList[v->currentFFTEngineIndex];
    }
    view.parallel = v->parallelProcessingFlag;
    bindToVectorEngine(v, v->wave.get());
    view.wave = v->wave;
    return view;
}

// Makes the view for a direct call. A non-null array of at least one sample is analysed in place
// of the engine's samples; otherwise the stored ones are used. The view is written even when the
// answer is false, so it has a use only after a true one.
bool velmorin::api::viewForCall(Velmorin v, double *wave, long length, EngineView *view,
                                const std::function<bool(const EngineView &)> &fits)
{
    *view = viewOf(v);
    const bool borrowed = wave != nullptr && length >= 1;
    if (borrowed) {
        view->wave = borrowedWave(wave, length);
        bindToVectorEngine(v, view->wave.get());
    }
    // Asked before the copy below, so that a wave too large to compute is refused without first
    // allocating a second one of its size.
    if (!holdsSamples(*view) || !fits(*view)) return false;
    if (borrowed) {
        // The caller's array is never altered: only when it holds unusable samples is a copy made,
        // silenced and put into the view in its place.
        if (!velmorin::usableSamples(wave, length, sampleFullScale)) {
            OwnedVector copy(xdvalloc(length));
            std::copy_n(wave, length, copy->data);
            velmorin::silenceUnusableSamples(copy->data, copy->length, sampleFullScale, "the wave given");
            bindToVectorEngine(v, copy.get());
            view->wave = ownedWave(copy.release());
        }
        velmorin::level::warnOutliers(view->wave.get(), view->config.samplingFrequency);
        std::lock_guard guard(v->lock);
        // An accepted call with its own array drops the samples stored in the engine, so
        // velmorinGetAudioData answers null afterwards. A refused call has returned above and
        // leaves them in place.
        v->wave = emptyWave();
    }
    return true;
}

// Only ever raises the length: with 1024 configured, a request for 512 changes nothing and one for
// 2048 is stored. Views made earlier keep the length they copied.
void velmorin::api::raiseFFTLength(Velmorin v, long fftLength)
{
    std::lock_guard guard(v->lock);
    if (fftLength > v->config.FFTLength) v->config.FFTLength = fftLength;
}

// With no callback set, or a type outside the mask, the answer is QV_TRUE, as if the application
// had agreed. Otherwise the application's own answer goes back, unlike in the callback of the
// asynchronous jobs, which ignores it.
qvBool velmorin::api::qvVelmorinPrivateCallback(int type, void *arg, void *userData)
{
    auto *v = static_cast<Velmorin>(userData);
    if (v == nullptr || v->callbackFunc == nullptr || (static_cast<vzCallbackType>(type) & v->callbackMask) == 0) {
        return QV_TRUE;
    }
    return v->callbackFunc(v, static_cast<vzCallbackType>(type), arg, v->callbackUserData) ? QV_TRUE : QV_FALSE;
}

// Translates the audio reader's code before testing the mask, as the mask is made of callback
// types: code 4 becomes VZ_CALLBACK_READ_DONE. An unlisted code is answered with QV_TRUE and not
// passed on.
qvBool velmorin::api::qvVelmorinVectorPrivateCallback(qvDVector, unsigned long callType, intptr_t value, void *userData)
{
    auto *v = static_cast<Velmorin>(userData);
    if (v == nullptr || v->callbackFunc == nullptr) return QV_TRUE;
    qvDebug(50, apiName, "callType = %lx, callbackMask = %lx\n", callType, v->callbackMask);
    for (const auto &code : audioCodes) {
        if (code.code != callType) continue;
        if ((code.type & v->callbackMask) == 0) return QV_TRUE;
        // The number itself travels in the pointer argument; it is not the address of a number.
        return v->callbackFunc(v, code.type, reinterpret_cast<void *>(value), v->callbackUserData) ? QV_TRUE : QV_FALSE;
    }
    return QV_TRUE;
}

// ---- Configuration and engine ids --------------------------------------------------

bool velmorin::api::knownEngine(unsigned long engineVersionId)
{
    // Asks for an exact id, stricter than velmorinConvertEngineVersionToInternal, which also takes
    // ids lying between two rows.
    return std::any_of(std::begin(engineRows), std::end(engineRows),
                       [engineVersionId](const EngineRow &row) { return row.apiId == engineVersionId; });
}

// On a refusal the configuration is left untouched. The fixed values are written first, and for
// the second generation the F0 range is then replaced by the defaults of the engine chosen.
vzBool _velmorinInitConfig(VelmorinConfig *config, unsigned long versionId, unsigned long engineVersionId)
{
    if (config == nullptr || versionId != VZ_CONFIG_VERSION_ID || !velmorin::api::knownEngine(engineVersionId)) {
        return 0;
    }
    config->versionId = versionId;
    config->defaultEngineVersionId = engineVersionId;
    config->samplingFrequency = 8000.0;
    config->frameShift = 1.0;
    config->frameLength = 40.0;
    config->f0FrameShift = 1.0;
    config->f0Floor = 40.0;
    config->f0Ceil = 800.0;
    config->FFTLength = 512;
    if (velmorin::api::secondGeneration(engineVersionId)) {
        const velmorin::F0Settings defaults =
            velmorin::f0::defaultsFor(velmorinConvertEngineVersionToInternal(engineVersionId));
        config->f0Floor = defaults.f0floor;
        config->f0Ceil = defaults.f0ceil;
    }
    return 1;
}

// Finds the last row whose API id is not above the given one, so the rows must stay in rising
// order of apiId. An id between those of Gen9x and Exp2Test gives 9, the internal id of Gen9x; one
// below the first row gives 0. The internal ids themselves are not in order and cannot be compared
// this way.
long velmorinConvertEngineVersionToInternal(unsigned long engineVersionId)
{
    for (auto row = std::rbegin(engineRows); row != std::rend(engineRows); ++row) {
        if (row->apiId <= engineVersionId) return row->internalId;
    }
    return 0;
}

// Tries the short names of all rows before any long name, ignoring case: "gen9X" gives
// VZ_ENGINE_GEN9X. Null, empty and unknown names give 0.
unsigned long velmorinGetEngineVersionIdFromString(const char *string)
{
    if (string == nullptr || string[0] == '\0') return 0;
    for (const EngineRow &row : engineRows) {
        if (qvStrCaseCmp(string, row.shortName) == 0) return row.apiId;
    }
    for (const EngineRow &row : engineRows) {
        if (qvStrCaseCmp(string, row.longName) == 0) return row.apiId;
    }
    return 0;
}

// A null or empty name answers 0, the first entry, without looking at the list; a name that is not
// found answers -1. Callers must therefore test for a negative index, not for zero.
int velmorinFindString(char **list, int num, const char *string)
{
    if (string == nullptr || string[0] == '\0') return 0;
    for (int i = 0; list != nullptr && i < num; i++) {
        if (list[i] != nullptr && qvStrCaseCmp(list[i], string) == 0) return i;
    }
    return -1;
}

double velmorinGetStartTime(void)
{
    return static_cast<double>(qv::platform::milliseconds());
}

// The start is in milliseconds and the result in seconds: a start of 5000 read at 7500 gives 2.5.
double velmorinGetElapsedTime(double start)
{
    return (velmorinGetStartTime() - start) / 1000.0;
}

// ---- Lifecycle ------------------------------------------------------------------------

Velmorin _velmorinInitialize(VelmorinConfig *config)
{
    return velmorin::api::atDoor<Velmorin>(nullptr, [&]() -> Velmorin {
        if (config == nullptr || !velmorin::api::usableConfig(*config)) return nullptr;
        qvSetStdFiles(stdin, stdout, stderr);
        // Destroyed again on every way out but the last.
        std::unique_ptr<_Velmorin, vzBool (*)(Velmorin)> v(new _Velmorin, velmorinDestroy);
        v->wave = velmorin::api::emptyWave();
        v->config = *config;
        // Set here only; _velmorinReset to an engine of another generation leaves the flag as it
        // was.
        if (velmorin::api::secondGeneration(config->defaultEngineVersionId)) v->parallelProcessingFlag = QV_TRUE;
        // A null default name skips the selection, while a name that cannot be selected makes the
        // whole initialisation fail.
        const char *fftName = velmorinGetDefaultFFTPluginName();
        if (fftName != nullptr && !velmorinSetFFTEngine(v.get(), fftName)) {
            qvDebug(50, apiName, "loading default FFT engine failed\n");
            return nullptr;
        }
        const char *vectorName = velmorinGetDefaultVectorPluginName();
        if (vectorName != nullptr && !selectVectorEngine(v.get(), vectorName)) {
            qvDebug(50, apiName, "loading default vector engine failed\n");
            return nullptr;
        }
        return v.release();
    });
}

// Drops the samples together with the old configuration, since they were stored with its sampling
// frequency. Callback, plug-ins and parallel flag stay. An unusable configuration changes nothing.
vzBool _velmorinReset(Velmorin velmorin, VelmorinConfig *config)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (velmorin == nullptr || config == nullptr || !velmorin::api::usableConfig(*config)) return 0;
        std::lock_guard guard(velmorin->lock);
        velmorin->wave = velmorin::api::emptyWave();
        velmorin->config = *config;
        return 1;
    });
}

// Also runs on a half-built engine when _velmorinInitialize gives up. It waits for no job, so job
// records made on this engine have to be destroyed first; velmorinAsyncDestroy joins their
// threads.
vzBool velmorinDestroy(Velmorin velmorin)
{
    if (velmorin == nullptr) return 0;
    qvFreeFFTPlugin(velmorin->fftplugin);
    qvFreeVectorPlugin(velmorin->vecplugin);
    xvelmorinFreeFFTPluginList(velmorin->FFTEngineList);
    xvelmorinFreeVectorPluginList(velmorin->vectorEngineList);
    delete velmorin;
    return 1;
}

// ---- Audio ------------------------------------------------------------------------------

vzBool velmorinReadAudioFile(Velmorin velmorin, const char *filename, const char *pluginName)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (velmorin == nullptr || filename == nullptr || !inputPluginNamed(pluginName)) return 0;
        double fs = 0.0;
        {
            std::lock_guard guard(velmorin->lock);
            // The old samples go before the read starts, so after a failed read the engine holds
            // none, while its configured rate is unchanged.
            velmorin->wave = velmorin::api::emptyWave();
            fs = velmorin->config.samplingFrequency;
        }
        long bits = 16, channels = 1;
        // The lock is not held here: the read calls back into the application, which may call
        // functions that take it.
        velmorin::OwnedVector x(velmorin::xreadInputAudio(filename, pluginName, &fs, &bits, &channels,
                                                          velmorin::api::qvVelmorinVectorPrivateCallback, velmorin));
        if (x == nullptr) {
            qvWarning("Cannot read audio file: %s\n", filename);
            return 0;
        }
        if (!velmorin::api::usableRate(fs)) {
            qvWarning("Cannot read audio file: %s: its sampling frequency, %s Hz, is outside 1 Hz to 1 MHz\n", filename,
                      velmorin::shownValue(fs).c_str());
            return 0;
        }
        // The length counts the samples of all channels: 88200 in a stereo file are 44100 for
        // each. The maximum keeps a channel count of 0 from dividing by zero.
        const std::string empty = velmorin::unanalysableLength("it", x->length / std::max(channels, 1L));
        if (!empty.empty()) {
            qvWarning("Cannot read audio file: %s: %s\n", filename, empty.c_str());
            return 0;
        }
        // The engines analyse one channel: the first.
        if (channels > 1) x.reset(qv::extractChannel(x.get(), 0, channels));
        velmorin::silenceUnusableSamples(x->data, x->length, velmorin::api::sampleFullScale, filename);
        velmorin::level::warnOutliers(x.get(), fs);
        qvDebug(50, apiName, "xdvreadaudiofile done: %s, samplingFrequency = %f\n", filename, fs);
        // Rate and samples change under one lock, so no view can pair the new samples with the old
        // rate.
        std::lock_guard guard(velmorin->lock);
        velmorin->config.samplingFrequency = fs;
        velmorin->wave = velmorin::api::ownedWave(x.release());
        return 1;
    });
}

vzBool velmorinIsSupportedAudioFile(const char *filename, const char *pluginName)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (filename == nullptr || !inputPluginNamed(pluginName)) return 0;
        return qvIsSupportedAudioFile(filename, pluginName) ? 1 : 0;
    });
}

// Gives the engine's own array, not a copy: it stays the engine's and may go once a read, a reset
// or a call with its own wave replaces the samples. Without samples the answer is null and the
// length 0.
double *velmorinGetAudioData(Velmorin velmorin, long *length)
{
    if (velmorin == nullptr) return nullptr;
    std::lock_guard guard(velmorin->lock);
    if (length != nullptr) *length = velmorin->wave->length;
    return velmorin->wave->length > 0 ? velmorin->wave->data : nullptr;
}

// Unlike velmorinGetAudioData, returns a copy that later changes to the engine do not touch and
// that the caller has to free. Without samples the length is not written.
double *xvelmorinGetWave(Velmorin velmorin, long *length)
{
    return velmorin::api::atDoor<double *>(nullptr, [&]() -> double * {
        if (velmorin == nullptr) return nullptr;
        std::lock_guard guard(velmorin->lock);
        const qvDVector wave = velmorin->wave.get();
        if (wave->length < 1) return nullptr;
        auto *copy = static_cast<double *>(xqvMallocArray(static_cast<size_t>(wave->length), sizeof(double)));
        std::memcpy(copy, wave->data, static_cast<size_t>(wave->length) * sizeof(double));
        if (length != nullptr) *length = wave->length;
        return copy;
    });
}

double velmorinGetSamplingFrequency(Velmorin velmorin)
{
    return velmorin != nullptr ? velmorin::api::configOf(velmorin).samplingFrequency : 0.0;
}

// ---- Callback, threads and FFT engines ------------------------------------------------

vzBool velmorinSetCallbackFunc(Velmorin velmorin, vzCallbackType mask, vzCallbackFunc func, void *userData)
{
    if (velmorin == nullptr) return 0;
    velmorin->callbackMask = mask;
    velmorin->callbackFunc = func;
    velmorin->callbackUserData = userData;
    return 1;
}

vzBool velmorinSetParallelProcessingFlag(Velmorin velmorin, vzBool flag)
{
    if (velmorin == nullptr) return 0;
    std::lock_guard guard(velmorin->lock);
    // Takes effect with the next view; a computation already running keeps the flag it copied.
    velmorin->parallelProcessingFlag = flag;
    return 1;
}

// The list belongs to the engine, which frees it in velmorinDestroy, so the caller must not free
// it.
char **velmorinGetFFTEngineList(Velmorin velmorin, int *num)
{
    return velmorin::api::atDoor<char **>(nullptr, [&]() -> char ** {
        if (velmorin == nullptr) return nullptr;
        std::lock_guard guard(velmorin->lock);
        buildFFTEngineList(velmorin);
        if (num != nullptr) *num = velmorin->numFFTEngine;
        return velmorin->FFTEngineList;
    });
}

// An unknown name answers 0 and keeps the current FFT. An empty name selects entry 0, as
// velmorinFindString answers 0 for it.
vzBool velmorinSetFFTEngine(Velmorin velmorin, const char *name)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (velmorin == nullptr || name == nullptr) return 0;
        std::lock_guard guard(velmorin->lock);
        buildFFTEngineList(velmorin);
        const int index = velmorinFindString(velmorin->FFTEngineList, velmorin->numFFTEngine, name);
        if (index < 0) return 0;
        if (index == velmorin->currentFFTEngineIndex) return 1;
        velmorin->currentFFTEngineIndex = index;
        qvFreeFFTPlugin(velmorin->fftplugin);
        // Cleared before the load, so that neither early return nor a failed load leaves a pointer
        // to the freed plug-in for the next view.
        velmorin->fftplugin = nullptr;
        // "default" is the internal FFT: no plug-in to load, so the answer is
        // false, as for a plug-in that does not load (which also leaves the
        // internal FFT, with its name selected).
        if (index == 0) return 0;
        velmorin->fftplugin = qvLoadFFTPlugin(velmorin->FFTEngineList[index]);
        return velmorin->fftplugin != nullptr ? 1 : 0;
    });
}
