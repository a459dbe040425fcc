// The first-generation spectrogram on the benchmarks' 10 seconds of
// speech-like signal at the tool's 1 ms frame shift, in its normal, fast and
// Lx1 modes, beside the second-generation spectrogram of the default road at
// the same shift and F0 track. The counter "rtf" is the real-time factor.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/road_spectrogram_step.h"
#include "bench/speech_like.h"
#include "vector/scalarmath.h"
#include "velmorin/velmorinBody.h"

namespace {

using namespace speechbench;
using roadbench::roadSpectrogram;

// The tool's frame shift, frame length and FFT length.
constexpr double razaraShiftMs = 1.0;
constexpr double frameMs = 40.0;
constexpr long toolFFTLength = 1024;

enum Mode { normal, fast, lx1 };

// The signal and its known F0 (given every 5 ms) on the 1 ms grid.
struct Input {
    qvDVector x = vectorOf(speech().samples);
    qvDVector f0 = nullptr;
    Input()
    {
        const std::vector<double> &coarse = speech().f0;
        const long frames = static_cast<long>(seconds * 1000.0 / razaraShiftMs);
        f0 = xdvalloc(frames);
        const long ratio = static_cast<long>(shiftMs / razaraShiftMs);
        for (long i = 0; i < frames; i++)
            f0->data[i] = coarse[std::min(static_cast<size_t>(i / ratio), coarse.size() - 1)];
    }
    ~Input()
    {
        xdvfree(x);
        xdvfree(f0);
    }
};

const Input &input()
{
    static const Input in;
    return in;
}

void RazaraSpectrogram(benchmark::State &state)
{
    const Input &in = input();
    const auto mode = static_cast<Mode>(state.range(0));
    qvSRand(1);
    timeRealTime(state, [&] {
        qvDMatrix m = xvelmorinBodyC03ma(in.x, in.f0, 1.4, 0.6, 0.2, 1.0, razaraShiftMs, frameMs, fs, toolFFTLength,
                                         mode == fast, mode == lx1, nullptr, nullptr);
        benchmark::DoNotOptimize(m->data[0][0]);
        xdmfree(m);
    });
}
BENCHMARK(RazaraSpectrogram)
    ->ArgName("mode")
    ->Arg(normal)
    ->Arg(fast)
    ->Arg(lx1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The second generation's step at the same shift, for the ratio.
void KolvexSpectrogramAtRazaraShift(benchmark::State &state)
{
    const Input &in = input();
    timeRealTime(state, [&] {
        qvDMatrix m = roadSpectrogram(in.x, in.f0, razaraShiftMs);
        benchmark::DoNotOptimize(m->data[0][0]);
        xdmfree(m);
    });
}
BENCHMARK(KolvexSpectrogramAtRazaraShift)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
