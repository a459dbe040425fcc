// The rule of the values an F0 track may hold.
#include "velmorin/core/velmorinF0Values.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "velmorin/core/velmorinLimits.h"
#include "velmorin/core/velmorinShownValue.h"

namespace velmorin {

// At 16000 Hz this gives 8000, half the rate; limits::highestF0 takes over once half the rate
// exceeds it. The test and the message both ask here, so they name the same limit.
double highestF0At(double rate)
{
    return std::min(rate / 2.0, limits::highestF0);
}

F0Fault f0Fault(double hz, double rate)
{
    // Must come before the comparison: NaN compares false with everything and would pass as none.
    if (!std::isfinite(hz)) return F0Fault::notFinite;
    // The limit itself is allowed, and so are 0 and negative values, which mean unvoiced.
    return hz > highestF0At(rate) ? F0Fault::aboveHighest : F0Fault::none;
}

std::string refusedF0(F0Fault fault, double rate, const char *track)
{
    switch (fault) {
    case F0Fault::notFinite: return "not a finite number";
    case F0Fault::aboveHighest: {
        // "an F0", "a tuned F0".
        const char *article = std::string_view(track).starts_with("F") ? "an " : "a ";
        const double highest = highestF0At(rate);
        // When half the rate equals limits::highestF0, the engines' limit is the reason given.
        const char *why = highest < limits::highestF0 ? "half the sampling frequency" : "the highest the engines take";
        return article + std::string(track) + " above " + shownValue(highest) + " Hz, " + why;
    }
    default: return "";
    }
}

long firstRefusedF0(const double *values, long count, double rate, F0Fault *fault)
{
    for (long i = 0; i < count; i++) {
        const F0Fault found = f0Fault(values[i], rate);
        if (found == F0Fault::none) continue;
        if (fault != nullptr) *fault = found;
        return i;
    }
    // Written on success too, so the caller's variable holds no stale fault; a count of 0 ends
    // here as well.
    if (fault != nullptr) *fault = F0Fault::none;
    return -1;
}

} // namespace velmorin
