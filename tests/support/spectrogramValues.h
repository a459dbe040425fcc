#ifndef QV_TESTS_SPECTROGRAM_VALUES_H
#define QV_TESTS_SPECTROGRAM_VALUES_H

// The second-generation spectrogram's window factor and Kevrani smoothing
// coefficient as every road that takes them is given them: the tool's
// command line and setup files, GenerateVLF's fields and the engine API's
// configuration. Each value is taken on every road or refused on every
// road, so that a setting that one of them takes never fails on another.
// The coefficient is judged only where Kevrani smoothing is on: off, it
// decides nothing, and any finite value is taken.
#include <string>

namespace qvtest {

struct SpectrogramSetting {
    const char *flag;     // the tool's and GenerateVLF's option
    const char *key;      // its setup-file key and GenerateVLF's field
    const char *accepted; // what the tool says it takes
    const char *byDefault;
};

inline const SpectrogramSetting blackmanCorrection{"-cb", "correction_blackman", "from 0.01 to 20", "2.5"};
inline const SpectrogramSetting kevraniCoefficient{"-ksc", "kevrani_smoothing_coef",
                                                   "from -0.3 to 1.4 with Kevrani smoothing", "-0.09"};

struct SpectrogramValue {
    const SpectrogramSetting &setting;
    const char *text;
    bool smoothing; // Kevrani smoothing on
    bool taken;

    double value() const { return std::stod(text); }
};

// Within the ranges the speech-like signal is resynthesised within 3 dB of
// its level at the default coefficient, below the peak limit, by engines 9,
// 1002 and 1004 at 8, 16 and 48 kHz; shorter windows fall silent, and
// beyond the coefficients the output grows louder or runs to full scale.
inline const SpectrogramValue spectrogramValues[] = {
    {blackmanCorrection, "0.01", true, true},
    {blackmanCorrection, "0.3", true, true},
    {blackmanCorrection, "20", true, true},
    {blackmanCorrection, "0.005", true, false},
    {blackmanCorrection, "1e-9", true, false},
    {blackmanCorrection, "0", true, false},
    {blackmanCorrection, "-1", true, false},
    {blackmanCorrection, "20.5", true, false},
    {blackmanCorrection, "50", true, false},
    {kevraniCoefficient, "-0.3", true, true},
    {kevraniCoefficient, "0.6", true, true},
    {kevraniCoefficient, "1.4", true, true},
    {kevraniCoefficient, "-0.31", true, false},
    {kevraniCoefficient, "1.41", true, false},
    {kevraniCoefficient, "-0.5", true, false},
    {kevraniCoefficient, "-5", true, false},
    {kevraniCoefficient, "5", true, false},
    {kevraniCoefficient, "1e308", true, false},
    {kevraniCoefficient, "-0.3", false, true},
    {kevraniCoefficient, "1.4", false, true},
    {kevraniCoefficient, "-0.31", false, true},
    {kevraniCoefficient, "1.41", false, true},
    {kevraniCoefficient, "-5", false, true},
    {kevraniCoefficient, "1e308", false, true},
};

} // namespace qvtest

#endif
