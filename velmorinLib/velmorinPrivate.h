#ifndef VELMORIN_LIB_VELMORIN_PRIVATE_H
#define VELMORIN_LIB_VELMORIN_PRIVATE_H

// The records behind the API's opaque handles, the computation cores that
// the synchronous calls and the jobs share, and the callback adapters.
//
// Threads: a computation reads the engine through a view taken under the
// engine's lock when it starts (configuration, plug-ins, a reference to the
// samples), so that a job never sees a later change of the engine; the only
// write back, the spectrogram's raise of the FFT length, goes under the lock
// too. Samples are shared: the engine, each job record and each running
// computation hold a reference, so reading new audio never frees samples in
// use. States are atomics written before the done callback.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/qvMemory.h"
#include "matrix/matrix.h"
#include "vector/vector.h"
#include "velmorin/core/velmorinChunkValues.h"
#include "velmorin/core/velmorinLimits.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/synthesis/velmorinSynthesisSettings.h"
#include "velmorin/velmorinEngine.h"
#include "velmorinLib/velmorin.h"

namespace velmorin::api {

// ---- The door -------------------------------------------------------------
//
// Every API function that allocates runs its work through here, as does
// every job's thread. A failed allocation below (the library's own, a
// container's, on this thread or on a worker of the pool that runs part of
// the work) throws, unwinds through the owners of what was made so far, and
// becomes `failure`: the caller gets its false or null, never the library's
// exit. The process-wide rule that the tool keeps does not change.
template <class Result, class Work>
Result atDoor(Result failure, Work &&work) noexcept
{
    const qv::ThrowingAllocations rule;
    try {
        return work();
    } catch (const std::bad_alloc &) {
        return failure;
    }
}

using SharedWave = std::shared_ptr<_qvDVector>;

// Samples the wave owns (freed with the last reference).
SharedWave ownedWave(qvDVector samples);
// An empty wave.
SharedWave emptyWave();
// A caller's array, used in place and never freed.
SharedWave borrowedWave(double *samples, long length);

// A recursive mutex of the base library, for std::lock_guard.
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex &) = delete;
    Mutex &operator=(const Mutex &) = delete;
    void lock();
    void unlock();

private:
    void *mutex_;
};

// The jobs that use a record: its destroy waits until none does.
class JobUsers {
public:
    JobUsers();
    ~JobUsers();
    JobUsers(const JobUsers &) = delete;
    JobUsers &operator=(const JobUsers &) = delete;
    void enter();
    void leave();
    void waitIdle();

private:
    Mutex mutex_;
    void *idle_; // manual reset, signalled while no job uses the record
    int count_ = 0;
};

// What one computation reads of its engine.
struct EngineView {
    Velmorin engine = nullptr;
    VelmorinConfig config{};
    qvPlugin fftplugin = nullptr;
    qvPlugin vecplugin = nullptr;
    std::string fftName; // the selected FFT plug-in's name; empty for the internal FFT
    qvBool parallel = QV_FALSE;
    SharedWave wave;
};

// The engine's configuration now.
VelmorinConfig configOf(Velmorin velmorin);
// The engine's view with its own samples.
EngineView viewOf(Velmorin velmorin);
// The full scale of the API's samples (an audio file's as its reader gives
// them, a caller's array as it is).
inline constexpr double sampleFullScale = 1.0;
// The view for a synchronous computation, when fits accepts it: a caller's
// array (wave given, length at least 1) replaces the engine's samples,
// which the engine then no longer holds; otherwise the engine's samples,
// which must hold one sample at least. A caller's array with samples the
// analysis cannot take is used through a copy in which they are silence
// (velmorin/core/velmorinSamples.h, with its warning); the array itself is
// never changed. False, the engine unchanged, when there are no samples
// (with holdsSamples's warning) or fits refuses.
bool viewForCall(Velmorin velmorin, double *wave, long length, EngineView *view,
                 const std::function<bool(const EngineView &)> &fits);
// Raises the engine's FFT length to at least fftLength.
void raiseFFTLength(Velmorin velmorin, long fftLength);

// ---- What the API takes (velmorinChecks.cpp) ------------------------------
//
// The ranges the public header lists (rates, frame shifts and lengths, FFT
// lengths, conversion factors, F0 values and the second generation's
// settings) are the engine's limits, which the tool keeps too.
using namespace velmorin::limits;

// The engine ids of the API's table (velmorinCore.cpp).
bool knownEngine(unsigned long engineVersionId);
// The second generation: Gen8x and the engines after it.
inline bool secondGeneration(unsigned long engineVersionId)
{
    return engineVersionId >= VZ_ENGINE_GEN8X;
}
// The oldest first-generation engine, whose kernels differ.
inline bool firstGenerationLx1(unsigned long engineVersionId)
{
    return engineVersionId <= VZ_ENGINE_LX1_R;
}

bool usableRate(double hz);
// Frame shifts as the engine judges them everywhere
// (velmorin/core/velmorinChunkValues.h).
using velmorin::shiftOfSamples;
using velmorin::usableShift;
// A finite F0 of at most highestF0 (0 and below: unvoiced).
bool usableF0(double hz);
bool usableFactor(double factor);
// Layout version, engine id and values of each configuration (a record's
// configuration as its reset completes it).
bool usableConfig(const VelmorinConfig &config);
bool usableSpecgramConfig(const VelmorinSpecgramConfig &config);
bool usableSourceConfig(const VelmorinSourceConfigUnion &config);
bool usableSynthConfig(const VelmorinSynthConfig &config);

// The synthesis's conversion factors.
struct Rates {
    double pitch = 1.0;
    double frequencyAxis = 1.0;
    double timeAxis = 1.0;
};

// Whether the view holds samples to analyse; when it holds none, warns
// "velmorin: the wave to analyse holds no samples" and answers false.
bool holdsSamples(const EngineView &view);
// Whether a computation of the view can start: the configuration usable,
// samples there, frame shifts of one sample at least, the FFT length that
// the computation takes from the configuration at most longestFFTAt the
// samples' rate (refused with a warning that names both), and what it
// makes within the process's memory. Asked by the synchronous calls and
// the job starts before anything changes. fitsSynth warns of each refusal
// ("velmorinSynth: " and the reason), a missing part named.
bool fitsF0(const EngineView &view, unsigned long engineVersionId);
bool fitsAperiodicity(const EngineView &view, long frames);
bool fitsSpecgram(const EngineView &view, VelmorinSpecgram specgram);
bool fitsSynth(const EngineView &view, VelmorinSource source, VelmorinSpecgram specgram, const Rates &rates);
// Whether the synthesis can read the parts (all three there) on one grid,
// the spectrogram's frames at the engine's frame shift: the spectrogram
// made or loaded at that shift, and the F0, aperiodicity and spectrogram
// covering the same time, each on its own frame shift (velmorin::sameSpan:
// a frame of the coarser grid apart at most, as analyses of the same
// samples are). An F0 track and an aperiodicity on another shift are read
// on the spectrogram's frames (computeSynth). A warning names what
// disagrees (velmorinSynthesis.cpp).
bool partsAgree(const VelmorinConfig &engine, VelmorinSource source, VelmorinSpecgram specgram);

// The FFT length of the record's spectrogram: the one its analysis makes of
// the engine's configuration.
long spectrogramFFTLength(const VelmorinConfig &config, VelmorinSpecgram specgram);

// Candidate sets, one per F0 frame, with their count.
class CandidateSeq {
public:
    CandidateSeq() = default;
    CandidateSeq(qvDVectors *sets, long count) : sets_(sets), count_(count) {}
    ~CandidateSeq() { reset(); }
    CandidateSeq(const CandidateSeq &) = delete;
    CandidateSeq &operator=(const CandidateSeq &) = delete;
    void reset(qvDVectors *sets = nullptr, long count = 0);
    qvDVectors *release();
    qvDVectors *get() const { return sets_; }
    long count() const { return count_; }

private:
    qvDVectors *sets_ = nullptr;
    long count_ = 0;
};

enum class JobKind { f0, aperiodicity, specgram, synth };

// One asynchronous computation: everything it reads is its own.
struct Job {
    VelmorinAsync async = nullptr;
    JobKind kind = JobKind::f0;
    VelmorinSource source = nullptr;
    VelmorinSpecgram specgram = nullptr;
    VelmorinSynth synth = nullptr;
    Rates rates;
    EngineView view;
    void *thread = nullptr;
    std::atomic<bool> ended{false};
};

// The job whose thread is the calling one, or null.
const Job *runningJob();
// True on the thread of a job that uses the record: its destroy must not
// wait for itself.
bool calledFromJobOf(const void *record);

// Destroys a record once no job uses it; false for none and on the thread
// of a job that uses it.
template <class Record>
vzBool destroyRecord(Record *record)
{
    if (record == nullptr || calledFromJobOf(record)) return 0;
    record->users.waitIdle();
    delete record;
    return 1;
}

// Starts a job of the kind on its own thread; false when the thread did not
// start (nothing then changes).
bool startJob(std::unique_ptr<Job> job);

// The synchronous adapter: the engine's callback, filtered by its mask.
qvBool qvVelmorinPrivateCallback(int type, void *arg, void *userData);
// The audio reader's and writer's progress as the engine's callback types
// (0x10000 to 0x200000), filtered by its mask; userData is the engine.
qvBool qvVelmorinVectorPrivateCallback(qvDVector vector, unsigned long callType, intptr_t value, void *userData);
// The jobs' adapter: the job record's callback, filtered by its mask;
// always goes on.
qvBool qvVelmorinAsyncPrivateCallback(int type, void *arg, void *userData);

// The computation cores. The F0, aperiodicity and spectrogram cores answer
// whether they made their part; the synthesis core always ends at 45 and
// the caller tests the wave.
bool computeF0(const EngineView &view, VelmorinSource source, qvVelmorinCallbackFunc callback, void *userData);
bool computeAperiodicity(const EngineView &view, VelmorinSource source, qvVelmorinCallbackFunc callback,
                         void *userData);
bool computeSpecgram(const EngineView &view, VelmorinSource source, VelmorinSpecgram specgram,
                     qvVelmorinCallbackFunc callback, void *userData);
void computeSynth(const EngineView &view, VelmorinSource source, VelmorinSpecgram specgram, VelmorinSynth synth,
                  const Rates &rates, qvVelmorinCallbackFunc callback, void *userData);
// What both synthesisers take from a synthesis configuration, the three
// conversion rates and the engine's frame shift and rate: sub-sample pulse
// positions always, random group delay unless noRandomPhase is 0.
SynthesisCommonSettings synthesisOf(const VelmorinSynthConfig &config, const Rates &rates,
                                    const VelmorinConfig &engine);

// The first-generation engines.
qvDVectors firstGenerationF0(const EngineView &view, qvVelmorinCallbackFunc callback, void *userData);
// The spectrogram on the engine's frame shift of an F0 track every f0ShiftMs.
qvDMatrix firstGenerationSpecgram(const EngineView &view, const VelmorinSpecgramConfigLx2 &config, qvDVector f0,
                                  double f0ShiftMs, qvVelmorinCallbackFunc callback, void *userData);
qvDMatrix firstGenerationAperiodicity(const EngineView &view, unsigned long engineVersionId, qvDVectors f0info,
                                      double apShiftMs, qvVelmorinCallbackFunc callback, void *userData);
qvDVector firstGenerationSynth(const EngineView &view, unsigned long engineVersionId, const VelmorinSynthConfig &config,
                               qvDMatrix sgram, qvDVector f0, qvDMatrix ap, const Rates &rates,
                               qvVelmorinCallbackFunc callback, void *userData);
// The FFT order of a first-generation aperiodicity at fs.
long firstGenerationAperiodicityOrder(unsigned long engineVersionId, double fs);

// A new rows x cols matrix of zeros.
qvDMatrix zeroMatrix(long rows, long cols);

// The F0 vector (member 0), periodicity level (1) and unvoiced F0 (2) of
// F0 information, or null.
qvDVector f0Member(qvDVectors f0info, long index);

} // namespace velmorin::api

// ---- Records ------------------------------------------------------------------

struct _Velmorin {
    VelmorinConfig config{};
    vzCallbackType callbackMask = 0;
    vzCallbackFunc callbackFunc = nullptr;
    void *callbackUserData = nullptr;
    velmorin::api::SharedWave wave;
    int numFFTEngine = 0;
    char **FFTEngineList = nullptr;
    qvPlugin fftplugin = nullptr;
    int currentFFTEngineIndex = -1;
    int numVectorEngine = 0;
    char **vectorEngineList = nullptr;
    qvPlugin vecplugin = nullptr;
    int currentVectorEngineIndex = -1;
    qvBool parallelProcessingFlag = QV_FALSE;
    // Over the configuration and the samples.
    velmorin::api::Mutex lock;
};

struct _VelmorinSpecgram {
    Velmorin velmorin = nullptr;
    VelmorinSpecgramConfig config{};
    std::atomic<vzState> state{VZ_STATE_INITIAL};
    velmorin::OwnedMatrix n2sgram;
    // Milliseconds between the rows, as they were computed, made or loaded.
    double frameShift = 0.0;
    double lowerF0Limit = 0.0;
    short bits = 64;
    double weight = 1.0;
    double computeTime = 0.0;
    velmorin::api::JobUsers users;
};

struct _VelmorinSource {
    Velmorin velmorin = nullptr;
    VelmorinSourceConfigUnion config{};
    std::atomic<vzState> state{VZ_STATE_INITIAL};
    double apInternalShift = 0.0;
    double nominalSamplingFrequency = 0.0;
    double correctionForBlackman = 0.0;
    double biasCorrection = 0.0;
    qvBool calibration = QV_FALSE;
    velmorin::OwnedVectors f0info;
    velmorin::OwnedMatrix ap;
    // Milliseconds between the frames of the F0 information and between the
    // aperiodicity's rows, as they were computed, made or loaded.
    double f0FrameShift = 0.0;
    double apFrameShift = 0.0;
    long numF0Candidates = 0;
    velmorin::api::CandidateSeq f0CandidatesSeq;
    velmorin::OwnedVector vuv;
    short f0Bits = 64, uvf0Bits = 64, periodicityLevelBits = 64, f0CandidatesBits = 64, apBits = 64;
    double f0Weight = 1.0, uvf0Weight = 1.0, periodicityLevelWeight = 1.0, f0CandidatesWeight = 1.0, apWeight = 1.0;
    double f0ComputeTime = 0.0;
    double apComputeTime = 0.0;
    long totalChannelsInF0Compute = 0;
    velmorin::api::JobUsers users;

    qvDVector f0() const { return velmorin::api::f0Member(f0info.get(), 0); }
    qvDVector level() const { return velmorin::api::f0Member(f0info.get(), 1); }
    qvDVector unvoicedF0() const { return velmorin::api::f0Member(f0info.get(), 2); }
    long frames() const { return f0() != nullptr ? f0()->length : 0; }
};

struct _VelmorinSynth {
    Velmorin velmorin = nullptr;
    VelmorinSynthConfig config{};
    std::atomic<vzState> state{VZ_STATE_INITIAL};
    velmorin::OwnedVector wave;
    double computeTime = 0.0;
    velmorin::api::JobUsers users;
};

struct _VelmorinAsync {
    Velmorin velmorin = nullptr;
    // The engine's samples when the record was made.
    velmorin::api::SharedWave wave;
    vzCallbackType callbackMask = 0;
    vzAsyncCallbackFunc callbackFunc = nullptr;
    void *callbackUserData = nullptr;
    // Every job started and not yet joined.
    velmorin::api::Mutex jobsLock;
    std::vector<std::unique_ptr<velmorin::api::Job>> jobs;
    void *event = nullptr;
};

#endif
