#include "platform/desktop.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

namespace qv::platform {

bool openWithDefaultHandler(const std::string &target)
{
    char program[] = "xdg-open";
    std::string argument = target;
    char *argv[] = {program, argument.data(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    // The handler may stay until the document is closed; reap it in the
    // background so that the caller never waits for it.
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace qv::platform
