// The allocation rule of a thread travels with the work it hands to the
// worker pool: a request that fails on any worker throws, the job stops,
// and the exception reaches the handing thread once every worker has left
// the job; the pool then runs the next job whole.
#include <atomic>
#include <cstdint>
#include <new>

#include <gtest/gtest.h>

#include "base/qvMemory.h"
#include "base/qvWorkers.h"

namespace {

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

} // namespace
