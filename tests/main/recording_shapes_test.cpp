// The shapes of the recordings users bring (tests/support/recordingShapes.h)
// through every engine of the tool: the F0 alone (-src) where the voicing
// tells, the wave road where the output's length does. Every run ends with
// status 0, no voiced frame lies outside -lf0 and -uf0 (32 and 650 Hz),
// the output is as long as the input within a frame, and the line on
// outliers set aside comes once where there are clicks and never
// elsewhere. One test a shape and engine, so that they run side by side.
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"
#include "tests/support/recordingShapes.h"

namespace {

using namespace tooltest;
using qvtest::Recording;
using qvtest::Shape;

constexpr double toolFloor = 32.0, toolCeiling = 650.0;

struct Engine {
    const char *name;
    std::vector<std::string> options;
};

const Engine engines[] = {{"Default", {}},       {"Legacy", {"-legacy"}}, {"Lx1", {"-lx1"}},
                          {"Kv8", {"-kv", "8"}}, {"Kv9", {"-kv", "9"}},   {"Kv1002", {"-kv", "1002"}}};

using ShapeAndEngine = std::tuple<size_t, size_t>;

class ToolRecordingShapes : public testing::TestWithParam<ShapeAndEngine> {};

// A run of the engine on the shape's frames (the first generation's F0
// has a shift of its own), quiet, with the road's arguments.
std::vector<std::string> runOf(const Engine &engine, const Shape &shape, const std::vector<std::string> &road)
{
    std::vector<std::string> args = engine.options;
    args.push_back("-q");
    if (shape.frameMs != 1.0) {
        const std::string ms = qvtest::shown(shape.frameMs);
        args.insert(args.end(), {"-shift", ms, "-f0shift", ms});
    }
    args.insert(args.end(), road.begin(), road.end());
    return args;
}

TEST_P(ToolRecordingShapes, KeepTheirShape)
{
    const Shape &shape = qvtest::recordingShapes()[std::get<0>(GetParam())];
    const Engine &engine = engines[std::get<1>(GetParam())];
    const ScratchDir dir;
    std::vector<double> twin;
    for (const Recording &r : shape.recordings()) {
        SCOPED_TRACE(r.name);
        qvtest::writeRecording(dir / "in.wav", r);
        if (shape.trackRoad) {
            const Outcome track = runSeeded(dir, {runOf(engine, shape, {"-src", "in.wav", "out.f0"})});
            EXPECT_EQ(track.status, 0) << track.err;
            const std::vector<double> f0 = track.status == 0 ? textValues(dir / "out.f0") : std::vector<double>{};
            if (twin.empty()) twin = f0;
            qvtest::expectVoicing(r, f0, shape.frameMs, toolFloor, toolCeiling, twin);
            qvtest::expectOutlierLine(r, track.out + track.err);
        }
        if (shape.waveRoad) {
            const Outcome wave = runSeeded(dir, {runOf(engine, shape, {"in.wav", "out.wav"})});
            EXPECT_EQ(wave.status, 0) << wave.err;
            if (wave.status == 0) {
                qvtest::expectLength(static_cast<long>(readSamples(dir / "out.wav").size()), r.samples.size(),
                                     shape.frameMs);
            }
            qvtest::expectOutlierLine(r, wave.out + wave.err);
        }
    }
}

std::string nameOf(const testing::TestParamInfo<ShapeAndEngine> &info)
{
    return std::string(qvtest::recordingShapes()[std::get<0>(info.param)].name) + "_" +
           engines[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(EveryEngine, ToolRecordingShapes,
                         testing::Combine(testing::Range<size_t>(0, qvtest::recordingShapes().size()),
                                          testing::Range<size_t>(0, std::size(engines))),
                         nameOf);

} // namespace
