// The engine API on values it cannot use: every entry answers false or
// null, leaves what it was given unchanged, and never ends the process -
// configurations (layout, engine ids, values), counts of frames and
// candidates, frame shifts of less than a sample, conversion factors,
// plug-in names, values set frame by frame, audio files that cannot be
// read, and parameter files whose header or chunks hold values the engine
// cannot use.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api_test_util.h"
#include "tests/support/spectrogramValues.h"
#include "tests/support/vlf_test_util.h"
#include "velmorin/velmorinFileDefs.h"

using namespace apitest;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr long huge = 1L << 50;

struct ConfigCase {
    const char *what;
    std::function<void(VelmorinConfig &)> spoil;
};

const ConfigCase badConfigs[] = {
    {"layout 1000", [](VelmorinConfig &c) { c.versionId = 1000; }},
    {"layout 1002", [](VelmorinConfig &c) { c.versionId = 1002; }},
    {"engine 0", [](VelmorinConfig &c) { c.defaultEngineVersionId = 0; }},
    {"engine 1", [](VelmorinConfig &c) { c.defaultEngineVersionId = 1; }},
    {"engine 3004", [](VelmorinConfig &c) { c.defaultEngineVersionId = 3004; }},
    {"engine ULONG_MAX", [](VelmorinConfig &c) { c.defaultEngineVersionId = ULONG_MAX; }},
    {"rate 0", [](VelmorinConfig &c) { c.samplingFrequency = 0.0; }},
    {"rate NaN", [](VelmorinConfig &c) { c.samplingFrequency = nan; }},
    {"rate 2 MHz", [](VelmorinConfig &c) { c.samplingFrequency = 2e6; }},
    {"frame shift 0", [](VelmorinConfig &c) { c.frameShift = 0.0; }},
    {"frame shift -1", [](VelmorinConfig &c) { c.frameShift = -1.0; }},
    {"frame shift NaN", [](VelmorinConfig &c) { c.frameShift = nan; }},
    {"frame shift infinite", [](VelmorinConfig &c) { c.frameShift = inf; }},
    {"F0 frame shift 0", [](VelmorinConfig &c) { c.f0FrameShift = 0.0; }},
    {"F0 frame shift infinite", [](VelmorinConfig &c) { c.f0FrameShift = inf; }},
    {"frame length NaN", [](VelmorinConfig &c) { c.frameLength = nan; }},
    {"F0 floor above ceiling", [](VelmorinConfig &c) { c.f0Floor = c.f0Ceil + 1.0; }},
    {"F0 ceiling NaN", [](VelmorinConfig &c) { c.f0Ceil = nan; }},
    {"F0 floor 0", [](VelmorinConfig &c) { c.f0Floor = 0.0; }},
    {"FFT length 0", [](VelmorinConfig &c) { c.FFTLength = 0; }},
    {"FFT length 2^40", [](VelmorinConfig &c) { c.FFTLength = 1L << 40; }},
};

TEST(BadValues, EngineConfigurationsAreRefusedAndChangeNothing)
{
    for (const unsigned long engineId : {VZ_ENGINE_LX2_B, VZ_ENGINE_EXP4TEST}) {
        VelmorinConfig good = vowelConfig(engineId);
        Engine engine(_velmorinInitialize(&good));
        ASSERT_NE(engine, nullptr);
        for (const ConfigCase &c : badConfigs) {
            SCOPED_TRACE(std::string(c.what) + " on engine " + std::to_string(engineId));
            VelmorinConfig bad = good;
            c.spoil(bad);
            EXPECT_EQ(_velmorinInitialize(&bad), nullptr);
            EXPECT_FALSE(_velmorinReset(engine.get(), &bad));
            EXPECT_EQ(std::memcmp(&engine->config, &good, sizeof good), 0);
        }
    }
}

TEST(BadValues, RecordConfigurationsOfUnknownLayoutsOrEnginesAreRefused)
{
    VelmorinConfig config = vowelConfig(VZ_ENGINE_EXP4TEST);
    Engine engine(_velmorinInitialize(&config));
    for (const unsigned long id : {0UL, 1UL, 1009UL, 3004UL, ULONG_MAX}) {
        VelmorinSpecgramConfig specgram;
        VelmorinSourceConfigUnion source;
        EXPECT_FALSE(_velmorinSpecgramInitConfig(&specgram, VZ_CONFIG_VERSION_ID, id)) << id;
        EXPECT_FALSE(_velmorinSourceInitConfig(&source, VZ_CONFIG_VERSION_ID, id)) << id;
    }
    for (const unsigned long engineId : {VZ_ENGINE_LX2_B, VZ_ENGINE_GEN8X, VZ_ENGINE_EXP4TEST}) {
        SCOPED_TRACE(engineId);
        VelmorinSpecgramConfig specgram;
        VelmorinSourceConfigUnion source;
        ASSERT_TRUE(_velmorinSpecgramInitConfig(&specgram, VZ_CONFIG_VERSION_ID, engineId));
        ASSERT_TRUE(_velmorinSourceInitConfig(&source, VZ_CONFIG_VERSION_ID, engineId));
        VelmorinSynthConfig synth{};
        Synth made(_velmorinSynthInitialize(engine.get(), nullptr));
        ASSERT_NE(made, nullptr);
        synth = made->config;
        synth.engineVersionId = engineId;
        for (const auto &[versionId, engineVersionId] :
             {std::pair{1002UL, engineId}, std::pair{1000UL, engineId}, std::pair{1001UL, 3004UL}}) {
            VelmorinSpecgramConfig badSpecgram = specgram;
            badSpecgram.generic.versionId = versionId;
            badSpecgram.generic.engineVersionId = engineVersionId;
            VelmorinSourceConfigUnion badSource = source;
            badSource.generic.versionId = versionId;
            badSource.generic.engineVersionId = engineVersionId;
            VelmorinSynthConfig badSynth = synth;
            badSynth.versionId = versionId;
            badSynth.engineVersionId = engineVersionId;
            EXPECT_EQ(_velmorinSpecgramInitialize(engine.get(), &badSpecgram), nullptr) << versionId;
            EXPECT_EQ(_velmorinSourceInitialize(engine.get(), &badSource), nullptr) << versionId;
            EXPECT_EQ(_velmorinSynthInitialize(engine.get(), &badSynth), nullptr) << versionId;
        }
        // A reset that is refused keeps the record as it was.
        Specgram kept(_velmorinSpecgramInitialize(engine.get(), &specgram));
        ASSERT_NE(kept, nullptr);
        ASSERT_TRUE(velmorinSpecgramCreate(engine.get(), kept.get(), 4));
        VelmorinSpecgramConfig badSpecgram = specgram;
        badSpecgram.generic.engineVersionId = 3004;
        EXPECT_FALSE(_velmorinSpecgramReset(kept.get(), &badSpecgram));
        EXPECT_EQ(velmorinSpecgramGetNumFrames(kept.get()), 4);
        EXPECT_EQ(kept->config.generic.engineVersionId, engineId);
    }
}

TEST(BadValues, RecordConfigurationValuesAreRefused)
{
    VelmorinConfig config = vowelConfig(VZ_ENGINE_EXP4TEST);
    Engine engine(_velmorinInitialize(&config));
    VelmorinSpecgramConfig specgram;
    ASSERT_TRUE(_velmorinSpecgramInitConfig(&specgram, VZ_CONFIG_VERSION_ID, VZ_ENGINE_EXP4TEST));
    for (const double correction : {0.0, -1.0, nan, 1e9}) {
        VelmorinSpecgramConfig bad = specgram;
        bad.kolvex.correctionForBlackman = correction;
        EXPECT_EQ(_velmorinSpecgramInitialize(engine.get(), &bad), nullptr) << correction;
    }
    VelmorinSpecgramConfig firstGeneration;
    ASSERT_TRUE(_velmorinSpecgramInitConfig(&firstGeneration, VZ_CONFIG_VERSION_ID, VZ_ENGINE_LX2_B));
    firstGeneration.lx2.eta = nan;
    EXPECT_EQ(_velmorinSpecgramInitialize(engine.get(), &firstGeneration), nullptr);

    VelmorinSourceConfigUnion source;
    ASSERT_TRUE(_velmorinSourceInitConfig(&source, VZ_CONFIG_VERSION_ID, VZ_ENGINE_EXP4TEST));
    const std::vector<std::function<void(VelmorinSourceConfigKolvexGen9 &)>> spoilSource = {
        [](auto &k) { k.channelsPerOctave = 0; },
        [](auto &k) { k.channelsPerOctave = 1L << 40; },
        [](auto &k) { k.numberOfHarmonicsForExtraction = -3; },
        [](auto &k) { k.numberOfF0Candidates = 1L << 40; },
        [](auto &k) { k.vuvThreshold = nan; },
        [](auto &k) { k.aperiodicitySideMargin = 1L << 40; },
    };
    for (const auto &spoil : spoilSource) {
        VelmorinSourceConfigUnion bad = source;
        spoil(bad.kolvex);
        EXPECT_EQ(_velmorinSourceInitialize(engine.get(), &bad), nullptr);
    }

    Synth made(_velmorinSynthInitialize(engine.get(), nullptr));
    const std::vector<std::function<void(VelmorinSynthConfig &)>> spoilSynth = {
        [](auto &c) { c.defaultF0 = 0.0; },
        [](auto &c) { c.defaultF0 = 1e-9; },
        [](auto &c) { c.defaultF0 = nan; },
        [](auto &c) { c.groupDelayBandwidth = 0.0; },
        [](auto &c) { c.groupDelayStandardDeviation = inf; },
        [](auto &c) { c.cornerFrequency = -1.0; },
    };
    for (const auto &spoil : spoilSynth) {
        VelmorinSynthConfig bad = made->config;
        spoil(bad);
        EXPECT_EQ(_velmorinSynthInitialize(engine.get(), &bad), nullptr);
    }
}

// The spectrogram's window factor and Kevrani coefficient: a value the tool
// and GenerateVLF take, a record takes, made or reset with it; another is
// refused and the record kept as it was. The coefficient is judged only
// with Kevrani smoothing on; Gen8x takes its own in any case.
TEST(BadValues, SpectrogramValuesMeetTheRangesOfEveryRoad)
{
    VelmorinConfig config = vowelConfig(VZ_ENGINE_EXP4TEST);
    Engine engine(_velmorinInitialize(&config));
    for (const unsigned long engineId : {VZ_ENGINE_GEN8X, VZ_ENGINE_GEN9X, VZ_ENGINE_EXP4TEST}) {
        VelmorinSpecgramConfig defaults;
        ASSERT_TRUE(_velmorinSpecgramInitConfig(&defaults, VZ_CONFIG_VERSION_ID, engineId));
        Specgram kept(_velmorinSpecgramInitialize(engine.get(), &defaults));
        ASSERT_NE(kept, nullptr);
        for (const qvtest::SpectrogramValue &v : qvtest::spectrogramValues) {
            SCOPED_TRACE(std::string(v.setting.flag) + " " + v.text + (v.smoothing ? "" : " without smoothing") +
                         " on engine " + std::to_string(engineId));
            VelmorinSpecgramConfig c = defaults;
            VelmorinSpecgramConfigKolvex &k = c.kolvex;
            const bool coefficient = &v.setting == &qvtest::kevraniCoefficient;
            (coefficient ? k.kevraniSmoothingCoefficient : k.correctionForBlackman) = v.value();
            k.kevraniSmoothing = v.smoothing ? 1 : 0;
            const bool taken = v.taken || (coefficient && engineId == VZ_ENGINE_GEN8X);
            const VelmorinSpecgramConfigKolvex before = kept->config.kolvex;
            Specgram made(_velmorinSpecgramInitialize(engine.get(), &c));
            EXPECT_EQ(made != nullptr, taken);
            EXPECT_EQ(_velmorinSpecgramReset(kept.get(), &c) != 0, taken);
            const VelmorinSpecgramConfigKolvex &expected = taken && engineId != VZ_ENGINE_GEN8X ? k : before;
            EXPECT_EQ(kept->config.kolvex.correctionForBlackman, taken ? k.correctionForBlackman : before.correctionForBlackman);
            EXPECT_EQ(kept->config.kolvex.kevraniSmoothingCoefficient, expected.kevraniSmoothingCoefficient);
            EXPECT_EQ(kept->config.kolvex.kevraniSmoothing, expected.kevraniSmoothing);
        }
    }
    // Off, the smoothing keeps any finite coefficient, but no other value.
    VelmorinSpecgramConfig off;
    ASSERT_TRUE(_velmorinSpecgramInitConfig(&off, VZ_CONFIG_VERSION_ID, VZ_ENGINE_GEN9X));
    off.kolvex.kevraniSmoothingCoefficient = nan;
    EXPECT_EQ(_velmorinSpecgramInitialize(engine.get(), &off), nullptr);
}

class VowelRecords : public VowelEngine {
protected:
    void SetUp() override { make(VZ_ENGINE_EXP4TEST); }
};

// A frame shift below one sample would make more frames than samples: the
// computations refuse it before they start, and the engine keeps its samples.
TEST_F(VowelRecords, FrameShiftsBelowASampleAreRefused)
{
    long samples = 0;
    ASSERT_NE(velmorinGetAudioData(engine.get(), &samples), nullptr);
    std::vector<double> own(static_cast<size_t>(samples), 0.1);
    {
        std::lock_guard guard(engine->lock);
        engine->config.frameShift = engine->config.f0FrameShift = 1e-9;
    }
    EXPECT_FALSE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0));
    EXPECT_FALSE(velmorinSourceCompute(engine.get(), source.get(), own.data(), samples));
    EXPECT_EQ(velmorinSourceGetState(source.get()), VZ_STATE_INITIAL);
    long kept = 0;
    EXPECT_NE(velmorinGetAudioData(engine.get(), &kept), nullptr);
    EXPECT_EQ(kept, samples);
    ASSERT_TRUE(velmorinSourceCreateF0(engine.get(), source.get(), 10));
    EXPECT_FALSE(velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), nullptr, 0));
    EXPECT_EQ(velmorinSpecgramGetState(specgram.get()), VZ_STATE_INITIAL);
    Async async(velmorinAsyncInitialize(
        engine.get(), 0, [](VelmorinAsync, vzCallbackType, void *, void *) { return vzBool(1); }, nullptr));
    EXPECT_FALSE(velmorinSourceComputeF0Async(async.get(), source.get()));
    EXPECT_FALSE(velmorinSourceComputeAperiodicityAsync(async.get(), source.get()));
    EXPECT_FALSE(velmorinSpecgramComputeAsync(async.get(), source.get(), specgram.get()));
}

TEST_F(VowelRecords, CountsBeyondMemoryAreRefusedAndChangeNothing)
{
    ASSERT_TRUE(velmorinSourceCreate(engine.get(), source.get(), 7));
    ASSERT_TRUE(velmorinSpecgramCreate(engine.get(), specgram.get(), 5));
    for (const long count : {huge, LONG_MAX}) {
        EXPECT_FALSE(velmorinSourceCreate(engine.get(), source.get(), count));
        EXPECT_FALSE(velmorinSourceCreateF0(engine.get(), source.get(), count));
        EXPECT_FALSE(velmorinSourceCreateAperiodicity(engine.get(), source.get(), count));
        EXPECT_FALSE(velmorinSourceCreateF0Candidates(engine.get(), source.get(), count));
        EXPECT_FALSE(velmorinSpecgramCreate(engine.get(), specgram.get(), count));
    }
    EXPECT_EQ(velmorinSourceGetF0NumFrames(source.get()), 7);
    EXPECT_EQ(velmorinSourceGetAperiodicityNumFrames(source.get()), 7);
    EXPECT_EQ(velmorinSpecgramGetNumFrames(specgram.get()), 5);
    EXPECT_TRUE(velmorinSourceCreateF0Candidates(engine.get(), source.get(), 3));
}

TEST_F(VowelRecords, ConversionFactorsOutsideAHundredfoldAreRefused)
{
    analyse();
    Async async(velmorinAsyncInitialize(
        engine.get(), 0, [](VelmorinAsync, vzCallbackType, void *, void *) { return vzBool(1); }, nullptr));
    const struct {
        double pitch, frequency, time;
    } bad[] = {{nan, 1.0, 1.0},  {1.0, nan, 1.0}, {1.0, 1.0, nan},   {1.0, 1.0, 1e6},
               {1.0, 1.0, -1.0}, {0.0, 1.0, 1.0}, {1.0, 0.001, 1.0}, {inf, 1.0, 1.0}};
    for (const auto &f : bad) {
        SCOPED_TRACE(testing::Message() << f.pitch << " " << f.frequency << " " << f.time);
        const DebugCapture printed(-1);
        EXPECT_FALSE(velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), f.pitch, f.frequency,
                                          f.time));
        EXPECT_NE(printed.text().find("velmorinSynth: a conversion rate"), std::string::npos) << printed.text();
        EXPECT_FALSE(velmorinSynthComputeAsync(async.get(), source.get(), specgram.get(), synth.get(), f.pitch,
                                               f.frequency, f.time));
        EXPECT_EQ(velmorinSynthGetState(synth.get()), VZ_STATE_INITIAL);
    }
    EXPECT_TRUE(velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), 100.0, 0.01, 2.0));
    EXPECT_FALSE(velmorinNormalizeSynthWave(engine.get(), synth.get(), nan));
    EXPECT_FALSE(velmorinNormalizeSynthWave(engine.get(), synth.get(), 0.0));
    EXPECT_TRUE(velmorinNormalizeSynthWave(engine.get(), synth.get(), 0.5));
}

TEST_F(VowelRecords, ValuesSetFrameByFrameMustBeNumbers)
{
    analyse();
    const long frame = 10;
    double f0 = 0.0, uvf0 = 0.0, candidate = 0.0;
    ASSERT_TRUE(velmorinSourceGetF0(engine.get(), source.get(), frame, &f0));
    ASSERT_TRUE(velmorinSourceGetUnvoicedF0(engine.get(), source.get(), frame, &uvf0));
    ASSERT_TRUE(velmorinSourceCreateF0Candidates(engine.get(), source.get(), 2));
    for (const double value : {nan, inf, -inf, 1e300}) {
        EXPECT_FALSE(velmorinSourceSetF0(engine.get(), source.get(), frame, value)) << value;
        EXPECT_FALSE(velmorinSourceSetUnvoicedF0(engine.get(), source.get(), frame, value)) << value;
        EXPECT_FALSE(velmorinSourceSetF0Candidate(engine.get(), source.get(), frame, 0, value)) << value;
    }
    double now = -1.0;
    ASSERT_TRUE(velmorinSourceGetF0(engine.get(), source.get(), frame, &now));
    EXPECT_EQ(now, f0);
    ASSERT_TRUE(velmorinSourceGetUnvoicedF0(engine.get(), source.get(), frame, &now));
    EXPECT_EQ(now, uvf0);
    ASSERT_TRUE(velmorinSourceGetF0Candidate(engine.get(), source.get(), frame, 0, &candidate));
    EXPECT_EQ(candidate, 0.0);

    const long width = velmorinSourceGetAperiodicityFrequencyLength(source.get());
    ASSERT_GE(width, 2);
    std::vector<double> row(static_cast<size_t>(width)), spoiled(static_cast<size_t>(width), 0.5);
    ASSERT_TRUE(velmorinSourceGetAperiodicity(engine.get(), source.get(), frame, row.data(), width));
    spoiled.back() = nan;
    EXPECT_FALSE(velmorinSourceSetAperiodicity(engine.get(), source.get(), frame, spoiled.data(), width));
    std::vector<double> after(static_cast<size_t>(width));
    ASSERT_TRUE(velmorinSourceGetAperiodicity(engine.get(), source.get(), frame, after.data(), width));
    EXPECT_EQ(after, row);

    // Rows handed out by pointer may be written with anything: the
    // synthesis refuses what is not a number.
    for (double *cell : {velmorinSpecgramGetPointer(engine.get(), specgram.get(), frame),
                         velmorinSourceGetAperiodicityPointer(engine.get(), source.get(), frame)}) {
        ASSERT_NE(cell, nullptr);
        const double kept = *cell;
        *cell = nan;
        const DebugCapture printed(-1);
        EXPECT_FALSE(velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0));
        EXPECT_NE(printed.text().find("holds a value that is not a finite number"), std::string::npos)
            << printed.text();
        EXPECT_EQ(velmorinSynthGetState(synth.get()), VZ_STATE_INITIAL);
        *cell = kept;
    }

    long at = 0;
    EXPECT_EQ(velmorinSourceQuantizePosition(engine.get(), source.get(), nan, &at), -1.0);
    EXPECT_EQ(velmorinSourceQuantizePosition(engine.get(), source.get(), 1e300, &at), -1.0);
    EXPECT_EQ(velmorinSourceQuantizePosition(engine.get(), source.get(), 0.0101, &at), 0.01);
    EXPECT_EQ(at, 10);
}

TEST_F(VowelRecords, AnUnknownPlugInNameIsRefused)
{
    const std::string wav = path();
    long before = 0;
    ASSERT_NE(velmorinGetAudioData(engine.get(), &before), nullptr);
    for (const char *name : {"no_such_plugin", "output_wav"}) {
        EXPECT_FALSE(velmorinReadAudioFile(engine.get(), wav.c_str(), name)) << name;
        EXPECT_FALSE(velmorinIsSupportedAudioFile(wav.c_str(), name)) << name;
        long after = 0;
        EXPECT_NE(velmorinGetAudioData(engine.get(), &after), nullptr) << name;
        EXPECT_EQ(after, before) << name;
    }
    for (const char *name : {"input_wav", "", static_cast<const char *>(nullptr)}) {
        EXPECT_TRUE(velmorinReadAudioFile(engine.get(), wav.c_str(), name));
        EXPECT_TRUE(velmorinIsSupportedAudioFile(wav.c_str(), name));
    }
}

std::string printed;

// An audio file that cannot be read is refused with the reason the system
// gives, as the reader's line before the API's own.
TEST(UnreadableAudioFiles, AreRefusedWithTheSystemsReason)
{
    ScratchDir dir;
    VelmorinConfig config = vowelConfig(VZ_ENGINE_EXP4TEST);
    Engine engine(_velmorinInitialize(&config));
    std::filesystem::create_directory(dir / "folder.wav");
    ASSERT_EQ(symlink((dir / "gone.wav").c_str(), (dir / "link.wav").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
    std::ofstream(dir / "empty.wav").flush();
    std::ofstream(dir / "empty").flush();
    std::ofstream(dir / "text.txt") << "hello";
    const struct {
        std::string file;
        const char *plugin;
        const char *reason;
    } cases[] = {
        {dir / "nothere.wav", nullptr, "No such file or directory"},
        {dir / "link.wav", nullptr, "No such file or directory"},
        {dir / "folder.wav", nullptr, "Is a directory"},
        {dir.path(), "input_wav", "Is a directory"},
        // A FIFO is not waited on for a writer.
        {dir / "fifo.wav", nullptr, "not a regular file"},
        // Files no input plug-in claims, whatever their names say: the WAV
        // reader says why, as it does for the tool.
        {dir / "empty.wav", nullptr, "not a RIFF/WAVE file"},
        {dir / "empty", nullptr, "not a RIFF/WAVE file"},
        {dir / "text.txt", "", "not a RIFF/WAVE file"},
        {dir / "nothere", nullptr, "No such file or directory"},
    };
    for (const auto &c : cases) {
        printed.clear();
        qvSetPrintFunc([](const char *text) { printed += text; });
        EXPECT_FALSE(velmorinReadAudioFile(engine.get(), c.file.c_str(), c.plugin)) << c.file;
        qvSetPrintFunc(nullptr);
        EXPECT_EQ(printed, "input_wav: " + c.file + ": " + c.reason + "\nCannot read audio file: " + c.file + "\n");
    }
}

// A WAV file the reader opens at a rate the engines do not take is refused
// with the rate and the range, and leaves the engine without samples; a rate
// just above the highest is shown with the digits that tell it from it.
TEST(UnreadableAudioFiles, ARateOutsideTheRangeIsRefusedWithTheRate)
{
    ScratchDir dir;
    const struct {
        double rate;
        const char *shown;
    } cases[] = {{2e6, "2000000"}, {1000001.0, "1000001"}};
    for (const auto &c : cases) {
        const std::string fast = dir / (std::string(c.shown) + ".wav");
        writeWave(fast, vowel(0.1), c.rate);
        Engine engine = engineAt(VZ_ENGINE_EXP4TEST, vowelRate);
        printed.clear();
        qvSetPrintFunc([](const char *text) { printed += text; });
        EXPECT_FALSE(velmorinReadAudioFile(engine.get(), fast.c_str(), nullptr));
        qvSetPrintFunc(nullptr);
        EXPECT_EQ(printed, "Cannot read audio file: " + fast + ": its sampling frequency, " + c.shown +
                               " Hz, is outside 1 Hz to 1 MHz\n");
        long length = -1;
        velmorinGetAudioData(engine.get(), &length);
        EXPECT_EQ(length, 0);
    }
}

// ---- Parameter files ------------------------------------------------------------------

void writeHeaderOnly(const std::string &path, long rate)
{
    VelmorinFile *file = vlfOpen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(vlfWriteHeader(file, static_cast<double>(rate)));
    VectorPtr f0 = makeVector({100.0, 100.0});
    ASSERT_TRUE(vlfWriteF0Chunk(file, f0.get(), 1.0, 64, 1.0));
    ASSERT_TRUE(vlfClose(file));
}

TEST(BadValuesInFiles, AHeaderRateOutsideTheRangeIsRefused)
{
    ScratchDir dir;
    VelmorinConfig config = vowelConfig(VZ_ENGINE_EXP4TEST);
    Engine engine(_velmorinInitialize(&config));
    writeHeaderOnly(dir / "fast.vlf", 2000000);
    VelmorinFile *file = velmorinVlfOpen((dir / "fast.vlf").c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(velmorinVlfLoadHeader(file, engine.get()));
    EXPECT_EQ(velmorinGetSamplingFrequency(engine.get()), vowelRate);
    velmorinVlfClose(file);
}

// Chunks whose values the engine cannot use are refused, left pending, and
// change nothing; the loop's skip moves on to the next chunk, which loads.
TEST(BadValuesInFiles, ChunksTheEngineCannotUseStayPendingAndChangeNothing)
{
    ScratchDir dir;
    const std::string path = dir / "bad.vlf";
    {
        VelmorinFile *file = vlfOpen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(vlfWriteHeader(file, vowelRate));
        VectorPtr good = makeVector({100.0, 110.0, 0.0, 120.0}), notNumbers = makeVector({100.0, nan, 0.0, 120.0});
        const auto one = [](long, long) { return 1.0; };
        MatrixPtr spectrum = makeMatrix(4, 5, one), wide = makeMatrix(4, 5, one);
        ASSERT_TRUE(vlfWriteF0Chunk(file, notNumbers.get(), 1.0, 64, 1.0));
        ASSERT_TRUE(vlfWriteF0Chunk(file, good.get(), 5000.0, 64, 1.0));
        ASSERT_TRUE(vlfWriteF0Chunk(file, good.get(), 1.0, 64, 1.0));
        ASSERT_TRUE(dmWriteCustomChunk(file, "SPEC", 1.0, 1L << 24, 64, 1.0, wide.get()));
        ASSERT_TRUE(dmWriteCustomChunk(file, "SPEC", 1.0, 8, 64, 1.0, spectrum.get()));
        ASSERT_TRUE(vlfClose(file));
    }
    VelmorinConfig config = vowelConfig(VZ_ENGINE_EXP4TEST);
    Engine engine(_velmorinInitialize(&config));
    Source source = sourceFor(engine.get(), VZ_ENGINE_EXP4TEST);
    Specgram specgram = specgramFor(engine.get(), VZ_ENGINE_EXP4TEST);
    VelmorinFile *file = velmorinVlfOpen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(velmorinVlfLoadHeader(file, engine.get()));
    char id[5];
    long size = 0;
    std::vector<std::string> answers;
    while (velmorinVlfLoadChunkInfo(file, id, &size)) {
        const bool placed = std::string(id) == "F0  " ? velmorinVlfLoadF0(file, source.get())
                                                      : velmorinVlfLoadSpecgram(file, specgram.get());
        answers.push_back(std::string(id) + (placed ? " placed" : " refused"));
        if (!placed) {
            // Still the same chunk: a second try meets it again.
            char again[5];
            ASSERT_TRUE(velmorinVlfLoadChunkInfo(file, again, nullptr));
            EXPECT_STREQ(again, id);
            velmorinVlfSkipChunk(file, size);
        }
    }
    velmorinVlfClose(file);
    EXPECT_EQ(answers,
              (std::vector<std::string>{"F0   refused", "F0   refused", "F0   placed", "SPEC refused", "SPEC placed"}));
    EXPECT_EQ(velmorinSourceGetF0NumFrames(source.get()), 4);
    EXPECT_EQ(engine->config.f0FrameShift, 1.0);
    EXPECT_EQ(velmorinSpecgramGetNumFrames(specgram.get()), 4);
    EXPECT_EQ(engine->config.FFTLength, 8);
}

} // namespace
