#ifndef QV_TESTS_VOWEL_WAV_H
#define QV_TESTS_VOWEL_WAV_H

// A steady vowel written as a WAV file, the input of the tests that run the
// programs as users do.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/matrix.h"
#include "tests/support/kolvex_test_util.h"

namespace testsupport {

// A steady vowel of the given F0 (pulses through two formants) between
// padSeconds of near silence at each end, as a 16-bit WAV file at the rate
// (16 kHz unless given), peak 0.5.
inline void writeVowel(const std::string &path, double f0, double seconds, double rate = 16000.0,
                       double padSeconds = 0.1)
{
    const long pad = std::lround(padSeconds * rate), n = static_cast<long>(seconds * rate);
    const std::vector<double> vowel = kolvextest::voicedSignal(f0, rate, n);
    double peak = 0.0;
    for (double v : vowel) peak = std::max(peak, std::abs(v));
    std::mt19937 generator(1);
    std::normal_distribution<double> quiet(0.0, 1e-4);
    kolvextest::Vector v(xdvalloc(n + 2 * pad));
    for (long i = 0; i < v->length; i++) {
        v->data[i] = quiet(generator) + (i >= pad && i < pad + n ? 0.5 * vowel[i - pad] / peak : 0.0);
    }
    ASSERT_EQ(dvwriteaudio(v.get(), path.c_str(), "output_wav", rate, 16, 1, 1.0), v->length);
}

} // namespace testsupport

#endif
