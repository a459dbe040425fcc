#ifndef QV_PLATFORM_EVENT_H
#define QV_PLATFORM_EVENT_H

#include <deque>
#include <mutex>

namespace qv::platform {

// An event that threads wait for. A manual-reset event stays signalled until
// it is reset and releases every waiter; an auto-reset event releases one
// waiter per signal and clears itself. A pulse releases only the threads
// waiting at that moment (all of them, or one for auto-reset) and leaves the
// event cleared.
class Event {
public:
    Event(bool manualReset, bool initiallySignalled);
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;

    void set();
    void reset();
    void pulse();
    // True when the event was signalled, false on time-out. timeoutMs below
    // 0 waits without limit, 0 only polls.
    bool wait(long timeoutMs);
    // Threads blocked in wait() at this moment.
    size_t waiting();

private:
    struct Waiter;
    void releaseFirst();
    void releaseAll();

    std::mutex mutex_;
    const bool manualReset_;
    bool signalled_;
    std::deque<Waiter *> waiters_; // in order of arrival
};

} // namespace qv::platform

#endif
