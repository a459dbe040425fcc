#ifndef QV_TESTS_SUPPORT_PROGRAM_RUNS_H
#define QV_TESTS_SUPPORT_PROGRAM_RUNS_H

// The project's programs run as users run them while their output is being
// written: killed by a signal at a known point, or under a file-size limit.
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/base_test_util.h"

namespace qvtest {

// The names in a folder.
inline std::set<std::string> names(const ScratchDir &dir)
{
    std::set<std::string> found;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
        found.insert(entry.path().filename().string());
    }
    return found;
}

// The text at an address of a stopped child, up to its end or 4096 bytes.
inline std::string childText(pid_t pid, unsigned long long address)
{
    std::string text;
    while (text.size() < 4096) {
        errno = 0;
        const long word = ptrace(PTRACE_PEEKDATA, pid, address + text.size(), nullptr);
        if (errno != 0) break;
        char bytes[sizeof word];
        std::memcpy(bytes, &word, sizeof word);
        for (char byte : bytes) {
            if (byte == '\0') return text;
            text += byte;
        }
    }
    return text;
}

// A temporary of the atomic file: ".<target>.<tag>.tmp".
inline bool isTemporaryOf(const std::string &path, const std::string &target)
{
    const std::string base = path.substr(path.rfind('/') + 1);
    return base.starts_with("." + target + ".") && base.ends_with(".tmp");
}

// Runs a program in the folder, stopped by the system at each of its calls
// (on its first thread) until it has created a temporary of the target and
// let the held signals through again, the temporary entered in the list
// that the signal handler reads; there it is sent the signal and let go.
// The program's status, or -1 when it never made one.
//
// The signal goes in only then: a signal that came while the first thread
// still held it would go to another thread of the program, whose handler
// waits a bounded while for the temporary being made, and the first
// thread, stopped here until it is let go, might not make it in that
// while on a busy machine.
inline int signalledWhileWriting(const ScratchDir &dir, const char *program, const std::vector<std::string> &args,
                                 const std::string &target, int signal)
{
    std::vector<char *> argv = {const_cast<char *>(program)};
    for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        if (chdir(dir.path().c_str()) != 0 || dup2(quiet, 1) < 0 || dup2(quiet, 2) < 0) _exit(126);
        // As a shell starts a program in the foreground, whatever this
        // process inherited (a background job ignores interrupts).
        for (const int ending : {SIGINT, SIGTERM, SIGHUP}) std::signal(ending, SIG_DFL);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
        raise(SIGSTOP);
        execv(program, argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return -1;
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    // The call under way is the one awaited: first the one that makes a new
    // file of the target's temporary name, then the one that lets the held
    // signals through again.
    bool awaited = false;
    bool created = false; // the temporary exists; the signals are still held
    int pass = 0;         // a signal of the program's own, passed on
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, pass) != 0 || waitpid(pid, &status, 0) != pid) return -1;
        if (WIFEXITED(status) || WIFSIGNALED(status)) return -1;
        pass = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            if (WSTOPSIG(status) != SIGTRAP) pass = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info call{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof call, &call) <= 0) return -1;
        if (call.op == PTRACE_SYSCALL_INFO_ENTRY && created) {
            awaited = call.entry.nr == SYS_rt_sigprocmask;
        } else if (call.op == PTRACE_SYSCALL_INFO_ENTRY) {
            const auto &arguments = call.entry.args;
            awaited = call.entry.nr == SYS_openat && (arguments[2] & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) &&
                      isTemporaryOf(childText(pid, arguments[1]), target);
        } else if (call.op == PTRACE_SYSCALL_INFO_EXIT && awaited && created) {
            break;
        } else if (call.op == PTRACE_SYSCALL_INFO_EXIT && awaited && !call.exit.is_error) {
            created = true;
        }
    }
    kill(pid, signal);
    ptrace(PTRACE_DETACH, pid, nullptr, 0);
    return waitpid(pid, &status, 0) == pid ? status : -1;
}

// Runs a program in the folder with the files it writes limited to the bytes
// given (a write past the limit fails), the limit's signal handled as given:
// ignored, or at its default as a shell leaves it; the extra environment is
// set first. The exit status (-1 when it did not exit) and what it printed
// on both of its streams, which come through one pipe.
inline std::pair<int, std::string> runUnderFileLimit(const ScratchDir &dir, const char *program,
                                                     const std::vector<std::string> &args, rlim_t bytes,
                                                     sighandler_t limitSignal,
                                                     const std::vector<std::pair<std::string, std::string>> &env = {})
{
    std::vector<char *> argv = {const_cast<char *>(program)};
    for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    int channel[2];
    if (pipe(channel) != 0) return {-1, ""};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        if (chdir(dir.path().c_str()) != 0 || dup2(channel[1], 1) < 0 || dup2(channel[1], 2) < 0) _exit(126);
        for (const auto &[name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        signal(SIGXFSZ, limitSignal);
        const rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        execv(program, argv.data());
        _exit(127);
    }
    close(channel[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(channel[0]);
    int status = 0;
    const bool exited = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
    return {exited ? WEXITSTATUS(status) : -1, text};
}

// What a program run with a standard output of the caller's printed: its
// exit status (-1 when it did not exit), what came back through the
// standard output when the caller read it, and its standard error.
struct StandardOutputRun {
    int status = -1;
    std::string out, err;
};

// Runs a program in the folder with `output` as its standard output (a
// file opened as a shell's redirection opens it, a pipe's end, a
// terminal), which this process then closes; the extra environment is set
// first. When readBack is a descriptor (the pipe's other end, the
// terminal's master), what the program writes is read from it until it
// ends, so that no write waits on a full pipe; its standard error goes to
// a file of no name.
inline StandardOutputRun runWithStandardOutput(const ScratchDir &dir, const char *program,
                                               const std::vector<std::string> &args, int output, int readBack = -1,
                                               const std::vector<std::pair<std::string, std::string>> &env = {})
{
    std::vector<char *> argv = {const_cast<char *>(program)};
    for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    FILE *errors = std::tmpfile();
    if (errors == nullptr) return {};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0 || dup2(output, 1) < 0 || dup2(fileno(errors), 2) < 0) _exit(126);
        if (readBack >= 0) close(readBack);
        for (const auto &[name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        execv(program, argv.data());
        _exit(127);
    }
    close(output);
    StandardOutputRun run;
    char buffer[4096];
    // A terminal's master answers EIO once the program's side is closed.
    for (ssize_t n; readBack >= 0 && (n = read(readBack, buffer, sizeof buffer)) > 0;)
        run.out.append(buffer, size_t(n));
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    std::rewind(errors);
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, errors)) > 0;) run.err.append(buffer, n);
    std::fclose(errors);
    return run;
}

} // namespace qvtest

#endif
