// A per-frame track read on another frame grid: the frames that cover its
// time, values between two voiced frames interpolated, voicing kept to the
// nearer frame, the last value held past the end.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"
#include "velmorin/core/velmorinTrackGrid.h"

using kolvextest::valuesOf;
using kolvextest::Vector;
using kolvextest::vectorOf;

namespace {

void expectValues(qvDVector v, const std::vector<double> &expected)
{
    const std::vector<double> values = valuesOf(v);
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < values.size(); i++) EXPECT_DOUBLE_EQ(values[i], expected[i]) << i;
}

} // namespace

TEST(TrackGrid, FramesThatCoverTheTracksTime)
{
    const struct {
        velmorin::FrameSpan track;
        double shiftMs;
        long frames;
    } cases[] = {
        {{1500, 2.0}, 1.0, 3000}, {{3000, 1.0}, 2.0, 1500}, {{1001, 3.0}, 2.0, 1502}, {{667, 0.5625}, 0.5, 750},
        {{300, 1.0}, 1.0, 300},   {{0, 1.0}, 1.0, 0},       {{10, 0.0}, 1.0, 0},      {{10, 1.0}, -1.0, 0},
        // A track shorter than half a frame of the grid still has frame 0.
        {{1, 1.0}, 5.0, 1},       {{2, 1.0}, 5.0, 1},       {{1, 0.5}, 2.0, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(velmorin::framesOnGrid(c.track, c.shiftMs), c.frames)
            << c.track.frames << " x " << c.track.shiftMs << " on " << c.shiftMs;
    }
}

// The frames an analysis reads a track on: those of the track's time, at
// most those of the samples, and frame 0 for any samples at all, which it
// lies on.
TEST(TrackGrid, FramesOnAWave)
{
    const struct {
        velmorin::FrameSpan track;
        double shiftMs;
        long samples;
        long frames;
    } cases[] = {
        {{300, 1.0}, 1.0, 4800, 300}, {{300, 1.0}, 1.0, 1600, 100}, {{300, 1.0}, 5.0, 4800, 60},
        {{20, 1.0}, 1.0, 320, 20},    {{1, 1.0}, 1.0, 1, 1},        {{1, 1.0}, 1.0, 7, 1},
        {{3, 1.0}, 5.0, 9, 1},        {{1, 1.0}, 1.0, 0, 0},        {{0, 1.0}, 1.0, 4800, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(velmorin::framesOnWave(c.track, c.shiftMs, c.samples, 16000.0), c.frames)
            << c.track.frames << " x " << c.track.shiftMs << " on " << c.shiftMs << ", " << c.samples << " samples";
    }
}

TEST(TrackGrid, ValuesOnTheFramesOfAnotherGrid)
{
    const struct {
        const char *what;
        std::vector<double> track;
        double trackShiftMs, shiftMs;
        long frames;
        std::vector<double> expected;
    } cases[] = {
        {"one grid", {100.0, 0.0, 130.0}, 1.0, 1.0, 3, {100.0, 0.0, 130.0}},
        // Voiced to voiced is interpolated; at a voicing change the nearer
        // frame (the later one halfway) decides; the last value is held.
        {"twice as fine",
         {100.0, 200.0, 0.0, 0.0, 150.0},
         2.0,
         1.0,
         10,
         {100.0, 150.0, 200.0, 0.0, 0.0, 0.0, 0.0, 150.0, 150.0, 150.0}},
        {"half as fine", {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}, 1.0, 2.0, 3, {1.0, 3.0, 5.0}},
        {"a third off", {120.0, 0.0, 0.0, 90.0}, 3.0, 2.0, 6, {120.0, 0.0, 0.0, 0.0, 90.0, 90.0}},
        {"voicing", {1.0, 1.0, 0.0, 1.0}, 1.0, 0.4, 8, {1.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 1.0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Vector track = vectorOf(c.track);
        const Vector moved(velmorin::xtrackOnGrid(track.get(), c.trackShiftMs, c.shiftMs, c.frames));
        ASSERT_NE(moved, nullptr);
        expectValues(moved.get(), c.expected);
    }
}

TEST(TrackGrid, NothingForUnusableArguments)
{
    const Vector track = vectorOf({100.0, 110.0});
    const Vector empty(xdvalloc(0));
    EXPECT_EQ(velmorin::xtrackOnGrid(nullptr, 1.0, 1.0, 2), nullptr);
    EXPECT_EQ(velmorin::xtrackOnGrid(empty.get(), 1.0, 1.0, 2), nullptr);
    EXPECT_EQ(velmorin::xtrackOnGrid(track.get(), 0.0, 1.0, 2), nullptr);
    EXPECT_EQ(velmorin::xtrackOnGrid(track.get(), 1.0, -2.0, 2), nullptr);
    EXPECT_EQ(velmorin::xtrackOnGrid(track.get(), 1.0, 1.0, 0), nullptr);
    EXPECT_FALSE(velmorin::tracksOnGrid(nullptr, 1.0, 2.0));
}

TEST(TrackGrid, EveryMemberOfASetMovesAndAMissingOneStaysMissing)
{
    qv::OwnedDVectors set(xdvsalloc(3));
    set->vector[0] = vectorOf({100.0, 0.0, 120.0}).release();
    set->vector[2] = vectorOf({0.5, 0.9, 0.7}).release();
    ASSERT_TRUE(velmorin::tracksOnGrid(set.get(), 2.0, 1.0));
    expectValues(set->vector[0], {100.0, 0.0, 0.0, 120.0, 120.0, 120.0});
    EXPECT_EQ(set->vector[1], nullptr);
    expectValues(set->vector[2], {0.5, 0.7, 0.9, 0.8, 0.7, 0.7});
}
