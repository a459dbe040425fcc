// No engine reports a voiced frame outside its F0 floor and ceiling (-lf0,
// -uf0), on the separate-file road or in a parameter file: the channels of
// the second generation's analysis span the range in whole steps, so the
// top one may reach past the ceiling, and the periodicity's peaks lie where
// they fall, but a candidate outside the range is no voice it was asked for.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"
#include "tests/support/speechLike.h"
#include "tests/support/spoiledSignals.h"
#include "velmorin/velmorinHalvo.h"

namespace {

using namespace tooltest;

// The voiced values of an F0 track that lie outside [floor, ceiling].
long outside(const std::vector<double> &f0, double floor, double ceiling)
{
    return std::count_if(f0.begin(), f0.end(), [&](double v) { return v > 0.0 && (v < floor || v > ceiling); });
}

std::vector<double> vlfF0(const std::string &path)
{
    VelmorinCond settings{};
    qvDVectors f0info = nullptr;
    qvDVector vuv = nullptr;
    qvDVectors *candidates = nullptr;
    qvDMatrix ap = nullptr, sgram = nullptr;
    std::vector<double> f0;
    if (loadVLF(path.c_str(), &settings, &f0info, &vuv, &candidates, &ap, &sgram) && f0info != nullptr) {
        f0.assign(f0info->vector[0]->data, f0info->vector[0]->data + f0info->vector[0]->length);
        tfFreeF0CandidatesSeq(candidates, static_cast<long>(f0.size()));
    }
    xdvsfree(f0info);
    xdvfree(vuv);
    xdmfree(ap);
    xdmfree(sgram);
    return f0;
}

// A word that ends in 50 ms of silence had its last 70 ms voiced at 718 to
// 862 Hz under the ceiling of 650 Hz (at 700, above 700 Hz); a second of
// the speech-like signal, 11 frames up to 806 Hz under -kv 8.
TEST(F0Range, NoVoicedFrameLiesOutsideTheFloorAndCeiling)
{
    ScratchDir dir;
    std::vector<double> word = qvtest::speechLike(0.3).samples;
    word.resize(word.size() + 800, 0.0);
    writeSamples(dir / "word.wav", word);
    writeSamples(dir / "speech.wav", qvtest::speechLike(1.0).samples);
    const struct {
        const char *input;
        std::vector<std::string> options;
        double floor, ceiling;
        long voiced; // at least
    } cases[] = {
        {"word.wav", {}, 32.0, 650.0, 250},
        {"word.wav", {"-kv", "9"}, 32.0, 650.0, 250},
        {"word.wav", {"-kv", "1002"}, 32.0, 650.0, 250},
        {"word.wav", {"-uf0", "700"}, 32.0, 700.0, 250},
        {"speech.wav", {"-kv", "8"}, 32.0, 650.0, 600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input + testing::PrintToString(c.options));
        std::vector<std::string> src = {"-q", "-src"}, vlf = {"-q"};
        for (auto *args : {&src, &vlf}) args->insert(args->end(), c.options.begin(), c.options.end());
        src.insert(src.end(), {c.input, "f0.txt"});
        vlf.insert(vlf.end(), {c.input, "p.vlf"});
        const Outcome outcome = runSeeded(dir, {src, vlf});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::vector<double> f0 = textValues(dir / "f0.txt");
        EXPECT_GE(voicedFrames(f0), c.voiced);
        EXPECT_EQ(outside(f0, c.floor, c.ceiling), 0);
        const std::vector<double> saved = vlfF0(dir / "p.vlf");
        EXPECT_EQ(saved.size(), f0.size());
        EXPECT_EQ(outside(saved, c.floor, c.ceiling), 0);
    }
}

// A voice at a bound is measured a little past it: pulse trains at the
// ceiling came out at a few hundredths of a hertz above it and lost most of
// their voicing (-kv 8 all of it, or a wrong octave), and trains at the
// floor below it. Held to the bound, they keep their voicing and their F0.
TEST(F0Range, AVoiceAtABoundKeepsItsVoicing)
{
    ScratchDir dir;
    const std::vector<double> silence(8000, 0.0);
    const struct {
        double f0;
        std::vector<std::string> options;
        double floor, ceiling;
    } cases[] = {
        {640.0, {"-uf0", "640"}, 32.0, 640.0},
        {640.0, {"-uf0", "640", "-kv", "9"}, 32.0, 640.0},
        {640.0, {"-uf0", "640", "-kv", "8"}, 32.0, 640.0},
        {300.0, {"-kv", "8", "-kdef"}, 32.0, 300.0},
        {40.0, {"-lf0", "40"}, 40.0, 650.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        writeSamples(dir / "train.wav", qvtest::withPulseTrain(silence, {.lowF0 = c.f0, .highF0 = c.f0}));
        std::vector<std::string> args = {"-q", "-src"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"train.wav", "f0.txt"});
        const Outcome outcome = runSeeded(dir, {args});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::vector<double> f0 = textValues(dir / "f0.txt");
        EXPECT_GE(voicedFrames(f0), static_cast<long>(f0.size()) * 8 / 10);
        EXPECT_EQ(outside(f0, c.floor, c.ceiling), 0);
        EXPECT_NEAR(medianVoicedF0(f0), c.f0, 0.005 * c.f0);
    }
}

} // namespace
