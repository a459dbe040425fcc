// First-generation F0 extraction on several threads at once, as the engine
// API's jobs run it: the kernels share no state, so every thread gets the
// single-threaded result.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "razara_f0_test_util.h"

using namespace razaratest;

TEST(HalvoThreads, ConcurrentExtractionsAgree)
{
    // Voiced from end to end: no silent frame draws from the shared random
    // generator, whose order the threads would change.
    std::vector<double> samples = vowel([](double) { return 130.0; }, 130.0);
    const long lead = static_cast<long>(silence * fs);
    samples = std::vector<double>(samples.begin() + lead, samples.end() - lead);
    f0test::Vector x = f0test::vectorOf(samples);
    f0test::Set reference(velmorin::halvo::extractF0(x.get(), settings(), nullptr, nullptr));
    ASSERT_NE(reference, nullptr);
    constexpr int threads = 3;
    std::vector<f0test::Set> results(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++) {
        pool.emplace_back(
            [&, t] { results[t].reset(velmorin::halvo::extractF0(x.get(), settings(), nullptr, nullptr)); });
    }
    for (std::thread &thread : pool) thread.join();
    for (const f0test::Set &r : results) {
        ASSERT_NE(r, nullptr);
        for (long m = 0; m < 2; m++) {
            EXPECT_EQ(f0test::valuesOf(r->vector[m]), f0test::valuesOf(reference->vector[m])) << m;
        }
    }
}
