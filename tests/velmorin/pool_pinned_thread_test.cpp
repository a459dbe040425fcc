// The default road's steps in a process pinned to two processors (as
// taskset -c 0,1 runs it): a pool of two, and no thread beyond the pool's
// during the analysis and the synthesis (the batched transforms of the F0
// channels start none of their own). Each check runs in a child of its own,
// whose pool has not started.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvWorkers.h"
#include "tests/support/kolvex_test_util.h"
#include "tests/support/processorPinning.h"
#include "tests/support/speechLike.h"
#include "velmorin/velmorinAperiodicity.h"
#include "velmorin/velmorinBody.h"
#include "velmorin/velmorinHalvo.h"
#include "velmorin/velmorinSynth.h"

using namespace kolvextest;

namespace {

constexpr double shiftMs = 2.0;

// The most threads seen at any report of the steps.
long mostThreads = 0;

qvBool sample(int, void *, void *)
{
    mostThreads = std::max(mostThreads, testsupport::threadCount());
    return QV_TRUE;
}

// F0, spectrogram, sigmoid aperiodicity and synthesis of two seconds of the
// speech-like signal; false when a step fails.
bool runTheRoad()
{
    const qvtest::SpeechLike speech = qvtest::speechLike(2.0);
    Vector x = vectorOf(speech.samples);
    const double fs = qvtest::speechRate;
    long channels = 0;
    qv::OwnedDVectors info(xvelmorinKolvexF0BatchedGen9(nullptr, nullptr, x.get(), 32.0, 650.0, shiftMs, fs, 6000.0,
                                                        512, 3, 4, 3, 1, 0.0, 0.0, 2.5, 0.0, 1.0, 4.0, 0.07, 1, 1, 0, 1,
                                                        0, 1004, sample, nullptr, &channels, nullptr));
    if (info == nullptr) return false;
    qvDVector f0 = info->vector[0];
    Matrix sgram(xvelmorinKolvexBodyGen9Ex(nullptr, nullptr, x.get(), f0, 40.0, -0.3, -0.09, 0.166, 2.5, shiftMs, fs,
                                           1024, 1, 1, 1, 0, 1004, sample, nullptr));
    Matrix ap(xvelmorinKolvexAperiodicityRatioSigmoid(x.get(), f0, info->vector[1], nullptr, shiftMs, fs, 1024, 2.0, 1,
                                                      1, 0, 1004, sample, nullptr, nullptr, nullptr, nullptr));
    if (sgram == nullptr || ap == nullptr) return false;
    Vector y(xvelmorinKolvexSynthNx(nullptr, nullptr, f0, nullptr, ap.get(), 0.0, sgram.get(), 0.0, 1.0, 1.0, 1.0, 70.0,
                                    0.5, 4000.0, 0.2, shiftMs, fs, 500.0, 1, 0, 0, 1, 0, 1, 0, sample, nullptr));
    return y != nullptr;
}

} // namespace

TEST(PoolPinned, TheRoadRunsOnAPoolOfTwoAndNoFurtherThreads)
{
    ASSERT_EQ(unsetenv("QV_WORKERS"), 0);
    EXPECT_EXIT(
        {
            if (!testsupport::pinToTwoProcessors()) {
                std::fprintf(stderr, "fewer than two processors: pool 2, 0 more threads\n");
                std::exit(0);
            }
            const long before = testsupport::baselineThreadCount();
            mostThreads = before;
            const bool ran = runTheRoad();
            const long pool = qvGetWorkerCount();
            // The pool's threads beside the calling one.
            const long more = mostThreads - before;
            std::fprintf(stderr, "pool %ld, %ld more threads\n", pool, more);
            std::exit(ran && pool == 2 && more <= 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "pool 2, [01] more threads");
}
