// The F0 normalisation of the sigmoid aperiodicity on the worker pool: the
// decimation's backward pass takes blocks that the pool makes again, a window
// of them at a time, and the frame map comes from the same walk as the warped
// length. Signal and map are those of one worker and one block, bit for bit,
// whatever the number of workers and the block length.
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/kolvex_test_util.h"
#include "tests/support/poolTestUtil.h"
#include "vector/window.h"
#include "velmorin/velmorinAperiodicity.h"

using namespace kolvextest;

namespace {

constexpr double fs = 16000.0;
constexpr double shiftm = 5.0;
constexpr double targetF0 = 100.0;

using testsupport::WorkerCount;

struct Normalised {
    Vector y, map;
};

// Noise under an F0 gliding from 120 to 300 Hz with unvoiced frames: the
// warped signal is several times as long as x, so small blocks give many
// windows of them.
struct Input {
    static constexpr long length = 2000;
    Vector x, f0, h;
    Input() : x(xdvalloc(length)), f0(xdvalloc(frames())), h(xdvhanning(7))
    {
        std::mt19937 generator(5);
        std::normal_distribution<double> normal(0.0, 0.1);
        for (long i = 0; i < length; i++) x->data[i] = normal(generator);
        for (long k = 0; k < frames(); k++) {
            f0->data[k] = k % 7 == 3 ? 0.0 : 120.0 + 180.0 * static_cast<double>(k) / static_cast<double>(frames());
        }
    }
    static long frames() { return static_cast<long>(length / (shiftm / 1000.0 * fs)) + 1; }
    // In blocks of `block` samples; 0: the default length and filter.
    Normalised normalised(long block) const
    {
        qvDVector map = nullptr;
        Vector y(block > 0 ? xtaNormalizeSignalInBlocks(x.get(), f0.get(), shiftm, fs, targetF0, h.get(), nullptr, &map,
                                                        block)
                           : xtaNormalizeSignalSimple(x.get(), f0.get(), shiftm, fs, targetF0, &map));
        return {std::move(y), Vector(map)};
    }
};

bool sameBits(qvDVector a, qvDVector b)
{
    return a != nullptr && b != nullptr && a->length == b->length &&
           std::memcmp(a->data, b->data, sizeof(double) * a->length) == 0;
}

} // namespace

TEST(NormalisationPool, EveryWorkerCountAndBlockLengthGivesTheOneBlockResult)
{
    const Input in;
    Normalised reference;
    {
        // One block longer than the warped signal: nothing is made again.
        const WorkerCount one(1);
        reference = in.normalised(1L << 30);
    }
    ASSERT_NE(reference.y, nullptr);
    ASSERT_NE(reference.map, nullptr);
    ASSERT_EQ(reference.map->length, Input::frames());
    // Stretched: the warped signal, four times as long as y, spans windows
    // of small blocks at any of the worker counts.
    ASSERT_GT(reference.y->length, Input::length * 3 / 2);
    // Blocks of fewer samples than the filter's reflections (24 each side),
    // of some hundreds and of the default length.
    for (long workers : {1L, 2L, 4L, 8L}) {
        const WorkerCount pool(workers);
        for (long block : {7L, 300L, 0L}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, block " + std::to_string(block));
            const Normalised n = in.normalised(block);
            EXPECT_TRUE(sameBits(n.y.get(), reference.y.get()));
            EXPECT_TRUE(sameBits(n.map.get(), reference.map.get()));
        }
    }
}
