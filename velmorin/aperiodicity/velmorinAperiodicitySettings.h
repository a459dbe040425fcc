#ifndef VELMORIN_APERIODICITY_SETTINGS_H
#define VELMORIN_APERIODICITY_SETTINGS_H

// The settings of second-generation aperiodicity, written once: the
// residual-ratio analysis of versions 9 and later with each version's
// defaults, and the band periodicity of version 8.
#include "base/qvPluginRec.h"
#include "base/qvTypes.h"

namespace velmorin {

// The member defaults are those of versions 1002 and later;
// aperiodicity::defaultsFor gives any version's.
struct AperiodicitySettings {
    // The residual ratio is raised to this before the sigmoid fit.
    double exponent = 2.0;
    // Lags either side of one period that the prediction uses.
    long sideMargin = 1;
    // Two sigmoid parameters a frame instead of a spectrum.
    qvBool sigmoidFlag = QV_TRUE;
    // A spectrum in linear values instead of dB.
    qvBool linearFlag = QV_FALSE;
    // The signal is stretched to the lowest voiced F0, held within these
    // (Hz): low enough for every voice, high enough to keep the stretch
    // short.
    double targetF0Floor = 32.0;
    double targetF0Ceil = 200.0;
    // The bands halve from fs / 2 down to about this (Hz); below it the
    // lowest band is one piece, where harmonics are few.
    double nominalCutOff = 600.0;
    // The prediction window of the direct signal (ms); the stretched one
    // takes two periods of the target F0.
    double windowMs = 30.0;
    // The internal engine version id (aperiodicity::defaultsFor sets it).
    long versionId = 1002;
    // The F0 frames lie every shiftm milliseconds of the waveform, sampled at
    // fs (which the caller sets); a spectrum has fftl / 2 + 1 values a frame.
    double shiftm = 1.0;
    double fs = 0.0;
    long fftl = 1024;
};

// Version 8's band periodicity. Its frames are those of the F0 track, taken
// to lie every shiftm milliseconds.
struct BandAperiodicitySettings {
    // The F0 range the track is held to; the caller sets it, with the
    // waveform's rate fs.
    double f0floor = 0.0;
    double f0ceil = 0.0;
    double shiftm = 5.0;
    double fs = 0.0;
    // Values a frame, from 0 to fs / 2.
    long bins = 513;
    // Linear amplitudes instead of dB powers.
    qvBool linearFlag = QV_FALSE;
    long versionId = 8;
    // Where the analysis record allocates (null: the default).
    qvPlugin vectorPlugin = nullptr;
};

namespace aperiodicity {

// The defaults of an internal version id (sigmoid parameters from 1002).
AperiodicitySettings defaultsFor(long versionId);

} // namespace aperiodicity

} // namespace velmorin

#endif
