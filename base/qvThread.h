#ifndef QV_THREAD_H
#define QV_THREAD_H

#include <cstddef>

#include "base/qvTypes.h"

// Threads, mutexes, events and command threads.
//
// Threads are records behind untyped pointers; mutexes and events are untyped
// handles. Every function accepts null and then does nothing and answers 0
// (or the result named below). Mutexes are recursive. Waits that would keep a
// window message loop running elsewhere simply wait here: no message queue
// exists below the GUI toolkit.

typedef int (*qvThreadFunc)(void *data);

// Starts func(data) at once. A stack size of 0 takes the default; priority 0
// is normal, negative values lower and positive values higher (-15 idle to 15
// time critical). Never null: when the thread cannot start, the record holds
// no thread and qvWaitThread on it answers -2.
void *qvCreateThread(size_t stack_size, int priority, qvThreadFunc func, void *data);
// Forgets the record; the thread itself runs on. Wait first, then destroy.
void qvDestroyThread(void *thread);
// The thread's exit status once it has ended (later waits give it again); -2
// for a null record, a thread that never started or one waiting for itself.
int qvWaitThread(void *thread);
// Ends the calling thread with that status.
void qvExitThread(int status);
// Thread ids are unique for the life of the process and never 0; a record
// whose thread did not start has the id 0.
int qvGetCurrentThreadId(void);
int qvGetThreadId(void *thread);
qvBool qvEqThreadId(int id1, int id2);

// A null or empty name gives a mutex of its own; a name gives the mutex of
// that name within this process, shared by all who open it.
void *qvCreateMutex(const char *name);
void qvDestroyMutex(void *mutex);
// Waits without limit; 1 once held (also when the previous owner ended while
// holding it), 0 for null.
qvBool qvLockMutex(void *mutex);
// 0 for null or when the calling thread does not hold the mutex.
qvBool qvUnlockMutex(void *mutex);
// Waits until the mutex is free and releases it at once.
qvBool qvWaitMutex(void *mutex);

// A manual-reset event stays signalled until reset; an auto-reset event lets
// one waiter through per signal. A pulse releases only the threads waiting at
// that moment (all, or one for auto-reset) and leaves the event cleared.
void *qvCreateEvent(qvBool manual_reset, qvBool initial_state);
qvBool qvDestroyEvent(void *event);
qvBool qvSetEvent(void *event);
qvBool qvResetEvent(void *event);
qvBool qvPulseEvent(void *event);
// 1 when the event was signalled, 0 for null.
qvBool qvWaitEvent(void *event);

#define QV_WAIT_SIGNALED 0
#define QV_WAIT_TIMEOUT 1
#define QV_WAIT_FAILED (-1)
// Time-out -1 waits without limit, 0 or another negative value only polls.
// QV_WAIT_SIGNALED or QV_WAIT_TIMEOUT; QV_WAIT_FAILED for null. (Events are
// never abandoned, so the abandoned result 2 does not occur.)
int qvWaitEventTimeout(void *event, long timeout_ms);

// Command threads run an external command as a separate process and report on
// the callback, from the command thread: QV_COMMAND_STARTED (value 0) first,
// then QV_COMMAND_EXITED (value: exit status, -1 when the process was killed
// by a signal), QV_COMMAND_START_FAILED (value: system error number) or
// QV_COMMAND_WAIT_FAILED (value: system error number), and QV_COMMAND_ENDING
// (value 0) last. The callback's answer is not used.
#define QV_COMMAND_STARTED 0
#define QV_COMMAND_ENDING 1
#define QV_COMMAND_EXITED 2
#define QV_COMMAND_START_FAILED 3
#define QV_COMMAND_WAIT_FAILED 4
typedef int (*qvCommandCallbackFunc)(int type, int value, void *data);

// The command line is split into words at blanks and tabs; single or double
// quotes keep blanks inside a word, and a backslash outside single quotes
// takes the next character as it is. The first word names the program,
// searched along PATH. No shell is involved, so nothing in the words can
// change which program runs. 1 when the command thread started; 0 for a null
// or empty command line. Nothing waits for a command thread; a command still
// running when the program exits is not waited for.
qvBool qvCreateCommandThread(const char *command, qvCommandCallbackFunc callback, void *data);
// The same with the words given one by one in a null-terminated array.
qvBool qvCreateCommandThreadArgv(const char *const *argv, qvCommandCallbackFunc callback,
                                 void *data);

#endif
