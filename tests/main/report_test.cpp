// Progress lines and execution times of the tool.
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "main/velmorinTool.h"
#include "platform/clock.h"
#include "tests/support/base_test_util.h"
#include "tests/support/capturedStream.h"

namespace {

void *percent(int p)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(p));
}

TEST(ToolReport, ProgressLinesPerTypeAndNeverCancel)
{
    DebugCapture capture(-1);
    EXPECT_TRUE(mainProgressCallback(1, percent(5), nullptr));
    EXPECT_TRUE(mainProgressCallback(4, percent(50), nullptr));
    EXPECT_TRUE(mainProgressCallback(16, percent(99), nullptr));
    EXPECT_TRUE(mainProgressCallback(64, percent(100), nullptr));
    EXPECT_TRUE(mainProgressCallback(2, percent(100), nullptr));
    EXPECT_TRUE(mainProgressCallback(1, percent(120), nullptr));
    EXPECT_EQ(DebugCapture::text(), "VELMORIN F0: 5 %\rVELMORIN AP: 50 %\rVELMORIN spectrogram: 99 %\r"
                                    "VELMORIN synthesis: 100 %\r\nVELMORIN F0: 120 %\r\n");
}

// The engine reports every frame: 4000 frames of a stage, then the next
// stage and a repeat of the first. The console gets each whole percentage
// of a stage once; every call is answered, and none cancels.
TEST(ToolReport, RepeatedPercentagesPrintOnce)
{
    DebugCapture capture(-1);
    std::string expected;
    for (const auto &[type, name] : {std::pair{4, "AP"}, std::pair{64, "synthesis"}, std::pair{4, "AP"}}) {
        constexpr long frames = 4000;
        for (long frame = 0; frame < frames; frame++) {
            ASSERT_TRUE(mainProgressCallback(type, percent(static_cast<int>(frame * 100 / frames)), nullptr));
        }
        ASSERT_TRUE(mainProgressCallback(type, percent(100), nullptr));
        ASSERT_TRUE(mainProgressCallback(type, percent(100), nullptr));
        for (int p = 0; p <= 100; p++) expected += "VELMORIN " + std::string(name) + ": " + std::to_string(p) + " %\r";
        expected += "\n";
    }
    EXPECT_EQ(DebugCapture::text(), expected);
}

// What printExecutionTime writes to the library's standard output.
std::string timeLine(const char *label, int count, int64_t start, double length)
{
    CapturedStream out;
    qvSetStdFiles(stdin, out.get(), stderr);
    printExecutionTime(label, count, start, length);
    qvSetStdFiles(stdin, stdout, stderr);
    return out.text();
}

// The text with every run of digits shown as one "9".
std::string shape(const std::string &text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); i++) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (!digit) {
            result += text[i];
        } else if (i == 0 || !std::isdigit(static_cast<unsigned char>(text[i - 1]))) {
            result += '9';
        }
    }
    return result;
}

TEST(ToolReport, ExecutionTimeLines)
{
    const int64_t now = qv::platform::milliseconds();
    const std::string withLength = timeLine("F0 execution time", 1, now, 2.0);
    EXPECT_EQ(shape(withLength), "F9 execution time: 9.9 [s] (input length: 9.9 [s], 9.9 [RTF])\n");
    EXPECT_NE(withLength.find("(input length: 2.000000 [s], "), std::string::npos) << withLength;
    EXPECT_EQ(shape(timeLine("Synthesis execution time", 1, now, 0.0)), "Synthesis execution time: 9.9 [s]\n");
    const std::string simplified = timeLine(nullptr, 1, now, 2.0);
    EXPECT_EQ(shape(simplified), "9.9 9.9 9.9\n");
    EXPECT_NE(simplified.find(" 2.000000 "), std::string::npos) << simplified;
    EXPECT_EQ(shape(timeLine("", 1, now, 0.0)), "9.9\n");

    // Three repetitions that took 3000 s in all: 1000 s each. The moments
    // this test itself takes only add to that, far too little to reach the
    // 3000 s a total not shared among the repetitions would show.
    const double each = std::stod(timeLine(nullptr, 3, qv::platform::milliseconds() - 3000000, 0.0));
    EXPECT_GE(each, 1000.0);
    EXPECT_LT(each, 2000.0);
}

} // namespace
