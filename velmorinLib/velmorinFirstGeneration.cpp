// The first-generation engines (1008 and 2000): the one place where the API
// reaches their F0, spectrogram, aperiodicity and synthesis. Their entry
// points are not part of this build yet, so each computation fails the way
// a failed entry point does: no result and no callback of its own.
#include <cmath>

#include "base/qvBase.h"
#include "velmorinLib/velmorinPrivate.h"

namespace {

void unavailable(const char *what)
{
    qvWarning("velmorin: the first-generation %s is not available in this version\n", what);
}

} // namespace

qvDVectors velmorin::api::firstGenerationF0(const EngineView &, qvVelmorinCallbackFunc, void *)
{
    unavailable("F0 extraction");
    return nullptr;
}

qvDMatrix velmorin::api::firstGenerationSpecgram(const EngineView &, const VelmorinSpecgramConfigLx2 &, qvDVector,
                                                 qvVelmorinCallbackFunc, void *)
{
    unavailable("spectrogram");
    return nullptr;
}

qvDMatrix velmorin::api::firstGenerationAperiodicity(const EngineView &, unsigned long, qvDVectors, double,
                                                     qvVelmorinCallbackFunc, void *)
{
    unavailable("aperiodicity");
    return nullptr;
}

qvDVector velmorin::api::firstGenerationSynth(const EngineView &, unsigned long, const VelmorinSynthConfig &, qvDMatrix,
                                              qvDVector, qvDMatrix, double, double, double, qvVelmorinCallbackFunc,
                                              void *)
{
    unavailable("synthesis");
    return nullptr;
}

long velmorin::api::firstGenerationAperiodicityOrder(unsigned long engineVersionId, double fs)
{
    // The analysis covers 6.7 periods of 40 Hz; the ERB method (ids above
    // 1008) takes twice that FFT length.
    const double periods = std::log2(fs * 6.7 / 40.0) + (firstGenerationLx1(engineVersionId) ? 0.0 : 1.0);
    return static_cast<long>(std::ceil(periods));
}
