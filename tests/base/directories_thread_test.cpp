#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvBase.h"
#include "base/qvFile.h"

namespace {

constexpr int threadCount = 4;

std::string take(char *text)
{
    std::string copy = text != nullptr ? text : "<null>";
    _xqvFree(text);
    return copy;
}

} // namespace

// The first calls of a fresh process race to find the folders: every thread
// sees the same texts, and the texts handed out never change.
TEST(DirectoryThreads, FirstLookUpsFromSeveralThreadsAgree)
{
    struct Seen {
        const char *home, *temp, *program, *library;
        std::string current, application;
    };
    std::vector<Seen> seen(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; t++) {
        threads.emplace_back([&seen, t] {
            for (int round = 0; round < 50; round++) {
                seen[t] = {qvGetHomeDir(),        qvGetTempDir(),
                           qvGetDefaultDir(),     qvGetApplicationLibDir(),
                           take(xqvGetCurrentDir()), take(xqvGetApplicationDir(nullptr))};
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    for (const Seen &s : seen) {
        EXPECT_STREQ(s.home, seen[0].home);
        EXPECT_EQ(s.home, seen[0].home); // one buffer, never moved
        EXPECT_STREQ(s.temp, seen[0].temp);
        EXPECT_STREQ(s.program, seen[0].program);
        EXPECT_STREQ(s.library, seen[0].library);
        EXPECT_EQ(s.current, seen[0].current);
        EXPECT_EQ(s.application, seen[0].application);
    }
    EXPECT_STREQ(seen[0].home, qvGetHomeDir());
    EXPECT_EQ(seen[0].current, qvGetCurrentDir());
}
