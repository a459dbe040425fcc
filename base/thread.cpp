/*
 * Offers threads, mutexes and events as untyped handles over the platform classes. A create call
 * gives out an object's address as void *, the later calls cast it back to its class, and the
 * matching destroy call ends its use. The cast checks nothing, so a handle must go only to calls
 * of its own kind, and to none after it is destroyed.
 */
#include "base/qvThread.h"

#include "base/qvDebug.h"
#include "platform/event.h"
#include "platform/mutex.h"
#include "platform/thread.h"

using qv::platform::Event;
using qv::platform::Mutex;
using qv::platform::Thread;

namespace {

Thread *asThread(void *thread)
{
    return static_cast<Thread *>(thread);
}

Mutex *asMutex(void *mutex)
{
    return static_cast<Mutex *>(mutex);
}

Event *asEvent(void *event)
{
    return static_cast<Event *>(event);
}

} // namespace

void *qvCreateThread(size_t stack_size, int priority, qvThreadFunc func, void *data)
{
    return new Thread(stack_size, priority, func, data);
}

void qvDestroyThread(void *thread)
{
    delete asThread(thread);
}

// Returns the thread's own exit status; -2 stands for a null handle or a join that yields no
// status.
int qvWaitThread(void *thread)
{
    if (thread == nullptr) return -2;
    const auto status = asThread(thread)->join();
    if (!status) return -2;
    qvDebug(80, "qvWaitThread", "done: status = %ld\n", static_cast<long>(*status));
    return *status;
}

void qvExitThread(int status)
{
    qv::platform::exitCurrentThread(status);
}

int qvGetCurrentThreadId(void)
{
    return qv::platform::currentThreadId();
}

int qvGetThreadId(void *thread)
{
    return thread != nullptr ? asThread(thread)->id() : 0;
}

qvBool qvEqThreadId(int id1, int id2)
{
    return id1 == id2 ? QV_TRUE : QV_FALSE;
}

// Mutexes are opened and closed through Mutex itself, not with new and delete as threads and
// events are.
void *qvCreateMutex(const char *name)
{
    return Mutex::open(name);
}

void qvDestroyMutex(void *mutex)
{
    Mutex::close(asMutex(mutex));
}

qvBool qvLockMutex(void *mutex)
{
    return mutex != nullptr && asMutex(mutex)->lock() ? QV_TRUE : QV_FALSE;
}

qvBool qvUnlockMutex(void *mutex)
{
    return mutex != nullptr && asMutex(mutex)->unlock() ? QV_TRUE : QV_FALSE;
}

// Gives the mutex back as soon as it is taken, so the caller does not hold it on return.
qvBool qvWaitMutex(void *mutex)
{
    if (!qvLockMutex(mutex)) return QV_FALSE;
    return qvUnlockMutex(mutex);
}

void *qvCreateEvent(qvBool manual_reset, qvBool initial_state)
{
    return new Event(manual_reset != 0, initial_state != 0);
}

qvBool qvDestroyEvent(void *event)
{
    if (event == nullptr) return QV_FALSE;
    delete asEvent(event);
    return QV_TRUE;
}

qvBool qvSetEvent(void *event)
{
    if (event == nullptr) return QV_FALSE;
    asEvent(event)->set();
    return QV_TRUE;
}

qvBool qvResetEvent(void *event)
{
    if (event == nullptr) return QV_FALSE;
    asEvent(event)->reset();
    return QV_TRUE;
}

qvBool qvPulseEvent(void *event)
{
    if (event == nullptr) return QV_FALSE;
    asEvent(event)->pulse();
    return QV_TRUE;
}

// A timeout and a failed wait both come back as QV_FALSE.
qvBool qvWaitEvent(void *event)
{
    return qvWaitEventTimeout(event, -1) == QV_WAIT_SIGNALED ? QV_TRUE : QV_FALSE;
}

int qvWaitEventTimeout(void *event, long timeout_ms)
{
    if (event == nullptr) return QV_WAIT_FAILED;
    // Only -1 passes through as a negative value, as qvWaitEvent sends it; -5 becomes 0.
    if (timeout_ms < -1) timeout_ms = 0;
    return asEvent(event)->wait(timeout_ms) ? QV_WAIT_SIGNALED : QV_WAIT_TIMEOUT;
}
