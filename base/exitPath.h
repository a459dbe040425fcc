#ifndef QV_EXIT_PATH_H
#define QV_EXIT_PATH_H

namespace qv {

// Ends the process with status through the exit hook when one is
// installed (and with exit() when there is none or it returns), without
// the exit callbacks or the setup writer: the end of qvFatalError.
[[noreturn]] void exitThroughHook(int status);

// Makes a program keep the allocation rule for the requests of containers
// and of operator new too: a std::bad_alloc that nothing catches, on any
// thread (the worker pool throws a job's failure again on the thread that
// handed the job over), prints "Can't malloc more memory" (the size is gone
// with the failed request) and ends the process through qvExit with the
// status of a failed xqvMalloc, whatever the exit flag, in place of
// std::terminate's abort. Any other exception that reaches std::terminate
// goes on to the handler installed before. qvStartProgram calls it; a
// library leaves it to its program.
void endUncaughtAllocationFailures();

} // namespace qv

#endif
