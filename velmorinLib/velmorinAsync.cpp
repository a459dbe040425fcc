// Asynchronous jobs: the job record with its event and callback, the starts
// of the four computations, their threads, and the use counts that keep a
// record alive under its job.
#include <memory>
#include <mutex>
#include <utility>

#include "base/qvBase.h"
#include "base/qvThread.h"
#include "velmorinLib/velmorinPrivate.h"

using velmorin::api::Job;
using velmorin::api::JobKind;

namespace {

const char *const apiName = "velmorinAsync";

thread_local const Job *currentJob = nullptr;

// The records a job uses: counted from its start to its end, so that their
// destroys wait for it.
template <class F>
void forEachUser(const Job &job, F f)
{
    if (job.source != nullptr) f(job.source->users);
    if (job.specgram != nullptr) f(job.specgram->users);
    if (job.synth != nullptr) f(job.synth->users);
}

struct KindInfo {
    vzCallbackType doneType;
    const void *record;
};

// Runs the computation; whether it made its part (a synthesis always ends
// at its computed state, with its done type).
bool runJob(const Job &job)
{
    void *const async = job.async;
    using velmorin::api::qvVelmorinAsyncPrivateCallback;
    switch (job.kind) {
    case JobKind::f0:
        return velmorin::api::computeF0(job.view, job.source, qvVelmorinAsyncPrivateCallback, async);
    case JobKind::aperiodicity:
        return velmorin::api::computeAperiodicity(job.view, job.source, qvVelmorinAsyncPrivateCallback, async);
    case JobKind::specgram:
        return velmorin::api::computeSpecgram(job.view, job.source, job.specgram, qvVelmorinAsyncPrivateCallback,
                                              async);
    case JobKind::synth:
        velmorin::api::computeSynth(job.view, job.source, job.specgram, job.synth, job.rates,
                                    qvVelmorinAsyncPrivateCallback, async);
        return true;
    }
    return true;
}

// The done type of a failed computation and the record it carries.
KindInfo failureOf(const Job &job)
{
    switch (job.kind) {
    case JobKind::f0:
        return {VZ_CALLBACK_F0_DONE, job.source};
    case JobKind::aperiodicity:
        return {VZ_CALLBACK_AP_DONE, job.source};
    case JobKind::specgram:
        return {VZ_CALLBACK_SPECGRAM_DONE, job.specgram};
    case JobKind::synth:
        break;
    }
    return {VZ_CALLBACK_SYNTH_DONE, job.synth};
}

int jobThread(void *data)
{
    auto *job = static_cast<Job *>(data);
    currentJob = job;
    qvDebug(50, apiName, "thread created\n");
    // A failed F0, aperiodicity or spectrogram computation (also one that
    // ran out of memory) still sends its done type (its state tells the
    // failure), so that an application waiting for it wakes.
    if (!velmorin::api::atDoor(false, [job] { return runJob(*job); })) {
        const KindInfo info = failureOf(*job);
        velmorin::api::qvVelmorinAsyncPrivateCallback(static_cast<int>(info.doneType), const_cast<void *>(info.record),
                                                      job->async);
    }
    qvDebug(50, apiName, "thread done\n");
    forEachUser(*job, [](velmorin::api::JobUsers &users) { users.leave(); });
    currentJob = nullptr;
    job->ended.store(true, std::memory_order_release);
    return 0;
}

void join(Job &job)
{
    qvWaitThread(job.thread);
    qvDestroyThread(job.thread);
}

// Joins the record's jobs that have ended; never waits for a running one.
void joinEnded(VelmorinAsync async)
{
    std::lock_guard guard(async->jobsLock);
    auto &jobs = async->jobs;
    for (auto it = jobs.begin(); it != jobs.end();) {
        if ((*it)->ended.load(std::memory_order_acquire)) {
            join(**it);
            it = jobs.erase(it);
        } else {
            ++it;
        }
    }
}

// A job of the record with the engine as it is now, on the record's view
// of the samples.
std::unique_ptr<Job> newJob(VelmorinAsync async, JobKind kind)
{
    auto job = std::make_unique<Job>();
    job->async = async;
    job->kind = kind;
    job->view = velmorin::api::viewOf(async->velmorin);
    job->view.wave = async->wave;
    return job;
}

bool hasF0(VelmorinSource source)
{
    return source != nullptr && source->f0() != nullptr;
}

} // namespace

// ---- Use counts and job threads ------------------------------------------------------

velmorin::api::JobUsers::JobUsers() : idle_(qvCreateEvent(1, 1)) {}

velmorin::api::JobUsers::~JobUsers()
{
    qvDestroyEvent(idle_);
}

void velmorin::api::JobUsers::enter()
{
    std::lock_guard guard(mutex_);
    if (count_++ == 0) qvResetEvent(idle_);
}

void velmorin::api::JobUsers::leave()
{
    std::lock_guard guard(mutex_);
    if (--count_ == 0) qvSetEvent(idle_);
}

void velmorin::api::JobUsers::waitIdle()
{
    for (;;) {
        qvWaitEvent(idle_);
        // Taking the lock also waits until the last job has let go of it.
        std::lock_guard guard(mutex_);
        if (count_ == 0) return;
    }
}

const Job *velmorin::api::runningJob()
{
    return currentJob;
}

bool velmorin::api::calledFromJobOf(const void *record)
{
    return currentJob != nullptr &&
           (currentJob->source == record || currentJob->specgram == record || currentJob->synth == record);
}

bool velmorin::api::startJob(std::unique_ptr<Job> job)
{
    VelmorinAsync async = job->async;
    joinEnded(async);
    Job *started = job.get();
    std::lock_guard guard(async->jobsLock);
    async->jobs.push_back(std::move(job));
    forEachUser(*started, [](JobUsers &users) { users.enter(); });
    // A thread that cannot be made, for want of memory too, starts nothing.
    started->thread = velmorin::api::atDoor<void *>(nullptr, [started] {
        return qvCreateThread(0, 0, jobThread, started);
    });
    if (qvGetThreadId(started->thread) != 0) return true;
    qvDestroyThread(started->thread);
    forEachUser(*started, [](JobUsers &users) { users.leave(); });
    async->jobs.pop_back();
    return false;
}

qvBool velmorin::api::qvVelmorinAsyncPrivateCallback(int type, void *arg, void *userData)
{
    auto *async = static_cast<VelmorinAsync>(userData);
    if (async == nullptr || async->callbackFunc == nullptr) return QV_TRUE;
    qvDebug(50, apiName, "callType = %lx, callbackMask = %lx\n", static_cast<unsigned long>(type), async->callbackMask);
    if ((static_cast<vzCallbackType>(type) & async->callbackMask) != 0) {
        async->callbackFunc(async, static_cast<vzCallbackType>(type), arg, async->callbackUserData);
    }
    return QV_TRUE;
}

// ---- The job record ---------------------------------------------------------------------

VelmorinAsync velmorinAsyncInitialize(Velmorin velmorin, vzCallbackType mask, vzAsyncCallbackFunc callbackFunc,
                                      void *userData)
{
    return velmorin::api::atDoor<VelmorinAsync>(nullptr, [&]() -> VelmorinAsync {
        if (velmorin == nullptr || callbackFunc == nullptr) return nullptr;
        auto async = std::make_unique<_VelmorinAsync>();
        async->velmorin = velmorin;
        async->callbackMask = mask;
        async->callbackFunc = callbackFunc;
        async->callbackUserData = userData;
        async->wave = velmorin::api::viewOf(velmorin).wave;
        async->event = qvCreateEvent(1, 0);
        return async.release();
    });
}

vzBool velmorinAsyncDestroy(VelmorinAsync async)
{
    if (async == nullptr) return 0;
    // A job cannot wait for itself.
    if (currentJob != nullptr && currentJob->async == async) return 0;
    // A callback may start further jobs until the last one ends.
    for (;;) {
        std::vector<std::unique_ptr<Job>> jobs;
        {
            std::lock_guard guard(async->jobsLock);
            jobs.swap(async->jobs);
        }
        if (jobs.empty()) break;
        for (auto &job : jobs) join(*job);
    }
    qvDestroyEvent(async->event);
    delete async;
    return 1;
}

Velmorin velmorinAsyncGetEngine(VelmorinAsync async)
{
    return async != nullptr ? async->velmorin : nullptr;
}

vzBool velmorinAsyncResetEvent(VelmorinAsync async)
{
    return async != nullptr && async->event != nullptr ? qvResetEvent(async->event) : 0;
}

vzBool velmorinAsyncSetEvent(VelmorinAsync async)
{
    return async != nullptr && async->event != nullptr ? qvSetEvent(async->event) : 0;
}

vzBool velmorinAsyncWaitEvent(VelmorinAsync async)
{
    return async != nullptr && async->event != nullptr ? qvWaitEvent(async->event) : 0;
}

// ---- Starts ----------------------------------------------------------------------------------

vzBool velmorinSourceComputeF0Async(VelmorinAsync async, VelmorinSource source)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (async == nullptr || source == nullptr) return 0;
        auto job = newJob(async, JobKind::f0);
        if (!velmorin::api::fitsF0(job->view, source->config.generic.engineVersionId)) return 0;
        job->source = source;
        return velmorin::api::startJob(std::move(job)) ? 1 : 0;
    });
}

vzBool velmorinSourceComputeAperiodicityAsync(VelmorinAsync async, VelmorinSource source)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (async == nullptr || !hasF0(source)) return 0;
        auto job = newJob(async, JobKind::aperiodicity);
        if (!velmorin::api::fitsAperiodicity(job->view, source->frames())) return 0;
        job->source = source;
        return velmorin::api::startJob(std::move(job)) ? 1 : 0;
    });
}

vzBool velmorinSpecgramComputeAsync(VelmorinAsync async, VelmorinSource source, VelmorinSpecgram specgram)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (async == nullptr || !hasF0(source) || specgram == nullptr) return 0;
        auto job = newJob(async, JobKind::specgram);
        if (!velmorin::api::fitsSpecgram(job->view, specgram)) return 0;
        job->source = source;
        job->specgram = specgram;
        return velmorin::api::startJob(std::move(job)) ? 1 : 0;
    });
}

vzBool velmorinSynthComputeAsync(VelmorinAsync async, VelmorinSource source, VelmorinSpecgram specgram,
                                 VelmorinSynth synth, double pitchConversionRate, double frequencyAxisConversionRate,
                                 double timeAxisConversionRate)
{
    return velmorin::api::atDoor<vzBool>(0, [&]() -> vzBool {
        if (async == nullptr || source == nullptr || specgram == nullptr || synth == nullptr) return 0;
        auto job = newJob(async, JobKind::synth);
        job->rates = {pitchConversionRate, frequencyAxisConversionRate, timeAxisConversionRate};
        if (!velmorin::api::fitsSynth(job->view, source, specgram, job->rates) ||
            !velmorin::api::partsAgree(job->view.config, source, specgram)) {
            return 0;
        }
        job->source = source;
        job->specgram = specgram;
        job->synth = synth;
        return velmorin::api::startJob(std::move(job)) ? 1 : 0;
    });
}
