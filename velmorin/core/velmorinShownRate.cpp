// A sampling frequency as a refusal shows it.
#include "velmorin/core/velmorinShownRate.h"

#include <cstdio>
#include <cstdlib>

#include "velmorin/core/velmorinLimits.h"

namespace {

bool takenRate(double hz)
{
    return hz >= velmorin::limits::lowestRate && hz <= velmorin::limits::highestRate;
}

} // namespace

std::string velmorin::shownRate(double hz)
{
    char text[40];
    std::snprintf(text, sizeof text, "%g", hz);
    if (takenRate(hz) || !takenRate(std::strtod(text, nullptr))) return text;
    // Rounded onto a rate taken: the digits that give it back exactly
    // (seventeen give every double back).
    for (int digits = 7; digits < 17 && std::strtod(text, nullptr) != hz; digits++) {
        std::snprintf(text, sizeof text, "%.*g", digits, hz);
    }
    return text;
}
