/*
 * Builds a recursive lock from a robust pthread mutex by keeping the owner's thread id and a depth
 * beside it. open and close count the openers of a name under one registry lock, and the last
 * close deletes the object. lock and unlock compare owner_ with the caller's id first, and touch
 * the pthread mutex only for the outermost lock and its matching unlock.
 */
#include "platform/mutex.h"

#include <cerrno>
#include <map>
#include <mutex>

namespace qv::platform {

namespace {

std::mutex registryMutex;
std::map<std::string, Mutex *> &namedMutexes()
{
    static std::map<std::string, Mutex *> registry;
    return registry;
}

} // namespace

Mutex::Mutex()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&mutex_);
}

Mutex *Mutex::open(const char *name)
{
    if (name == nullptr || name[0] == '\0') return new Mutex;
    std::lock_guard lock(registryMutex);
    auto [it, inserted] = namedMutexes().try_emplace(name, nullptr);
    if (inserted) {
        it->second = new Mutex;
        it->second->name_ = name;
    } else {
        it->second->openCount_++;
    }
    return it->second;
}

void Mutex::close(Mutex *mutex)
{
    if (mutex == nullptr) return;
    if (!mutex->name_.empty()) {
        std::lock_guard lock(registryMutex);
        if (--mutex->openCount_ > 0) return;
        namedMutexes().erase(mutex->name_);
    }
    delete mutex;
}

bool Mutex::lock()
{
    const ThreadId self = currentThreadId();
    // Relaxed order is enough: a thread stores only its own id or 0, so the ids match just when
    // this thread already holds the mutex.
    if (owner_.load(std::memory_order_relaxed) == self) {
        depth_++;
        return true;
    }
    const int rc = pthread_mutex_lock(&mutex_);
    if (rc == EOWNERDEAD) {
        // The previous owner ended while holding it: take it over as is.
        pthread_mutex_consistent(&mutex_);
    } else if (rc != 0) {
        return false;
    }
    owner_.store(self, std::memory_order_relaxed);
    // Set, not added to, since an owner that ended may have left a depth behind.
    depth_ = 1;
    return true;
}

bool Mutex::unlock()
{
    if (owner_.load(std::memory_order_relaxed) != currentThreadId()) return false;
    if (--depth_ > 0) return true;
    // Cleared while still held; after the pthread unlock this could wipe out the next owner's id.
    owner_.store(0, std::memory_order_relaxed);
    return pthread_mutex_unlock(&mutex_) == 0;
}

} // namespace qv::platform
