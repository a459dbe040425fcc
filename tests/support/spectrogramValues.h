#ifndef QV_TESTS_SPECTROGRAM_VALUES_H
#define QV_TESTS_SPECTROGRAM_VALUES_H

// The second-generation spectrogram's window factor and Kevrani smoothing
// coefficient as every road that takes them is given them: the tool's
// command line and setup files, GenerateVLF's fields and the engine API's
// configuration. Each value is taken on every road or refused on every
// road, so that a setting that one of them takes never fails on another.
#include <string>

namespace qvtest {

struct SpectrogramSetting {
    const char *flag;     // the tool's and GenerateVLF's option
    const char *key;      // its setup-file key and GenerateVLF's field
    const char *accepted; // what the tool says it takes
    const char *byDefault;
};

inline const SpectrogramSetting blackmanCorrection{"-cb", "correction_blackman", "from 0.01 to 20", "2.5"};
inline const SpectrogramSetting kevraniCoefficient{"-ksc", "kevrani_smoothing_coef", "from -0.5 to 1", "-0.09"};

struct SpectrogramValue {
    const SpectrogramSetting &setting;
    const char *text;
    bool taken;

    double value() const { return std::stod(text); }
};

// Within the ranges the speech-like signal is resynthesised at its level
// by every second-generation engine; shorter windows fall silent, and
// beyond the coefficients the output runs to full scale.
inline const SpectrogramValue spectrogramValues[] = {
    {blackmanCorrection, "0.01", true},
    {blackmanCorrection, "0.3", true},
    {blackmanCorrection, "20", true},
    {blackmanCorrection, "0.005", false},
    {blackmanCorrection, "1e-9", false},
    {blackmanCorrection, "0", false},
    {blackmanCorrection, "-1", false},
    {blackmanCorrection, "20.5", false},
    {blackmanCorrection, "50", false},
    {kevraniCoefficient, "-0.5", true},
    {kevraniCoefficient, "0.6", true},
    {kevraniCoefficient, "1", true},
    {kevraniCoefficient, "-0.6", false},
    {kevraniCoefficient, "1.2", false},
    {kevraniCoefficient, "-5", false},
    {kevraniCoefficient, "5", false},
    {kevraniCoefficient, "1e308", false},
};

} // namespace qvtest

#endif
