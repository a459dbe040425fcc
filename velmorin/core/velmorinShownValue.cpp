// A value as a refusal shows it.
#include "velmorin/core/velmorinShownValue.h"

#include <charconv>
#include <cmath>

// Without a precision, std::to_chars picks the fewest digits that read back exactly; fixed keeps
// 2000000 from becoming 2e+06.
std::string velmorin::shownValue(double value)
{
    char text[64];
    const bool whole = std::isfinite(value) && std::fabs(value) < 1e15 && value == std::trunc(value);
    const auto result = whole ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                              : std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating null, so result.ptr marks the end.
    return std::string(text, result.ptr);
}
