#ifndef VELMORIN_SHOWN_RATE_H
#define VELMORIN_SHOWN_RATE_H

// A sampling frequency as a refusal shows it, in every program's words.
#include <string>

namespace velmorin {

// hz in the short form ("16000", "2e+06") unless that rounds a rate the
// engine does not take onto one it takes (1000001 Hz would show as
// "1e+06", the highest rate); such a rate is shown exactly ("1000001").
std::string shownRate(double hz);

} // namespace velmorin

#endif
