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
    velmorin::SynthesisSettings settings;
    settings.shiftm = shiftMs;
    settings.fs = fs;
    return velmorin::synthesis::synthesise(f0, vuv, sigmoidAp, sgram, settings, nullptr, nullptr);
}

} // namespace roadbench

#endif
