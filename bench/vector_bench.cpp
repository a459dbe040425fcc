// Allocating, copying and filling a million doubles with the vector library
// against a plain std::vector<double> doing the same work. The library's
// host-only path (no vector plug-in) should cost at most 1.2 times the plain
// form.
#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

#include "vector/vector.h"

namespace {

constexpr long elements = 1000000;

void setBytes(benchmark::State &state, int arrays)
{
    state.SetBytesProcessed(state.iterations() * arrays * elements * static_cast<long>(sizeof(double)));
}

// Allocate a vector filled with one value, clone it, refill the clone.
void VectorLibrary(benchmark::State &state)
{
    for (auto _ : state) {
        qvDVector x = xdvinit(1.5, 0, elements);
        qvDVector y = xdvclone(x);
        dvinit(y, 2.5, 0, 0);
        benchmark::DoNotOptimize(y->data);
        xdvfree(y);
        xdvfree(x);
    }
    setBytes(state, 3);
}

void StdVector(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<double> x(elements, 1.5);
        std::vector<double> y(x);
        std::fill(y.begin(), y.end(), 2.5);
        benchmark::DoNotOptimize(y.data());
    }
    setBytes(state, 3);
}

// Each step alone, on vectors made outside the timed loop.
void VectorLibraryCopy(benchmark::State &state)
{
    // Both destinations start as zeros, as std::vector's does: a destination
    // whose pages are first touched by the copy runs slower for reasons of
    // the kernel, not of the code measured.
    qvDVector x = xdvinit(1.5, 0, elements);
    qvDVector y = xdvinit(0, 0, elements);
    for (auto _ : state) {
        dvcopy(y, x);
        benchmark::DoNotOptimize(y->data);
    }
    xdvfree(y);
    xdvfree(x);
    setBytes(state, 2);
}

void StdVectorCopy(benchmark::State &state)
{
    std::vector<double> x(elements, 1.5), y(elements);
    for (auto _ : state) {
        std::copy(x.begin(), x.end(), y.begin());
        benchmark::DoNotOptimize(y.data());
    }
    setBytes(state, 2);
}

void VectorLibraryFill(benchmark::State &state)
{
    qvDVector x = xdvinit(0, 0, elements);
    for (auto _ : state) {
        dvinit(x, 2.5, 0, 0);
        benchmark::DoNotOptimize(x->data);
    }
    xdvfree(x);
    setBytes(state, 1);
}

void StdVectorFill(benchmark::State &state)
{
    std::vector<double> x(elements);
    for (auto _ : state) {
        std::fill(x.begin(), x.end(), 2.5);
        benchmark::DoNotOptimize(x.data());
    }
    setBytes(state, 1);
}

} // namespace

BENCHMARK(VectorLibrary);
BENCHMARK(StdVector);
BENCHMARK(VectorLibraryCopy);
BENCHMARK(StdVectorCopy);
BENCHMARK(VectorLibraryFill);
BENCHMARK(StdVectorFill);
