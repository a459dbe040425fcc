// The first-generation engines (Lx1_r and Lx2_b): the one place where the API
// reaches their F0, spectrogram, aperiodicity and synthesis, with the
// constants the API passes them. Samples are taken at full scale 1.
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinHalvo.h"
#include "velmorin/velmorinSynth.h"
#include "velmorinLib/velmorinPrivate.h"

namespace {

constexpr double fullScale = 1.0;

} // namespace

qvDVectors velmorin::api::firstGenerationF0(const EngineView &view, qvVelmorinCallbackFunc callback, void *userData)
{
    const VelmorinConfig &e = view.config;
    return xvelmorinHalvo(view.wave.get(), fullScale, e.f0Floor, e.f0Ceil, e.f0FrameShift, e.samplingFrequency,
                          e.FFTLength, 0, 0, callback, userData);
}

qvDMatrix velmorin::api::firstGenerationSpecgram(const EngineView &view, const VelmorinSpecgramConfigLx2 &config,
                                                 qvDVector f0, qvVelmorinCallbackFunc callback, void *userData)
{
    const VelmorinConfig &e = view.config;
    return xvelmorinBodyC03ma(view.wave.get(), f0, config.eta, config.pc, config.mag, fullScale, e.frameShift,
                              e.frameLength, e.samplingFrequency, e.FFTLength, config.fastFlag,
                              firstGenerationLx1(config.engineVersionId), callback, userData);
}

qvDMatrix velmorin::api::firstGenerationAperiodicity(const EngineView &view, unsigned long engineVersionId,
                                                     qvDVectors f0info, double apShift, qvVelmorinCallbackFunc callback,
                                                     void *userData)
{
    const VelmorinConfig &e = view.config;
    const long bins = e.FFTLength / 2 + 1;
    qvDVector f0 = f0info->vector[0];
    if (firstGenerationLx1(engineVersionId)) {
        return xvelmorinAperiodicPart4(view.wave.get(), f0, fullScale, e.f0FrameShift, apShift, e.samplingFrequency,
                                       bins, callback, userData);
    }
    qvDebug(50, "computeAperiodicity", "call xvelmorinAperiodicPartERB2\n");
    qvDVector level = f0info->num_vector > 1 ? f0info->vector[1] : nullptr;
    return xvelmorinAperiodicPartERB2(view.wave.get(), f0, level, fullScale, e.f0FrameShift, apShift,
                                      e.samplingFrequency, bins, callback, userData);
}

qvDVector velmorin::api::firstGenerationSynth(const EngineView &view, unsigned long engineVersionId,
                                              const VelmorinSynthConfig &config, qvDMatrix sgram, qvDVector f0,
                                              qvDMatrix ap, const Rates &rates, qvVelmorinCallbackFunc callback,
                                              void *userData)
{
    const VelmorinConfig &e = view.config;
    return xvelmorinSynthTB07ca(sgram, f0, ap, nullptr, rates.pitch, rates.frequencyAxis, rates.timeAxis,
                                config.groupDelayBandwidth, config.groupDelayStandardDeviation, config.cornerFrequency,
                                config.groupDelayFraction, e.frameShift, e.samplingFrequency, 1, config.zeroPhase,
                                config.noRandomPhase, config.proportionalGroupDelay,
                                firstGenerationLx1(engineVersionId), callback, userData);
}

long velmorin::api::firstGenerationAperiodicityOrder(unsigned long engineVersionId, double fs)
{
    return firstGenerationLx1(engineVersionId) ? saGetFFTPow2AP4(fs) : saGetFFTPow2ERB2(fs);
}
