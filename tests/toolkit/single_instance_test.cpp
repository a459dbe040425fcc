/*
 * Runs the hand-over between two starts of a single-instance program with two real processes. The
 * fixture's process is the first instance, with a main frame whose file-drop callback logs into
 * delivered; secondStart() spawns the other and pumps the first one's loop until it ends. The
 * child's exit status carries the result: 0 when its arguments were taken, 5 when it ran on by
 * itself, 7 when it could not change its user. The last case checks the argument encoding alone,
 * without a process.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/toolkit/toolkitFixture.h"
#include "toolkit/core/qvFrame.h"
#include "toolkit/core/qvSingleInstance.h"

extern char **environ;

// A second start of a single-instance program, run as a real process: this
// test program again, with only the case below, told what to do through its
// environment.
namespace {

const char *const appId = "qv test/hand-over";

std::vector<std::string> split(const std::string &text)
{
    std::vector<std::string> parts;
    // An empty text means no arguments, not one empty argument. Otherwise "a\x1f" gives "a" and
    // "", since the text after the last separator counts as a part even when empty.
    if (text.empty()) return parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\x1f', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

TEST(HandOverChild, SecondStart)
{
    const char *args = getenv("QV_HAND_OVER_ARGS");
    // Unset and empty differ here: unset skips the case in a normal run of the test program, empty
    // is a second start without arguments.
    if (args == nullptr) GTEST_SKIP() << "runs only as the second start of the single-instance cases";
    // The group has to change first, because after setuid() the process no longer has the right to
    // change it.
    if (getenv("QV_HAND_OVER_AS_NOBODY") != nullptr && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(7);
    std::vector<std::string> parts = split(args);
    std::vector<char *> argv = {const_cast<char *>("second")};
    // argv points into the strings of parts, so parts must stay unchanged from here on.
    for (std::string &p : parts) argv.push_back(p.data());
    argv.push_back(nullptr);
    // The closing null pointer is in the array but not in the count.
    qvSetStartArgs(static_cast<int>(argv.size()) - 1, argv.data());
    if (const char *display = getenv("QV_HAND_OVER_DISPLAY")) qvtest::headless().setDisplayName(display);
    qvSetExitFunc(nullptr);
    // When the first instance takes the arguments this call does not return: the process ends
    // inside it with status 0.
    qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "SLanguage", "C",
                    "SUniqueApplicationId", appId, nullptr);
    // Nobody took the arguments: the program runs on by itself.
    _exit(5);
}

// One entry per call of the drop callback, so that a split or repeated delivery shows up as a
// wrong number of entries.
std::vector<std::vector<std::string>> delivered;

void dropped(qvComponent, void *, int count, char **names)
{
    std::vector<std::string> got;
    for (int i = 0; i < count; i++) got.emplace_back(names[i]);
    delivered.push_back(got);
}

struct SingleInstance : qvtest::ToolkitFixture {
    std::string home;
    qvComponent main = nullptr;

    // The directory, the environment and the display name must be in place before
    // qvInitializeArg(), because the socket's path is made from them. The child inherits the same
    // HOME and XDG_RUNTIME_DIR and so looks in the same place.
    void SetUp() override
    {
        ToolkitFixture::SetUp();
        delivered.clear();
        // mkdtemp() writes the final name over the X's, so this has to be a writable array.
        char name[] = "/tmp/qvsingleXXXXXX";
        home = mkdtemp(name);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        qvQuit(0);
        backend.setDisplayName(":5");
        app = qvInitializeArg(static_cast<int *>(nullptr), static_cast<char ***>(nullptr), "SLanguage", "C",
                              "SUniqueApplicationId", appId, "bExitPrompt", 0, nullptr);
        main = qvCreateMainFrame("main", nullptr);
        qvSetFileDropCallback(main, dropped, nullptr);
    }

    void TearDown() override
    {
        ToolkitFixture::TearDown();
        std::system(("rm -rf '" + home + "'").c_str());
    }

    // Starts the second instance and keeps this one's loop running until
    // it ends, however long a busy machine takes to start it; its exit
    // status. One that never ends is stopped by the test runner's limit.
    int secondStart(const std::vector<std::string> &args, bool asNobody = false, const char *display = ":5")
    {
        std::string joined;
        // The inverse of split(): {"a", "b"} becomes "a\x1fb". An argument that itself holds \x1f
        // would arrive as two.
        for (size_t i = 0; i < args.size(); i++) joined += (i > 0 ? "\x1f" : "") + args[i];
        setenv("QV_HAND_OVER_ARGS", joined.c_str(), 1);
        setenv("QV_HAND_OVER_DISPLAY", display, 1);
        if (asNobody) setenv("QV_HAND_OVER_AS_NOBODY", "1", 1);
        std::string self = "/proc/self/exe";
        std::string filter = "--gtest_filter=HandOverChild.*";
        char *argv[] = {self.data(), filter.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Drops the child's own test report, which would otherwise mix with this program's output.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The child has its copy of the environment by now. Left set, these would reach the next
        // start, and a later call without asNobody would still change the user.
        unsetenv("QV_HAND_OVER_ARGS");
        unsetenv("QV_HAND_OVER_AS_NOBODY");
        unsetenv("QV_HAND_OVER_DISPLAY");
        if (spawned != 0) return -1;
        int status = 0;
        for (;;) {
            pump();
            // WNOHANG lets the loop go on pumping while the child waits for its answer; a blocking
            // wait would leave the request unanswered. A child ended by a signal gives -2.
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            usleep(1000);
        }
    }
};

TEST_F(SingleInstance, ASecondStartHandsItsArgumentsToTheVisibleFrame)
{
    qvPopupWindow(main);
    EXPECT_EQ(secondStart({"a.wav", "b c.wav", "*.wav"}), 0);
    EXPECT_EQ(delivered, std::vector<std::vector<std::string>>({{"a.wav", "b c.wav", "*.wav"}}));
    // An empty command line is taken and delivers nothing.
    EXPECT_EQ(secondStart({}), 0);
    EXPECT_EQ(delivered.size(), 1u);
    // The channel is private to the user, and named by the identifier and
    // the display.
    struct stat info;
    // Characters such as space, slash and colon are percent-escaped, so "qv test/hand-over" stays
    // a single file name. The display ":5" follows the @ as "%3A5".
    const std::string path = home + "/qv-qv%20test%2Fhand-over@%3A5.sock";
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
}

// A user's start on another display is an instance of its own.
TEST_F(SingleInstance, AStartOnAnotherDisplayRunsByItself)
{
    qvPopupWindow(main);
    EXPECT_EQ(secondStart({"a.wav"}, false, ":6"), 5);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(secondStart({"b.wav"}, false, ":5"), 0);
    EXPECT_EQ(delivered, std::vector<std::vector<std::string>>({{"b.wav"}}));
}

// The frame is created in SetUp() but not popped up here, so the first instance runs and pumps,
// yet takes nothing.
TEST_F(SingleInstance, AHiddenFrameLetsTheSecondStartRun)
{
    EXPECT_EQ(secondStart({"a.wav"}), 5);
    EXPECT_TRUE(delivered.empty());
}

TEST_F(SingleInstance, AnotherUserHandsNothingOver)
{
    // Without root the child's setgid() would fail and it would end with 7 instead of 5.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to start a process as another user";
    qvPopupWindow(main);
    chmod(home.c_str(), 0700);
    EXPECT_EQ(secondStart({"a.wav"}, true), 5);
    EXPECT_TRUE(delivered.empty());
}

TEST(HandOverMessage, ArgumentArraysKeepTheirBytesWithinLimits)
{
    std::string message;
    const std::vector<std::string> args = {"a", "", "x y", "\xff\xfe"};
    ASSERT_TRUE(qv::toolkit::encodeArguments(args, &message));
    std::vector<std::string> back;
    ASSERT_TRUE(qv::toolkit::decodeArguments(message.data(), static_cast<int>(message.size()), &back));
    EXPECT_EQ(back, args);
    // Six bytes without a closing NUL are refused, so a cut-off message is not taken for a shorter
    // list.
    EXPECT_FALSE(qv::toolkit::decodeArguments("no end", 6, &back));
    EXPECT_FALSE(qv::toolkit::encodeArguments(std::vector<std::string>(QV_HAND_OVER_MAX_ARGS + 1, "a"), &message));
    EXPECT_FALSE(qv::toolkit::encodeArguments({std::string(QV_HAND_OVER_MAX_BYTES, 'a')}, &message));
    // The explicit length keeps the inner NUL in the string. Such an argument cannot be encoded,
    // as NUL marks the end of an argument.
    EXPECT_FALSE(qv::toolkit::encodeArguments({std::string("a\0b", 3)}, &message));
    const std::string many(2 * (QV_HAND_OVER_MAX_ARGS + 1), '\0');
    EXPECT_FALSE(qv::toolkit::decodeArguments(many.data(), static_cast<int>(many.size()), &back));
}

} // namespace
