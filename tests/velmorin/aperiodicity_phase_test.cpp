// The phase and warping utilities of the aperiodicity family against known
// answers: a constant F0 and its phase, the F0 floor, the uniform phase
// grid, ramps read on a uniform time axis plainly and through a warp, and
// the refusal of every input they cannot use.
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"
#include "velmorin/velmorinAperiodicity.h"

using namespace kolvextest;

namespace {

constexpr double pi = std::numbers::pi;
constexpr double fs = 16000.0;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

// Frame times every 5 ms for `frames` frames.
Vector frameTimesOf(long frames)
{
    std::vector<double> t(frames);
    for (long i = 0; i < frames; i++) t[i] = 0.005 * static_cast<double>(i);
    return vectorOf(t);
}

} // namespace

TEST(AperiodicityPhase, ConstantF0GivesAConstantPhaseStep)
{
    const long frames = 21, samples = 1600; // 100 ms
    Vector times = frameTimesOf(frames), f0 = filled(frames, 100.0);
    Vector only(xtaGetf0InSamplingRateOnly(times.get(), f0.get(), samples, 40.0, fs));
    Vector phase(xtaGetPhaseInSamplingRate(times.get(), f0.get(), samples, 40.0, fs));
    ASSERT_NE(only, nullptr);
    ASSERT_NE(phase, nullptr);
    ASSERT_EQ(only->length, samples);
    ASSERT_EQ(phase->length, samples);
    const double step = 2.0 * pi * 100.0 / fs;
    for (long k = 0; k < samples; k++) {
        EXPECT_EQ(only->data[k], 100.0) << k;
        // Sample 0 already holds one step.
        EXPECT_NEAR(phase->data[k], step * static_cast<double>(k + 1), 1e-11) << k;
        if (k > 0) {
            EXPECT_NEAR(phase->data[k] - phase->data[k - 1], step, 1e-12) << k;
        }
    }
}

TEST(AperiodicityPhase, F0IsInterpolatedBetweenFramesAndRaisedToTheFloor)
{
    // 50 Hz at 0 s rising to 250 Hz at 0.1 s, then held; floor 80 Hz.
    Vector times = vectorOf({0.0, 0.1}), f0 = vectorOf({50.0, 250.0});
    const long samples = 2000;
    Vector only(xtaGetf0InSamplingRateOnly(times.get(), f0.get(), samples, 80.0, fs));
    ASSERT_NE(only, nullptr);
    struct Case {
        long sample;
        double f0;
    };
    for (const Case c : {Case{0, 80.0},      // 50 Hz, below the floor
                         Case{240, 80.0},    // 15 ms: 80 Hz exactly
                         Case{400, 100.0},   // 25 ms
                         Case{800, 150.0},   // 50 ms
                         Case{1600, 250.0},  // the last frame
                         Case{1999, 250.0}}) // past it: held
    {
        EXPECT_NEAR(only->data[c.sample], c.f0, 1e-9) << c.sample;
    }
    // The phase sums that F0, not the unclamped one.
    Vector phase(xtaGetPhaseInSamplingRate(times.get(), f0.get(), samples, 80.0, fs));
    ASSERT_NE(phase, nullptr);
    double sum = 0.0;
    for (long k = 0; k < samples; k++) sum += only->data[k] * 2.0 * pi / fs;
    EXPECT_NEAR(phase->data[samples - 1], sum, 1e-9);
}

TEST(AperiodicityPhase, UniformGridStepsUpToTheLastPhase)
{
    // fs 2 and frequency 1: step 2 pi / 2 = pi.
    struct Case {
        double lastPhase;
        long points;
    };
    for (const Case c : {Case{10.0 * pi, 10}, Case{9.5 * pi, 10}, Case{0.25 * pi, 1}}) {
        Vector phase = vectorOf({0.1, 1.0, c.lastPhase});
        Vector grid(xtaMakeUniformPhaseGrid(phase.get(), 1.0, 2.0));
        ASSERT_NE(grid, nullptr) << c.lastPhase;
        ASSERT_EQ(grid->length, c.points) << c.lastPhase;
        for (long j = 0; j < grid->length; j++) EXPECT_DOUBLE_EQ(grid->data[j], pi * static_cast<double>(j + 1));
    }
}

TEST(AperiodicityPhase, TimeAxisReadsARampAnywhereInsideItAndHoldsItsEnds)
{
    // 3 + 2 t at t = k / 100, k < 50: 3 .. 3.98.
    const double rate = 100.0;
    std::vector<double> ramp(50);
    for (long k = 0; k < 50; k++) ramp[k] = 3.0 + 2.0 * static_cast<double>(k) / rate;
    Vector sequence = vectorOf(ramp);
    // Unordered on purpose: a position below the last one is read as well.
    const std::vector<double> at{0.0, 0.013, 0.25, 0.4875, 0.49, 0.1, 0.0051, -1.0, 7.0};
    Vector positions = vectorOf(at);
    Vector out(xtaInterpolateOnTimeAxis(sequence.get(), positions.get(), rate));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->length, static_cast<long>(at.size()));
    for (size_t i = 0; i < at.size(); i++) {
        const double inside = std::clamp(at[i], 0.0, 0.49);
        EXPECT_NEAR(out->data[i], 3.0 + 2.0 * inside, 1e-12) << at[i];
    }
    // A sequence of one value is that value everywhere.
    Vector one = vectorOf({4.5});
    Vector flat(xtaInterpolateOnTimeAxis(one.get(), positions.get(), rate));
    ASSERT_NE(flat, nullptr);
    for (long i = 0; i < flat->length; i++) EXPECT_EQ(flat->data[i], 4.5);
}

TEST(AperiodicityPhase, UnwarpReadsTheSequenceThroughTheWarpedTimes)
{
    const double rate = 1000.0;
    const long n = 200;
    std::vector<double> ramp(n), identity(n), doubled(n);
    for (long k = 0; k < n; k++) {
        const double t = static_cast<double>(k) / rate;
        ramp[k] = 1.0 - 3.0 * t;
        identity[k] = t;
        doubled[k] = 2.0 * t;
    }
    Vector sequence = vectorOf(ramp);
    const std::vector<double> at{0.0, 0.0123, 0.05, 0.0499, 0.0985};
    Vector positions = vectorOf(at);

    // Warped times on the grid itself: the sequence at the positions.
    Vector grid = vectorOf(identity);
    Vector same(xtaUnwarpSequence(positions.get(), grid.get(), sequence.get(), rate));
    Vector plain(xtaInterpolateOnTimeAxis(sequence.get(), positions.get(), rate));
    ASSERT_NE(same, nullptr);
    ASSERT_NE(plain, nullptr);
    for (size_t i = 0; i < at.size(); i++) {
        EXPECT_NEAR(same->data[i], 1.0 - 3.0 * at[i], 1e-12) << at[i];
        EXPECT_DOUBLE_EQ(same->data[i], plain->data[i]) << at[i];
    }

    // Time running twice as fast on the warped axis: position p reads the
    // sequence at 2 p (the positions keep 2 p inside it).
    Vector fast = vectorOf(doubled);
    Vector stretched(xtaUnwarpSequence(positions.get(), fast.get(), sequence.get(), rate));
    ASSERT_NE(stretched, nullptr);
    for (size_t i = 0; i < at.size(); i++) EXPECT_NEAR(stretched->data[i], 1.0 - 6.0 * at[i], 1e-12) << at[i];
}

TEST(AperiodicityPhase, WarpToAConstantF0FollowsThePhaseAndItsGrid)
{
    // A sinusoid on a gliding F0 (120 .. 220 Hz over 0.2 s), built on the
    // phase of that F0, warped to 150 Hz: the warped signal is the sine of
    // the uniform grid, as long as the grid.
    const long frames = 41, samples = 3200;
    Vector times = frameTimesOf(frames);
    std::vector<double> glide(frames);
    for (long i = 0; i < frames; i++) glide[i] = 120.0 + 100.0 * static_cast<double>(i) / (frames - 1);
    Vector f0 = vectorOf(glide);
    Vector phase(xtaGetPhaseInSamplingRate(times.get(), f0.get(), samples, 40.0, fs));
    ASSERT_NE(phase, nullptr);
    Vector x(xdvalloc(samples));
    for (long k = 0; k < samples; k++) x->data[k] = std::sin(phase->data[k]);
    Vector grid(xtaMakeUniformPhaseGrid(phase.get(), 150.0, fs));
    Vector warped(xtaGetf0InSamplingRate(x.get(), f0.get(), times.get(), 150.0, 40.0, fs, nullptr));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(warped, nullptr);
    ASSERT_EQ(warped->length, grid->length);
    // Linear interpolation over phase steps of at most 2 pi 220 / fs; the
    // last point of the grid may lie past the last phase, and holds the last
    // sample.
    for (long j = 0; j < grid->length; j++) {
        const bool inside = grid->data[j] <= phase->data[samples - 1];
        EXPECT_NEAR(warped->data[j], inside ? std::sin(grid->data[j]) : x->data[samples - 1], 1e-3) << j;
    }
}

TEST(AperiodicityPhase, UnusableInputsAnswerNull)
{
    Vector times = frameTimesOf(3), f0 = filled(3, 100.0), empty(xdvalloc(0));
    for (auto [frameTimes, values, samples, floor, rate] :
         {std::tuple{times.get(), static_cast<qvDVector>(nullptr), 10L, 40.0, fs},
          {nullptr, f0.get(), 10L, 40.0, fs},
          {empty.get(), f0.get(), 10L, 40.0, fs},
          {times.get(), empty.get(), 10L, 40.0, fs},
          {times.get(), f0.get(), 0L, 40.0, fs},
          {times.get(), f0.get(), -5L, 40.0, fs},
          {times.get(), f0.get(), LONG_MAX, 40.0, fs},
          {times.get(), f0.get(), 1L << 50, 40.0, fs},
          {times.get(), f0.get(), 10L, notANumber, fs},
          {times.get(), f0.get(), 10L, infinite, fs},
          {times.get(), f0.get(), 10L, 40.0, 0.0},
          {times.get(), f0.get(), 10L, 40.0, -fs},
          {times.get(), f0.get(), 10L, 40.0, notANumber},
          {times.get(), f0.get(), 10L, 40.0, infinite}}) {
        EXPECT_EQ(Vector(xtaGetf0InSamplingRateOnly(frameTimes, values, samples, floor, rate)), nullptr)
            << samples << " " << floor << " " << rate;
        EXPECT_EQ(Vector(xtaGetPhaseInSamplingRate(frameTimes, values, samples, floor, rate)), nullptr)
            << samples << " " << floor << " " << rate;
    }

    // The whole warp: the signal too, a target F0 in place of the count,
    // and the frames' positions left null.
    Vector x = filled(160, 0.5);
    for (auto [signal, frameTimes, values, target, floor, rate] :
         {std::tuple{static_cast<qvDVector>(nullptr), times.get(), f0.get(), 150.0, 40.0, fs},
          {x.get(), nullptr, f0.get(), 150.0, 40.0, fs},
          {x.get(), times.get(), nullptr, 150.0, 40.0, fs},
          {x.get(), empty.get(), f0.get(), 150.0, 40.0, fs},
          {x.get(), times.get(), empty.get(), 150.0, 40.0, fs},
          {x.get(), times.get(), f0.get(), 0.0, 40.0, fs},
          {x.get(), times.get(), f0.get(), -150.0, 40.0, fs},
          {x.get(), times.get(), f0.get(), notANumber, 40.0, fs},
          {x.get(), times.get(), f0.get(), infinite, 40.0, fs},
          {x.get(), times.get(), f0.get(), 1e-300, 40.0, fs}, // more points than memory holds
          {x.get(), times.get(), f0.get(), 150.0, notANumber, fs},
          {x.get(), times.get(), f0.get(), 150.0, infinite, fs},
          {x.get(), times.get(), f0.get(), 150.0, 40.0, 0.0},
          {x.get(), times.get(), f0.get(), 150.0, 40.0, -fs},
          {x.get(), times.get(), f0.get(), 150.0, 40.0, notANumber},
          {x.get(), times.get(), f0.get(), 150.0, 40.0, infinite}}) {
        qvDVector positions = x.get();
        EXPECT_EQ(Vector(xtaGetf0InSamplingRate(signal, values, frameTimes, target, floor, rate, &positions)),
                  nullptr)
            << target << " " << floor << " " << rate;
        EXPECT_EQ(positions, nullptr);
    }

    Vector phase = vectorOf({0.5, 2.0, 10.0}), falling = vectorOf({1.0, 0.0}), wild = vectorOf({1.0, notANumber});
    for (auto [p, frequency, rate] : {std::tuple{static_cast<qvDVector>(nullptr), 100.0, fs},
                                      {empty.get(), 100.0, fs},
                                      {falling.get(), 100.0, fs}, // a grid of no point
                                      {wild.get(), 100.0, fs},
                                      {phase.get(), 0.0, fs},
                                      {phase.get(), -100.0, fs},
                                      {phase.get(), notANumber, fs},
                                      {phase.get(), infinite, fs},
                                      {phase.get(), 1e-300, fs}, // more points than memory holds
                                      {phase.get(), 100.0, 0.0},
                                      {phase.get(), 100.0, notANumber},
                                      {phase.get(), 100.0, infinite}}) {
        EXPECT_EQ(Vector(xtaMakeUniformPhaseGrid(p, frequency, rate)), nullptr) << frequency << " " << rate;
    }

    Vector sequence = vectorOf({1.0, 2.0}), positions = vectorOf({0.0, 0.5});
    for (auto [s, at, rate] : {std::tuple{static_cast<qvDVector>(nullptr), positions.get(), 10.0},
                               {empty.get(), positions.get(), 10.0},
                               {sequence.get(), nullptr, 10.0},
                               {sequence.get(), empty.get(), 10.0},
                               {sequence.get(), positions.get(), 0.0},
                               {sequence.get(), positions.get(), -10.0},
                               {sequence.get(), positions.get(), notANumber},
                               {sequence.get(), positions.get(), infinite}}) {
        EXPECT_EQ(Vector(xtaInterpolateOnTimeAxis(s, at, rate)), nullptr) << rate;
        // The same vector as the positions, then as the warped times.
        EXPECT_EQ(Vector(xtaUnwarpSequence(at, positions.get(), s, rate)), nullptr) << rate;
        EXPECT_EQ(Vector(xtaUnwarpSequence(positions.get(), at, s, rate)), nullptr) << rate;
    }
}
