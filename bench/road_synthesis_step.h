#ifndef VELMORIN_BENCH_ROAD_SYNTHESIS_STEP_H
#define VELMORIN_BENCH_ROAD_SYNTHESIS_STEP_H

// The second-generation synthesis as the tool's default road calls it
// (engine Exp4Test: sigmoid aperiodicity, fractional pulses, random group
// delay), for the benchmarks that time it or compare against it.
#include "velmorin/velmorinSynth.h"

namespace roadbench {

inline qvDVector synthesise(qvDVector f0, qvDVector vuv, qvDMatrix sigmoidAp, qvDMatrix sgram, double shiftMs,
                            double fs)
{
    return xvelmorinKolvexSynthNx(nullptr, nullptr, f0, vuv, sigmoidAp, 0.0, sgram, 0.0, 1.0, 1.0, 1.0, 70.0, 0.5,
                                  4000.0, 0.2, shiftMs, fs, 500.0, 1, 0, 0, 1, 0, 1, 0, nullptr, nullptr);
}

} // namespace roadbench

#endif
