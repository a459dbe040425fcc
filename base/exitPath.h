#ifndef QV_EXIT_PATH_H
#define QV_EXIT_PATH_H

namespace qv {

// Ends the process with status through the exit hook when one is
// installed (and with exit() when there is none or it returns), without
// the exit callbacks or the setup writer: the end of qvFatalError.
[[noreturn]] void exitThroughHook(int status);

} // namespace qv

#endif
