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
// The frames of a wave's analysis that a column of the picture takes at
// the most, but for the engine's own frame shift: a longer wave is
// analysed at a coarser one (analysisShiftMs), so that the analysis's
// frames, and with them most of its time and memory, grow with the
// picture's width rather than with the wave's length.
constexpr double framesPerColumn = 16.0;
// The seed of the random numbers that a wave's analysis draws.
constexpr unsigned randomSeed = 1;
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
// API) for a picture whose time axis spans `columns` pixels, or of a
// parameter file, told apart by its first bytes. False, with the reason in
// error, when the file cannot be read or holds no usable spectrogram, or
// its analysis cannot be made (a rate the default engine's F0 analysis
// does not take, memory that runs short).
bool loadAnalysis(const std::string &path, int columns, Analysis &analysis, std::string &error);

bool analyseWave(const std::string &path, int columns, Analysis &analysis, std::string &error);
// The frame shift (ms) of the analysis of a wave of `seconds` for a
// picture of `columns` columns: the engine's own (engineShiftMs) while it
// gives at most framesPerColumn frames a column, else the least whole
// multiple of it that does, within the longest shift the engine takes.
double analysisShiftMs(double seconds, int columns, double engineShiftMs);
// The default engine's F0 range into analysis.f0Floor and f0Ceil.
void setDefaultF0Range(Analysis &analysis);
bool readParameterFile(const std::string &path, Analysis &analysis, std::string &error);

} // namespace velmorinpicture

#endif
