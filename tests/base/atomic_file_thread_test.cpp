// Atomic files opened, written and committed or given up by several threads
// at once, more of them open together than the list of temporaries has
// places: each file ends whole or not at all, and no temporary is left.
// Threads that write into pipes without readers each fail alone, and raise
// no signal.
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvAtomicFile.h"
#include "tests/support/base_test_util.h"

namespace {

template <class... Args>
std::string text(const char *format, Args... args)
{
    char written[64];
    std::snprintf(written, sizeof written, format, args...);
    return written;
}

TEST(AtomicFileThreads, WritersTogetherEachKeepTheirOwnTemporary)
{
    ScratchDir dir;
    constexpr int threads = 8;
    constexpr int rounds = 40;
    constexpr int openAtOnce = 6; // 48 in all, more than the list holds
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; t++) {
        writers.emplace_back([&, t] {
            for (int round = 0; round < rounds; round++) {
                std::vector<qv::AtomicFile> files(openAtOnce);
                for (int i = 0; i < openAtOnce; i++) {
                    const std::string path = dir / text("w%d_%d", t, i);
                    ASSERT_TRUE(files[i].open(path.c_str(), nullptr));
                    std::fputs(text("round %d", round).c_str(), files[i].stream());
                }
                for (int i = 0; i < openAtOnce; i++) {
                    // The last round commits every file; others give some up.
                    if (round == rounds - 1 || (round + i) % 3 != 0) {
                        ASSERT_TRUE(files[i].commit());
                    } else {
                        files[i].discard();
                    }
                }
            }
        });
    }
    for (std::thread &writer : writers) writer.join();
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
        std::ifstream in(entry.path());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text("round %d", rounds - 1)) << entry.path();
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(threads * openAtOnce));
}

// Writers on several threads at once, each into a pipe whose reader has
// gone: every write fails with EPIPE and no SIGPIPE reaches the process (a
// handler counts any that would), while the SIGPIPE that another thread
// holds pending stays that thread's own.
TEST(AtomicFileThreads, WritesIntoPipesWithoutReadersRaiseNoSignal)
{
    static std::atomic<int> delivered{0};
    struct sigaction counting {};
    struct sigaction previous {};
    counting.sa_handler = [](int) { delivered++; };
    sigemptyset(&counting.sa_mask);
    ASSERT_EQ(sigaction(SIGPIPE, &counting, &previous), 0);
    constexpr int threads = 6;
    constexpr int rounds = 30;
    std::latch raised(1);
    std::latch written(threads);
    bool keptPending = false;
    std::thread keeper([&] {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        pthread_kill(pthread_self(), SIGPIPE);
        raised.count_down();
        written.wait();
        sigset_t pending;
        keptPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        const timespec noWait{};
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    });
    raised.wait();
    std::atomic<int> refused{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; t++) {
        writers.emplace_back([&] {
            for (int round = 0; round < rounds; round++) {
                int ends[2];
                if (pipe(ends) != 0) break;
                close(ends[0]);
                qv::AtomicFile file;
                const std::string name = "/dev/fd/" + std::to_string(ends[1]);
                if (file.open(name.c_str(), nullptr)) {
                    std::fputs("lost", file.stream());
                    if (!file.commit() && file.error() == EPIPE) refused++;
                }
                close(ends[1]);
            }
            written.count_down();
        });
    }
    for (std::thread &writer : writers) writer.join();
    keeper.join();
    sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_EQ(refused.load(), threads * rounds);
    EXPECT_EQ(delivered.load(), 0);
    EXPECT_TRUE(keptPending);
}

} // namespace
