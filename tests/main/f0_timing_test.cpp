// The F0 track's timing end to end: a tone whose F0 steps at a known time is
// analysed (frame k of the -src text at k x shift) and shows at its time
// within half a frame; resynthesised from its own track and analysed again,
// within a frame. An upward and a downward step are averaged: a window sees a step
// sooner when it is short (at the higher F0), a lag that the two directions
// share out evenly and an offset of the frame times does not.
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/main/tool_test_util.h"

namespace {

using namespace tooltest;

constexpr double fs = 16000.0;
constexpr double shiftMs = 5.0;
constexpr double stepSeconds = 0.2;

// Harmonics below 4 kHz, 1 / h in amplitude, of an F0 that changes from
// `from` to `to` at the step, with a continuous phase.
void writeStepTone(const std::string &path, double from, double to)
{
    const long n = static_cast<long>(2.0 * stepSeconds * fs);
    kolvextest::Vector v(xdvalloc(n));
    double phase = 0.0;
    for (long i = 0; i < n; i++) {
        const double f0 = static_cast<double>(i) < stepSeconds * fs ? from : to;
        phase += 2.0 * std::numbers::pi * f0 / fs;
        double sum = 0.0;
        for (int h = 1; h * f0 < 4000.0; h++) sum += std::sin(h * phase) / h;
        v->data[i] = 0.15 * sum;
    }
    ASSERT_EQ(dvwriteaudio(v.get(), path.c_str(), "output_wav", fs, 16, 1, 1.0), n);
}

std::vector<double> track(const ScratchDir &dir, const std::string &wave)
{
    const Outcome outcome = runTool(dir, {"-q", "-shift", "5", "-src", wave, wave + ".f0"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::istringstream in(fileText(dir / (wave + ".f0")));
    std::vector<double> f0;
    for (double v; in >> v;) f0.push_back(v);
    return f0;
}

// The time (s) at which the track, read at k x shift, passes the
// geometric mean of the two F0s for good: between the first voiced frame on
// the new side whose next two voiced frames stay there and the voiced frame
// before it. Unvoiced frames are skipped; a stray frame does not count.
double crossing(const std::vector<double> &f0, double from, double to)
{
    const double middle = std::log(std::sqrt(from * to));
    const double sign = to > from ? 1.0 : -1.0;
    std::vector<long> voiced;
    for (long k = 0; k < static_cast<long>(f0.size()); k++) {
        if (f0[k] > 0.0) voiced.push_back(k);
    }
    auto isNew = [&](long k) { return sign * (std::log(f0[k]) - middle) >= 0.0; };
    for (size_t i = 1; i + 2 < voiced.size(); i++) {
        if (!isNew(voiced[i]) || !isNew(voiced[i + 1]) || !isNew(voiced[i + 2])) continue;
        // The first such frame: the one before it is on the old side.
        const long last = voiced[i - 1], first = voiced[i];
        const double a = std::log(f0[last]), b = std::log(f0[first]);
        const double frame = static_cast<double>(last) + (middle - a) / (b - a) * static_cast<double>(first - last);
        return frame * shiftMs / 1000.0;
    }
    return -1.0;
}

} // namespace

TEST(F0Timing, AStepInF0ShowsAtItsTimeInTheTrackAndInTheResynthesis)
{
    ScratchDir dir;
    writeStepTone(dir / "up.wav", 120.0, 200.0);
    writeStepTone(dir / "down.wav", 200.0, 120.0);
    // Seeded: the resynthesis draws its random group delay and noise from
    // the library's generator, and the draws move the step in the
    // re-analysed track (by up to about two frames over 200 unseeded runs).
    const Outcome outcome = runSeeded(dir, {{"-q", "-shift", "5", "up.wav", "up.out.wav"},
                                            {"-q", "-shift", "5", "down.wav", "down.out.wav"}});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const double halfFrame = 0.5 * shiftMs / 1000.0;
    const double analysed = 0.5 * (crossing(track(dir, "up.wav"), 120.0, 200.0) +
                                   crossing(track(dir, "down.wav"), 200.0, 120.0));
    EXPECT_NEAR(analysed, stepSeconds, halfFrame);
    const double resynthesised = 0.5 * (crossing(track(dir, "up.out.wav"), 120.0, 200.0) +
                                        crossing(track(dir, "down.out.wav"), 200.0, 120.0));
    EXPECT_NEAR(resynthesised, stepSeconds, 2.0 * halfFrame);
}
