// The time map of the graded-excitation synthesis: spectral movement
// against its definition, maps that stretch by the factor asked and more
// where the spectrum moves less, no map where none can be found, and the
// synthesiser following a map.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "tests/velmorin/razara_synth_test_util.h"

using namespace razaratest;
using kolvextest::Diagnostics;

namespace {

// Rows of amplitude 1 and 10^(swing/20) in turn (0 and swing dB), the swing
// of each row given by the row's index.
template <class Swing>
Matrix alternating(long frames, Swing swing)
{
    Matrix m = constantMatrix(frames, columns, 1.0);
    for (long r = 1; r < frames; r += 2) std::fill_n(m->data[r], columns, std::pow(10.0, swing(r) / 20.0));
    return m;
}

// The standard deviation (divisor W - 1) of W values, half 0 and half s.
double alternatingDeviation(double s, long w)
{
    return s / 2.0 * std::sqrt(static_cast<double>(w) / static_cast<double>(w - 1));
}

} // namespace

TEST(RazaraSynthTimeMap, SpectralMovementIsTheMeanDeviationOverTimeOfEveryBin)
{
    Matrix steady = alternating(1000, [](long) { return 6.0; });
    Vector movement(xvelmorinSpectralMovementDB(steady.get(), shiftm, 70.0, 5.0));
    ASSERT_NE(movement, nullptr);
    ASSERT_EQ(movement->length, 1000);
    for (long j = 0; j < 1000; j++) EXPECT_NEAR(movement->data[j], alternatingDeviation(6.0, 70), 1e-9) << j;

    // A swing of 6 dB, then of 1 dB: the windows that lie in one part give
    // its deviation, and the frames between follow the windows' times.
    Matrix twoParts = alternating(1000, [](long r) { return r < 500 ? 6.0 : 1.0; });
    Vector parts(xvelmorinSpectralMovementDB(twoParts.get(), shiftm, 70.0, 5.0));
    ASSERT_NE(parts, nullptr);
    EXPECT_NEAR(parts->data[100], alternatingDeviation(6.0, 70), 1e-9);
    EXPECT_NEAR(parts->data[900], alternatingDeviation(1.0, 70), 1e-9);
    for (long j = 1; j < 1000; j++) EXPECT_LE(parts->data[j], parts->data[j - 1] + 1e-12) << j;

    // No window fits, or a window of one frame: no movement.
    Diagnostics diagnostics(-1);
    Matrix shortOne = alternating(60, [](long) { return 6.0; });
    EXPECT_EQ(xvelmorinSpectralMovementDB(shortOne.get(), shiftm, 70.0, 5.0), nullptr);
    EXPECT_EQ(xvelmorinSpectralMovementDB(steady.get(), shiftm, 1.0, 5.0), nullptr);
    EXPECT_EQ(xvelmorinSpectralMovementDB(steady.get(), shiftm, 70.0, 0.0), nullptr);
    EXPECT_EQ(diagnostics.count("Error: spcmovedb\n"), 3);
}

TEST(RazaraSynthTimeMap, MapCoversTheStretchedInputAndStretchesCalmFramesMore)
{
    // Movement that varies from frame to frame, so the stretch is not
    // uniform: swings between 1 and 11 dB.
    Matrix moving = alternating(1000, [](long r) { return 6.0 + 5.0 * std::sin(0.01 * static_cast<double>(r)); });
    for (double sconv : {1.0, 1.5, 0.7}) {
        Vector map(xvelmorinMakeImap(moving.get(), shiftm, 70.0, 5.0, sconv, fs));
        ASSERT_NE(map, nullptr) << sconv;
        const double input = 1000.0 * shiftm / 1000.0 * fs;
        EXPECT_NEAR(static_cast<double>(map->length), sconv * input, 0.01 * sconv * input + 16.0) << sconv;
        EXPECT_EQ(map->data[0], 0.0);
        EXPECT_NEAR(map->data[map->length - 1], 999.0, 0.1);
        for (long n = 1; n < map->length; n++) ASSERT_GE(map->data[n], map->data[n - 1]) << n;
    }

    // Twice as long: the calm half (1 dB swing) takes more of the output
    // than the half that moves (6 dB).
    Matrix twoParts = alternating(1000, [](long r) { return r < 500 ? 6.0 : 1.0; });
    Vector map(xvelmorinMakeImap(twoParts.get(), shiftm, 70.0, 5.0, 2.0, fs));
    ASSERT_NE(map, nullptr);
    const long moved = std::count_if(map->data, map->data + map->length, [](double f) { return f < 500.0; });
    EXPECT_GT(static_cast<double>(map->length - moved), 1.5 * static_cast<double>(moved));
}

TEST(RazaraSynthTimeMap, NoMapForAStretchOutOfReachOrASpectrogramThatDoesNotMove)
{
    Diagnostics diagnostics(-1);
    Matrix moving = alternating(1000, [](long) { return 6.0; });
    EXPECT_EQ(xvelmorinMakeImap(moving.get(), shiftm, 70.0, 5.0, 1000.0, fs), nullptr);
    EXPECT_EQ(xvelmorinMakeImap(moving.get(), shiftm, 70.0, 5.0, 0.001, fs), nullptr);
    EXPECT_EQ(xvelmorinMakeImap(moving.get(), shiftm, 70.0, 5.0, -1.0, fs), nullptr);
    // Still or silent: every exp(u / movement) is 0, infinite or undefined.
    Matrix still = constantMatrix(1000, columns, 0.3);
    EXPECT_EQ(xvelmorinMakeImap(still.get(), shiftm, 70.0, 5.0, 1.0, fs), nullptr);
    EXPECT_EQ(xvelmorinMakeImap(still.get(), shiftm, 70.0, 5.0, 1.5, fs), nullptr);
    Matrix silent = constantMatrix(1000, columns, 0.0);
    EXPECT_EQ(xvelmorinMakeImap(silent.get(), shiftm, 70.0, 5.0, 1.5, fs), nullptr);
    // Hardly moving: a swing of a thousandth of a dB overflows the sums.
    Matrix hardly = alternating(1000, [](long) { return 0.001; });
    EXPECT_EQ(xvelmorinMakeImap(hardly.get(), shiftm, 70.0, 5.0, 1.5, fs), nullptr);
    EXPECT_EQ(diagnostics.count("Error: spcmovedb\n"), 0);
}

TEST(RazaraSynthTimeMap, SynthesiserFollowsTheMapAndKeepsThePitch)
{
    // Swings of 1 to 3 dB: a stretch that varies, pulses of like height.
    Source source(1000, {{0, 100.0}}, -100.0);
    source.sgram = alternating(1000, [](long r) { return 2.0 + std::sin(0.01 * static_cast<double>(r)); });
    Vector map(xvelmorinMakeImap(source.sgram.get(), shiftm, 70.0, 5.0, 1.5, fs));
    ASSERT_NE(map, nullptr);
    Options o;
    o.imap = map.get();
    qvSRand(8);
    Vector y = synthesise(source, o);
    ASSERT_NE(y, nullptr);
    // Up to the first sample that shows the last frame.
    const long reached =
        std::find_if(map->data, map->data + map->length, [](double f) { return f >= 999.0; }) - map->data;
    EXPECT_EQ(y->length, reached + 1);
    // Pulses keep their period wherever the map stretches.
    std::vector<long> pulses = pulsePositions(y.get());
    ASSERT_GT(pulses.size(), 100u);
    for (size_t i = 1; i < pulses.size(); i++) EXPECT_NEAR(pulses[i] - pulses[i - 1], 160, 1) << i;

    // A map that does not reach back to frame 0 cannot be inverted.
    Diagnostics diagnostics(-1);
    Vector late = kolvextest::filled(20000, 3.0);
    o.imap = late.get();
    EXPECT_EQ(synthesise(source, o), nullptr);
    EXPECT_EQ(diagnostics.count("Error: velmorin_synth_tb06ca\n"), 1);
}
