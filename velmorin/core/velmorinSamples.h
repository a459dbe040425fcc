#ifndef VELMORIN_SAMPLES_H
#define VELMORIN_SAMPLES_H

// The samples an analysis is given, judged by one rule for every caller (the
// tool and the engine API): a sample that is not a finite number, or beyond
// velmorin::limits::largestSample full scales, would make every frame it
// reaches (and through the F0 track every other one) a value that is not a
// number, so it is taken as silence, with a warning.

namespace velmorin {

// Whether every one of the count samples is a finite number of at most
// largestSample times fullScale. True for no samples.
bool usableSamples(const double *samples, long count, double fullScale);

// Sets every sample that is not usable to 0 and warns (qvWarning, so through
// the installed print function) once for each kind found, with its count and
// `what` (a file name, or words naming the samples):
//   "velmorin: N samples of WHAT are not finite numbers; they are taken as silence"
//   "velmorin: N samples of WHAT are beyond 1e+100 times full scale; they are taken as silence"
void silenceUnusableSamples(double *samples, long count, double fullScale, const char *what);

} // namespace velmorin

#endif
