#ifndef VELMORIN_SPECTROGRAM_SETTINGS_H
#define VELMORIN_SPECTROGRAM_SETTINGS_H

// The settings of second-generation spectrum analysis, written once, with
// each version's defaults, and what a spectrogram analysis runs with.
#include "base/qvPluginRec.h"
#include "base/qvTypes.h"

namespace velmorin {

// The member defaults are those of versions 1002 and later;
// spectrogram::defaultsFor gives any version's.
struct SpectrogramSettings {
    // The lowest F0 a frame's windows are made for; it sets the FFT length.
    double lowerF0Limit = 40.0;
    // The cepstral lifter of the exponent-controlled smoothing (0: none).
    double compensationCoefficient = -0.315669;
    double kevraniCoefficient = -0.09;
    // The power the smoothing averages (1: plain power).
    double exponentControl = 1.0 / 6.0;
    double correctionForBlackman = 2.5;
    qvBool dcRemoval = QV_TRUE;
    qvBool windowNormalization = QV_TRUE;
    // Kevrani smoothing instead of the exponent-controlled one.
    qvBool kevraniSmoothing = QV_TRUE;
    // Rows of powers instead of amplitudes.
    qvBool powerFlag = QV_FALSE;
};

// What a spectrogram analysis runs with: the spectrum settings and what the
// run adds to them. The spectrum settings are kept apart from the run's
// values because the analysis records hold them for their frame kernels.
struct SpectrogramAnalysis {
    SpectrogramSettings spectrum;
    // The internal engine version id; spectrogram::defaultsFor gives its
    // spectrum settings (the member default is version 1002's, as are the
    // spectrum's).
    long versionId = 1002;
    // Frame k of the spectrogram lies at k shiftm milliseconds of the
    // waveform, sampled at fs (which the caller sets).
    double shiftm = 1.0;
    double fs = 0.0;
    // Only shown in debug output: the spectrum settings set the FFT length.
    long fftl = 1024;
    // Where the records transform and allocate (null: the defaults).
    qvPlugin fftPlugin = nullptr;
    qvPlugin vectorPlugin = nullptr;
    // The F0 track's frames lie every f0ShiftMs milliseconds, read on the
    // spectrogram's frames by spectrogram::analyse (velmorin::xtrackOnGrid);
    // 0: on the spectrogram's frames already, as analyseRegion takes them.
    double f0ShiftMs = 0.0;
};

namespace spectrogram {

// The defaults of an internal version id: versions 8 and below, 9 to 1001,
// and 1002 and later (Kevrani smoothing) each share theirs.
SpectrogramSettings defaultsFor(long versionId);

} // namespace spectrogram

} // namespace velmorin

#endif
