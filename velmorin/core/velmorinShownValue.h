#ifndef VELMORIN_SHOWN_VALUE_H
#define VELMORIN_SHOWN_VALUE_H

// A value that a refusal judged, as every program's refusals show it: with
// the digits that tell why, never rounded onto the limit it passed.
#include <string>

namespace velmorin {

// The shortest text that reads back as the very value: whole numbers below
// 1e15 in full ("16000", "2000000", "4294967295"), others to their last
// telling digit ("8000.000000001", "0.0625", "1e+300"), and "nan", "inf" or
// "-inf".
std::string shownValue(double value);

} // namespace velmorin

#endif
