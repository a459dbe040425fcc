// The synthesis's parts and its written file: parts that cover different
// times, a spectrogram off the engine's frame shift (also after a reset)
// and missing parts are refused with a warning and change nothing; parts of
// the same samples a frame apart are taken, and so are an F0 track and an
// aperiodicity on a frame shift of their own, read on the spectrogram's
// frames; the written file has exactly the bits asked for, other bits are
// refused, and samples clipped in writing are counted in a warning.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "api_test_util.h"
#include "tests/support/vlf_test_util.h"

using namespace apitest;

namespace {

vzBool ignoreJob(VelmorinAsync, vzCallbackType, void *, void *)
{
    return 1;
}

// The table's cases below set the records up through it.
class SynthesisParts : public VowelEngine {
public:
    // A reset of the engine to another frame shift; the vowel read again.
    void resetTo(double shift)
    {
        VelmorinConfig config = vowelConfig(VZ_ENGINE_EXP4TEST, shift);
        ASSERT_TRUE(_velmorinReset(engine.get(), &config));
        ASSERT_TRUE(velmorinReadAudioFile(engine.get(), path().c_str(), nullptr));
    }

    // An F0 track of `frames` frames of 5 ms loaded from a file in place of
    // the analysis's F0 information, and an aperiodicity beside it.
    void loadF0Every5Ms(long frames)
    {
        const std::string path = scratch("f0.vlf");
        {
            FilePtr file(vlfOpen(path.c_str(), "w"));
            ASSERT_TRUE(vlfWriteHeader(file.get(), vowelRate));
            ASSERT_TRUE(dvWriteCustomChunk(file.get(), "F0  ", 5.0, 1, 64, 1.0, makeVector(Values(frames, 120.0)).get()));
        }
        VelmorinFile *file = velmorinVlfOpen(path.c_str(), "r");
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(velmorinVlfLoadHeader(file, engine.get()));
        EXPECT_TRUE(velmorinSourceClear(source.get()));
        EXPECT_TRUE(velmorinVlfLoadF0(file, source.get()));
        EXPECT_TRUE(velmorinVlfClose(file));
        ASSERT_TRUE(velmorinSourceCreateAperiodicity(engine.get(), source.get(), frames));
    }
};

struct PartsCase {
    const char *name;
    std::function<void(SynthesisParts &)> make;
    const char *warning; // what the refusal says; null: the parts are taken
};

const PartsCase partsCases[] = {
    {"10 F0 frames against 100000 spectrogram frames",
     [](SynthesisParts &t) {
         ASSERT_TRUE(velmorinSourceCreate(t.engine.get(), t.source.get(), 10));
         ASSERT_TRUE(velmorinSpecgramCreate(t.engine.get(), t.specgram.get(), 100000));
     },
     "the F0 (10 frames of 1 ms) and the spectrogram (100000 frames of 1 ms) do not cover the same time"},
    {"an aperiodicity of other frames",
     [](SynthesisParts &t) {
         t.analyse();
         ASSERT_TRUE(velmorinSourceCreateAperiodicity(t.engine.get(), t.source.get(), 100));
     },
     "the aperiodicity (100 frames of 1 ms) and the F0 (300 frames of 1 ms) do not cover the same time"},
    // The F0 and aperiodicity of 1 ms are read on the spectrogram's frames.
    {"a reset to 7.3 ms and the spectrogram computed again",
     [](SynthesisParts &t) {
         t.analyse();
         t.resetTo(7.3);
         ASSERT_TRUE(velmorinSpecgramCompute(t.engine.get(), t.source.get(), t.specgram.get(), nullptr, 0));
     },
     nullptr},
    {"a reset to 7.3 ms and nothing computed again",
     [](SynthesisParts &t) {
         t.analyse();
         t.resetTo(7.3);
     },
     "the spectrogram was made at a frame shift of 1 ms, not the engine's 7.3 ms"},
    {"a spectrogram made after a reset to 5 ms",
     [](SynthesisParts &t) {
         ASSERT_TRUE(velmorinSourceCreate(t.engine.get(), t.source.get(), 60));
         t.resetTo(5.0);
         ASSERT_TRUE(velmorinSpecgramCreate(t.engine.get(), t.specgram.get(), 60));
     },
     "the F0 (60 frames of 1 ms) and the spectrogram (60 frames of 5 ms) do not cover the same time"},
    {"an F0 loaded from a file at 5 ms beside a spectrogram at 1 ms",
     [](SynthesisParts &t) {
         t.analyse();
         t.loadF0Every5Ms(60);
     },
     nullptr},
    {"an F0 loaded from a file at 5 ms covering half the spectrogram's time",
     [](SynthesisParts &t) {
         t.analyse();
         t.loadF0Every5Ms(30);
     },
     "the F0 (30 frames of 5 ms) and the spectrogram (300 frames of 1 ms) do not cover the same time"},
    // Every engine's synthesis reads all three parts: a missing one is named.
    {"parts without an aperiodicity",
     [](SynthesisParts &t) {
         ASSERT_TRUE(velmorinSourceCreateF0(t.engine.get(), t.source.get(), 60));
         ASSERT_TRUE(velmorinSpecgramCreate(t.engine.get(), t.specgram.get(), 60));
     },
     "velmorinSynth: the source has no aperiodicity"},
    {"parts without an F0",
     [](SynthesisParts &t) { ASSERT_TRUE(velmorinSpecgramCreate(t.engine.get(), t.specgram.get(), 60)); },
     "velmorinSynth: the source has no F0"},
    {"parts without a spectrogram",
     [](SynthesisParts &t) { ASSERT_TRUE(velmorinSourceCreate(t.engine.get(), t.source.get(), 60)); },
     "velmorinSynth: the spectrogram record holds no spectrogram"},
    {"parts of the same samples", [](SynthesisParts &t) { t.analyse(); }, nullptr},
    // The F0 tracks are taken as every F0 file is: at most half the
    // engine's rate, as the tool's synthesis takes them.
    {"an F0 of half the rate",
     [](SynthesisParts &t) {
         t.analyse();
         ASSERT_TRUE(velmorinSourceSetF0(t.engine.get(), t.source.get(), 10, vowelRate / 2.0));
     },
     nullptr},
    {"an F0 above half the rate",
     [](SynthesisParts &t) {
         t.analyse();
         ASSERT_TRUE(velmorinSourceSetF0(t.engine.get(), t.source.get(), 10, vowelRate / 2.0 + 0.5));
     },
     "velmorinSynth: the source's F0 track holds an F0 above 8000 Hz, half the sampling frequency (frame 10: "
     "8000.5)"},
    {"an unvoiced F0 above half the rate",
     [](SynthesisParts &t) {
         t.analyse();
         ASSERT_TRUE(velmorinSourceSetUnvoicedF0(t.engine.get(), t.source.get(), 20, 9000.0));
     },
     "velmorinSynth: the source's unvoiced F0 track holds an F0 above 8000 Hz, half the sampling frequency (frame "
     "20: 9000)"},
    {"a spectrogram one frame shorter than the F0",
     [](SynthesisParts &t) {
         t.analyse();
         ASSERT_TRUE(velmorinSpecgramCreate(t.engine.get(), t.specgram.get(), 299));
         for (long i = 0; i < 299; i++) {
             double *row = velmorinSpecgramGetPointer(t.engine.get(), t.specgram.get(), i);
             for (long k = 0; k < velmorinSpecgramGetFrequencyLength(t.specgram.get()); k++) row[k] = 1e-4;
         }
     },
     nullptr},
};

TEST_F(SynthesisParts, PartsThatDisagreeAreRefusedAndChangeNothing)
{
    for (const PartsCase &c : partsCases) {
        SCOPED_TRACE(c.name);
        make(VZ_ENGINE_EXP4TEST, 1.0);
        c.make(*this);
        const long f0Frames = velmorinSourceGetF0NumFrames(source.get());
        const long rows = velmorinSpecgramGetNumFrames(specgram.get());
        Async async(velmorinAsyncInitialize(engine.get(), 0, ignoreJob, nullptr));
        const DebugCapture printed(-1);
        const vzBool started =
            velmorinSynthComputeAsync(async.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0);
        async.reset();
        const vzBool computed =
            velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0);
        if (c.warning == nullptr) {
            EXPECT_TRUE(started);
            EXPECT_TRUE(computed) << printed.text();
            EXPECT_NE(synth->wave, nullptr);
            continue;
        }
        EXPECT_FALSE(started);
        EXPECT_FALSE(computed);
        EXPECT_NE(printed.text().find(c.warning), std::string::npos) << printed.text();
        EXPECT_EQ(velmorinSynthGetState(synth.get()), VZ_STATE_INITIAL);
        EXPECT_EQ(synth->wave, nullptr);
        EXPECT_EQ(velmorinSourceGetF0NumFrames(source.get()), f0Frames);
        EXPECT_EQ(velmorinSpecgramGetNumFrames(specgram.get()), rows);
    }
}

// At 2.3 ms the first generation's spectrogram has a frame fewer than its
// F0: the same samples, taken as they are.
TEST_F(SynthesisParts, TheFirstGenerationsFrameFewerIsTaken)
{
    make(VZ_ENGINE_LX2_B, 2.3);
    analyse();
    ASSERT_EQ(velmorinSpecgramGetNumFrames(specgram.get()) + 1, velmorinSourceGetF0NumFrames(source.get()));
    EXPECT_TRUE(velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0));
}

TEST_F(SynthesisParts, TheFileHasTheBitsAskedForAndOtherBitsAreRefused)
{
    make(VZ_ENGINE_EXP4TEST, 1.0);
    analyse();
    ASSERT_TRUE(velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0));
    ASSERT_TRUE(velmorinNormalizeSynthWave(engine.get(), synth.get(), 0.5));
    const std::string out = scratch("out.wav");
    for (const int bits : {8, 16, 24, 32, 33, 64}) {
        SCOPED_TRACE(bits);
        std::filesystem::remove(out);
        ASSERT_TRUE(velmorinWriteSynthAudioFile(engine.get(), synth.get(), out.c_str(), "output_wav", bits));
        double fs = 0.0;
        long written = 0;
        qv::OwnedDVector back(xdvreadaudio(out.c_str(), nullptr, &fs, &written, nullptr, 1.0));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(written, bits);
        EXPECT_EQ(back->length, synth->wave->length);
    }
    for (const int bits : {0, -16, 1, 12, 20, 31, 34, 48, 63, 65, 128}) {
        SCOPED_TRACE(bits);
        std::filesystem::remove(out);
        const DebugCapture printed(-1);
        EXPECT_FALSE(velmorinWriteSynthAudioFile(engine.get(), synth.get(), out.c_str(), "output_wav", bits));
        EXPECT_NE(printed.text().find(std::to_string(bits) + " bits per sample"), std::string::npos) << printed.text();
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// A sample of 1 is full scale: each integer width clips what lies beyond
// its largest sample, 32-bit floats what lies beyond 1, doubles nothing;
// a write that clips says how many samples it clipped.
TEST_F(SynthesisParts, SamplesBeyondFullScaleAreClippedWithTheirCount)
{
    make(VZ_ENGINE_EXP4TEST, 1.0);
    const Values samples = {0.0, 0.5, 1.0, -1.0, 1.5, -2.0, 0.99999};
    synth->wave.reset(makeVector(samples).release());
    const std::string out = scratch("loud.wav");
    const struct {
        int bits;
        long clipped;
        double loudest; // the largest magnitude read back
    } cases[] = {{8, 4, 1.0}, {16, 4, 1.0}, {24, 3, 1.0}, {32, 3, 1.0}, {33, 2, 1.0}, {64, 0, 2.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bits);
        const DebugCapture printed(-1);
        ASSERT_TRUE(velmorinWriteSynthAudioFile(engine.get(), synth.get(), out.c_str(), "output_wav", c.bits));
        const std::string warning = "velmorinWriteSynthAudioFile: " + std::to_string(c.clipped) +
                                    " samples beyond full scale were clipped in " + out + "\n";
        EXPECT_EQ(printed.text(), c.clipped > 0 ? warning : "");
        qv::OwnedDVector back(xdvreadaudio(out.c_str(), nullptr, nullptr, nullptr, nullptr, 1.0));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->length, static_cast<long>(samples.size()));
        double loudest = 0.0;
        for (long i = 0; i < back->length; i++) loudest = std::max(loudest, std::fabs(back->data[i]));
        EXPECT_NEAR(loudest, c.loudest, 1e-6);
    }
}

} // namespace
