// A program that asked for it loses no temporaries to the signals that end
// it: a writer killed by an interrupt, a termination or a hang-up while its
// files are open leaves no temporary, the old targets as they were, and an
// exit status that still names the signal; a write past the file-size limit
// fails like any failed write instead of ending the program.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvAtomicFile.h"
#include "tests/support/base_test_util.h"

namespace {

std::set<std::string> names(const ScratchDir &dir)
{
    std::set<std::string> found;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
        found.insert(entry.path().filename().string());
    }
    return found;
}

std::string text(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A child that writes the files named, part of their content at once and the
// rest as it comes through a socket: it reports through the ready pipe once
// its files are open, then echoes there each byte it has written.
class SlowWriter {
public:
    SlowWriter(const std::vector<std::string> &targets, const std::function<void()> &prepare)
    {
        if (pipe(ready_) != 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, input_) != 0) ADD_FAILURE() << "pipes";
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(ready_[0]);
            close(input_[1]);
            // As a shell starts a program in the foreground, whatever this
            // process inherited (a background job ignores interrupts).
            for (const int ending : {SIGINT, SIGTERM, SIGHUP}) signal(ending, SIG_DFL);
            prepare();
            std::vector<qv::AtomicFile> files(targets.size());
            for (size_t i = 0; i < targets.size(); i++) {
                if (!files[i].open(targets[i].c_str(), nullptr)) _exit(2);
                std::fputs("the first part", files[i].stream());
                std::fflush(files[i].stream());
            }
            if (write(ready_[1], "r", 1) != 1) _exit(3);
            char byte;
            while (read(input_[0], &byte, 1) == 1) {
                for (auto &file : files) std::fputc(byte, file.stream());
                if (write(ready_[1], &byte, 1) != 1) _exit(3);
            }
            for (auto &file : files) file.commit();
            _exit(0);
        }
        close(ready_[1]);
        close(input_[0]);
        char byte = 0;
        if (read(ready_[0], &byte, 1) != 1) ADD_FAILURE() << "the writer did not start";
    }
    ~SlowWriter()
    {
        close(ready_[0]);
        close(input_[1]);
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    SlowWriter(const SlowWriter &) = delete;
    SlowWriter &operator=(const SlowWriter &) = delete;

    // Sends the signal and answers the child's status.
    int signalled(int signal)
    {
        kill(pid_, signal);
        int status = 0;
        waited_ = waitpid(pid_, &status, 0) == pid_;
        return status;
    }
    // True when the child goes on after the signal: it echoes a byte sent
    // after it. A signal that ends it is pending from the kill on, so the
    // child dies before it runs again and the echo finds the pipe closed.
    bool survives(int signal)
    {
        kill(pid_, signal);
        const char byte = 'x';
        char echoed = 0;
        return send(input_[1], &byte, 1, MSG_NOSIGNAL) == 1 && read(ready_[0], &echoed, 1) == 1 && echoed == byte;
    }

private:
    int ready_[2] = {-1, -1};
    int input_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool waited_ = false;
};

void handled()
{
    qvRemoveTemporariesOnSignals();
}

TEST(AtomicFileSignals, EndingSignalsRemoveEveryTemporaryAndStillEndTheProgram)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchDir dir;
        std::ofstream(dir / "old.txt") << "old";
        SlowWriter writer({dir / "new.txt", dir / "old.txt", dir / "third.txt"}, handled);
        // Three temporaries beside the old file while the writer waits.
        ASSERT_EQ(names(dir).size(), 4u);
        const int status = writer.signalled(signal);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(names(dir), std::set<std::string>{"old.txt"});
        EXPECT_EQ(text(dir / "old.txt"), "old");
    }
}

TEST(AtomicFileSignals, IgnoredSignalStaysIgnored)
{
    ScratchDir dir;
    SlowWriter writer({dir / "out.txt"}, [] {
        signal(SIGHUP, SIG_IGN);
        handled();
    });
    EXPECT_TRUE(writer.survives(SIGHUP));
    EXPECT_EQ(names(dir).size(), 1u);
    const int status = writer.signalled(SIGTERM);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(names(dir).empty());
}

// Files opened and finished one after another reuse the list's places: far
// more files than it has places are all protected.
TEST(AtomicFileSignals, ManyFilesInTurnAreEachProtected)
{
    ScratchDir dir;
    const std::string done = dir / "done.txt";
    SlowWriter writer({dir / "last.txt"}, [&] {
        handled();
        for (int i = 0; i < 200; i++) {
            qv::AtomicFile file;
            if (!file.open(done.c_str(), nullptr)) _exit(4);
            if (i % 2 == 0) {
                file.discard();
            } else if (!file.commit()) {
                _exit(5);
            }
        }
    });
    const int status = writer.signalled(SIGTERM);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(names(dir), std::set<std::string>{"done.txt"});
}

TEST(AtomicFileSignals, WritePastTheFileSizeLimitFailsAndLeavesNothing)
{
    ScratchDir dir;
    const std::string target = dir / "out.bin";
    std::ofstream(target) << "old";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // As a shell under "ulimit -f" starts a program: the signal at its
        // default, which would end the process at the first write too many.
        signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        handled();
        qv::AtomicFile file;
        if (!file.open(target.c_str(), nullptr)) _exit(2);
        std::fwrite(std::string(100000, 'x').data(), 1, 100000, file.stream());
        _exit(file.commit() ? 3 : file.error() != 0 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(text(target), "old");
    EXPECT_EQ(names(dir), std::set<std::string>{"out.bin"});
}

} // namespace
