#ifndef QV_TESTS_SPEECH_LIKE_H
#define QV_TESTS_SPEECH_LIKE_H

// A speech-like test signal at 16 kHz, made from formulas, for the
// benchmarks, the speechlike program and the tests: syllables of 250 ms,
// each a voiced part (pulses with a drifting F0 through three slowly
// moving formants) and a short noise burst, the same for every run.
#include <vector>

namespace qvtest {

constexpr double speechRate = 16000.0;
constexpr double speechShiftMs = 5.0;

struct SpeechLike {
    std::vector<double> samples;
    std::vector<double> f0; // one per 5 ms frame, 0 where unvoiced
};

SpeechLike speechLike(double seconds);

} // namespace qvtest

#endif
