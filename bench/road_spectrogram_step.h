#ifndef VELMORIN_BENCH_ROAD_SPECTROGRAM_STEP_H
#define VELMORIN_BENCH_ROAD_SPECTROGRAM_STEP_H

// The second-generation spectrogram step as the tool's default road runs it
// (engine Exp4Test), for the benchmarks that time it or compare with it.
#include "bench/road_f0.h"
#include "velmorin/velmorinBody.h"

namespace roadbench {

inline qvDMatrix roadSpectrogram(qvDVector x, qvDVector f0, double shift)
{
    return xvelmorinKolvexBodyGen9Ex(nullptr, nullptr, x, f0, 40.0, -0.3, -0.09, 0.166, 2.5, shift, fs, 1024, 1, 1, 1,
                                     0, version, nullptr, nullptr);
}

} // namespace roadbench

#endif
