// The "fftw" plug-in: its transforms, single and batched, agree with the
// internal FFT, and records pick it up as the default plug-in.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "signal/fft.h"
#include "tests/support/fftTestUtil.h"

namespace {

using namespace fftTest;

#ifdef QV_FFTW_PLUGIN_DIR

// Checks the transforms of the loaded plug-in against the internal FFT. The fixture loads the
// plug-in for each test and unloads it afterwards; the tests make records on it, either by passing
// it explicitly or through the default, and hand them to one shared checker. That checker runs a
// whole batch in one call, builds the reference block by block, and bounds the difference by a
// tolerance for the element type. Records are freed in the test body, before the plug-in goes.
class FFTWPlugin : public testing::Test {
protected:
    void SetUp() override
    {
        qvSetPluginSearchPath(QV_FFTW_PLUGIN_DIR);
        qvSearchPluginFile(qvGetPluginHostData(), -1);
        plugin_ = qvLoadFFTPlugin("fftw");
        ASSERT_NE(plugin_, nullptr);
    }
    void TearDown() override
    {
        // The default is cleared first, so that it no longer refers to the plug-in when that is
        // freed.
        qvSetDefaultFFTPlugin(nullptr);
        qvFreeFFTPlugin(plugin_);
    }
    qvPlugin plugin_ = nullptr;
};

template <class T>
double tolerance(int order)
{
    // Double at order 13 is allowed 1.3e-11; float has the same bound at every order.
    return std::is_same_v<T, double> ? 1e-12 * order : 1e-5;
}

// max |a - b| relative to the root-mean-square of b.
template <class T>
double relativeError(const std::vector<T> &a, const std::vector<T> &b)
{
    double err = 0, energy = 0;
    for (size_t i = 0; i < a.size(); i++) {
        // Widening before the subtraction keeps float differences from being rounded again.
        err = std::max(err, std::abs(static_cast<double>(a[i]) - b[i]));
        energy += static_cast<double>(b[i]) * b[i];
    }
    // For a = {3, 4.5} and b = {3, 4} this is 0.5 / sqrt(12.5), about 0.14.
    return err / std::sqrt(energy / static_cast<double>(b.size()));
}

// Every executor of a record on the plug-in against the internal FFT.
template <class T>
void checkAgainstInternal(qvFFTRec *rec)
{
    const int order = qvGetFFTOrder(rec);
    const int n = qvGetFFTLength(rec);
    const int batch = qvGetFFTBatch(rec);
    const size_t total = static_cast<size_t>(n) * batch;
    SCOPED_TRACE("order " + std::to_string(order) + ", batch " + std::to_string(batch));
    for (int inverse : {0, 1}) {
        auto x = noise<T>(total, order), expected = x;
        // Block j starts at j * n: at order 3 with three blocks, at 0, 8 and 16.
        for (int j = 0; j < batch; j++) realArray(expected.data() + j * n, n, inverse);
        ASSERT_EQ(batchReal(rec, x.data(), inverse), 1);
        EXPECT_LE(relativeError(x, expected), tolerance<T>(order));

        auto re = noise<T>(total, 2), im = noise<T>(total, 3), expRe = re, expIm = im;
        for (int j = 0; j < batch; j++) complexArray(expRe.data() + j * n, expIm.data() + j * n, n, inverse);
        ASSERT_EQ(batchComplex(rec, re.data(), im.data(), inverse), 1);
        EXPECT_LE(relativeError(re, expRe), tolerance<T>(order));
        EXPECT_LE(relativeError(im, expIm), tolerance<T>(order));
    }
    auto x = noise<T>(total, 4), original = x;
    ASSERT_EQ(batchPower(rec, x.data(), T(1)), 1);
    auto expected = original;
    for (int j = 0; j < batch; j++) {
        // The reference takes two steps, a forward transform and then the power, where the record
        // does both in one call.
        realArray(expected.data() + j * n, n, 0);
        power(expected.data() + j * n, T(1), n);
    }
    EXPECT_LE(relativeError(x, expected), tolerance<T>(order));
}

TEST_F(FFTWPlugin, AgreesWithTheInternalFFT)
{
    for (int order = 1; order <= 13; order++) {
        for (int batch : {1, 3}) {
            qvFFTRec *rec = qvInitBatchedFFTByPlugin(plugin_, order, batch, 64);
            ASSERT_NE(rec, nullptr);
            checkAgainstInternal<double>(rec);
            checkAgainstInternal<float>(rec);
            EXPECT_EQ(qvFreeFFT(rec), 1);
        }
    }
}

TEST_F(FFTWPlugin, ServesAsTheDefaultAndFollowsANewOrder)
{
    ASSERT_EQ(qvSetDefaultFFTPlugin("fftw"), 1);
    // The record names no plug-in, so the default must be set before this call.
    qvFFTRec *rec = qvInitBatchedFFT(5, 4, 33);
    ASSERT_NE(rec, nullptr);
    checkAgainstInternal<double>(rec);
    ASSERT_EQ(qvResetFFT(rec, 9), 1);
    checkAgainstInternal<double>(rec);
    checkAgainstInternal<float>(rec);
    qvFreeFFT(rec);
}

#else

TEST(FFTWPlugin, NotBuilt)
{
    GTEST_SKIP() << "FFTW is not installed";
}

#endif

} // namespace
