// The files a run will write are checked before any work: a run that cannot
// write one, or would write over a file it reads, ends at once with status 1
// and the message of that write, and changes nothing.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"

namespace {

using namespace tooltest;

// A long input: had the run started its analysis, it would take many
// seconds.
class RunOutputs : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        input = new ScratchDir;
        writeVowel(*input / "long.wav", 125.0, 10.0);
    }
    static void TearDownTestSuite()
    {
        delete input;
        input = nullptr;
    }
    void SetUp() override
    {
        std::filesystem::copy_file(*input / "long.wav", dir / "in.wav");
        original = fileText(dir / "in.wav");
        std::filesystem::create_directory(dir / "folder");
        std::ofstream(dir / "kept.txt") << "an earlier file\n";
    }

    // Runs the tool on the case, its descriptors made ready by prepare; it
    // must end before any stage, with status 1 and the message, leaving
    // every file as it was. Its processor time is limited to a fraction of
    // what the analysis of the long input takes (a busy machine lengthens
    // the wait, not the processor time), so a run that started its work is
    // ended by the limit and has no status.
    void expectRefusedAtOnce(const std::vector<std::string> &args, const std::string &message,
                             const std::function<bool()> &prepare = [] { return true; })
    {
        SCOPED_TRACE(testing::PrintToString(args));
        const Outcome outcome = runInChild(dir, {}, [&] {
            const rlimit seconds{5, 5};
            if (!prepare() || setrlimit(RLIMIT_CPU, &seconds) != 0) return 126;
            execv(VELMORIN_PROGRAM, programArguments(args).data());
            return 127;
        });
        EXPECT_EQ(outcome.status, 1) << outcome.err;
        EXPECT_EQ(outcome.err, message);
        EXPECT_EQ(fileText(dir / "in.wav"), original);
        EXPECT_EQ(fileText(dir / "kept.txt"), "an earlier file\n");
    }

    static ScratchDir *input;
    ScratchDir dir;
    std::string original;
};

ScratchDir *RunOutputs::input = nullptr;

TEST_F(RunOutputs, AnOutputThatCannotBeCreatedEndsTheRunBeforeItsWork)
{
    const std::string noFolder = ": No such file or directory\n";
    expectRefusedAtOnce({"-q", "in.wav", "/nonexistent/o.wav"},
                        "velmorin: can't write wave file: /nonexistent/o.wav" + noFolder);
    // Without -q too: no progress, no stage.
    // The file arguments are named as absolute paths.
    expectRefusedAtOnce({"in.wav", "missing/o.wav"},
                        "velmorin: can't write wave file: " + dir / "missing/o.wav" + noFolder);
    expectRefusedAtOnce({"-q", "in.wav", "folder"},
                        "velmorin: can't write wave file: " + dir / "folder" + ": Is a directory\n");
    expectRefusedAtOnce({"-q", "in.wav", "missing/o.vlf"},
                        "velmorin: cannot open VLF file: " + dir / "missing/o.vlf" + noFolder);
    expectRefusedAtOnce({"-q", "-ana", "in.wav", "folder/"},
                        "velmorin: can't write analysis file: " + dir / "folder/" + ": Is a directory\n");
    expectRefusedAtOnce({"-q", "-ana", "-apfile", "missing/ap.bin", "in.wav", "sg.bin"},
                        "velmorin: can't write aperiodic energy file: missing/ap.bin" + noFolder);
    expectRefusedAtOnce({"-q", "-src", "in.wav", "missing/f0.txt"},
                        "velmorin: can't write F0 file: " + dir / "missing/f0.txt" + noFolder);
    expectRefusedAtOnce({"-q", "-src", "-f0infofile", "kept.txt/x", "in.wav", "f0.txt"},
                        "velmorin: can't write F0 information file: kept.txt/x: Not a directory\n");
    expectRefusedAtOnce({"-q", "-src", "-tunedf0file", "missing/t.txt", "in.wav", "f0.txt"},
                        "velmorin: can't write Tuned-F0 file: missing/t.txt" + noFolder);
    expectRefusedAtOnce({"-q", "-src", "-vuvfile", "folder", "in.wav", "f0.txt"},
                        "velmorin: can't write V/UV file: folder: Is a directory\n");
    expectRefusedAtOnce({"-q", "-oparam", "missing/setup", "in.wav", "o.wav"},
                        "velmorin: can't write setup file: missing/setup" + noFolder);
    EXPECT_FALSE(std::filesystem::exists(dir / "o.wav"));
    EXPECT_FALSE(std::filesystem::exists(dir / "sg.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir / "f0.txt"));
}

TEST_F(RunOutputs, AWriteProtectedOutputIsRefusedAsTheShellRefusesIt)
{
    ASSERT_EQ(chmod((dir / "kept.txt").c_str(), 0444), 0);
    expectRefusedAtOnce({"-q", "in.wav", "kept.txt"},
                        "velmorin: can't write wave file: " + dir / "kept.txt" + ": Permission denied\n");
    expectRefusedAtOnce({"-q", "-src", "-vuvfile", "kept.txt", "in.wav", "f0.txt"},
                        "velmorin: can't write V/UV file: kept.txt: Permission denied\n");
    // Through a link too: the file behind it would be replaced.
    std::filesystem::create_symlink("kept.txt", dir / "link.wav");
    expectRefusedAtOnce({"-q", "in.wav", "link.wav"},
                        "velmorin: can't write wave file: " + dir / "link.wav" + ": Permission denied\n");
}

// The caller's descriptor that takes no writes, closed or open for reading
// only, is refused at once with the reason a write would get, named by its
// path, through a link, or as "-" for the standard output.
TEST_F(RunOutputs, ADescriptorThatTakesNoWritesIsRefusedBeforeAnyWork)
{
    const std::string bad = ": Bad file descriptor\n";
    const auto closedOutput = [] { return close(1) == 0; };
    // Without -q too: no progress, no stage.
    expectRefusedAtOnce({"in.wav", "/dev/stdout"}, "velmorin: can't write wave file: /dev/stdout" + bad, closedOutput);
    expectRefusedAtOnce({"-q", "in.wav", "-"}, "velmorin: can't write wave file: -" + bad, closedOutput);
    std::filesystem::create_symlink("/dev/stdout", dir / "out.wav");
    expectRefusedAtOnce({"-q", "in.wav", "out.wav"}, "velmorin: can't write wave file: " + dir / "out.wav" + bad,
                        closedOutput);
    // The standard input, open for reading only.
    const auto readOnlyInput = [] {
        const int input = open("in.wav", O_RDONLY);
        return input >= 0 && dup2(input, 0) == 0;
    };
    expectRefusedAtOnce({"-q", "-src", "in.wav", "/dev/fd/0"}, "velmorin: can't write F0 file: /dev/fd/0" + bad,
                        readOnlyInput);
    expectRefusedAtOnce({"-q", "-src", "-f0infofile", "/proc/self/fd/7", "in.wav", "f0.txt"},
                        "velmorin: can't write F0 information file: /proc/self/fd/7" + bad,
                        [] { return close(7) == 0 || errno == EBADF; });
    EXPECT_FALSE(std::filesystem::exists(dir / "f0.txt"));
}

TEST_F(RunOutputs, AnOutputThatIsTheInputIsRefused)
{
    std::filesystem::create_hard_link(dir / "in.wav", dir / "hard.wav");
    std::filesystem::create_symlink("in.wav", dir / "soft.wav");
    std::ofstream(dir / "f0.txt") << "120\n";
    std::ofstream(dir / "setup.txt") << "shift 5\n";
    const std::string in = dir / "in.wav";
    const std::string isInput = ": it is the input file ";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-q", "-ana", "in.wav", "in.wav"}, "velmorin: can't write analysis file: " + in + isInput + in + "\n"},
        {{"-q", "in.wav", "./in.wav"}, "velmorin: can't write wave file: " + in + isInput + in + "\n"},
        {{"-q", "in.wav", "hard.wav"}, "velmorin: can't write wave file: " + dir / "hard.wav" + isInput + in + "\n"},
        {{"-q", "in.wav", "soft.wav"}, "velmorin: can't write wave file: " + dir / "soft.wav" + isInput + in + "\n"},
        {{"-q", "-iparam", "setup.txt", "in.wav", "setup.txt"},
         "Input Parameter File: setup.txt\nvelmorin: can't write wave file: " + dir / "setup.txt" + isInput +
             "setup.txt\n"},
        {{"-q", "-oparam", "in.wav", "in.wav", "o.wav"},
         "velmorin: can't write setup file: in.wav" + isInput + in + "\n"},
        {{"-q", "-ana", "-apfile", "hard.wav", "in.wav", "sg.bin"},
         "velmorin: can't write aperiodic energy file: hard.wav" + isInput + in + "\n"},
        {{"-q", "-ana", "-f0file", "f0.txt", "-apfile", "f0.txt", "in.wav", "sg.bin"},
         "velmorin: can't write aperiodic energy file: f0.txt" + isInput + "f0.txt\n"},
    };
    for (const auto &[args, message] : cases) expectRefusedAtOnce(args, message);
    EXPECT_EQ(fileText(dir / "f0.txt"), "120\n");
}

// Two files of a run that are one file, whatever their names, would lose
// one of them: every pair of the outputs a run writes is refused, naming
// both options.
TEST_F(RunOutputs, TwoOutputsThatAreOneFileAreRefused)
{
    const auto sameFile = [](const std::string &kind, const std::string &path, const std::string &option,
                             const std::string &earlier) {
        return "velmorin: can't write " + kind + ": " + path + ": " + option + " and " + earlier +
               " name the same file\n";
    };
    std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-q", "-oparam", "o.wav", "in.wav", "o.wav"}, sameFile("setup file", "o.wav", "-oparam", "the output file")},
        {{"-q", "-oparam", "o.vlf", "in.wav", "o.vlf"}, sameFile("setup file", "o.vlf", "-oparam", "the output file")},
        {{"-q", "-ana", "-apfile", "o.sp", "in.wav", "o.sp"},
         sameFile("aperiodic energy file", "o.sp", "-apfile", "the output file")},
        {{"-q", "-ana", "-oparam", "o.sp", "in.wav", "o.sp"},
         sameFile("setup file", "o.sp", "-oparam", "the output file")},
        {{"-q", "-ana", "-apfile", "ap", "-oparam", "ap", "in.wav", "sg"},
         sameFile("setup file", "ap", "-oparam", "-apfile")},
    };
    // The files of -src, in the order the run writes them after its F0 file.
    const std::vector<std::pair<std::string, std::string>> sourceFiles = {{"-f0infofile", "F0 information file"},
                                                                          {"-tunedf0file", "Tuned-F0 file"},
                                                                          {"-vuvfile", "V/UV file"},
                                                                          {"-oparam", "setup file"}};
    for (size_t i = 0; i < sourceFiles.size(); i++) {
        const auto &[option, kind] = sourceFiles[i];
        cases.push_back(
            {{"-q", "-src", option, "one", "in.wav", "one"}, sameFile(kind, "one", option, "the output file")});
        for (size_t k = 0; k < i; k++) {
            cases.push_back({{"-q", "-src", sourceFiles[k].first, "one", option, "one", "in.wav", "f0"},
                             sameFile(kind, "one", option, sourceFiles[k].first)});
        }
    }
    // Other names of one file: a path of its own, a symbolic and a hard link.
    std::ofstream(dir / "old.wav") << "an earlier wave\n";
    std::filesystem::create_symlink("old.wav", dir / "soft.wav");
    std::filesystem::create_hard_link(dir / "old.wav", dir / "hard.wav");
    for (const char *other : {"./o.wav", "folder/../o.wav"}) {
        cases.push_back(
            {{"-q", "-oparam", other, "in.wav", "o.wav"}, sameFile("setup file", other, "-oparam", "the output file")});
    }
    for (const char *other : {"soft.wav", "hard.wav"}) {
        cases.push_back({{"-q", "-oparam", other, "in.wav", "old.wav"},
                         sameFile("setup file", other, "-oparam", "the output file")});
    }
    for (const auto &[args, message] : cases) expectRefusedAtOnce(args, message);
    for (const char *made : {"o.wav", "o.vlf", "o.sp", "ap", "sg", "one", "f0"}) {
        EXPECT_FALSE(std::filesystem::exists(dir / made)) << made;
    }
    EXPECT_EQ(fileText(dir / "old.wav"), "an earlier wave\n");
}

// The standard output is the file it holds, whichever name leads to it: a
// run whose output goes into its own input (the input opened for reading
// and writing, appended to, or emptied by the shell), or that writes two
// outputs into one file through it, is refused as it is under the file's
// own name, and the input stays as the shell left it.
TEST_F(RunOutputs, TheStandardOutputIsTheFileItHoldsUnderEveryName)
{
    const std::string in = dir / "in.wav";
    const std::string out = dir / "out.bin";
    const auto standardOutputTo = [](const std::string &path, int flags) {
        return [path, flags] {
            const int file = open(path.c_str(), O_CREAT | flags, 0644);
            return file >= 0 && dup2(file, 1) == 1;
        };
    };
    // "stdout" is a name of the command line, which the run takes in full.
    const std::vector<std::pair<std::string, std::string>> names = {{"-", "-"},
                                                                    {"stdout", dir / "stdout"},
                                                                    {"/dev/stdout", "/dev/stdout"},
                                                                    {"/dev/fd/1", "/dev/fd/1"},
                                                                    {"/proc/self/fd/1", "/proc/self/fd/1"}};
    const std::string whole = original;
    const struct {
        const char *shell;
        int flags;
    } redirections[] = {{"1<>", O_RDWR}, {">>", O_WRONLY | O_APPEND}, {">", O_WRONLY | O_TRUNC}};
    for (const auto &[name, shown] : names) {
        for (const auto &r : redirections) {
            SCOPED_TRACE(r.shell);
            // The shell empties the file of ">" before the run starts.
            original = (r.flags & O_TRUNC) != 0 ? "" : whole;
            expectRefusedAtOnce({"-q", "in.wav", name},
                                "velmorin: can't write wave file: " + shown + ": it is the input file " + in + "\n",
                                standardOutputTo(in, r.flags));
            std::ofstream(in, std::ios::binary) << whole;
        }
        original = whole;
        expectRefusedAtOnce({"-q", "-oparam", name, "in.wav", name},
                            "velmorin: can't write setup file: " + name +
                                ": -oparam and the output file name the same file\n",
                            standardOutputTo(out, O_WRONLY | O_TRUNC));
        EXPECT_EQ(fileText(out), "") << name;
    }
    expectRefusedAtOnce({"-q", "-src", "-f0infofile", "/dev/stdout", "in.wav", "-"},
                        "velmorin: can't write F0 information file: /dev/stdout: -f0infofile and the output file "
                        "name the same file\n",
                        standardOutputTo(out, O_WRONLY | O_TRUNC));
}

// A link is judged by the file it leads to, whether that file exists yet or
// not: the writers follow the link (a chain of them, each relative target
// taken from its own link's folder), so a link to another output or to an
// input would lose one of them.
TEST_F(RunOutputs, AnOutputThatIsALinkIsJudgedByTheFileItLeadsTo)
{
    const auto sameFile = [](const std::string &kind, const std::string &path, const std::string &option,
                             const std::string &earlier) {
        return "velmorin: can't write " + kind + ": " + path + ": " + option + " and " + earlier +
               " name the same file\n";
    };
    const std::string in = dir / "in.wav";
    const std::vector<std::pair<std::string, std::string>> links = {
        {"dl.setup", "o.wav"},      {"dl.ap", "o.sp"},         {"dl.wav", "s.setup"},
        {"chain1", "chain2"},       {"chain2", "o.wav"},       {"absolute.setup", dir / "o.wav"},
        {"folder/dl.setup", "../o.wav"}, {"toinput.wav", "chain3"}, {"chain3", "in.wav"},
        {"dl.f0", "o.ap"},          {"loop.setup", "loop.setup"}};
    for (const auto &[link, target] : links) std::filesystem::create_symlink(target, dir / link);
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-q", "-oparam", "dl.setup", "in.wav", "o.wav"},
         sameFile("setup file", "dl.setup", "-oparam", "the output file")},
        {{"-q", "-ana", "-apfile", "dl.ap", "in.wav", "o.sp"},
         sameFile("aperiodic energy file", "dl.ap", "-apfile", "the output file")},
        // The output argument is the link, to the setup file written after it.
        {{"-q", "-oparam", "s.setup", "in.wav", "dl.wav"},
         sameFile("setup file", "s.setup", "-oparam", "the output file")},
        {{"-q", "-oparam", "chain1", "in.wav", "o.wav"}, sameFile("setup file", "chain1", "-oparam", "the output file")},
        {{"-q", "-oparam", "absolute.setup", "in.wav", "o.wav"},
         sameFile("setup file", "absolute.setup", "-oparam", "the output file")},
        {{"-q", "-oparam", "folder/dl.setup", "in.wav", "o.wav"},
         sameFile("setup file", "folder/dl.setup", "-oparam", "the output file")},
        {{"-q", "in.wav", "toinput.wav"},
         "velmorin: can't write wave file: " + dir / "toinput.wav" + ": it is the input file " + in + "\n"},
        // An input named by a link to a file the run is about to make.
        {{"-q", "-ana", "-f0file", "dl.f0", "-apfile", "o.ap", "in.wav", "o.sp"},
         "velmorin: can't write aperiodic energy file: o.ap: it is the input file dl.f0\n"},
        {{"-q", "-oparam", "loop.setup", "in.wav", "o.wav"},
         "velmorin: can't write setup file: loop.setup: Too many levels of symbolic links\n"},
    };
    for (const auto &[args, message] : cases) expectRefusedAtOnce(args, message);
    for (const char *made : {"o.wav", "o.sp", "o.ap", "s.setup"}) {
        EXPECT_FALSE(std::filesystem::exists(dir / made)) << made;
    }
    for (const auto &[link, target] : links) EXPECT_TRUE(std::filesystem::is_symlink(dir / link)) << link;
}

// What the checks let through: new files, files that can be replaced,
// devices, an input setup file written back, and a link that leads to a
// file of its own (its relative target taken from its folder), which is
// written behind the link.
TEST_F(RunOutputs, WritableOutputsPass)
{
    writeVowel(dir / "short.wav", 125.0, 0.3);
    std::ofstream(dir / "setup.txt") << "shift 5\n";
    std::filesystem::create_symlink("o.wav", dir / "folder/dl.setup");
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"-q", "-iparam", "setup.txt", "-oparam", "setup.txt", "short.wav", "kept.txt"},
             {"-q", "-shift", "5", "-src", "-vuvfile", "/dev/null", "-oparam", "folder/dl.setup", "short.wav",
              "folder/f0.txt"},
         }) {
        const Outcome outcome = runTool(dir, args);
        EXPECT_EQ(outcome.status, 0) << testing::PrintToString(args) << "\n" << outcome.err;
    }
    EXPECT_EQ(fileText(dir / "kept.txt").substr(0, 4), "RIFF");
    EXPECT_TRUE(contains(fileText(dir / "setup.txt"), "shift 5"));
    EXPECT_TRUE(std::filesystem::exists(dir / "folder/f0.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "folder/dl.setup"));
    EXPECT_TRUE(contains(fileText(dir / "folder/o.wav"), "shift 5"));
}

} // namespace
