#ifndef VELMORIN_LEVEL_WARNING_H
#define VELMORIN_LEVEL_WARNING_H

// What a signal's level leaves behind, said once an analysis: its outliers,
// which the engines take as silence (velmorin/core/velmorinSignalLevel.h),
// and a part of it so far below its level that one level cannot serve
// both. The engines' thresholds relative to their loudest frames take such
// a part, speech 40 dB below the rest or more, largely for silence. A stretch
// counts when it lasts 250 ms or more and holds a signal of its own: its
// level is 1.5 times its median block's peak or more (3.5 dB), as speech's
// syllables rise above their pauses (1.8 times for the speech-like test
// signal, which has none) and no steady background does (Gaussian noise
// 1.1 to 1.3 times).
#include "vector/vector.h"

namespace velmorin::level {

// Warns (qvWarning) about x at rate fs, once for each kind found:
//   "velmorin: 1 sample lies 126 dB above the signal's level, at 0.500 s (sample 8000); it is taken as silence"
//   "velmorin: 3 samples lie up to 126 dB above the signal's level, from 0.500 s to 0.502 s (samples 8000 to
//    8032); they are taken as silence"
//   "velmorin: samples 8000 to 15999 (0.500 s to 1.000 s) lie 60 dB below the level set by samples 0 to 7999
//    (0.000 s to 0.500 s); the analysis may take them for silence"
// (each on one line). Nothing for a null or empty x, nor for a rate that is
// not positive.
void warnApartLevels(qvDVector x, double fs);

} // namespace velmorin::level

#endif
