// The batched drivers on the worker pool: the same F0, candidates and
// reports whatever the number of workers, and a refusal that stops them all.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvWorkers.h"
#include "f0_test_util.h"
#include "matrix/mowned.h"
#include "tests/support/poolTestUtil.h"
#include "vector/scalarmath.h"
#include "velmorin/velmorinAperiodicity.h"

using namespace f0test;

namespace {

// Runs the F0 extraction, the spectrogram and the aperiodicity analysis with several worker counts
// and demands the bits of the one-worker run, so the way frames are shared out may not change even
// a rounding. Each comparison first makes its reference under a WorkerCount of 1 held in a block
// of its own, then repeats the analysis under larger counts. The callback record gathers the
// reported percentages in a Reports, and these have to agree as well. When the Reports names a
// percentage to refuse at, the analysis must give up and return null.
constexpr double fs = 8000.0;
constexpr double shiftMs = 2.0;

// A voiced stretch of two F0s and a silent gap: frames of every kind.
Vector testSignal(long frames)
{
    // One sample beyond the last frame's position: 301 frames of 2 ms at 8 kHz give 300 * 16 + 1 =
    // 4801 samples. Without the added 1 the last frame would lie past the end.
    const long n = static_cast<long>(static_cast<double>(frames - 1) * shiftMs / 1000.0 * fs) + 1;
    std::vector<double> x = pulseTrain(150.0, fs, n / 2);
    const std::vector<double> second = glottalSource(230.0, fs, n / 3);
    x.resize(x.size() + static_cast<size_t>(n / 10), 0.0);
    x.insert(x.end(), second.begin(), second.end());
    // The parts ask for n/2, n/10 and n/3 samples, 4480 of the 4801 for 301 frames. This resize
    // fills the rest with zeros and fixes the length on which the frame count depends.
    x.resize(static_cast<size_t>(n), 0.0);
    return vectorOf(x);
}

using testsupport::Reports;
using testsupport::WorkerCount;
constexpr auto record = testsupport::recordReport;

// Stricter than ==: 0.0 and -0.0 differ here, while NaNs with the same bits agree. The lengths are
// compared first, so memcmp does not read past the shorter vector.
bool sameBits(qvDVector a, qvDVector b)
{
    return a->length == b->length && std::memcmp(a->data, b->data, sizeof(double) * a->length) == 0;
}

} // namespace

// The parameter is the number of frames.
class KolvexF0Pool : public testing::TestWithParam<long> {};

// Frame counts that do (256: four chunks of 64) and do not (301) divide
// into chunks; versions of both generations' settings.
TEST_P(KolvexF0Pool, EveryWorkerCountGivesTheOneWorkerResultBitForBit)
{
    const long frames = GetParam();
    Vector x = testSignal(frames);
    for (long version : {8L, 1004L}) {
        const Defaults d(version);
        Set reference;
        Sequence referenceSeq;
        Reports referenceReports;
        {
            // The block ends the one-worker setting before the loop below asks for other counts.
            const WorkerCount one(1);
            reference = extract(d, x.get(), fs, Driver::batched, &referenceSeq, shiftMs, record, &referenceReports);
        }
        // Stops the test here, since the next lines read through the pointer.
        ASSERT_NE(reference, nullptr);
        ASSERT_EQ(reference->vector[0]->length, frames);
        for (long workers : {2L, 3L, 8L}) {
            // A thread per channel asked for runs on the pool all the same.
            const Driver driver = workers == 3 ? Driver::threaded : Driver::batched;
            {
                const WorkerCount pool(workers);
                Sequence seq;
                Reports reports;
                Set info = extract(d, x.get(), fs, driver, &seq, shiftMs, record, &reports);
                ASSERT_NE(info, nullptr);
                // Each member is compared whole; the per-frame candidates follow in their own
                // loop.
                for (long m = 0; m < 3; m++) {
                    EXPECT_TRUE(sameBits(reference->vector[m], info->vector[m]))
                        << "member " << m << ", " << workers << " workers, version " << version;
                }
                for (long i = 0; i < frames; i++) {
                    for (long m = 0; m < referenceSeq[i]->num_vector; m++) {
                        ASSERT_TRUE(sameBits(referenceSeq[i]->vector[m], seq[i]->vector[m]))
                            << "frame " << i << " member " << m << ", " << workers << " workers";
                    }
                }
                // The progress has to arrive in the same order too, however the workers finish
                // their chunks.
                EXPECT_EQ(reports.percents, referenceReports.percents) << workers << " workers";
            }
        }
    }
}

// With chunks of 64 frames, 301 leaves a fifth chunk of 45.
INSTANTIATE_TEST_SUITE_P(Frames, KolvexF0Pool, testing::Values(256L, 301L));

// A plain TEST can share the fixture's name, because the parameterized suite is registered as
// Frames/KolvexF0Pool.
TEST(KolvexF0Pool, ARefusalMidwayStopsEveryWorker)
{
    Vector x = testSignal(400);
    const Defaults d(1004);
    for (long workers : {1L, 3L}) {
        const WorkerCount pool(workers);
        // Starts with no reports and makes the callback refuse at 40 percent.
        Reports reports{{}, 40};
        Sequence seq;
        EXPECT_EQ(extract(d, x.get(), fs, Driver::batched, &seq, shiftMs, record, &reports), nullptr);
        // The sequence is an output as well, and a refused run must not hand over a partly filled
        // one.
        EXPECT_EQ(seq.get(), nullptr);
        // back() on an empty vector is undefined, hence the ASSERT.
        ASSERT_FALSE(reports.percents.empty());
        EXPECT_EQ(reports.percents.back(), 40);
        // The reports stop at the first 40: nothing after the refusal.
        EXPECT_EQ(std::count(reports.percents.begin(), reports.percents.end(), 40), 1);
    }
}

namespace {

// The spectrogram of x along an F0 track with voiced and unvoiced frames.
qv::OwnedDMatrix spectrogramOf(qvDVector x, qvDVector f0, Reports *reports)
{
    // The owner takes the returned matrix and frees it. After a refusal it holds null, which the
    // tests compare against.
    return qv::OwnedDMatrix(xvelmorinKolvexBodyGen9Ex(nullptr, nullptr, x, f0, 40.0, -0.3, -0.09, 0.166, 2.5, shiftMs,
                                                      fs, 1024, 1, 1, 1, 0, 1004, record, reports));
}

} // namespace

TEST(KolvexBodyPool, EveryWorkerCountGivesTheOneWorkerSpectrogramBitForBit)
{
    for (long frames : {256L, 301L}) {
        Vector x = testSignal(frames);
        Vector f0(xdvalloc(frames));
        // Each 90 frames hold 60 voiced and 30 unvoiced. Frames 0 to 59 rise from 120 to 179 Hz
        // and 60 to 89 are 0. Frame 90 starts again at 150 Hz, because 90 % 60 is 30, so voiced
        // stretches differ from one another.
        for (long i = 0; i < frames; i++) f0->data[i] = i % 90 < 60 ? 120.0 + static_cast<double>(i % 60) : 0.0;
        qv::OwnedDMatrix reference;
        Reports referenceReports;
        {
            const WorkerCount one(1);
            reference = spectrogramOf(x.get(), f0.get(), &referenceReports);
        }
        ASSERT_NE(reference, nullptr);
        for (long workers : {2L, 3L, 8L}) {
            const WorkerCount pool(workers);
            Reports reports;
            qv::OwnedDMatrix m = spectrogramOf(x.get(), f0.get(), &reports);
            ASSERT_NE(m, nullptr);
            // The sizes must agree before the rows are compared, or memcmp could read outside the
            // reference.
            ASSERT_EQ(m->row, reference->row);
            ASSERT_EQ(m->col, reference->col);
            for (long i = 0; i < m->row; i++) {
                ASSERT_EQ(std::memcmp(m->data[i], reference->data[i], sizeof(double) * m->col), 0)
                    << "row " << i << ", " << workers << " workers";
            }
            EXPECT_EQ(reports.percents, referenceReports.percents) << workers << " workers";
        }
        // The refusal is tried with several workers, where other chunks may be under way when the
        // callback says stop.
        const WorkerCount pool(3);
        Reports refusing{{}, 50};
        EXPECT_EQ(spectrogramOf(x.get(), f0.get(), &refusing), nullptr);
        EXPECT_EQ(refusing.percents.back(), 50);
        EXPECT_EQ(std::count(refusing.percents.begin(), refusing.percents.end(), 50), 1);
    }
}

namespace {

// The sigmoid aperiodicity with its per-frame fit measures, the random
// tail of the band split seeded alike for every run.
struct Aperiodicity {
    qv::OwnedDMatrix parameters;
    Vector residual, logitMean, logitSpread;
};

Aperiodicity aperiodicityOf(qvDVector x, qvDVector f0, qvDVector level, Reports *reports)
{
    // Set before each run, because an earlier run leaves the generator at another point of its
    // sequence and the results would then differ for that reason alone.
    qvSRand(7);
    // Null to begin with, so the owners below have nothing to free if a refused call leaves these
    // unset.
    qvDVector residual = nullptr, mean = nullptr, spread = nullptr;
    // The order of the members matters. A braced list is evaluated from left to right, so the
    // analysis has set the three pointers before the owners read them; putting parameters later
    // would wrap nulls and leak the vectors.
    Aperiodicity a{
        qv::OwnedDMatrix(xvelmorinKolvexAperiodicityRatioSigmoid(x, f0, level, nullptr, shiftMs, fs, 1024, 2.0, 1, 1, 0,
                                                                 1004, record, reports, &residual, &mean, &spread)),
        Vector(residual), Vector(mean), Vector(spread)};
    return a;
}

} // namespace

TEST(KolvexAperiodicityPool, EveryWorkerCountGivesTheOneWorkerResultBitForBit)
{
    for (long frames : {256L, 301L}) {
        Vector x = testSignal(frames);
        Vector f0(xdvalloc(frames)), level(xdvalloc(frames));
        for (long i = 0; i < frames; i++) {
            f0->data[i] = i % 90 < 60 ? 120.0 + static_cast<double>(i % 60) : 0.0;
            // The level follows the F0 track, high in voiced frames and low in the others, so both
            // kinds are analysed.
            level->data[i] = f0->data[i] > 0.0 ? 0.9 : 0.2;
        }
        Aperiodicity reference;
        Reports referenceReports;
        {
            const WorkerCount one(1);
            reference = aperiodicityOf(x.get(), f0.get(), level.get(), &referenceReports);
        }
        ASSERT_NE(reference.parameters, nullptr);
        for (long workers : {2L, 3L, 4L, 8L}) {
            const WorkerCount pool(workers);
            Reports reports;
            Aperiodicity a = aperiodicityOf(x.get(), f0.get(), level.get(), &reports);
            ASSERT_NE(a.parameters, nullptr);
            ASSERT_EQ(a.parameters->row, reference.parameters->row);
            for (long i = 0; i < a.parameters->row; i++) {
                // Rows are compared one at a time through their own pointers, so the test does not
                // rely on the matrix being one block.
                ASSERT_EQ(std::memcmp(a.parameters->data[i], reference.parameters->data[i],
                                      sizeof(double) * a.parameters->col),
                          0)
                    << "row " << i << ", " << workers << " workers";
            }
            EXPECT_TRUE(sameBits(a.residual.get(), reference.residual.get()));
            EXPECT_TRUE(sameBits(a.logitMean.get(), reference.logitMean.get()));
            EXPECT_TRUE(sameBits(a.logitSpread.get(), reference.logitSpread.get()));
            EXPECT_EQ(reports.percents, referenceReports.percents) << workers << " workers";
        }
        const WorkerCount pool(3);
        Reports refusing{{}, 30};
        // The other three members are dropped with the temporary; the null parameters show the
        // refusal.
        EXPECT_EQ(aperiodicityOf(x.get(), f0.get(), level.get(), &refusing).parameters, nullptr);
        EXPECT_EQ(refusing.percents.back(), 30);
        EXPECT_EQ(std::count(refusing.percents.begin(), refusing.percents.end(), 30), 1);
    }
}
