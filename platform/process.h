#ifndef QV_PLATFORM_PROCESS_H
#define QV_PLATFORM_PROCESS_H

#include <string>
#include <vector>

namespace qv::platform {

struct ProcessOutcome {
    enum Kind {
        Exited,      // value: the exit status, -1 when the process was killed by a signal
        StartFailed, // value: the system's error number
        WaitFailed,  // value: the system's error number
    } kind;
    int value;
};

// Runs a program as a separate process and waits for it. argv[0] names the
// program, searched along PATH when it has no slash; the arguments reach it
// exactly as given (no shell sees them). The process shares the standard
// input, output and error of this one and inherits no other open file.
ProcessOutcome runProcess(const std::vector<std::string> &argv);

// Starts a program as runProcess does without waiting for it; a helper
// thread collects it when it ends. 0 when it started, else the system's error
// number.
int startProcess(const std::vector<std::string> &argv);

} // namespace qv::platform

#endif
