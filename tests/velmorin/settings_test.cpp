// The settings records of the engine's families: each version's defaults as
// the default functions report them, the records made with their settings,
// the kernels on settings against the positional entry points, the named
// tracking values, the F0 analysis's decimation factor, and the progress
// reporter.
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "velmorin/core/velmorinProgress.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinSynth.h"

#include "f0_test_util.h"

using namespace f0test;

namespace {

// Checks that the settings records, the functions that report defaults and the positional entry
// points agree on the same numbers. A table of expected values per version drives the first test,
// and the tests after it look at records created with settings, at one frame analysed both ways,
// and at tracking with named against literal values. Comparisons are exact, because both sides
// should do the same arithmetic on the same input. The progress tests at the end use a callback
// that logs each call and can refuse a chosen percentage.
struct VersionDefaults {
    long version;
    double f0ceil, nominal, lowerF0Limit, exponentControl;
    qvBool windowNormalization, kevraniSmoothing, sigmoid;
};

// Adds nothing to the base class. It only ties the test body to the table of versions, whose rows
// arrive through GetParam().
class EngineDefaults : public testing::TestWithParam<VersionDefaults> {};

} // namespace

// Compares three sources: the literal table, the settings record and the positional default
// function. Values that are not in the table, such as the side margin, are only checked for
// agreement between the last two.
TEST_P(EngineDefaults, AggregatesAndDefaultFunctionsAgree)
{
    const VersionDefaults &want = GetParam();
    const velmorin::F0Settings f0 = velmorin::f0::defaultsFor(want.version);
    EXPECT_EQ(f0.f0ceil, want.f0ceil);
    EXPECT_EQ(f0.nominalSamplingFrequency, want.nominal);
    EXPECT_EQ(f0.windowNormalization, want.windowNormalization);
    const Defaults positional(want.version);
    EXPECT_EQ(positional.f0floor, f0.f0floor);
    EXPECT_EQ(positional.f0ceil, f0.f0ceil);
    EXPECT_EQ(positional.channelsPerOctave, f0.channelsPerOctave);
    EXPECT_EQ(positional.candidates, f0.numberOfF0Candidates);
    EXPECT_EQ(positional.vuvThreshold, f0.vuvThreshold);
    EXPECT_EQ(positional.shaping, f0.periodicityShaping);
    EXPECT_EQ(positional.cfb, f0.correctionForBlackman);
    EXPECT_EQ(positional.bias, f0.biasCorrection);
    EXPECT_EQ(positional.calibration, f0.calibration);

    const velmorin::SpectrogramSettings body = velmorin::spectrogram::defaultsFor(want.version);
    EXPECT_EQ(body.lowerF0Limit, want.lowerF0Limit);
    EXPECT_EQ(body.exponentControl, want.exponentControl);
    EXPECT_EQ(body.kevraniSmoothing, want.kevraniSmoothing);
    EXPECT_EQ(body.windowNormalization, want.windowNormalization);
    // Starting from 0 makes a value that the default function leaves unwritten show up wherever
    // the record holds something else.
    double lower = 0.0, compensation = 0.0, kevrani = 0.0, exponent = 0.0, cfb = 0.0;
    qvBool dc = 0, smoothing = 0;
    tbGetKolvexDefaultParamsGen9(&lower, &compensation, &kevrani, &exponent, &cfb, &dc, &smoothing, want.version);
    EXPECT_EQ(lower, body.lowerF0Limit);
    EXPECT_EQ(compensation, body.compensationCoefficient);
    EXPECT_EQ(kevrani, body.kevraniCoefficient);
    EXPECT_EQ(exponent, body.exponentControl);
    EXPECT_EQ(cfb, body.correctionForBlackman);
    EXPECT_EQ(dc, body.dcRemoval);
    EXPECT_EQ(smoothing, body.kevraniSmoothing);

    const velmorin::AperiodicitySettings ap = velmorin::aperiodicity::defaultsFor(want.version);
    double apExponent = 0.0;
    long margin = 0;
    qvBool sigmoid = 0;
    taRSGetKolvexDefaultParams(&apExponent, &margin, &sigmoid, want.version);
    EXPECT_EQ(sigmoid, want.sigmoid);
    EXPECT_EQ(ap.sigmoidFlag, want.sigmoid);
    EXPECT_EQ(ap.exponent, apExponent);
    EXPECT_EQ(ap.sideMargin, margin);
    // The synthesiser reads the aperiodicity the analysis of its version
    // writes.
    EXPECT_EQ(velmorin::synthesis::defaultsFor(want.version).sigmoidAP, want.sigmoid);
}

// The last three numbers of each row are the flags for window normalisation, Kevrani smoothing and
// sigmoid form. Version 8 has none of them, 9 and 1001 only the first, 1002 and 1004 all three.
// The exponent is written as 1.0 / 6.0 because it is compared exactly, and a rounded decimal would
// fail.
INSTANTIATE_TEST_SUITE_P(Versions, EngineDefaults,
                         testing::Values(VersionDefaults{8, 300.0, 4000.0, 70.0, 1.0, 0, 0, 0},
                                         VersionDefaults{9, 650.0, 6000.0, 40.0, 1.0 / 6.0, 1, 0, 0},
                                         VersionDefaults{1001, 650.0, 6000.0, 40.0, 1.0 / 6.0, 1, 0, 0},
                                         VersionDefaults{1002, 650.0, 6000.0, 40.0, 1.0 / 6.0, 1, 1, 1},
                                         VersionDefaults{1004, 650.0, 6000.0, 40.0, 1.0 / 6.0, 1, 1, 1}));

TEST(EngineSettings, RecordsCarryTheSettingsTheyWereMadeWith)
{
    // Made from a version number alone, so the analysis settings must be the defaults of version
    // 8: a ceiling of 300, as in the table. The spectrogram limit is the exception, since it is 32
    // and not the 70 that version 8 uses for spectrograms.
    Rec plain(xtfCreateF0Rec(nullptr, nullptr, 10, 1, 4, 0, 0, 6000.0, 8));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->settings.analysis.f0ceil, 300.0);
    EXPECT_EQ(plain->settings.fs, 6000.0);
    EXPECT_EQ(plain->settings.calibrationConstant, 1.0);
    // The channels' spectra are analysed down to the F0 floor.
    EXPECT_EQ(plain->spectrogramSettings.lowerF0Limit, 32.0);

    velmorin::F0FrameSettings s;
    s.analysis.f0floor = 50.0;
    s.analysis.exponentControl = 0.5;
    s.fs = 8000.0;
    // The settings passed in must win over the version's defaults: an exponent of 0.5 is expected
    // although version 9 has 1/6. The floor of 50 has to appear twice, in the analysis settings
    // and as the spectrogram's lower limit.
    Rec custom(velmorin::f0::createRec(nullptr, nullptr, s, 10, 1, 4, 0, 9));
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->settings.analysis.f0floor, 50.0);
    EXPECT_EQ(custom->fs, 8000.0);
    EXPECT_EQ(custom->spectrogramSettings.lowerF0Limit, 50.0);
    EXPECT_EQ(custom->spectrogramSettings.exponentControl, 0.5);

    // A plain pointer, released by hand at the end. The expectations in between do not leave the
    // test when they fail, so the release is still reached. The limit is the spectrogram default
    // of version 1004, 40, with no F0 floor involved.
    KolvexBodyRec *body = xtbCreateBodyRec(nullptr, nullptr, 10, 1, 1, 0, 0, 0, 16000.0, 1004);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->spectrogramSettings.kevraniSmoothing, QV_TRUE);
    EXPECT_EQ(body->spectrogramSettings.lowerF0Limit, 40.0);
    xtbDestroyBodyRec(body);
}

// Values away from every default, so that an argument landing in the wrong
// member shows.
TEST(EngineSettings, FrameKernelTakesWhatThePositionalStepPasses)
{
    const double fsd = 6000.0;
    Vector x = vectorOf(pulseTrain(170.0, fsd, 1200));
    velmorin::F0FrameSettings s;
    // A reference into s, so the assignments below change the record that is passed to the kernel.
    velmorin::F0Settings &a = s.analysis;
    a.f0floor = 60.0;
    a.f0ceil = 400.0;
    a.channelsPerOctave = 2;
    a.numberOfHarmonicsForExtraction = 3;
    a.numberOfHarmonicsForRefinement = 2;
    a.numberOfF0Candidates = 3;
    a.vuvThreshold = 0.05;
    a.tuningFactor = 0.1;
    a.periodicityShaping = 2.0;
    a.compensationCoefficient = 0.05;
    a.exponentControl = 0.5;
    a.correctionForBlackman = 3.0;
    a.biasCorrection = 0.03;
    a.windowNormalization = QV_FALSE;
    s.fs = fsd;
    s.calibrationConstant = 1.3;
    // The function returns the highest channel index, and adding 1 turns it into a count.
    const long channels = tfGetKolvexF0MaxChannel(a.f0floor, a.f0ceil, a.channelsPerOctave, nullptr) + 1;
    const long order = tbGetKolvexFFTPow2Gen9(a.f0floor, a.correctionForBlackman, fsd, 0, 9);
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "batched" : "channel by channel");
        // The record has room for one channel or for all of them. The frequency list follows the
        // same choice: it is filled for the batched form and null for the other.
        Rec rec(xtfCreateF0Rec(nullptr, nullptr, order, batched ? channels : 1, channels, 0, 0, fsd, 9));
        Vector list(batched ? xtfGetKolvexF0FreqList(rec.get(), a.f0floor, a.f0ceil, a.channelsPerOctave, channels)
                            : nullptr);
        Set fromSettings(xdvsalloc(3)), fromArguments(xdvsalloc(3));
        double levelA = 0.0, levelB = 0.0, unvoicedA = 0.0, unvoicedB = 0.0;
        const double f0A =
            velmorin::f0::frameF0(rec.get(), s, x.get(), 0.1, list.get(), fromSettings.get(), &levelA, &unvoicedA);
        // Runs on the record the first call has just used, so equal results also show that nothing
        // left in its buffers influences a frame.
        const double f0B = tfKolvexF0Batched(
            rec.get(), x.get(), 0.1, list.get(), a.f0floor, a.f0ceil, fsd, a.channelsPerOctave,
            a.numberOfHarmonicsForExtraction, a.numberOfHarmonicsForRefinement, a.numberOfF0Candidates, a.vuvThreshold,
            a.tuningFactor, a.periodicityShaping, a.compensationCoefficient, a.exponentControl, a.correctionForBlackman,
            a.biasCorrection, s.calibrationConstant, a.dcRemoval, a.windowNormalization, a.useReciprocalLagWeight,
            QV_FALSE, fromArguments.get(), &levelB, &unvoicedB);
        // The output sets are allocated without lengths here. After the call, a vector must hold 3
        // entries, the number of candidates asked for above.
        ASSERT_EQ(fromSettings->vector[0]->length, 3);
        EXPECT_EQ(f0A, f0B);
        EXPECT_EQ(levelA, levelB);
        EXPECT_EQ(unvoicedA, unvoicedB);
        for (long m = 0; m < 3; m++) EXPECT_EQ(valuesOf(fromSettings->vector[m]), valuesOf(fromArguments->vector[m]));
    }
}

TEST(EngineSettings, TrackingValuesAreTheNamedOnes)
{
    // 150 Hz, silence, 200 Hz: a track with two voiced segments to refine.
    const double fs = 16000.0;
    // 4800 samples of pulses, zeros up to sample 8000, then another 4800: 0.3 s, 0.2 s and 0.3 s
    // at 16000 Hz, 12800 samples in all.
    std::vector<double> signal = pulseTrain(150.0, fs, 4800);
    signal.resize(8000, 0.0);
    const std::vector<double> second = pulseTrain(200.0, fs, 4800);
    signal.insert(signal.end(), second.begin(), second.end());
    Vector x = vectorOf(signal);
    const Defaults d(1004);
    struct Run {
        Set info;
        Sequence seq;
        Vector vuv;
    } named, literal;
    // Tracking and refinement get the vectors of a run and may change them, so each variant starts
    // from an extraction of its own.
    for (Run *run : {&named, &literal}) {
        run->info = extract(d, x.get(), fs, Driver::batched, &run->seq);
        ASSERT_NE(run->info, nullptr);
    }
    qvDVector vuv = nullptr;
    ASSERT_TRUE(velmorin::f0::autoTracking(x.get(), named.info->vector[2], named.info->vector[1], named.seq.get(), 5.0,
                                           fs, velmorin::f0::trackingFor(5.0, 1004), named.info->vector[0], nullptr,
                                           &vuv));
    // Ownership passes on before the refinement, which reads the voicing decision from the run.
    named.vuv.reset(vuv);
    ASSERT_TRUE(velmorin::f0::refineVoicing(x.get(), named.info->vector[2], named.vuv.get(), named.info->vector[1], 5.0,
                                            fs, velmorin::VoicingRefinementSettings{}));
    vuv = nullptr;
    // The values are written out so that a changed default in the record shows as a different
    // track. The skip limit is the one that is computed, because it depends on the shift and the
    // version.
    ASSERT_TRUE(tfAutoF0Tracking(x.get(), literal.info->vector[2], literal.info->vector[1], literal.seq.get(), 5.0, fs,
                                 0.019, 30.0, 0.65, tfCalcF0SkipLimit(5.0, 0.0, 1004), 0.2, 0.5, 0.8, 0.7, 0.75, 0.7,
                                 0.4, 40.0, 0, literal.info->vector[0], nullptr, &vuv));
    literal.vuv.reset(vuv);
    ASSERT_TRUE(tfRefineVoicingDecision(x.get(), literal.info->vector[2], literal.vuv.get(), literal.info->vector[1],
                                        5.0, fs, 0.021, 0.019, -14.0, -24.0, 0.3));
    EXPECT_EQ(valuesOf(named.vuv.get()), valuesOf(literal.vuv.get()));
    EXPECT_EQ(valuesOf(named.info->vector[0]), valuesOf(literal.info->vector[0]));
    EXPECT_EQ(valuesOf(named.info->vector[1]), valuesOf(literal.info->vector[1]));
}

namespace {

struct Calls {
    std::vector<std::pair<int, long>> seen;
    // -1 is not a percentage that the tests report, so nothing is refused until a test sets this.
    long refuseAt = -1;
};

qvBool record(int type, void *arg, void *userData)
{
    auto *calls = static_cast<Calls *>(userData);
    // The percentage travels in the pointer's own value and must not be dereferenced. It goes
    // through intptr_t, the integer type that can hold a pointer.
    const auto percent = static_cast<long>(reinterpret_cast<intptr_t>(arg));
    calls->seen.emplace_back(type, percent);
    // Logged before the answer is given, so a refused call is in the list as well.
    return percent == calls->refuseAt ? QV_FALSE : QV_TRUE;
}

} // namespace

TEST(EngineProgress, ReportsTypePercentageAndRefusal)
{
    Calls calls;
    velmorin::ProgressReporter f0(record, velmorin::ProgressKind::f0, &calls);
    EXPECT_TRUE(f0.active());
    // Frame 3 of 4 is reported as 100 * 3 / 4 = 75, with type 1 for the F0 analysis.
    EXPECT_TRUE(f0.frame(3, 4));
    EXPECT_EQ(calls.seen, (std::vector<std::pair<int, long>>{{1, 75}}));

    // advanceTo reports each new higher value once; complete adds 100 only
    // when it was not reached.
    calls.seen.clear();
    velmorin::ProgressReporter synthesis(record, velmorin::ProgressKind::synthesis, &calls);
    // Of these six values only 0, 10 and 60 reach the callback. The repeats and the step back to 5
    // are skipped but still return true, so the caller carries on.
    for (const long percent : {0L, 0L, 10L, 5L, 10L, 60L}) EXPECT_TRUE(synthesis.advanceTo(percent));
    EXPECT_TRUE(synthesis.complete());
    EXPECT_EQ(calls.seen, (std::vector<std::pair<int, long>>{{64, 0}, {64, 10}, {64, 60}, {64, 100}}));
    calls.seen.clear();
    // The same reporter goes on after complete(). Exactly one call is expected, so the 100 that
    // complete() sent before does not count as reached, while the one sent by advanceTo does.
    EXPECT_TRUE(synthesis.advanceTo(100));
    EXPECT_TRUE(synthesis.complete());
    EXPECT_EQ(calls.seen.size(), 1u);

    calls.refuseAt = 50;
    // Shares the log with the reporters before it, and the log is not cleared here, so only the
    // last entry is examined.
    velmorin::ProgressReporter spectrogram(record, velmorin::ProgressKind::spectrogram, &calls);
    EXPECT_FALSE(spectrogram.report(50));
    EXPECT_EQ(calls.seen.back(), (std::pair<int, long>{16, 50}));

    // Without a callback there is nobody to refuse, so report() returns true and the work
    // continues.
    const velmorin::ProgressReporter none(nullptr, velmorin::ProgressKind::aperiodicity, nullptr);
    EXPECT_FALSE(none.active());
    EXPECT_TRUE(none.report(50));
}
