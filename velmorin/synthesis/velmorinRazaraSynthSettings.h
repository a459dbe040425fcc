#ifndef VELMORIN_RAZARA_SYNTH_SETTINGS_H
#define VELMORIN_RAZARA_SYNTH_SETTINGS_H

// The settings of the first-generation (graded-excitation) synthesiser,
// with the tool's defaults.
#include "velmorin/synthesis/velmorinSynthesisSettings.h"

namespace velmorin {

struct RazaraSynthesisSettings : SynthesisCommonSettings {
    // The Lx1_r variant: exponential low-cut windows on the cepstra, pulse
    // periods from the frame's own F0 (no look-ahead), and noise without
    // the decaying envelope.
    qvBool lx1Flag = QV_FALSE;
};

} // namespace velmorin

#endif
