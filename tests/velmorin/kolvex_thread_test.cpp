// The per-channel normalized spectrum run by one thread per channel on a
// shared record, as the F0 analysis runs it: no lock, and every channel's
// result equal to the single form's. The same on records of an FFT plug-in
// that transforms whole batches in one call.
#include <array>

#include <gtest/gtest.h>

#include "base/qvPlugin.h"
#include "base/qvThread.h"
#include "tests/support/kolvex_test_util.h"

using namespace kolvextest;

namespace {

// Builds a reference with the single form on a record of batch 1, frame by frame and channel by
// channel, then has one thread per channel run the same frames on one shared record and compares
// the two bin by bin. The threads share the record, the signal and one output vector, which is cut
// into a block of FFT length per channel. Nothing is compared until every thread has been waited
// for. The plug-in test also compares batched and single calls, and has to take its references
// before it selects the plug-in.
constexpr double fs = 16000.0;
constexpr long channels = 4;
constexpr int frames = 6;
constexpr double channelF0[channels] = {70.0, 105.0, 160.0, 240.0};

double frameTime(int frame) { return 0.1 + 0.0125 * frame; }

struct Params {
    long version;
    double lower, compensation, kevrani, exponent, cfb;
    qvBool dcRemoval, kevraniSmoothing;
    long order;
};

Params defaultsOf(long version)
{
    Params p{};
    p.version = version;
    tbGetKolvexDefaultParamsGen9(&p.lower, &p.compensation, &p.kevrani, &p.exponent, &p.cfb, &p.dcRemoval,
                                 &p.kevraniSmoothing, version);
    // The order depends on the lower limit and cfb, so the defaults have to be filled in first.
    p.order = tbGetKolvexFFTPow2Gen9(p.lower, p.cfb, fs, 0, version);
    return p;
}

// normalized[frame][channel]: the single form on a record of batch 1.
using Results = std::array<std::array<std::vector<double>, channels>, frames>;

Results singleResults(const Params &p, qvDVector x)
{
    Body single = makeBody(p.order, 1, p.version);
    const long fftl = tbGetBodyRecFFTLength(single.get());
    Vector out = filled(fftl, 0.0);
    Results results;
    for (int frame = 0; frame < frames; frame++) {
        for (long k = 0; k < channels; k++) {
            // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
            // returning void.
            EXPECT_EQ(tbGetKolvexNormalizedSpectrum(single.get(), x, frameTime(frame), channelF0[k], p.lower, p.cfb,
                                                    p.compensation, p.exponent, fs, p.dcRemoval, 1, 1, out.get(),
                                                    nullptr, nullptr),
                      QV_TRUE);
            // Copied at once, since the next call writes into the same vector.
            results[frame][k] = valuesOf(out.get());
        }
    }
    return results;
}

// Another FFT rounds differently; ratios of the weak high bins magnify that.
double tolerance = 1e-9;

void expectClose(const std::vector<double> &actual, const std::vector<double> &expected, const std::string &what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); i++) {
        // The margin is absolute near zero and relative for large values: with a tolerance of
        // 1e-9, an expected 0 allows 1e-9 and an expected 999 allows 1e-6.
        ASSERT_NEAR(actual[i], expected[i], tolerance * (1.0 + std::abs(expected[i]))) << what << " bin " << i;
    }
}

// The pointers are borrowed from expectThreadsMatch and must stay valid until the thread has been
// waited for. The results and the flag are written by the job's own thread and read only after
// that wait.
struct Job {
    KolvexBodyRec *body;
    qvDVector x;
    qvDVector normalized;
    long index;
    const Params *params;
    std::array<std::vector<double>, frames> results; // the channel's slice after each frame
    bool ok = true;
};

int runChannel(void *data)
{
    auto *job = static_cast<Job *>(data);
    const Params &p = *job->params;
    const long fftl = tbGetBodyRecFFTLength(job->body);
    for (int frame = 0; frame < frames; frame++) {
        // After a first failure the && skips the remaining calls, so ok stays false whatever the
        // later frames would give.
        job->ok = job->ok && tbGetKolvexNormalizedSpectrumThreaded(job->body, job->x, frameTime(frame), job->index,
                                                                   channelF0[job->index], p.lower, p.cfb,
                                                                   p.compensation, p.exponent, fs, p.dcRemoval, 1, 1,
                                                                   job->normalized, nullptr, nullptr) == QV_TRUE;
        // The threads are not in step, so another channel may be at a different frame; only this
        // channel's block is read, and before its next frame overwrites it. With an FFT length of
        // 1024, channel 2 reads values 2048 to 3071.
        job->results[frame] = valuesOf(job->normalized, job->index * fftl, fftl);
    }
    return 0;
}

// Every channel on a thread of its own, all on one record.
void expectThreadsMatch(const Params &p, qvDVector x, const Results &expected)
{
    Body shared = makeBody(p.order, channels, p.version, true, true);
    const long fftl = tbGetBodyRecFFTLength(shared.get());
    Vector normalized = filled(channels * fftl, 0.0);
    std::array<Job, channels> jobs;
    std::array<void *, channels> threads{};
    for (long k = 0; k < channels; k++) {
        // The job is complete before its thread starts, and the fixed array keeps its address
        // valid. The flag is left out here and keeps its initial true.
        jobs[k] = Job{shared.get(), x, normalized.get(), k, &p, {}};
        threads[k] = qvCreateThread(0, 0, runChannel, &jobs[k]);
    }
    // All threads are joined before any result is checked: an ASSERT below returns early, which
    // would destroy the jobs and the record under a running thread.
    for (void *thread : threads) {
        EXPECT_EQ(qvWaitThread(thread), 0);
        qvDestroyThread(thread);
    }
    for (long k = 0; k < channels; k++) {
        ASSERT_TRUE(jobs[k].ok) << p.version << " channel " << k;
        for (int frame = 0; frame < frames; frame++) {
            expectClose(jobs[k].results[frame], expected[frame][k],
                        "version " + std::to_string(p.version) + " channel " + std::to_string(k) + " frame " +
                            std::to_string(frame));
        }
    }
}

} // namespace

TEST(KolvexNormalizedSpectrumThreads, ChannelsOnTheirOwnThreadsMatchTheSingleForm)
{
    Vector x = vectorOf(voicedSignal(131.0, fs, 6000));
    for (long version : {8L, 9L}) {
        const Params p = defaultsOf(version);
        expectThreadsMatch(p, x.get(), singleResults(p, x.get()));
    }
}

#ifdef QV_FFTW_PLUGIN_DIR
TEST(KolvexNormalizedSpectrumThreads, RecordsOnABatchFFTPluginMatchTheInternalFFT)
{
    Vector x = vectorOf(voicedSignal(131.0, fs, 6000));
    for (long version : {8L, 9L}) {
        const Params p = defaultsOf(version);
        // Has to run before the plug-in is selected, or the plug-in would be compared with itself.
        const Results internal = singleResults(p, x.get());
        auto twoWindow = [&](KolvexBodyRec *body) {
            Vector tight = filled(tbGetBodyRecFFTLength(body), 0.0); // exactly one block
            EXPECT_EQ(tbKolvexGeneralBody(body, x.get(), 0.2, 150.0, p.lower, p.cfb, fs, p.dcRemoval, 1, tight.get()),
                      QV_TRUE);
            return valuesOf(tight.get());
        };
        // The temporary record lives until the end of this full expression, so the raw pointer
        // stays valid throughout the call.
        const std::vector<double> internalTwoWindow = twoWindow(makeBody(p.order, channels, version).get());

        qvSetPluginSearchPath(QV_FFTW_PLUGIN_DIR);
        ASSERT_EQ(qvSetDefaultFFTPlugin("fftw"), 1);
        tolerance = 1e-6;
        expectThreadsMatch(p, x.get(), internal);
        // Batched, and single frames on a record of the whole batch, whose
        // plug-in transforms all blocks in one call.
        Body batched = makeBody(p.order, channels, version);
        const long fftl = tbGetBodyRecFFTLength(batched.get());
        Vector list = vectorOf(std::vector<double>(channelF0, channelF0 + channels));
        Vector all = filled(channels * fftl, 0.0), one = filled(fftl, 0.0);
        const std::vector<double> pluginTwoWindow = twoWindow(batched.get());
        for (long k = 0; k < fftl; k++) {
            // The margin is scaled by bin 0 and not by each bin: if bin 0 is 2, every bin may
            // differ by 2e-9, however weak it is.
            ASSERT_NEAR(pluginTwoWindow[k], internalTwoWindow[k], 1e-9 * internalTwoWindow[0]) << version << " " << k;
        }
        for (int frame = 0; frame < frames; frame++) {
            ASSERT_EQ(tbGetKolvexNormalizedSpectrumBatched(batched.get(), x.get(), frameTime(frame), list.get(),
                                                           p.lower, p.cfb, p.compensation, p.exponent, fs, p.dcRemoval,
                                                           1, 1, all.get(), nullptr, nullptr),
                      QV_TRUE);
            for (long k = 0; k < channels; k++) {
                const std::string what = "version " + std::to_string(version) + " channel " + std::to_string(k);
                expectClose(valuesOf(all.get(), k * fftl, fftl), internal[frame][k], "batched " + what);
                // Runs on the record the batched call has just used, so anything left over from
                // the batch that changed a single frame would show here.
                ASSERT_EQ(tbGetKolvexNormalizedSpectrum(batched.get(), x.get(), frameTime(frame), channelF0[k], p.lower,
                                                        p.cfb, p.compensation, p.exponent, fs, p.dcRemoval, 1, 1,
                                                        one.get(), nullptr, nullptr),
                          QV_TRUE);
                expectClose(valuesOf(one.get()), internal[frame][k], "single " + what);
            }
        }
        // The default goes back before the next version computes its internal reference at the top
        // of the loop. The tolerance is a global, so it is restored for tests that run later.
        qvSetDefaultFFTPlugin(nullptr);
        tolerance = 1e-9;
    }
}
#endif
