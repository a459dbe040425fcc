/*
 * Starts real child programs through command threads and checks the sequence of callback calls and
 * the arguments the programs receive. A Report travels as the callback's data pointer: the
 * callback appends each call under a mutex and signals an event on the ending call, and the test
 * blocks on that event before it copies the list. Files the children write go into a temporary
 * directory that is made before each test and removed after it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvThread.h"

namespace {

// Collects the callback calls of one command thread.
class Report {
public:
    Report() : ended_(qvCreateEvent(QV_TRUE, QV_FALSE)) {}
    // The callback reaches this object through a plain pointer, so a test has to wait for the
    // ending call before its Report goes out of scope.
    ~Report() { qvDestroyEvent(ended_); }

    static int callback(int type, int value, void *data)
    {
        auto *report = static_cast<Report *>(data);
        std::lock_guard lock(report->mutex_);
        report->calls_.emplace_back(type, value);
        // The ending call is stored before the event is set, so a woken waiter finds it in the
        // list.
        if (type == QV_COMMAND_ENDING) qvSetEvent(report->ended_);
        return 1;
    }

    std::vector<std::pair<int, int>> awaitCalls()
    {
        EXPECT_EQ(qvWaitEventTimeout(ended_, -1), QV_WAIT_SIGNALED);
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<int, int>> calls_;
    void *ended_;
};

using Calls = std::vector<std::pair<int, int>>;

class CommandThread : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/qv_command_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        const std::string command = "rm -rf " + dir_;
        ASSERT_EQ(system(command.c_str()), 0);
    }
    bool exists(const std::string &name) const
    {
        struct stat info;
        return stat((dir_ + "/" + name).c_str(), &info) == 0;
    }
    std::string dir_;
};

} // namespace

TEST_F(CommandThread, ReportsTheExitStatus)
{
    Report report;
    ASSERT_TRUE(qvCreateCommandThread("sh -c 'exit 3'", Report::callback, &report));
    EXPECT_EQ(report.awaitCalls(), (Calls{{QV_COMMAND_STARTED, 0}, {QV_COMMAND_EXITED, 3}, {QV_COMMAND_ENDING, 0}}));
}

TEST_F(CommandThread, MissingProgramFailsToStart)
{
    Report report;
    ASSERT_TRUE(qvCreateCommandThread("qv-no-such-program --flag", Report::callback, &report));
    // Creation succeeds even for a missing program; the failure arrives later as a callback whose
    // value is the errno code, between the started and ending calls.
    EXPECT_EQ(report.awaitCalls(),
              (Calls{{QV_COMMAND_STARTED, 0}, {QV_COMMAND_START_FAILED, ENOENT}, {QV_COMMAND_ENDING, 0}}));
}

TEST_F(CommandThread, EmptyCommandStartsNothing)
{
    // The null data pointer would be dereferenced if the callback ran, so these calls also rely on
    // no thread being started.
    EXPECT_FALSE(qvCreateCommandThread("", Report::callback, nullptr));
    EXPECT_FALSE(qvCreateCommandThread(nullptr, Report::callback, nullptr));
    EXPECT_FALSE(qvCreateCommandThread(" \t ", Report::callback, nullptr));
    const char *none[] = {nullptr};
    EXPECT_FALSE(qvCreateCommandThreadArgv(none, Report::callback, nullptr));
}

TEST_F(CommandThread, WordsReachTheProgramAsWritten)
{
    // The program writes its arguments, one per line, into a file.
    Report report;
    const std::string out = dir_ + "/out";
    // Once the C++ escapes are resolved, the word after the quoted script is "sh". It becomes $0,
    // so "$@" begins at "two words".
    const std::string command = "sh -c 'printf \"%s\\n\" \"$@\" > " + out +
                                "' sh \"two words\" it\\'s 'a \"b\"' \"\" end";
    ASSERT_TRUE(qvCreateCommandThread(command.c_str(), Report::callback, &report));
    // Index 1 is the exit call, after the started one. Waiting here also ensures that the program
    // has finished writing before the file is read.
    EXPECT_EQ(report.awaitCalls()[1], std::make_pair(QV_COMMAND_EXITED, 0));
    std::ifstream file(out);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "two words\nit's\na \"b\"\n\nend\n");
}

TEST_F(CommandThread, NoShellInterpretsTheWords)
{
    // A shell would run a second touch and a command substitution; here the
    // separators stay parts of the file names.
    Report report;
    // Splitting at the spaces alone gives touch three file names, ending in "a;touch", "b$(touch"
    // and "c)".
    const std::string command = "touch " + dir_ + "/a;touch " + dir_ + "/b$(touch " + dir_ + "/c)";
    ASSERT_TRUE(qvCreateCommandThread(command.c_str(), Report::callback, &report));
    EXPECT_EQ(report.awaitCalls()[1], std::make_pair(QV_COMMAND_EXITED, 0));
    EXPECT_TRUE(exists("a;touch"));
    EXPECT_TRUE(exists("b$(touch"));
    EXPECT_TRUE(exists("c)"));
    EXPECT_FALSE(exists("c"));

    Report argvReport;
    const std::string name = dir_ + "/x y;z";
    // The array form needs a closing null pointer and does no splitting, so the space in "x y;z"
    // stays inside one argument.
    const char *argv[] = {"touch", name.c_str(), nullptr};
    ASSERT_TRUE(qvCreateCommandThreadArgv(argv, Report::callback, &argvReport));
    EXPECT_EQ(argvReport.awaitCalls()[1], std::make_pair(QV_COMMAND_EXITED, 0));
    EXPECT_TRUE(exists("x y;z"));
}
