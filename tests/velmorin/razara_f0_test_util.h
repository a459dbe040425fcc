#ifndef VELMORIN_TESTS_RAZARA_F0_TEST_UTIL_H
#define VELMORIN_TESTS_RAZARA_F0_TEST_UTIL_H

// Helpers of the first-generation F0 tests: vowels of known F0 between
// stretches of silence, the settings every case analyses with, and a
// callback that records the percentages and can refuse one report.
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "f0_test_util.h"

namespace razaratest {

constexpr double fs = 16000.0;
constexpr double silence = 0.2; // s of silence either side
constexpr double voicedSeconds = 1.0;

// A vowel: a pulse train of F0 f0(t) (t from the start of the voicing)
// through three formant resonators, with `silence` s of zeros either side.
inline std::vector<double> vowel(const std::function<double(double)> &f0, double highestF0)
{
    const long lead = static_cast<long>(silence * fs), n = static_cast<long>(voicedSeconds * fs);
    std::vector<double> source = f0test::pulseTrain(f0, fs, n, highestF0);
    for (auto [frequency, bandwidth] : {std::pair{700.0, 130.0}, {1220.0, 70.0}, {2600.0, 160.0}}) {
        const double r = std::exp(-std::numbers::pi * bandwidth / fs);
        const double a1 = 2.0 * r * std::cos(2.0 * std::numbers::pi * frequency / fs), a2 = -r * r;
        double y1 = 0.0, y2 = 0.0;
        for (double &v : source) {
            const double y = (1.0 - r) * v + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    double peak = 0.0;
    for (double v : source) peak = std::max(peak, std::abs(v));
    std::vector<double> x(lead, 0.0);
    for (double v : source) x.push_back(0.5 * v / peak);
    x.resize(x.size() + lead, 0.0);
    return x;
}

inline velmorin::HalvoF0Settings settings()
{
    velmorin::HalvoF0Settings s;
    s.f0floor = 40.0;
    s.f0ceil = 800.0;
    s.shiftm = 1.0;
    s.fs = fs;
    s.fftl = 1024;
    s.amplitudeScale = 1.0;
    return s;
}

// The percentages reported, refusing the report `refuse` (0-based; -1
// never).
struct Recorder {
    std::vector<int> percents;
    long refuse = -1;

    static qvBool callback(int type, void *arg, void *userData)
    {
        auto *self = static_cast<Recorder *>(userData);
        EXPECT_EQ(type, 1);
        self->percents.push_back(static_cast<int>(reinterpret_cast<intptr_t>(arg)));
        return static_cast<long>(self->percents.size()) - 1 == self->refuse ? QV_FALSE : QV_TRUE;
    }
};

} // namespace razaratest

#endif
