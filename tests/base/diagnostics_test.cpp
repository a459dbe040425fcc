/*
 * Checks where debug texts, warnings, messages and errors go, when they are suppressed, and which
 * exit status follows an error. The fixture points the library's output and error streams at
 * temporary files and installs an exit hook that returns, so a test can continue after an error
 * call and read back what was printed. These settings are global to the library, which is why
 * teardown resets them for the next test.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "base/qvBase.h"

namespace {

// The print callback has no data argument, so the recorded texts have to live in a global that
// SetUp clears.
std::vector<std::string> received;
void recordText(const char *text)
{
    received.emplace_back(text);
}

int lastExitStatus = 0;
int returningHook(int status)
{
    lastExitStatus = status;
    return 0;
}

std::string contents(FILE *file)
{
    // Buffered output is flushed before reading from the start. The closing rewind matters too:
    // after a test truncates the file, the next print begins at offset 0 and leaves no gap of zero
    // bytes.
    fflush(file);
    rewind(file);
    std::string text;
    for (int c; (c = fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
    rewind(file);
    return text;
}

// The library streams are temporary files; every flag and hook is back to its
// start value afterwards.
class Diagnostics : public testing::Test {
protected:
    FILE *out = tmpfile();
    FILE *err = tmpfile();

    void SetUp() override
    {
        ASSERT_NE(out, nullptr);
        ASSERT_NE(err, nullptr);
        received.clear();
        qvSetStdFiles(stdin, out, err);
        qvSetExitFunc(returningHook);
    }
    void TearDown() override
    {
        // The library has to let go of the temporary streams before they are closed below.
        qvSetStdFiles(stdin, stdout, stderr);
        qvSetDebugLevel(-1);
        qvSetWarningFlag(1);
        qvSetMessageFlag(1);
        qvSetDebugStdout(0);
        qvSetPrintFunc(nullptr);
        qvSetExitFunc(nullptr);
        fclose(out);
        fclose(err);
    }
};

} // namespace

TEST_F(Diagnostics, DebugLevelGatesAndNamePrefixes)
{
    struct Case {
        int debugLevel;
        int level;
        const char *name;
        const char *printed;
    };
    // A text prints when its level is not above the debug level: 50 passes at 50, 51 does not. At
    // -1 even level 0 is silent. A null or empty name drops the "name: " prefix.
    const Case cases[] = {
        {-1, 1, "func", ""},
        {-1, 0, "func", ""},
        {50, 50, "func", "func: x = 3\n"},
        {50, 51, "func", ""},
        {50, 1, nullptr, "x = 3\n"},
        {50, 1, "", "x = 3\n"},
        {100, 100, "f", "f: x = 3\n"},
    };
    for (const Case &c : cases) {
        qvSetDebugLevel(c.debugLevel);
        EXPECT_EQ(qvGetDebugLevel(), c.debugLevel);
        qvDebug(c.level, c.name, "x = %d\n", 3);
        EXPECT_EQ(contents(err), c.printed) << c.debugLevel << "/" << c.level;
        EXPECT_EQ(contents(out), "");
        ASSERT_EQ(ftruncate(fileno(err), 0), 0);
    }
}

TEST_F(Diagnostics, DebugToOutputLeavesWarningsOnErrorStream)
{
    qvSetDebugLevel(10);
    // Any nonzero argument is reported as 1, as 3 is here.
    EXPECT_EQ(qvSetDebugStdout(3), 1);
    qvDebug(1, "f", "debug\n");
    qvWarning("warning %d\n", 1);
    qvMessage("message\n");
    EXPECT_EQ(contents(out), "f: debug\n");
    EXPECT_EQ(contents(err), "warning 1\nmessage\n");
}

TEST_F(Diagnostics, FlagsGateWarningsAndMessagesNotErrors)
{
    // The setters return the new value reduced to 0 or 1, not the previous one: 5 gives 1, and the
    // following 0 gives 0.
    EXPECT_EQ(qvSetWarningFlag(5), 1);
    EXPECT_EQ(qvSetWarningFlag(0), 0);
    EXPECT_EQ(qvSetMessageFlag(0), 0);
    qvWarning("warning\n");
    qvMessage("message\n");
    qvError(2, "error\n");
    EXPECT_EQ(contents(err), "error\n");
    EXPECT_EQ(lastExitStatus, 2);
}

TEST_F(Diagnostics, PrintCallbackTakesTheTextInsteadOfTheStream)
{
    qvSetPrintFunc(recordText);
    qvSetDebugLevel(1);
    qvDebug(1, "f", "debug %s\n", "d");
    qvWarning("warning\n");
    qvMessage("message\n");
    qvError(4, "error\n");
    qvPrintError("tool", "bad %d\n", 5);
    // With a callback installed, even an explicitly given stream receives nothing.
    qvPrintString("plain\n", out);
    EXPECT_EQ(received, (std::vector<std::string>{"f: debug d\n", "warning\n", "message\n", "error\n", "tool: bad 5\n",
                                                  "plain\n"}));
    EXPECT_EQ(contents(err), "");
    EXPECT_EQ(contents(out), "");
    // The status 4 from qvError has been replaced by the 1 that qvPrintError uses.
    EXPECT_EQ(lastExitStatus, 1);
}

TEST_F(Diagnostics, PrintErrorPrefixesAndExitsWithOne)
{
    qvPrintError("tool", "bad\n");
    EXPECT_EQ(lastExitStatus, 1);
    qvPrintError("", "bare\n");
    qvPrintError(nullptr, "null\n");
    EXPECT_EQ(contents(err), "tool: bad\nbare\nnull\n");
}

TEST_F(Diagnostics, TextsAreCutAt1023Characters)
{
    const std::string longText(2000, 'x');
    qvWarning("%s", longText.c_str());
    EXPECT_EQ(contents(err), longText.substr(0, 1023));
    ASSERT_EQ(ftruncate(fileno(err), 0), 0);
    qvSetDebugLevel(1);
    qvDebug(1, "name", "%s", longText.c_str());
    // The limit covers the prefix as well: "name: " takes 6 characters, leaving 1017 for the text.
    EXPECT_EQ(contents(err), "name: " + longText.substr(0, 1023 - 6));
}

TEST_F(Diagnostics, UnsetStreamsPrintNothing)
{
    qvSetStdFiles(nullptr, nullptr, nullptr);
    // Unset library streams silence the callback too, so nothing may be recorded. The captures
    // below show that the process streams are not used as a substitute.
    qvSetPrintFunc(recordText);
    qvSetDebugLevel(100);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    qvDebug(1, "f", "debug\n");
    qvSetDebugStdout(1);
    qvDebug(1, "f", "debug\n");
    qvWarning("warning\n");
    qvMessage("message\n");
    qvError(3, "error\n");
    qvPrintError("f", "error\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(lastExitStatus, 1); // the exit still happens
}

TEST_F(Diagnostics, GettersFallBackToProcessStreams)
{
    EXPECT_EQ(qvGetStdout(), out);
    EXPECT_EQ(qvGetStderr(), err);
    EXPECT_EQ(qvGetStdin(), stdin);
    // Unlike the printing calls, the getters substitute the process streams when the library ones
    // are unset.
    qvSetStdFiles(nullptr, nullptr, nullptr);
    EXPECT_EQ(qvGetStdin(), stdin);
    EXPECT_EQ(qvGetStdout(), stdout);
    EXPECT_EQ(qvGetStderr(), stderr);
}

TEST_F(Diagnostics, PrintStringChoosesItsStream)
{
    qvPrintString(nullptr, out);
    qvPrintString("given\n", out);
    qvPrintString("library error\n", nullptr);
    EXPECT_EQ(contents(out), "given\n");
    EXPECT_EQ(contents(err), "library error\n");
    // A null stream argument means the library's error stream while one is set, and the process's
    // standard output once it is not.
    qvSetStdFiles(nullptr, nullptr, nullptr);
    testing::internal::CaptureStdout();
    qvPrintString("process output\n", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "process output\n");
}
