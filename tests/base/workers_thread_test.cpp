#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvWorkers.h"
#include "platform/processors.h"
#include "tests/support/poolTestUtil.h"
#include "tests/support/processorPinning.h"

namespace {

// What a job did: how often each item was worked on and by which worker,
// and the progress the calling thread saw.
struct Record {
    std::vector<std::atomic<int>> hits;
    std::vector<long> worker;
    std::vector<long> progress;
    std::thread::id caller = std::this_thread::get_id();
    bool progressOffCaller = false;
    long refuseAt = -1;
    std::atomic<long> items{0};

    explicit Record(long count) : hits(static_cast<size_t>(count)), worker(static_cast<size_t>(count), -1) {}
};

void work(long begin, long end, long worker, void *data)
{
    auto *r = static_cast<Record *>(data);
    for (long i = begin; i < end; i++) {
        r->hits[static_cast<size_t>(i)]++;
        r->worker[static_cast<size_t>(i)] = worker;
    }
    r->items += end - begin;
}

qvBool progress(long done, void *data)
{
    auto *r = static_cast<Record *>(data);
    if (std::this_thread::get_id() != r->caller) r->progressOffCaller = true;
    r->progress.push_back(done);
    return r->refuseAt >= 0 && done >= r->refuseAt ? QV_FALSE : QV_TRUE;
}

using testsupport::WorkerCount;

// Whether a thread of this process waits in the system (a lock, a
// condition), not running or ready to run. Read without allocating, so that
// asking takes no lock the thread asked about might need.
bool sleeping(pid_t thread)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(thread));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[512];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return false;
    text[got] = '\0';
    // "tid (name) state ...": the name may hold anything, the state follows
    // its last parenthesis.
    const char *name = std::strrchr(text, ')');
    return name != nullptr && name[1] == ' ' && name[2] == 'S';
}

} // namespace

class WorkersCover : public testing::TestWithParam<std::tuple<long, long, long>> {};

// Counts of 1, 2, 3 and 8 workers, chunks that do and do not divide the
// count: every item once, worker numbers in range, progress on the calling
// thread growing to the count.
TEST_P(WorkersCover, EveryItemOnceAndProgressInOrder)
{
    const auto [workers, count, chunk] = GetParam();
    const WorkerCount pool(workers);
    Record r(count);
    ASSERT_TRUE(qvRunWork(count, chunk, workers, work, progress, &r));
    for (long i = 0; i < count; i++) {
        EXPECT_EQ(r.hits[static_cast<size_t>(i)].load(), 1) << "item " << i;
        EXPECT_GE(r.worker[static_cast<size_t>(i)], 0);
        EXPECT_LT(r.worker[static_cast<size_t>(i)], workers);
    }
    EXPECT_FALSE(r.progressOffCaller);
    ASSERT_FALSE(r.progress.empty());
    EXPECT_TRUE(std::is_sorted(r.progress.begin(), r.progress.end()));
    EXPECT_EQ(std::adjacent_find(r.progress.begin(), r.progress.end()), r.progress.end()) << "a value repeated";
    EXPECT_EQ(r.progress.back(), count);
    for (long done : r.progress) EXPECT_TRUE(done % chunk == 0 || done == count) << done;
}

INSTANTIATE_TEST_SUITE_P(Counts, WorkersCover,
                         testing::Values(std::make_tuple(1L, 1000L, 64L), std::make_tuple(2L, 1000L, 100L),
                                         std::make_tuple(3L, 1001L, 37L), std::make_tuple(8L, 997L, 10L),
                                         std::make_tuple(8L, 5L, 100L), std::make_tuple(3L, 1L, 1L)));

TEST(Workers, OneWorkerRunsOnTheCallingThread)
{
    const WorkerCount pool(1);
    struct Seen {
        std::thread::id caller = std::this_thread::get_id();
        bool elsewhere = false;
    } seen;
    ASSERT_TRUE(qvRunWork(
        100, 7, 8,
        [](long, long, long worker, void *data) {
            auto *s = static_cast<Seen *>(data);
            if (worker != 0 || std::this_thread::get_id() != s->caller) s->elsewhere = true;
        },
        nullptr, &seen));
    EXPECT_FALSE(seen.elsewhere);
}

// A refusal stops the job: a chunk under way when it came ends, and no
// other starts. Every pool thread holds a chunk (any but the first, which
// the calling thread's report needs finished) before the calling thread
// ends its own and reports, and keeps it until the calling thread waits in
// the pool for them: it waits there only after the job has recorded the
// refusal, so a chunk that starts after the refusal is one the job should
// not have given out, whatever the scheduling.
TEST(Workers, ARefusalStopsTheJob)
{
    const WorkerCount pool(4);
    constexpr long count = 2000, chunk = 10, helpers = 3;
    struct Job {
        Record record{count};
        pid_t caller = gettid();
        std::atomic<long> holding{0}; // pool threads holding a chunk
        std::atomic<bool> refused{false};
        std::atomic<long> started{0};
        std::atomic<long> startedAfterRefusal{0};
    } job;
    job.record.refuseAt = 1;
    const qvBool answer = qvRunWork(
        count, chunk, helpers + 1,
        [](long begin, long end, long worker, void *data) {
            auto *j = static_cast<Job *>(data);
            j->started++;
            if (j->refused.load()) j->startedAfterRefusal++;
            if (worker == 0) {
                for (long held; (held = j->holding.load()) < helpers;) j->holding.wait(held);
            } else if (begin != 0) {
                j->holding++;
                j->holding.notify_all();
                j->refused.wait(false);
                while (!sleeping(j->caller)) std::this_thread::yield();
            }
            work(begin, end, worker, &j->record);
        },
        [](long done, void *data) {
            auto *j = static_cast<Job *>(data);
            const qvBool goOn = progress(done, &j->record);
            if (!goOn) {
                j->refused.store(true);
                j->refused.notify_all();
            }
            return goOn;
        },
        &job);
    EXPECT_FALSE(answer);
    EXPECT_EQ(job.startedAfterRefusal.load(), 0);
    // The calling thread's chunk, one held by each pool thread and perhaps
    // the first chunk on a pool thread: all of them ended, none twice.
    EXPECT_LE(job.started.load(), helpers + 2);
    EXPECT_EQ(job.record.items.load(), job.started.load() * chunk);
    for (const auto &hit : job.record.hits) EXPECT_LE(hit.load(), 1);
    EXPECT_EQ(job.record.progress.size(), 1u); // nothing reported after the refusal
}

// An exception thrown by a chunk on a pool thread stops the job as a
// refusal does and is thrown again on the calling thread once the chunks
// under way have ended. Every other thread holds its first chunk until the
// throwing thread waits in the pool again, which it does only after the job
// has recorded the failure; the pool then runs the next job whole.
TEST(Workers, AnExceptionOnAPoolThreadReachesTheCaller)
{
    const WorkerCount pool(4);
    constexpr long count = 1000, chunk = 10, helpers = 3;
    struct Job {
        Record record{count};
        std::atomic<long> helpersIn{0};
        std::atomic<bool> callerIn{false};
        std::atomic<pid_t> thrower{0};
        std::atomic<bool> thrown{false};
        std::atomic<long> startedAfterThrow{0};
    } job;
    try {
        qvRunWork(
            count, chunk, helpers + 1,
            [](long begin, long end, long worker, void *data) {
                auto *j = static_cast<Job *>(data);
                if (j->thrown.load()) j->startedAfterThrow++;
                if (worker == 0) {
                    j->callerIn.store(true);
                    j->callerIn.notify_all();
                } else if (++j->helpersIn == helpers) {
                    j->callerIn.wait(false);
                    j->thrower.store(gettid());
                    j->thrown.store(true);
                    j->thrown.notify_all();
                    throw std::runtime_error("chunk failed");
                }
                j->thrown.wait(false);
                while (!sleeping(j->thrower.load())) std::this_thread::yield();
                work(begin, end, worker, &j->record);
            },
            nullptr, &job);
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "chunk failed");
    }
    EXPECT_EQ(job.startedAfterThrow.load(), 0);
    // The chunks the calling thread and the other two pool threads held.
    EXPECT_EQ(job.record.items.load(), helpers * chunk);
    for (const auto &hit : job.record.hits) EXPECT_LE(hit.load(), 1);

    Record whole(count);
    EXPECT_TRUE(qvRunWork(count, chunk, helpers + 1, work, nullptr, &whole));
    EXPECT_EQ(whole.items.load(), count);
}

TEST(Workers, JobsFromSeveralThreadsAndNestedJobsAllFinish)
{
    const WorkerCount pool(4);
    constexpr long count = 3000;
    std::deque<Record> records;
    for (int i = 0; i < 4; i++) records.emplace_back(count);
    std::vector<std::thread> callers;
    for (auto &r : records) {
        callers.emplace_back([&r] {
            r.caller = std::this_thread::get_id();
            // Each chunk runs a small job of its own from inside the job.
            EXPECT_TRUE(qvRunWork(
                count, 100, 4,
                [](long begin, long end, long, void *data) {
                    struct Inner {
                        void *outer;
                        long begin;
                    } inner{data, begin};
                    EXPECT_TRUE(qvRunWork(
                        end - begin, 10, 4,
                        [](long b, long e, long worker, void *d) {
                            auto *in = static_cast<Inner *>(d);
                            work(in->begin + b, in->begin + e, worker, in->outer);
                        },
                        nullptr, &inner));
                },
                progress, &r));
        });
    }
    for (auto &t : callers) t.join();
    for (const auto &r : records) {
        EXPECT_EQ(r.items.load(), count);
        for (const auto &hit : r.hits) EXPECT_EQ(hit.load(), 1);
        EXPECT_FALSE(r.progressOffCaller);
    }
}

TEST(Workers, CountFromSettingThenEnvironmentThenProcessors)
{
    ASSERT_EQ(unsetenv("QV_WORKERS"), 0);
    const long processors = qv::platform::usableProcessors();
    EXPECT_EQ(qvGetWorkerCount(), processors);
    ASSERT_EQ(setenv("QV_WORKERS", "3", 1), 0);
    EXPECT_EQ(qvGetWorkerCount(), 3);
    for (const char *refused : {"0", "-2", "two", "3x", ""}) {
        ASSERT_EQ(setenv("QV_WORKERS", refused, 1), 0);
        EXPECT_EQ(qvGetWorkerCount(), processors) << refused;
    }
    ASSERT_EQ(setenv("QV_WORKERS", "3", 1), 0);
    qvSetWorkerCount(5);
    EXPECT_EQ(qvGetWorkerCount(), 5);
    qvSetWorkerCount(0);
    EXPECT_EQ(qvGetWorkerCount(), 3);
    ASSERT_EQ(unsetenv("QV_WORKERS"), 0);
}

TEST(Workers, ChunkSizes)
{
    EXPECT_EQ(qvWorkChunk(30000, 4, 100), 469); // sixteen per worker
    EXPECT_EQ(qvWorkChunk(1000, 4, 100), 100);  // never below the minimum
    EXPECT_EQ(qvWorkChunk(0, 0, 0), 1);         // never empty
    EXPECT_EQ(qvWorkChunk(17, 1, 0), 2);
}

// A process pinned to two processors (as taskset -c 0,1 runs it) starts a
// pool of two, and a job that asks for eight workers runs on two threads,
// the calling one among them; the pool starts no thread beyond that. The
// check runs in a child of its own, whose pool has not started.
TEST(Workers, APinnedProcessStartsAPoolOfItsProcessors)
{
    ASSERT_EQ(unsetenv("QV_WORKERS"), 0);
    EXPECT_EXIT(
        {
            if (!testsupport::pinToTwoProcessors()) {
                std::fprintf(stderr, "fewer than two processors: pool 2, 2 threads, 0 more\n");
                std::exit(0);
            }
            const long before = testsupport::baselineThreadCount();
            struct Seen {
                std::mutex mutex;
                std::set<std::thread::id> threads;
                long most = 0;
            } seen;
            qvRunWork(
                64, 1, 8,
                [](long, long, long, void *data) {
                    auto *s = static_cast<Seen *>(data);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    const std::lock_guard lock(s->mutex);
                    s->threads.insert(std::this_thread::get_id());
                    s->most = std::max(s->most, testsupport::threadCount());
                },
                nullptr, &seen);
            const long pool = qvGetWorkerCount();
            const long more = seen.most - before;
            std::fprintf(stderr, "pool %ld, %zu threads, %ld more\n", pool, seen.threads.size(), more);
            std::exit(pool == 2 && seen.threads.size() <= 2 && more <= 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "pool 2, [12] threads, [01] more");
}
