// The first generation's frame loops on the worker pool: for a fixed seed,
// the F0 of one worker for every worker count, with the same reports. The
// vowel lies between stretches of digital silence, whose frames draw faint
// noise from the process's sequence.
#include <vector>

#include <gtest/gtest.h>

#include "razara_f0_test_util.h"
#include "tests/support/poolTestUtil.h"
#include "vector/scalarmath.h"

using namespace razaratest;
using testsupport::WorkerCount;

namespace {

struct Extraction {
    f0test::Set f0;
    std::vector<int> percents;
};

Extraction extract(qvDVector x, long workers)
{
    const WorkerCount pool(workers);
    qvSRand(9);
    Recorder recorder;
    Extraction e;
    e.f0.reset(velmorin::halvo::extractF0(x, settings(), Recorder::callback, &recorder));
    e.percents = recorder.percents;
    return e;
}

} // namespace

TEST(HalvoPool, EveryWorkerCountGivesTheOneWorkerF0BitForBit)
{
    f0test::Vector x = f0test::vectorOf(vowel([](double t) { return 110.0 + 60.0 * t; }, 170.0));
    const Extraction one = extract(x.get(), 1);
    ASSERT_NE(one.f0, nullptr);
    for (long workers : {2L, 3L, 8L}) {
        const Extraction e = extract(x.get(), workers);
        ASSERT_NE(e.f0, nullptr);
        for (long m = 0; m < one.f0->num_vector; m++) {
            EXPECT_EQ(f0test::valuesOf(e.f0->vector[m]), f0test::valuesOf(one.f0->vector[m]))
                << "member " << m << ", " << workers << " workers";
        }
        EXPECT_EQ(e.percents, one.percents) << workers << " workers";
    }
}
