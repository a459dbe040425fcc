/*
 * Runs the library's events, mutexes and threads against each other with real threads. A worker
 * receives its shared state through one data pointer and reports back through its exit status,
 * which qvWaitThread returns. That state usually lives on the test's stack, so the thread has to
 * be waited for before the scope ends. Waiting does not release a handle: threads, events and
 * mutexes each need their own destroy call, made once nobody uses them any more.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvThread.h"

TEST(ThreadEvent, TimedWaitResults)
{
    // The first argument selects manual reset, the second the initial state. This event starts
    // set, and the first successful wait clears it.
    void *event = qvCreateEvent(QV_FALSE, QV_TRUE);
    EXPECT_EQ(qvWaitEventTimeout(event, 0), QV_WAIT_SIGNALED);
    EXPECT_EQ(qvWaitEventTimeout(event, 0), QV_WAIT_TIMEOUT); // auto reset cleared it
    EXPECT_EQ(qvWaitEventTimeout(event, -5), QV_WAIT_TIMEOUT); // other negatives poll
    EXPECT_EQ(qvWaitEventTimeout(event, 10), QV_WAIT_TIMEOUT);
    EXPECT_EQ(qvWaitEventTimeout(nullptr, 0), QV_WAIT_FAILED);
    EXPECT_TRUE(qvDestroyEvent(event));

    void *manual = qvCreateEvent(QV_TRUE, QV_FALSE);
    EXPECT_TRUE(qvSetEvent(manual));
    // -1 waits without a time limit. A manual event stays set after a wait, so the second wait
    // succeeds as well, until qvResetEvent clears it.
    EXPECT_EQ(qvWaitEventTimeout(manual, -1), QV_WAIT_SIGNALED);
    EXPECT_TRUE(qvWaitEvent(manual));
    EXPECT_TRUE(qvResetEvent(manual));
    EXPECT_EQ(qvWaitEventTimeout(manual, 0), QV_WAIT_TIMEOUT);
    EXPECT_TRUE(qvSetEvent(manual));
    EXPECT_TRUE(qvPulseEvent(manual)); // nobody waiting: it ends cleared
    EXPECT_EQ(qvWaitEventTimeout(manual, 0), QV_WAIT_TIMEOUT);
    EXPECT_TRUE(qvDestroyEvent(manual));
}

TEST(ThreadEvent, NullHandlesAreRefused)
{
    EXPECT_FALSE(qvSetEvent(nullptr));
    EXPECT_FALSE(qvResetEvent(nullptr));
    EXPECT_FALSE(qvPulseEvent(nullptr));
    EXPECT_FALSE(qvWaitEvent(nullptr));
    EXPECT_FALSE(qvDestroyEvent(nullptr));
    EXPECT_FALSE(qvLockMutex(nullptr));
    EXPECT_FALSE(qvUnlockMutex(nullptr));
    EXPECT_FALSE(qvWaitMutex(nullptr));
    // These two calls have no result to check; they only have to return.
    qvDestroyMutex(nullptr);
    qvDestroyThread(nullptr);
    // -2 marks a missing handle, and 0 below is the id that stands for no thread.
    EXPECT_EQ(qvWaitThread(nullptr), -2);
    EXPECT_EQ(qvGetThreadId(nullptr), 0);
}

namespace {

// Both events reset themselves and start cleared, so each set lets one wait through. rounds needs
// no lock, as only the worker touches it and its final value travels as the exit status.
struct Handshake {
    void *request = qvCreateEvent(QV_FALSE, QV_FALSE);
    void *answer = qvCreateEvent(QV_FALSE, QV_FALSE);
    int rounds = 0;
    // The worker waits on these events, so it must have ended before the object goes out of scope.
    ~Handshake()
    {
        qvDestroyEvent(request);
        qvDestroyEvent(answer);
    }
};

// Serves exactly 100 requests, and the test has to send as many, or this thread keeps waiting. It
// returns 100 on success and -1 if a wait fails.
int answerRequests(void *data)
{
    auto *handshake = static_cast<Handshake *>(data);
    for (int i = 0; i < 100; i++) {
        if (!qvWaitEvent(handshake->request)) return -1;
        handshake->rounds++;
        qvSetEvent(handshake->answer);
    }
    return handshake->rounds;
}

} // namespace

TEST(ThreadEvent, AutoResetEventsCarryAHandshake)
{
    Handshake handshake;
    void *thread = qvCreateThread(0, 0, answerRequests, &handshake);
    for (int i = 0; i < 100; i++) {
        qvSetEvent(handshake.request);
        // Waiting for the answer before the next request keeps the two sides in step. Two sets in
        // a row could merge into one, and a round would be missing.
        ASSERT_EQ(qvWaitEventTimeout(handshake.answer, -1), QV_WAIT_SIGNALED);
    }
    EXPECT_EQ(qvWaitThread(thread), 100);
    qvDestroyThread(thread);
}

namespace {

struct Counter {
    void *mutex = qvCreateMutex(nullptr);
    long value = 0;
    ~Counter() { qvDestroyMutex(mutex); }
};

// value is a plain long, so the mutex alone keeps increments from being lost. Each lock needs its
// own unlock: after the first one the mutex is still held, and other threads stay out until the
// second.
int addUnderLock(void *data)
{
    auto *counter = static_cast<Counter *>(data);
    for (int i = 0; i < 20000; i++) {
        if (!qvLockMutex(counter->mutex)) return 1;
        qvLockMutex(counter->mutex); // recursive: the owner may take it again
        counter->value++;
        qvUnlockMutex(counter->mutex);
        qvUnlockMutex(counter->mutex);
    }
    return 0;
}

// Ends on purpose while still holding the mutex.
int lockAndLeave(void *mutex)
{
    qvLockMutex(mutex);
    return 0;
}

// Passes the result of the unlock on as the exit status, so the test can check it from its own
// thread.
int tryUnlock(void *mutex)
{
    return qvUnlockMutex(mutex);
}

} // namespace

TEST(ThreadMutex, SeveralThreadsCountUnderOneMutex)
{
    Counter counter;
    std::vector<void *> threads;
    for (int i = 0; i < 4; i++) threads.push_back(qvCreateThread(0, 0, addUnderLock, &counter));
    for (void *thread : threads) {
        EXPECT_EQ(qvWaitThread(thread), 0);
        qvDestroyThread(thread);
    }
    // A single lost update would leave the sum below 80000.
    EXPECT_EQ(counter.value, 4 * 20000);
    EXPECT_TRUE(qvWaitMutex(counter.mutex));
}

TEST(ThreadMutex, OnlyTheOwnerUnlocks)
{
    void *mutex = qvCreateMutex(nullptr);
    ASSERT_TRUE(qvLockMutex(mutex));
    void *thread = qvCreateThread(0, 0, tryUnlock, mutex);
    EXPECT_EQ(qvWaitThread(thread), QV_FALSE);
    qvDestroyThread(thread);
    // The refused attempt of the other thread changed nothing: this thread still holds the mutex
    // and can release it once.
    EXPECT_TRUE(qvUnlockMutex(mutex));
    EXPECT_FALSE(qvUnlockMutex(mutex)); // not held any more
    qvDestroyMutex(mutex);
}

TEST(ThreadMutex, MutexOfAnEndedOwnerCanBeTaken)
{
    void *mutex = qvCreateMutex(nullptr);
    void *thread = qvCreateThread(0, 0, lockAndLeave, mutex);
    // Waiting first makes sure the owner has really ended before the mutex is taken.
    EXPECT_EQ(qvWaitThread(thread), 0);
    qvDestroyThread(thread);
    EXPECT_TRUE(qvLockMutex(mutex));
    EXPECT_TRUE(qvUnlockMutex(mutex));
    qvDestroyMutex(mutex);
}

TEST(ThreadMutex, NamedMutexesAreSharedWithinTheProcess)
{
    void *first = qvCreateMutex("qv-test-mutex");
    void *second = qvCreateMutex("qv-test-mutex");
    void *other = qvCreateMutex("qv-test-other");
    // Opening a name again gives the same handle, yet each opening needs its own destroy; the
    // mutex lives until the last one.
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    // An empty name counts as none, so this mutex is shared with nobody.
    void *unnamed = qvCreateMutex("");
    EXPECT_NE(unnamed, first);
    qvDestroyMutex(unnamed);
    qvDestroyMutex(first);
    EXPECT_TRUE(qvLockMutex(second)); // still open through the second opener
    EXPECT_TRUE(qvUnlockMutex(second));
    qvDestroyMutex(second);
    qvDestroyMutex(other);
}

namespace {

struct IdCheck {
    int seenId = 0;
};

int reportOwnId(void *data)
{
    // Written by the thread and read by the test only after qvWaitThread, which orders the two
    // accesses.
    static_cast<IdCheck *>(data)->seenId = qvGetCurrentThreadId();
    return 7;
}

int exitEarly(void *)
{
    // Ends the thread here with status 5; the return below would give 0 and is not reached.
    qvExitThread(5);
    return 0;
}

} // namespace

TEST(ThreadLife, ExitStatusAndIds)
{
    IdCheck check;
    void *thread = qvCreateThread(0, 0, reportOwnId, &check);
    EXPECT_NE(qvGetThreadId(thread), 0);
    EXPECT_EQ(qvWaitThread(thread), 7);
    EXPECT_EQ(qvWaitThread(thread), 7); // waiting again gives the same status
    // The handle still knows its id after the thread has ended, until it is destroyed.
    EXPECT_TRUE(qvEqThreadId(qvGetThreadId(thread), check.seenId));
    EXPECT_FALSE(qvEqThreadId(qvGetCurrentThreadId(), check.seenId));
    EXPECT_EQ(qvGetCurrentThreadId(), qvGetCurrentThreadId());
    qvDestroyThread(thread);

    void *early = qvCreateThread(64 * 1024, -2, exitEarly, nullptr);
    EXPECT_EQ(qvWaitThread(early), 5);
    qvDestroyThread(early);
}

TEST(ThreadLife, SeveralThreadsWaitForOne)
{
    Handshake handshake;
    void *worker = qvCreateThread(0, 0, answerRequests, &handshake);
    // Atomic because several watchers may count at the same moment.
    std::atomic<int> agreed{0};
    std::vector<std::thread> watchers;
    for (int i = 0; i < 3; i++) {
        watchers.emplace_back([&] {
            if (qvWaitThread(worker) == 100) agreed++;
        });
    }
    for (int i = 0; i < 100; i++) {
        qvSetEvent(handshake.request);
        // A failure here must not leave the test early: destroying a std::thread that was not
        // joined ends the program.
        EXPECT_EQ(qvWaitEventTimeout(handshake.answer, -1), QV_WAIT_SIGNALED);
    }
    // The watchers use the worker's handle, so they have to finish before it is destroyed.
    for (auto &watcher : watchers) watcher.join();
    EXPECT_EQ(agreed.load(), 3);
    qvDestroyThread(worker);
}
