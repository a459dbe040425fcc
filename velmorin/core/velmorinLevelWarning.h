#ifndef VELMORIN_LEVEL_WARNING_H
#define VELMORIN_LEVEL_WARNING_H

// What a signal's level sets apart, said once for each signal an analysis
// is given: the outliers the engines set aside, or samples far above the
// level too dense for any level to serve
// (velmorin/core/velmorinSignalLevel.h).
#include "vector/vector.h"

namespace velmorin::level {

// Warns (qvWarning) about x at rate fs, on one line, when its level sets
// samples apart:
//   "velmorin: 1 sample lies 139 dB above the signal's level, at 0.500 s (sample 8000); it is set aside, bridged from
//    its neighbours"
//   "velmorin: 5 samples lie up to 139 dB above the signal's level, from 0.062 s to 0.762 s (samples 1000 to
//    12200); they are set aside, bridged from their neighbours"
//   "velmorin: 1600 samples (10.0 %) lie up to 75 dB above the signal's level, too densely for any level to
//    serve it; it is analysed as it is"
// Nothing for a null or empty x, nor for a rate that is not positive.
void warnOutliers(qvDVector x, double fs);

} // namespace velmorin::level

#endif
