// The tool when memory runs out, on whichever of its threads: a request of
// a container ends the run by the allocation rule, "Can't malloc more
// memory" and status 255, and leaves neither an output nor a temporary; the
// C library's own requests (a thread's start, a worker's first use of its
// scratch) never end it by a signal. The program's operator new, or its
// calloc, fails from a chosen request on, through a library preloaded into
// it, which also keeps the sanitizer's operator new (which would end the
// process its own way) out of it.
#include <cstdlib>
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"

namespace {

using namespace tooltest;

// The run with the requests that `variable` names (see failingNew.cpp)
// failing from request `from` on, on four workers.
Outcome runFailingFrom(const ScratchDir &dir, const char *variable, long from)
{
    const char *sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string asan = std::string(sanitizer != nullptr ? sanitizer : "") + ":verify_asan_link_order=0";
    std::remove((dir / "stdout.txt").c_str());
    std::remove((dir / "stderr.txt").c_str());
    return runTool(dir, {"in.wav", "out.wav"},
                   {{"LD_PRELOAD", FAILING_NEW_LIBRARY},
                    {"ASAN_OPTIONS", asan},
                    {variable, std::to_string(from)},
                    {"QV_WORKERS", "4"}});
}

// The files a run left beside its streams.
std::set<std::string> leftBy(const ScratchDir &dir)
{
    std::set<std::string> left = qvtest::names(dir);
    left.erase("stdout.txt");
    left.erase("stderr.txt");
    return left;
}

// From the reading of the input over the F0, the spectrogram and the
// aperiodicity on the worker pool to the synthesis, until a run has
// requests enough.
TEST(ToolOutOfMemory, AContainerThatFailsEndsTheRunWith255)
{
    ScratchDir dir;
    testsupport::writeVowel(dir / "in.wav", 150.0, 0.4);
    const std::set<std::string> before = {"in.wav"};
    int failed = 0;
    for (long from = 100; from < 100000; from += 250) {
        const Outcome run = runFailingFrom(dir, "QV_TEST_NEW_FAILS_FROM", from);
        const std::set<std::string> left = leftBy(dir);
        if (run.status == 0) {
            EXPECT_TRUE(left.contains("out.wav")) << from;
            break;
        }
        failed++;
        EXPECT_EQ(run.status, 255) << from << "\n" << run.err;
        // On a line of its own, or over the progress line it ends.
        EXPECT_THAT(run.err, testing::ContainsRegex("[\r\n]Can't malloc more memory\n$")) << from;
        EXPECT_EQ(left, before) << from;
    }
    // The requests before the run reaches the pool, and some in each stage.
    EXPECT_GE(failed, 4);
}

// The C library asks calloc for a thread's start, and for the record of a
// destructor the first time a thread touches a thread-local object that has
// one, which it cannot do without: a request that fails there ends the
// process by SIGABRT. From the first request on (the main thread's first
// frame) to past the starts of the workers (their first frames), a run does
// without the threads it cannot start and its scratch needs no such
// record: it ends as the allocation rule ends it, or makes the output.
TEST(ToolOutOfMemory, TheCLibrarysOwnRequestsNeverEndTheRunByASignal)
{
    ScratchDir dir;
    testsupport::writeVowel(dir / "in.wav", 150.0, 0.2);
    int made = 0;
    for (long from = 1; from <= 16; from++) {
        std::remove((dir / "out.wav").c_str());
        const Outcome run = runFailingFrom(dir, "QV_TEST_CALLOC_FAILS_FROM", from);
        const std::set<std::string> left = leftBy(dir);
        // The address sanitizer's start of a thread needs the thread's
        // attributes, which it cannot have: the end is its own.
        if (run.status == 1 && contains(run.err, "AddressSanitizer: CHECK failed") &&
            contains(run.err, "pthread_getattr_np"))
            continue;
        ASSERT_NE(run.status, -1) << from << "\n" << run.err;
        if (run.status == 0) {
            EXPECT_TRUE(left.contains("out.wav")) << from;
            made++;
            continue;
        }
        EXPECT_EQ(run.status, 255) << from << "\n" << run.err;
        EXPECT_THAT(run.err, testing::ContainsRegex("[\r\n]Can't malloc [^\n]*\n$")) << from;
        EXPECT_EQ(left, std::set<std::string>{"in.wav"}) << from;
    }
    EXPECT_GT(made, 0);
}

} // namespace
