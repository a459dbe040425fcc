// The judgement of the time the parts of an analysis cover.
#include "velmorin/core/velmorinFrameSpans.h"

#include <algorithm>
#include <cmath>

bool velmorin::sameSpan(FrameSpan a, FrameSpan b)
{
    const double spanA = static_cast<double>(a.frames) * a.shiftMs;
    const double spanB = static_cast<double>(b.frames) * b.shiftMs;
    // The margin absorbs the rounding of shifts stored as doubles; a whole
    // frame more is beyond it.
    return std::fabs(spanA - spanB) <= std::max(a.shiftMs, b.shiftMs) * (1.0 + 1e-9);
}

bool velmorin::aperiodicityCoversTrack(FrameSpan aperiodicity, FrameSpan track)
{
    return sameSpan(aperiodicity, track) ||
           (aperiodicity.frames == track.frames && aperiodicity.shiftMs < track.shiftMs);
}
