// Second-generation spectrum analysis of 10 seconds of 16 kHz speech-like
// signal: the spectrogram entry point per engine version, and the
// normalized spectra of a bank of trial-F0 channels per frame (the F0
// analysis' load) through the serial, batched and threaded forms, on the
// internal FFT and, when it is built, on the "fftw" plug-in (which
// transforms a whole batch in one call). The counter "rtf" is the real-time
// factor: processing time over signal time.
#include <atomic>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/qvPlugin.h"
#include "base/qvThread.h"
#include "velmorin/velmorinBody.h"
#include "bench/speech_like.h"

namespace {

using namespace speechbench;

// Sizes the list of trial F0s, the batch, the output vector and the worker array alike, so the
// threaded form runs one thread per channel.
constexpr long channels = 6;

// One version's default parameters together with the FFT order derived from them, so that every
// driver is measured with the same settings.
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
    // The order depends on the lower F0 limit and cfb, so it can only be computed once the
    // defaults have been filled in.
    p.order = tbGetKolvexFFTPow2Gen9(p.lower, p.cfb, fs, 0, version);
    return p;
}

void Spectrogram(benchmark::State &state)
{
    const long version = state.range(0);
    const velmorin::SpectrogramAnalysis analysis{
        .spectrum = velmorin::spectrogram::defaultsFor(version), .versionId = version, .shiftm = shiftMs, .fs = fs};
    qvDVector x = vectorOf(speech().samples);
    qvDVector f0 = vectorOf(speech().f0);
    // Pins the engine, since the choice outlasts a single benchmark and would otherwise depend on
    // what ran before.
    useEngine(internalFFT);
    // The result matrix is created and released inside the timed body, so its allocation counts
    // towards the time; the input vectors are made beforehand and do not.
    timeRealTime(state, [&] {
        qvDMatrix m = velmorin::spectrogram::analyse(x, f0, analysis, nullptr, nullptr);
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
    // Each step is three quarters of an octave: k = 0 gives 60 Hz, k = 1 about 100.9, k = 4
    // exactly three octaves up at 480, and k = 5 about 807.3.
    for (long k = 0; k < channels; k++) f0s.push_back(60.0 * std::pow(2.0, 0.75 * static_cast<double>(k)));
    return f0s;
}

long frameCount() { return static_cast<long>(speech().f0.size()); }
// The shift is in milliseconds and the result in seconds: with a 5 ms shift, frame 200 would lie
// at 1.0 s.
double frameTime(long frame) { return static_cast<double>(frame) * shiftMs / 1000.0; }

// The values travel as the second benchmark argument and are cast back there, so their order
// decides which number the reports show for a driver.
enum Driver { serial, batched, threaded };

// Persistent workers, one per channel, woken per frame by their own event;
// the last one to finish wakes the caller.
class ChannelWorkers {
public:
    ChannelWorkers(KolvexBodyRec *body, qvDVector x, const Params &p, qvDVector out)
        : body_(body), x_(x), params_(p), out_(out), done_(qvCreateEvent(0, 0))
    {
        // A worker's fields must be complete before its thread is created, because the thread
        // reads them through the pointer it is given. It then sleeps on its wake event until the
        // first frame.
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
        // The flag has to be set before the wake-ups, since a woken worker tests it to choose
        // between leaving and analysing another frame. Events are destroyed only after their
        // threads have ended, and the shared one last.
        quit_ = true;
        for (Worker &w : workers_) qvSetEvent(w.wake);
        for (Worker &w : workers_) {
            qvWaitThread(w.thread);
            qvDestroyThread(w.thread);
            qvDestroyEvent(w.wake);
        }
        qvDestroyEvent(done_);
    }
    // The threads keep pointers into this object, so a copy or a move would leave them working on
    // the wrong one.
    ChannelWorkers(const ChannelWorkers &) = delete;
    ChannelWorkers &operator=(const ChannelWorkers &) = delete;

    // Runs all channels for one time point and blocks until the last is done, so frames never
    // overlap and tc_ is not changed while a worker reads it.
    void frame(double tc)
    {
        tc_ = tc;
        // The count must be in place before the first wake-up; a quick worker would otherwise
        // decrement a stale value and the last one would not be recognised.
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
            // All workers share the body, the signal and the output vector; only the channel index
            // and its trial F0 differ between the concurrent calls.
            tbGetKolvexNormalizedSpectrumThreaded(o.body_, o.x_, o.tc_, w->index, w->f0, p.lower, p.cfb, p.compensation,
                                                  p.exponent, fs, p.dcRemoval, 1, 1, o.out_, nullptr, nullptr);
            // fetch_sub returns the value before the subtraction: with six channels the workers
            // see 6, 5, 4, 3, 2 and 1, and the one that sees 1 is the last to finish.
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
    // Tested before anything is allocated, so the early return has nothing to release.
    if (!useEngine(static_cast<Engine>(state.range(2)))) {
        state.SkipWithError("FFT engine not available");
        return;
    }
    const Params p = paramsOf(version);
    qvDVector x = vectorOf(speech().samples);
    qvDVector list = vectorOf(channelF0s());
    // The serial form hands over one channel per call and needs room for one; the other two forms
    // have all six in work at once.
    const long batch = driver == serial ? 1 : channels;
    KolvexBodyRec *body =
        xtbCreateBodyRec(nullptr, nullptr, p.order, batch, channels, 1, 0, driver == threaded, fs, version);
    const long fftl = tbGetBodyRecFFTLength(body);
    // Room for one full FFT length per channel.
    qvDVector out = xdvalloc(channels * fftl);
    {
        // The threads are started outside the timed body, so their creation is not measured, only
        // the waking and waiting per frame.
        ChannelWorkers *workers = driver == threaded ? new ChannelWorkers(body, x, p, out) : nullptr;
        timeRealTime(state, [&] {
            for (long frame = 0; frame < frameCount(); frame++) {
                const double tc = frameTime(frame);
                if (driver == serial) {
                    // Every call gets the same output vector and no channel index, unlike the
                    // threaded form.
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
        // The workers hold pointers to the body, the signal and the output, so they must be
        // stopped before those are freed below.
        delete workers;
    }
    xdvfree(out);
    xtbDestroyBodyRec(body);
    xdvfree(list);
    xdvfree(x);
    // Puts the internal engine back, so that a plug-in chosen here does not carry over into later
    // benchmarks.
    useEngine(internalFFT);
}
// Twelve cases: two versions, three drivers and two engines. Wall-clock time is what makes the
// drivers comparable, because the main thread's CPU time would leave out the work done in the
// channel threads.
BENCHMARK(NormalizedSpectra)
    ->ArgNames({"version", "driver", "fft"})
    ->ArgsProduct({{8, 9}, {serial, batched, threaded}, {internalFFT, fftwPlugin}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
