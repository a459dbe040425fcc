#ifndef VELMORIN_RAZARA_SPECTROGRAM_SETTINGS_H
#define VELMORIN_RAZARA_SPECTROGRAM_SETTINGS_H

// The settings of first-generation spectrogram analysis, written once; the
// member defaults are the tool's.
#include "base/qvTypes.h"
#include "matrix/matrix.h"
#include "velmorin/velmorinEngine.h"

namespace velmorin {

struct RazaraSpectrogramSettings {
    // The window's width relative to the pitch period.
    double eta = 1.4;
    // The power of the spectrum that the frequency smoothing averages.
    double pc = 0.6;
    // The strength of the cepstral reshaping (0: none).
    double mag = 0.2;
    // Frequency smoothing only: no time smoothing, low-spectrum mirroring,
    // unvoiced shaping or reshaping.
    qvBool fastFlag = QV_FALSE;
    // The Lx1 variant: smoothing along time (at shifts up to 1.5 ms), no
    // low-spectrum mirroring and no safeguard lifter.
    qvBool lx1Flag = QV_FALSE;
    // The waveform's full scale: 0 or 32768 for samples in the 16-bit range,
    // 1.0 for samples of ±1.
    double amplitudeScale = 1.0;
    // Frame k of the spectrogram lies at k shiftm milliseconds; frames are
    // frameLength milliseconds long; fs is the waveform's rate (which the
    // caller sets); the FFT covers a frame and at least fftl points.
    double shiftm = 1.0;
    double frameLength = 40.0;
    double fs = 0.0;
    long fftl = 1024;
    // The F0 track's frames lie every f0ShiftMs milliseconds, read on the
    // spectrogram's frames (velmorin::xtrackOnGrid); 0: on the
    // spectrogram's frames already.
    double f0ShiftMs = 0.0;
};

namespace razara {

// The first-generation spectrogram of the waveform along the F0 track
// (unvoiced frames read as 160 Hz): one row of sbGetC03maFFTLength / 2 + 1
// amplitudes per frame, for the frames of the F0 track on the waveform
// (velmorin::framesOnWave: one at least for any samples); a new matrix,
// which the caller frees. The padding noise comes from the library's
// random generator. Progress goes to the callback as type 16; a false
// answer stops the analysis. Null (with a warning) for an
// empty waveform or track, a shift, frame length, fs, eta or pc that is not
// positive, an F0 shift that is negative or not a number, and on failure or
// cancellation.
qvDMatrix bodyC03ma(qvDVector waveform, qvDVector f0, const RazaraSpectrogramSettings &settings,
                    qvVelmorinCallbackFunc callback, void *userData);
// The same analysis with every row kept in single precision (each value is
// computed in double and rounded once per step): half the memory, for a
// caller that only synthesises from the rows. A new matrix, which the
// caller frees (xfmfree); null on the same failures.
qvFMatrix bodyC03maSingle(qvDVector waveform, qvDVector f0, const RazaraSpectrogramSettings &settings,
                          qvVelmorinCallbackFunc callback, void *userData);

} // namespace razara

} // namespace velmorin

#endif
