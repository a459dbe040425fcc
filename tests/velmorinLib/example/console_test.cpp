// The example programs' lines as a terminal shows them when the progress of
// two jobs, their done lines and other lines come in every order the jobs'
// threads can give: each line whole, none written over another.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "example_test_util.h"
#include "tests/support/capturedStream.h"

extern "C" {
#include "velmorinLib/example/democonsole.h"
}

using namespace exampletest;

namespace {

// One call of the console: a progress report, a done type's line, or a
// plain line.
struct Step {
    enum { Progress, DoneLine, Line } what;
    vzCallbackType type;
    int percent;
    std::string text;
};

using Steps = std::vector<Step>;

Steps progress(vzCallbackType type, int from, int to)
{
    Steps steps;
    for (int percent = from; percent <= to; percent++) steps.push_back({Step::Progress, type, percent, ""});
    return steps;
}

// Two jobs reporting in turn, a percent each.
Steps alternating(vzCallbackType first, vzCallbackType second)
{
    Steps steps;
    for (int percent = 0; percent <= 100; percent++) {
        steps.push_back({Step::Progress, first, percent, ""});
        steps.push_back({Step::Progress, second, percent, ""});
    }
    return steps;
}

Steps doneLine(vzCallbackType type, const std::string &text)
{
    return {{Step::DoneLine, type, 0, text + "\n"}};
}

Steps line(const std::string &text)
{
    return {{Step::Line, 0, 0, text + "\n"}};
}

Steps operator+(Steps a, const Steps &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the steps print on standard error.
std::string printed(const Steps &steps)
{
    CapturedStream captured;
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(captured.get()), STDERR_FILENO);
    for (const Step &step : steps) {
        switch (step.what) {
        case Step::Progress: demoShowProgress(step.type, step.percent); break;
        case Step::DoneLine: demoPrintDoneLine(step.type, "%s", step.text.c_str()); break;
        case Step::Line: demoPrintLine("%s", step.text.c_str()); break;
        }
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    return captured.text();
}

struct Case {
    const char *name;
    Steps steps;
    std::vector<std::string> screen;
};

TEST(ExampleConsole, EveryLineStaysWholeHoweverTheJobsInterleave)
{
    const std::string apDone = "VELMORIN source: AP computed", specDone = "VELMORIN specgram: computed";
    // One process: the console's state carries over from case to case, as
    // it does from stage to stage in a program.
    const Case cases[] = {
        {"side by side: the second job's line follows the first's",
         alternating(VZ_CALLBACK_AP_PROGRESS, VZ_CALLBACK_SPECGRAM_PROGRESS) + doneLine(VZ_CALLBACK_AP_DONE, apDone) +
             doneLine(VZ_CALLBACK_SPECGRAM_DONE, specDone),
         {"VELMORIN AP: 100 %", "VELMORIN spectrogram: 100 %", apDone, specDone}},
        {"a job that ends while the other holds the line",
         progress(VZ_CALLBACK_AP_PROGRESS, 0, 30) + progress(VZ_CALLBACK_SPECGRAM_PROGRESS, 0, 100) +
             doneLine(VZ_CALLBACK_SPECGRAM_DONE, specDone) + progress(VZ_CALLBACK_AP_PROGRESS, 31, 100) +
             doneLine(VZ_CALLBACK_AP_DONE, apDone),
         {"VELMORIN AP: 30 %", "VELMORIN spectrogram: 100 %", specDone, "VELMORIN AP: 100 %", apDone}},
        {"a failed job's line after its unfinished progress",
         progress(VZ_CALLBACK_F0_PROGRESS, 0, 40) + doneLine(VZ_CALLBACK_F0_DONE, "Error: F0 computation failed"),
         {"VELMORIN F0: 40 %", "Error: F0 computation failed"}},
        {"a plain line after an unfinished progress line",
         progress(VZ_CALLBACK_SPECGRAM_PROGRESS, 0, 40) + line("Error: Synthesis failed") +
             progress(VZ_CALLBACK_SYNTH_PROGRESS, 0, 100),
         {"VELMORIN spectrogram: 40 %", "Error: Synthesis failed", "VELMORIN synthesis: 100 %"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = printed(c.steps);
        const std::vector<std::string> screen = screenLines(text);
        for (const std::string &shown : screen) EXPECT_TRUE(wholeLine(shown)) << shown;
        EXPECT_EQ(screen, c.screen);
        // The other lines, as the programs' tests read them.
        std::vector<std::string> others;
        for (const std::string &shown : c.screen) {
            if (progressEnd(shown + "\r", 0) == 0) others.push_back(shown);
        }
        EXPECT_EQ(messageLines(text), others);
    }
}

} // namespace
