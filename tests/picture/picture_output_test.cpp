// The picture program writes its file as every program of the project does:
// a write past a file-size limit fails with a message and status 1, a run
// ended by a signal while it writes leaves no temporary, a
// write-protected file is refused and kept, and the standard output is the
// file it holds under every name.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/programRuns.h"
#include "tests/support/vowelWav.h"

namespace {

using qvtest::names;

// fontconfig keeps its caches for the life of the process, which a
// sanitized program would report as leaks at its end.
const std::vector<std::pair<std::string, std::string>> programEnvironment = {{"ASAN_OPTIONS", "detect_leaks=0"}};

std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PictureOutput : public testing::Test {
protected:
    void SetUp() override { testsupport::writeVowel(dir / "in.wav", 125.0, 0.3); }

    ScratchDir dir;
    const std::vector<std::string> args = {"-o", "out.png", "in.wav"};
};

// Under a shell's "ulimit -f" the limit's signal keeps its default action,
// which would end the program at the first write past the limit, silently
// and with the temporary left.
TEST_F(PictureOutput, FileSizeLimitIsAFailedWrite)
{
    const auto [status, text] =
        qvtest::runUnderFileLimit(dir, PICTURE_PROGRAM, args, 1024, SIG_DFL, programEnvironment);
    EXPECT_EQ(status, 1) << text;
    EXPECT_NE(text.find("velmorinpicture: out.png: cannot write the file: " + std::string(std::strerror(EFBIG))),
              std::string::npos)
        << text;
    EXPECT_EQ(names(dir), std::set<std::string>{"in.wav"});
}

TEST_F(PictureOutput, KilledWhileWritingLeavesNoTemporary)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const int status = qvtest::signalledWhileWriting(dir, PICTURE_PROGRAM, args, "out.png", signal);
        ASSERT_NE(status, -1) << "no temporary was made";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(names(dir), std::set<std::string>{"in.wav"});
    }
}

// Refused as the shell refuses it, for any user: the tests may run as one
// whom permissions do not bind.
TEST_F(PictureOutput, WriteProtectedFileIsRefusedAndKept)
{
    std::ofstream(dir / "out.png") << "an earlier picture";
    ASSERT_EQ(chmod((dir / "out.png").c_str(), 0444), 0);
    const auto [status, text] =
        qvtest::runUnderFileLimit(dir, PICTURE_PROGRAM, args, RLIM_INFINITY, SIG_DFL, programEnvironment);
    EXPECT_EQ(status, 1) << text;
    EXPECT_NE(text.find("velmorinpicture: out.png: cannot make the file: " + std::string(std::strerror(EACCES))),
              std::string::npos)
        << text;
    EXPECT_EQ(fileText(dir / "out.png"), "an earlier picture");
    EXPECT_EQ(names(dir), (std::set<std::string>{"in.wav", "out.png"}));
}

// A name it cannot write is refused before any work, by the judgement the
// writing makes: even before its input is read, as the tool refuses it.
TEST_F(PictureOutput, AnOutputItCannotWriteIsRefusedBeforeTheInputIsRead)
{
    std::ofstream(dir / "kept.png") << "an earlier picture";
    ASSERT_EQ(chmod((dir / "kept.png").c_str(), 0444), 0);
    const struct {
        std::string output;
        int error;
    } cases[] = {{"nothere/out.png", ENOENT}, {"kept.png", EACCES}, {".", EISDIR}};
    for (const auto &c : cases) {
        const auto [status, text] = qvtest::runUnderFileLimit(dir, PICTURE_PROGRAM, {"-o", c.output, "missing.wav"},
                                                              RLIM_INFINITY, SIG_DFL, programEnvironment);
        EXPECT_EQ(status, 1) << text;
        EXPECT_EQ(text, "velmorinpicture: " + c.output + ": cannot make the file: " + std::strerror(c.error) + "\n");
    }
    EXPECT_EQ(fileText(dir / "kept.png"), "an earlier picture");
    EXPECT_EQ(names(dir), (std::set<std::string>{"in.wav", "kept.png"}));
}

// The standard output is the file the shell gave it, whichever name leads
// to it: a picture into its input's own file (opened for reading and
// writing, appended to, or emptied by the shell) is refused before any
// work, as the tool refuses it, and the input stays as the shell left it.
TEST_F(PictureOutput, TheStandardOutputHoldingTheInputIsRefusedUnderEveryName)
{
    const std::string original = fileText(dir / "in.wav");
    const struct {
        const char *shell;
        int flags;
    } redirections[] = {{"1<>", O_RDWR}, {">>", O_WRONLY | O_APPEND}, {">", O_WRONLY | O_TRUNC}};
    for (const char *name : {"-", "stdout", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        for (const auto &r : redirections) {
            SCOPED_TRACE(std::string("-o ") + name + " in.wav " + r.shell + " in.wav");
            const int input = open((dir / "in.wav").c_str(), r.flags);
            ASSERT_GE(input, 0);
            const qvtest::StandardOutputRun run = qvtest::runWithStandardOutput(
                dir, PICTURE_PROGRAM, {"-o", name, "in.wav"}, input, -1, programEnvironment);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "velmorinpicture: " + std::string(name) +
                                   ": the picture would replace its input; name another with -o\n");
            // The shell empties the file of ">" before the program starts.
            EXPECT_TRUE(fileText(dir / "in.wav") == ((r.flags & O_TRUNC) != 0 ? "" : original)) << "the input changed";
            EXPECT_EQ(names(dir), std::set<std::string>{"in.wav"});
            std::ofstream(dir / "in.wav", std::ios::binary) << original;
        }
    }
}

// A pipe and a terminal take the picture whole, under either name of the
// standard output.
TEST_F(PictureOutput, APipeOrATerminalTakesThePicture)
{
    const std::string signature("\x89PNG\r\n\x1a\n", 8), end("IEND\xae\x42\x60\x82", 8);
    const auto expectPicture = [&](const qvtest::StandardOutputRun &run) {
        EXPECT_EQ(run.status, 0) << run.err;
        ASSERT_GT(run.out.size(), signature.size() + end.size());
        EXPECT_EQ(run.out.substr(0, signature.size()), signature);
        EXPECT_EQ(run.out.substr(run.out.size() - end.size()), end);
        EXPECT_EQ(names(dir), std::set<std::string>{"in.wav"});
    };
    const std::vector<std::string> small = {"-w", "400", "-ht", "300", "in.wav"};
    std::vector<std::string> args = {"-o", "-"};
    args.insert(args.end(), small.begin(), small.end());
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    expectPicture(qvtest::runWithStandardOutput(dir, PICTURE_PROGRAM, args, ends[1], ends[0], programEnvironment));
    close(ends[0]);

    // A terminal that passes every byte as it comes.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(terminal, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &raw), 0);
    args[1] = "/dev/stdout";
    expectPicture(qvtest::runWithStandardOutput(dir, PICTURE_PROGRAM, args, terminal, master, programEnvironment));
    close(master);
}

// Memory short at any point of a run. The budget, which a library preloaded
// into the program counts as an address-space limit would (a sanitized
// program cannot run under a real one), grows in steps of 4 MiB from too
// little for the fonts until the picture is made. Each run ends with status
// 0 and the picture, 1 with the program's line, or 255 with "Can't
// malloc": never by a signal (nor does it wait for good, which would hold
// the test to its time-out), and an earlier picture stays unless the run
// ends well. On the way the budget runs short wherever the fonts would
// load after the analysis. One worker keeps each run the same.
TEST_F(PictureOutput, ShortOfMemoryARunEndsWithAStatusAndKeepsTheEarlierPicture)
{
    const char *sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string asan =
        std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0:verify_asan_link_order=0";
    const size_t step = size_t{4} << 20;
    std::set<int> statuses;
    for (size_t budget = step; budget <= size_t{1} << 30 && !statuses.contains(0); budget += step) {
        SCOPED_TRACE(testing::Message() << (budget >> 20) << " MiB");
        std::ofstream(dir / "out.png") << "an earlier picture";
        const auto [status, text] = qvtest::runUnderFileLimit(dir, PICTURE_PROGRAM, args, RLIM_INFINITY, SIG_DFL,
                                                              {{"LD_PRELOAD", SHORT_MEMORY_LIBRARY},
                                                               {"ASAN_OPTIONS", asan},
                                                               {"QV_WORKERS", "1"},
                                                               {"QV_TEST_MEMORY_BYTES", std::to_string(budget)}});
        statuses.insert(status);
        if (status == 0) {
            EXPECT_EQ(fileText(dir / "out.png").substr(0, 4), "\x89PNG");
        } else {
            EXPECT_EQ(fileText(dir / "out.png"), "an earlier picture");
            if (status == 1) {
                EXPECT_NE(text.find("velmorinpicture: "), std::string::npos) << text;
            } else if (status == 255) {
                EXPECT_NE(text.find("Can't malloc"), std::string::npos) << text;
            } else {
                ADD_FAILURE() << "status " << status << " (-1: ended by a signal)\n" << text;
            }
        }
        EXPECT_EQ(names(dir), (std::set<std::string>{"in.wav", "out.png"}));
    }
    EXPECT_TRUE(statuses.contains(0)) << "no picture within 1 GiB";
    EXPECT_TRUE(statuses.contains(1));
}

} // namespace
