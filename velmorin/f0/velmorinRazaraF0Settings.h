#ifndef VELMORIN_RAZARA_F0_SETTINGS_H
#define VELMORIN_RAZARA_F0_SETTINGS_H

// The settings of first-generation (Halvo) F0 extraction: what the caller
// chooses (range, frame grid, sampling frequency, amplitude scale, outputs)
// and the tuning of the wavelet analysis and the refinement, whose defaults
// are the values every caller extracts with.
#include "base/qvTypes.h"

namespace velmorin {

struct HalvoF0Settings {
    double f0floor = 40.0;
    double f0ceil = 800.0;
    // Frame k lies at k shiftm milliseconds.
    double shiftm = 1.0;
    // The sampling frequency of the waveform; the caller sets it.
    double fs = 0.0;
    // The FFT length of the refinement (rounded up to a power of two).
    long fftl = 1024;
    // The full scale of the samples: the analysis runs on a 16-bit range,
    // so 1.0 multiplies ±1 samples by 32768, while 32768 (or 0) takes
    // samples already in that range as they are.
    double amplitudeScale = 1.0;
    // Result member 1: the 0/1 F0 flags (getf0var) instead of the
    // refinement's reliability.
    qvBool f0VarFlag = QV_FALSE;
    // The candidates carry their frequency slopes, amplitudes and counts too
    // (and the tracker passes the first two on).
    qvBool allParameters = QV_FALSE;

    // Wavelet channels per octave above f0floor, and the wavelet width in
    // periods of the F0 floor.
    long channelsPerOctave = 24;
    double waveletWidth = 1.2;
    // The noise map's smoothing width (0: none), its shortest span (ms) and
    // the exponent of the amplitude weights that combine harmonic analyses.
    double mapSmoothingWidth = 1.0;
    double minimumSmoothingSpanMs = 5.0;
    double powerExponent = 0.5;
    // Analyses combined into the instantaneous-frequency map: 1 the
    // fundamental's, 2 and 3 add the second and third harmonic's.
    long harmonicAnalyses = 1;
    // The refinement's window stretch and number of harmonics.
    double refinementWindowStretch = 1.1;
    long refinementHarmonics = 3;
};

} // namespace velmorin

#endif
