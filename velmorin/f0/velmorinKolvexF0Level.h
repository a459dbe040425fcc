#ifndef VELMORIN_KOLVEX_F0_LEVEL_H
#define VELMORIN_KOLVEX_F0_LEVEL_H

// The band powers of F0 candidates between a loud signal's level and the
// working level it is analysed at (velmorin/core/velmorinWorkingLevel.h),
// not part of the engine's interface. The candidates' F0s and scores do not
// depend on the level; their band powers (member 2, where a set has one)
// go with its square.
#include "vector/vector.h"

namespace velmorin::f0 {

// Multiplies the band powers of count candidate sets by factor, in place.
void scaleBandPowers(qvDVectors *sets, long count, double factor);

// Copies of count candidate sets with their band powers times factor, freed
// with this; get() is null when a copy could not be made.
class ScaledCandidates {
public:
    ScaledCandidates(qvDVectors *sets, long count, double factor);
    ScaledCandidates(const ScaledCandidates &) = delete;
    ScaledCandidates &operator=(const ScaledCandidates &) = delete;

    qvDVectors *get() const { return copies_.complete ? copies_.sets : nullptr; }

private:
    // Freed whole, also when a copy fails part of the way.
    struct Sets {
        qvDVectors *sets = nullptr;
        long count = 0;
        bool complete = false;
        ~Sets();
    };
    Sets copies_;
};

} // namespace velmorin::f0

#endif
