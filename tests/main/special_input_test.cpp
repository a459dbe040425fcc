// Inputs the program refuses before any work: special files (which would
// hang it or never end), setup files without line ends, parameter files
// whose frames have no time, per-frame files that disagree in length, and
// option values out of their range.
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"
#include "velmorin/velmorinFileDefs.h"

namespace {

using namespace tooltest;

// Runs the program on inputs it has to turn down and checks the exit status together with the
// exact text of the error. Each test makes its files in a scratch folder, and most go through a
// table of argument lists paired with the expected message. Several also check that the refusal
// came early, by the absence of an output file or of the line that reports the input as read. One
// input is accepted with a warning instead: a setup file with an overlong line.
TEST(ToolInput, SpecialFilesAreRefused)
{
    ScratchDir dir;
    writeVowel(dir / "in.wav", 125.0, 0.2);
    // Nothing ever opens this pipe for writing, so a program that simply opened it for reading
    // would block and the test would hang.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A usable F0 track, so that the run with -vuvfile gets past it and is refused for the V/UV
    // file.
    writeLines(dir / "f0.txt", 10, "100");
    std::filesystem::create_directory(dir / "folder");
    // Each refusal says which file it is and why.
    const struct {
        std::vector<std::string> args;
        // The input wave is reported with its folder, the files given to options just as they were
        // typed.
        std::string message;
    } runs[] = {
        {{"fifo", "out.wav"}, "wave file: " + dir / "fifo" + ": not a regular file"},
        {{"/dev/zero", "out.wav"}, "wave file: /dev/zero: not a regular file"},
        {{"-iparam", "fifo", "in.wav", "out.wav"}, "setup file: fifo: not a regular file"},
        {{"-iparam", "/dev/zero", "in.wav", "out.wav"}, "setup file: /dev/zero: not a regular file"},
        {{"-iparam", "folder", "in.wav", "out.wav"}, "setup file: folder: Is a directory"},
        {{"-syn", "-f0file", "fifo", "in.wav", "out.wav"}, "f0 file: fifo: not a regular file"},
        {{"-syn", "-f0file", "f0.txt", "-vuvfile", "/dev/zero", "in.wav", "out.wav"},
         "V/UV file: /dev/zero: not a regular file"},
        {{"-apfile", "fifo", "in.wav", "out.wav"}, "aperiodic energy file: fifo: not a regular file"},
    };
    for (const auto &run : runs) {
        const Outcome outcome = runTool(dir, run.args);
        EXPECT_EQ(outcome.status, 1) << testing::PrintToString(run.args);
        EXPECT_TRUE(contains(outcome.err, "velmorin: can't read " + run.message + "\n")) << outcome.err;
        // The folder is shared by all the runs, so an output left by one would also fail those
        // after it.
        EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
    }
}

TEST(ToolInput, SetupFileLinesAreBounded)
{
    ScratchDir dir;
    writeVowel(dir / "in.wav", 125.0, 0.2);
    // The middle line has 100000 bytes, past the limit of 65536. Reading stops there, so the shift
    // stays 5 and the later 7 is never taken.
    std::ofstream(dir / "long.setup") << "shift 5\n" << std::string(100000, 'x') << "\nshift 7\n";
    const Outcome outcome = runTool(dir, {"-iparam", "long.setup", "-src", "in.wav", "f0.txt"});
    // The overlong line is only a warning; the run still succeeds.
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(contains(outcome.err, "a line longer than 65536 bytes; the rest is ignored\n")) << outcome.err;
    // The line before it was read, the one after it was not.
    EXPECT_TRUE(contains(outcome.err, "  Frame Shift: 5.000000\n")) << outcome.err;
}

// A parameter file with one F0 chunk of the given frame shift.
void writeTrack(const std::string &path, double shift)
{
    // The steps go in the file's order: the chunk list is set before the header is written, and
    // the F0 chunk follows the header. The shift is stored as given, which lets a test make a file
    // the program must refuse.
    VelmorinFile *file = vlfOpen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    qvDVector f0 = xdvalloc(100);
    for (long i = 0; i < f0->length; i++) f0->data[i] = 120.0;
    vlfSetChunkList(file, "F0  ");
    EXPECT_TRUE(vlfWriteHeader(file, 16000.0));
    EXPECT_TRUE(vlfWriteF0Chunk(file, f0, shift, 64, 1.0));
    EXPECT_TRUE(vlfClose(file));
    xdvfree(f0);
}

TEST(ToolInput, ParameterFilesWithoutAPositiveShiftAreRefused)
{
    ScratchDir dir;
    // A plain test for zero or less would catch only the first value: NaN fails every comparison,
    // and infinity is above 0.
    for (const double shift : {-5.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        // Each pass overwrites the same file, so the shift is all that changes between runs.
        writeTrack(dir / "track.vlf", shift);
        const Outcome outcome = runTool(dir, {"track.vlf", "out.wav"});
        EXPECT_EQ(outcome.status, 1) << shift << "\n" << outcome.err;
        EXPECT_TRUE(contains(outcome.err, "is not a positive number")) << outcome.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
    }
}

TEST(ToolInput, SynthesisFilesMustHaveTheTracksFrames)
{
    ScratchDir dir;
    writeLines(dir / "f0.txt", 100, "120");
    // One frame short of the track, the smallest mismatch there can be.
    writeLines(dir / "short.txt", 99, "1");
    const struct {
        const char *option;
        const char *what;
    } cases[] = {{"-f0infofile", "periodicity level"}, {"-tunedf0file", "tuned F0"}, {"-vuvfile", "voicing"}};
    for (const auto &c : cases) {
        // sg.bin is never created, so the expected message also shows that the lengths are
        // compared before the spectrum is needed.
        const Outcome outcome = runTool(dir, {"-syn", "-f0file", "f0.txt", c.option, "short.txt", "sg.bin", "o.wav"});
        EXPECT_EQ(outcome.status, 1) << c.option;
        EXPECT_TRUE(contains(outcome.err, std::string("velmorin: ") + c.what +
                                              " of 99 frames do not match the F0 track of 100 frames: "))
            << outcome.err;
    }
}

TEST(ToolOptions, ValuesOutOfRangeAreRefusedBeforeAnyWork)
{
    ScratchDir dir;
    // A readable input, so that the missing "read wave: " below is due to the refusal and not to
    // an absent file.
    writeVowel(dir / "in.wav", 125.0, 0.2);
    const struct {
        std::vector<std::string> args;
        // Holds the flag, the value as typed and the accepted range. The F0 ceiling's range
        // depends on another option: 200 is refused because the floor was set to 300.
        const char *message;
    } cases[] = {
        {{"-shift", "0"}, "-shift: 0 (above 0, up to 1000)\n"},
        {{"-shift", "-1"}, "-shift: -1 (above 0, up to 1000)\n"},
        {{"-shift", "nan"}, "-shift: nan (above 0, up to 1000)\n"},
        {{"-shift", "inf"}, "-shift: inf (above 0, up to 1000)\n"},
        {{"-tc", "0"}, "-tc: 0 (from 0.01 to 100)\n"},
        {{"-f0shift", "-inf"}, "-f0shift: -inf (above 0, up to 1000)\n"},
        {{"-sd", "-0.5"}, "-sd: -0.5 (from 0 to 1000)\n"},
        {{"-ec", "nan"}, "-ec: nan (a finite number)\n"},
        {{"-lf0", "300", "-uf0", "200"}, "-uf0: 200 (above the F0 floor of 300)\n"},
        {{"-asm", "-1"}, "-asm: -1 (a whole number from 0 to 10)\n"},
        {{"-cpo", "0"}, "-cpo: 0 (a whole number from 1 to 48)\n"},
        {{"-cand", "-3"}, "-cand: -3 (a whole number from 1 to 100)\n"},
        {{"-fftl", "0"}, "-fftl: 0 (a whole number from 1 to 1048576)\n"},
        {{"-apfftl", "1"}, "-apfftl: 1 (0 or less, or a whole number from 2 to 1048576)\n"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        // The file names go last, after the option under test and its value.
        args.insert(args.end(), {"in.wav", "out.wav"});
        const Outcome outcome = runTool(dir, args);
        EXPECT_EQ(outcome.status, 1) << testing::PrintToString(c.args);
        EXPECT_TRUE(contains(outcome.err, std::string("velmorin: wrong value for ") + c.message)) << outcome.err;
        // Refused before the input is read.
        EXPECT_FALSE(contains(outcome.err, "read wave: ")) << outcome.err;
    }
    // A setup file's values are held to the same ranges.
    std::ofstream(dir / "bad.setup") << "shift -2\n";
    const Outcome outcome = runTool(dir, {"-iparam", "bad.setup", "in.wav", "out.wav"});
    EXPECT_EQ(outcome.status, 1);
    // A value from a setup file is reported by file, line and key, where the command line's is
    // reported by its flag.
    EXPECT_TRUE(contains(outcome.err, "velmorin: bad.setup:1: wrong value for shift: -2 (above 0, up to 1000)\n"))
        << outcome.err;
}

} // namespace
