// Sample conversion as the audio writer and reader run it: one buffer of
// 8192 samples per call.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/qvFile.h"

namespace {

// Times sample conversion in both directions, from double to 16-bit integer and float and from
// 16-bit integer back to double. Each benchmark builds its input and output buffers before the
// timed loop, so only the conversion is measured, and reports iterations times count as items,
// which makes the three rates comparable per sample.
constexpr long count = 8192;

std::vector<double> ramp()
{
    std::vector<double> values(count);
    // The ramp runs from -100 / 90 = -1.11 to 99 / 90 = 1.1, so both ends of each 200-sample
    // period exceed 1 in size and exercise the clipping.
    for (long i = 0; i < count; i++) values[i] = (i % 200 - 100) / 90.0;
    return values;
}

void DoubleToShortClipped(benchmark::State &state)
{
    const auto values = ramp();
    std::vector<int16_t> samples(count);
    for (auto _ : state) {
        qvConvertDoubleToSampleClip(values.data(), count, samples.data(), 16, 32768.0);
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(DoubleToShortClipped);

void DoubleToFloatClipped(benchmark::State &state)
{
    const auto values = ramp();
    std::vector<float> samples(count);
    for (auto _ : state) {
        qvConvertDoubleToSampleClip(values.data(), count, samples.data(), 33, 1.0);
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(DoubleToFloatClipped);

void ShortToDoubleNormalized(benchmark::State &state)
{
    std::vector<int16_t> samples(count, 1234);
    std::vector<double> values(count);
    for (auto _ : state) {
        qvConvertSampleToDoubleNormalized(samples.data(), count, values.data(), 16, 1.0);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(ShortToDoubleNormalized);

} // namespace
