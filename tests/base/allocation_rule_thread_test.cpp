// The allocation rule of a thread travels with the work it hands to the
// worker pool: a request that fails on any worker throws, the job stops,
// and the exception reaches the handing thread once every worker has left
// the job; the pool then runs the next job whole. A program keeps the rule
// for the requests of containers too, whichever thread they fail on. The
// scratch objects of threads that start and end together stay each their
// own.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/qvDebug.h"
#include "base/qvMemory.h"
#include "base/qvProgram.h"
#include "base/qvThread.h"
#include "base/qvThreadScratch.h"
#include "base/qvWorkers.h"

namespace {

// A scratch object that tells the thread it was made for, and counts its
// makings and endings.
std::atomic<long> scratchMade{0}, scratchEnded{0};
struct Marked {
    long owner = -1;
    long uses = 0;
    Marked() noexcept { scratchMade++; }
    ~Marked() { scratchEnded++; }
};
thread_local qv::ThreadScratch<Marked> markedScratch;

// Uses the calling thread's object `times` times as thread `owner`: false
// when it was another thread's.
bool useScratch(long owner, long times)
{
    for (long i = 0; i < times; i++) {
        Marked &m = *markedScratch;
        if (m.owner != -1 && m.owner != owner) return false;
        m.owner = owner;
        m.uses++;
    }
    return true;
}

struct Work {
    long failingItem;
    std::atomic<long> done{0};
};

void allocateOrFail(long begin, long end, long, void *data)
{
    auto *work = static_cast<Work *>(data);
    for (long i = begin; i < end; i++) {
        void *block = xqvMallocArray(i == work->failingItem ? SIZE_MAX / 2 : 64, 4);
        _xqvFree(block);
        work->done++;
    }
}

TEST(AllocationRule, TravelsToThePoolAndBack)
{
    qvSetWorkerCount(4);
    constexpr long items = 4000;
    // The failing item on the calling thread's first chunk, and far in,
    // where a helper most likely takes it.
    for (long failing : {0L, items - 1}) {
        Work work{failing};
        const qv::ThrowingAllocations scope;
        EXPECT_THROW(qvRunWork(items, 10, 4, allocateOrFail, nullptr, &work), std::bad_alloc) << failing;
        EXPECT_LT(work.done.load(), items);
    }
    Work whole{-1};
    EXPECT_EQ(qvRunWork(items, 10, 4, allocateOrFail, nullptr, &whole), QV_TRUE);
    EXPECT_EQ(whole.done.load(), items);
    qvSetWorkerCount(0);
}

// Threads that start, use their scratch and end at once, beside the pool's
// threads (which keep theirs) doing the same: each has an object of its
// own, and every thread that ends ends its object.
TEST(AllocationRule, EachThreadsScratchIsItsOwn)
{
    const long made = scratchMade, ended = scratchEnded;
    constexpr long threadCount = 8;
    std::atomic<long> strays{0};
    std::vector<std::thread> threads;
    for (long t = 0; t < threadCount; t++) {
        threads.emplace_back([t, &strays] {
            if (!useScratch(t, 1000)) strays++;
        });
    }
    qvSetWorkerCount(4);
    qvRunWork(
        4000, 10, 4,
        [](long, long, long worker, void *data) {
            if (!useScratch(100 + worker, 10)) (*static_cast<std::atomic<long> *>(data))++;
        },
        nullptr, &strays);
    qvSetWorkerCount(0);
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(strays.load(), 0);
    EXPECT_EQ(scratchEnded - ended, threadCount);
    EXPECT_GE(scratchMade - made, threadCount + 1);
}

// A container's failed request, as the C++ library reports it.
[[noreturn]] void failLikeAContainer()
{
    throw std::bad_alloc();
}

// A job whose failure comes from a pool thread: the calling thread's chunk
// waits until a helper's chunk has failed, so the failure the job throws
// again on the calling thread is the helper's.
void failOnAHelper()
{
    struct Failed {
        std::atomic<bool> onHelper{false};
    } failed;
    qvSetWorkerCount(4);
    qvRunWork(
        1000, 10, 4,
        [](long, long, long worker, void *data) {
            auto *f = static_cast<Failed *>(data);
            if (worker == 0) {
                f->onHelper.wait(false);
                return;
            }
            f->onHelper.store(true);
            f->onHelper.notify_all();
            failLikeAContainer();
        },
        nullptr, &failed);
}

// What a program's main lets out: the death test's statement would catch
// an exception, and nothing catches one beyond a noexcept frame.
void nothingCatches(void (*fail)()) noexcept
{
    fail();
}

// A started program ends as a failed xqvMalloc ends it, through qvExit
// (its callbacks run), wherever the uncaught std::bad_alloc comes from: its
// main thread, the worker pool (thrown again on the thread that ran the
// job) or a thread of its own; an exit hook that returns cannot keep it.
TEST(AllocationRuleDeathTest, AnUncaughtFailureEndsAProgramWith255)
{
    struct Case {
        const char *where;
        void (*fail)();
    };
    const Case cases[] = {
        {"the main thread", [] { failLikeAContainer(); }},
        {"a pool thread", failOnAHelper},
        {"the main thread, whose exit hook returns",
         [] {
             qvSetExitFunc([](int) { return 0; });
             failLikeAContainer();
         }},
        {"a thread of its own",
         [] {
             void *thread = qvCreateThread(
                 0, 0, [](void *) -> int { failLikeAContainer(); }, nullptr);
             qvWaitThread(thread);
         }},
    };
    for (const Case &c : cases) {
        EXPECT_EXIT(
            {
                qvStartProgram();
                qvAddExitCallback([](void *) { std::fputs("callback ran\n", stderr); }, nullptr);
                nothingCatches(c.fail);
            },
            testing::ExitedWithCode(255), testing::EndsWith("Can't malloc more memory\ncallback ran\n"))
            << c.where;
    }
}

// Other exceptions that nothing catches still end the program as the C++
// library ends it.
TEST(AllocationRuleDeathTest, OtherUncaughtExceptionsStillAbort)
{
    EXPECT_DEATH(
        {
            qvStartProgram();
            nothingCatches([] { throw std::runtime_error("not memory"); });
        },
        "terminate called after throwing an instance of 'std::runtime_error'");
}

} // namespace
