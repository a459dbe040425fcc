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
// them, at frame shift `shift` (ms).
struct Analysis {
    qvDVectors f0info = nullptr;
    qvDVector vuv = nullptr;
    ~Analysis()
    {
        xdvsfree(f0info);
        xdvfree(vuv);
    }
};

inline void extractF0(qvDVector x, F0Driver driver, Analysis &a, double shift = shiftMs)
{
    long numChannels = 0;
    qvDVectors *candidates = nullptr;
    a.f0info = driver == serial
                   ? xvelmorinKolvexF0Gen9(nullptr, nullptr, x, 32.0, 650.0, shift, fs, 6000.0, 512, 3, 4, 3, 5, 0.0,
                                           0.0, 2.5, 0.0, 1.0, 4.0, 0.07, 1, 1, 0, 1, version, nullptr, nullptr,
                                           &numChannels, &candidates)
                   : xvelmorinKolvexF0BatchedGen9(nullptr, nullptr, x, 32.0, 650.0, shift, fs, 6000.0, 512, 3, 4, 3, 5,
                                                  0.0, 0.0, 2.5, 0.0, 1.0, 4.0, 0.07, 1, 1, 0, 1, driver == threaded,
                                                  version, nullptr, nullptr, &numChannels, &candidates);
    qvDVector f0 = a.f0info->vector[0], level = a.f0info->vector[1], tuned = a.f0info->vector[2];
    tfAutoF0Tracking(x, tuned, level, candidates, shift, fs, 0.019, 30.0, 0.65, tfCalcF0SkipLimit(shift, 0.0, version),
                     0.2, 0.5, 0.8, 0.7, 0.75, 0.7, 0.4, 40.0, 0, f0, nullptr, &a.vuv);
    if (a.vuv != nullptr &&
        tfRefineVoicingDecision(x, tuned, a.vuv, level, shift, fs, 0.021, 0.019, -14.0, -24.0, 0.3)) {
        for (long i = 0; i < f0->length; i++) f0->data[i] = tuned->data[i] * a.vuv->data[i];
    }
    tfFreeF0CandidatesSeq(candidates, f0->length);
}

} // namespace roadbench

#endif
