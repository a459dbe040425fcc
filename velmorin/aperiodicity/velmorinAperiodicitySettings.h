#ifndef VELMORIN_APERIODICITY_SETTINGS_H
#define VELMORIN_APERIODICITY_SETTINGS_H

// The settings of second-generation aperiodicity (versions 9 and later),
// written once, with each version's defaults.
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
};

namespace aperiodicity {

// The defaults of an internal version id (sigmoid parameters from 1002).
AperiodicitySettings defaultsFor(long versionId);

} // namespace aperiodicity

} // namespace velmorin

#endif
