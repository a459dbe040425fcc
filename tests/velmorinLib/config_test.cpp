// The engine API's tables: configuration defaults per engine id, engine ids
// and names, list search, record configurations, aperiodicity widths, the
// frame grid and the bounds of every accessor.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "api_test_util.h"

using namespace apitest;

namespace {

// Starts from the table's defaults for engineId and replaces only the sampling rate, which would
// otherwise be 8000 Hz. At 16000 Hz a millisecond is 16 samples, and the widths and frame times
// expected below build on that. The answer of _velmorinInitConfig is not looked at, so engineId
// must be one that the table takes; for another id config would stay unset.
Engine plainEngine(unsigned long engineId, double fs = 16000.0)
{
    VelmorinConfig config;
    _velmorinInitConfig(&config, 1001, engineId);
    config.samplingFrequency = fs;
    return Engine(_velmorinInitialize(&config));
}

TEST(EngineConfig, DefaultsPerEngineId)
{
    VelmorinConfig untouched;
    // The bytes are filled with a pattern that no default has, so that the memcmp calls below
    // notice even a single field written by a refused call.
    std::memset(&untouched, 0x5a, sizeof untouched);
    VelmorinConfig config = untouched;
    EXPECT_FALSE(_velmorinInitConfig(&config, 1002, 3003));
    EXPECT_EQ(std::memcmp(&config, &untouched, sizeof config), 0);
    EXPECT_FALSE(_velmorinInitConfig(nullptr, 1001, 3003));

    // Only the table's engine ids are taken.
    for (const unsigned long id : {0UL, 1UL, 1009UL, 2999UL, 3004UL, 12345UL, ULONG_MAX}) {
        EXPECT_FALSE(_velmorinInitConfig(&config, 1001, id)) << id;
        EXPECT_EQ(std::memcmp(&config, &untouched, sizeof config), 0) << id;
    }
    // With 1002 refused above, this closes the other side: a version one below 1001 is turned down
    // as well, although engine id 3003 is a good one.
    EXPECT_FALSE(_velmorinInitConfig(&config, 1000, 3003));

    // Only the F0 range depends on the id; the fields checked after it are the same for each row.
    // At the default 8000 Hz the 40 ms frame is 320 samples, which fits the default FFTLength of
    // 512.
    const struct {
        unsigned long id;
        double floor, ceil;
    } rows[] = {{2000, 40.0, 800.0}, {1008, 40.0, 800.0}, {3000, 32.0, 300.0},
                {3001, 32.0, 650.0}, {3002, 32.0, 650.0}, {3003, 32.0, 650.0}};
    for (const auto &row : rows) {
        ASSERT_TRUE(_velmorinInitConfig(&config, 1001, row.id));
        EXPECT_EQ(config.defaultEngineVersionId, row.id);
        EXPECT_EQ(config.f0Floor, row.floor) << row.id;
        EXPECT_EQ(config.f0Ceil, row.ceil) << row.id;
        EXPECT_EQ(config.samplingFrequency, 8000.0);
        EXPECT_EQ(config.frameShift, 1.0);
        EXPECT_EQ(config.frameLength, 40.0);
        EXPECT_EQ(config.f0FrameShift, 1.0);
        EXPECT_EQ(config.FFTLength, 512);
    }
}

TEST(EngineConfig, IdsNamesAndListSearch)
{
    // Unlike _velmorinInitConfig, the conversion also answers for ids outside the table: 2999 is
    // refused there but gives 4005 here, the same as 2500, and 4000 gives the same 1004 as 3003.
    // That 1004 is the number handed to tbGetKolvexFFTLength at the end of the file.
    const struct {
        unsigned long api;
        long internal;
    } conversions[] = {{1000, 0}, {1008, 3000}, {2500, 4005}, {2999, 4005}, {3000, 8},
                       {3001, 9}, {3002, 1002}, {3003, 1004}, {4000, 1004}};
    for (const auto &c : conversions) EXPECT_EQ(velmorinConvertEngineVersionToInternal(c.api), c.internal) << c.api;

    // Unknown and null names give 0. That is no engine id to _velmorinInitConfig, so a failed
    // lookup passed on to it is refused rather than taken for an engine.
    const struct {
        const char *name;
        unsigned long id;
    } names[] = {{"exp4test", 3003}, {"Lx1_r", 1008}, {"LX2_B", 2000}, {"3.1.0 (Kolvex-VELMORIN Gen9x)", 3001},
                 {"gen8x", 3000},    {"", 0},         {"Exp5Test", 0}, {nullptr, 0}};
    for (const auto &n : names) {
        EXPECT_EQ(velmorinGetEngineVersionIdFromString(n.name), n.id) << (n.name ? n.name : "(null)");
    }

    char a[] = "default", b[] = "fftw";
    // The null entry in the middle must be stepped over, not compared: "FFTW" is found behind it
    // at index 2, whatever its case. A null list or a null name answers 0, the index of the first
    // entry, so only -1 tells the caller that the name was not found.
    char *list[] = {a, nullptr, b};
    EXPECT_EQ(velmorinFindString(nullptr, 0, ""), 0);
    EXPECT_EQ(velmorinFindString(list, 3, nullptr), 0);
    EXPECT_EQ(velmorinFindString(list, 3, "FFTW"), 2);
    EXPECT_EQ(velmorinFindString(list, 3, "other"), -1);
}

TEST(EngineObject, CreationResetAndFFTEngines)
{
    // Second-generation engines run their F0 channels on threads.
    EXPECT_TRUE(plainEngine(3000)->parallelProcessingFlag);
    Engine first = plainEngine(2000);
    EXPECT_FALSE(first->parallelProcessingFlag);
    int count = 0;
    char **list = velmorinGetFFTEngineList(first.get(), &count);
    ASSERT_NE(list, nullptr);
    // Plug-ins can lengthen the list, so only its first entry and a lower bound on its length are
    // fixed.
    ASSERT_GE(count, 1);
    EXPECT_STREQ(list[0], "default");
    EXPECT_FALSE(velmorinSetFFTEngine(first.get(), "no such engine"));
    // Until a choice succeeds the index is -1, and a refused name does not change it.
    EXPECT_EQ(first->currentFFTEngineIndex, -1);
    // The internal FFT names no plug-in to load: false when chosen, true
    // once it is the one selected.
    EXPECT_FALSE(velmorinSetFFTEngine(first.get(), "default"));
    EXPECT_EQ(first->currentFFTEngineIndex, 0);
    EXPECT_TRUE(velmorinSetFFTEngine(first.get(), "default"));
    EXPECT_TRUE(velmorinSetFFTEngine(first.get(), ""));
    // Once an engine is selected, a refused name keeps that selection: the index stays 0 and does
    // not fall back to -1.
    EXPECT_FALSE(velmorinSetFFTEngine(first.get(), "no such engine"));
    EXPECT_EQ(first->currentFFTEngineIndex, 0);
    EXPECT_FALSE(velmorinSetFFTEngine(nullptr, "default"));

    VelmorinConfig config;
    _velmorinInitConfig(&config, 1001, 3003);
    config.samplingFrequency = 22050.0;
    // The reset works on the existing object and may change its kind: an engine made for id 2000
    // takes a configuration for 3003 and the new rate. No audio file has been read into it, so
    // there are no samples to hand out.
    EXPECT_TRUE(_velmorinReset(first.get(), &config));
    EXPECT_EQ(velmorinGetSamplingFrequency(first.get()), 22050.0);
    EXPECT_EQ(velmorinGetAudioData(first.get(), nullptr), nullptr);
    EXPECT_FALSE(_velmorinReset(first.get(), nullptr));
    EXPECT_EQ(_velmorinInitialize(nullptr), nullptr);
    EXPECT_FALSE(velmorinDestroy(nullptr));
    EXPECT_EQ(velmorinGetSamplingFrequency(nullptr), 0.0);
}

// Kept at namespace scope because the print function is a plain function pointer: only a lambda
// without captures converts to one, and such a lambda cannot reach a local string.
std::string printed;

TEST(EngineObject, MessagesReachThePrintCallback)
{
    Engine engine = plainEngine(VZ_ENGINE_EXP4TEST);
    printed.clear();
    // The texts are appended because one call may print more than one of them; the check then
    // searches for the API's whole line among whatever else has arrived.
    qvSetPrintFunc([](const char *text) { printed += text; });
    EXPECT_FALSE(velmorinReadAudioFile(engine.get(), "no/such/file.wav", nullptr));
    // Taken out before the check, so that later tests do not go on printing into this string.
    qvSetPrintFunc(nullptr);
    EXPECT_NE(printed.find("Cannot read audio file: no/such/file.wav\n"), std::string::npos) << printed;
}

TEST(EngineObject, ElapsedTimeIsSecondsOfTheClock)
{
    // The start time counts milliseconds, while the elapsed time is in seconds: moving the start
    // back by 2500.0 must add 2.5. The upper bound of one second relies on the two calls running
    // close together, and the tolerance of 0.5 leaves room for a slow machine.
    const double start = velmorinGetStartTime();
    const double elapsed = velmorinGetElapsedTime(start);
    EXPECT_GE(elapsed, 0.0);
    EXPECT_LT(elapsed, 1.0);
    EXPECT_NEAR(velmorinGetElapsedTime(start - 2500.0), 2.5, 0.5);
}

// ---- Spectrogram configuration --------------------------------------------------

TEST(SpecgramConfig, DefaultsPerEngineId)
{
    VelmorinSpecgramConfig config;
    EXPECT_FALSE(_velmorinSpecgramInitConfig(&config, 1002, 3003));
    EXPECT_FALSE(_velmorinSpecgramInitConfig(&config, 1001, 1500));
    ASSERT_TRUE(_velmorinSpecgramInitConfig(&config, 1001, 2000));
    EXPECT_EQ(config.lx2.fastFlag, 0);
    EXPECT_EQ(config.lx2.eta, 1.4);
    EXPECT_EQ(config.lx2.pc, 0.6);
    EXPECT_EQ(config.lx2.mag, 0.2);

    const struct {
        unsigned long id;
        double compensation, blackman;
        int dc;
        double exponent;
        int kevrani;
    } rows[] = {{3001, -0.315669, 2.5, 1, 1.0 / 6.0, 0},
                {3002, -0.315669, 2.5, 1, 1.0 / 6.0, 1},
                {3003, -0.315669, 2.5, 1, 1.0 / 6.0, 1}};
    // The rows differ only in kevraniSmoothing, which is off for 3001; its coefficient of -0.09 is
    // set even there. Id 3000 has no row because its call leaves some fields unwritten, which the
    // next test covers.
    for (const auto &row : rows) {
        ASSERT_TRUE(_velmorinSpecgramInitConfig(&config, 1001, row.id));
        EXPECT_EQ(config.kolvex.engineVersionId, row.id);
        EXPECT_DOUBLE_EQ(config.kolvex.compensationCoefficient, row.compensation);
        EXPECT_EQ(config.kolvex.correctionForBlackman, row.blackman);
        EXPECT_EQ(config.kolvex.dcRemoval, row.dc);
        EXPECT_DOUBLE_EQ(config.kolvex.exponentControl, row.exponent);
        EXPECT_EQ(config.kolvex.kevraniSmoothing, row.kevrani) << row.id;
        EXPECT_EQ(config.kolvex.kevraniSmoothingCoefficient, -0.09);
    }
}

TEST(SpecgramConfig, Gen8xTakesItsLastThreeValuesFromTheReset)
{
    Engine engine = plainEngine(3003);
    VelmorinSpecgramConfig config;
    // The fill makes unwritten fields recognisable. The engine is a 3003 one while the
    // configuration is made for 3000, so the values read from the specgram also show that the
    // given configuration decides, not the engine's own id.
    std::memset(&config, 0x7f, sizeof config);
    ASSERT_TRUE(_velmorinSpecgramInitConfig(&config, 1001, 3000));
    EXPECT_EQ(config.kolvex.compensationCoefficient, -0.2);
    EXPECT_EQ(config.kolvex.correctionForBlackman, 1.2);
    EXPECT_EQ(config.kolvex.dcRemoval, 0);
    // The caller's storage is kept for the other three ...
    int stored = 0;
    // Builds the int that the 0x7f fill leaves in a field, so the comparison holds for whatever
    // size an int has.
    std::memset(&stored, 0x7f, sizeof stored);
    EXPECT_EQ(config.kolvex.kevraniSmoothing, stored);
    // ... and the reset supplies them.
    Specgram specgram(_velmorinSpecgramInitialize(engine.get(), &config));
    EXPECT_EQ(specgram->config.kolvex.exponentControl, 1.0);
    EXPECT_EQ(specgram->config.kolvex.kevraniSmoothing, 0);
    EXPECT_EQ(specgram->config.kolvex.kevraniSmoothingCoefficient, -0.09);
    EXPECT_EQ(specgram->config.kolvex.compensationCoefficient, -0.2);
    EXPECT_EQ(specgram->lowerF0Limit, 70.0);
    EXPECT_EQ(velmorinSpecgramGetState(specgram.get()), VZ_STATE_INITIAL);
}

// With a null configuration a 3000 engine gets Exp4Test's values under its own id, not those that
// _velmorinSpecgramInitConfig gives for 3000: the compensation is -0.315669 rather than -0.2, the
// Blackman correction 2.5 rather than 1.2, and dcRemoval is 1 rather than 0. Sources behave
// differently: there a 3000 engine keeps its own values.
TEST(SpecgramConfig, WithoutConfigurationTheEngineIdRules)
{
    Engine gen8 = plainEngine(3000);
    Specgram specgram(_velmorinSpecgramInitialize(gen8.get(), nullptr));
    EXPECT_EQ(specgram->config.kolvex.engineVersionId, 3000u);
    EXPECT_DOUBLE_EQ(specgram->config.kolvex.compensationCoefficient, -0.315669);
    EXPECT_EQ(specgram->config.kolvex.correctionForBlackman, 2.5);
    EXPECT_EQ(specgram->config.kolvex.dcRemoval, 1);
    EXPECT_EQ(specgram->config.kolvex.kevraniSmoothing, 1);
    EXPECT_EQ(specgram->lowerF0Limit, 70.0);

    Engine lx2 = plainEngine(2000);
    Specgram first(_velmorinSpecgramInitialize(lx2.get(), nullptr));
    EXPECT_EQ(first->config.lx2.engineVersionId, 2000u);
    EXPECT_EQ(first->config.lx2.eta, 1.4);
    EXPECT_EQ(_velmorinSpecgramInitialize(nullptr, nullptr), nullptr);
    EXPECT_EQ(velmorinSpecgramGetState(nullptr), VZ_STATE_UNKNOWN);
}

// ---- Source configuration ------------------------------------------------------

TEST(SourceConfig, DefaultsPerEngineId)
{
    VelmorinSourceConfigUnion config;
    EXPECT_FALSE(_velmorinSourceInitConfig(&config, 1002, 3003));
    EXPECT_FALSE(_velmorinSourceInitConfig(&config, 1001, 1009));
    ASSERT_TRUE(_velmorinSourceInitConfig(&config, 1001, 1008));
    EXPECT_EQ(config.lx2.numChannelsInOctave, 0);
    EXPECT_EQ(config.lx2.numHarmonicsForInitialEstimate, 0);

    const struct {
        unsigned long id;
        long channels;
        double vuvThreshold, shaping;
        long candidates;
        int sigmoid;
    } rows[] = {{3001, 3, 0.0, 2.5, 5, 0}, {3002, 3, 0.0, 2.5, 5, 1}, {3003, 3, 0.0, 2.5, 5, 1}};
    // Only sigmoidAperiodicity sets these ids apart, and it matters for storage: with it on, an
    // aperiodicity row is 2 values wide, with it off 257, as AperiodicityWidthPerEngine checks.
    for (const auto &row : rows) {
        ASSERT_TRUE(_velmorinSourceInitConfig(&config, 1001, row.id));
        const VelmorinSourceConfigKolvexGen9 &k = config.kolvex;
        EXPECT_EQ(k.channelsPerOctave, row.channels);
        EXPECT_EQ(k.numberOfHarmonicsForExtraction, 4);
        EXPECT_EQ(k.numberOfHarmonicsForRefinement, 3);
        EXPECT_EQ(k.vuvThreshold, row.vuvThreshold);
        EXPECT_EQ(k.periodicityShaping, row.shaping);
        EXPECT_EQ(k.numberOfF0Candidates, row.candidates);
        EXPECT_EQ(k.aperiodicityExponent, 2.0);
        EXPECT_EQ(k.aperiodicitySideMargin, 1);
        EXPECT_EQ(k.sigmoidAperiodicity, row.sigmoid) << row.id;
    }
}

TEST(SourceConfig, Gen8xKeepsTheCallersStorageUntilTheReset)
{
    Engine engine = plainEngine(3003);
    VelmorinSourceConfigUnion config;
    std::memset(&config, 0, sizeof config);
    // A value that neither the initialisation nor the reset would write. It survives
    // _velmorinSourceInitConfig, which for 3000 sets the channels and the threshold but not this
    // field, and becomes 1 when the source is made.
    config.kolvex.numberOfF0Candidates = 77;
    ASSERT_TRUE(_velmorinSourceInitConfig(&config, 1001, 3000));
    EXPECT_EQ(config.kolvex.channelsPerOctave, 2);
    EXPECT_EQ(config.kolvex.vuvThreshold, 0.9);
    EXPECT_EQ(config.kolvex.numberOfF0Candidates, 77);
    Source source(_velmorinSourceInitialize(engine.get(), &config));
    const VelmorinSourceConfigKolvexGen9 &k = source->config.kolvex;
    EXPECT_EQ(k.numberOfF0Candidates, 1);
    EXPECT_EQ(k.periodicityShaping, 1.0);
    EXPECT_EQ(k.aperiodicityExponent, 2.0);
    EXPECT_EQ(k.aperiodicitySideMargin, 1);
    EXPECT_EQ(k.sigmoidAperiodicity, 0);
    EXPECT_FALSE(velmorinSourceIsF0CandidatesSupported(source.get()));
    EXPECT_TRUE(velmorinSourceIsPeriodicityLevelSupported(source.get()));
}

// A source made without a configuration holds Exp4Test's values under its
// engine's id, but Gen8x its own, as one made with them does: Exp4Test's
// threshold of 0 and five candidates voiced every frame of an engine that
// does not track.
TEST(SourceConfig, WithoutConfigurationTheEngineIdRules)
{
    for (const unsigned long id : {3000ul, 3001ul, 3002ul, 3003ul}) {
        SCOPED_TRACE(id);
        Engine engine = plainEngine(id);
        VelmorinSourceConfigUnion config;
        // The reference is 3003's configuration even for 3001 and 3002. A 3001 source made without
        // a configuration therefore has sigmoidAperiodicity 1, although _velmorinSourceInitConfig
        // gives 0 for that id. Only the stored engine id still tells such sources apart.
        ASSERT_TRUE(_velmorinSourceInitConfig(&config, 1001, id == 3000ul ? 3000ul : 3003ul));
        Source given(_velmorinSourceInitialize(engine.get(), &config));
        Source plain(_velmorinSourceInitialize(engine.get(), nullptr));
        const VelmorinSourceConfigKolvexGen9 &g = given->config.kolvex, &p = plain->config.kolvex;
        EXPECT_EQ(p.engineVersionId, id);
        EXPECT_EQ(p.channelsPerOctave, g.channelsPerOctave);
        EXPECT_EQ(p.numberOfHarmonicsForExtraction, g.numberOfHarmonicsForExtraction);
        EXPECT_EQ(p.numberOfHarmonicsForRefinement, g.numberOfHarmonicsForRefinement);
        EXPECT_EQ(p.vuvThreshold, g.vuvThreshold);
        EXPECT_EQ(p.periodicityShaping, g.periodicityShaping);
        EXPECT_EQ(p.numberOfF0Candidates, g.numberOfF0Candidates);
        EXPECT_EQ(p.aperiodicityExponent, g.aperiodicityExponent);
        EXPECT_EQ(p.aperiodicitySideMargin, g.aperiodicitySideMargin);
        EXPECT_EQ(p.sigmoidAperiodicity, g.sigmoidAperiodicity);
    }
}

TEST(SourceConfig, ResetMovesTheF0GridToTheFrameShift)
{
    VelmorinConfig config;
    _velmorinInitConfig(&config, 1001, 3001);
    config.frameShift = 5.0;
    config.f0FrameShift = 1.0;
    Engine engine(_velmorinInitialize(&config));
    Source source(_velmorinSourceInitialize(engine.get(), nullptr));
    EXPECT_EQ(source->config.generic.engineVersionId, 3001u);
    EXPECT_EQ(source->apInternalShift, 1.0);
    // Frame 3 lies at 3 * 5 ms = 0.015 s, so the grid follows frameShift; on the configured
    // f0FrameShift of 1 ms it would lie at 0.003 s.
    EXPECT_EQ(velmorinSourceGetFramePosition(engine.get(), source.get(), 3), 0.015);

    Engine lx2 = plainEngine(2000);
    Source first(_velmorinSourceInitialize(lx2.get(), nullptr));
    // This engine has the default frameShift of 1.0, so the 5.0 here is not taken from it.
    EXPECT_EQ(first->apInternalShift, 5.0);
    EXPECT_FALSE(velmorinSourceIsPeriodicityLevelSupported(first.get()));
    EXPECT_FALSE(velmorinSourceIsUnvoicedF0Supported(first.get()));
    EXPECT_FALSE(velmorinSourceIsF0CandidatesSupported(first.get()));
}

// ---- Synthesis configuration ------------------------------------------------------

TEST(SynthConfig, DefaultsFollowTheEngine)
{
    const struct {
        unsigned long id;
        double defaultF0;
    } rows[] = {{2000, 50.0}, {1008, 50.0}, {3000, 500.0}, {3003, 500.0}};
    for (const auto &row : rows) {
        Engine engine = plainEngine(row.id);
        Synth synth(_velmorinSynthInitialize(engine.get(), nullptr));
        const VelmorinSynthConfig &c = synth->config;
        EXPECT_EQ(c.versionId, 1001u);
        EXPECT_EQ(c.engineVersionId, row.id);
        EXPECT_EQ(c.defaultF0, row.defaultF0);
        EXPECT_EQ(c.zeroPhase, 0);
        EXPECT_EQ(c.noRandomPhase, 1);
        EXPECT_EQ(c.groupDelayStandardDeviation, 0.5);
        EXPECT_EQ(c.groupDelayBandwidth, 70.0);
        EXPECT_EQ(c.cornerFrequency, 4000.0);
        EXPECT_EQ(c.proportionalGroupDelay, 0);
        EXPECT_EQ(c.groupDelayFraction, 0.2);
        EXPECT_EQ(velmorinSynthGetState(synth.get()), VZ_STATE_INITIAL);
    }
    Engine engine = plainEngine(3003);
    // A given configuration is kept byte for byte, even one that names engine 2000 on a 3003
    // engine: no field is replaced by the engine's default, such as 500.0 for defaultF0.
    VelmorinSynthConfig given{1001, 2000, 80.0, 1, 0, 0.3, 60.0, 3000.0, 1, 0.1};
    Synth synth(_velmorinSynthInitialize(engine.get(), &given));
    EXPECT_EQ(std::memcmp(&synth->config, &given, sizeof given), 0);
    EXPECT_EQ(_velmorinSynthInitialize(nullptr, nullptr), nullptr);
    EXPECT_EQ(velmorinSynthGetState(nullptr), VZ_STATE_UNKNOWN);
}

// ---- Created parts -------------------------------------------------------------------

TEST(SourceParts, AperiodicityWidthPerEngine)
{
    // The engine is a 3003 one at 16000 Hz for each row, so the width comes from the source's own
    // configuration. The wide rows are half a power of two plus one, for example 2048 / 2 + 1 =
    // 1025 for id 3000, while the sigmoid form needs just 2 values per frame.
    const struct {
        unsigned long id;
        bool sigmoid;
        long width;
    } rows[] = {{3003, true, 2},     {3003, false, 257},  {3001, false, 257},
                {3000, false, 1025}, {2000, false, 4097}, {1008, false, 2049}};
    for (const auto &row : rows) {
        Engine engine = plainEngine(3003);
        VelmorinSourceConfigUnion config;
        _velmorinSourceInitConfig(&config, 1001, row.id);
        // The flag is set only for ids whose initialisation fills the kolvex fields completely.
        // For 3000 the reset supplies it as 0, and the lx2 ids do not use it.
        if (row.id > 3000) config.kolvex.sigmoidAperiodicity = row.sigmoid ? 1 : 0;
        Source source(_velmorinSourceInitialize(engine.get(), &config));
        ASSERT_TRUE(velmorinSourceCreateAperiodicity(engine.get(), source.get(), 10));
        EXPECT_EQ(velmorinSourceGetAperiodicityNumFrames(source.get()), 10);
        EXPECT_EQ(velmorinSourceGetAperiodicityFrequencyLength(source.get()), row.width) << row.id;
    }
}

TEST(SourceParts, CreatedF0FollowsTheEngine)
{
    Engine engine = plainEngine(3003);
    Source gen8 = sourceFor(engine.get(), 3000);
    ASSERT_TRUE(velmorinSourceCreate(engine.get(), gen8.get(), 20));
    EXPECT_EQ(velmorinSourceGetF0NumFrames(gen8.get()), 20);
    EXPECT_EQ(gen8->unvoicedF0(), nullptr);
    EXPECT_EQ(gen8->vuv, nullptr);

    Source exp4 = sourceFor(engine.get(), 3003);
    ASSERT_TRUE(velmorinSourceCreate(engine.get(), exp4.get(), 20));
    ASSERT_NE(exp4->unvoicedF0(), nullptr);
    ASSERT_NE(exp4->vuv, nullptr);
    // Setting a positive F0 also writes the unvoiced F0 and marks the frame voiced, and setting
    // 0.0 clears the mark. velmorinSourceSetUnvoiced clears the mark too but keeps the frequency,
    // so frame 5 still answers 130.0 afterwards.
    EXPECT_TRUE(velmorinSourceSetF0(engine.get(), exp4.get(), 4, 120.0));
    double value = 0.0;
    EXPECT_TRUE(velmorinSourceGetUnvoicedF0(engine.get(), exp4.get(), 4, &value));
    EXPECT_EQ(value, 120.0);
    EXPECT_EQ(exp4->vuv->data[4], 1.0);
    EXPECT_TRUE(velmorinSourceSetF0(engine.get(), exp4.get(), 4, 0.0));
    EXPECT_EQ(exp4->vuv->data[4], 0.0);
    EXPECT_TRUE(velmorinSourceSetF0(engine.get(), exp4.get(), 5, 130.0));
    EXPECT_TRUE(velmorinSourceSetUnvoiced(engine.get(), exp4.get(), 5));
    EXPECT_TRUE(velmorinSourceGetUnvoicedF0(engine.get(), exp4.get(), 5, &value));
    EXPECT_EQ(value, 130.0);
    EXPECT_EQ(exp4->vuv->data[5], 0.0);

    // Candidates: the accessors accept what was made.
    EXPECT_FALSE(velmorinSourceGetF0Candidate(engine.get(), exp4.get(), 0, 0, &value));
    ASSERT_TRUE(velmorinSourceCreateF0Candidates(engine.get(), exp4.get(), 3));
    // Frame 19 and candidate 2 are the last of 20 frames and 3 candidates; candidate 3 is one past
    // the end. The sequence holds one vector per candidate, not per frame, hence a num_vector of
    // 3.
    EXPECT_TRUE(velmorinSourceSetF0Candidate(engine.get(), exp4.get(), 19, 2, 210.0));
    EXPECT_TRUE(velmorinSourceGetF0Candidate(engine.get(), exp4.get(), 19, 2, &value));
    EXPECT_EQ(value, 210.0);
    EXPECT_EQ(exp4->f0CandidatesSeq.get()[0]->num_vector, 3);
    EXPECT_FALSE(velmorinSourceGetF0Candidate(engine.get(), exp4.get(), 19, 3, &value));
}

TEST(SourceParts, AperiodicityRowsBoundTheirAccessors)
{
    Engine engine = plainEngine(3003);
    Source source = sourceFor(engine.get(), 3001);
    // F0 gets 20 frames and the aperiodicity only 5, so that frame 5 exists for one and not for
    // the other. The aperiodicity accessors must go by their own row count; with the F0 count they
    // would reach past the last row.
    ASSERT_TRUE(velmorinSourceCreateF0(engine.get(), source.get(), 20));
    ASSERT_TRUE(velmorinSourceCreateAperiodicity(engine.get(), source.get(), 5));
    std::vector<double> buffer(300, 1.5);
    EXPECT_TRUE(velmorinSourceSetAperiodicity(engine.get(), source.get(), 4, buffer.data(), 10));
    EXPECT_FALSE(velmorinSourceSetAperiodicity(engine.get(), source.get(), 5, buffer.data(), 10));
    EXPECT_EQ(velmorinSourceGetAperiodicityPointer(engine.get(), source.get(), 5), nullptr);
    std::vector<double> read(300, 0.0);
    // Asks for 300 values from a row of 257, of which the call above set 10. Index 9 is the last
    // one set, index 10 shows that a shorter write leaves the rest of the row at zero, and index
    // 257 is the first place beyond the row.
    EXPECT_TRUE(velmorinSourceGetAperiodicity(engine.get(), source.get(), 4, read.data(), 300));
    EXPECT_EQ(read[9], 1.5);
    EXPECT_EQ(read[10], 0.0);
    EXPECT_EQ(read[257], 0.0);
    EXPECT_TRUE(velmorinSourceGetAperiodicity(engine.get(), source.get(), 4, read.data(), 0));
}

// Frame -1 and frame = count are refused by every getter and setter.
TEST(SourceParts, FramesOutsideTheGridAreRefused)
{
    Engine engine = plainEngine(3003);
    Source source = sourceFor(engine.get(), 3003);
    ASSERT_TRUE(velmorinSourceCreate(engine.get(), source.get(), 8));
    ASSERT_TRUE(velmorinSourceCreateF0Candidates(engine.get(), source.get(), 2));
    Specgram specgram = specgramFor(engine.get(), 3003);
    ASSERT_TRUE(velmorinSpecgramCreate(engine.get(), specgram.get(), 8));
    // Plain handles to keep the calls short; engine and source remain the owners.
    Velmorin e = engine.get();
    VelmorinSource s = source.get();
    double v = 0.0;
    double buffer[4] = {0.0, 0.0, 0.0, 0.0};
    for (long frame : {-1L, 8L}) {
        SCOPED_TRACE(frame);
        EXPECT_FALSE(velmorinSourceGetF0(e, s, frame, &v));
        EXPECT_FALSE(velmorinSourceSetF0(e, s, frame, 100.0));
        EXPECT_FALSE(velmorinSourceSetUnvoiced(e, s, frame));
        EXPECT_FALSE(velmorinSourceGetUnvoicedF0(e, s, frame, &v));
        EXPECT_FALSE(velmorinSourceSetUnvoicedF0(e, s, frame, 100.0));
        EXPECT_FALSE(velmorinSourceGetAperiodicity(e, s, frame, buffer, 4));
        EXPECT_FALSE(velmorinSourceSetAperiodicity(e, s, frame, buffer, 4));
        EXPECT_EQ(velmorinSourceGetAperiodicityPointer(e, s, frame), nullptr);
        EXPECT_FALSE(velmorinSourceGetF0Candidate(e, s, frame, 0, &v));
        EXPECT_FALSE(velmorinSourceSetF0Candidate(e, s, frame, 0, 100.0));
        EXPECT_EQ(velmorinSpecgramGetPointer(e, specgram.get(), frame), nullptr);
    }
    // The last frame is accepted with the same handles, so the refusals above come from the frame
    // number alone.
    EXPECT_TRUE(velmorinSourceGetF0(e, s, 7, &v));
    EXPECT_NE(velmorinSpecgramGetPointer(e, specgram.get(), 7), nullptr);
    EXPECT_FALSE(velmorinSourceGetF0(nullptr, s, 0, &v));
    EXPECT_FALSE(velmorinSourceGetF0(e, nullptr, 0, &v));
    EXPECT_FALSE(velmorinSourceGetF0(e, s, 0, nullptr));
    EXPECT_FALSE(velmorinSourceCreateF0(e, s, 0));
    EXPECT_EQ(velmorinSourceGetF0NumFrames(nullptr), -1);
}

// A refusal answers -1.0 with a warning and leaves the frame as it was.
TEST(FrameGrid, QuantisationSnapsToSamplesThenFrames)
{
    constexpr long untouched = 777;
    const double nan = std::nan("");
    // At 16000 Hz, 0.01234 s is 197.44 samples and snaps to 197. A shift of 0.33 ms is 5.28
    // samples, taken as 5; 197 / 5 gives frame 39, at 195 / 16000 = 0.0121875 s. A shift of 0.02
    // ms rounds to no sample at all and is refused. Slightly negative positions may still round to
    // frame 0: -0.0004 s is about -0.4 of a 1 ms frame, but -0.0006 s rounds to -1.
    const struct {
        double shift, position;
        long frame;
        double time;
    } rows[] = {{1.0, 0.01234, 12, 0.012},   {0.33, 0.01234, 39, 0.0121875}, {0.02, 0.01234, untouched, -1.0},
                {1.0, -0.0004, 0, 0.0},      {1.0, -1.0, untouched, -1.0},   {1.0, -0.0006, untouched, -1.0},
                {1.0, nan, untouched, -1.0}, {1.0, 1e300, untouched, -1.0},
                // The answer is arithmetic, whatever the memory: frames up to
                // the largest a long numbers (just below 2^63) are placed.
                {1.0, 3600.0, 3600000, 3600.0},   {1.0, 1e9, 1000000000000, 1e9},
                {1.0, 9e15, 9000000000000000000, 9e15}, {1.0, 1e16, untouched, -1.0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.shift << " ms, " << row.position << " s");
        VelmorinConfig config;
        _velmorinInitConfig(&config, 1001, 3003);
        config.samplingFrequency = 16000.0;
        config.frameShift = row.shift;
        Engine engine(_velmorinInitialize(&config));
        Source source = sourceFor(engine.get(), 3003);
        long frame = untouched;
        const DebugCapture printed(-1);
        EXPECT_DOUBLE_EQ(velmorinSourceQuantizePosition(engine.get(), source.get(), row.position, &frame), row.time);
        EXPECT_EQ(frame, row.frame);
        // Compares two truths: the warning must appear when the row expects a refusal, and must be
        // absent when it expects a frame.
        EXPECT_EQ(printed.text().find("velmorinSourceQuantizePosition: ") != std::string::npos, row.frame == untouched)
            << printed.text();
    }
    EXPECT_EQ(velmorinSourceQuantizePosition(nullptr, nullptr, 0.1, nullptr), -1.0);
    EXPECT_FALSE(velmorinSourceIsFixedFrameShift(nullptr));
}

TEST(SpecgramParts, CreatedRowsAreAsWideAsComputedOnes)
{
    Engine lx2 = plainEngine(2000);
    Specgram first = specgramFor(lx2.get(), 2000);
    ASSERT_TRUE(velmorinSpecgramCreate(lx2.get(), first.get(), 3));
    // 640 samples of a 40 ms frame need 1024.
    EXPECT_EQ(velmorinSpecgramGetFrequencyLength(first.get()), 513);
    EXPECT_EQ(velmorinSpecgramGetNumFrames(first.get()), 3);
    EXPECT_FALSE(velmorinSpecgramCreate(lx2.get(), first.get(), 0));
    // The analysis rounds the frame to whole samples: 512.5 samples need 1024.
    VelmorinConfig config;
    _velmorinInitConfig(&config, 1001, 2000);
    config.samplingFrequency = 16000.0;
    config.frameLength = 32.03125;
    // The specgram made before the reset is used again: its row width is worked out from the
    // engine's settings when the rows are created. Cutting 512.5 down to 512 would give 257 values
    // per row instead of 513.
    ASSERT_TRUE(_velmorinReset(lx2.get(), &config));
    ASSERT_TRUE(velmorinSpecgramCreate(lx2.get(), first.get(), 3));
    EXPECT_EQ(velmorinSpecgramGetFrequencyLength(first.get()), 513);

    Engine exp4 = plainEngine(3003);
    Specgram second = specgramFor(exp4.get(), 3003);
    ASSERT_TRUE(velmorinSpecgramCreate(exp4.get(), second.get(), 3));
    // The expected length is computed from the engine's defaults written out: a 40 ms frame, the
    // Blackman correction of 2.5, the FFTLength of 512 and 1004, the internal number of id 3003.
    // If one of those defaults changes, it has to change here too.
    const long fftl = tbGetKolvexFFTLength(40.0, 2.5, 16000.0, 512, 1004);
    EXPECT_EQ(velmorinSpecgramGetFrequencyLength(second.get()), fftl / 2 + 1);
    EXPECT_EQ(velmorinSpecgramGetNumFrames(nullptr), -1);
    EXPECT_EQ(velmorinSpecgramGetFrequencyLength(nullptr), -1);
}

} // namespace
