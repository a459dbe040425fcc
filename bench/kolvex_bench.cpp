// Second-generation spectrum analysis of 10 seconds of 16 kHz speech-like
// signal: the spectrogram entry point per engine version, and the
// normalized spectra of a bank of trial-F0 channels per frame (the F0
// analysis' load) through the serial, batched and threaded forms, on the
// internal FFT and, when it is built, on the "fftw" plug-in (which
// transforms a whole batch in one call). The counter "rtf" is the real-time
// factor: processing time over signal time.
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/qvPlugin.h"
#include "base/qvThread.h"
#include "velmorin/velmorinBody.h"

namespace {

constexpr double fs = 16000.0;
constexpr double seconds = 10.0;
constexpr double shiftMs = 5.0;
constexpr long channels = 6;

struct Speech {
    std::vector<double> samples;
    std::vector<double> f0; // one per frame, 0 where unvoiced
};

// Syllables of 250 ms: a voiced part (pulses with a drifting F0 through
// three slowly moving formants) and a short noise burst between them.
const Speech &speech()
{
    static const Speech s = [] {
        const long length = static_cast<long>(seconds * fs);
        const long frames = static_cast<long>(seconds * 1000.0 / shiftMs);
        Speech out{std::vector<double>(length, 0.0), std::vector<double>(frames, 0.0)};
        std::mt19937 generator(7);
        std::normal_distribution<double> noise(0.0, 0.05);
        std::vector<double> source(length, 0.0);
        double phase = 0.0;
        for (long n = 0; n < length; n++) {
            const double t = n / fs;
            const double inSyllable = std::fmod(t, 0.25);
            const double f0 = 120.0 + 30.0 * std::sin(2.0 * std::numbers::pi * 0.7 * t) - 20.0 * (t / seconds);
            if (inSyllable < 0.2) {
                phase += f0 / fs;
                if (phase >= 1.0) {
                    phase -= 1.0;
                    source[n] = std::sin(std::numbers::pi * inSyllable / 0.2);
                }
                const long frame = static_cast<long>(t * 1000.0 / shiftMs + 0.5);
                if (frame < frames) out.f0[frame] = f0;
            } else {
                source[n] = noise(generator);
            }
        }
        struct Resonator {
            double y1 = 0.0, y2 = 0.0;
        };
        Resonator formants[3];
        for (long n = 0; n < length; n++) {
            const double t = n / fs;
            const double centres[3] = {600.0 + 200.0 * std::sin(2.0 * std::numbers::pi * 1.3 * t),
                                       1500.0 + 400.0 * std::cos(2.0 * std::numbers::pi * 0.9 * t), 2600.0};
            const double bandwidths[3] = {90.0, 120.0, 180.0};
            double v = source[n];
            for (int k = 0; k < 3; k++) {
                const double r = std::exp(-std::numbers::pi * bandwidths[k] / fs);
                const double y = v + 2.0 * r * std::cos(2.0 * std::numbers::pi * centres[k] / fs) * formants[k].y1 -
                                 r * r * formants[k].y2;
                formants[k].y2 = formants[k].y1;
                formants[k].y1 = y;
                v = y;
            }
            out.samples[n] = 0.1 * v;
        }
        return out;
    }();
    return s;
}

qvDVector vectorOf(const std::vector<double> &values)
{
    qvDVector v = xdvalloc(static_cast<long>(values.size()));
    std::copy(values.begin(), values.end(), v->data);
    return v;
}

// Runs body once per iteration and reports the real-time factor.
template <class Body>
void timeRealTime(benchmark::State &state, Body body)
{
    double elapsed = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["rtf"] = benchmark::Counter(elapsed / seconds, benchmark::Counter::kAvgIterations);
}

enum Engine { internalFFT, fftwPlugin };

// Makes the engine the default FFT of the records made from now on; false
// when it is not available.
bool useEngine(Engine engine)
{
    if (engine == internalFFT) return qvSetDefaultFFTPlugin(nullptr) == 1;
#ifdef QV_FFTW_PLUGIN_DIR
    qvSetPluginSearchPath(QV_FFTW_PLUGIN_DIR);
    return qvSetDefaultFFTPlugin("fftw") == 1;
#else
    return false;
#endif
}

struct Params {
    double lower, compensation, kevraniCoefficient, exponent, cfb;
    qvBool dcRemoval, kevrani;
    long order;
};

Params paramsOf(long version)
{
    Params p{};
    tbGetKolvexDefaultParamsGen9(&p.lower, &p.compensation, &p.kevraniCoefficient, &p.exponent, &p.cfb, &p.dcRemoval,
                                 &p.kevrani, version);
    p.order = tbGetKolvexFFTPow2Gen9(p.lower, p.cfb, fs, 0, version);
    return p;
}

void Spectrogram(benchmark::State &state)
{
    const long version = state.range(0);
    const Params p = paramsOf(version);
    qvDVector x = vectorOf(speech().samples);
    qvDVector f0 = vectorOf(speech().f0);
    useEngine(internalFFT);
    timeRealTime(state, [&] {
        qvDMatrix m = xvelmorinKolvexBodyGen9Ex(nullptr, nullptr, x, f0, p.lower, p.compensation, p.kevraniCoefficient,
                                                p.exponent, p.cfb, shiftMs, fs, 0, p.dcRemoval, version >= 9, p.kevrani,
                                                0, version, nullptr, nullptr);
        benchmark::DoNotOptimize(m->data[0][0]);
        xdmfree(m);
    });
    xdvfree(x);
    xdvfree(f0);
}
BENCHMARK(Spectrogram)->ArgName("version")->Arg(8)->Arg(9)->Arg(1004)->Unit(benchmark::kMillisecond)->UseRealTime();

// Trial F0s of the channels: octave-spaced from the lower limit.
std::vector<double> channelF0s()
{
    std::vector<double> f0s;
    for (long k = 0; k < channels; k++) f0s.push_back(60.0 * std::pow(2.0, 0.75 * static_cast<double>(k)));
    return f0s;
}

long frameCount() { return static_cast<long>(speech().f0.size()); }
double frameTime(long frame) { return static_cast<double>(frame) * shiftMs / 1000.0; }

enum Driver { serial, batched, threaded };

// Persistent workers, one per channel, woken per frame by their own event;
// the last one to finish wakes the caller.
class ChannelWorkers {
public:
    ChannelWorkers(KolvexBodyRec *body, qvDVector x, const Params &p, qvDVector out)
        : body_(body), x_(x), params_(p), out_(out), done_(qvCreateEvent(0, 0))
    {
        for (long k = 0; k < channels; k++) {
            workers_[k].owner = this;
            workers_[k].index = k;
            workers_[k].f0 = channelF0s()[k];
            workers_[k].wake = qvCreateEvent(0, 0);
            workers_[k].thread = qvCreateThread(0, 0, run, &workers_[k]);
        }
    }
    ~ChannelWorkers()
    {
        quit_ = true;
        for (Worker &w : workers_) qvSetEvent(w.wake);
        for (Worker &w : workers_) {
            qvWaitThread(w.thread);
            qvDestroyThread(w.thread);
            qvDestroyEvent(w.wake);
        }
        qvDestroyEvent(done_);
    }
    ChannelWorkers(const ChannelWorkers &) = delete;
    ChannelWorkers &operator=(const ChannelWorkers &) = delete;

    void frame(double tc)
    {
        tc_ = tc;
        busy_.store(channels);
        for (Worker &w : workers_) qvSetEvent(w.wake);
        qvWaitEvent(done_);
    }

private:
    struct Worker {
        ChannelWorkers *owner;
        long index;
        double f0;
        void *wake;
        void *thread;
    };

    static int run(void *data)
    {
        auto *w = static_cast<Worker *>(data);
        ChannelWorkers &o = *w->owner;
        for (;;) {
            qvWaitEvent(w->wake);
            if (o.quit_) return 0;
            const Params &p = o.params_;
            tbGetKolvexNormalizedSpectrumThreaded(o.body_, o.x_, o.tc_, w->index, w->f0, p.lower, p.cfb, p.compensation,
                                                  p.exponent, fs, p.dcRemoval, 1, 1, o.out_, nullptr, nullptr);
            if (o.busy_.fetch_sub(1) == 1) qvSetEvent(o.done_);
        }
    }

    KolvexBodyRec *body_;
    qvDVector x_;
    Params params_;
    qvDVector out_;
    void *done_;
    double tc_ = 0.0; // published to the workers by their wake events
    std::atomic<long> busy_{0};
    std::atomic<bool> quit_{false};
    Worker workers_[channels];
};

void NormalizedSpectra(benchmark::State &state)
{
    const long version = state.range(0);
    const auto driver = static_cast<Driver>(state.range(1));
    if (!useEngine(static_cast<Engine>(state.range(2)))) {
        state.SkipWithError("FFT engine not available");
        return;
    }
    const Params p = paramsOf(version);
    qvDVector x = vectorOf(speech().samples);
    qvDVector list = vectorOf(channelF0s());
    const long batch = driver == serial ? 1 : channels;
    KolvexBodyRec *body =
        xtbCreateBodyRec(nullptr, nullptr, p.order, batch, channels, 1, 0, driver == threaded, fs, version);
    const long fftl = tbGetBodyRecFFTLength(body);
    qvDVector out = xdvalloc(channels * fftl);
    {
        ChannelWorkers *workers = driver == threaded ? new ChannelWorkers(body, x, p, out) : nullptr;
        timeRealTime(state, [&] {
            for (long frame = 0; frame < frameCount(); frame++) {
                const double tc = frameTime(frame);
                if (driver == serial) {
                    for (long k = 0; k < channels; k++) {
                        tbGetKolvexNormalizedSpectrum(body, x, tc, list->data[k], p.lower, p.cfb, p.compensation,
                                                      p.exponent, fs, p.dcRemoval, 1, 1, out, nullptr, nullptr);
                    }
                } else if (driver == batched) {
                    tbGetKolvexNormalizedSpectrumBatched(body, x, tc, list, p.lower, p.cfb, p.compensation, p.exponent,
                                                         fs, p.dcRemoval, 1, 1, out, nullptr, nullptr);
                } else {
                    workers->frame(tc);
                }
            }
            benchmark::DoNotOptimize(out->data[0]);
        });
        delete workers;
    }
    xdvfree(out);
    xtbDestroyBodyRec(body);
    xdvfree(list);
    xdvfree(x);
    useEngine(internalFFT);
}
BENCHMARK(NormalizedSpectra)
    ->ArgNames({"version", "driver", "fft"})
    ->ArgsProduct({{8, 9}, {serial, batched, threaded}, {internalFFT, fftwPlugin}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
