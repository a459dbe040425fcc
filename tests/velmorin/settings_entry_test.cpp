// The entries on settings records of every family against the positional
// entry points that adapt to them. Every value is away from its default and
// from its neighbours of the same type, so that an argument landing in the
// wrong member of a record changes the result.
#include <vector>

#include <gtest/gtest.h>

#include "base/qvBase.h"
#include "matrix/mowned.h"
#include "vector/scalarmath.h"
#include "vector/vowned.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinHalvo.h"
#include "velmorin/velmorinSynth.h"

#include "f0_test_util.h"

using f0test::pulseTrain;
using f0test::Sequence;
using f0test::Set;
using f0test::Vector;
using f0test::valuesOf;
using f0test::vectorOf;
using Matrix = qv::OwnedDMatrix;

namespace {

// Runs each analysis or synthesis twice on the same synthetic voice, once through a settings
// record and once through the positional argument list, and requires exactly equal numbers from
// both. The positional arguments are read out of the very record under test, so both calls see the
// same values and a difference can only come from how they are passed on. Where a test sets the
// random seed, it does so again right before the second call, since the first one moves the
// generator on. The voice is built once and shared by the tests, whereas the matrices for
// synthesis are made afresh in each test.
constexpr double fs = 16000.0;
// The frame spacing is also used to build the F0 track, so it has to stay the spacing given to the
// entries: 5 ms at 16000 Hz is 80 samples per frame.
constexpr double shiftMs = 5.0;
constexpr long samples = 4000;

// Copies a matrix into nested vectors, so that one EXPECT_EQ compares the shape and all values bit
// for bit. A null matrix gives an empty list. Two null results would therefore compare equal,
// which is why the tests assert that the record's result is not null before they compare.
std::vector<std::vector<double>> rowsOf(qvDMatrix m)
{
    std::vector<std::vector<double>> rows;
    // The null test stands in the loop condition ahead of m->row, so a null matrix is never
    // dereferenced. Row pointers are followed one at a time, and nothing here relies on the rows
    // lying next to each other in memory.
    for (long i = 0; m != nullptr && i < m->row; i++) rows.emplace_back(m->data[i], m->data[i] + m->col);
    return rows;
}

// A quarter of a second of a 150 Hz pulse train, its F0 track every
// shiftMs (unvoiced in the first two frames) and a periodicity level.
struct Voice {
    Vector x = vectorOf(pulseTrain(150.0, fs, samples));
    // Both tracks come from the same function, so they have equal length and are zero in the same
    // two frames: where the F0 is unvoiced, the level is 0 too.
    Vector f0 = track(150.0);
    Vector level = track(0.9);

    static Vector track(double value)
    {
        // One value per frame start, both ends included: 5 * 16000 / 1000 = 80 samples per frame,
        // 4000 / 80 = 50, plus 1 gives 51 values. The last one belongs to sample 4000, the end of
        // the signal.
        std::vector<double> values(static_cast<size_t>(samples / (shiftMs * fs / 1000.0)) + 1, value);
        // Needs at least two frames, which the 51 computed above provide. A much shorter signal or
        // a longer shift would make this write past the end.
        values[0] = values[1] = 0.0;
        return vectorOf(values);
    }
};

// Built on the first call and kept for the whole run, so every test here works on the same
// vectors. An entry that wrote into its input would change what later calls get, including the
// second call of the same comparison.
const Voice &voice()
{
    static const Voice v;
    return v;
}

// A matrix of rows x cols values from base, rising a little along both.
Matrix ramp(long rows, long cols, double base, double step)
{
    Matrix m(xdmalloc(rows, cols));
    for (long i = 0; i < rows; i++) {
        // The column part starts again every 7 columns, which keeps the range small however wide
        // the matrix is. With base 0.01 and step 0.001, row 2 and column 9 give 0.01 + 0.001 * (2
        // + 2) = 0.014.
        for (long j = 0; j < cols; j++) m->data[i][j] = base + step * static_cast<double>(i + j % 7);
    }
    return m;
}

// What both synthesisers take, away from the defaults.
velmorin::SynthesisCommonSettings unusualSynthesis()
{
    // The values differ from their neighbours of the same type, for example 1.2, 0.9 and 1.1 for
    // the first three, so that a swap of two of these changes the output. Shift and rate are those
    // of voice(), because its F0 track is handed to the synthesisers together with this record.
    return {.pconv = 1.2,
            .fconv = 0.9,
            .sconv = 1.1,
            .gdbw = 60.0,
            .gdsd = 0.3,
            .cornf = 3000.0,
            .delfrac = 0.25,
            .frFlag = QV_FALSE,
            .zpFlag = QV_TRUE,
            .rpFlag = QV_TRUE,
            .proportionalFlag = QV_TRUE,
            .shiftm = shiftMs,
            .fs = fs};
}

} // namespace

// Covers both drivers in one loop. On the record side the batched member selects the driver, while
// on the positional side there are two functions and the test picks the matching one.
TEST(SettingsEntries, F0ExtractionOfBothDrivers)
{
    const Voice &v = voice();
    for (const qvBool batched : {QV_FALSE, QV_TRUE}) {
        SCOPED_TRACE(batched ? "batched" : "serial");
        // Designated initialisers must follow the order in which the members are declared, so a
        // member moved in the record has to be moved here as well.
        const velmorin::F0Extraction e{.analysis = {.f0floor = 60.0,
                                                    .f0ceil = 400.0,
                                                    .nominalSamplingFrequency = 8000.0,
                                                    .channelsPerOctave = 2,
                                                    .numberOfHarmonicsForExtraction = 3,
                                                    .numberOfHarmonicsForRefinement = 2,
                                                    .numberOfF0Candidates = 4,
                                                    .vuvThreshold = 0.05,
                                                    .tuningFactor = 0.1,
                                                    .periodicityShaping = 2.0,
                                                    .compensationCoefficient = 0.05,
                                                    .exponentControl = 0.5,
                                                    .correctionForBlackman = 3.0,
                                                    .biasCorrection = 0.03,
                                                    .dcRemoval = QV_FALSE,
                                                    .windowNormalization = QV_FALSE,
                                                    .useReciprocalLagWeight = QV_TRUE,
                                                    .calibration = QV_FALSE},
                                       .versionId = 9,
                                       .shiftm = shiftMs,
                                       .fs = fs,
                                       .fftl = 256,
                                       .batched = batched};
        // Short name for the nested part. The shift, rate, FFT length and version are not in it
        // and are read from e.
        const velmorin::F0Settings &a = e.analysis;
        qvDVectors *setsA = nullptr, *setsB = nullptr;
        long channelsA = 0, channelsB = 0;
        Set record(velmorin::f0::extract(v.x.get(), e, nullptr, nullptr, &channelsA, &setsA));
        // The two positional functions differ by one argument: the batched one takes an extra
        // flag, QV_FALSE here, between the calibration flag and the version. The argument lists
        // are otherwise the same.
        Set arguments(
            batched ? xvelmorinKolvexF0BatchedGen9(
                          nullptr, nullptr, v.x.get(), a.f0floor, a.f0ceil, e.shiftm, e.fs, a.nominalSamplingFrequency,
                          e.fftl, a.channelsPerOctave, a.numberOfHarmonicsForExtraction,
                          a.numberOfHarmonicsForRefinement, a.numberOfF0Candidates, a.vuvThreshold, a.tuningFactor,
                          a.periodicityShaping, a.compensationCoefficient, a.exponentControl, a.correctionForBlackman,
                          a.biasCorrection, a.dcRemoval, a.windowNormalization, a.useReciprocalLagWeight,
                          a.calibration, QV_FALSE, e.versionId, nullptr, nullptr, &channelsB, &setsB)
                    : xvelmorinKolvexF0Gen9(
                          nullptr, nullptr, v.x.get(), a.f0floor, a.f0ceil, e.shiftm, e.fs, a.nominalSamplingFrequency,
                          e.fftl, a.channelsPerOctave, a.numberOfHarmonicsForExtraction,
                          a.numberOfHarmonicsForRefinement, a.numberOfF0Candidates, a.vuvThreshold, a.tuningFactor,
                          a.periodicityShaping, a.compensationCoefficient, a.exponentControl, a.correctionForBlackman,
                          a.biasCorrection, a.dcRemoval, a.windowNormalization, a.useReciprocalLagWeight,
                          a.calibration, e.versionId, nullptr, nullptr, &channelsB, &setsB));
        // Both results are dereferenced below, so a null one has to end the test here.
        ASSERT_NE(record, nullptr);
        ASSERT_NE(arguments, nullptr);
        // The candidate arrays are raw pointers without a length. The frame count is taken from
        // the first result vector of the record's run and used to wrap both arrays.
        const long frames = record->vector[0]->length;
        const Sequence candidatesA(setsA, frames), candidatesB(setsB, frames);
        EXPECT_EQ(channelsA, channelsB);
        for (long m = 0; m < 3; m++) EXPECT_EQ(valuesOf(record->vector[m]), valuesOf(arguments->vector[m])) << m;
        for (long i = 0; i < frames; i++) {
            // An assertion rather than an expectation, because the loop below indexes both sets
            // with the count of the first one and would read past the end of a shorter second set.
            ASSERT_EQ(candidatesA[i]->num_vector, candidatesB[i]->num_vector);
            for (long m = 0; m < candidatesA[i]->num_vector; m++) {
                EXPECT_EQ(valuesOf(candidatesA[i]->vector[m]), valuesOf(candidatesB[i]->vector[m])) << i;
            }
        }
    }
}

// The tracking takes its frame grid and rate from its record.
TEST(SettingsEntries, F0TrackingOnItsRecord)
{
    const Voice &v = voice();
    const f0test::Defaults d(1004);
    // Each run owns a complete extraction result. Sharing one would let the first tracking call
    // alter the input of the second.
    struct Run {
        Set info;
        Sequence seq;
        Vector vuv;
    } record, arguments;
    // The same extraction is done twice with equal arguments, which gives two equal but separate
    // starting points for the tracking.
    for (Run *run : {&record, &arguments}) {
        run->info = f0test::extract(d, v.x.get(), fs, f0test::Driver::batched, &run->seq, shiftMs);
        ASSERT_NE(run->info, nullptr);
    }
    // trackingFor is given the shift and the version but not the rate, so fs is set afterwards.
    // The positional call gets shift and rate as arguments of their own.
    velmorin::F0TrackingSettings t = velmorin::f0::trackingFor(shiftMs, 1004);
    t.fs = fs;
    // Has to be set before either call, since the record is passed whole to the first and read
    // member by member for the second.
    t.vuvScoreThreshold = 0.3;
    qvDVector vuv = nullptr;
    // The vectors of the set are not passed in index order: 2 and 1 come before the candidates,
    // and 0 follows the settings. They share one type, so the compiler would accept a mix-up.
    velmorin::f0::autoTracking(v.x.get(), record.info->vector[2], record.info->vector[1], record.seq.get(), t,
                               record.info->vector[0], nullptr, &vuv);
    record.vuv.reset(vuv);
    // Cleared because the same variable receives the second result. If the second call wrote
    // nothing, the old pointer would otherwise end up in both owners and be freed twice, and the
    // null check on the second result would pass.
    vuv = nullptr;
    tfAutoF0Tracking(v.x.get(), arguments.info->vector[2], arguments.info->vector[1], arguments.seq.get(), shiftMs,
                     fs, t.segmentLengthThreshold, t.voicedMarginDb, t.voicedScoreThreshold, t.f0SkipLimit,
                     t.vuvLimitLow, t.modifyThreshold, t.reliableF0Threshold, t.thresholdForMedianF0, t.marginWeight,
                     t.medianLevelScoreThreshold, t.vuvScoreThreshold, t.sourceMarginDb,
                     t.useSimpleScoreInterpolation, arguments.info->vector[0], nullptr, &vuv);
    arguments.vuv.reset(vuv);
    ASSERT_NE(record.vuv, nullptr);
    ASSERT_NE(arguments.vuv, nullptr);
    EXPECT_EQ(valuesOf(record.vuv.get()), valuesOf(arguments.vuv.get()));
    // The set's own vectors are compared after tracking as well, so changes made to them in place
    // must also agree between the two calls.
    for (long m = 0; m < 3; m++) EXPECT_EQ(valuesOf(record.info->vector[m]), valuesOf(arguments.info->vector[m]));
}

TEST(SettingsEntries, SpectrogramRegionWithEitherSmoothing)
{
    const Voice &v = voice();
    for (const qvBool kevrani : {QV_FALSE, QV_TRUE}) {
        SCOPED_TRACE(kevrani ? "Kevrani smoothing" : "exponent control");
        // The two coefficients have different values, -0.2 and -0.05, in both passes. Taking one
        // for the other therefore shows whenever the chosen smoothing uses either of them.
        const velmorin::SpectrogramAnalysis a{.spectrum = {.lowerF0Limit = 60.0,
                                                           .compensationCoefficient = -0.2,
                                                           .kevraniCoefficient = -0.05,
                                                           .exponentControl = 0.3,
                                                           .correctionForBlackman = 2.0,
                                                           .dcRemoval = QV_FALSE,
                                                           .windowNormalization = QV_TRUE,
                                                           .kevraniSmoothing = kevrani,
                                                           .powerFlag = QV_TRUE},
                                              .versionId = 9,
                                              .shiftm = shiftMs,
                                              .fs = fs,
                                              .fftl = 256};
        const velmorin::SpectrogramSettings &k = a.spectrum;
        // The 20 is a number of frames and not an end index, as the row check below confirms:
        // counting from 3 up to an end of 20 would give 17 or 18 rows. Frames 3 to 22 lie well
        // inside the 51 of the F0 track.
        Matrix record(velmorin::spectrogram::analyseRegion(v.x.get(), v.f0.get(), 3, 20, a, nullptr, nullptr));
        Matrix arguments(xvelmorinKolvexBodyRegionGen9(
            nullptr, nullptr, v.x.get(), v.f0.get(), 3, 20, k.lowerF0Limit, k.compensationCoefficient,
            k.kevraniCoefficient, k.exponentControl, k.correctionForBlackman, a.shiftm, a.fs, a.fftl, k.dcRemoval,
            k.windowNormalization, k.kevraniSmoothing, k.powerFlag, a.versionId, nullptr, nullptr));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->row, 20);
        // A null result from the positional call needs no check of its own: rowsOf turns it into
        // an empty list, which cannot equal 20 rows.
        EXPECT_EQ(rowsOf(record.get()), rowsOf(arguments.get()));
    }
}

TEST(SettingsEntries, AperiodicityOfEitherForm)
{
    const Voice &v = voice();
    for (const qvBool sigmoid : {QV_FALSE, QV_TRUE}) {
        SCOPED_TRACE(sigmoid ? "sigmoid parameters" : "spectrum");
        // Starts from the defaults of a version and replaces members one by one. What is not
        // assigned keeps its default, and the positional call reads it from the same record.
        velmorin::AperiodicitySettings s = velmorin::aperiodicity::defaultsFor(1004);
        s.exponent = 1.5;
        s.sideMargin = 2;
        s.sigmoidFlag = sigmoid;
        s.linearFlag = QV_TRUE;
        s.shiftm = shiftMs;
        s.fs = fs;
        s.fftl = 512;
        // The fits come back through pointers, which start as null so that a fit that was not
        // produced can be recognised below.
        qvDVector residualA = nullptr, meanA = nullptr, spreadA = nullptr;
        qvDVector residualB = nullptr, meanB = nullptr, spreadB = nullptr;
        // The same seed for the noise tail of both analyses.
        qvSRand(9);
        Matrix record(velmorin::aperiodicity::analyse(v.x.get(), v.f0.get(), v.level.get(), nullptr, s, nullptr,
                                                      nullptr, {&residualA, &meanA, &spreadA}));
        qvSRand(9);
        Matrix arguments(xvelmorinKolvexAperiodicityRatioSigmoid(
            v.x.get(), v.f0.get(), v.level.get(), nullptr, s.shiftm, s.fs, s.fftl, s.exponent, s.sideMargin,
            s.sigmoidFlag, s.linearFlag, s.versionId, nullptr, nullptr, &residualB, &meanB, &spreadB));
        // Takes ownership of all six before the first assertion, so that they are released even if
        // the test ends early. The record's fits are at 0 to 2 and the positional ones at 3 to 5,
        // so fit i pairs with i + 3.
        const Vector fits[] = {Vector(residualA), Vector(meanA), Vector(spreadA),
                               Vector(residualB), Vector(meanB), Vector(spreadB)};
        ASSERT_NE(record, nullptr);
        // The flag decides the width: two parameters per frame, or one value per bin, which for an
        // FFT length of 512 is 512 / 2 + 1 = 257.
        EXPECT_EQ(record->col, sigmoid ? 2 : s.fftl / 2 + 1);
        EXPECT_EQ(rowsOf(record.get()), rowsOf(arguments.get()));
        for (int i = 0; i < 3; i++) {
            // A fit may be missing, but then on both sides. Once this holds, the null check on the
            // first of the pair covers the second too.
            ASSERT_EQ(fits[i] == nullptr, fits[i + 3] == nullptr);
            if (fits[i] != nullptr) {
                EXPECT_EQ(valuesOf(fits[i].get()), valuesOf(fits[i + 3].get()));
            }
        }
    }
}

TEST(SettingsEntries, BandAperiodicityOfVersion8)
{
    const Voice &v = voice();
    // This record gives the number of bins directly instead of an FFT length; 129 is what a length
    // of 256 would give by length / 2 + 1.
    const velmorin::BandAperiodicitySettings s{
        .f0floor = 60.0, .f0ceil = 300.0, .shiftm = shiftMs, .fs = fs, .bins = 129, .linearFlag = QV_TRUE};
    // No seed is set before either call, so the exact comparison also requires that the result
    // does not depend on the state of the random generator.
    Matrix record(velmorin::aperiodicity::bandAperiodicity(v.x.get(), v.f0.get(), s, nullptr, nullptr));
    Matrix arguments(xvelmorinKolvexAperiodicPart(v.x.get(), v.f0.get(), s.f0floor, s.f0ceil, s.shiftm, s.fs, s.bins,
                                                  s.linearFlag, nullptr, nullptr));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->col, s.bins);
    EXPECT_EQ(rowsOf(record.get()), rowsOf(arguments.get()));
}

// The same seed before each synthesis: random group delay and noise alike.
TEST(SettingsEntries, SecondGenerationSynthesis)
{
    const Voice &v = voice();
    const long frames = v.f0->length;
    Matrix sgram = ramp(frames, 257, 0.01, 0.001);
    // The largest index sum is 50 + 6 = 56, so the values run from 0.2 to 0.76 and stay below 1.
    Matrix ap = ramp(frames, 257, 0.2, 0.01);
    // The common settings initialise the base part of the aggregate. The members added by the
    // derived record start at their defaults and are set below.
    velmorin::SynthesisSettings s{unusualSynthesis()};
    s.defaultF0 = 400.0;
    s.sigmoidAP = QV_FALSE;
    s.linearAP = QV_TRUE;
    s.powerFlag = QV_TRUE;
    // The two offsets differ, so exchanging them would shift the source and the spectrogram
    // against each other.
    s.sourceFrameOffset = 1.0;
    s.sgramFrameOffset = 2.0;
    qvSRand(7);
    Vector record(velmorin::synthesis::synthesise(v.f0.get(), nullptr, ap.get(), sgram.get(), s, nullptr, nullptr));
    qvSRand(7);
    // Here each frame offset follows directly after the matrix it belongs to, while the record
    // keeps both offsets as members. The call on the record takes the two matrices without numbers
    // between them.
    Vector arguments(xvelmorinKolvexSynthNx(nullptr, nullptr, v.f0.get(), nullptr, ap.get(), s.sourceFrameOffset,
                                            sgram.get(), s.sgramFrameOffset, s.pconv, s.fconv, s.sconv, s.gdbw, s.gdsd,
                                            s.cornf, s.delfrac, s.shiftm, s.fs, s.defaultF0, s.sigmoidAP, s.linearAP,
                                            s.powerFlag, s.frFlag, s.zpFlag, s.rpFlag, s.proportionalFlag, nullptr,
                                            nullptr));
    ASSERT_NE(record, nullptr);
    ASSERT_NE(arguments, nullptr);
    EXPECT_EQ(valuesOf(record.get()), valuesOf(arguments.get()));
}

TEST(SettingsEntries, GradedSynthesis)
{
    const Voice &v = voice();
    const long frames = v.f0->length;
    Matrix sgram = ramp(frames, 257, 0.5, 0.01);
    // With at most 56 steps of 0.5 the values run from -30 to -2 and stay negative, unlike the 0.2
    // to 0.76 used for the second-generation synthesis.
    Matrix ap = ramp(frames, 257, -30.0, 0.5);
    for (const qvBool lx1 : {QV_FALSE, QV_TRUE}) {
        SCOPED_TRACE(lx1 ? "Lx1" : "later variant");
        // The flag is the only member given after the common part. It is set in the initialiser
        // because the record is const.
        const velmorin::RazaraSynthesisSettings s{unusualSynthesis(), lx1};
        qvSRand(11);
        // The spectrogram comes first here and the aperiodicity after the F0, the reverse of
        // synthesise. Both matrices have the same type and size, so only the result would reveal a
        // swap.
        Vector record(
            velmorin::synthesis::synthesiseGraded(sgram.get(), v.f0.get(), ap.get(), nullptr, s, nullptr, nullptr));
        qvSRand(11);
        Vector arguments(xvelmorinSynthTB07ca(sgram.get(), v.f0.get(), ap.get(), nullptr, s.pconv, s.fconv, s.sconv,
                                              s.gdbw, s.gdsd, s.cornf, s.delfrac, s.shiftm, s.fs, s.frFlag, s.zpFlag,
                                              s.rpFlag, s.proportionalFlag, s.lx1Flag, nullptr, nullptr));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(valuesOf(record.get()), valuesOf(arguments.get()));
    }
}

TEST(SettingsEntries, FirstGenerationSpectrogram)
{
    const Voice &v = voice();
    // The order of the members is not that of the positional arguments: there the amplitude scale
    // follows mag directly and both flags come last. Copying one order to the other would misplace
    // values that convert silently.
    const velmorin::RazaraSpectrogramSettings s{.eta = 1.3,
                                                .pc = 0.7,
                                                .mag = 0.1,
                                                .fastFlag = QV_TRUE,
                                                .lx1Flag = QV_FALSE,
                                                .amplitudeScale = 2.0,
                                                .shiftm = shiftMs,
                                                .frameLength = 30.0,
                                                .fs = fs,
                                                .fftl = 256};
    qvSRand(3);
    Matrix record(velmorin::razara::bodyC03ma(v.x.get(), v.f0.get(), s, nullptr, nullptr));
    qvSRand(3);
    Matrix arguments(xvelmorinBodyC03ma(v.x.get(), v.f0.get(), s.eta, s.pc, s.mag, s.amplitudeScale, s.shiftm,
                                        s.frameLength, s.fs, s.fftl, s.fastFlag, s.lx1Flag, nullptr, nullptr));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(rowsOf(record.get()), rowsOf(arguments.get()));
}

TEST(SettingsEntries, FirstGenerationAperiodicityOfBothMethods)
{
    const Voice &v = voice();
    // One record serves both methods, and neither call may depend on what the other did: the seed
    // is set again before each of the four analyses.
    velmorin::RazaraAperiodicitySettings s;
    s.fullScale = 2.0;
    s.f0ShiftMs = shiftMs;
    // Twice the shift of the F0 track, so that the two shifts, which are neighbours of the same
    // type in the positional call, cannot be exchanged unnoticed.
    s.apShiftMs = 10.0;
    s.fs = fs;
    s.bins = 129;
    qvSRand(5);
    Matrix part4(velmorin::razaraAperiodicity::part4(v.x.get(), v.f0.get(), s, nullptr, nullptr));
    qvSRand(5);
    Matrix part4Arguments(xvelmorinAperiodicPart4(v.x.get(), v.f0.get(), s.fullScale, s.f0ShiftMs, s.apShiftMs, s.fs,
                                                  s.bins, nullptr, nullptr));
    ASSERT_NE(part4, nullptr);
    EXPECT_EQ(part4->col, s.bins);
    EXPECT_EQ(rowsOf(part4.get()), rowsOf(part4Arguments.get()));
    qvSRand(5);
    // Takes the level track in addition to what part4 needs. That track has one value for each
    // value of the F0 track.
    Matrix erb2(velmorin::razaraAperiodicity::erb2(v.x.get(), v.f0.get(), v.level.get(), s, nullptr, nullptr));
    qvSRand(5);
    Matrix erb2Arguments(xvelmorinAperiodicPartERB2(v.x.get(), v.f0.get(), v.level.get(), s.fullScale, s.f0ShiftMs,
                                                    s.apShiftMs, s.fs, s.bins, nullptr, nullptr));
    ASSERT_NE(erb2, nullptr);
    EXPECT_EQ(rowsOf(erb2.get()), rowsOf(erb2Arguments.get()));
}
