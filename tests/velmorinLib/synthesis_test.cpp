// The synthesis's parts and its written file: parts that cover different
// times, a spectrogram off the engine's frame shift (also after a reset)
// and missing parts are refused with a warning and change nothing; parts of
// the same samples a frame apart are taken, and so are an F0 track and an
// aperiodicity on a frame shift of their own, read on the spectrogram's
// frames; the written file has exactly the bits asked for (0 or less: the
// default 16), other bits are refused, samples clipped in writing are
// counted in a warning, and every name is written, with or without a
// plug-in name, as the tool writes it, or refused with the reason.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "api_test_util.h"
#include "tests/support/outputFiles.h"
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
    // Asked for and written; 0 or less: the writers' default.
    const struct {
        int asked, written;
    } widths[] = {{8, 8}, {16, 16}, {24, 24}, {32, 32}, {33, 33}, {64, 64}, {0, 16}, {-16, 16}};
    for (const auto &width : widths) {
        SCOPED_TRACE(width.asked);
        std::filesystem::remove(out);
        const DebugCapture printed(-1);
        ASSERT_TRUE(velmorinWriteSynthAudioFile(engine.get(), synth.get(), out.c_str(), "output_wav", width.asked));
        EXPECT_EQ(printed.text(), "");
        double fs = 0.0;
        long written = 0;
        qv::OwnedDVector back(xdvreadaudio(out.c_str(), nullptr, &fs, &written, nullptr, 1.0));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(written, width.written);
        EXPECT_EQ(back->length, synth->wave->length);
    }
    for (const int bits : {1, 12, 20, 31, 34, 48, 63, 65, 128}) {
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

// What a write through a name answered, what arrived where the name leads,
// and what it printed.
struct Written {
    bool answer = false;
    std::string bytes;
    std::string printed;
};

using WriteTo = std::function<bool(const std::string &name)>;

std::string drain(int descriptor)
{
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(descriptor, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    close(descriptor);
    return bytes;
}

// The name of a pipe's writing end ("/dev/fd/" or "/proc/self/fd/" and its
// number); the wave fits in the pipe, which is read once the writer is done.
Written throughPipe(const std::string &prefix, const WriteTo &write)
{
    int channel[2];
    if (pipe(channel) != 0) return {};
    Written w;
    w.answer = write(prefix + std::to_string(channel[1]));
    close(channel[1]);
    w.bytes = drain(channel[0]);
    return w;
}

// A name of the standard output ("-", "/dev/stdout"), which is a pipe
// while the writer runs.
Written throughStandardOutput(const std::string &name, const WriteTo &write)
{
    int channel[2];
    if (pipe(channel) != 0) return {};
    std::fflush(stdout);
    const int saved = dup(1);
    dup2(channel[1], 1);
    close(channel[1]);
    Written w;
    w.answer = write(name);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    w.bytes = drain(channel[0]);
    return w;
}

// A FIFO with its reader open.
Written throughFifo(const std::string &path, const WriteTo &write)
{
    if (mkfifo(path.c_str(), 0600) != 0) return {};
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    Written w;
    w.answer = write(path);
    w.bytes = drain(reader);
    return w;
}

Written intoFile(const std::string &path, const WriteTo &write)
{
    Written w;
    w.answer = write(path);
    if (std::filesystem::exists(path)) w.bytes = qvtest::readText(path);
    return w;
}

// A device that takes no bytes and gives none back.
Written intoFullDevice(const WriteTo &write)
{
    Written w;
    w.answer = write("/dev/full");
    return w;
}

// Every name, with and without a plug-in name, is written as the tool
// writes it: the very bytes of a WAV file, through the descriptor, the
// device or the FIFO it names; a name that says an audio format no
// plug-in writes is refused without a plug-in name, and a full device by
// the system; each refusal with its reason.
TEST_F(SynthesisParts, EveryNameIsWrittenWithOrWithoutAPluginName)
{
    make(VZ_ENGINE_EXP4TEST, 1.0);
    Values samples(200);
    for (size_t i = 0; i < samples.size(); i++) samples[i] = 0.5 * std::sin(0.1 * static_cast<double>(i));
    synth->wave.reset(makeVector(samples).release());
    const std::string reference = scratch("reference.wav");
    ASSERT_TRUE(velmorinWriteSynthAudioFile(engine.get(), synth.get(), reference.c_str(), "output_wav", 16));
    const std::string wav = qvtest::readText(reference);
    ASSERT_GT(wav.size(), 400u);

    const std::string mp3 = scratch("o.mp3");
    const struct {
        const char *name;
        std::function<Written(const WriteTo &)> through;
        const char *withoutName; // the refusal without a plug-in name; null: written
        const char *withName;    // with "output_wav"
    } names[] = {
        {"/dev/fd/N, a pipe", [](const WriteTo &w) { return throughPipe("/dev/fd/", w); }, nullptr, nullptr},
        {"/proc/self/fd/N, a pipe", [](const WriteTo &w) { return throughPipe("/proc/self/fd/", w); }, nullptr,
         nullptr},
        {"/dev/stdout", [](const WriteTo &w) { return throughStandardOutput("/dev/stdout", w); }, nullptr, nullptr},
        {"-", [](const WriteTo &w) { return throughStandardOutput("-", w); }, nullptr, nullptr},
        {"a FIFO", [](const WriteTo &w) { return throughFifo(scratch("fifo"), w); }, nullptr, nullptr},
        {"a name without a suffix", [](const WriteTo &w) { return intoFile(scratch("out"), w); }, nullptr, nullptr},
        {"a suffix of no audio format", [](const WriteTo &w) { return intoFile(scratch("o.xyz"), w); }, nullptr,
         nullptr},
        {"a suffix of a format no plug-in writes", [&](const WriteTo &w) { return intoFile(mp3, w); },
         "no output plug-in writes .mp3 files; name one, e.g. output_wav", nullptr},
        {"/dev/full", intoFullDevice, "No space left on device", "No space left on device"},
    };
    for (const auto &n : names) {
        for (const char *plugin : {static_cast<const char *>(nullptr), "output_wav"}) {
            SCOPED_TRACE(std::string(n.name) + (plugin != nullptr ? " through output_wav" : " without a plug-in name"));
            const char *refusal = plugin != nullptr ? n.withName : n.withoutName;
            std::string printed;
            const Written written = n.through([&](const std::string &name) {
                const DebugCapture capture(-1);
                const bool answer =
                    velmorinWriteSynthAudioFile(engine.get(), synth.get(), name.c_str(), plugin, 16) != 0;
                printed = capture.text();
                return answer;
            });
            std::filesystem::remove(scratch("fifo"));
            std::filesystem::remove(mp3);
            if (refusal == nullptr) {
                EXPECT_TRUE(written.answer) << printed;
                EXPECT_TRUE(written.bytes == wav) << written.bytes.size() << " bytes, not " << wav.size();
                EXPECT_EQ(printed, "");
                continue;
            }
            EXPECT_FALSE(written.answer);
            EXPECT_TRUE(written.bytes.empty());
            EXPECT_NE(printed.find(refusal), std::string::npos) << printed;
        }
    }
}

// A plug-in name that names no output plug-in is refused with the reason.
TEST_F(SynthesisParts, APluginNameThatWritesNoAudioIsRefusedWithTheReason)
{
    make(VZ_ENGINE_EXP4TEST, 1.0);
    synth->wave.reset(makeVector(Values(100, 0.25)).release());
    const std::string out = scratch("named.wav");
    const struct {
        const char *plugin;
        const char *reason;
    } refusals[] = {{"no_such_plugin", "no output plug-in named no_such_plugin"},
                    {"input_wav", "input_wav is not an output plug-in"}};
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.plugin);
        const DebugCapture printed(-1);
        EXPECT_FALSE(velmorinWriteSynthAudioFile(engine.get(), synth.get(), out.c_str(), r.plugin, 16));
        EXPECT_EQ(printed.text(), "Cannot write audio file: " + out + ": " + r.reason + "\n");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // A record without a wave says so.
    synth->wave.reset();
    const DebugCapture printed(-1);
    EXPECT_FALSE(velmorinWriteSynthAudioFile(engine.get(), synth.get(), out.c_str(), nullptr, 16));
    EXPECT_EQ(printed.text(), "velmorinWriteSynthAudioFile: the synthesis record holds no wave\n");
}

} // namespace
