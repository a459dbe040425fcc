// Samples the analysis cannot take (not finite numbers, or beyond 1e100),
// however they come in: read from an audio file or handed in as an array.
// They are taken as silence with one warning through the print function,
// and the rest of the wave is analysed as it would be without them. What
// the analysis makes is then finite, and the parameter file that the
// writing wrappers make of it is one that every reader takes; the wrappers
// refuse values that are not finite and leave no file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api_test_util.h"
#include "tests/support/spoiledSignals.h"

using namespace apitest;

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

size_t occurrences(const std::string &text, const std::string &part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) count++;
    return count;
}

// A 64-bit float WAV file: the one kind that holds every double.
void writeDoubleWave(const std::string &path, const std::vector<double> &x)
{
    qv::OwnedDVector v(xdvalloc(static_cast<long>(x.size())));
    std::copy(x.begin(), x.end(), v->data);
    ASSERT_EQ(dvwriteaudio(v.get(), path.c_str(), "output_wav", vowelRate, 64, 1, 1.0), v->length);
}

bool allFinite(const double *values, long count)
{
    return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
}

// A second of the vowel spoiled in [from, to) seconds by spoil(sample index).
struct Spoiled {
    const char *name;
    double from, to;
    std::function<double(long)> value;
    std::string warning; // the end of the warning line, after the count and file
    long count;          // the samples it counts
};

const std::string notFinite = " are not finite numbers; they are taken as silence\n";
const std::string beyond = " are beyond 1e+100 times full scale; they are taken as silence\n";

std::vector<Spoiled> spoilings()
{
    return {
        {"one NaN", 0.5, 0.5 + 1.0 / vowelRate, [](long) { return nan; }, notFinite, 1},
        {"all NaN", 0.0, 1.0, [](long) { return nan; }, notFinite, 16000},
        {"Inf", 0.0, 0.1, [](long i) { return i % 2 == 0 ? inf : -inf; }, notFinite, 1600},
        {"1e200 peaks", 0.0, 0.2, [](long i) { return i % 100 == 0 ? 1e200 : 0.1; }, beyond, 32},
        {"1e300 peaks", 0.0, 0.2, [](long i) { return i % 100 == 0 ? -1e300 : 0.1; }, beyond, 32},
    };
}

std::vector<double> spoiledVowel(const Spoiled &s)
{
    std::vector<double> x = vowel(1.0);
    const auto first = static_cast<long>(std::lround(s.from * vowelRate));
    const auto last = static_cast<long>(std::lround(s.to * vowelRate));
    for (long i = first; i < last; i++) x[static_cast<size_t>(i)] = s.value(i);
    return x;
}

// The voiced share of the F0 frames (1 ms apart) from `from` to the end,
// away from the spoiled part and the vowel's ends.
double voicedShareAfter(const std::vector<double> &f0, double from)
{
    const size_t first = static_cast<size_t>(from * 1000.0), last = f0.size() - 50;
    if (first >= last) return 0.0;
    long voiced = 0;
    for (size_t i = first; i < last; i++) voiced += f0[i] > 0.0 ? 1 : 0;
    return static_cast<double>(voiced) / static_cast<double>(last - first);
}

// The source and spectrogram of the engine hold only finite values, and
// the F0 is voiced in the part the spoiling left alone.
void expectSoundAnalysis(Velmorin engine, VelmorinSource source, VelmorinSpecgram specgram, const Spoiled &s)
{
    const std::vector<double> f0 = f0Of(engine, source);
    ASSERT_GT(f0.size(), 900u);
    EXPECT_TRUE(allFinite(f0.data(), static_cast<long>(f0.size())));
    for (long i = 0; i < velmorinSourceGetAperiodicityNumFrames(source); i++) {
        ASSERT_TRUE(allFinite(velmorinSourceGetAperiodicityPointer(engine, source, i),
                              velmorinSourceGetAperiodicityFrequencyLength(source)))
            << "aperiodicity frame " << i;
    }
    ASSERT_GT(velmorinSpecgramGetNumFrames(specgram), 0);
    for (long i = 0; i < velmorinSpecgramGetNumFrames(specgram); i++) {
        ASSERT_TRUE(
            allFinite(velmorinSpecgramGetPointer(engine, specgram, i), velmorinSpecgramGetFrequencyLength(specgram)))
            << "spectrogram frame " << i;
    }
    if (s.to >= 1.0) {
        EXPECT_EQ(voicedShareAfter(f0, 0.05), 0.0);
        return;
    }
    // One sample's silence in the middle leaves the whole vowel voiced.
    const double normalFrom = s.to - s.from < 0.01 ? 0.05 : s.to + 0.05;
    EXPECT_GT(voicedShareAfter(f0, normalFrom), 0.9);
    EXPECT_NEAR(medianVoicedF0(f0), vowelF0, 3.0);
}

class UnusableSamplesInAFile : public testing::TestWithParam<unsigned long> {};

TEST_P(UnusableSamplesInAFile, AreSilencedWithOneWarning)
{
    const unsigned long engineId = GetParam();
    ScratchDir dir;
    for (const Spoiled &s : spoilings()) {
        // The first generation's engines are slow: one case each.
        if (!velmorin::api::secondGeneration(engineId) && std::string(s.name) != "one NaN") continue;
        SCOPED_TRACE(s.name);
        const std::string wav = dir / "spoiled.wav";
        writeDoubleWave(wav, spoiledVowel(s));
        const PrintedText printed;
        Engine engine = engineWith(engineId, wav);
        Source source = sourceFor(engine.get(), engineId);
        Specgram specgram = specgramFor(engine.get(), engineId);
        ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0)) << printed.get();
        ASSERT_TRUE(velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), nullptr, 0)) << printed.get();
        const std::string warning = "velmorin: " + std::to_string(s.count) + " samples of " + wav + s.warning;
        // Nothing else, unless all is silence, which the F0 analysis finds
        // without segments.
        if (s.to < 1.0) {
            EXPECT_EQ(printed.get(), warning);
        } else {
            EXPECT_EQ(occurrences(printed.get(), warning), 1u) << printed.get();
        }
        expectSoundAnalysis(engine.get(), source.get(), specgram.get(), s);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, UnusableSamplesInAFile,
                         testing::Values(VZ_ENGINE_LX1_R, VZ_ENGINE_LX2_B, VZ_ENGINE_EXP4TEST));

// An array handed to a computation is judged as a file is, through a copy:
// the caller's array stays as it was.
TEST(UnusableSamplesInAnArray, AreSilencedInACopyWithOneWarning)
{
    for (const Spoiled &s : spoilings()) {
        SCOPED_TRACE(s.name);
        const std::vector<double> given = spoiledVowel(s);
        std::vector<double> wave = given, again = given;
        const PrintedText printed;
        Engine engine = engineAt(VZ_ENGINE_EXP4TEST, vowelRate);
        Source source = sourceFor(engine.get(), VZ_ENGINE_EXP4TEST);
        Specgram specgram = specgramFor(engine.get(), VZ_ENGINE_EXP4TEST);
        ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), wave.data(), static_cast<long>(wave.size())));
        ASSERT_TRUE(velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), again.data(),
                                            static_cast<long>(again.size())));
        const std::string warning = "velmorin: " + std::to_string(s.count) + " samples of the wave given" + s.warning;
        EXPECT_EQ(occurrences(printed.get(), warning), 2u) << printed.get();
        for (size_t i = 0; i < given.size(); i++) {
            ASSERT_TRUE(std::memcmp(&wave[i], &given[i], sizeof(double)) == 0) << "sample " << i << " changed";
            ASSERT_TRUE(std::memcmp(&again[i], &given[i], sizeof(double)) == 0) << "sample " << i << " changed";
        }
        expectSoundAnalysis(engine.get(), source.get(), specgram.get(), s);
    }
}

// Clicks in a file read through the engine API are set aside, with one
// warning for the file: the vowel around them keeps its voicing and F0,
// which five clicks took whole when they set the working level. An array
// handed to each computation is judged at each, as a file is once.
TEST(OutliersInAFile, AreSetAsideWithOneWarning)
{
    ScratchDir dir;
    std::vector<double> x = vowel(1.0);
    for (const long at : {1000L, 3800L, 6600L, 9400L, 12200L}) x[static_cast<size_t>(at)] = 1e10;
    const std::string wav = dir / "clicks.wav";
    writeDoubleWave(wav, x);
    const std::string warning = "velmorin: 5 samples lie up to 214 dB above the signal's level, from 0.062 s to "
                                "0.762 s (samples 1000 to 12200); they are set aside, bridged from their neighbours\n";
    for (const bool array : {false, true}) {
        SCOPED_TRACE(array ? "an array" : "a file");
        const PrintedText printed;
        Engine engine = array ? engineAt(VZ_ENGINE_EXP4TEST, vowelRate) : engineWith(VZ_ENGINE_EXP4TEST, wav);
        Source source = sourceFor(engine.get(), VZ_ENGINE_EXP4TEST);
        Specgram specgram = specgramFor(engine.get(), VZ_ENGINE_EXP4TEST);
        std::vector<double> wave = x;
        double *given = array ? wave.data() : nullptr;
        const long length = array ? static_cast<long>(wave.size()) : 0;
        ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), given, length)) << printed.get();
        ASSERT_TRUE(velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), given, length))
            << printed.get();
        EXPECT_EQ(printed.get(), array ? warning + warning : warning);
        const std::vector<double> f0 = f0Of(engine.get(), source.get());
        EXPECT_GT(voicedShareAfter(f0, 0.05), 0.9);
        EXPECT_NEAR(medianVoicedF0(f0), vowelF0, 3.0);
    }
}

// The samples of a WAV file at full scale 1.
std::vector<double> samplesOf(const std::string &path)
{
    double rate = 0.0;
    long bits = 0, channels = 0;
    qv::OwnedDVector x(xdvreadaudio(path.c_str(), "input_wav", &rate, &bits, &channels, 1.0));
    return x != nullptr ? std::vector<double>(x->data, x->data + x->length) : std::vector<double>{};
}

// Inputs of any length from one sample on, read from an audio file or
// handed in as an array, are analysed and synthesised by every engine: a
// frame every millisecond (one at least), a voice found from some 40 ms
// on, and below that one warning that the input is too short to find a
// pitch. A file without samples is refused.
TEST(ShortInputs, AreAnalysedAndSynthesisedByEveryEngine)
{
    ScratchDir dir;
    const std::vector<double> voice = vowel(0.1);
    const std::string wav = dir / "short.wav", out = dir / "out.wav";
    {
        writeWave(wav, {});
        Engine engine = engineAt(VZ_ENGINE_EXP4TEST, vowelRate);
        const PrintedText printed;
        EXPECT_EQ(velmorinReadAudioFile(engine.get(), wav.c_str(), nullptr), 0);
        EXPECT_EQ(printed.get(), "Cannot read audio file: " + wav + ": it holds no samples\n");
    }
    // Voiced: whether a voice is found (-1: by some engines, 40 ms being
    // too short for the first generation's on this vowel).
    const struct {
        long samples;
        long frames;
        int voiced;
    } lengths[] = {{1, 1, 0}, {320, 20, 0}, {640, 40, -1}, {800, 50, 1}, {960, 60, 1}};
    const unsigned long engines[] = {VZ_ENGINE_EXP4TEST, VZ_ENGINE_LX2_B, VZ_ENGINE_LX1_R, VZ_ENGINE_GEN8X,
                                     VZ_ENGINE_GEN9X};
    for (const auto &length : lengths) {
        const std::vector<double> given(voice.begin(), voice.begin() + length.samples);
        writeWave(wav, given);
        char ms[32];
        std::snprintf(ms, sizeof ms, "%g", static_cast<double>(length.samples) / 16.0);
        const std::string tooShort = "velmorin F0: the input (" + std::string(ms) +
                                     " ms) is too short to find a pitch, which takes some 45 ms of voice; its "
                                     "frames are unvoiced\n";
        for (const unsigned long id : engines) {
            SCOPED_TRACE(std::to_string(id) + " on " + std::to_string(length.samples) + " samples");
            Engine engine = engineAt(id, vowelRate);
            Source source = sourceFor(engine.get(), id);
            Specgram specgram = specgramFor(engine.get(), id);
            Synth synth(_velmorinSynthInitialize(engine.get(), nullptr));
            const PrintedText printed;
            ASSERT_TRUE(velmorinReadAudioFile(engine.get(), wav.c_str(), nullptr)) << printed.get();
            ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0)) << printed.get();
            ASSERT_TRUE(velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), nullptr, 0))
                << printed.get();
            ASSERT_TRUE(velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0))
                << printed.get();
            const std::vector<double> f0 = f0Of(engine.get(), source.get());
            ASSERT_EQ(static_cast<long>(f0.size()), length.frames);
            EXPECT_EQ(velmorinSpecgramGetNumFrames(specgram.get()), length.frames);
            if (length.voiced >= 0) {
                EXPECT_EQ(voicedFrames(f0) > 0, length.voiced == 1);
            }
            if (voicedFrames(f0) > 0) {
                // Engine 8's threshold, a share of a pulse train's score,
                // leaves a voice of 50 ms little more than its middle.
                EXPECT_GE(voicedFrames(f0), length.frames / 10);
                EXPECT_NEAR(medianVoicedF0(f0), vowelF0, 3.0);
                EXPECT_EQ(printed.get(), "");
            } else {
                EXPECT_EQ(printed.get(), tooShort);
            }
            ASSERT_TRUE(velmorinWriteSynthAudioFile(engine.get(), synth.get(), out.c_str(), nullptr, 16));
            EXPECT_EQ(static_cast<long>(samplesOf(out).size()), (length.frames - 1) * 16 + 1);
            // The file's samples handed in as an array, to an engine as new
            // with a source of the engine's own configuration.
            Engine arrayEngine = engineAt(id, vowelRate);
            Source fromArray(_velmorinSourceInitialize(arrayEngine.get(), nullptr));
            std::vector<double> read = samplesOf(wav);
            ASSERT_TRUE(velmorinSourceCompute(arrayEngine.get(), fromArray.get(), read.data(), length.samples));
            EXPECT_EQ(f0Of(arrayEngine.get(), fromArray.get()), f0);
        }
    }
}

// An engine without samples (none read, or handed over to the array a
// computation took) has nothing to analyse: each computation that reads
// them answers false with the reason, through the print function, on every
// engine.
TEST(ShortInputs, AnEngineWithoutSamplesIsRefusedWithTheReason)
{
    const std::string noSamples = "velmorin: the wave to analyse holds no samples\n";
    const unsigned long engines[] = {VZ_ENGINE_EXP4TEST, VZ_ENGINE_LX2_B, VZ_ENGINE_LX1_R, VZ_ENGINE_GEN8X,
                                     VZ_ENGINE_GEN9X};
    for (const unsigned long id : engines) {
        SCOPED_TRACE(id);
        Engine engine = engineAt(id, vowelRate);
        Source source = sourceFor(engine.get(), id);
        Specgram specgram = specgramFor(engine.get(), id);
        {
            const PrintedText printed;
            EXPECT_FALSE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0));
            EXPECT_EQ(printed.get(), noSamples);
        }
        std::vector<double> voice = vowel(0.1);
        ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), voice.data(), static_cast<long>(voice.size())));
        const std::function<vzBool()> computations[] = {
            [&] { return velmorinSourceCompute(engine.get(), source.get(), nullptr, 0); },
            [&] { return velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), nullptr, 0); },
        };
        for (const auto &compute : computations) {
            const PrintedText printed;
            EXPECT_FALSE(compute());
            EXPECT_EQ(printed.get(), noSamples);
        }
    }
}

// Noise and dither hold no voice for the engines that track (the run
// threshold of their tracking came from the input's own statistics, which
// noise pulls down), and no engine reports a voiced frame outside its F0
// floor and ceiling: a word ending in silence had its last frames voiced
// at some 800 Hz under the ceiling of 650 Hz (engine 3000, its own 300 Hz,
// at some 500 Hz).
TEST(Voicing, NoiseHoldsNoVoiceAndNoFrameLiesOutsideTheRange)
{
    const std::vector<double> noise = qvtest::steadyNoise(1.0, 0.1), dither = qvtest::dither(1.0);
    std::vector<double> word = qvtest::speechLike(0.3).samples;
    word.resize(word.size() + 800, 0.0);
    // (Exp2Test finds the F0 and refines the voicing as Exp4Test does.)
    for (const unsigned long id : {VZ_ENGINE_GEN9X, VZ_ENGINE_EXP4TEST}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(voicedFrames(analysedF0Track(id, noise, vowelRate)), 0);
        EXPECT_EQ(voicedFrames(analysedF0Track(id, dither, vowelRate)), 0);
    }
    for (const unsigned long id : {VZ_ENGINE_GEN8X, VZ_ENGINE_GEN9X, VZ_ENGINE_EXP4TEST}) {
        SCOPED_TRACE(id);
        VelmorinConfig config;
        _velmorinInitConfig(&config, VZ_CONFIG_VERSION_ID, id);
        const std::vector<double> f0 = analysedF0Track(id, word, vowelRate);
        EXPECT_GE(voicedFrames(f0), 150);
        EXPECT_TRUE(std::all_of(f0.begin(), f0.end(),
                                [&](double v) { return v <= 0.0 || (v >= config.f0Floor && v <= config.f0Ceil); }));
    }
}

std::vector<std::string> filesIn(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    return names;
}

// A value that is not finite, written into a row that the API handed out,
// never reaches a parameter file: the chunk's writer answers false, the
// close too, and nothing is left, neither the file nor a temporary.
TEST(ParameterFileWriting, RefusesValuesThatAreNotFinite)
{
    struct Case {
        const char *name;
        std::function<void(Velmorin, VelmorinSource, VelmorinSpecgram)> spoil;
        bool aperiodicity;
    };
    const std::vector<Case> cases = {
        {"spectrogram NaN",
         [](Velmorin e, VelmorinSource, VelmorinSpecgram sp) { velmorinSpecgramGetPointer(e, sp, 3)[7] = nan; }, false},
        {"spectrogram Inf",
         [](Velmorin e, VelmorinSource, VelmorinSpecgram sp) { velmorinSpecgramGetPointer(e, sp, 0)[0] = inf; }, false},
        {"aperiodicity NaN",
         [](Velmorin e, VelmorinSource so, VelmorinSpecgram) {
             velmorinSourceGetAperiodicityPointer(e, so, 5)[1] = nan;
         },
         true},
        {"aperiodicity -Inf",
         [](Velmorin e, VelmorinSource so, VelmorinSpecgram) {
             velmorinSourceGetAperiodicityPointer(e, so, 0)[0] = -inf;
         },
         true},
    };
    ScratchDir dir;
    const std::string wav = dir / "vowel.wav";
    writeWave(wav, vowel(0.3));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine = engineWith(VZ_ENGINE_EXP4TEST, wav);
        Source source = sourceFor(engine.get(), VZ_ENGINE_EXP4TEST);
        Specgram specgram = specgramFor(engine.get(), VZ_ENGINE_EXP4TEST);
        ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0));
        ASSERT_TRUE(velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), nullptr, 0));
        c.spoil(engine.get(), source.get(), specgram.get());
        const std::string folder = dir / "out", out = folder + "/spoiled.vlf";
        std::filesystem::create_directories(folder);
        const PrintedText printed;
        VelmorinFile *file = velmorinVlfOpen(out.c_str(), "w");
        ASSERT_NE(file, nullptr);
        const std::string apId = velmorinSourceGetAperiodicityFrequencyLength(source.get()) == 2 ? "APSG" : "AP  ";
        const std::string refused = c.aperiodicity ? apId : "SPEC";
        EXPECT_TRUE(velmorinVlfSetChunkList(file, ("F0  " + apId + "SPEC").c_str()));
        EXPECT_TRUE(velmorinVlfWriteHeader(file, engine.get()));
        EXPECT_TRUE(velmorinVlfWriteF0Chunk(file, source.get()));
        const bool ap = velmorinVlfWriteAperiodicityChunk(file, source.get());
        const bool spec = velmorinVlfWriteSpecgramChunk(file, specgram.get());
        EXPECT_NE(ap, c.aperiodicity);
        EXPECT_NE(spec, !c.aperiodicity);
        EXPECT_FALSE(velmorinVlfClose(file));
        EXPECT_TRUE(filesIn(folder).empty()) << testing::PrintToString(filesIn(folder));
        EXPECT_EQ(occurrences(printed.get(), "velmorinVlf: chunk \"" + refused +
                                                 "\" holds a value that is not a finite number; the file is not "
                                                 "written\n"),
                  1u)
            << printed.get();
    }
}

// A computation whose result is not finite fails with the reason, as any
// failed one does: here a spectrogram of finite values so large that the
// synthesis overflows them.
TEST(ResultsThatAreNotFinite, FailTheComputation)
{
    ScratchDir dir;
    const std::string wav = dir / "vowel.wav";
    writeWave(wav, vowel(0.3));
    Engine engine = engineWith(VZ_ENGINE_EXP4TEST, wav);
    Source source = sourceFor(engine.get(), VZ_ENGINE_EXP4TEST);
    Specgram specgram = specgramFor(engine.get(), VZ_ENGINE_EXP4TEST);
    Synth synth(_velmorinSynthInitialize(engine.get(), nullptr));
    ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0));
    ASSERT_TRUE(velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), nullptr, 0));
    for (long i = 0; i < velmorinSpecgramGetNumFrames(specgram.get()); i++) {
        double *row = velmorinSpecgramGetPointer(engine.get(), specgram.get(), i);
        std::fill_n(row, velmorinSpecgramGetFrequencyLength(specgram.get()), 1e300);
    }
    const PrintedText printed;
    EXPECT_FALSE(velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0));
    EXPECT_EQ(printed.get(), "velmorin: the synthesised wave holds a value that is not a finite number\n"
                             "velmorin synthesis failed\n");
    EXPECT_EQ(synth->wave, nullptr);
    EXPECT_EQ(velmorinSynthGetState(synth.get()), VZ_STATE_SYNTH_COMPUTED);
}

// An FFT length beyond a second at the samples' rate only pads every frame
// with zeros while the time and memory grow with it (one of 2^20 points
// took minutes and gigabytes on 0.3 s at 16 kHz): every computation that
// takes it from the configuration refuses it at once, with the reason.
TEST(FFTLengthAtTheRate, IsBoundedBySecondOfSamples)
{
    ScratchDir dir;
    const std::string wav = dir / "vowel.wav";
    writeWave(wav, vowel(0.3));
    const std::string refusal =
        "velmorin: FFT length 1048576 is longer than a second at 16000 Hz; at this rate it is at most 16384\n";
    for (const unsigned long engineId : {VZ_ENGINE_LX1_R, VZ_ENGINE_LX2_B, VZ_ENGINE_EXP4TEST}) {
        SCOPED_TRACE(engineId);
        VelmorinConfig config;
        _velmorinInitConfig(&config, VZ_CONFIG_VERSION_ID, engineId);
        config.FFTLength = 1L << 20;
        Engine engine(_velmorinInitialize(&config));
        ASSERT_NE(engine, nullptr);
        ASSERT_TRUE(velmorinReadAudioFile(engine.get(), wav.c_str(), nullptr));
        Source source = sourceFor(engine.get(), engineId);
        const PrintedText printed;
        EXPECT_FALSE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0));
        EXPECT_EQ(printed.get(), refusal);
        EXPECT_EQ(velmorinSourceGetF0NumFrames(source.get()), -1);

        // The bound is the rate's: a second at 16 kHz is 16384 points.
        const velmorin::api::EngineView view = velmorin::api::viewOf(engine.get());
        Specgram specgram = specgramFor(engine.get(), engineId);
        for (const long length : {16384L, 32768L}) {
            velmorin::api::EngineView at = view;
            at.config.FFTLength = length;
            const bool fits = length <= 16384;
            EXPECT_EQ(velmorin::api::fitsF0(at, engineId), fits) << length;
            EXPECT_EQ(velmorin::api::fitsAperiodicity(at, 300), fits) << length;
            // The second generation's spectrogram takes its length from its
            // window alone.
            EXPECT_EQ(velmorin::api::fitsSpecgram(at, specgram.get()),
                      fits || velmorin::api::secondGeneration(engineId))
                << length;
        }
    }
}

} // namespace
