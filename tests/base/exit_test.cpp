/*
 * Exercises exit callbacks, the exit and setup hooks, and the error calls that end the process.
 * Callbacks and hooks append to one shared event list, so a single vector comparison checks both
 * what ran and in which order. The fixture installs a hook that returns, which lets qvExit come
 * back to the test with the hook's result. The death tests need a real end of the process, so they
 * run in child processes and check the exit code and the text on stderr.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/qvBase.h"

namespace {

std::vector<std::string> events;

// The data pointer must lead to a null-terminated string. It is also half of the registration's
// identity, since removal matches function and data together.
void record(void *data)
{
    events.emplace_back(static_cast<const char *>(data));
}

int hookStatus = 0;
// Adding 40 makes the hook's result differ from the status, so a test can tell which of the two
// qvExit returned: status 3 gives 43.
int returningHook(int status)
{
    hookStatus = status;
    events.emplace_back("hook");
    return 40 + status;
}

void setupWriter(int status)
{
    events.push_back("setup " + std::to_string(status));
}

char first[] = "first";
char second[] = "second";
char third[] = "third";

class ExitCallbacks : public testing::Test {
protected:
    void SetUp() override
    {
        events.clear();
        qvSetExitFunc(returningHook);
    }
    void TearDown() override
    {
        // Registrations outlive a test, so any left over are run here to empty the list. What they
        // add to events does no harm, because SetUp clears it.
        qvCallExitCallbacks();
        qvSetExitFunc(nullptr);
        qvSetExitSetupFunc(nullptr);
    }
};

} // namespace

TEST_F(ExitCallbacks, RunInReverseOrderSkippingRemovedOnes)
{
    EXPECT_EQ(qvAddExitCallback(record, first), 1);
    EXPECT_EQ(qvAddExitCallback(record, second), 1);
    EXPECT_EQ(qvAddExitCallback(record, third), 1);
    EXPECT_EQ(qvRemoveExitCallback(record, second), 1);

    EXPECT_EQ(qvExit(3), 43);
    EXPECT_EQ(hookStatus, 3);
    EXPECT_EQ(events, (std::vector<std::string>{"third", "first", "hook"}));

    // They ran once and were forgotten.
    events.clear();
    EXPECT_EQ(qvExit(0), 40);
    EXPECT_EQ(events, (std::vector<std::string>{"hook"}));
}

TEST_F(ExitCallbacks, RegisterAndRemoveResults)
{
    EXPECT_EQ(qvAddExitCallback(nullptr, first), 0);
    EXPECT_EQ(qvRemoveExitCallback(record, first), 0); // no list yet
    EXPECT_EQ(qvAddExitCallback(record, first), 1);
    // The same pair may be registered twice and then counts as two entries. One removal below
    // leaves one, which still runs.
    EXPECT_EQ(qvAddExitCallback(record, first), 1);
    EXPECT_EQ(qvRemoveExitCallback(nullptr, first), 0);
    EXPECT_EQ(qvRemoveExitCallback(record, second), 0); // data must match too
    EXPECT_EQ(qvRemoveExitCallback(record, first), 1);  // the first match only
    EXPECT_EQ(qvCallExitCallbacks(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"first"}));
}

TEST_F(ExitCallbacks, ManyRegistrationsAllRun)
{
    std::vector<std::string> names;
    // All names are in place before the first registration: a growing vector moves its strings,
    // which would leave the callbacks with dangling pointers.
    for (int i = 0; i < 20; i++) names.push_back(std::to_string(i));
    for (std::string &name : names) qvAddExitCallback(record, name.data());
    qvCallExitCallbacks();
    ASSERT_EQ(events.size(), 20u);
    EXPECT_EQ(events.front(), "19");
    EXPECT_EQ(events.back(), "0");
}

// A callback that frees an object removes that object's callback; it must
// not run afterwards, even though it was registered earlier.
TEST_F(ExitCallbacks, RemovalByARunningCallbackTakesEffect)
{
    qvAddExitCallback(record, first);
    // Registered last, so it runs first, while the entry it removes is still waiting.
    qvAddExitCallback([](void *) { qvRemoveExitCallback(record, first); events.emplace_back("remover"); }, nullptr);
    qvCallExitCallbacks();
    EXPECT_EQ(events, (std::vector<std::string>{"remover"}));
}

TEST_F(ExitCallbacks, RegistrationsDuringTheRunAreNotCalled)
{
    qvAddExitCallback([](void *) { qvAddExitCallback(record, first); events.emplace_back("adder"); }, nullptr);
    qvCallExitCallbacks();
    EXPECT_EQ(events, (std::vector<std::string>{"adder"}));
    // The second run shows that the registration made during the first was dropped, not kept for
    // later.
    qvCallExitCallbacks();
    EXPECT_EQ(events, (std::vector<std::string>{"adder"}));
}

TEST_F(ExitCallbacks, SetupWriterRunsFirstWithTheStatus)
{
    qvSetExitSetupFunc(setupWriter);
    qvAddExitCallback(record, first);
    EXPECT_EQ(qvExit(0), 40);
    EXPECT_EQ(events, (std::vector<std::string>{"setup 0", "first", "hook"}));
}

TEST_F(ExitCallbacks, RegistrationIsTracedAtLevel20)
{
    FILE *err = tmpfile();
    ASSERT_NE(err, nullptr);
    qvSetStdFiles(stdin, stdout, err);
    qvSetDebugLevel(20);
    qvAddExitCallback(record, first);
    qvSetDebugLevel(-1);
    // The library gets the real stderr back before the temporary file is closed, so it never holds
    // a closed stream.
    qvSetStdFiles(stdin, stdout, stderr);
    rewind(err);
    char text[256] = "";
    const size_t length = fread(text, 1, sizeof text - 1, err);
    fclose(err);
    EXPECT_EQ(std::string(text, length),
              "qvAddExitCallback: index = 0, num_callback = 0\n"
              "qvAddExitCallback: done: index = 0, num_callback = 1\n");
}

TEST(ExitDeathTest, EndsTheProcessWithTheStatus)
{
    struct Case {
        int status;
        int code;
    };
    // An exit status keeps only its low eight bits, so -1 arrives as 255.
    for (const Case c : {Case{0, 0}, Case{5, 5}, Case{-1, 255}}) {
        EXPECT_EXIT(
            {
                qvAddExitCallback([](void *) { fputs("callback\n", stderr); }, nullptr);
                qvExit(c.status);
            },
            testing::ExitedWithCode(c.code), testing::StrEq("callback\n"));
    }
    EXPECT_EXIT(qvError(2, "error %d\n", 7), testing::ExitedWithCode(2), testing::StrEq("error 7\n"));
    EXPECT_EXIT(qvPrintError("tool", "failed\n"), testing::ExitedWithCode(1), testing::StrEq("tool: failed\n"));
}

// A programming error ends through the exit hook (a program's own end, a
// window's last message) but runs no exit callback; a hook that returns
// does not keep the process alive.
TEST(ExitDeathTest, FatalErrorEndsThroughTheHookWithoutCallbacks)
{
    // The hook's return value of 0 does not replace the exit code 1, and the exact match on stderr
    // would fail if the callback had printed.
    EXPECT_EXIT(
        {
            qvAddExitCallback([](void *) { fputs("callback\n", stderr); }, nullptr);
            qvSetExitFunc([](int status) {
                fprintf(stderr, "hook %d\n", status);
                return 0;
            });
            qvFatalError("dvdot", "vector length must agree\n");
        },
        testing::ExitedWithCode(1), testing::StrEq("dvdot: vector length must agree\nhook 1\n"));
    // The hook was set only in the previous child, so here the message stands alone.
    EXPECT_EXIT(qvFatalError("name", "%d\n", 5), testing::ExitedWithCode(1), testing::StrEq("name: 5\n"));
}
