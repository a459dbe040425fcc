#ifndef VELMORIN_F0_VALUES_H
#define VELMORIN_F0_VALUES_H

// What an F0 track handed to the engines may hold, one rule for every
// program and every road (the tool's F0 and tuned-F0 files, text or
// binary, a parameter file's F0 and unvoiced-F0 chunks as the tool, the
// picture program and the engine API read and write them): in Hz, 0 or
// below where unvoiced (the first-generation analysis leaves small negative
// values where the voice sets in, and every engine takes a value not above
// 0 as unvoiced), and at most half the sampling frequency (where
// the second generation's F0 refinement stops, and so the most its tracks
// hold) and at most the engines' highest F0 (limits::highestF0). Above it
// the synthesis has no period in the samples to place pulses by: it places
// several a sample, taking many times as long, or, far above, falls
// silent. A value that is not a finite number is refused by each reader
// before this rule, in its own words.
#include <string>

namespace velmorin {

enum class F0Fault { none, notFinite, aboveHighest };

// The highest F0 (Hz) a track of samples at `rate` may hold.
double highestF0At(double rate);

// What the rule says of one value of a track at `rate`.
F0Fault f0Fault(double hz, double rate);

// A refused value as the messages name it, for a track called `track`
// ("F0", "tuned F0"): "an F0 above 8000 Hz, half the
// sampling frequency", "an F0 above 100000 Hz, the highest the engines
// take", "not a finite number"; empty for none.
std::string refusedF0(F0Fault fault, double rate, const char *track);

// The first value of count that the rule refuses at `rate`, or -1 when it
// takes them all (*fault, when given, says why).
long firstRefusedF0(const double *values, long count, double rate, F0Fault *fault);

} // namespace velmorin

#endif
