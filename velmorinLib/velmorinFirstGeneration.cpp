// The first-generation engines (Lx1_r and Lx2_b): the one place where the API
// reaches their F0, spectrogram, aperiodicity and synthesis, with the
// constants the API passes them.
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinHalvo.h"
#include "velmorin/velmorinSynth.h"
#include "velmorinLib/velmorinPrivate.h"

// Adapts an engine view and the API's configurations to the settings records of the
// first-generation kernels, and hands each kernel's result straight back. Nothing is kept between
// calls: settings come from the view's copy of the configuration, and the analyses read its
// samples through a borrowed pointer, so the view must outlive the call. F0 comes first, since the
// spectrogram, the aperiodicity and the synthesis take it as input. Wherever the two engines
// differ, firstGenerationLx1 on the engine id makes the choice.
qvDVectors velmorin::api::firstGenerationF0(const EngineView &view, qvVelmorinCallbackFunc callback, void *userData)
{
    const VelmorinConfig &e = view.config;
    return velmorin::halvo::extractF0(view.wave.get(),
                                      {.f0floor = e.f0Floor,
                                       .f0ceil = e.f0Ceil,
                                       .shiftm = e.f0FrameShift,
                                       .fs = e.samplingFrequency,
                                       .fftl = e.FFTLength,
                                       .amplitudeScale = sampleFullScale},
                                      callback, userData);
}

qvDMatrix velmorin::api::firstGenerationSpecgram(const EngineView &view, const VelmorinSpecgramConfigLx2 &config,
                                                 qvDVector f0, double f0ShiftMs, qvVelmorinCallbackFunc callback,
                                                 void *userData)
{
    const VelmorinConfig &e = view.config;
    // Two time grids meet here: f0 has a frame every f0ShiftMs, while the rows follow the engine's
    // frameShift. With 1 ms and 5 ms, row 10 lies at 50 ms, the time of F0 frame 50. The engine id
    // comes from the spectrogram's configuration, not from the view.
    return velmorin::razara::bodyC03ma(view.wave.get(), f0,
                                       {.eta = config.eta,
                                        .pc = config.pc,
                                        .mag = config.mag,
                                        .fastFlag = config.fastFlag,
                                        .lx1Flag = firstGenerationLx1(config.engineVersionId),
                                        .amplitudeScale = sampleFullScale,
                                        .shiftm = e.frameShift,
                                        .frameLength = e.frameLength,
                                        .fs = e.samplingFrequency,
                                        .fftl = e.FFTLength,
                                        .f0ShiftMs = f0ShiftMs},
                                       callback, userData);
}

qvDMatrix velmorin::api::firstGenerationAperiodicity(const EngineView &view, unsigned long engineVersionId,
                                                     qvDVectors f0info, double apShift, qvVelmorinCallbackFunc callback,
                                                     void *userData)
{
    const VelmorinConfig &e = view.config;
    // One bin for each frequency from zero to half the sampling rate, both ends included: an FFT
    // length of 1024 gives 513. The F0 shift is the engine's own, so f0info must be on that grid;
    // apShift may differ from it.
    const velmorin::RazaraAperiodicitySettings settings{.fullScale = sampleFullScale,
                                                        .f0ShiftMs = e.f0FrameShift,
                                                        .apShiftMs = apShift,
                                                        .fs = e.samplingFrequency,
                                                        .bins = e.FFTLength / 2 + 1};
    // Read without a test, so f0info must be non-null and hold at least the F0 vector.
    qvDVector f0 = f0info->vector[0];
    if (firstGenerationLx1(engineVersionId)) {
        return velmorin::razaraAperiodicity::part4(view.wave.get(), f0, settings, callback, userData);
    }
    qvDebug(50, "computeAperiodicity", "call xvelmorinAperiodicPartERB2\n");
    // The periodicity level is optional: F0 information with a single vector passes null. Only
    // this branch uses it.
    qvDVector level = f0info->num_vector > 1 ? f0info->vector[1] : nullptr;
    return velmorin::razaraAperiodicity::erb2(view.wave.get(), f0, level, settings, callback, userData);
}

qvDVector velmorin::api::firstGenerationSynth(const EngineView &view, unsigned long engineVersionId,
                                              const VelmorinSynthConfig &config, qvDMatrix sgram, qvDVector f0,
                                              qvDMatrix ap, const Rates &rates, qvVelmorinCallbackFunc callback,
                                              void *userData)
{
    // The view supplies only its configuration here; its samples are not read.
    const velmorin::RazaraSynthesisSettings settings{
        synthesisOf(config, rates, view.config), firstGenerationLx1(engineVersionId)};
    return velmorin::synthesis::synthesiseGraded(sgram, f0, ap, nullptr, settings, callback, userData);
}

long velmorin::api::firstGenerationAperiodicityOrder(unsigned long engineVersionId, double fs)
{
    // Must branch as firstGenerationAperiodicity does, or the order would belong to the other
    // engine's kernel.
    return firstGenerationLx1(engineVersionId) ? saGetFFTPow2AP4(fs) : saGetFFTPow2ERB2(fs);
}
