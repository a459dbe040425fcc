// The engine's side of a run's settings: the version's defaults under -kdef,
// and the record each engine family runs with, made once from the settings.
#include <cmath>

#include "main/velmorinTool.h"

// Moves settings between the flat fields of a VelmorinRunSettings and the records the engines
// take, in two steps. velmorinApplyVersionDefaults overwrites the flat fields with the defaults of
// the chosen version, whatever they held before. velmorinMakeEngineRecords then copies the flat
// fields into one record per engine family, through the helpers between the two. The records are
// copies, so defaults applied or fields changed after the second step do not reach them.
void velmorinApplyVersionDefaults(VelmorinRunSettings &s)
{
    const long version = s.kolvex_version_id;
    const velmorin::F0Settings f0 = velmorin::f0::defaultsFor(version);
    s.lower_f0 = f0.f0floor;
    s.upper_f0 = f0.f0ceil;
    s.nominal_samp_freq = f0.nominalSamplingFrequency;
    s.channels_per_octave = f0.channelsPerOctave;
    s.harmonics_extraction = f0.numberOfHarmonicsForExtraction;
    s.harmonics_refinement = f0.numberOfHarmonicsForRefinement;
    s.vuv_threshold = f0.vuvThreshold;
    s.periodicity_shaping = f0.periodicityShaping;
    s.correction_blackman_f0 = f0.correctionForBlackman;
    s.calibration = f0.calibration;
    const velmorin::AperiodicitySettings ap = velmorin::aperiodicity::defaultsFor(version);
    s.ap_exponent = ap.exponent;
    s.ap_sidemargin = ap.sideMargin;
    // The setting is the negative of the engine's flag: a true sigmoidFlag is stored as 0, and
    // kolvexAperiodicity turns that 0 back into QV_TRUE.
    s.no_sigmoid_ap = ap.sigmoidFlag ? 0 : 1;
    const velmorin::SpectrogramSettings spectrum = velmorin::spectrogram::defaultsFor(version);
    s.lower_f0_limit = spectrum.lowerF0Limit;
    s.compensation_coef = spectrum.compensationCoefficient;
    s.kevrani_smoothing_coef = spectrum.kevraniCoefficient;
    s.exponent_control = spectrum.exponentControl;
    s.correction_blackman = spectrum.correctionForBlackman;
    // The one dc_removal setting comes from the spectrogram's defaults, not from those of the F0
    // analysis, though kolvexF0 also reads it for versions above 8.
    s.dc_removal = spectrum.dcRemoval;
    s.kevrani_smoothing = spectrum.kevraniSmoothing;
}

namespace {

// The version's analysis with the options: the bias correction, tuning and
// lag weighting are always the version's, and so are the first versions' DC
// removal and window normalisation.
velmorin::F0Extraction kolvexF0(const VelmorinRunSettings &s, qvPlugin vectorPlugin)
{
    const long version = s.kolvex_version_id;
    // Starting from the version's defaults matters: a field not overwritten below keeps the
    // version's value instead of an empty one.
    velmorin::F0Settings a = velmorin::f0::defaultsFor(version);
    a.f0floor = s.lower_f0;
    a.f0ceil = s.upper_f0;
    a.nominalSamplingFrequency = s.nominal_samp_freq;
    a.channelsPerOctave = s.channels_per_octave;
    a.numberOfHarmonicsForExtraction = s.harmonics_extraction;
    a.numberOfHarmonicsForRefinement = s.harmonics_refinement;
    a.numberOfF0Candidates = s.f0_candidates;
    a.vuvThreshold = s.vuv_threshold;
    a.periodicityShaping = s.periodicity_shaping;
    a.correctionForBlackman = s.correction_blackman_f0;
    a.calibration = s.calibration;
    // Version 8 keeps the dcRemoval of its defaults whatever the setting says; version 9 is the
    // first to take the setting.
    if (version > 8) a.dcRemoval = s.dc_removal;
    return {.analysis = a,
            .versionId = version,
            .shiftm = s.shift,
            .fs = s.samp_freq,
            .batched = s.serial_processing ? QV_FALSE : QV_TRUE,
            .vectorPlugin = vectorPlugin};
}

velmorin::SpectrogramAnalysis kolvexSpectrogram(const VelmorinRunSettings &s, qvPlugin vectorPlugin)
{
    const long version = s.kolvex_version_id;
    // Two shifts go in: shiftm is the step of the spectrogram's own frames, f0ShiftMs that of the
    // F0 track, and the two settings may differ.
    velmorin::SpectrogramAnalysis a{.spectrum = velmorin::spectrogram::defaultsFor(version),
                                    .versionId = version,
                                    .shiftm = s.shift,
                                    .fs = s.samp_freq,
                                    .fftl = s.fft_length,
                                    .vectorPlugin = vectorPlugin,
                                    .f0ShiftMs = s.f0shift};
    a.spectrum.lowerF0Limit = s.lower_f0_limit;
    a.spectrum.compensationCoefficient = s.compensation_coef;
    a.spectrum.kevraniCoefficient = s.kevrani_smoothing_coef;
    a.spectrum.exponentControl = s.exponent_control;
    a.spectrum.correctionForBlackman = s.correction_blackman;
    a.spectrum.dcRemoval = s.dc_removal;
    // Every engine normalises its windows: without, a frame's power would
    // grow with its period and the output's level would follow the F0.
    a.spectrum.windowNormalization = QV_TRUE;
    a.spectrum.kevraniSmoothing = s.kevrani_smoothing;
    return a;
}

// Versions 9 and later analyse on the F0 frames (version 8 every -apshift
// ms).
velmorin::AperiodicitySettings kolvexAperiodicity(const VelmorinRunSettings &s)
{
    velmorin::AperiodicitySettings a = velmorin::aperiodicity::defaultsFor(s.kolvex_version_id);
    a.exponent = s.ap_exponent;
    a.sideMargin = s.ap_sidemargin;
    a.sigmoidFlag = s.no_sigmoid_ap == 0 ? QV_TRUE : QV_FALSE;
    a.shiftm = s.f0shift;
    a.fs = s.samp_freq;
    a.fftl = s.ap_fft_length;
    return a;
}

// Bins from 0 Hz up to half the sampling rate, so a length of 1024 gives 513. The length must be a
// real one by now: a -1 left in place would give 0 + 1 = 1 bin.
long apBins(const VelmorinRunSettings &s)
{
    return s.ap_fft_length / 2 + 1;
}

// What both synthesisers take. A gender conversion sets both factors; -nf
// and -nr switch off what their fields hold (both are 1 unless given).
velmorin::SynthesisCommonSettings synthesis(const VelmorinRunSettings &s)
{
    // Exactly 1.0 means no gender conversion, and -pc and -fc then count. Otherwise both are
    // ignored: a gconv of 1.728 gives a pitch factor of 1.728 and a frequency factor of its cube
    // root, about 1.2. The time factor is taken from tconv either way.
    const bool gender = s.gconv != 1.0;
    return {.pconv = gender ? s.gconv : s.pconv,
            .fconv = gender ? std::pow(s.gconv, 1.0 / 3.0) : s.fconv,
            .sconv = s.tconv,
            .gdbw = s.gd_bw,
            .gdsd = s.gd_sd,
            .cornf = s.gd_cornf,
            .delfrac = s.gd_delfrac,
            .frFlag = s.no_fractional,
            .zpFlag = s.zero_phase,
            .rpFlag = s.no_random_phase,
            .proportionalFlag = s.proportional_gd,
            .shiftm = s.shift,
            .fs = s.samp_freq};
}

} // namespace

// Needs the final settings, with the rate, shifts and FFT lengths already settled. fullScale goes
// only into the razara records.
void velmorinMakeEngineRecords(VelmorinRunSettings &s, double fullScale, qvPlugin vectorPlugin)
{
    s.kolvexF0 = kolvexF0(s, vectorPlugin);
    s.kolvexTracking = velmorin::f0::trackingFor(s.shift, s.kolvex_version_id);
    // trackingFor is given only the shift and the version, so the sampling rate has to be set
    // afterwards.
    s.kolvexTracking.fs = s.samp_freq;
    s.razaraF0 = {.f0floor = s.lower_f0,
                  .f0ceil = s.upper_f0,
                  .shiftm = s.f0shift,
                  .fs = s.samp_freq,
                  .fftl = s.fft_length,
                  .amplitudeScale = fullScale};
    s.kolvexSpectrogram = kolvexSpectrogram(s, vectorPlugin);
    s.razaraSpectrogram = {.fastFlag = s.fast_version,
                           .lx1Flag = s.lx1_flag,
                           .amplitudeScale = fullScale,
                           .shiftm = s.shift,
                           .frameLength = s.frame,
                           .fs = s.samp_freq,
                           .fftl = s.fft_length,
                           .f0ShiftMs = s.f0shift};
    s.kolvexAperiodicity = kolvexAperiodicity(s);
    // Steps by apshift, where the kolvex record above steps by f0shift. Its bins come from the
    // aperiodicity's FFT length, as do those of the razara record below, so both have rows of one
    // width.
    s.bandAperiodicity = {
        .f0floor = s.lower_f0, .f0ceil = s.upper_f0, .shiftm = s.apshift, .fs = s.samp_freq, .bins = apBins(s)};
    s.razaraAperiodicity = {
        .fullScale = fullScale, .f0ShiftMs = s.f0shift, .apShiftMs = s.apshift, .fs = s.samp_freq, .bins = apBins(s)};
    // Built once and copied into both synthesis records, so the two synthesisers get the same
    // conversion factors, shift and rate; only the plug-in and the lx1 flag are added separately.
    const velmorin::SynthesisCommonSettings common = synthesis(s);
    s.kolvexSynthesis = velmorin::SynthesisSettings{common};
    s.kolvexSynthesis.vectorPlugin = vectorPlugin;
    s.razaraSynthesis = velmorin::RazaraSynthesisSettings{common, s.lx1_flag};
}
