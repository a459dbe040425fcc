#ifndef VELMORIN_RAZARA_APERIODICITY_SETTINGS_H
#define VELMORIN_RAZARA_APERIODICITY_SETTINGS_H

// The settings of the first-generation aperiodicity methods (the oldest
// method and the ERB method), written once.

namespace velmorin {

struct RazaraAperiodicitySettings {
    // The input value that stands for 16-bit full scale; 0 and 32768 leave
    // the samples as they are, anything else scales them by 32768 / fullScale.
    double fullScale = 32768.0;
    // Every stretch is warped to this F0 (Hz) before its spectrum is taken,
    // so that the harmonics lie a fixed number of bins apart.
    double nominalF0 = 40.0;
    // The oldest method analyses unvoiced frames (F0 0) at this F0 (Hz).
    double unvoicedF0 = 160.0;
    // The ERB method: F0 below lowestF0 is raised to it, and unvoiced frames
    // take the mean voiced F0 (at least lowestF0), or silentF0 when no frame
    // is voiced.
    double lowestF0 = 40.0;
    double silentF0 = 180.0;
    // The F0 track's frames lie every f0ShiftMs, the result's every
    // apShiftMs (milliseconds), bins values a frame from 0 to fs / 2; fs is
    // the waveform's rate (which the caller sets).
    double f0ShiftMs = 1.0;
    double apShiftMs = 5.0;
    double fs = 0.0;
    long bins = 513;
};

} // namespace velmorin

#endif
