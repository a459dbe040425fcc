#ifndef VELMORIN_BENCH_ROAD_F0_H
#define VELMORIN_BENCH_ROAD_F0_H

// The tool's default F0 step (engine Exp4Test): extraction with the chosen
// driver, automatic tracking and the voicing refinement, for the benchmarks
// that time it or compare against it.
#include "bench/speech_like.h"
#include "velmorin/velmorinHalvo.h"

namespace roadbench {

using speechbench::fs;
using speechbench::shiftMs;

constexpr long version = 1004;

enum F0Driver { serial, batched, threaded };

// F0 information (F0 x V/UV, level, tuned F0) and voicing as the tool makes
// them, at frame shift `shift` (ms), of samples at `rate` Hz, by the engine
// of internal id `engine` (the voicing refined from 1002 on).
struct Analysis {
    qvDVectors f0info = nullptr;
    qvDVector vuv = nullptr;
    ~Analysis()
    {
        xdvsfree(f0info);
        xdvfree(vuv);
    }
};

// The batched driver runs the same with or without a thread per channel.
inline void extractF0(qvDVector x, F0Driver driver, Analysis &a, double shift = shiftMs, double rate = fs,
                      long engine = version)
{
    qvDVectors *candidates = nullptr;
    const velmorin::F0Extraction extraction{.analysis = velmorin::f0::defaultsFor(engine),
                                            .versionId = engine,
                                            .shiftm = shift,
                                            .fs = rate,
                                            .batched = driver == serial ? QV_FALSE : QV_TRUE};
    a.f0info = velmorin::f0::extract(x, extraction, nullptr, nullptr, nullptr, &candidates);
    velmorin::F0TrackingSettings tracking = velmorin::f0::trackingFor(shift, engine);
    tracking.fs = rate;
    a.vuv = velmorin::f0::trackVoicing(x, a.f0info, candidates, extraction, tracking, nullptr);
    tfFreeF0CandidatesSeq(candidates, a.f0info->vector[0]->length);
}

} // namespace roadbench

#endif
