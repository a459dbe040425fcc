#ifndef VELMORIN_BENCH_ROAD_SPECTROGRAM_STEP_H
#define VELMORIN_BENCH_ROAD_SPECTROGRAM_STEP_H

// The second-generation spectrogram step as the tool's default road runs it
// (engine Exp4Test), for the benchmarks that time it or compare with it.
#include "bench/road_f0.h"
#include "velmorin/velmorinBody.h"

namespace roadbench {

// The version's spectrum settings with the tool's defaults of -cc and -ec.
inline qvDMatrix roadSpectrogram(qvDVector x, qvDVector f0, double shift)
{
    velmorin::SpectrogramAnalysis a{.spectrum = velmorin::spectrogram::defaultsFor(version),
                                    .versionId = version,
                                    .shiftm = shift,
                                    .fs = fs,
                                    .fftl = 1024};
    a.spectrum.compensationCoefficient = -0.3;
    a.spectrum.exponentControl = 0.166;
    return velmorin::spectrogram::analyse(x, f0, a, nullptr, nullptr);
}

} // namespace roadbench

#endif
