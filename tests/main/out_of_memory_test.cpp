// The tool when memory runs out in a container's request, on whichever of
// its threads: the run ends by the allocation rule, "Can't malloc more
// memory" and status 255, and leaves neither an output nor a temporary.
// The program's operator new fails from a chosen request on, through a
// library preloaded into it, which also keeps the sanitizer's operator new
// (which would end the process its own way) out of it.
#include <cstdlib>
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"

namespace {

using namespace tooltest;

// The run with its operator new failing from request `from` on, on four
// workers.
Outcome runFailingFrom(const ScratchDir &dir, long from)
{
    const char *sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string asan = std::string(sanitizer != nullptr ? sanitizer : "") + ":verify_asan_link_order=0";
    return runTool(dir, {"in.wav", "out.wav"},
                   {{"LD_PRELOAD", FAILING_NEW_LIBRARY},
                    {"ASAN_OPTIONS", asan},
                    {"QV_TEST_NEW_FAILS_FROM", std::to_string(from)},
                    {"QV_WORKERS", "4"}});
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
        std::remove((dir / "stdout.txt").c_str());
        std::remove((dir / "stderr.txt").c_str());
        const Outcome run = runFailingFrom(dir, from);
        std::set<std::string> left = qvtest::names(dir);
        left.erase("stdout.txt");
        left.erase("stderr.txt");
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

} // namespace
