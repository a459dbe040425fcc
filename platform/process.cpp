/*
 * Starts programs through posix_spawnp and collects their exit, in the calling thread or on a
 * detached one. Both entry points go through spawn, whose error number tells them whether there is
 * a child at all. Once there is, they wait for its pid, so that it does not stay a zombie.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char **environ;

namespace qv::platform {

namespace {

// Spawns argv[0] (searched along PATH) with the arguments as given, sharing
// the standard streams and no other open file. 0 or the error number.
int spawn(const std::vector<std::string> &argv, pid_t &pid)
{
    if (argv.empty()) return EINVAL;
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow the strings in argv, which outlive the spawn call.
    for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

} // namespace

ProcessOutcome runProcess(const std::vector<std::string> &argv)
{
    pid_t pid = 0;
    const int rc = spawn(argv, pid);
    if (rc != 0) return {ProcessOutcome::StartFailed, rc};

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // EINTR only means that a signal handler interrupted the wait, so the wait is repeated.
        if (errno != EINTR) return {ProcessOutcome::WaitFailed, errno};
    }
    return {ProcessOutcome::Exited, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

int startProcess(const std::vector<std::string> &argv)
{
    pid_t pid = 0;
    const int rc = spawn(argv, pid);
    if (rc != 0) return rc;
    // Captures pid by value, because the thread outlives this call.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

} // namespace qv::platform
