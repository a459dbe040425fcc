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
};

namespace razara {

// The first-generation spectrogram of the waveform along the F0 track
// (shift and frameLength in ms, unvoiced frames read as 160 Hz): one row of
// sbGetC03maFFTLength / 2 + 1 amplitudes per frame, for min(F0 frames,
// round(waveform length / shift samples)) frames. amplitudeScale is the
// waveform's full scale (0 or 32768: samples in 16-bit range). The padding
// noise comes from the library's random generator. Progress goes to the
// callback as type 16; a false answer stops the analysis. Null (with a
// warning) for an empty waveform or track, a shift, frame length, fs, eta or
// pc that is not positive, and on failure or cancellation.
qvDMatrix bodyC03ma(qvDVector waveform, qvDVector f0, const RazaraSpectrogramSettings &settings, double amplitudeScale,
                    double shift, double frameLength, double fs, long fftl, qvVelmorinCallbackFunc callback,
                    void *userData);

} // namespace razara

} // namespace velmorin

#endif
