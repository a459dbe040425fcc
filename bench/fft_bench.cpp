// Internal FFT kernels against FFTW (called directly, and through the "fftw"
// plug-in) on the same lengths, in one run; batches on worker threads.
#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

#include "signal/fft.h"
#include "tests/support/fftTestUtil.h"

#ifdef QV_HAVE_FFTW
#include "plugins/fftw/fftwPrecision.h"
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
template <class Transform>
void alternate(benchmark::State &state, Transform transform)
{
    int inverse = 0;
    for (auto _ : state) {
        transform(inverse);
        inverse ^= 1;
        benchmark::ClobberMemory();
    }
}

// Real transforms on a record: of one block (length from the argument), or
// of whole batches (length and batch from the arguments).
template <class T, bool wholeBatch>
void realOnRecord(benchmark::State &state, qvPlugin plugin)
{
    const int n = static_cast<int>(state.range(0));
    const int batch = wholeBatch ? static_cast<int>(state.range(1)) : 1;
    qvFFTRec *rec = qvInitBatchedFFTByPlugin(plugin, orderOf(n), batch, 64);
    auto x = noise<T>(static_cast<size_t>(n) * batch, 1);
    alternate(state, [&](int inverse) {
        if constexpr (wholeBatch) {
            batchReal(rec, x.data(), inverse);
        } else {
            execReal(rec, x.data(), inverse);
        }
    });
    qvFreeFFT(rec);
}

template <class T>
void InternalReal(benchmark::State &state)
{
    realOnRecord<T, false>(state, nullptr);
}

// Batches through the batched executor: the record's worker threads take
// blocks 1 .. batch-1 when the batch is large enough to pay for the hand-over.
void InternalRealBatch(benchmark::State &state)
{
    realOnRecord<double, true>(state, nullptr);
}

// The same blocks transformed one after the other on the calling thread with
// a one-block record: what a batch costs without workers.
void InternalRealSerial(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const int batch = static_cast<int>(state.range(1));
    qvFFTRec *rec = qvInitFFT(orderOf(n), 64);
    auto x = noise<double>(static_cast<size_t>(n) * batch, 1);
    alternate(state, [&](int inverse) {
        for (int j = 0; j < batch; j++) execRealFFT(rec, x.data() + static_cast<size_t>(j) * n, inverse);
    });
    qvFreeFFT(rec);
}

// Complex transforms of one block on split real and imaginary arrays, on the
// calling thread.
int execComplex(qvFFTRec *rec, double *re, double *im, int inverse) { return execFFT(rec, re, im, inverse); }
int execComplex(qvFFTRec *rec, float *re, float *im, int inverse) { return execFFTF(rec, re, im, inverse); }

template <class T>
void InternalComplex(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    qvFFTRec *rec = qvInitFFT(orderOf(n), 64);
    auto re = noise<T>(n, 1), im = noise<T>(n, 2);
    alternate(state, [&](int inverse) { execComplex(rec, re.data(), im.data(), inverse); });
    qvFreeFFT(rec);
}

#ifdef QV_HAVE_FFTW
// FFTW's real-to-complex transform, out of place, planned by measurement:
// the fastest way FFTW offers to transform real data.
template <class T>
void FFTWReal(benchmark::State &state)
{
    using F = qvfftw::Fftw<T>;
    int n = static_cast<int>(state.range(0));
    T *in = F::allocReal(n);
    auto *out = F::allocComplex(n / 2 + 1);
    const int half = n / 2 + 1;
    auto forward = F::planManyR2C(1, &n, 1, in, nullptr, 1, n, out, nullptr, 1, half, FFTW_MEASURE);
    auto backward = F::planManyC2R(1, &n, 1, out, nullptr, 1, half, in, nullptr, 1, n, FFTW_MEASURE);
    const auto x = noise<T>(n, 1);
    std::copy(x.begin(), x.end(), in);
    alternate(state, [&](int inverse) { F::execute(inverse ? backward : forward); });
    F::destroy(forward);
    F::destroy(backward);
    F::release(in);
    F::release(out);
}

// FFTW's complex transform of interleaved data, in place, planned by
// measurement, in either precision.
fftw_plan planComplex(int n, fftw_complex *data, int sign)
{
    return fftw_plan_dft_1d(n, data, data, sign, FFTW_MEASURE);
}

fftwf_plan planComplex(int n, fftwf_complex *data, int sign)
{
    return fftwf_plan_dft_1d(n, data, data, sign, FFTW_MEASURE);
}

template <class T>
void FFTWComplex(benchmark::State &state)
{
    using F = qvfftw::Fftw<T>;
    const int n = static_cast<int>(state.range(0));
    auto *data = F::allocComplex(n);
    auto forward = planComplex(n, data, FFTW_FORWARD);
    auto backward = planComplex(n, data, FFTW_BACKWARD);
    const auto re = noise<T>(n, 1), im = noise<T>(n, 2);
    for (int i = 0; i < n; i++) {
        data[i][0] = re[i];
        data[i][1] = im[i];
    }
    alternate(state, [&](int inverse) { F::execute(inverse ? backward : forward); });
    F::destroy(forward);
    F::destroy(backward);
    F::release(data);
}
#endif

#ifdef QV_FFTW_PLUGIN_DIR
// Records on the "fftw" plug-in, through the same executors as the internal
// FFT: whole batches per call, data repacked to the packed layout.
qvPlugin fftwPlugin()
{
    static qvPlugin plugin = [] {
        qvSetPluginSearchPath(QV_FFTW_PLUGIN_DIR);
        return qvLoadFFTPlugin("fftw");
    }();
    return plugin;
}

template <class T>
void PluginReal(benchmark::State &state)
{
    realOnRecord<T, false>(state, fftwPlugin());
}

void PluginRealBatch(benchmark::State &state)
{
    realOnRecord<double, true>(state, fftwPlugin());
}
#endif

void batchArgs(benchmark::internal::Benchmark *b)
{
    b->Args({1024, 1})->Args({1024, 4})->Args({1024, 8})->Args({4096, 4})->UseRealTime();
}

// Small and large batches, serial against batched, to place the point where
// workers start to pay.
void serialOrBatchedArgs(benchmark::internal::Benchmark *b)
{
    for (int n : {256, 1024, 4096, 16384, 65536}) {
        for (int batch : {2, 4, 6, 8}) b->Args({n, batch});
    }
    b->UseRealTime();
}

} // namespace

BENCHMARK_TEMPLATE(InternalReal, double)->RangeMultiplier(2)->Range(256, 8192);
BENCHMARK_TEMPLATE(InternalReal, float)->RangeMultiplier(2)->Range(256, 8192);
BENCHMARK_TEMPLATE(InternalComplex, double)->RangeMultiplier(2)->Range(256, 8192);
BENCHMARK_TEMPLATE(InternalComplex, float)->RangeMultiplier(2)->Range(256, 8192);
BENCHMARK(InternalRealBatch)->Apply(serialOrBatchedArgs);
BENCHMARK(InternalRealSerial)->Apply(serialOrBatchedArgs);
#ifdef QV_HAVE_FFTW
BENCHMARK_TEMPLATE(FFTWReal, double)->RangeMultiplier(2)->Range(256, 8192);
BENCHMARK_TEMPLATE(FFTWReal, float)->RangeMultiplier(2)->Range(256, 8192);
BENCHMARK_TEMPLATE(FFTWComplex, double)->RangeMultiplier(2)->Range(256, 8192);
BENCHMARK_TEMPLATE(FFTWComplex, float)->RangeMultiplier(2)->Range(256, 8192);
#endif
#ifdef QV_FFTW_PLUGIN_DIR
BENCHMARK_TEMPLATE(PluginReal, double)->RangeMultiplier(2)->Range(256, 8192);
BENCHMARK_TEMPLATE(PluginReal, float)->RangeMultiplier(2)->Range(256, 8192);
BENCHMARK(PluginRealBatch)->Apply(batchArgs);
#endif
