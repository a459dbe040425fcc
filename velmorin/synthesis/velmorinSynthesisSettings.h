#ifndef VELMORIN_SYNTHESIS_SETTINGS_H
#define VELMORIN_SYNTHESIS_SETTINGS_H

// The settings of the second-generation synthesiser, written once, with
// each version's defaults.
#include "base/qvPluginRec.h"
#include "base/qvTypes.h"

namespace velmorin {

// What both generations' synthesisers take, with the defaults they share.
struct SynthesisCommonSettings {
    // F0 scale, envelope stretch along frequency, and time stretch.
    double pconv = 1.0;
    double fconv = 1.0;
    double sconv = 1.0;
    // The random group delay: its smoothing bandwidth (Hz), its spread (ms),
    // the corner frequency above which it applies (Hz), and its spread as a
    // fraction of the period with proportionalFlag.
    double gdbw = 70.0;
    double gdsd = 0.5;
    double cornf = 4000.0;
    double delfrac = 0.2;
    // Sub-sample pulse positions, zero-phase responses, random group delay,
    // and a group-delay spread proportional to the period.
    qvBool frFlag = QV_TRUE;
    qvBool zpFlag = QV_FALSE;
    qvBool rpFlag = QV_TRUE;
    qvBool proportionalFlag = QV_FALSE;
    // The frames of the F0 contour and the spectrogram lie every shiftm
    // milliseconds; the output is sampled at fs (which the caller sets).
    double shiftm = 1.0;
    double fs = 0.0;
};

// The member defaults are those of versions 1002 and later;
// synthesis::defaultsFor gives any version's.
struct SynthesisSettings : SynthesisCommonSettings {
    // The F0 of pulses where the contour has none (Hz): high enough that
    // unvoiced stretches are excited densely.
    double defaultF0 = 500.0;
    // The aperiodicity is two sigmoid parameters a frame (else a spectrum,
    // linear with linearAP, else dB).
    qvBool sigmoidAP = QV_TRUE;
    qvBool linearAP = QV_FALSE;
    // The spectrogram holds powers (else amplitudes).
    qvBool powerFlag = QV_FALSE;
    // The frames (fractional) at which the F0 contour and the spectrogram
    // start.
    double sourceFrameOffset = 0.0;
    double sgramFrameOffset = 0.0;
    // The FFT plug-in loaded by name for the synthesis's records (null or
    // empty: the default FFT); the vector plug-in is not used.
    const char *fftPluginName = nullptr;
    qvPlugin vectorPlugin = nullptr;
};

namespace synthesis {

// The defaults of an internal version id (sigmoid aperiodicity from 1002,
// as the analysis writes it).
SynthesisSettings defaultsFor(long versionId);

} // namespace synthesis

} // namespace velmorin

#endif
