/*
 * Tests user events posted by worker threads: they must be handled on the GUI thread, in the order
 * each worker sent them, and keep flowing while the GUI thread waits for a worker. Workers post
 * numbers packed into the data pointer, and collect unpacks them into received while the test runs
 * the event loop.
 */
#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvThread.h"
#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/qvContainer.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/qvButton.h"

// User events posted from worker threads, delivered on the GUI thread.
namespace {

// Must stay below 65536, because the sequence number has just the low 16 bits of the data.
constexpr int perThread = 500;

struct Received {
    int thread;
    int sequence;
    bool onGuiThread;
};
// Has no lock: it relies on collect running on the GUI thread, which onGuiThread checks.
std::vector<Received> received;
int guiThread = 0;
qvComponent target = nullptr;
int nestedResult = 0;

int collect(qvComponent, long, void *data)
{
    // Undoes the packing in poster: 0x20005 gives thread 2, sequence 5.
    const intptr_t word = reinterpret_cast<intptr_t>(data);
    received.push_back({static_cast<int>(word >> 16), static_cast<int>(word & 0xFFFF),
                        qvGetCurrentThreadId() == guiThread});
    return 1;
}

int poster(void *data)
{
    const intptr_t thread = reinterpret_cast<intptr_t>(data);
    for (int i = 0; i < perThread; i++) {
        // A refused post ends the thread with 1, which the test sees in the result of
        // qvWaitThread.
        if (!qvPostEvent(target, 0x4000, reinterpret_cast<void *>((thread << 16) | i))) return 1;
    }
    return 0;
}

struct ThreadedEvents : qvtest::ToolkitFixture {
    void SetUp() override
    {
        ToolkitFixture::SetUp();
        received.clear();
        guiThread = qvGetCurrentThreadId();
        qvComponent frame = qvCreateFrame("frame", nullptr);
        target = qvCreateProgressBar(qvCreateBox(frame, "column", 0, nullptr), "bar", nullptr);
        ASSERT_TRUE(qvAddPostEventFunc(target, collect));
    }
};

TEST_F(ThreadedEvents, TwoThreadsEventsArriveInEachThreadsOrder)
{
    void *first = qvCreateThread(0, 0, poster, reinterpret_cast<void *>(1));
    void *second = qvCreateThread(0, 0, poster, reinterpret_cast<void *>(2));
    while (received.size() < 2 * perThread && !HasFailure()) qvProcessNextEvent(app);
    EXPECT_EQ(qvWaitThread(first), 0);
    EXPECT_EQ(qvWaitThread(second), 0);
    qvDestroyThread(first);
    qvDestroyThread(second);
    ASSERT_EQ(received.size(), 2u * perThread);
    // Holds the next sequence number expected, indexed by thread 1 or 2; slot 0 is unused. The two
    // streams may mix freely, but neither may skip or reorder.
    int next[3] = {0, 0, 0};
    for (const Received &r : received) {
        ASSERT_TRUE(r.thread == 1 || r.thread == 2);
        EXPECT_EQ(r.sequence, next[r.thread]++);
        EXPECT_TRUE(r.onGuiThread);
    }
}

int workerEndingWithThree(void *)
{
    qvPostEvent(target, 0x4002, reinterpret_cast<void *>(7));
    return 3;
}

// Runs as a handler inside the outer wait loop, so its own qvWaitThreadLoop is refused with -2.
// The plain qvWaitThread then ends the wait before the thread is destroyed.
int nestedWait(qvComponent, long, void *)
{
    void *idle = qvCreateThread(0, 0, [](void *) { return 0; }, nullptr);
    nestedResult = qvWaitThreadLoop(qvGetApplication(), idle);
    qvWaitThread(idle);
    qvDestroyThread(idle);
    return 1;
}

TEST_F(ThreadedEvents, TheWaitLoopKeepsEventsFlowingAndRefusesANestedWait)
{
    ASSERT_TRUE(qvAddPostEventFunc(target, nestedWait));
    nestedResult = 0;
    void *worker = qvCreateThread(0, 0, workerEndingWithThree, nullptr);
    // The result 0 reports that the wait worked; it is not the 3 the worker returned.
    EXPECT_EQ(qvWaitThreadLoop(app, worker), 0);
    // The event the worker posted may arrive after the wake-up.
    pump();
    qvDestroyThread(worker);
    ASSERT_EQ(received.size(), 1u);
    // The worker posted a bare 7, so the upper bits are zero and the sequence is 7.
    EXPECT_EQ(received[0].sequence, 7);
    EXPECT_TRUE(received[0].onGuiThread);
    EXPECT_EQ(nestedResult, -2);
    EXPECT_EQ(qvWaitThreadLoop(app, nullptr), -2);
}

} // namespace
