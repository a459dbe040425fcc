/*
 * Runs the printing and exit-registration calls from several threads at once and checks by
 * counting that nothing is lost or torn. In the first test, printers emit numbered lines while
 * another thread keeps switching the print callback, so each line ends up either in a temporary
 * file or in a counter.
 */
#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvBase.h"

namespace {

constexpr int threadCount = 4;
constexpr int linesPerThread = 300;

std::atomic<int> callbackTexts{0};
void countText(const char *)
{
    callbackTexts++;
}

std::atomic<int> exitCallbacksRun{0};
void countExit(void *)
{
    exitCallbacksRun++;
}

} // namespace

// Several threads print while another changes the debug level and the print
// callback: every text arrives whole, either in the stream or at the callback.
TEST(DiagnosticsThreads, ConcurrentPrintsStayWhole)
{
    FILE *err = tmpfile();
    ASSERT_NE(err, nullptr);
    qvSetStdFiles(stdin, stdout, err);
    std::atomic<bool> printing{true};
    std::thread changer([&] {
        for (int i = 0; printing; i++) {
            qvSetDebugLevel(i % 2 - 1); // -1 or 0: level 1 stays silent
            qvSetPrintFunc(i % 2 != 0 ? countText : nullptr);
        }
    });
    std::vector<std::thread> printers;
    for (int t = 0; t < threadCount; t++) {
        printers.emplace_back([t] {
            for (int i = 0; i < linesPerThread; i++) {
                qvMessage("thread %d line %d\n", t, i);
                qvDebug(1, "never", "level %d\n", i);
            }
        });
    }
    for (std::thread &printer : printers) printer.join();
    // The changer is stopped only after the printers finish, so settings keep changing while they
    // print. It is joined before the settings are reset, as it would otherwise overwrite them.
    printing = false;
    changer.join();
    qvSetPrintFunc(nullptr);
    qvSetDebugLevel(-1);
    qvSetStdFiles(stdin, stdout, stderr);

    rewind(err);
    // Each thread and line number pair is unique, so a set also exposes duplicates: distinct file
    // lines plus callback calls must reach 4 * 300 = 1200.
    std::set<std::string> lines;
    char line[128];
    while (fgets(line, sizeof line, err) != nullptr) {
        int t = -1;
        int i = -1;
        ASSERT_EQ(sscanf(line, "thread %d line %d\n", &t, &i), 2) << line;
        lines.insert(line);
    }
    fclose(err);
    EXPECT_EQ(static_cast<int>(lines.size()) + callbackTexts, threadCount * linesPerThread);
}

TEST(DiagnosticsThreads, ConcurrentExitRegistrations)
{
    std::vector<std::thread> registrars;
    for (int t = 0; t < threadCount; t++) {
        registrars.emplace_back([] {
            for (int i = 0; i < 50; i++) qvAddExitCallback(countExit, nullptr);
        });
    }
    for (std::thread &registrar : registrars) registrar.join();
    // Every registration counts separately, although function and data are the same: 4 threads
    // times 50 give 200 calls.
    qvCallExitCallbacks();
    EXPECT_EQ(exitCallbacksRun, threadCount * 50);
}
