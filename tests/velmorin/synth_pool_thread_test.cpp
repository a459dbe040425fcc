// The second-generation synthesis on the worker pool: for a fixed seed, the
// samples of the pulse-by-pulse entry points drawing their random numbers
// as they go, whatever the number of workers, with the same reports; a
// refusal stops every worker.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvWorkers.h"
#include "signal/fft.h"
#include "tests/support/kolvex_test_util.h"
#include "tests/support/poolTestUtil.h"
#include "vector/scalarmath.h"
#include "velmorin/core/velmorinOwned.h"
#include "velmorin/velmorinSynth.h"

using namespace kolvextest;

namespace {

// Synthesises one fixed source by two roads and holds the samples to the same bits: a plain loop
// over the public kernels gives the reference, and the entry point runs under worker counts of 1,
// 2, 3 and 8. Both roads reseed the shared random sequence just before they start, so equal bits
// also show that the numbers reach the same pulses in the same order. The reports of the
// one-worker run are the standard for the larger counts. A last test has the callback refuse part
// of the way and checks that nothing comes back and nothing more is reported.
constexpr double fs = 16000.0;
constexpr double shiftm = 5.0;
constexpr unsigned seed = 11;

struct InfoDeleter {
    void operator()(VelmorinSynthInfoKolvex *info) const { xtsDestroySynthInfo(info); }
};

// Six seconds of a voice that glides, breaks off and comes back, over a
// spectrogram that changes from frame to frame, with sigmoid or spectral
// aperiodicity: voiced and unvoiced pulses, denser and sparser stretches.
struct Source {
    Vector f0, vuv;
    Matrix sgram, sigmoid, spectral;
    // A half spectrum of 257 bins belongs to a transform of 2 * 257 - 2 = 512 points, which is the
    // length pulseByPulse derives from it.
    static constexpr long frames = 1200, bins = 257;
    Source()
        : f0(filled(frames, 0.0)), vuv(filled(frames, 0.0)), sgram(xdmalloc(frames, bins)),
          sigmoid(xdmalloc(frames, 2)), spectral(xdmalloc(frames, bins))
    {
        for (long i = 0; i < frames; i++) {
            // Of each 300 frames 220 are voiced, 1.1 s at 5 ms a frame, and 80 are not, so the
            // source changes voicing several times; F0 climbs from 90 to 177.6 Hz in each stretch.
            const bool voiced = i % 300 < 220;
            vuv->data[i] = voiced ? 1.0 : 0.0;
            f0->data[i] = voiced ? 90.0 + 0.4 * static_cast<double>(i % 300) : 0.0;
            for (long k = 0; k < bins; k++) {
                // The ripple of 0.1 stays below the slope, which is still about 0.163 at bin 256,
                // so the amplitudes remain positive.
                sgram->data[i][k] = 1.0 / (1.0 + 0.02 * static_cast<double>(k)) + 0.1 * std::sin(0.01 * i + 0.1 * k);
                spectral->data[i][k] = -5.0 - 30.0 * std::exp(-static_cast<double>(k) / 60.0);
            }
            sigmoid->data[i][0] = 2.0 + 0.5 * std::sin(0.02 * static_cast<double>(i));
            sigmoid->data[i][1] = -20.0;
        }
    }
};

// The order of the fields matters: the suite below fills them by position.
struct Options {
    bool sigmoid = true, frFlag = true, rpFlag = true, proportional = false;
};

using testsupport::Reports;
using testsupport::WorkerCount;
constexpr auto record = testsupport::recordReport;

// The handle returned is still owned by s, which must outlive its use.
qvDMatrix apOf(const Source &s, const Options &o)
{
    return o.sigmoid ? s.sigmoid.get() : s.spectral.get();
}

Vector synthesise(const Source &s, const Options &o, Reports *reports)
{
    qvSRand(seed);
    return Vector(xvelmorinKolvexSynthNx(nullptr, nullptr, s.f0.get(), s.vuv.get(), apOf(s, o), 0.0, s.sgram.get(), 0.0,
                                         1.0, 1.0, 1.0, 70.0, 0.5, 4000.0, 0.2, shiftm, fs, 500.0, o.sigmoid, 0, 0,
                                         o.frFlag, 0, o.rpFlag, o.proportional, reports != nullptr ? record : nullptr,
                                         reports));
}

// The same synthesis pulse by pulse through the public kernels, each
// drawing its numbers from the sequence when it runs.
Vector pulseByPulse(const Source &s, const Options &o)
{
    qvSRand(seed);
    const int order = qvNextPow2(static_cast<int>(2 * Source::bins - 2));
    velmorin::OwnedFFT dual(qvInitBatchedFFTByPlugin(nullptr, order, 2, 33));
    velmorin::OwnedFFT single(qvInitFFTByPlugin(nullptr, order, 33));
    std::unique_ptr<VelmorinSynthInfoKolvex, InfoDeleter> info(
        xtsCreateSynthInfo(nullptr, single.get(), 1.0, 70.0, 4000.0, fs, o.frFlag, o.rpFlag));
    const long fftl = qvGetFFTLength(single.get());
    // 1199 steps of 80 samples and the first sample make 95921. The length must agree with the
    // entry point's, as sameBits compares lengths first.
    const long total = static_cast<long>(static_cast<double>(Source::frames - 1) * shiftm / 1000.0 * fs) + 1;
    Vector out = filled(total, 0.0);
    double f0 = 0, raw = 0, vuv = 0, phase = 0, location = 0, nextF0 = 0, nextRaw = 0, nextVuv = 0, nextPhase = 0,
           nextLocation = 0;
    long noise = 0, nextNoise = 0;
    auto at = [&](long n, double previous, double &a, double &b, double &c, double &d, double &e, long &g) {
        return tsInterpolateSource(s.f0.get(), s.vuv.get(), 0.0, n, 1.0, 1.0, shiftm, fs, 500.0, previous, &a, &b, &c,
                                   &d, &e, &g) != 0;
    };
    // Sample 1 continues from the phase of sample 0, so the two calls must run in this order; &&
    // also skips the second when the contour has already ended.
    bool running = at(0, 0.0, f0, raw, vuv, phase, location, noise) &&
                   at(1, phase, nextF0, nextRaw, nextVuv, nextPhase, nextLocation, nextNoise);
    // The loop holds the source at samples n and n + 1, because a pulse is found from the phases
    // on both sides of it.
    for (long n = 0; running; n++) {
        double fractional = 0.0;
        if (tsCheckPulse(fs, f0, phase, nextPhase, &fractional)) {
            // Proportional deviation is 0.2 of the period in ms: 2 ms at 100 Hz. Where raw is 0
            // the period of f0 serves, which avoids a division by zero. The constants 0.2 and 0.5
            // repeat the arguments in synthesise and must change with them.
            const double deviation = o.rpFlag && o.proportional ? 0.2 * 1000.0 / (raw > 0.0 ? raw : f0) : 0.5;
            // This comes before the frame is synthesised: the frame uses the buffer filled here,
            // and the random phase must take its numbers ahead of the frame's noise.
            tsUpdateFractionalF0SpectrumBuffer(info.get(), fractional, deviation);
            // The time origin of a response is at fftl / 2, hence the start at n + 1 - 256; early
            // pulses begin before sample 0 and lose that part. Dividing location by the shift in
            // seconds gives a position in frames.
            tsSynthFrameBatchedSI(info.get(), dual.get(), apOf(s, o), 0.0, s.sgram.get(), 0.0,
                                  location / (shiftm / 1000.0), fs, raw, vuv, noise, o.sigmoid, 0, 0, 0, out.get(),
                                  n + 1 - fftl / 2);
        }
        if (n + 1 >= total) break;
        f0 = nextF0, raw = nextRaw, vuv = nextVuv, phase = nextPhase, location = nextLocation, noise = nextNoise;
        // phase now belongs to sample n + 1, the predecessor that sample n + 2 needs.
        running = at(n + 2, phase, nextF0, nextRaw, nextVuv, nextPhase, nextLocation, nextNoise);
    }
    return out;
}

bool sameBits(qvDVector a, qvDVector b)
{
    // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 for equal. The lengths are
    // compared first so that memcmp cannot run past the shorter vector.
    return a->length == b->length && std::memcmp(a->data, b->data, sizeof(double) * a->length) == 0;
}

} // namespace

class SynthPool : public testing::TestWithParam<Options> {};

TEST_P(SynthPool, EveryWorkerCountGivesThePulseByPulseSamples)
{
    const Source s;
    const Options o = GetParam();
    Vector reference = pulseByPulse(s, o);
    Reports oneReports;
    {
        // The block ends the life of this WorkerCount before the loop below makes the next one.
        const WorkerCount one(1);
        Vector y = synthesise(s, o, &oneReports);
        ASSERT_NE(y, nullptr);
        EXPECT_TRUE(sameBits(y.get(), reference.get())) << "one worker";
    }
    ASSERT_FALSE(oneReports.percents.empty());
    EXPECT_EQ(oneReports.percents.back(), 100);
    for (long workers : {2L, 3L, 8L}) {
        const WorkerCount pool(workers);
        Reports reports;
        Vector y = synthesise(s, o, &reports);
        ASSERT_NE(y, nullptr);
        EXPECT_TRUE(sameBits(y.get(), reference.get())) << workers << " workers";
        EXPECT_EQ(reports.percents, oneReports.percents) << workers << " workers";
        // Without a callback the same samples.
        EXPECT_TRUE(sameBits(synthesise(s, o, nullptr).get(), reference.get())) << workers << " workers";
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, SynthPool,
                         testing::Values(Options{}, Options{false, true, true, true},
                                         Options{true, false, false, false}, Options{false, false, true, false}),
                         [](const testing::TestParamInfo<Options> &info) {
                             const Options &o = info.param;
                             // The names must differ from one another and hold no spaces or
                             // dashes; the default set becomes SigmoidFractionalRandomPhase.
                             return std::string(o.sigmoid ? "Sigmoid" : "Spectral") + (o.frFlag ? "Fractional" : "") +
                                    (o.rpFlag ? "RandomPhase" : "") + (o.proportional ? "Proportional" : "");
                         });

TEST(SynthPool, ARefusalStopsEveryWorker)
{
    const Source s;
    for (long workers : {1L, 3L}) {
        const WorkerCount pool(workers);
        Reports reports{{}, 30};
        EXPECT_EQ(synthesise(s, Options{}, &reports), nullptr);
        ASSERT_FALSE(reports.percents.empty());
        EXPECT_EQ(reports.percents.back(), 30);
        // A single 30 at the end of the list means that no worker reported again after the
        // refusal.
        EXPECT_EQ(std::count(reports.percents.begin(), reports.percents.end(), 30), 1);
    }
}
