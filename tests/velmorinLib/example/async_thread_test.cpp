// The asynchronous examples, whose callbacks run on job threads: clean under
// ThreadSanitizer (a report makes the status non-zero), one synthesis and
// one output a run however the jobs interleave, and a failing job that ends
// the program with its error line instead of a wait for ever.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "example_test_util.h"

using namespace exampletest;

namespace {

long occurrences(const std::vector<std::string> &lines, const std::string &line)
{
    return std::count(lines.begin(), lines.end(), line);
}

class AsyncExamples : public ::testing::TestWithParam<Program> {
protected:
    ScratchDir dir;
};

TEST_P(AsyncExamples, RunCleanToTheirOutput)
{
    const Program &p = GetParam();
    testsupport::writeVowel(dir / "in.wav", 120.0, 1.0);
    const Outcome run = runDemo(dir, p.name, {"in.wav", "out.wav"});
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(occurrences(run.lines, "VELMORIN source: AP computed"), 1) << run.err;
    EXPECT_EQ(occurrences(run.lines, "VELMORIN specgram: computed"), 1) << run.err;
    EXPECT_EQ(occurrences(run.lines, "VELMORIN synth: computed"), p.kind == Kind::AsyncSynth ? 1 : 0) << run.err;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "Output file: out.wav");
    const double inputF0 = wavF0(dir / "in.wav");
    EXPECT_NEAR(wavF0(dir / "out.wav"), inputF0, 0.02 * inputF0);
}

// The synthesis starts once and the loop ends only after its callback has
// written the output, however the done types of the analysis fall.
using SynthesisJobExamples = AsyncExamples;

TEST_P(SynthesisJobExamples, FiftyRunsSynthesiseAndWriteOnceEach)
{
    const Program &p = GetParam();
    testsupport::writeVowel(dir / "in.wav", 120.0, 0.1);
    for (int i = 0; i < 50; i++) {
        const Outcome run = runDemo(dir, p.name, {"in.wav", "out.wav"});
        ASSERT_FALSE(run.hung) << i;
        ASSERT_EQ(run.status, 0) << i << run.err;
        ASSERT_EQ(occurrences(run.lines, "VELMORIN synth: computed"), 1) << i << run.err;
        ASSERT_EQ(occurrences(run.lines, "Output file: out.wav"), 1) << i << run.err;
    }
}

// Below engine 3003's nominal rate (and below six times engine 2000's F0
// ceiling) an analysis job fails: its done type ends the loop, and the
// program with status 1.
TEST_P(AsyncExamples, AFailingJobEndsTheProgramWithItsErrorLine)
{
    const Program &p = GetParam();
    testsupport::writeVowel(dir / "low.wav", 120.0, 1.0, 4000.0);
    const Outcome run = runDemo(dir, p.name, {"low.wav", "out.wav"});
    ASSERT_FALSE(run.hung);
    EXPECT_EQ(run.status, 1) << run.err;
    ASSERT_GE(run.lines.size(), 2u) << run.err;
    EXPECT_EQ(run.lines.front(), "Input file: low.wav");
    long errors = 0;
    for (const std::string &line : run.lines) {
        if (line.starts_with("Error: ") && line.ends_with(" computation failed")) errors++;
        EXPECT_FALSE(line.starts_with("Output file")) << line;
    }
    EXPECT_GE(errors, 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(All, AsyncExamples, ::testing::ValuesIn(programsOf({Kind::Async, Kind::AsyncSynth})),
                         programName);
INSTANTIATE_TEST_SUITE_P(All, SynthesisJobExamples, ::testing::ValuesIn(programsOf({Kind::AsyncSynth})), programName);

} // namespace
