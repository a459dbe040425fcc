#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/programRuns.h"

// A folder for the evaluation's files that cannot be made ends the run
// before any work with a line that names it and the system's reason.
namespace {

TEST(EvalFolder, FolderThatCannotBeMadeIsRefused)
{
    ScratchDir dir;
    std::ofstream(dir / "afile") << "in the way";
    const struct {
        const char *folder;
        int reason;
    } cases[] = {
        {"afile", ENOTDIR},
        {"afile/sub", ENOTDIR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        const auto [status, text] =
            qvtest::runUnderFileLimit(dir, EVAL_PROGRAM, {"-seconds", "0.5", "-dir", c.folder}, RLIM_INFINITY, SIG_DFL);
        EXPECT_EQ(status, 1) << text;
        EXPECT_EQ(text, "velmorineval: cannot make the folder " + std::string(c.folder) + ": " +
                            std::strerror(c.reason) + "\n");
        EXPECT_EQ(qvtest::names(dir), (std::set<std::string>{"afile"}));
    }
}

} // namespace
