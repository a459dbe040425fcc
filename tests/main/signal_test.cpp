// The programs killed while they write: an interrupt, a termination or a
// hang-up that arrives while the output's temporary exists ends the program
// by that signal and leaves no temporary; a write past a file-size limit
// ends the run with the error of a failed write, not by the limit's signal.
#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"
#include "tests/support/programRuns.h"

namespace {

using namespace tooltest;
using qvtest::names;
using qvtest::signalledWhileWriting;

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
