#include "platform/event.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

namespace qv::platform {

// Each waiter has its own flag, so a signal reaches exactly the threads that
// were waiting when it was given, never one that arrives afterwards.
struct Event::Waiter {
    std::condition_variable wake;
    bool released = false;
};

Event::Event(bool manualReset, bool initiallySignalled)
    : manualReset_(manualReset), signalled_(initiallySignalled)
{
}

void Event::releaseFirst()
{
    Waiter *first = waiters_.front();
    waiters_.pop_front();
    first->released = true;
    first->wake.notify_one();
}

void Event::releaseAll()
{
    while (!waiters_.empty()) releaseFirst();
}

void Event::set()
{
    std::lock_guard lock(mutex_);
    if (manualReset_) {
        signalled_ = true;
        releaseAll();
    } else if (!waiters_.empty()) {
        releaseFirst(); // the signal is consumed by that waiter
    } else {
        signalled_ = true;
    }
}

void Event::reset()
{
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

void Event::pulse()
{
    std::lock_guard lock(mutex_);
    if (manualReset_) {
        releaseAll();
    } else if (!waiters_.empty()) {
        releaseFirst();
    }
    signalled_ = false;
}

size_t Event::waiting()
{
    std::lock_guard lock(mutex_);
    return waiters_.size();
}

bool Event::wait(long timeoutMs)
{
    std::unique_lock lock(mutex_);
    if (signalled_) {
        if (!manualReset_) signalled_ = false;
        return true;
    }
    if (timeoutMs == 0) return false;

    Waiter self;
    waiters_.push_back(&self);
    // Beyond about 30 years a time-out is as good as none, and the clock
    // arithmetic cannot overflow.
    constexpr long longestTimeoutMs = 1000L * 1000 * 1000 * 1000;
    if (timeoutMs < 0 || timeoutMs > longestTimeoutMs) {
        self.wake.wait(lock, [&] { return self.released; });
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (self.wake.wait_until(lock, deadline, [&] { return self.released; })) return true;
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &self));
    return false;
}

} // namespace qv::platform
