/*
 * Two passes over the samples make the signal: the first lays down pulses and noise and notes the
 * F0 that spaces the pulses, the second filters them through three resonators in a row. The F0
 * track thus comes from the formula, not from an analysis of the samples.
 */
#include "tests/support/speechLike.h"

#include <cmath>
#include <numbers>
#include <random>

namespace qvtest {

SpeechLike speechLike(double seconds)
{
    constexpr double fs = speechRate;
    const long length = static_cast<long>(seconds * fs);
    const long frames = static_cast<long>(seconds * 1000.0 / speechShiftMs);
    SpeechLike out{std::vector<double>(length, 0.0), std::vector<double>(frames, 0.0)};
    std::mt19937 generator(7);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::vector<double> source(length, 0.0);
    double phase = 0.0;
    for (long n = 0; n < length; n++) {
        const double t = n / fs;
        const double inSyllable = std::fmod(t, 0.25);
        const double f0 = 120.0 + 30.0 * std::sin(2.0 * std::numbers::pi * 0.7 * t) - 20.0 * (t / seconds);
        if (inSyllable < 0.2) {
            phase += f0 / fs;
            // Keeping the remainder holds the mean pulse spacing to F0, though pulses fall on
            // whole samples.
            if (phase >= 1.0) {
                phase -= 1.0;
                source[n] = std::sin(std::numbers::pi * inSyllable / 0.2);
            }
            // Rounds to the nearest frame: samples 3160 to 3199 mark frame 40 voiced, though noise
            // starts at 3200. The last half frame can round to one past the track, hence the
            // check.
            const long frame = static_cast<long>(t * 1000.0 / speechShiftMs + 0.5);
            if (frame < frames) out.f0[frame] = f0;
        } else {
            source[n] = noise(generator);
        }
    }
    struct Resonator {
        double y1 = 0.0, y2 = 0.0;
    };
    Resonator formants[3];
    for (long n = 0; n < length; n++) {
        const double t = n / fs;
        const double centres[3] = {600.0 + 200.0 * std::sin(2.0 * std::numbers::pi * 1.3 * t),
                                   1500.0 + 400.0 * std::cos(2.0 * std::numbers::pi * 0.9 * t), 2600.0};
        const double bandwidths[3] = {90.0, 120.0, 180.0};
        double v = source[n];
        for (int k = 0; k < 3; k++) {
            // The pole radius stays below 1 (90 Hz gives about 0.982), so the ringing decays.
            const double r = std::exp(-std::numbers::pi * bandwidths[k] / fs);
            const double y = v + 2.0 * r * std::cos(2.0 * std::numbers::pi * centres[k] / fs) * formants[k].y1 -
                             r * r * formants[k].y2;
            formants[k].y2 = formants[k].y1;
            formants[k].y1 = y;
            v = y;
        }
        out.samples[n] = 0.1 * v;
    }
    return out;
}

} // namespace qvtest
