#ifndef VELMORIN_TESTS_RAZARA_SYNTH_TEST_UTIL_H
#define VELMORIN_TESTS_RAZARA_SYNTH_TEST_UTIL_H

// Synthetic inputs of the graded-excitation synthesis tests (flat
// spectrograms, constant or stepped F0, aperiodicity in dB at 1 ms frames)
// and the synthesiser called with them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/support/kolvex_test_util.h"
#include "vector/vmath.h"
#include "velmorin/velmorinSynth.h"

namespace razaratest {

using kolvextest::Matrix;
using kolvextest::Vector;

constexpr double fs = 16000.0;
constexpr double shiftm = 1.0;
constexpr long columns = 257; // fftl 512

inline Matrix constantMatrix(long rows, long cols, double value)
{
    Matrix m(xdmalloc(rows, cols));
    for (long i = 0; i < rows; i++) std::fill_n(m->data[i], cols, value);
    return m;
}

// F0 from frame `from` on, for each (from, value) in order.
inline Vector steppedF0(long frames, const std::vector<std::pair<long, double>> &steps)
{
    Vector f0 = kolvextest::filled(frames, 0.0);
    for (const auto &[from, value] : steps) std::fill(f0->data + from, f0->data + frames, value);
    return f0;
}

// A flat spectrogram of amplitude 1, an F0 track and a flat aperiodicity.
struct Source {
    Matrix sgram;
    Vector f0;
    Matrix ap;
    Source(long frames, const std::vector<std::pair<long, double>> &f0Steps, double apDB, long cols = columns)
        : sgram(constantMatrix(frames, cols, 1.0)), f0(steppedF0(frames, f0Steps)),
          ap(constantMatrix(frames, cols, apDB))
    {
    }
};

struct Options {
    velmorin::RazaraSynthesisSettings settings = quiet();
    qvDVector imap = nullptr;
    double shift = shiftm;
    double rate = fs;
    qvVelmorinCallbackFunc cb = nullptr;
    void *ud = nullptr;

    // Without random group delay, so that pulses are plain responses.
    static velmorin::RazaraSynthesisSettings quiet()
    {
        velmorin::RazaraSynthesisSettings s;
        s.rpFlag = QV_FALSE;
        return s;
    }
};

inline Vector synthesise(qvDMatrix sgram, qvDVector f0, qvDMatrix ap, const Options &o = {})
{
    const velmorin::RazaraSynthesisSettings &s = o.settings;
    return Vector(xvelmorinSynthTB07ca(sgram, f0, ap, o.imap, s.pconv, s.fconv, s.sconv, s.gdbw, s.gdsd, s.cornf,
                                       s.delfrac, o.shift, o.rate, s.frFlag, s.zpFlag, s.rpFlag, s.proportionalFlag,
                                       s.lx1Flag, o.cb, o.ud));
}

inline Vector synthesise(const Source &source, const Options &o = {})
{
    return synthesise(source.sgram.get(), source.f0.get(), source.ap.get(), o);
}

// The positions of the pulses: local maxima above half the largest value.
inline std::vector<long> pulsePositions(qvDVector y)
{
    const double top = *std::max_element(y->data, y->data + y->length);
    std::vector<long> peaks;
    for (long n = 1; n + 1 < y->length; n++) {
        const double v = y->data[n];
        if (v > 0.5 * top && v >= y->data[n - 1] && v > y->data[n + 1]) peaks.push_back(n);
    }
    return peaks;
}

} // namespace razaratest

#endif
