/*
 * Passes messages between threads through a deque and two flags guarded by one mutex, with a
 * condition variable to rouse the taker. Posting and waking set their state under the lock and
 * notify after releasing it, so the roused thread need not wait for the mutex.
 */
#include "platform/window/messageQueue.h"

#include <chrono>

namespace qv::window {

bool MessageQueue::post(const qvWinMessage &message)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return false;
        messages_.push_back(message);
    }
    ready_.notify_one();
    return true;
}

void MessageQueue::wake()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The flag keeps a wake that comes while nobody waits; several wakes before a take merge
        // into one.
        woken_ = true;
    }
    ready_.notify_one();
}

bool MessageQueue::take(qvWinMessage *message, long timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    auto arrived = [this] { return !messages_.empty() || woken_; };
    // No time to wait is a plain look: a timed wait of zero still sleeps for
    // the timer's slack.
    if (timeoutMs < 0)
        ready_.wait(lock, arrived);
    else if (timeoutMs == 0 ? !arrived() : !ready_.wait_for(lock, std::chrono::milliseconds(timeoutMs), arrived))
        return false;
    // Messages go first: a wake pending beside them stays set until the queue is empty.
    if (messages_.empty()) {
        woken_ = false;
        *message = {0, QV_WM_NULL, 0, 0, 0, {0, 0}};
        return true;
    }
    *message = messages_.front();
    messages_.pop_front();
    return true;
}

// A pending wake does not count, so take() may return at once although this says true.
bool MessageQueue::empty()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_.empty();
}

size_t MessageQueue::size()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_.size();
}

void MessageQueue::close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    messages_.clear();
}

void MessageQueue::reopen()
{
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = false;
    // Drops a wake left from before, which would otherwise end the first take() early.
    woken_ = false;
}

} // namespace qv::window
