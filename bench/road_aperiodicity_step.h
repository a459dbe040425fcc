#ifndef VELMORIN_BENCH_ROAD_APERIODICITY_STEP_H
#define VELMORIN_BENCH_ROAD_APERIODICITY_STEP_H

// The aperiodicity step of the tool's default road (engine Exp4Test):
// sigmoid parameters on the F0 frames, as the tool asks for them, for every
// benchmark that times that step or compares with it.
#include "bench/road_f0.h"
#include "velmorin/velmorinAperiodicity.h"

namespace roadbench {

// f0: the F0 that drives the analysis (the tuned F0 of every frame), level
// its periodicity, vuv the voicing; frames every shiftMs; the tool's FFT
// length at fs (1024 up to 25.6 kHz); sigmoid parameters, as the tool asks
// every engine of internal id `engine` for them.
inline qvDMatrix roadAperiodicity(qvDVector x, qvDVector f0, qvDVector level, qvDVector vuv, double shiftMs, double fs,
                                  long fftl = 1024, long engine = version)
{
    velmorin::AperiodicitySettings settings = velmorin::aperiodicity::defaultsFor(engine);
    settings.sigmoidFlag = QV_TRUE;
    settings.shiftm = shiftMs;
    settings.fs = fs;
    settings.fftl = fftl;
    return velmorin::aperiodicity::analyse(x, f0, level, vuv, settings, nullptr, nullptr);
}

} // namespace roadbench

#endif
