#ifndef VELMORIN_TESTS_API_TEST_UTIL_H
#define VELMORIN_TESTS_API_TEST_UTIL_H

// Shared helpers of the engine API tests: owning handles of the records, a
// short vowel written to a WAV file, what the library printed, a recording
// callback, and the F0 of a synthesised wave.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/maudio.h"
#include "tests/support/base_test_util.h"
#include "tests/support/kolvex_test_util.h"
#include "vector/scalarmath.h"
#include "velmorinLib/velmorin.h"
#include "velmorinLib/velmorinPrivate.h"

namespace apitest {

struct EngineFree {
    void operator()(Velmorin v) const { velmorinDestroy(v); }
};
struct SourceFree {
    void operator()(VelmorinSource s) const { velmorinSourceDestroy(s); }
};
struct SpecgramFree {
    void operator()(VelmorinSpecgram s) const { velmorinSpecgramDestroy(s); }
};
struct SynthFree {
    void operator()(VelmorinSynth s) const { velmorinSynthDestroy(s); }
};
struct AsyncFree {
    void operator()(VelmorinAsync a) const { velmorinAsyncDestroy(a); }
};
using Engine = std::unique_ptr<_Velmorin, EngineFree>;
using Source = std::unique_ptr<_VelmorinSource, SourceFree>;
using Specgram = std::unique_ptr<_VelmorinSpecgram, SpecgramFree>;
using Synth = std::unique_ptr<_VelmorinSynth, SynthFree>;
using Async = std::unique_ptr<_VelmorinAsync, AsyncFree>;

constexpr double vowelRate = 16000.0;
constexpr double vowelF0 = 120.0;

// A vowel of the given length at 16 kHz: pulses at vowelF0 through three
// formants, scaled to a peak of 0.5.
inline std::vector<double> vowel(double seconds, double f0 = vowelF0, double fs = vowelRate)
{
    std::vector<double> x = kolvextest::voicedSignal(f0, fs, static_cast<long>(seconds * fs),
                                                     {{700.0, 90.0}, {1200.0, 110.0}, {2600.0, 160.0}});
    double peak = 0.0;
    for (double v : x) peak = std::max(peak, std::fabs(v));
    for (double &v : x) v *= 0.5 / peak;
    return x;
}

inline void writeWave(const std::string &path, const std::vector<double> &x, double fs = vowelRate)
{
    qv::OwnedDVector v(xdvalloc(static_cast<long>(x.size())));
    std::copy(x.begin(), x.end(), v->data);
    ASSERT_EQ(dvwriteaudio(v.get(), path.c_str(), "output_wav", fs, 16, 1, 1.0), v->length);
}

// An engine of the id with the file read into it.
inline Engine engineWith(unsigned long engineId, const std::string &wav)
{
    VelmorinConfig config;
    _velmorinInitConfig(&config, 1001, engineId);
    Engine engine(_velmorinInitialize(&config));
    if (!wav.empty()) {
        EXPECT_TRUE(velmorinReadAudioFile(engine.get(), wav.c_str(), nullptr));
    }
    return engine;
}

// An engine of the id at the sampling frequency, without samples.
inline Engine engineAt(unsigned long engineId, double rate)
{
    VelmorinConfig config;
    _velmorinInitConfig(&config, VZ_CONFIG_VERSION_ID, engineId);
    config.samplingFrequency = rate;
    return Engine(_velmorinInitialize(&config));
}

// The configuration of the engine id at the vowel's rate, both frame shifts
// at shift (ms).
inline VelmorinConfig vowelConfig(unsigned long engineId, double shift = 1.0)
{
    VelmorinConfig config;
    EXPECT_TRUE(_velmorinInitConfig(&config, VZ_CONFIG_VERSION_ID, engineId));
    config.samplingFrequency = vowelRate;
    config.frameShift = config.f0FrameShift = shift;
    return config;
}

inline Source sourceFor(Velmorin engine, unsigned long engineId, long candidates = -1)
{
    VelmorinSourceConfigUnion config;
    _velmorinSourceInitConfig(&config, 1001, engineId);
    if (candidates > 0) config.kolvex.numberOfF0Candidates = candidates;
    return Source(_velmorinSourceInitialize(engine, &config));
}

inline Specgram specgramFor(Velmorin engine, unsigned long engineId)
{
    VelmorinSpecgramConfig config;
    _velmorinSpecgramInitConfig(&config, 1001, engineId);
    return Specgram(_velmorinSpecgramInitialize(engine, &config));
}

using kolvextest::levelDB;
using kolvextest::medianVoicedF0;
using kolvextest::voicedFrames;

inline std::vector<double> f0Of(Velmorin engine, VelmorinSource source)
{
    std::vector<double> f0(std::max(0L, velmorinSourceGetF0NumFrames(source)));
    for (size_t i = 0; i < f0.size(); i++) velmorinSourceGetF0(engine, source, static_cast<long>(i), &f0[i]);
    return f0;
}

// The F0 track of samples as the engine of the id analyses them at fs;
// empty when the analysis fails.
inline std::vector<double> analysedF0Track(unsigned long engineId, std::vector<double> samples, double fs)
{
    Engine engine = engineAt(engineId, fs);
    Source source = sourceFor(engine.get(), engineId);
    if (!velmorinSourceCompute(engine.get(), source.get(), samples.data(), static_cast<long>(samples.size()))) {
        return {};
    }
    return f0Of(engine.get(), source.get());
}

// The F0 of samples as engine 3003 analyses them.
inline double analysedF0(const double *samples, long length, double fs)
{
    return medianVoicedF0(analysedF0Track(VZ_ENGINE_EXP4TEST, std::vector<double>(samples, samples + length), fs));
}

// A vowel of 0.3 s in a file the suite's tests share, and an engine with it
// read in and the records of its id: make() sets them up, analyse()
// computes the source and the spectrogram.
class VowelEngine : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        dir_ = new ScratchDir;
        writeWave(path(), vowel(0.3));
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string path() { return scratch("vowel.wav"); }
    static std::string scratch(const std::string &name) { return *dir_ / name; }

    // The engine of the id at the frame shift (ms) with the vowel, and
    // fresh records of that id.
    void make(unsigned long engineId, double shift = 1.0)
    {
        synth.reset();
        specgram.reset();
        source.reset();
        VelmorinConfig config = vowelConfig(engineId, shift);
        engine.reset(_velmorinInitialize(&config));
        ASSERT_NE(engine, nullptr);
        ASSERT_TRUE(velmorinReadAudioFile(engine.get(), path().c_str(), nullptr));
        source = sourceFor(engine.get(), engineId);
        specgram = specgramFor(engine.get(), engineId);
        synth.reset(_velmorinSynthInitialize(engine.get(), nullptr));
    }
    void analyse()
    {
        ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0));
        ASSERT_TRUE(velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), nullptr, 0));
    }

    Engine engine;
    Source source;
    Specgram specgram;
    Synth synth;

private:
    static inline ScratchDir *dir_ = nullptr;
};

// What the library printed while the object lived.
class PrintedText {
public:
    PrintedText()
    {
        text().clear();
        qvSetPrintFunc(collect);
    }
    ~PrintedText() { qvSetPrintFunc(nullptr); }
    PrintedText(const PrintedText &) = delete;
    PrintedText &operator=(const PrintedText &) = delete;
    std::string get() const
    {
        std::lock_guard guard(mutex());
        return text();
    }

private:
    static std::string &text()
    {
        static std::string printed;
        return printed;
    }
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static void collect(const char *part)
    {
        std::lock_guard guard(mutex());
        text() += part;
    }
};

// What a callback was told, in order.
struct Call {
    vzCallbackType type;
    intptr_t arg;
    int stateAtCall;
};

struct Recorder {
    std::vector<Call> calls;
    // Answers false at this type (and, for progress types, this percentage).
    vzCallbackType refuseType = 0;
    intptr_t refuseArg = -1;
    // The state of the record the calls concern.
    std::function<int()> state;

    bool refuses(vzCallbackType type, intptr_t arg) const
    {
        return type == refuseType && (refuseArg < 0 || refuseArg == arg);
    }
};

inline vzBool recordingCallback(Velmorin, vzCallbackType type, void *arg, void *userData)
{
    auto *r = static_cast<Recorder *>(userData);
    const intptr_t value = reinterpret_cast<intptr_t>(arg);
    r->calls.push_back({type, value, r->state ? r->state() : -2});
    return r->refuses(type, value) ? 0 : 1;
}

} // namespace apitest

#endif
