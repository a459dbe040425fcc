/*
 * Computes twiddle factors in double, rounds them to float and derives the bit-reversal
 * permutation, all in one block that the Tables object frees. tablesForLength turns a length into
 * its order and asks sharedTables, which has newTables build that order on first use and
 * afterwards hands out the same pointer. The shared set keeps ownership, so callers must not
 * delete what they get.
 */
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <numbers>

#include "base/qvDebug.h"
#include "signal/fftKernel.h"
#include "signal/fftKernelMemory.h"

// The tables of each order: twiddles, their cubes and the bit-reversal
// permutation in one block, and the process-wide set built on demand.
namespace qvfft {

namespace {

constexpr int maxOrder = 30;

struct SharedTables {
    std::array<std::atomic<Tables *>, maxOrder + 1> byOrder{};
    std::mutex building;
    ~SharedTables()
    {
        for (auto &slot : byOrder) qv::deleteObject(slot.load());
    }
};

} // namespace

Tables::~Tables() { free(storage); }

Tables *newTables(int order)
{
    if (order < 0 || order > maxOrder) return nullptr;
    // Released again when its block fails, by a null or a throw; both fail
    // by the caller's allocation rule.
    OwnedTables tables(qv::newObject<Tables>());
    if (tables == nullptr) return nullptr;
    const size_t n = size_t{1} << order;
    const size_t entries = 2 * n;
    // One block: the four twiddle tables and the permutation, each from a
    // cache line.
    const auto lines = [](size_t bytes) { return (bytes + lineBytes - 1) / lineBytes * lineBytes; };
    const size_t doubles = lines(entries * sizeof(double)), floats = lines(entries * sizeof(float));
    auto *base = alignedArray<unsigned char>(2 * doubles + 2 * floats + n * sizeof(uint32_t), tables->storage);
    if (base == nullptr) return nullptr;
    tables->order = order;
    tables->length = n;
    tables->twiddleRe = reinterpret_cast<double *>(base);
    tables->twiddleIm = reinterpret_cast<double *>(base + doubles);
    tables->twiddleReF = reinterpret_cast<float *>(base + 2 * doubles);
    tables->twiddleImF = reinterpret_cast<float *>(base + 2 * doubles + floats);
    tables->bitReverse = reinterpret_cast<uint32_t *>(base + 2 * doubles + 2 * floats);
    // Entries 0 and n are not read.
    tables->twiddleRe[0] = tables->twiddleRe[n] = 1.0;
    tables->twiddleIm[0] = tables->twiddleIm[n] = 0.0;
    // Half span h fills entries h to 2h-1, so the spans never overlap: with n = 8, h = 4 takes 4
    // to 7. The cubes lie n entries further on.
    for (size_t h = 1; h < n; h *= 2) {
        for (size_t j = 0; j < h; j++) {
            const double angle = std::numbers::pi * static_cast<double>(j) / static_cast<double>(h);
            tables->twiddleRe[h + j] = std::cos(angle);
            tables->twiddleIm[h + j] = -std::sin(angle);
            // A radix-4 pass of quarter span h uses w = e^(-i*pi*j/(2h)), half of angle, so w^3
            // turns by 1.5 times angle.
            const double cube = 1.5 * angle;
            tables->twiddleRe[n + h + j] = std::cos(cube);
            tables->twiddleIm[n + h + j] = -std::sin(cube);
        }
    }
    for (size_t i = 0; i < entries; i++) {
        tables->twiddleReF[i] = static_cast<float>(tables->twiddleRe[i]);
        tables->twiddleImF[i] = static_cast<float>(tables->twiddleIm[i]);
    }
    tables->bitReverse[0] = 0;
    for (size_t i = 1; i < n; i++) {
        // Reverses i from the result for i >> 1: for order 3, i = 6 takes bitReverse[3] = 6,
        // halves it to 3 and adds no top bit, giving 3.
        tables->bitReverse[i] =
            static_cast<uint32_t>((tables->bitReverse[i >> 1] >> 1) | ((i & 1) << (order - 1)));
    }
    return tables.release();
}

const Tables *sharedTables(int order)
{
    static SharedTables shared;
    if (order < 0 || order > maxOrder) return nullptr;
    auto &slot = shared.byOrder[static_cast<size_t>(order)];
    if (Tables *tables = slot.load(std::memory_order_acquire)) return tables;
    std::lock_guard lock(shared.building);
    // Another thread may have built this order while this one waited for the lock. A failed build
    // stores null, so a later call tries again.
    if (slot.load(std::memory_order_relaxed) == nullptr) {
        slot.store(newTables(order), std::memory_order_release);
    }
    return slot.load(std::memory_order_relaxed);
}

const Tables *tablesForLength(int n)
{
    // Testing n < 2 first keeps negative lengths from the unsigned cast; 1024 passes as order 10.
    if (n < 2 || !std::has_single_bit(static_cast<unsigned>(n))) {
        qvPrintString("fft error: fft point must be a power of 2\n", qvGetStderr());
        return nullptr;
    }
    return sharedTables(std::countr_zero(static_cast<unsigned>(n)));
}

} // namespace qvfft
