// Internal FFT kernels against FFTW on the same lengths, in one run.
#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

#include "signal/fft.h"
#include "tests/signal/fftTestUtil.h"

#ifdef QV_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

using namespace fftTest;

int orderOf(int64_t n)
{
    int order = 0;
    while ((int64_t{1} << order) < n) order++;
    return order;
}

// Forward and inverse in turn keep the data bounded over the iterations.
template <class T>
void InternalReal(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    qvFFTRec *rec = qvInitFFT(orderOf(n), 64);
    auto x = noise<T>(n, 1);
    int inverse = 0;
    for (auto _ : state) {
        execReal(rec, x.data(), inverse);
        inverse ^= 1;
        benchmark::ClobberMemory();
    }
    qvFreeFFT(rec);
}

void InternalComplex(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    qvFFTRec *rec = qvInitFFT(orderOf(n), 64);
    auto re = noise<double>(n, 1), im = noise<double>(n, 2);
    int inverse = 0;
    for (auto _ : state) {
        execFFT(rec, re.data(), im.data(), inverse);
        inverse ^= 1;
        benchmark::ClobberMemory();
    }
    qvFreeFFT(rec);
}

#ifdef QV_HAVE_FFTW
// FFTW's two precisions behind one set of names.
struct FFTWDouble {
    using Real = double;
    using Complex = fftw_complex;
    using Plan = fftw_plan;
    static constexpr auto allocReal = fftw_alloc_real;
    static constexpr auto allocComplex = fftw_alloc_complex;
    static constexpr auto planR2C = fftw_plan_dft_r2c_1d;
    static constexpr auto planC2R = fftw_plan_dft_c2r_1d;
    static constexpr auto execute = fftw_execute;
    static constexpr auto destroy = fftw_destroy_plan;
    static constexpr auto release = fftw_free;
};

struct FFTWFloat {
    using Real = float;
    using Complex = fftwf_complex;
    using Plan = fftwf_plan;
    static constexpr auto allocReal = fftwf_alloc_real;
    static constexpr auto allocComplex = fftwf_alloc_complex;
    static constexpr auto planR2C = fftwf_plan_dft_r2c_1d;
    static constexpr auto planC2R = fftwf_plan_dft_c2r_1d;
    static constexpr auto execute = fftwf_execute;
    static constexpr auto destroy = fftwf_destroy_plan;
    static constexpr auto release = fftwf_free;
};

// FFTW's real-to-complex transform, out of place, planned by measurement:
// the fastest way FFTW offers to transform real data.
template <class F>
void FFTWReal(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    auto *in = F::allocReal(n);
    auto *out = F::allocComplex(n / 2 + 1);
    typename F::Plan forward = F::planR2C(n, in, out, FFTW_MEASURE);
    typename F::Plan backward = F::planC2R(n, out, in, FFTW_MEASURE);
    const auto x = noise<typename F::Real>(n, 1);
    std::copy(x.begin(), x.end(), in);
    int inverse = 0;
    for (auto _ : state) {
        F::execute(inverse ? backward : forward);
        inverse ^= 1;
        benchmark::ClobberMemory();
    }
    F::destroy(forward);
    F::destroy(backward);
    F::release(in);
    F::release(out);
}

void FFTWComplex(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    fftw_complex *data = fftw_alloc_complex(n);
    fftw_plan forward = fftw_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_MEASURE);
    fftw_plan backward = fftw_plan_dft_1d(n, data, data, FFTW_BACKWARD, FFTW_MEASURE);
    const auto re = noise<double>(n, 1), im = noise<double>(n, 2);
    for (int i = 0; i < n; i++) {
        data[i][0] = re[i];
        data[i][1] = im[i];
    }
    int inverse = 0;
    for (auto _ : state) {
        fftw_execute(inverse ? backward : forward);
        inverse ^= 1;
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(forward);
    fftw_destroy_plan(backward);
    fftw_free(data);
}
#endif

} // namespace

BENCHMARK_TEMPLATE(InternalReal, double)->RangeMultiplier(2)->Range(256, 8192);
BENCHMARK_TEMPLATE(InternalReal, float)->RangeMultiplier(2)->Range(256, 8192);
BENCHMARK(InternalComplex)->RangeMultiplier(2)->Range(256, 8192);
#ifdef QV_HAVE_FFTW
BENCHMARK_TEMPLATE(FFTWReal, FFTWDouble)->RangeMultiplier(2)->Range(256, 8192);
BENCHMARK_TEMPLATE(FFTWReal, FFTWFloat)->RangeMultiplier(2)->Range(256, 8192);
BENCHMARK(FFTWComplex)->RangeMultiplier(2)->Range(256, 8192);
#endif
