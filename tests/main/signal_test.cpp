// The programs killed while they write: an interrupt, a termination or a
// hang-up that arrives while the output's temporary exists ends the program
// by that signal and leaves no temporary; a write past a file-size limit
// ends the run with the error of a failed write, not by the limit's signal.
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"

namespace {

using namespace tooltest;

std::set<std::string> names(const ScratchDir &dir)
{
    std::set<std::string> found;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
        found.insert(entry.path().filename().string());
    }
    return found;
}

// The text at an address of a stopped child, up to its end or 4096 bytes.
std::string childText(pid_t pid, unsigned long long address)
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
bool isTemporaryOf(const std::string &path, const std::string &target)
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
int signalledWhileWriting(const ScratchDir &dir, const char *program, const std::vector<std::string> &args,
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

TEST(ToolSignals, KilledWhileWritingLeavesNoTemporary)
{
    ScratchDir dir;
    writeVowel(dir / "in.wav", 125.0, 0.3);
    const struct {
        const char *program;
        std::vector<std::string> args;
        const char *target;
    } runs[] = {
        {VELMORIN_PROGRAM, {"-q", "in.wav", "out.wav"}, "out.wav"},
        {VELMORIN_PROGRAM, {"-q", "in.wav", "out.vlf"}, "out.vlf"},
        {SPEECHLIKE_PROGRAM, {"speech.wav", "0.2"}, "speech.wav"},
    };
    for (const auto &run : runs) {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(run.target) + " " + strsignal(signal));
            const int status = signalledWhileWriting(dir, run.program, run.args, run.target, signal);
            ASSERT_NE(status, -1) << "no temporary was made";
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_EQ(names(dir), std::set<std::string>{"in.wav"});
        }
    }
}

// Under a shell's "ulimit -f" the limit's signal keeps its default action,
// which would end the program at the first write past the limit, silently
// and with the temporary left behind.
TEST(ToolSignals, FileSizeLimitEndsTheRunWithAWriteError)
{
    ScratchDir dir;
    writeVowel(dir / "in.wav", 125.0, 0.3);
    const std::set<std::string> before = names(dir);
    const Outcome outcome = runToolUnderFileLimit(dir, {"-q", "in.wav", "out.wav"}, 1024, SIG_DFL);
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_TRUE(contains(outcome.err, "velmorin: can't write wave file: " + dir / "out.wav")) << outcome.err;
    EXPECT_EQ(names(dir), before);
}

} // namespace
