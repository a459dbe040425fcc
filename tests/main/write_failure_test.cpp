// Every file the program writes, written on a disk that takes only 1 KiB a
// file: the run ends with status 1 and an error line after the system's
// reason, and leaves neither a partial file nor a changed one, its own
// input included.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"

namespace {

using namespace tooltest;

constexpr rlim_t fileLimit = 1024;
const std::string precious = "an earlier file that must survive\n";

std::set<std::string> names(const ScratchDir &dir)
{
    std::set<std::string> found;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
        found.insert(entry.path().filename().string());
    }
    return found;
}

class WriteFailure : public testing::Test {
protected:
    void SetUp() override
    {
        writeVowel(dir / "in.wav", 125.0, 0.5);
        input = fileText(dir / "in.wav");
    }
    ScratchDir dir;
    std::string input;
};

// The output kinds: the arguments after "-shift 5", the file that cannot be
// written and the error line. Outputs other than the one tested go to a
// device, which takes everything.
const struct OutputKind {
    std::vector<std::string> args;
    std::string target;
    std::string message;
} kinds[] = {
    {{"in.wav", "out.wav"}, "out.wav", "velmorin: can't write wave file: "},
    {{"in.wav", "out.vlf"}, "out.vlf", "velmorin: cannot write VLF file: "},
    {{"-src", "in.wav", "f0.txt"}, "f0.txt", "velmorin: can't write F0 file: "},
    {{"-src", "-binf0", "in.wav", "f0.bin"}, "f0.bin", "velmorin: can't write F0 file: "},
    {{"-src", "-f0infofile", "level.txt", "in.wav", "/dev/null"}, "level.txt",
     "velmorin: can't write F0 information file: "},
    {{"-src", "-tunedf0file", "tuned.txt", "in.wav", "/dev/null"}, "tuned.txt",
     "velmorin: can't write Tuned-F0 file: "},
    {{"-src", "-vuvfile", "vuv.txt", "in.wav", "/dev/null"}, "vuv.txt", "velmorin: can't write V/UV file: "},
    {{"-ana", "in.wav", "sgram.bin"}, "sgram.bin", "velmorin: can't write analysis file: "},
    {{"-ana", "-apfile", "ap.bin", "in.wav", "/dev/null"}, "ap.bin", "velmorin: can't write aperiodic energy file: "},
    {{"-oparam", "setup.txt", "-src", "in.wav", "/dev/null"}, "setup.txt", "velmorin: can't write setup file: "},
};

TEST_F(WriteFailure, EveryOutputFailsWholeAndLeavesTheEarlierFile)
{
    for (const OutputKind &kind : kinds) {
        for (const bool earlier : {false, true}) {
            const std::string target = dir / kind.target;
            std::filesystem::remove(target);
            if (earlier) std::ofstream(target) << precious;
            const std::set<std::string> before = names(dir);
            std::vector<std::string> args = {"-shift", "5"};
            args.insert(args.end(), kind.args.begin(), kind.args.end());
            const Outcome outcome = runToolUnderFileLimit(dir, args, fileLimit);
            const std::string label = testing::PrintToString(kind.args) + (earlier ? " over a file" : "");
            EXPECT_EQ(outcome.status, 1) << label << "\n" << outcome.err;
            // The error is the last line: the run ends there, after the
            // system's reason.
            const size_t lastLine = outcome.err.rfind('\n', outcome.err.size() - 2);
            EXPECT_TRUE(contains(outcome.err.substr(lastLine + 1), kind.message)) << label << "\n" << outcome.err;
            EXPECT_TRUE(contains(outcome.err.substr(0, lastLine + 1), ": File too large\n"))
                << label << "\n"
                << outcome.err;
            EXPECT_EQ(names(dir), before) << label;
            if (earlier) {
                EXPECT_EQ(fileText(target), precious) << label;
            }
        }
        // Without the limit the same run writes the whole file.
        std::vector<std::string> args = {"-q", "-shift", "5"};
        args.insert(args.end(), kind.args.begin(), kind.args.end());
        const Outcome outcome = runTool(dir, args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_GT(std::filesystem::file_size(dir / kind.target), fileLimit) << kind.target;
    }
}

// A run whose output is its own input is refused before it writes, with a
// file-size limit or without.
TEST_F(WriteFailure, OutputOverItsInputKeepsTheInput)
{
    const std::vector<std::vector<std::string>> runs = {
        {"-shift", "5", "-tc", "2", "in.wav", "in.wav"},
        {"-shift", "5", "-ana", "in.wav", "in.wav"},
    };
    for (const auto &args : runs) {
        for (const Outcome &outcome : {runToolUnderFileLimit(dir, args, fileLimit), runTool(dir, args)}) {
            EXPECT_EQ(outcome.status, 1) << outcome.err;
            EXPECT_TRUE(contains(outcome.err, "velmorin: can't write ")) << outcome.err;
            EXPECT_TRUE(contains(outcome.err, ": it is the input file ")) << outcome.err;
            EXPECT_EQ(fileText(dir / "in.wav"), input);
            EXPECT_EQ(names(dir), (std::set<std::string>{"in.wav", "stderr.txt", "stdout.txt"}));
        }
    }
}

} // namespace
