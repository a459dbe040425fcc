// Vector math on a million doubles against plain loops over std::vector
// doing the same work: the host path of the library (no vector plug-in)
// should cost no more than the plain form.
#include <cmath>
#include <numeric>
#include <vector>

#include <benchmark/benchmark.h>

#include "vector/vmath.h"

namespace {

// Times five operations, each once through the library on a qvDVector and once through a plain
// standard-library form, both starting from the same ramp. Vectors are made before the timed loop
// and released after it, so allocation stays out of the figures. The two halves of a pair must
// pass the same array count to setBytes, or their byte rates no longer compare.
constexpr long elements = 1000000;

std::vector<double> ramp()
{
    std::vector<double> values(elements);
    // Values run from 0.5 to 1.499 and repeat every 1000 elements; k = 1500 gives 0.5 + 0.5 = 1.0.
    // All are positive, so the square root is defined for each.
    for (long k = 0; k < elements; k++) values[size_t(k)] = 0.5 + double(k % 1000) / 1000;
    return values;
}

qvDVector rampVector()
{
    const std::vector<double> values = ramp();
    return xdvsetcopy(values.data(), elements);
}

void setBytes(benchmark::State &state, int arrays)
{
    // Counts the arrays an operation works on, not reads plus writes: an in-place function counts
    // one, a dot product two, or 16 MB per iteration with 8-byte doubles.
    state.SetBytesProcessed(state.iterations() * arrays * elements * static_cast<long>(sizeof(double)));
}

void LibrarySum(benchmark::State &state)
{
    qvDVector x = rampVector();
    for (auto _ : state) benchmark::DoNotOptimize(dvsum(x));
    xdvfree(x);
    setBytes(state, 1);
}

void PlainSum(benchmark::State &state)
{
    const std::vector<double> x = ramp();
    for (auto _ : state) {
        double total = 0;
        for (double v : x) total += v;
        benchmark::DoNotOptimize(total);
    }
    setBytes(state, 1);
}

void LibraryDot(benchmark::State &state)
{
    qvDVector x = rampVector();
    qvDVector y = rampVector();
    for (auto _ : state) benchmark::DoNotOptimize(dvdot(x, y));
    xdvfree(y);
    xdvfree(x);
    setBytes(state, 2);
}

void PlainDot(benchmark::State &state)
{
    const std::vector<double> x = ramp(), y = ramp();
    // The start value must be 0.0: its type is the accumulator's, and an int 0 would truncate
    // every partial sum.
    for (auto _ : state) benchmark::DoNotOptimize(std::inner_product(x.begin(), x.end(), y.begin(), 0.0));
    setBytes(state, 2);
}

// In-place functions run on the same vector every iteration; sqrt of values
// near 1 stays near 1, abs and square keep their kind of work.
void LibraryAbs(benchmark::State &state)
{
    qvDVector x = rampVector();
    for (auto _ : state) {
        dvabs(x);
        benchmark::DoNotOptimize(x->data);
    }
    xdvfree(x);
    setBytes(state, 1);
}

void PlainAbs(benchmark::State &state)
{
    std::vector<double> x = ramp();
    for (auto _ : state) {
        for (double &v : x) v = std::abs(v);
        benchmark::DoNotOptimize(x.data());
    }
    setBytes(state, 1);
}

void LibrarySqrt(benchmark::State &state)
{
    qvDVector x = rampVector();
    for (auto _ : state) {
        dvsqrt(x);
        benchmark::DoNotOptimize(x->data);
    }
    xdvfree(x);
    setBytes(state, 1);
}

void PlainSqrt(benchmark::State &state)
{
    std::vector<double> x = ramp();
    for (auto _ : state) {
        for (double &v : x) v = std::sqrt(v);
        benchmark::DoNotOptimize(x.data());
    }
    setBytes(state, 1);
}

void LibraryExp(benchmark::State &state)
{
    qvDVector x = rampVector();
    for (auto _ : state) {
        // The clamp only prepares the next input, so it is kept out of the timing here and in
        // PlainExp.
        state.PauseTiming();
        dvscmin(x, 1);
        state.ResumeTiming();
        dvexp(x);
        benchmark::DoNotOptimize(x->data);
    }
    xdvfree(x);
    setBytes(state, 1);
}

void PlainExp(benchmark::State &state)
{
    std::vector<double> x = ramp();
    for (auto _ : state) {
        state.PauseTiming();
        // Without this limit the values would feed back through exp and overflow: 1.499 gives
        // 4.48, then 88, then about 1.6e38, then infinity.
        for (double &v : x) v = std::min(v, 1.0);
        state.ResumeTiming();
        for (double &v : x) v = std::exp(v);
        benchmark::DoNotOptimize(x.data());
    }
    setBytes(state, 1);
}

} // namespace

BENCHMARK(LibrarySum);
BENCHMARK(PlainSum);
BENCHMARK(LibraryDot);
BENCHMARK(PlainDot);
BENCHMARK(LibraryAbs);
BENCHMARK(PlainAbs);
BENCHMARK(LibrarySqrt);
BENCHMARK(PlainSqrt);
BENCHMARK(LibraryExp);
BENCHMARK(PlainExp);
