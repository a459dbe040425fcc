#ifndef QV_PLATFORM_MUTEX_H
#define QV_PLATFORM_MUTEX_H

#include <pthread.h>

#include <atomic>
#include <string>

#include "platform/thread.h"

namespace qv::platform {

// A recursive mutex: its owner may lock it again and releases it by as many
// unlocks. When an owner ends while holding it, the next lock still succeeds
// and takes it over.
class Mutex {
public:
    // A null or empty name makes a mutex of its own. Opening a name that is
    // open already gives the same mutex within this process; it lives until
    // its last opener closes it.
    static Mutex *open(const char *name);
    static void close(Mutex *mutex);

    Mutex(const Mutex &) = delete;
    Mutex &operator=(const Mutex &) = delete;

    bool lock();
    // False when the calling thread does not hold the mutex.
    bool unlock();

private:
    Mutex();
    ~Mutex();

    pthread_mutex_t mutex_; // robust, not recursive: recursion is counted here
    std::atomic<ThreadId> owner_{0};
    int depth_ = 0; // locks held by the owner
    std::string name_;
    int openCount_ = 1; // guarded by the registry of named mutexes
};

} // namespace qv::platform

#endif
