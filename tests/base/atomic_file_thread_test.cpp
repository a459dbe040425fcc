// Atomic files opened, written and committed or given up by several threads
// at once, more of them open together than the list of temporaries has
// places: each file ends whole or not at all, and no temporary is left.
#include <cstdio>
#include <filesystem>
#include <fstream>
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

} // namespace
