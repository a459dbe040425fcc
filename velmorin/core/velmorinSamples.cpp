// The one rule for samples an analysis cannot take.
#include "velmorin/core/velmorinSamples.h"

#include <algorithm>
#include <cmath>

#include "base/qvBase.h"
#include "velmorin/core/velmorinLimits.h"

namespace {

// A sample exactly at the bound passes, and so does a NaN, which compares false; both callers
// therefore test isfinite as well.
bool tooLarge(double sample, double fullScale)
{
    return std::abs(sample) > velmorin::limits::largestSample * fullScale;
}

} // namespace

bool velmorin::usableSamples(const double *samples, long count, double fullScale)
{
    // A negative count becomes an empty range, for which all_of answers true.
    return std::all_of(samples, samples + std::max(count, 0L),
                       [fullScale](double s) { return std::isfinite(s) && !tooLarge(s, fullScale); });
}

void velmorin::silenceUnusableSamples(double *samples, long count, double fullScale, const char *what)
{
    long notFinite = 0, beyond = 0;
    for (long i = 0; i < count; i++) {
        double &sample = samples[i];
        // Tested first so that an infinity counts as not finite rather than as beyond the bound.
        if (!std::isfinite(sample)) {
            notFinite++;
        } else if (tooLarge(sample, fullScale)) {
            beyond++;
        } else {
            // A usable sample skips the zeroing below and keeps its value.
            continue;
        }
        sample = 0.0;
    }
    if (notFinite > 0) {
        qvWarning("velmorin: %ld samples of %s are not finite numbers; they are taken as silence\n", notFinite, what);
    }
    if (beyond > 0) {
        qvWarning("velmorin: %ld samples of %s are beyond %g times full scale; they are taken as silence\n", beyond,
                  what, velmorin::limits::largestSample);
    }
}
