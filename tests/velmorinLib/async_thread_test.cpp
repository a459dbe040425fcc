// Asynchronous jobs: the whole road on threads, failures that still wake
// the waiting loop, records destroyed under running jobs, the threads a
// job record keeps, and the same results as the synchronous road.
#include <atomic>
#include <fstream>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "api_test_util.h"

using namespace apitest;

namespace {

// What a job record's callback saw; it sets the event at every done type.
struct Jobs {
    std::mutex mutex;
    std::vector<vzCallbackType> types;
    std::atomic<int> refusedDestroys{0};
    VelmorinSource destroyFromCallback = nullptr;

    void add(vzCallbackType type)
    {
        std::lock_guard guard(mutex);
        types.push_back(type);
    }
    bool saw(vzCallbackType type)
    {
        std::lock_guard guard(mutex);
        return std::find(types.begin(), types.end(), type) != types.end();
    }
};

constexpr vzCallbackType doneTypes =
    VZ_CALLBACK_F0_DONE | VZ_CALLBACK_AP_DONE | VZ_CALLBACK_SPECGRAM_DONE | VZ_CALLBACK_SYNTH_DONE;

vzBool jobCallback(VelmorinAsync async, vzCallbackType type, void *, void *userData)
{
    auto *jobs = static_cast<Jobs *>(userData);
    jobs->add(type);
    if ((type & doneTypes) != 0) {
        if (jobs->destroyFromCallback != nullptr) {
            if (!velmorinAsyncDestroy(async)) jobs->refusedDestroys++;
            if (!velmorinSourceDestroy(jobs->destroyFromCallback)) jobs->refusedDestroys++;
        }
        velmorinAsyncSetEvent(async);
    }
    return 0; // a job goes on whatever its callback answers
}

long threadCount()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) return std::stol(line.substr(8));
    }
    return -1;
}

class AsyncJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeWave(dir / "vowel.wav", vowel(0.5));
        writeWave(dir / "short.wav", vowel(0.1));
    }
    ScratchDir dir;
};

TEST_F(AsyncJobs, TheWholeRoadOnThreads)
{
    Engine engine = engineWith(3003, dir / "vowel.wav");
    Source source = sourceFor(engine.get(), 3003);
    Specgram specgram = specgramFor(engine.get(), 3003);
    Synth synth(_velmorinSynthInitialize(engine.get(), nullptr));
    Jobs jobs;
    Async async(velmorinAsyncInitialize(engine.get(), VZ_CALLBACK_MASK_PROGRESS_DONE, jobCallback, &jobs));
    ASSERT_NE(async, nullptr);
    EXPECT_EQ(velmorinAsyncGetEngine(async.get()), engine.get());
    // Nothing can start before its inputs are there.
    EXPECT_FALSE(velmorinSourceComputeAperiodicityAsync(async.get(), source.get()));
    EXPECT_FALSE(velmorinSpecgramComputeAsync(async.get(), source.get(), specgram.get()));

    bool f0Started = false, apStarted = false, synthStarted = false;
    for (int round = 0; round < 20; round++) {
        velmorinAsyncResetEvent(async.get());
        const int sourceState = velmorinSourceGetState(source.get());
        if (!f0Started) {
            ASSERT_TRUE(velmorinSourceComputeF0Async(async.get(), source.get()));
            f0Started = true;
        } else if (sourceState == VZ_STATE_F0_COMPUTED && !apStarted) {
            ASSERT_TRUE(velmorinSourceComputeAperiodicityAsync(async.get(), source.get()));
            ASSERT_TRUE(velmorinSpecgramComputeAsync(async.get(), source.get(), specgram.get()));
            apStarted = true;
        } else if (sourceState == VZ_STATE_AP_COMPUTED &&
                   velmorinSpecgramGetState(specgram.get()) == VZ_STATE_SPECGRAM_COMPUTED && !synthStarted) {
            ASSERT_TRUE(
                velmorinSynthComputeAsync(async.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0));
            synthStarted = true;
        } else if (velmorinSynthGetState(synth.get()) == VZ_STATE_SYNTH_COMPUTED) {
            break;
        }
        velmorinAsyncWaitEvent(async.get());
    }
    EXPECT_EQ(velmorinSourceGetState(source.get()), VZ_STATE_AP_COMPUTED);
    EXPECT_EQ(velmorinSpecgramGetState(specgram.get()), VZ_STATE_SPECGRAM_COMPUTED);
    ASSERT_EQ(velmorinSynthGetState(synth.get()), VZ_STATE_SYNTH_COMPUTED);
    ASSERT_NE(synth->wave, nullptr);
    EXPECT_TRUE(jobs.saw(VZ_CALLBACK_F0_PROGRESS));
    EXPECT_FALSE(jobs.saw(VZ_CALLBACK_F0_START));
    EXPECT_FALSE(jobs.saw(VZ_CALLBACK_SYNTH_START));
    EXPECT_TRUE(velmorinAsyncDestroy(async.release()));
    EXPECT_NE(velmorinGetAudioData(engine.get(), nullptr), nullptr);
    EXPECT_NEAR(analysedF0(synth->wave->data, synth->wave->length, vowelRate), vowelF0, 0.02 * vowelF0);
}

TEST_F(AsyncJobs, AFailingJobWakesTheLoopWithItsComputingState)
{
    // Below the nominal rate of the F0 analysis.
    writeWave(dir / "low.wav", vowel(0.3, vowelF0, 4000.0), 4000.0);
    Engine engine = engineWith(3003, dir / "low.wav");
    Source source = sourceFor(engine.get(), 3003);
    Jobs jobs;
    Async async(velmorinAsyncInitialize(engine.get(), 255, jobCallback, &jobs));
    velmorinAsyncResetEvent(async.get());
    ASSERT_TRUE(velmorinSourceComputeF0Async(async.get(), source.get()));
    velmorinAsyncWaitEvent(async.get());
    EXPECT_TRUE(jobs.saw(VZ_CALLBACK_F0_DONE));
    EXPECT_EQ(velmorinSourceGetState(source.get()), VZ_STATE_F0_COMPUTING);
}

TEST_F(AsyncJobs, RecordsDestroyedUnderTheirJobsWaitForThem)
{
    Engine engine = engineWith(3003, dir / "vowel.wav");
    Source ready = sourceFor(engine.get(), 3003);
    Specgram specgram = specgramFor(engine.get(), 3003);
    ASSERT_TRUE(velmorinSourceCompute(engine.get(), ready.get(), nullptr, 0));
    ASSERT_TRUE(velmorinSpecgramCompute(engine.get(), ready.get(), specgram.get(), nullptr, 0));
    Jobs jobs;
    Async async(velmorinAsyncInitialize(engine.get(), 255, jobCallback, &jobs));

    VelmorinSource source = _velmorinSourceInitialize(engine.get(), nullptr);
    ASSERT_TRUE(velmorinSourceComputeF0Async(async.get(), source));
    EXPECT_TRUE(velmorinSourceDestroy(source));
    EXPECT_TRUE(jobs.saw(VZ_CALLBACK_F0_DONE));

    VelmorinSynth synth = _velmorinSynthInitialize(engine.get(), nullptr);
    ASSERT_TRUE(velmorinSynthComputeAsync(async.get(), ready.get(), specgram.get(), synth, 1.0, 1.0, 1.0));
    EXPECT_TRUE(velmorinSynthDestroy(synth));
    EXPECT_TRUE(jobs.saw(VZ_CALLBACK_SYNTH_DONE));

    VelmorinSpecgram second = _velmorinSpecgramInitialize(engine.get(), nullptr);
    ASSERT_TRUE(velmorinSpecgramComputeAsync(async.get(), ready.get(), second));
    EXPECT_TRUE(velmorinSpecgramDestroy(second));
    EXPECT_TRUE(jobs.saw(VZ_CALLBACK_SPECGRAM_DONE));
}

TEST_F(AsyncJobs, TheJobRecordDestroyedUnderRunningJobsJoinsThem)
{
    Engine engine = engineWith(3003, dir / "vowel.wav");
    Source source = sourceFor(engine.get(), 3003);
    Source other = sourceFor(engine.get(), 3001);
    Jobs jobs;
    VelmorinAsync async = velmorinAsyncInitialize(engine.get(), 255, jobCallback, &jobs);
    ASSERT_TRUE(velmorinSourceComputeF0Async(async, source.get()));
    ASSERT_TRUE(velmorinSourceComputeF0Async(async, other.get()));
    // The engine may read other audio meanwhile: the jobs keep theirs.
    ASSERT_TRUE(velmorinReadAudioFile(engine.get(), (dir / "short.wav").c_str(), nullptr));
    EXPECT_TRUE(velmorinAsyncDestroy(async));
    EXPECT_EQ(velmorinSourceGetState(source.get()), VZ_STATE_F0_COMPUTED);
    EXPECT_EQ(velmorinSourceGetState(other.get()), VZ_STATE_F0_COMPUTED);
    EXPECT_EQ(velmorinSourceGetF0NumFrames(source.get()), 500);
}

TEST_F(AsyncJobs, FiftyStartsKeepTheThreadsBounded)
{
    Engine engine = engineWith(3003, dir / "short.wav");
    Source source = sourceFor(engine.get(), 3003);
    Jobs jobs;
    Async async(velmorinAsyncInitialize(engine.get(), VZ_CALLBACK_F0_DONE, jobCallback, &jobs));
    // The first job starts the analysis's worker pool, whose threads stay for
    // the process; the count is taken after it.
    velmorinAsyncResetEvent(async.get());
    ASSERT_TRUE(velmorinSourceComputeF0Async(async.get(), source.get()));
    velmorinAsyncWaitEvent(async.get());
    const long before = threadCount();
    for (int i = 0; i < 50; i++) {
        velmorinAsyncResetEvent(async.get());
        ASSERT_TRUE(velmorinSourceComputeF0Async(async.get(), source.get()));
        velmorinAsyncWaitEvent(async.get());
        EXPECT_LE(threadCount(), before + 2) << i;
    }
    EXPECT_EQ(velmorinSourceGetState(source.get()), VZ_STATE_F0_COMPUTED);
}

TEST_F(AsyncJobs, ADestroyFromTheCallbackIsRefused)
{
    Engine engine = engineWith(3003, dir / "short.wav");
    Source source = sourceFor(engine.get(), 3003);
    Jobs jobs;
    jobs.destroyFromCallback = source.get();
    Async async(velmorinAsyncInitialize(engine.get(), 255, jobCallback, &jobs));
    velmorinAsyncResetEvent(async.get());
    ASSERT_TRUE(velmorinSourceComputeF0Async(async.get(), source.get()));
    velmorinAsyncWaitEvent(async.get());
    EXPECT_EQ(jobs.refusedDestroys.load(), 2);
}

TEST_F(AsyncJobs, StartsNeedTheirInputs)
{
    Engine empty = engineWith(3003, "");
    Jobs jobs;
    EXPECT_EQ(velmorinAsyncInitialize(empty.get(), 255, nullptr, &jobs), nullptr);
    EXPECT_EQ(velmorinAsyncInitialize(nullptr, 255, jobCallback, &jobs), nullptr);
    Async async(velmorinAsyncInitialize(empty.get(), 255, jobCallback, &jobs));
    Source source = sourceFor(empty.get(), 3003);
    Specgram specgram = specgramFor(empty.get(), 3003);
    // Made before any audio: the record has no samples to analyse, and each
    // start says so; those that need an F0 find one computed from an array.
    const std::function<vzBool()> starts[] = {
        [&] { return velmorinSourceComputeF0Async(async.get(), source.get()); },
        [&] { return velmorinSourceComputeAperiodicityAsync(async.get(), source.get()); },
        [&] { return velmorinSpecgramComputeAsync(async.get(), source.get(), specgram.get()); },
    };
    for (size_t i = 0; i < std::size(starts); i++) {
        if (i == 1) {
            std::vector<double> voice = vowel(0.1);
            ASSERT_TRUE(
                velmorinSourceCompute(empty.get(), source.get(), voice.data(), static_cast<long>(voice.size())));
        }
        const DebugCapture printed(-1);
        EXPECT_FALSE(starts[i]()) << i;
        EXPECT_EQ(DebugCapture::text(), "velmorin: the wave to analyse holds no samples\n") << i;
    }
    EXPECT_FALSE(velmorinSourceComputeF0Async(async.get(), nullptr));
    EXPECT_FALSE(velmorinAsyncWaitEvent(nullptr));
    EXPECT_FALSE(velmorinAsyncDestroy(nullptr));
}

// Seeded, one job at a time: the jobs compute what the calls compute.
TEST_F(AsyncJobs, JobsGiveTheSynchronousResults)
{
    Engine engine = engineWith(3003, dir / "vowel.wav");
    Source sync = sourceFor(engine.get(), 3003);
    Specgram syncSpecgram = specgramFor(engine.get(), 3003);
    qvSRand(11);
    ASSERT_TRUE(velmorinSourceCompute(engine.get(), sync.get(), nullptr, 0));
    ASSERT_TRUE(velmorinSpecgramCompute(engine.get(), sync.get(), syncSpecgram.get(), nullptr, 0));

    Engine second = engineWith(3003, dir / "vowel.wav");
    Source source = sourceFor(second.get(), 3003);
    Specgram specgram = specgramFor(second.get(), 3003);
    Jobs jobs;
    Async async(velmorinAsyncInitialize(second.get(), 255, jobCallback, &jobs));
    qvSRand(11);
    for (int step = 0; step < 3; step++) {
        velmorinAsyncResetEvent(async.get());
        const vzBool started = step == 0   ? velmorinSourceComputeF0Async(async.get(), source.get())
                               : step == 1 ? velmorinSourceComputeAperiodicityAsync(async.get(), source.get())
                                           : velmorinSpecgramComputeAsync(async.get(), source.get(), specgram.get());
        ASSERT_TRUE(started) << step;
        velmorinAsyncWaitEvent(async.get());
    }
    for (long member = 0; member < 3; member++) {
        const qvDVector a = sync->f0info->vector[member];
        const qvDVector b = source->f0info->vector[member];
        ASSERT_EQ(a->length, b->length);
        EXPECT_TRUE(std::equal(a->data, a->data + a->length, b->data)) << member;
    }
    ASSERT_EQ(sync->ap->row, source->ap->row);
    for (long i = 0; i < sync->ap->row; i++) {
        EXPECT_TRUE(std::equal(sync->ap->data[i], sync->ap->data[i] + sync->ap->col, source->ap->data[i])) << i;
    }
    const qvDMatrix s = syncSpecgram->n2sgram.get();
    const qvDMatrix t = specgram->n2sgram.get();
    ASSERT_EQ(s->row, t->row);
    ASSERT_EQ(s->col, t->col);
    for (long i = 0; i < s->row; i++) EXPECT_TRUE(std::equal(s->data[i], s->data[i] + s->col, t->data[i])) << i;
}

} // namespace
