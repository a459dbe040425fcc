// Filtering and resampling on signals of the engine's sizes (a few seconds
// of speech at 16 kHz): overlap-add against direct convolution, IIR and
// zero-phase filtering, decimation (whole and streaming), interpolation and
// splines, sampling-rate conversion (whole and streaming).
#include <algorithm>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "signal/filter.h"
#include "tests/support/fftTestUtil.h"

namespace {

qvDVector noiseVector(long n, unsigned seed)
{
    const std::vector<double> x = fftTest::noise<double>(size_t(n), seed);
    return xdvsetcopy(x.data(), n);
}

// Overlap-add and direct convolution of n samples with a filter of taps
// taps.
void FFTFilter(benchmark::State &state)
{
    qvDVector x = noiseVector(state.range(0), 1), b = xdvfir1(state.range(1) - 1, 0.3);
    for (auto _ : state) {
        qvDVector y = xdvfftfilt(b, x, 0);
        benchmark::DoNotOptimize(y->data);
        xdvfree(y);
    }
    xdvfree(b);
    xdvfree(x);
}
BENCHMARK(FFTFilter)->Args({65536, 31})->Args({65536, 255})->Args({65536, 1023});

void DirectConvolution(benchmark::State &state)
{
    qvDVector x = noiseVector(state.range(0), 1), b = xdvfir1(state.range(1) - 1, 0.3);
    for (auto _ : state) {
        qvDVector y = xdvconv(b, x);
        benchmark::DoNotOptimize(y->data);
        xdvfree(y);
    }
    xdvfree(b);
    xdvfree(x);
}
BENCHMARK(DirectConvolution)->Args({65536, 31})->Args({65536, 255});

// A Chebyshev filter of the given order, forward only and zero phase.
void IirFilter(benchmark::State &state)
{
    qvDVector x = noiseVector(65536, 2);
    qvDVectors ba = xdvscheby1(state.range(0), 0.05, 0.2, 0);
    for (auto _ : state) {
        qvDVector y = xdvfilter(ba->vector[0], ba->vector[1], x);
        benchmark::DoNotOptimize(y->data);
        xdvfree(y);
    }
    xdvsfree(ba);
    xdvfree(x);
}
BENCHMARK(IirFilter)->Arg(2)->Arg(8)->Arg(16);

void ZeroPhaseFilter(benchmark::State &state)
{
    qvDVector x = noiseVector(65536, 2);
    qvDVectors ba = xdvscheby1(8, 0.05, 0.2, 0);
    for (auto _ : state) {
        qvDVector y = xdvfiltfiltex(ba->vector[0], ba->vector[1], x, 1);
        benchmark::DoNotOptimize(y->data);
        xdvfree(y);
    }
    xdvsfree(ba);
    xdvfree(x);
}
BENCHMARK(ZeroPhaseFilter);

// Whole-vector decimation by 4: options 0 (zero-phase IIR) and 1 (FIR).
void Decimate(benchmark::State &state)
{
    qvDVector x = noiseVector(65536, 3);
    for (auto _ : state) {
        qvDVector y = xdvdecimateex(x, 4, 0, state.range(0));
        benchmark::DoNotOptimize(y->data);
        xdvfree(y);
    }
    xdvfree(x);
}
BENCHMARK(Decimate)->Arg(0)->Arg(1);

// The streaming decimator over 65536 samples in buffers of 1024.
void DecimateStream(benchmark::State &state)
{
    const std::vector<double> x = fftTest::noise<double>(65536, 3);
    std::vector<double> out(1024);
    for (auto _ : state) {
        long maxOutput = 0;
        qvDecimateRec *rec = qvDecimateOpen(4, 0, 1024, state.range(0), &maxOutput, nullptr);
        out.resize(size_t(maxOutput));
        for (size_t at = 0; at < x.size(); at += 1024) {
            qvDecimateProcess(rec, x.data() + at, 1024, out.data(), at + 1024 == x.size(), nullptr);
        }
        benchmark::DoNotOptimize(out.data());
        qvDecimateClose(rec);
    }
}
BENCHMARK(DecimateStream)->Arg(0)->Arg(1);

// Linear interpolation and splines of a 1024-point table at 65536 queries.
template <class Interpolate>
void onTable(benchmark::State &state, Interpolate interpolate)
{
    const long n = 1024, queries = 65536;
    qvDVector x = xdvinit(0, 1, double(n - 1)), y = noiseVector(n, 4);
    qvDVector xi = xdvinit(-1, double(n + 1) / double(queries), double(n));
    qvDVector yi = xdvalloc(xi->length);
    for (auto _ : state) {
        interpolate(x, y, xi, yi);
        benchmark::DoNotOptimize(yi->data);
    }
    xdvfree(yi);
    xdvfree(xi);
    xdvfree(y);
    xdvfree(x);
}

void LinearInterpolation(benchmark::State &state) { onTable(state, dvinterp1l); }
BENCHMARK(LinearInterpolation);

void Spline(benchmark::State &state) { onTable(state, dvinterp1s); }
BENCHMARK(Spline);

// Band-limited upsampling by 2 of 16384 samples.
void Upsample(benchmark::State &state)
{
    qvDVector x = noiseVector(16384, 5);
    for (auto _ : state) {
        qvDVector y = xdvinterp(x, 2);
        benchmark::DoNotOptimize(y->data);
        xdvfree(y);
    }
    xdvfree(x);
}
BENCHMARK(Upsample);

// One second at 44.1 kHz to 16 kHz: the ratio 4/11 the default tolerance
// picks (argument 2, percent) and the exact 160/441 (argument 0).
void SamplingRateConversion(benchmark::State &state)
{
    double cutoff = 0, sidelobe = 0, transition = 0, tolerance = 0;
    long fftl = 0;
    getsfcparam(&cutoff, &sidelobe, &transition, &tolerance, &fftl);
    setsfcparam(cutoff, sidelobe, transition, double(state.range(0)), fftl);
    qvDVector x = noiseVector(44100, 6);
    qvSetMessageFlag(0);
    for (auto _ : state) {
        qvDVector y = xdvsfconv(x, 44100, 16000, nullptr);
        benchmark::DoNotOptimize(y->data);
        xdvfree(y);
    }
    xdvfree(x);
    setsfcparam(cutoff, sidelobe, transition, tolerance, fftl);
}
BENCHMARK(SamplingRateConversion)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);

// The streaming converter on the same second of two channels, 1024 samples
// (both channels) a call.
void SamplingRateConversionStream(benchmark::State &state)
{
    qvResampleConfig config;
    qvResampleInitConfig(&config, 1);
    config.num_channel = 2;
    config.max_input_buf_length = 1024;
    config.options = QV_RESAMPLE_DELAY_COMPENSATION | QV_RESAMPLE_INTERLEAVED_INPUT | QV_RESAMPLE_INTERLEAVED_OUTPUT;
    qvResampleRec *rec = qvResampleOpen(&config);
    long maxOutput = 0;
    qvResampleSetFrequency(rec, 44100, 16000, &maxOutput, nullptr);
    qvDVector x = noiseVector(2 * 44100, 7);
    std::vector<double> out(static_cast<size_t>(maxOutput));
    for (auto _ : state) {
        for (long at = 0; at < x->length; at += 1024) {
            const long n = std::min(1024L, x->length - at);
            benchmark::DoNotOptimize(qvResampleProcess(rec, x->data + at, n, out.data(), nullptr));
        }
        benchmark::DoNotOptimize(qvResampleFlush(rec, out.data()));
    }
    xdvfree(x);
    qvResampleClose(rec);
}
BENCHMARK(SamplingRateConversionStream)->Unit(benchmark::kMillisecond);

} // namespace
