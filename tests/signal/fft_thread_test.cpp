// Batched records: every block of a batch, transformed on the record's worker
// threads, equals the same block transformed alone.
#include <cmath>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "signal/fft.h"
#include "tests/support/fftTestUtil.h"

namespace {

using namespace fftTest;

// Runs every executor on a batched record, several times over so that the
// workers are reused, and compares each block with the array transforms.
template <class T>
void checkBatch(qvFFTRec *rec)
{
    const int n = qvGetFFTLength(rec);
    const int batch = qvGetFFTBatch(rec);
    const size_t total = static_cast<size_t>(n) * batch;
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        for (int inverse : {0, 1}) {
            auto x = noise<T>(total, 10 + round), expected = x;
            for (int j = 0; j < batch; j++) realArray(expected.data() + j * n, n, inverse);
            ASSERT_EQ(batchReal(rec, x.data(), inverse), 1);
            EXPECT_EQ(x, expected);

            auto re = noise<T>(total, 20 + round), im = noise<T>(total, 30 + round);
            auto expRe = re, expIm = im;
            for (int j = 0; j < batch; j++) complexArray(expRe.data() + j * n, expIm.data() + j * n, n, inverse);
            ASSERT_EQ(batchComplex(rec, re.data(), im.data(), inverse), 1);
            EXPECT_EQ(re, expRe);
            EXPECT_EQ(im, expIm);
        }
        for (T p : {T(1), T(0.5)}) {
            auto x = noise<T>(total, 40 + round), expected = x;
            qvFFTRec *single = qvInitFFT(qvGetFFTOrder(rec), 64);
            for (int j = 0; j < batch; j++) ASSERT_EQ(batchPower(single, expected.data() + j * n, p), 1);
            qvFreeFFT(single);
            ASSERT_EQ(batchPower(rec, x.data(), p), 1);
            EXPECT_EQ(x, expected);
            for (int j = 0; j < batch; j++) {
                for (int k = 1; k < n / 2; k++) EXPECT_EQ(x[j * n + k], x[j * n + n - k]);
            }
        }
    }
}

// Small batches run on the calling thread, where workers would cost more than
// they save; the large ones (blocks x length x log2 length of well over a
// million) go to the workers. Both must give the same bits.
TEST(FFTBatch, InternalBatchesEqualBlockByBlockTransforms)
{
    const struct {
        int order, batch;
    } cases[] = {{6, 1}, {6, 2}, {6, 3}, {6, 5}, {15, 3}, {13, 12}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order << ", batch " << c.batch);
        qvFFTRec *rec = qvInitBatchedFFT(c.order, c.batch, 64);
        ASSERT_NE(rec, nullptr);
        checkBatch<double>(rec);
        checkBatch<float>(rec);
        EXPECT_EQ(qvFreeFFT(rec), 1);
    }
}

// A reset moves a record from running on the caller to running on its
// workers, and back.
TEST(FFTBatch, WorkersFollowANewOrder)
{
    qvFFTRec *rec = qvInitBatchedFFT(4, 3, 64);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(qvResetFFT(rec, 15), 1);
    EXPECT_EQ(qvGetFFTBatch(rec), 3);
    checkBatch<double>(rec);
    ASSERT_EQ(qvResetFFT(rec, 7), 1);
    EXPECT_EQ(qvGetFFTBatch(rec), 3);
    checkBatch<double>(rec);
    qvFreeFFT(rec);
}

TEST(FFTBatch, NullArgumentsFail)
{
    qvFFTRec *rec = qvInitBatchedFFT(3, 2, 64);
    std::vector<double> x(16, 1.0);
    EXPECT_EQ(qvExecRealFFT(nullptr, x.data(), 0), 0);
    EXPECT_EQ(qvExecRealFFT(rec, nullptr, 0), 0);
    EXPECT_EQ(qvExecFFT(rec, x.data(), nullptr, 0), 0);
    EXPECT_EQ(qvExecFFTPower(nullptr, x.data(), 1), 0);
    // The record still works after the refusals.
    EXPECT_EQ(qvExecRealFFT(rec, x.data(), 0), 1);
    EXPECT_EQ(x[0], 8.0);
    EXPECT_EQ(x[8], 8.0);
    qvFreeFFT(rec);
}

// Batches large enough for the workers, on records of their own.
TEST(FFTBatch, RecordsOnSeveralThreadsAreIndependent)
{
    std::vector<std::thread> callers;
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; t++) {
        callers.emplace_back([t, &ok] {
            const int batch = 6 + t / 2;
            qvFFTRec *rec = qvInitBatchedFFT(14 + t % 2, batch, 64);
            const int n = qvGetFFTLength(rec);
            auto x = noise<double>(static_cast<size_t>(batch) * n, t), original = x;
            int good = 1;
            for (int round = 0; round < 5; round++) {
                good &= qvExecRealFFT(rec, x.data(), 0);
                good &= qvExecRealFFT(rec, x.data(), 1);
            }
            for (size_t i = 0; i < x.size(); i++) good &= std::abs(x[i] - original[i]) < 1e-12 ? 1 : 0;
            ok[t] = good & qvFreeFFT(rec);
        });
    }
    for (auto &c : callers) c.join();
    EXPECT_EQ(ok, std::vector<int>(4, 1));
}

} // namespace
