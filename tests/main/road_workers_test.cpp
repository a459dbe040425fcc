// The velmorin program's outputs do not depend on the number of workers:
// for a fixed seed, the synthesised wave and the parameter file of pools of
// 1, 2, 4 and 8 workers are the same bytes, on the default road and on the
// first generation's.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvWorkers.h"
#include "tests/main/tool_test_util.h"
#include "tests/support/speechLike.h"

namespace {

using namespace tooltest;

// Three seconds of the speech-like signal: voiced syllables and noise
// bursts, so that every kind of frame and pulse occurs.
void writeSpeech(const std::string &path)
{
    const qvtest::SpeechLike speech = qvtest::speechLike(3.0);
    qvDVector x = xdvalloc(static_cast<long>(speech.samples.size()));
    for (long i = 0; i < x->length; i++) x->data[i] = 0.5 * speech.samples[static_cast<size_t>(i)];
    ASSERT_EQ(dvwriteaudio(x, path.c_str(), "output_wav", qvtest::speechRate, 16, 1, 1.0), x->length);
    xdvfree(x);
}

// One seeded run of the program on a pool of `workers`; its output's bytes.
std::string outputOf(const ScratchDir &dir, long workers, const std::vector<std::string> &options,
                     const std::string &output)
{
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-q", "in.wav", output});
    const Outcome outcome = runInChild(dir, {}, [&] {
        qvSetStdFiles(stdin, stdout, stderr);
        qvSetWorkerCount(workers);
        qvSRand(5);
        std::vector<char *> argv = programArguments(args);
        return velmorinMain(static_cast<int>(argv.size()) - 1, argv.data());
    });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return fileText(dir / output);
}

} // namespace

TEST(RoadWorkers, OutputsAreTheSameBytesForEveryWorkerCount)
{
    const ScratchDir dir;
    writeSpeech(dir / "in.wav");
    const struct {
        std::vector<std::string> options;
        std::string output;
    } roads[] = {{{}, "out.wav"}, {{}, "out.vlf"}, {{"-legacy"}, "legacy.wav"}};
    for (const auto &road : roads) {
        const std::string one = outputOf(dir, 1, road.options, road.output);
        ASSERT_GT(one.size(), 1000u) << road.output;
        for (long workers : {2L, 4L, 8L}) {
            EXPECT_TRUE(outputOf(dir, workers, road.options, road.output) == one)
                << road.output << " differs with " << workers << " workers";
        }
    }
}
