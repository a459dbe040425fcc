// The band powers of F0 candidates between a loud signal's level and the
// working level.
#include "velmorin/f0/velmorinKolvexF0Level.h"

#include <algorithm>

#include "base/qvBase.h"
#include "velmorin/f0/velmorinKolvexF0.h"

namespace {

// Where the band powers are kept in a candidate set.
constexpr long bandPowerMember = 2;

// A new copy of set (null for null); null when memory runs short.
qvDVectors copyOf(qvDVectors set)
{
    if (set == nullptr) return nullptr;
    qvDVectors copy = xdvsalloc(set->num_vector);
    if (copy == nullptr) return nullptr;
    for (long m = 0; m < set->num_vector; m++) {
        if (set->vector[m] == nullptr) continue;
        copy->vector[m] = xdvclone(set->vector[m]);
        if (copy->vector[m] == nullptr) {
            xdvsfree(copy);
            return nullptr;
        }
    }
    return copy;
}

} // namespace

void velmorin::f0::scaleBandPowers(qvDVectors *sets, long count, double factor)
{
    for (long i = 0; sets != nullptr && i < count; i++) {
        const qvDVectors set = sets[i];
        if (set == nullptr || set->num_vector <= bandPowerMember || set->vector[bandPowerMember] == nullptr) continue;
        const qvDVector powers = set->vector[bandPowerMember];
        for (long k = 0; k < powers->length; k++) powers->data[k] *= factor;
    }
}

velmorin::f0::ScaledCandidates::ScaledCandidates(qvDVectors *sets, long count, double factor)
{
    if (sets == nullptr || count < 1) return;
    copies_.sets = static_cast<qvDVectors *>(xqvMallocArray(static_cast<size_t>(count), sizeof(qvDVectors)));
    if (copies_.sets == nullptr) return;
    std::fill_n(copies_.sets, count, nullptr);
    copies_.count = count;
    for (long i = 0; i < count; i++) {
        copies_.sets[i] = copyOf(sets[i]);
        if (copies_.sets[i] == nullptr && sets[i] != nullptr) return;
    }
    scaleBandPowers(copies_.sets, count, factor);
    copies_.complete = true;
}

velmorin::f0::ScaledCandidates::Sets::~Sets()
{
    tfFreeF0CandidatesSeq(sets, count);
}
