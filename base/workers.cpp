#include "base/qvWorkers.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/qvMemory.h"
#include "platform/processors.h"

namespace {

std::atomic<long> requestedCount{0};

long defaultCount()
{
    if (const char *text = std::getenv("QV_WORKERS"); text != nullptr) {
        char *end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && value > 0) return value;
    }
    return qv::platform::usableProcessors();
}

// The job under way. Its chunks are claimed through `next`; everything
// else is guarded by the pool's mutex.
struct Job {
    long count;
    long chunk;
    long chunks;
    long participants;
    qvWorkFunc work;
    void *data;
    std::atomic<long> next{0};
    std::atomic<bool> stopped{false};
    std::vector<char> finished; // per chunk
    long helpersInside = 0;     // helpers counted in that have not left yet
    // The handing thread's allocation rule, which its chunks keep on every
    // thread, and the first exception a chunk threw: it stops the job and
    // is thrown again on the handing thread once every helper has left.
    bool throwingAllocations = qv::ThrowingAllocations::active();
    std::exception_ptr failure;
};

class Pool {
public:
    bool run(Job &job, qvWorkProgressFunc progress, void *progressData)
    {
        // A job from inside a job (on a helper, or on the thread whose job
        // holds the pool) must not wait for the pool it is part of.
        std::unique_lock<std::mutex> jobLock;
        if (!insideJob) jobLock = std::unique_lock(jobMutex_, std::try_to_lock);
        if (!jobLock.owns_lock()) job.participants = 1;
        const InsideJob inside;
        const bool shared = job.participants > 1;
        if (shared) start(job);
        long prefix = 0; // finished leading chunks
        long reported = 0;
        const auto report = [&]() {
            const long done = std::min(job.count, prefix * job.chunk);
            if (done <= reported || job.stopped.load()) return;
            reported = done;
            try {
                if (progress != nullptr && !progress(done, progressData)) job.stopped.store(true);
            } catch (...) {
                fail(job);
            }
        };
        const auto advance = [&]() {
            while (prefix < job.chunks && job.finished[static_cast<size_t>(prefix)] != 0) prefix++;
        };
        try {
            for (long c; (c = claim(job)) >= 0;) {
                runChunk(job, c, 0);
                {
                    std::lock_guard lock(mutex_);
                    advance();
                }
                report();
            }
        } catch (...) {
            fail(job);
        }
        if (shared) {
            std::unique_lock lock(mutex_);
            for (;;) {
                advance();
                const bool helpersGone = job.helpersInside == 0;
                lock.unlock();
                report();
                lock.lock();
                if (helpersGone) break;
                changed_.wait(lock, [&] {
                    return job.helpersInside == 0 ||
                           (prefix < job.chunks && job.finished[static_cast<size_t>(prefix)] != 0);
                });
            }
            job_ = nullptr;
        }
        if (job.failure) std::rethrow_exception(job.failure);
        return !job.stopped.load() && prefix == job.chunks;
    }

private:
    // Set on the helpers and on a thread while it runs a job.
    static thread_local bool insideJob;
    struct InsideJob {
        bool before = insideJob;
        InsideJob() { insideJob = true; }
        ~InsideJob() { insideJob = before; }
    };

    static long claim(Job &job)
    {
        if (job.stopped.load(std::memory_order_relaxed)) return -1;
        const long c = job.next.fetch_add(1);
        return c < job.chunks ? c : -1;
    }

    // Records the exception being handled as the job's failure (the first
    // one wins) and stops the job.
    void fail(Job &job)
    {
        std::lock_guard lock(mutex_);
        if (!job.failure) job.failure = std::current_exception();
        job.stopped.store(true);
        changed_.notify_all();
    }

    void runChunk(Job &job, long c, long worker)
    {
        const long begin = c * job.chunk;
        job.work(begin, std::min(job.count, begin + job.chunk), worker, job.data);
        std::lock_guard lock(mutex_);
        job.finished[static_cast<size_t>(c)] = 1;
        changed_.notify_all();
    }

    // Hands the job to the helpers 1 .. participants - 1, starting threads
    // that do not exist yet. Called with the job lock held.
    void start(Job &job)
    {
        std::lock_guard lock(mutex_);
        try {
            while (static_cast<long>(threads_.size()) < job.participants - 1) {
                const long index = static_cast<long>(threads_.size()) + 1;
                threads_.emplace_back([this, index] { serve(index); });
                threads_.back().detach();
            }
        } catch (const std::system_error &) {
            // The system refused a thread: the job runs on those there are.
            job.participants = static_cast<long>(threads_.size()) + 1;
        }
        job.helpersInside = job.participants - 1;
        job_ = &job;
        generation_++;
        wake_.notify_all();
    }

    void serve(long index)
    {
        insideJob = true;
        unsigned long seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            Job *job = job_;
            if (job == nullptr || index >= job->participants) continue;
            lock.unlock();
            try {
                const qv::ThrowingAllocations rule(job->throwingAllocations);
                for (long c; (c = claim(*job)) >= 0;) runChunk(*job, c, index);
            } catch (...) {
                fail(*job);
            }
            lock.lock();
            job->helpersInside--;
            changed_.notify_all();
        }
    }

    std::mutex jobMutex_; // held by the thread whose job runs on the pool
    std::mutex mutex_;
    std::condition_variable wake_;    // a new job for the helpers
    std::condition_variable changed_; // a chunk finished or a helper left
    std::vector<std::thread> threads_;
    Job *job_ = nullptr;
    unsigned long generation_ = 0;
};

thread_local bool Pool::insideJob = false;

// Made once and kept for the life of the process: its threads sleep in it
// until the process ends. A child made by fork has none of them (nor the
// locks they may have held), so it starts from a pool of its own.
Pool *&poolSlot()
{
    static Pool *slot = [] {
        pthread_atfork(nullptr, nullptr, [] { poolSlot() = new Pool; });
        return new Pool;
    }();
    return slot;
}

Pool &pool()
{
    return *poolSlot();
}

} // namespace

long qvGetWorkerCount(void)
{
    const long requested = requestedCount.load();
    if (requested > 0) return requested;
    return defaultCount();
}

void qvSetWorkerCount(long count)
{
    requestedCount.store(std::max(0L, count));
}

qvBool qvRunWork(long count, long chunk, long workers, qvWorkFunc work, qvWorkProgressFunc progress, void *data)
{
    if (count <= 0 || work == nullptr) return QV_TRUE;
    Job job;
    job.count = count;
    job.chunk = std::max(1L, chunk);
    job.chunks = (count + job.chunk - 1) / job.chunk;
    job.participants = std::clamp(std::min(workers, qvGetWorkerCount()), 1L, job.chunks);
    job.work = work;
    job.data = data;
    job.finished.assign(static_cast<size_t>(job.chunks), 0);
    return pool().run(job, progress, data) ? QV_TRUE : QV_FALSE;
}

long qvWorkChunk(long count, long workers, long minimum)
{
    const long pieces = std::max(1L, workers) * 16;
    return std::max({1L, minimum, (count + pieces - 1) / pieces});
}
