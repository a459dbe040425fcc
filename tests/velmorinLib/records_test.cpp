// The records computed synchronously: the order of states and callbacks,
// cancelling, masks, audio reading progress, and which parts each engine
// makes, with a synthesis that keeps the input's F0; the spectrogram of an
// F0 made on a frame shift of its own.
#include <algorithm>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "api_test_util.h"
#include "tests/support/sineSweep.h"
#include "velmorin/velmorinAperiodicity.h"

using namespace apitest;

namespace {

// Fixture that writes two recordings of a vowel into a scratch directory once per test suite and
// hands out their paths. The directory is static because the set-up of a suite runs without a test
// object. EngineMatrix inherits it, so its suites write recordings of their own; suites run one
// after another, so one pointer is enough.
class Vowel : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Made before the writes below, since path() and longPath() dereference it.
        dir_ = new ScratchDir;
        writeWave(path(), vowel(0.5));
        // At 16 kHz the 1.5 s make 24000 samples, the count the reading test expects.
        writeWave(longPath(), vowel(1.5));
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        // The next suite that inherits this fixture sets the pointer again; between the two, the
        // path functions have nothing to point into.
        dir_ = nullptr;
    }
    // Valid only between the suite's set-up and tear-down, as are the two functions below.
    static std::string path() { return *dir_ / "vowel.wav"; }
    static std::string longPath() { return *dir_ / "long.wav"; }
    static std::string scratch(const std::string &name) { return *dir_ / name; }

private:
    static ScratchDir *dir_;
};

ScratchDir *Vowel::dir_ = nullptr;

// What one computation sends and the states its record passes through: computing at the start and
// progress calls, computed already when the done call arrives. The states are held as plain
// numbers, so a change of their numbering fails the tests too.
struct Kind {
    vzCallbackType start, progress, done;
    int computing, computed;
};

constexpr Kind f0Kind{VZ_CALLBACK_F0_START, VZ_CALLBACK_F0_PROGRESS, VZ_CALLBACK_F0_DONE, 10, 15};
constexpr Kind apKind{VZ_CALLBACK_AP_START, VZ_CALLBACK_AP_PROGRESS, VZ_CALLBACK_AP_DONE, 20, 25};
constexpr Kind specKind{VZ_CALLBACK_SPECGRAM_START, VZ_CALLBACK_SPECGRAM_PROGRESS, VZ_CALLBACK_SPECGRAM_DONE, 30, 35};
constexpr Kind synthKind{VZ_CALLBACK_SYNTH_START, VZ_CALLBACK_SYNTH_PROGRESS, VZ_CALLBACK_SYNTH_DONE, 40, 45};

// From calls[at]: the start type with the record in the computing state,
// progress that never goes back, then the done type in the computed state.
// Answers the index after the done call.
size_t expectRun(const std::vector<Call> &calls, size_t at, const Kind &kind, const void *record)
{
    // An ASSERT cannot stand in a function that returns a value, so the expectation records the
    // failure and the return after it keeps the indexing below within the calls.
    EXPECT_LT(at, calls.size());
    if (at >= calls.size()) return at;
    EXPECT_EQ(calls[at].type, kind.start);
    // The start and done calls carry the record's address as an integer; the progress calls
    // between them carry a percentage.
    EXPECT_EQ(calls[at].arg, reinterpret_cast<intptr_t>(record));
    EXPECT_EQ(calls[at].stateAtCall, kind.computing);
    // Below the lowest report, so that a first progress of 0 passes. Reports of 0, 40, 40, 100
    // pass, since equal values are allowed; 40 followed by 30 fails.
    long last = -1;
    size_t progress = 0;
    // Stops at the first call of another type, which leaves the index on what has to be the done
    // call.
    for (at++; at < calls.size() && calls[at].type == kind.progress; at++, progress++) {
        EXPECT_GE(calls[at].arg, last);
        EXPECT_LE(calls[at].arg, 100);
        EXPECT_EQ(calls[at].stateAtCall, kind.computing);
        last = calls[at].arg;
    }
    // Without this a computation that went from start to done with no report between them would
    // pass.
    EXPECT_GT(progress, 0u);
    EXPECT_LT(at, calls.size());
    if (at >= calls.size()) return at;
    EXPECT_EQ(calls[at].type, kind.done);
    EXPECT_EQ(calls[at].arg, reinterpret_cast<intptr_t>(record));
    EXPECT_EQ(calls[at].stateAtCall, kind.computed);
    return at + 1;
}

// Looks through the whole list, whatever the order, which suits the tests that a type never came.
// The list has to be cleared between computations, or an earlier one answers for a later.
bool sent(const std::vector<Call> &calls, vzCallbackType type)
{
    return std::any_of(calls.begin(), calls.end(), [&](const Call &c) { return c.type == type; });
}

TEST_F(Vowel, EveryRecordReportsStartProgressStateAndDone)
{
    Engine engine = engineWith(3003, path());
    Source source = sourceFor(engine.get(), 3003);
    Specgram specgram = specgramFor(engine.get(), 3003);
    Synth synth(_velmorinSynthInitialize(engine.get(), nullptr));
    Recorder r;
    // All bits set, so that no type is filtered and the recorded list is complete; the comparisons
    // with its size below depend on this.
    ASSERT_TRUE(velmorinSetCallbackFunc(engine.get(), ~0UL, recordingCallback, &r));

    // The recorder asks this for the state at the time of a call. It is set anew before the
    // spectrogram and the synthesis, because each has to be asked about its own record.
    r.state = [&] { return velmorinSourceGetState(source.get()); };
    ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0));
    // One call computes the F0 and then the aperiodicity, so the list holds two runs on the same
    // source; the index carries over from the first to the second.
    size_t at = expectRun(r.calls, 0, f0Kind, source.get());
    at = expectRun(r.calls, at, apKind, source.get());
    // Nothing may follow the second done call.
    EXPECT_EQ(at, r.calls.size());
    EXPECT_GT(velmorinSourceGetF0ComputeTime(source.get()), 0.0);
    EXPECT_GT(velmorinSourceGetTotalChannelsInF0Compute(source.get()), 0);

    r.calls.clear();
    r.state = [&] { return velmorinSpecgramGetState(specgram.get()); };
    ASSERT_TRUE(velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), nullptr, 0));
    EXPECT_EQ(expectRun(r.calls, 0, specKind, specgram.get()), r.calls.size());

    r.calls.clear();
    r.state = [&] { return velmorinSynthGetState(synth.get()); };
    ASSERT_TRUE(velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0));
    EXPECT_EQ(expectRun(r.calls, 0, synthKind, synth.get()), r.calls.size());

    r.calls.clear();
    r.state = nullptr;
    // The list was cleared before this call, so the check that its first entry is the start of the
    // writing also shows that normalising sends no callback.
    ASSERT_TRUE(velmorinNormalizeSynthWave(engine.get(), synth.get(), 0.9765625));
    ASSERT_TRUE(velmorinWriteSynthAudioFile(engine.get(), synth.get(), scratch("out.wav").c_str(), "output_wav", 16));
    ASSERT_FALSE(r.calls.empty());
    EXPECT_EQ(r.calls.front().type, VZ_CALLBACK_WRITE_START);
    EXPECT_EQ(r.calls.back().type, VZ_CALLBACK_WRITE_DONE);
    // Unlike the done calls of the computations, this one carries the number of samples, not a
    // record.
    EXPECT_EQ(r.calls.back().arg, synth->wave->length);
}

TEST_F(Vowel, ARefusalStopsAtTheComputingStateWithoutDone)
{
    // One row for each type refused: the state number in which the record is left, and the done
    // type that must not come.
    const struct {
        vzCallbackType refuse;
        int state;
        vzCallbackType done;
    } rows[] = {{VZ_CALLBACK_F0_PROGRESS, 10, VZ_CALLBACK_F0_DONE},
                {VZ_CALLBACK_AP_PROGRESS, 20, VZ_CALLBACK_AP_DONE},
                {VZ_CALLBACK_SPECGRAM_PROGRESS, 30, VZ_CALLBACK_SPECGRAM_DONE}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.refuse);
        // A fresh engine and fresh records for each row, so that a computation stopped in one row
        // leaves nothing behind for the next.
        Engine engine = engineWith(3003, path());
        Source source = sourceFor(engine.get(), 3003);
        Specgram specgram = specgramFor(engine.get(), 3003);
        Recorder r;
        r.refuseType = row.refuse;
        velmorinSetCallbackFunc(engine.get(), ~0UL, recordingCallback, &r);
        const bool sourceMade = velmorinSourceCompute(engine.get(), source.get(), nullptr, 0);
        // Refusing the spectrogram's progress leaves the source untouched, so the source has to
        // succeed before the spectrogram can be the part that stops. In the other rows the source
        // computation itself is stopped, in its F0 part (10) or, with the F0 already done, in its
        // aperiodicity (20).
        if (row.refuse == VZ_CALLBACK_SPECGRAM_PROGRESS) {
            ASSERT_TRUE(sourceMade);
            EXPECT_FALSE(velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), nullptr, 0));
            EXPECT_EQ(velmorinSpecgramGetState(specgram.get()), row.state);
            // The answer of -1 means that there is no spectrogram to count frames of.
            EXPECT_EQ(velmorinSpecgramGetNumFrames(specgram.get()), -1);
        } else {
            EXPECT_FALSE(sourceMade);
            EXPECT_EQ(velmorinSourceGetState(source.get()), row.state);
        }
        // Holds for these three computations only: a synthesis that is refused still sends its
        // done type, as a later test shows.
        EXPECT_FALSE(sent(r.calls, row.done));
    }
}

TEST_F(Vowel, RefusingTheFinalF0ReportCancels)
{
    Engine engine = engineWith(3003, path());
    Source source = sourceFor(engine.get(), 3003);
    Recorder r;
    r.refuseType = VZ_CALLBACK_F0_PROGRESS;
    // The last report, when the extraction has nothing left to announce. A refusal even here
    // discards the result: no frames, no candidates, and the state stays at computing.
    r.refuseArg = 100;
    velmorinSetCallbackFunc(engine.get(), ~0UL, recordingCallback, &r);
    EXPECT_FALSE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0));
    EXPECT_EQ(velmorinSourceGetState(source.get()), VZ_STATE_F0_COMPUTING);
    EXPECT_EQ(velmorinSourceGetF0NumFrames(source.get()), -1);
    EXPECT_EQ(source->f0CandidatesSeq.get(), nullptr);
}

TEST_F(Vowel, AFailedSynthesisStillEndsDoneWithoutAWave)
{
    Engine engine = engineWith(3003, path());
    Source source = sourceFor(engine.get(), 3003);
    Specgram specgram = specgramFor(engine.get(), 3003);
    Synth synth(_velmorinSynthInitialize(engine.get(), nullptr));
    // Every part there; the synthesis fails once started, cancelled at its
    // first progress report.
    ASSERT_TRUE(velmorinSourceCreate(engine.get(), source.get(), 50));
    // As many frames as the source has, so that the two records agree without an analysis having
    // filled them.
    ASSERT_TRUE(velmorinSpecgramCreate(engine.get(), specgram.get(), 50));
    Recorder r;
    r.refuseType = VZ_CALLBACK_SYNTH_PROGRESS;
    r.state = [&] { return velmorinSynthGetState(synth.get()); };
    velmorinSetCallbackFunc(engine.get(), ~0UL, recordingCallback, &r);
    EXPECT_FALSE(velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0));
    // An exact count: the start, the one report that was refused, and the done call. A second
    // report after the refusal would make it four.
    ASSERT_EQ(r.calls.size(), 3u);
    EXPECT_EQ(r.calls[0].type, VZ_CALLBACK_SYNTH_START);
    EXPECT_EQ(r.calls[1].type, VZ_CALLBACK_SYNTH_PROGRESS);
    EXPECT_EQ(r.calls[2].type, VZ_CALLBACK_SYNTH_DONE);
    EXPECT_EQ(r.calls[2].arg, reinterpret_cast<intptr_t>(synth.get()));
    // The state reads computed although the synthesis failed, so the state alone does not tell
    // success; the returned value and the wave do.
    EXPECT_EQ(r.calls[2].stateAtCall, VZ_STATE_SYNTH_COMPUTED);
    EXPECT_EQ(synth->wave, nullptr);
    // With no wave to work on, normalising and writing both answer false.
    EXPECT_FALSE(velmorinNormalizeSynthWave(engine.get(), synth.get(), 1.0));
    EXPECT_FALSE(velmorinWriteSynthAudioFile(engine.get(), synth.get(), scratch("none.wav").c_str(), nullptr, 16));
}

TEST_F(Vowel, TheMaskFiltersTypes)
{
    Engine engine = engineWith(3003, path());
    Source source = sourceFor(engine.get(), 3003);
    Recorder r;
    velmorinSetCallbackFunc(engine.get(), VZ_CALLBACK_MASK_PROGRESS, recordingCallback, &r);
    ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0));
    // The loop below would pass on an empty list, so at least one call has to have arrived.
    ASSERT_FALSE(r.calls.empty());
    for (const Call &c : r.calls) EXPECT_TRUE(c.type == VZ_CALLBACK_F0_PROGRESS || c.type == VZ_CALLBACK_AP_PROGRESS);
}

TEST_F(Vowel, ReadingReportsProgressAndARefusalStopsIt)
{
    Engine engine = engineWith(3003, "");
    Recorder r;
    // Three bits, 0x10000, 0x20000 and 0x40000, for the start, progress and done of reading. The
    // mask 0x50000 further down is the same without 0x20000, the progress bit.
    velmorinSetCallbackFunc(engine.get(), 0x70000, recordingCallback, &r);
    ASSERT_TRUE(velmorinReadAudioFile(engine.get(), longPath().c_str(), nullptr));
    long length = 0;
    ASSERT_NE(velmorinGetAudioData(engine.get(), &length), nullptr);
    EXPECT_EQ(length, 24000);
    // The start, the done call and at least two calls between them.
    ASSERT_GE(r.calls.size(), 4u);
    EXPECT_EQ(r.calls.front().type, VZ_CALLBACK_READ_START);
    EXPECT_EQ(r.calls.front().arg, 0);
    EXPECT_EQ(r.calls[1].type, VZ_CALLBACK_READ_PROGRESS);
    EXPECT_EQ(r.calls.back().type, VZ_CALLBACK_READ_DONE);
    // The start call carries 0 and the done call the number of samples read.
    EXPECT_EQ(r.calls.back().arg, 24000);
    EXPECT_EQ(velmorinGetSamplingFrequency(engine.get()), 16000.0);

    // Without the progress bit none arrives; a refusal stops the reading.
    r.calls.clear();
    velmorinSetCallbackFunc(engine.get(), 0x50000, recordingCallback, &r);
    ASSERT_TRUE(velmorinReadAudioFile(engine.get(), longPath().c_str(), nullptr));
    EXPECT_FALSE(sent(r.calls, VZ_CALLBACK_READ_PROGRESS));
    // The recorder keeps its calls across readings, and the done call of the one before would
    // otherwise be found below.
    r.calls.clear();
    r.refuseType = VZ_CALLBACK_READ_PROGRESS;
    velmorinSetCallbackFunc(engine.get(), 0x70000, recordingCallback, &r);
    velmorinReadAudioFile(engine.get(), longPath().c_str(), nullptr);
    EXPECT_FALSE(sent(r.calls, VZ_CALLBACK_READ_DONE));
    // The length still holds 24000 from the first reading, so the check passes only when this call
    // writes a smaller count.
    velmorinGetAudioData(engine.get(), &length);
    EXPECT_LT(length, 24000);

    EXPECT_FALSE(velmorinReadAudioFile(engine.get(), scratch("missing.wav").c_str(), nullptr));
    // A reading that fails leaves the engine without samples, those of the stopped reading before
    // it included.
    EXPECT_EQ(velmorinGetAudioData(engine.get(), nullptr), nullptr);
    EXPECT_TRUE(velmorinIsSupportedAudioFile(path().c_str(), nullptr));
    EXPECT_FALSE(velmorinIsSupportedAudioFile(nullptr, nullptr));
}

TEST_F(Vowel, ACallersWaveIsUsedForItsCallOnly)
{
    Engine engine = engineWith(3003, path());
    Source source = sourceFor(engine.get(), 3003);
    Specgram specgram = specgramFor(engine.get(), 3003);
    std::vector<double> x = vowel(0.3);
    // One sample kept aside, to show that the analysis hands the caller's buffer back with its
    // value unchanged.
    const double before = x[100];
    ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), x.data(), static_cast<long>(x.size())));
    EXPECT_EQ(x[100], before);
    // 0.3 s at a frame each millisecond. The engine's own file of 0.5 s would have given 500, so
    // this tells which samples were analysed.
    EXPECT_EQ(velmorinSourceGetF0NumFrames(source.get()), 300);
    // The engine no longer holds samples of its own.
    EXPECT_EQ(velmorinGetAudioData(engine.get(), nullptr), nullptr);
    // Null samples mean those the engine holds, and it holds none now. The call after this one
    // passes the caller's samples again and succeeds.
    EXPECT_FALSE(velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), nullptr, 0));
    EXPECT_TRUE(
        velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), x.data(), static_cast<long>(x.size())));
    // The spectrogram raised the engine's FFT length to its own.
    EXPECT_EQ(engine->config.FFTLength, 2 * velmorinSpecgramGetFrequencyLength(specgram.get()) - 2);
    // A second F0 computation frees the aperiodicity of the first.
    EXPECT_GT(velmorinSourceGetAperiodicityNumFrames(source.get()), 0);
    // Refused for the same reason as the spectrogram above: null samples, and none in the engine.
    EXPECT_FALSE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0));
}

// ---- Engines ----------------------------------------------------------------------------

struct EngineCase {
    unsigned long id;
    long candidates; // -1: the engine's default
    bool tracking;   // candidates and V/UV
    // The values in one aperiodicity row, 257 or 2 in the cases below.
    long apWidth;
};

// Vowel is already a testing::Test, so the parameter comes through the interface class;
// TestWithParam would bring in a second Test base.
class EngineMatrix : public Vowel, public ::testing::WithParamInterface<EngineCase> {};

TEST_P(EngineMatrix, PartsAndASynthesisThatKeepsTheF0)
{
    const EngineCase c = GetParam();
    Engine engine = engineWith(c.id, path());
    Source source = sourceFor(engine.get(), c.id, c.candidates);
    ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0));
    EXPECT_EQ(velmorinSourceGetState(source.get()), VZ_STATE_AP_COMPUTED);
    const long frames = velmorinSourceGetF0NumFrames(source.get());
    EXPECT_EQ(frames, 500);
    // The second generation's extraction always gives the refined F0 of
    // every frame; the first generation's gives F0 and reliability only.
    EXPECT_EQ(source->unvoicedF0() != nullptr, c.id >= 3000);
    // The voicing track exists only where candidates are tracked. Asking engine 3003 for one
    // candidate turns that off.
    EXPECT_EQ(source->vuv != nullptr, c.tracking);
    // Zero, not one, when there is no tracking, even in the case that asks for a single candidate.
    EXPECT_EQ(source->numF0Candidates, c.tracking ? 5 : 0);
    // This answer follows the tracking, not the presence of the refined F0: engine 3000 has that
    // F0 and still answers no. The comparison with 0 turns the library's integer into a bool.
    EXPECT_EQ(velmorinSourceIsUnvoicedF0Supported(source.get()) != 0, c.tracking);
    EXPECT_NE(source->level(), nullptr);
    EXPECT_EQ(velmorinSourceGetAperiodicityNumFrames(source.get()), frames);
    EXPECT_EQ(velmorinSourceGetAperiodicityFrequencyLength(source.get()), c.apWidth);
    EXPECT_NEAR(medianVoicedF0(f0Of(engine.get(), source.get())), vowelF0, 0.02 * vowelF0);

    Specgram specgram = specgramFor(engine.get(), c.id);
    ASSERT_TRUE(velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), nullptr, 0));
    Synth synth(_velmorinSynthInitialize(engine.get(), nullptr));
    // The synthesis draws random noise; a fixed seed gives the same wave on every run.
    qvSRand(7);
    ASSERT_TRUE(velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0));
    // The F0 is measured again on the synthesised samples. Both checks compare with the vowel's
    // true F0, so the error of the analysis does not widen the tolerance of the synthesis.
    EXPECT_NEAR(analysedF0(synth->wave->data, synth->wave->length, vowelRate), vowelF0, 0.02 * vowelF0);
}

INSTANTIATE_TEST_SUITE_P(SecondGeneration, EngineMatrix,
                         ::testing::Values(EngineCase{3000, -1, false, 257}, EngineCase{3001, -1, true, 257},
                                           EngineCase{3002, -1, true, 2}, EngineCase{3003, -1, true, 2},
                                           EngineCase{3003, 1, false, 2}),
                         [](const auto &info) {
                             // Engine 3003 comes twice, and test names within a suite have to be
                             // unique, so the case of one candidate gets a suffix.
                             return std::to_string(info.param.id) + (info.param.candidates == 1 ? "_one" : "");
                         });

INSTANTIATE_TEST_SUITE_P(FirstGeneration, EngineMatrix,
                         ::testing::Values(EngineCase{1008, -1, false, 257}, EngineCase{2000, -1, false, 257}),
                         [](const auto &info) { return std::to_string(info.param.id); });

// A ratio aperiodicity is made on the F0 grid: when the source's reset moved
// the grid to another shift, its rows stay where they were computed.
TEST_F(Vowel, RatioAperiodicityStaysOnTheF0Grid)
{
    VelmorinConfig config;
    _velmorinInitConfig(&config, 1001, 3001);
    config.frameShift = 2.0;
    config.f0FrameShift = 1.0;
    Engine engine(_velmorinInitialize(&config));
    ASSERT_TRUE(velmorinReadAudioFile(engine.get(), path().c_str(), nullptr));
    Source source = sourceFor(engine.get(), 3001);
    // The F0's shift of 1, not the engine's frame shift of 2: the two differ here so that a mix-up
    // shows.
    EXPECT_EQ(source->apInternalShift, 1.0);
    // The aperiodicity is compared value for value with a second computation, which sets the same
    // seed just before it starts; both then draw the same random numbers.
    qvSRand(5);
    ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0));
    ASSERT_EQ(velmorinSourceGetAperiodicityNumFrames(source.get()), velmorinSourceGetF0NumFrames(source.get()));

    // The same analysis called on the engine, then compared row by row.
    long length = 0;
    double *samples = velmorinGetAudioData(engine.get(), &length);
    qv::OwnedDVector x(xdvsetcopy(samples, length));
    qvSRand(5);
    // Takes the refined F0, level and voicing from the finished source, so only the aperiodicity
    // step is repeated. It has to come after the source computation that makes them.
    qv::OwnedDMatrix direct(xvelmorinKolvexAperiodicityRatioSigmoid(x.get(), source->unvoicedF0(), source->level(),
                                                                    source->vuv.get(), 2.0, vowelRate, 512, 2.0, 1, 0,
                                                                    0, 9, nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(direct, nullptr);
    // The loop below indexes both matrices with one row number, so their row counts have to agree
    // first.
    ASSERT_EQ(direct->row, source->ap->row);
    for (long i = 0; i < direct->row; i++) {
        // Equality without a tolerance; a row displaced by one frame would fail.
        ASSERT_TRUE(std::equal(direct->data[i], direct->data[i] + direct->col, source->ap->data[i])) << i;
    }
}

// Every generation's spectrogram reads an F0 track made on a frame shift of
// its own on the spectrogram's frames: after a reset that moved the F0
// grid, the rows cover the samples' time, not the track's count.
TEST_F(Vowel, SpectrogramReadsAnF0OfAnotherShiftOnItsOwnFrames)
{
    for (const unsigned long id : {VZ_ENGINE_LX1_R, VZ_ENGINE_LX2_B, VZ_ENGINE_EXP4TEST}) {
        SCOPED_TRACE(id);
        Engine engine = engineWith(id, "");
        // Made on the engine's frame shift, which its reset gives the F0 too.
        Source source = sourceFor(engine.get(), id);
        VelmorinConfig config;
        ASSERT_TRUE(_velmorinInitConfig(&config, VZ_CONFIG_VERSION_ID, id));
        // The F0 gets one frame for every two of the spectrogram. The source was made before this
        // reset, on the old shift, so it has to follow the engine to the new one.
        config.f0FrameShift = 2.0 * config.frameShift;
        ASSERT_TRUE(_velmorinReset(engine.get(), &config));
        ASSERT_TRUE(velmorinReadAudioFile(engine.get(), path().c_str(), nullptr));
        ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), nullptr, 0));
        // 0.5 s at 2 ms is 250 frames of F0, while the spectrogram below has 500 at 1 ms. A
        // spectrogram that took its count from the track would stop at half the recording.
        EXPECT_EQ(velmorinSourceGetF0NumFrames(source.get()), 250);
        Specgram specgram = specgramFor(engine.get(), id);
        ASSERT_TRUE(velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), nullptr, 0));
        EXPECT_EQ(velmorinSpecgramGetNumFrames(specgram.get()), 500);
    }
}

} // namespace

namespace {

// The first generation through the API on inputs it must take: a constant
// signal analyses as unvoiced and goes through to a synthesis; at 192 kHz
// the F0 analysis decimates in stages and finds the vowel's F0.
TEST(FirstGenerationInputs, AConstantSignalAnd192kHz)
{
    for (const unsigned long id : {VZ_ENGINE_LX1_R, VZ_ENGINE_LX2_B}) {
        SCOPED_TRACE(id);
        Engine engine = engineWith(id, "");
        Source source = sourceFor(engine.get(), id);
        // Half a second of one value, with no period to find. The engine was made without a file,
        // so the samples are passed to the source and again to the spectrogram.
        std::vector<double> constant(static_cast<size_t>(vowelRate * 0.5), 0.3);
        ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), constant.data(), long(constant.size())));
        const std::vector<double> f0 = f0Of(engine.get(), source.get());
        // The check that all frames are unvoiced would hold for an empty track too.
        ASSERT_FALSE(f0.empty());
        EXPECT_TRUE(std::all_of(f0.begin(), f0.end(), [](double v) { return v == 0.0; }));
        Specgram specgram = specgramFor(engine.get(), id);
        ASSERT_TRUE(velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), constant.data(),
                                            long(constant.size())));
        Synth synth(_velmorinSynthInitialize(engine.get(), nullptr));
        // With no voiced frame at all, the synthesis still has to succeed.
        EXPECT_TRUE(velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0));

        VelmorinConfig config;
        ASSERT_TRUE(_velmorinInitConfig(&config, VZ_CONFIG_VERSION_ID, id));
        config.samplingFrequency = 192000.0;
        ASSERT_TRUE(_velmorinReset(engine.get(), &config));
        // A new source, made after the reset, for the new sampling rate; the one above belongs to
        // the analysis at the vowel's own rate.
        Source fast = sourceFor(engine.get(), id);
        const std::vector<double> x = vowel(0.2, vowelF0, 192000.0);
        std::vector<double> copy(x);
        ASSERT_TRUE(velmorinSourceCompute(engine.get(), fast.get(), copy.data(), long(copy.size())));
        const std::vector<double> found = f0Of(engine.get(), fast.get());
        std::vector<double> voiced;
        std::copy_if(found.begin(), found.end(), std::back_inserter(voiced), [](double v) { return v > 0.0; });
        // More than half the frames have to be voiced. This also guards the median: with no frames
        // at all, 0 > 0 fails and the empty vector is never indexed.
        ASSERT_GT(voiced.size(), found.size() / 2);
        // Puts the median in its place without sorting the rest. For an even count it is the upper
        // of the two middle values, such as index 2 of 4.
        std::nth_element(voiced.begin(), voiced.begin() + long(voiced.size() / 2), voiced.end());
        EXPECT_NEAR(voiced[voiced.size() / 2], vowelF0, 0.05 * vowelF0);
    }
}

// A sine sweeping from 50 Hz to 4 kHz in a second is voiced within the
// engine's floor and ceiling only: its F0 analysis voiced frames as low as
// 23 Hz and as high as 912 Hz under a range of 40 to 800 Hz.
TEST(FirstGenerationInputs, ASineSweepIsVoicedWithinTheRange)
{
    // With the frequency growing exponentially, the sine reaches 800 Hz after ln 16 / ln 80, about
    // 0.63 of the second; the rest of the sweep lies above the range.
    std::vector<double> sweep = qvtest::sineSweep(qvtest::Sweep::exponential, 50.0, 4000.0, 1.0, vowelRate, 0.3);
    VelmorinConfig config = vowelConfig(VZ_ENGINE_LX2_B);
    Engine engine(_velmorinInitialize(&config));
    ASSERT_NE(engine, nullptr);
    Source source = sourceFor(engine.get(), VZ_ENGINE_LX2_B);
    ASSERT_TRUE(velmorinSourceCompute(engine.get(), source.get(), sweep.data(), long(sweep.size())));
    const std::vector<double> f0 = f0Of(engine.get(), source.get());
    // Keeps an analysis that voices little or nothing from passing, since the loop below skips
    // unvoiced frames.
    EXPECT_GT(voicedFrames(f0), 300);
    for (size_t k = 0; k < f0.size(); k++) {
        // Unvoiced frames are 0, which lies below the floor without being an error.
        if (f0[k] == 0.0) continue;
        // The limits come from the configuration the engine was made with, so the test follows a
        // change of that range.
        EXPECT_GE(f0[k], config.f0Floor) << "frame " << k;
        EXPECT_LE(f0[k], config.f0Ceil) << "frame " << k;
    }
}

} // namespace
