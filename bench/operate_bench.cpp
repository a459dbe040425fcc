// The element-wise operators on a million doubles (real, or complex in two
// arrays) against plain loops over std::vector<double> doing the same
// arithmetic. Without a vector plug-in the operators should stay within 1.3
// times the plain loops. Run with --benchmark_enable_random_interleaving and
// repetitions on a busy machine: these loops are bound by memory bandwidth.
#include <malloc.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "vector/voperate.h"

namespace {

constexpr long elements = 1000000;

// Large arrays always come from their own mappings, so that the library's
// arrays and the std::vector ones lie alike (the same offset in a page);
// otherwise the allocator's moving threshold places them by the order of
// the runs, and the offsets between a vector's parts decide the speed.
const int fixedMappingThreshold = mallopt(M_MMAP_THRESHOLD, 1 << 20);

// Operands of unit size keep repeated products finite and normal.
constexpr double unitRe = 0.6;
constexpr double unitIm = 0.8;

// A value the compiler cannot see, so that no loop is folded away.
double opaque(double value)
{
    benchmark::DoNotOptimize(value);
    return value;
}

// x (1.5, or 1.5 + 1.5i) and y (1, or 0.6 + 0.8i).
template <class Op>
void Library(benchmark::State &state, int arrays, bool complex, Op op)
{
    qvDVector x = complex ? xdvriinit(1.5, 0, elements) : xdvinit(1.5, 0, elements);
    qvDVector y = xdvinit(complex ? unitRe : 1.0, 0, elements);
    if (complex) dvcplxoper(y, "+", 0, unitIm);
    for (auto _ : state) {
        op(x, y);
        benchmark::DoNotOptimize(x->data);
        benchmark::DoNotOptimize(x->imag);
    }
    xdvfree(y);
    xdvfree(x);
    state.SetBytesProcessed(state.iterations() * arrays * elements * static_cast<long>(sizeof(double)));
}

template <class Loop>
void Plain(benchmark::State &state, int arrays, bool complex, Loop loop)
{
    std::vector<double> xr(elements, 1.5), xi(complex ? elements : 0, 1.5);
    std::vector<double> yr(elements, complex ? unitRe : 1.0), yi(complex ? elements : 0, unitIm);
    for (auto _ : state) {
        loop(xr.data(), xi.data(), yr.data(), yi.data());
        benchmark::DoNotOptimize(xr.data());
        benchmark::DoNotOptimize(xi.data());
    }
    state.SetBytesProcessed(state.iterations() * arrays * elements * static_cast<long>(sizeof(double)));
}

using Arrays = double *;
using Operand = const double *;

} // namespace

BENCHMARK_CAPTURE(Library, VectorPlus, 3, false, [](qvDVector x, qvDVector y) { dvoper(x, "+", y); });
BENCHMARK_CAPTURE(Plain, VectorPlus, 3, false, [](Arrays xr, Arrays, Operand yr, Operand) {
    for (long k = 0; k < elements; k++) xr[k] += yr[k];
});

BENCHMARK_CAPTURE(Library, VectorTimes, 3, false, [](qvDVector x, qvDVector y) { dvoper(x, "*", y); });
BENCHMARK_CAPTURE(Plain, VectorTimes, 3, false, [](Arrays xr, Arrays, Operand yr, Operand) {
    for (long k = 0; k < elements; k++) xr[k] *= yr[k];
});

BENCHMARK_CAPTURE(Library, ScalarPlus, 2, false, [](qvDVector x, qvDVector) { dvscoper(x, "+", 0.25); });
BENCHMARK_CAPTURE(Plain, ScalarPlus, 2, false, [](Arrays xr, Arrays, Operand, Operand) {
    const double s = opaque(0.25);
    for (long k = 0; k < elements; k++) xr[k] += s;
});

BENCHMARK_CAPTURE(Library, ScalarTimes, 2, false, [](qvDVector x, qvDVector) { dvscoper(x, "*", opaque(1.0)); });
BENCHMARK_CAPTURE(Plain, ScalarTimes, 2, false, [](Arrays xr, Arrays, Operand, Operand) {
    const double s = opaque(1.0);
    for (long k = 0; k < elements; k++) xr[k] *= s;
});

BENCHMARK_CAPTURE(Library, ComplexScalarPlus, 4, true, [](qvDVector x, qvDVector) { dvcplxoper(x, "+", 0.25, -0.25); });
BENCHMARK_CAPTURE(Plain, ComplexScalarPlus, 4, true, [](Arrays xr, Arrays xi, Operand, Operand) {
    const double a = opaque(0.25), b = opaque(-0.25);
    for (long k = 0; k < elements; k++) {
        xr[k] += a;
        xi[k] += b;
    }
});

BENCHMARK_CAPTURE(Library, ComplexScalarTimes, 4, true, [](qvDVector x, qvDVector) { dvcplxoper(x, "*", unitRe, unitIm); });
BENCHMARK_CAPTURE(Plain, ComplexScalarTimes, 4, true, [](Arrays xr, Arrays xi, Operand, Operand) {
    const double a = opaque(unitRe), b = opaque(unitIm);
    for (long k = 0; k < elements; k++) {
        const double re = xr[k], im = xi[k];
        xr[k] = re * a - im * b;
        xi[k] = im * a + re * b;
    }
});

BENCHMARK_CAPTURE(Library, ComplexVectorPlus, 6, true, [](qvDVector x, qvDVector y) { dvoper(x, "+", y); });
BENCHMARK_CAPTURE(Plain, ComplexVectorPlus, 6, true, [](Arrays xr, Arrays xi, Operand yr, Operand yi) {
    for (long k = 0; k < elements; k++) {
        xr[k] += yr[k];
        xi[k] += yi[k];
    }
});

BENCHMARK_CAPTURE(Library, ComplexVectorTimes, 6, true, [](qvDVector x, qvDVector y) { dvoper(x, "*", y); });
BENCHMARK_CAPTURE(Plain, ComplexVectorTimes, 6, true, [](Arrays xr, Arrays xi, Operand yr, Operand yi) {
    for (long k = 0; k < elements; k++) {
        const double re = xr[k], im = xi[k];
        xr[k] = re * yr[k] - im * yi[k];
        xi[k] = re * yi[k] + im * yr[k];
    }
});
