// The threaded F0 driver: one persistent worker per channel, equal to the
// batched driver frame after frame, ended with its record, and replaced by
// the batched driver when a channel cannot have its worker.
#include <gtest/gtest.h>

#include "f0_test_util.h"
#include "signal/fft.h"

using namespace f0test;

namespace {

constexpr double fs = 8000.0;

} // namespace

class KolvexF0Threads : public testing::TestWithParam<long> {};

TEST_P(KolvexF0Threads, WorkersMatchTheBatchedDriverFrameAfterFrame)
{
    ChannelRecords r(GetParam(), fs);
    ASSERT_NE(r.threaded, nullptr);
    Vector x = vectorOf(glottalSource(131.0, fs, 3200));
    EXPECT_EQ(r.threaded->threcs, nullptr);
    for (int frame = 0; frame < 12; frame++) {
        const double tc = 0.025 * frame;
        Set batched = r.run(Driver::batched, x.get(), tc);
        Set threaded = r.run(Driver::threaded, x.get(), tc);
        expectSameSets(batched.get(), threaded.get());
        ASSERT_NE(r.threaded->threcs, nullptr); // the workers stay between frames
    }
    EXPECT_EQ(r.batched->threcs, nullptr);
    r.threaded.reset(); // ends the workers
}

INSTANTIATE_TEST_SUITE_P(Versions, KolvexF0Threads, testing::Values(8L, 9L, 1004L));

TEST(KolvexF0Threads, AChannelWithoutFFTFallsBackToBatched)
{
    ChannelRecords r(1004, fs);
    // Take channel 3's FFT record away: its worker cannot run.
    VelmorinFFTRec *holder = r.threaded->fftrec;
    ASSERT_NE(holder->fftrecs, nullptr);
    qvFreeFFT(holder->fftrecs[3]);
    holder->fftrecs[3] = nullptr;

    Vector x = vectorOf(pulseTrain(210.0, fs, 3200));
    Printed printed;
    for (double tc : {0.1, 0.2}) {
        Set batched = r.run(Driver::batched, x.get(), tc);
        Set threaded = r.run(Driver::threaded, x.get(), tc);
        expectSameSets(batched.get(), threaded.get());
    }
    EXPECT_TRUE(printed.contains("no FFT for channel 3"));
    EXPECT_EQ(r.threaded->threcs, nullptr); // the three started workers were ended
    EXPECT_EQ(r.threaded->mutex, nullptr);
}

TEST(KolvexF0Threads, EntryPointThreadsGiveTheBatchedF0)
{
    const double rate = 16000.0;
    std::vector<double> signal = pulseTrain(160.0, rate, 4800);
    const std::vector<double> second = glottalSource(240.0, rate, 3200);
    signal.insert(signal.end(), second.begin(), second.end());
    Vector x = vectorOf(signal);
    for (long version : {8L, 1004L}) {
        const Defaults d(version);
        Sequence batchedSeq, threadedSeq;
        Set batched = extract(d, x.get(), rate, Driver::batched, &batchedSeq);
        Set threaded = extract(d, x.get(), rate, Driver::threaded, &threadedSeq);
        ASSERT_NE(batched, nullptr);
        ASSERT_NE(threaded, nullptr);
        for (long m = 0; m < 3; m++) {
            for (long i = 0; i < batched->vector[m]->length; i++) {
                EXPECT_NEAR(batched->vector[m]->data[i], threaded->vector[m]->data[i],
                            1e-6 * (1.0 + std::abs(batched->vector[m]->data[i])))
                    << "member " << m << " frame " << i;
            }
        }
        for (long i = 0; i < batched->vector[0]->length; i += 7) expectSameSets(batchedSeq[i], threadedSeq[i]);
    }
}
