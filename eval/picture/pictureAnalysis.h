#ifndef VELMORIN_EVAL_PICTURE_ANALYSIS_H
#define VELMORIN_EVAL_PICTURE_ANALYSIS_H

// What a picture shows: one analysis (F0 track, spectrogram, aperiodicity)
// with its sampling frequency and length, made from a wave by the default
// engine or read from a parameter file.
#include <string>

#include "matrix/mowned.h"
#include "vector/vowned.h"

namespace velmorinpicture {

// The rates a picture accepts, from a wave or a parameter file.
constexpr double minSamplingFrequency = 1000.0;
constexpr double maxSamplingFrequency = 1e6;
// The longest wave analysed (62.5 s at 16 kHz): the spectrogram of 1 ms
// frames takes about 256 bytes a sample.
constexpr long maxWaveSamples = 1000000;
// The widest spectrogram row: one of an FFT of 2^20 points.
constexpr long maxBins = (1L << 19) + 1;

struct Analysis {
    std::string name; // the input's file name, without its folder
    double samplingFrequency = 0.0;
    double seconds = 0.0; // the length the time axis spans

    // Hz a frame, 0 (or less) where unvoiced; may be absent.
    qv::OwnedDVector f0;
    double f0ShiftMs = 0.0;
    // The F0 range the analysis searched, Hz: a wave's configured one, for
    // a parameter file (which does not keep it) the default engine's.
    double f0Floor = 0.0, f0Ceil = 0.0;
    // Power, frames x bins from DC to fs / 2 (2 bins or more).
    qv::OwnedDMatrix spectrogram;
    double spectrogramShiftMs = 0.0;
    // dB, frames x bins from DC to fs / 2; or, with two columns, the
    // engine's sigmoid parameters of each frame. May be absent.
    qv::OwnedDMatrix aperiodicity;
    double aperiodicityShiftMs = 0.0;
};

// The analysis of a WAV file by the default engine (through the engine
// API), or of a parameter file, told apart by its first bytes. False, with
// the reason in error, when the file cannot be read or holds no usable
// spectrogram.
bool loadAnalysis(const std::string &path, Analysis &analysis, std::string &error);

bool analyseWave(const std::string &path, Analysis &analysis, std::string &error);
// The default engine's F0 range into analysis.f0Floor and f0Ceil.
void setDefaultF0Range(Analysis &analysis);
bool readParameterFile(const std::string &path, Analysis &analysis, std::string &error);

} // namespace velmorinpicture

#endif
