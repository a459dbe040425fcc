#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/event.h"

using qv::platform::Event;

namespace {

// Threads that wait on an event without limit and count their releases.
class Waiters {
public:
    Waiters(Event &event, int count) : event_(event)
    {
        for (int i = 0; i < count; i++) {
            threads_.emplace_back([this] {
                if (event_.wait(-1)) {
                    released_++;
                    released_.notify_all();
                }
            });
        }
        // Every thread must be blocked before the test signals; the event
        // tells no one when a waiter arrives, so this looks until it sees
        // them all, however long a busy machine takes to start them.
        while (event_.waiting() < static_cast<size_t>(count)) std::this_thread::yield();
    }
    ~Waiters()
    {
        for (auto &thread : threads_) thread.join();
    }
    int released() const { return released_.load(); }
    // Waits until n threads have counted their release; a release that never
    // comes is stopped by the test runner's limit.
    void awaitReleased(int n) const
    {
        for (int seen = released_.load(); seen < n; seen = released_.load()) released_.wait(seen);
    }

private:
    Event &event_;
    std::vector<std::thread> threads_;
    std::atomic<int> released_{0};
};

} // namespace

TEST(PlatformEvent, AutoResetSetReleasesOneWaiterAndStaysClear)
{
    Event event(false, false);
    Waiters waiters(event, 2);
    ASSERT_EQ(event.waiting(), 2u);
    event.set();
    EXPECT_EQ(event.waiting(), 1u);
    waiters.awaitReleased(1);
    EXPECT_FALSE(event.wait(0)); // the signal went to the waiter
    event.set();
    waiters.awaitReleased(2);
}

TEST(PlatformEvent, ManualResetSetReleasesAllAndStaysSignalled)
{
    Event event(true, false);
    {
        Waiters waiters(event, 3);
        event.set();
        EXPECT_EQ(event.waiting(), 0u);
        waiters.awaitReleased(3);
    }
    EXPECT_TRUE(event.wait(0));
    EXPECT_TRUE(event.wait(0));
    event.reset();
    EXPECT_FALSE(event.wait(0));
}

TEST(PlatformEvent, PulseReleasesOnlyThreadsWaitingAtThatMoment)
{
    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "manual reset" : "auto reset");
        Event event(manual, false);
        Waiters waiters(event, 3);
        event.pulse();
        const int released = manual ? 3 : 1;
        EXPECT_EQ(event.waiting(), static_cast<size_t>(3 - released));
        waiters.awaitReleased(released);
        EXPECT_FALSE(event.wait(0));
        // A pulse with nobody waiting is lost.
        Event idle(manual, true);
        idle.pulse();
        EXPECT_FALSE(idle.wait(0));
        if (!manual) {
            event.pulse();
            event.pulse();
        }
        waiters.awaitReleased(3);
    }
}

TEST(PlatformEvent, TimedWaitGivesUpAndLeavesNoWaiterBehind)
{
    Event event(false, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.wait(20)); // at least the time asked for: load only lengthens it
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_EQ(event.waiting(), 0u);
    event.set(); // kept for the next waiter, not given to the one that left
    EXPECT_TRUE(event.wait(0));
}
