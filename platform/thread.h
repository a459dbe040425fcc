#ifndef QV_PLATFORM_THREAD_H
#define QV_PLATFORM_THREAD_H

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

namespace qv::platform {

// Thread ids are numbers of our own, unique for the life of the process (a
// system thread id may be handed to a new thread once the old one ended).
// Threads that this layer did not start get theirs on first asking.
using ThreadId = int32_t;

ThreadId currentThreadId();

// Ends the calling thread; a thread started by Thread reports the status.
[[noreturn]] void exitCurrentThread(int status);

class Thread {
public:
    using Body = int (*)(void *data);

    // Starts body(data) at once. A stack size of 0 takes the default; the
    // priority follows the usual scale of thread priorities (0 normal,
    // negative lower, positive higher) and is applied as far as the system
    // lets this process.
    Thread(size_t stackSize, int priority, Body body, void *data);
    // Lets a thread that nobody waited for run on and clean up by itself.
    ~Thread();
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    bool started() const { return started_; }
    ThreadId id() const { return id_; } // 0 when the thread did not start

    // Waits for the thread to end and gives its status; later calls, also
    // from other threads, give the same status. Empty when the thread never
    // started or cannot be waited for (a thread waiting for itself).
    std::optional<int> join();

private:
    pthread_t handle_{};
    bool started_ = false;
    ThreadId id_ = 0;
    std::mutex joinMutex_;
    bool joined_ = false;
    int status_ = 0;
};

} // namespace qv::platform

#endif
