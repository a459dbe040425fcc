#ifndef QV_TESTS_SINE_SWEEP_H
#define QV_TESTS_SINE_SWEEP_H

// A sine sweep, the first test signal of an audio path: its frequency runs
// from `from` to `to` Hz over the samples, linearly or exponentially (a
// fixed number of semitones a second), at the amplitude given.
#include <cmath>
#include <numbers>
#include <vector>

namespace qvtest {

enum class Sweep { linear, exponential };

inline std::vector<double> sineSweep(Sweep kind, double from, double to, double seconds, double fs, double amplitude)
{
    std::vector<double> x(static_cast<size_t>(seconds * fs));
    const double rate = std::log(to / from) / seconds;
    for (size_t i = 0; i < x.size(); i++) {
        const double t = static_cast<double>(i) / fs;
        // The phase in cycles: the integral of the frequency from 0 to t.
        const double cycles = kind == Sweep::linear ? from * t + (to - from) * t * t / (2.0 * seconds)
                                                    : from * (std::exp(rate * t) - 1.0) / rate;
        x[i] = amplitude * std::sin(2.0 * std::numbers::pi * cycles);
    }
    return x;
}

} // namespace qvtest

#endif
