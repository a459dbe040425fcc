/*
 * Runs pthreads that carry an id from a process-wide counter and end with an int status. The
 * Thread constructor hands id, body and priority to startThread in a heap block; startThread
 * adopts the id and runs the body. The status travels inside the pthread result pointer, from the
 * body's return or exitCurrentThread to join, which keeps it for later callers.
 */
#include "platform/thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>

namespace qv::platform {

namespace {

std::atomic<ThreadId> lastThreadId{0};
thread_local ThreadId ownThreadId = 0;

ThreadId newThreadId()
{
    return ++lastThreadId;
}

struct StartBlock {
    Thread::Body body;
    void *data;
    ThreadId id;
    int priority;
};

// Thread priorities run from -15 (idle) over 0 (normal) to 15 (time
// critical); nice values from 19 (lowest) to -20.
int niceFor(int priority)
{
    // Priority 5 becomes -10; 15 gives -30, held at -20, and -15 gives 30, held at 19.
    return std::clamp(-2 * priority, -20, 19);
}

void *startThread(void *arg)
{
    // Copied and freed before the body runs, since exitCurrentThread can end the thread without
    // returning here.
    const StartBlock start = *static_cast<StartBlock *>(arg);
    delete static_cast<StartBlock *>(arg);
    ownThreadId = start.id;
    if (start.priority != 0) {
        // Raising needs privileges; without them the thread runs at normal
        // priority.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceFor(start.priority));
    }
    return reinterpret_cast<void *>(static_cast<intptr_t>(start.body(start.data)));
}

} // namespace

ThreadId currentThreadId()
{
    if (ownThreadId == 0) ownThreadId = newThreadId();
    return ownThreadId;
}

void exitCurrentThread(int status)
{
    pthread_exit(reinterpret_cast<void *>(static_cast<intptr_t>(status)));
}

Thread::Thread(size_t stackSize, int priority, Body body, void *data)
{
    const ThreadId id = newThreadId();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize > 0) {
        pthread_attr_setstacksize(&attr, std::max(stackSize, static_cast<size_t>(PTHREAD_STACK_MIN)));
    }
    auto *start = new StartBlock{body, data, id, priority};
    started_ = pthread_create(&handle_, &attr, startThread, start) == 0;
    if (started_) {
        id_ = id;
    } else {
        // startThread never ran, so the block is still ours to free.
        delete start;
    }
    pthread_attr_destroy(&attr);
}

Thread::~Thread()
{
    if (started_ && !joined_) pthread_detach(handle_);
}

std::optional<int> Thread::join()
{
    if (!started_) return std::nullopt;
    // Held during the wait: a second caller blocks here, then finds joined_ set and does not join
    // the same pthread twice.
    std::lock_guard lock(joinMutex_);
    if (!joined_) {
        void *result = nullptr;
        if (pthread_join(handle_, &result) != 0) return std::nullopt;
        joined_ = true;
        status_ = static_cast<int>(reinterpret_cast<intptr_t>(result));
    }
    return status_;
}

} // namespace qv::platform
