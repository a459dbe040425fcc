// The records the tool makes for the engine from a run's settings: the
// version's defaults under -kdef, the values the tool fixes whatever the
// options say, and the gender conversion that both synthesisers take.
#include <cmath>

#include <gtest/gtest.h>

#include "main/velmorinTool.h"

namespace {

// The option defaults of a second-generation run, as the option table has
// them.
VelmorinRunSettings runOf(long version)
{
    VelmorinRunSettings s;
    static_cast<VelmorinCond &>(s) = VelmorinCond{};
    s.samp_freq = 16000.0;
    s.shift = s.f0shift = s.apshift = 1.0;
    s.fft_length = s.ap_fft_length = 1024;
    s.lower_f0 = 32.0;
    s.upper_f0 = 650.0;
    s.nominal_samp_freq = 6000.0;
    s.channels_per_octave = 3;
    s.harmonics_extraction = 4;
    s.harmonics_refinement = 3;
    s.vuv_threshold = 0.9;
    s.correction_blackman_f0 = 4.0;
    s.lower_f0_limit = 40.0;
    s.correction_blackman = 2.5;
    s.compensation_coef = -0.3;
    s.exponent_control = 0.166;
    s.kevrani_smoothing_coef = -0.09;
    s.f0_candidates = 5;
    s.periodicity_shaping = 2.5;
    s.ap_exponent = 2.0;
    s.ap_sidemargin = 1;
    s.pconv = s.fconv = s.tconv = s.gconv = 1.0;
    s.dc_removal = s.calibration = s.kevrani_smoothing = 1;
    s.kolvex_version_id = version;
    return s;
}

class VersionRecords : public testing::TestWithParam<long> {};

} // namespace

TEST_P(VersionRecords, VersionDefaultsReachEveryFamily)
{
    const long version = GetParam();
    VelmorinRunSettings s = runOf(version);
    velmorinApplyVersionDefaults(s);
    velmorinMakeEngineRecords(s, 1.0, nullptr);

    velmorin::F0Settings f0 = velmorin::f0::defaultsFor(version);
    // The run's own: the count of candidates is never a version's default.
    f0.numberOfF0Candidates = s.f0_candidates;
    const velmorin::F0Settings &a = s.kolvexF0.analysis;
    EXPECT_EQ(a.f0floor, f0.f0floor);
    EXPECT_EQ(a.f0ceil, f0.f0ceil);
    EXPECT_EQ(a.nominalSamplingFrequency, f0.nominalSamplingFrequency);
    EXPECT_EQ(a.channelsPerOctave, f0.channelsPerOctave);
    EXPECT_EQ(a.numberOfHarmonicsForExtraction, f0.numberOfHarmonicsForExtraction);
    EXPECT_EQ(a.numberOfHarmonicsForRefinement, f0.numberOfHarmonicsForRefinement);
    EXPECT_EQ(a.numberOfF0Candidates, f0.numberOfF0Candidates);
    EXPECT_EQ(a.vuvThreshold, f0.vuvThreshold);
    EXPECT_EQ(a.periodicityShaping, f0.periodicityShaping);
    EXPECT_EQ(a.correctionForBlackman, f0.correctionForBlackman);
    EXPECT_EQ(a.biasCorrection, f0.biasCorrection);
    EXPECT_EQ(a.calibration, f0.calibration);
    EXPECT_EQ(a.dcRemoval, f0.dcRemoval);
    EXPECT_EQ(a.windowNormalization, f0.windowNormalization);
    EXPECT_EQ(s.kolvexF0.versionId, version);

    const velmorin::SpectrogramSettings spectrum = velmorin::spectrogram::defaultsFor(version);
    const velmorin::SpectrogramSettings &k = s.kolvexSpectrogram.spectrum;
    EXPECT_EQ(k.lowerF0Limit, spectrum.lowerF0Limit);
    EXPECT_EQ(k.compensationCoefficient, spectrum.compensationCoefficient);
    EXPECT_EQ(k.kevraniCoefficient, spectrum.kevraniCoefficient);
    EXPECT_EQ(k.exponentControl, spectrum.exponentControl);
    EXPECT_EQ(k.correctionForBlackman, spectrum.correctionForBlackman);
    EXPECT_EQ(k.dcRemoval, spectrum.dcRemoval);
    EXPECT_EQ(k.kevraniSmoothing, spectrum.kevraniSmoothing);

    const velmorin::AperiodicitySettings ap = velmorin::aperiodicity::defaultsFor(version);
    EXPECT_EQ(s.kolvexAperiodicity.exponent, ap.exponent);
    EXPECT_EQ(s.kolvexAperiodicity.sideMargin, ap.sideMargin);
    EXPECT_EQ(s.kolvexAperiodicity.sigmoidFlag, ap.sigmoidFlag);
    EXPECT_EQ(s.kolvexAperiodicity.versionId, version);
    // Version 8's band aperiodicity holds the track to the F0 range.
    EXPECT_EQ(s.bandAperiodicity.f0floor, f0.f0floor);
    EXPECT_EQ(s.bandAperiodicity.f0ceil, f0.f0ceil);
}

// Without -kdef the options rule, but for what the tool fixes: the bias
// correction is the version's, the first versions' F0 always removes DC
// without normalising its windows, and the spectrogram always normalises.
TEST_P(VersionRecords, OptionsRuleButForWhatTheToolFixes)
{
    const long version = GetParam();
    VelmorinRunSettings s = runOf(version);
    s.dc_removal = 0;
    s.compensation_coef = -0.25;
    velmorinMakeEngineRecords(s, 1.0, nullptr);
    const velmorin::F0Settings f0 = velmorin::f0::defaultsFor(version);
    const velmorin::F0Settings &a = s.kolvexF0.analysis;
    EXPECT_EQ(a.biasCorrection, version >= 9 ? 0.07 : 0.0);
    EXPECT_EQ(a.dcRemoval, version >= 9 ? QV_FALSE : QV_TRUE);
    EXPECT_EQ(a.windowNormalization, version >= 9 ? QV_TRUE : QV_FALSE);
    EXPECT_EQ(a.tuningFactor, f0.tuningFactor);
    EXPECT_EQ(a.compensationCoefficient, f0.compensationCoefficient);
    EXPECT_EQ(a.exponentControl, f0.exponentControl);
    EXPECT_EQ(a.useReciprocalLagWeight, f0.useReciprocalLagWeight);
    EXPECT_EQ(a.vuvThreshold, 0.9);
    EXPECT_EQ(s.kolvexSpectrogram.spectrum.windowNormalization, QV_TRUE);
    EXPECT_EQ(s.kolvexSpectrogram.spectrum.dcRemoval, QV_FALSE);
    EXPECT_EQ(s.kolvexSpectrogram.spectrum.compensationCoefficient, -0.25);
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionRecords, testing::Values(8L, 9L, 1002L, 1004L));

TEST(EngineRecords, GenderConversionSetsBothFactorsOfBothSynthesisers)
{
    VelmorinRunSettings s = runOf(1004);
    s.pconv = 1.5;
    s.fconv = 0.8;
    velmorinMakeEngineRecords(s, 32768.0, nullptr);
    for (const velmorin::SynthesisCommonSettings *c :
         {static_cast<const velmorin::SynthesisCommonSettings *>(&s.kolvexSynthesis),
          static_cast<const velmorin::SynthesisCommonSettings *>(&s.razaraSynthesis)}) {
        EXPECT_EQ(c->pconv, 1.5);
        EXPECT_EQ(c->fconv, 0.8);
    }
    s.gconv = 2.0;
    velmorinMakeEngineRecords(s, 32768.0, nullptr);
    for (const velmorin::SynthesisCommonSettings *c :
         {static_cast<const velmorin::SynthesisCommonSettings *>(&s.kolvexSynthesis),
          static_cast<const velmorin::SynthesisCommonSettings *>(&s.razaraSynthesis)}) {
        EXPECT_EQ(c->pconv, 2.0);
        EXPECT_EQ(c->fconv, std::pow(2.0, 1.0 / 3.0));
    }
    // The first generation analyses samples of the full scale it is given.
    EXPECT_EQ(s.razaraF0.amplitudeScale, 32768.0);
    EXPECT_EQ(s.razaraSpectrogram.amplitudeScale, 32768.0);
    EXPECT_EQ(s.razaraAperiodicity.fullScale, 32768.0);
}
