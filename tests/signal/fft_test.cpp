// Transforms of arrays and records: known answers, a long-double reference
// DFT, round trips and Parseval over every power of two up to 2^16.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvMemory.h"
#include "signal/fft.h"
#include "tests/support/allocationCap.h"
#include "tests/support/fftTestUtil.h"

namespace {

using namespace fftTest;
using Real = long double;

// Reference spectra in long double, bin by bin, with exact twiddles.
class ReferenceDFT {
public:
    // Tabulates one full turn in n steps. bin reduces its index modulo n, so no other angle is
    // ever needed and large arguments never reach cos or sin.
    explicit ReferenceDFT(size_t n) : n_(n), cos_(n), sin_(n)
    {
        for (size_t j = 0; j < n; j++) {
            const Real angle = 2 * std::numbers::pi_v<Real> * static_cast<Real>(j) / static_cast<Real>(n);
            cos_[j] = std::cos(angle);
            sin_[j] = std::sin(angle);
        }
    }

    // Bin k of sum x[m] e^(sign*2*pi*i*k*m/N), for sign -1 (forward) or +1.
    template <class T>
    void bin(const T *re, const T *im, size_t k, int sign, Real *outRe, Real *outIm) const
    {
        Real sr = 0, si = 0;
        for (size_t m = 0; m < n_; m++) {
            // The twiddle has period n, so k * m may be reduced first. At the largest length
            // tested, 2^16, the product stays below 2^32.
            const size_t j = (k * m) % n_;
            const Real c = cos_[j], s = sign * sin_[j];
            // A null im stands for a real input. This lets the real tests use the same sum.
            const Real xr = re[m], xi = im != nullptr ? static_cast<Real>(im[m]) : 0;
            sr += xr * c - xi * s;
            si += xr * s + xi * c;
        }
        *outRe = sr;
        *outIm = si;
    }

    // The bins worth checking: every one for short lengths, else the edges,
    // the quarter and half points and a spread of others.
    std::vector<size_t> bins() const
    {
        std::vector<size_t> out;
        // One bin costs n steps, so checking all of them grows with n squared. Above 512 points a
        // small selection keeps the test fast.
        if (n_ <= 512) {
            for (size_t k = 0; k < n_; k++) out.push_back(k);
            return out;
        }
        for (size_t k : {size_t{0}, size_t{1}, size_t{2}, n_ / 4 - 1, n_ / 4, n_ / 4 + 1, n_ / 2 - 1, n_ / 2,
                         n_ / 2 + 1, n_ - 2, n_ - 1}) {
            out.push_back(k);
        }
        // Runs 3, 12, 27, 52, 93 and on, growing by roughly 5/3 each time, so even 2^16 points add
        // few bins. Meeting a bin already listed just checks it twice.
        for (size_t k = 3; k < n_; k = k * 5 / 3 + 7) out.push_back(k);
        return out;
    }

private:
    size_t n_;
    std::vector<Real> cos_, sin_;
};

// Sums in long double so that the rounding of float or double sums does not blur the comparison.
template <class T>
Real energy(const std::vector<T> &x)
{
    Real sum = 0;
    for (T v : x) sum += static_cast<Real>(v) * v;
    return sum;
}

// Relative tolerance: 1e-12 * log2 N for double, 1e-5 for float, measured
// against the spectrum's root-mean-square magnitude.
template <class T>
double tolerance(int order)
{
    // order is log2 N, so the double bound grows with the number of passes: 3e-12 at 8 points,
    // 1.6e-11 at 2^16.
    return std::is_same_v<T, double> ? 1e-12 * order : 1e-5;
}

template <class T>
void checkComplexOrder(int order)
{
    SCOPED_TRACE("order " + std::to_string(order));
    const size_t n = size_t{1} << order;
    const int ni = static_cast<int>(n);
    const ReferenceDFT dft(n);
    const auto re0 = noise<T>(n, 11 + order), im0 = noise<T>(n, 97 + order);
    auto re = re0, im = im0;
    ASSERT_EQ(complexArray(re.data(), im.data(), ni, 0), 1);

    // By Parseval the root-mean-square magnitude of the N bins equals the square root of the input
    // energy, so dividing by scale turns a bin's error into a relative one.
    const Real scale = std::sqrt(energy(re0) + energy(im0));
    const double tol = tolerance<T>(order);
    for (size_t k : dft.bins()) {
        Real r, i;
        dft.bin(re0.data(), im0.data(), k, -1, &r, &i);
        ASSERT_LE(std::hypot(re[k] - r, im[k] - i) / scale, tol) << "bin " << k;
    }
    // Parseval: sum |x|^2 = sum |X|^2 / N.
    EXPECT_NEAR(static_cast<double>((energy(re) + energy(im)) / n / (scale * scale)), 1.0, tol);

    // The inverse against the reference inverse of the spectrum just made.
    const auto specRe = re, specIm = im;
    ASSERT_EQ(complexArray(re.data(), im.data(), ni, 1), 1);
    for (size_t m : dft.bins()) {
        Real r, i;
        dft.bin(specRe.data(), specIm.data(), m, +1, &r, &i);
        // The reference sum is not divided by N, hence r / n. A sample's root-mean-square size is
        // scale / sqrt(n), which is why the error is multiplied by sqrt(n).
        ASSERT_LE(std::hypot(re[m] - r / n, im[m] - i / n) * std::sqrt(Real(n)) / scale, tol) << "sample " << m;
    }
    for (size_t m = 0; m < n; m++) {
        ASSERT_LE(std::hypot(re[m] - re0[m], im[m] - im0[m]) * std::sqrt(Real(n)) / scale, tol) << m;
    }
}

template <class T>
void checkRealOrder(int order)
{
    SCOPED_TRACE("order " + std::to_string(order));
    const size_t n = size_t{1} << order;
    const int ni = static_cast<int>(n);
    const ReferenceDFT dft(n);
    const auto x0 = noise<T>(n, 5 + order);
    auto x = x0;
    ASSERT_EQ(realArray(x.data(), ni, 0), 1);

    const Real scale = std::sqrt(energy(x0));
    const double tol = tolerance<T>(order);
    // Bins 0 and n/2 are real, occupy cells 0 and 1 and occur once in the full spectrum. Each bin
    // between them also stands for its conjugate above n/2 and counts twice. At n = 2 the loop
    // does not run.
    Real spectralEnergy = static_cast<Real>(x[0]) * x[0] + static_cast<Real>(x[1]) * x[1];
    for (size_t k = 1; k < n / 2; k++) {
        spectralEnergy += 2 * (static_cast<Real>(x[2 * k]) * x[2 * k] + static_cast<Real>(x[2 * k + 1]) * x[2 * k + 1]);
    }
    EXPECT_NEAR(static_cast<double>(spectralEnergy / n / (scale * scale)), 1.0, tol);
    for (size_t k : dft.bins()) {
        // Bins above n/2 are not stored: they are conjugates of the ones below.
        if (k > n / 2) continue;
        Real r, i;
        dft.bin(x0.data(), static_cast<const T *>(nullptr), k, -1, &r, &i);
        Real gotRe, gotIm;
        if (k == 0) {
            gotRe = x[0], gotIm = 0;
        } else if (k == n / 2) {
            // At n = 2 bin 1 is the half point, so it is read from cell 1 here. The general case
            // would read cells 2 and 3, past the end.
            gotRe = x[1], gotIm = 0;
        } else {
            gotRe = x[2 * k], gotIm = x[2 * k + 1];
        }
        ASSERT_LE(std::hypot(gotRe - r, gotIm - i) / scale, tol) << "bin " << k;
    }

    // The inverse of an arbitrary packed spectrum against the reference
    // inverse of the conjugate-symmetric spectrum it stands for.
    const auto packed = noise<T>(n, 71 + order);
    // Both start at zero, and the imaginary parts of bins 0 and n/2 stay so, as a real signal
    // requires.
    std::vector<T> fullRe(n), fullIm(n);
    fullRe[0] = packed[0];
    fullRe[n / 2] = packed[1];
    for (size_t k = 1; k < n / 2; k++) {
        fullRe[k] = fullRe[n - k] = packed[2 * k];
        fullIm[k] = packed[2 * k + 1];
        fullIm[n - k] = -packed[2 * k + 1];
    }
    auto y = packed;
    ASSERT_EQ(realArray(y.data(), ni, 1), 1);
    const Real packedScale = std::sqrt(energy(fullRe) + energy(fullIm));
    for (size_t m : dft.bins()) {
        Real r, i;
        dft.bin(fullRe.data(), fullIm.data(), m, +1, &r, &i);
        // packedScale is the root of the whole spectral energy, so a sample's root-mean-square
        // size is packedScale / n. That explains the factor n here where the complex test has
        // sqrt(n).
        ASSERT_LE(std::abs(y[m] - r / n) * n / packedScale, tol) << "sample " << m;
    }

    // x still holds the forward spectrum from the start of this function, so its inverse must give
    // back x0.
    ASSERT_EQ(realArray(x.data(), ni, 1), 1);
    for (size_t m = 0; m < n; m++) {
        ASSERT_LE(std::abs(x[m] - x0[m]) * std::sqrt(Real(n)) / scale, tol) << m;
    }
}

TEST(FFTArray, ComplexMatchesReferenceDoubleAndFloat)
{
    for (int order = 1; order <= 16; order++) {
        checkComplexOrder<double>(order);
        checkComplexOrder<float>(order);
    }
}

TEST(FFTArray, RealMatchesReferenceDoubleAndFloat)
{
    for (int order = 1; order <= 16; order++) {
        checkRealOrder<double>(order);
        checkRealOrder<float>(order);
    }
}

TEST(FFTArray, KnownSmallTransforms)
{
    {
        std::vector<double> x{3, 5};
        ASSERT_EQ(rfftarray(x.data(), 2, 0), 1);
        // The sum 3 + 5 and the difference 3 - 5. The inverse halves: (8 - 2) / 2 = 3 and (8 + 2)
        // / 2 = 5, which is exact in binary.
        EXPECT_EQ(x, (std::vector<double>{8, -2}));
        ASSERT_EQ(rfftarray(x.data(), 2, 1), 1);
        EXPECT_EQ(x, (std::vector<double>{3, 5}));
    }
    {
        std::vector<double> x{1, 0, 0, 0, 0, 0, 0, 0};
        ASSERT_EQ(rfftarray(x.data(), 8, 0), 1);
        const std::vector<double> expected{1, 1, 1, 0, 1, 0, 1, 0};
        for (int k = 0; k < 8; k++) EXPECT_NEAR(x[k], expected[k], 1e-15) << k;
    }
    {
        std::vector<double> x{0, 1, 0, 0, 0, 0, 0, 0};
        ASSERT_EQ(rfftarray(x.data(), 8, 0), 1);
        const double r = std::sqrt(0.5);
        // One sample of delay turns bin k by -k * 45 degrees: bin 4 is -1 in cell 1, bin 1 is r -
        // ir, bin 2 is -i and bin 3 is -r - ir.
        const std::vector<double> expected{1, -1, r, -r, 0, -1, -r, -r};
        for (int k = 0; k < 8; k++) EXPECT_NEAR(x[k], expected[k], 1e-15) << k;
    }
    {
        std::vector<double> re{1, 0, 0, 0}, im{0, 0, 0, 0};
        ASSERT_EQ(fftarray(re.data(), im.data(), 4, 0), 1);
        EXPECT_EQ(re, (std::vector<double>{1, 1, 1, 1}));
        EXPECT_EQ(im, (std::vector<double>{0, 0, 0, 0}));
        ASSERT_EQ(fftarray(re.data(), im.data(), 4, 1), 1);
        EXPECT_EQ(re, (std::vector<double>{1, 0, 0, 0}));
        EXPECT_EQ(im, (std::vector<double>{0, 0, 0, 0}));
    }
    {
        // A single tone lands in exactly one bin, with the forward sign.
        const int n = 16, tone = 3;
        std::vector<double> re(n), im(n);
        for (int m = 0; m < n; m++) {
            re[m] = std::cos(2 * std::numbers::pi * tone * m / n);
            im[m] = std::sin(2 * std::numbers::pi * tone * m / n);
        }
        ASSERT_EQ(fftarray(re.data(), im.data(), n, 0), 1);
        for (int k = 0; k < n; k++) {
            // The tone turns with a positive sign and the forward transform with a negative one,
            // so they cancel in bin 3, where 16 ones add up. With the sign reversed the peak would
            // appear in bin 13.
            EXPECT_NEAR(re[k], k == tone ? n : 0, 1e-13) << k;
            EXPECT_NEAR(im[k], 0, 1e-13) << k;
        }
    }
}

// The kernels' own work areas start on cache lines; the caller's arrays need
// not: arrays one element off give the same values, bit for bit, in both
// directions, including lengths whose passes run block by block.
template <class T>
void checkAnyAlignment(int order)
{
    SCOPED_TRACE("order " + std::to_string(order));
    const size_t n = size_t{1} << order;
    const int ni = static_cast<int>(n);
    const auto re0 = noise<T>(n, 3 + order), im0 = noise<T>(n, 4 + order);
    // One spare element in front: the data starts at index 1, one element past whatever boundary
    // the allocation has.
    std::vector<T> shiftedRe(n + 1), shiftedIm(n + 1);
    for (int inverse : {0, 1}) {
        auto re = re0, im = im0;
        // Filled again for each direction, as the transforms overwrite their arrays.
        std::copy(re0.begin(), re0.end(), shiftedRe.begin() + 1);
        std::copy(im0.begin(), im0.end(), shiftedIm.begin() + 1);
        ASSERT_EQ(complexArray(re.data(), im.data(), ni, inverse), 1);
        ASSERT_EQ(complexArray(shiftedRe.data() + 1, shiftedIm.data() + 1, ni, inverse), 1);
        EXPECT_TRUE(std::equal(re.begin(), re.end(), shiftedRe.begin() + 1)) << "complex, inverse " << inverse;
        EXPECT_TRUE(std::equal(im.begin(), im.end(), shiftedIm.begin() + 1)) << "complex, inverse " << inverse;

        auto x = re0;
        // The complex call above left a spectrum in shiftedRe, so the real test needs fresh input
        // there too.
        std::copy(re0.begin(), re0.end(), shiftedRe.begin() + 1);
        ASSERT_EQ(realArray(x.data(), ni, inverse), 1);
        ASSERT_EQ(realArray(shiftedRe.data() + 1, ni, inverse), 1);
        EXPECT_TRUE(std::equal(x.begin(), x.end(), shiftedRe.begin() + 1)) << "real, inverse " << inverse;
    }
}

TEST(FFTArray, ArraysNeedNoAlignment)
{
    for (int order : {3, 4, 7, 10, 12, 13, 14}) {
        checkAnyAlignment<double>(order);
        checkAnyAlignment<float>(order);
    }
}
TEST(FFTArray, RefusesLengthsThatAreNotPowersOfTwo)
{
    // 1 is refused although it is 2^0: the shortest transform has two points. Zero and negative
    // lengths get the same answer.
    for (int n : {6, 1, 0, -4, 12, 1000}) {
        SCOPED_TRACE(n);
        // Six values are enough even for the lengths 12 and 1000, because a refused call must not
        // touch the arrays. The comparisons at the end check this.
        std::vector<double> re{1, 2, 3, 4, 5, 6}, im{6, 5, 4, 3, 2, 1};
        std::vector<float> ref{1, 2, 3, 4, 5, 6}, imf{6, 5, 4, 3, 2, 1};
        const auto re0 = re, im0 = im;
        const auto ref0 = ref, imf0 = imf;
        testing::internal::CaptureStderr();
        EXPECT_EQ(fftarray(re.data(), im.data(), n, 0), 0);
        EXPECT_EQ(rfftarray(re.data(), n, 1), 0);
        EXPECT_EQ(fftarrayf(ref.data(), imf.data(), n, 0), 0);
        EXPECT_EQ(rfftarrayf(ref.data(), n, 0), 0);
        const std::string message = "fft error: fft point must be a power of 2\n";
        // One message for each of the four calls, whatever the precision or direction.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), message + message + message + message);
        EXPECT_EQ(re, re0);
        EXPECT_EQ(im, im0);
        EXPECT_EQ(ref, ref0);
        EXPECT_EQ(imf, imf0);
    }
}

TEST(FFTRecord, CreationGettersAndRefusedOrders)
{
    // A batch of 0 is raised to 1, and so is the negative one below, rather than refused.
    qvFFTRec *rec = qvInitBatchedFFT(5, 0, 64);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(qvGetFFTOrder(rec), 5);
    EXPECT_EQ(qvGetFFTBatch(rec), 1);
    EXPECT_EQ(qvGetFFTLength(rec), 32);
    EXPECT_EQ(dvgetfftlength(rec), 32);
    EXPECT_EQ(qvFreeFFT(rec), 1);

    rec = qvInitBatchedFFT(3, -2, 33);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(dvgetfftbatch(rec), 1);
    EXPECT_EQ(dvfreefft(rec), 1);

    // Orders start at 1. Order 31 would mean 2^31 points, more than a 32-bit int can hold.
    for (int order : {0, -1, 31, 64}) EXPECT_EQ(qvInitFFT(order, 64), nullptr) << order;

    EXPECT_EQ(qvGetFFTOrder(nullptr), 0);
    EXPECT_EQ(qvGetFFTBatch(nullptr), 0);
    EXPECT_EQ(qvGetFFTLength(nullptr), 0);
    EXPECT_EQ(qvFreeFFT(nullptr), 0);
    EXPECT_EQ(qvResetFFT(nullptr, 3), 0);
    double a[2] = {1, 2}, b[2] = {0, 0};
    EXPECT_EQ(execFFT(nullptr, a, b, 0), 0);
    EXPECT_EQ(execRealFFT(nullptr, a, 0), 0);
}

// A record whose memory cannot be had fails by the allocation rule, as
// every allocation does: null and silent with the exit flag at 0, "Can't
// malloc" and status 255 with it at 1, a throw only inside a throwing
// scope. The tables of order 25 take 1.7 GB, more than the children have.
using FFTRecordDeathTest = qvtest::AllocationCapDeathTest;

TEST_F(FFTRecordDeathTest, ARecordWithoutMemoryFollowsTheAllocationRule)
{
    constexpr int order = 25;
    // Each statement runs in a child process, so the address-space cap and the exit flag set there
    // do not reach the other tests. The child reports through its exit status: 0 if both records
    // came back null.
    EXPECT_EXIT(
        {
            qvtest::capAddressSpace();
            qvSetMallocExitFlag(0);
            exit(qvInitFFT(order, 64) == nullptr && qvInitBatchedFFT(order, 4, 64) == nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("Can't")));
    // The flag is not set here, so the child relies on its starting value being 1. The size in the
    // message is 52 bytes for each of the 2^25 points and changes if the tables do.
    EXPECT_EXIT(
        {
            qvtest::capAddressSpace();
            qvInitFFT(order, 64);
        },
        testing::ExitedWithCode(255), qvtest::printedLast("Can't malloc 1744830528 bytes\n"));
    // Status 0 can come just from the catch block. A null return falls through to status 1, and an
    // exit by the allocation rule would give 255.
    EXPECT_EXIT(
        {
            qvtest::capAddressSpace();
            const qv::ThrowingAllocations scope;
            try {
                qvInitFFT(order, 64);
            } catch (const std::bad_alloc &) {
                exit(0);
            }
            exit(1);
        },
        testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("Can't")));
}

TEST(FFTRecord, ExecutorsMatchArrayTransformsAndFollowReset)
{
    qvFFTRec *rec = dvinitfft(4, 64);
    ASSERT_NE(rec, nullptr);
    // Goes up from 16 to 128 points and then down to 4, so the record has to follow a reset in
    // both directions. Order 4 is the one it was created with and needs no reset.
    for (int order : {4, 7, 2}) {
        SCOPED_TRACE(order);
        if (order != qvGetFFTOrder(rec)) {
            ASSERT_EQ(qvResetFFT(rec, order), 1);
        }
        const int n = 1 << order;
        EXPECT_EQ(qvGetFFTLength(rec), n);

        auto re = noise<double>(n, 1), im = noise<double>(n, 2);
        auto re2 = re, im2 = im;
        ASSERT_EQ(execFFT(rec, re.data(), im.data(), 0), 1);
        ASSERT_EQ(fftarray(re2.data(), im2.data(), n, 0), 1);
        // Compared bit for bit: a record must give the very values of the array transform, not
        // merely close ones.
        EXPECT_EQ(re, re2);
        EXPECT_EQ(im, im2);

        auto x = noise<double>(n, 3);
        auto x2 = x;
        ASSERT_EQ(execRealFFT(rec, x.data(), 0), 1);
        ASSERT_EQ(rfftarray(x2.data(), n, 0), 1);
        EXPECT_EQ(x, x2);
        // Continues from the spectrum the forward call left in x, which was just shown to equal
        // x2, so both inverses start from the same data.
        ASSERT_EQ(execRealFFT(rec, x.data(), 1), 1);
        ASSERT_EQ(rfftarray(x2.data(), n, 1), 1);
        EXPECT_EQ(x, x2);

        auto f = noise<float>(n, 4), fi = noise<float>(n, 5);
        auto f2 = f, fi2 = fi;
        ASSERT_EQ(execFFTF(rec, f.data(), fi.data(), 1), 1);
        ASSERT_EQ(fftarrayf(f2.data(), fi2.data(), n, 1), 1);
        EXPECT_EQ(f, f2);
        ASSERT_EQ(execRealFFTF(rec, f.data(), 0), 1);
        ASSERT_EQ(rfftarrayf(f2.data(), n, 0), 1);
        EXPECT_EQ(f, f2);
    }
    // A refused order keeps the record as it was.
    EXPECT_EQ(dvresetfft(rec, 31), 0);
    EXPECT_EQ(dvresetfft(rec, 0), 0);
    // Both refusals leave the order at 2, the last one set in the loop.
    EXPECT_EQ(qvGetFFTOrder(rec), 2);
    EXPECT_EQ(qvGetFFTLength(rec), 4);
    qvFreeFFT(rec);
}

// The power executor squares the bins inside the transform: the same
// spectrum as the transform followed by the power conversion, to rounding
// (a fused multiply-add may round once where the two steps round twice),
// mirrored exactly, on lengths that take the vector paths and the short
// ones that do not.
template <class T>
void checkPowerExecutor(int order)
{
    SCOPED_TRACE("order " + std::to_string(order));
    const int n = 1 << order;
    qvFFTRec *rec = qvInitFFT(order, 64);
    ASSERT_NE(rec, nullptr);
    for (T p : {T(1), T(0.5)}) {
        auto x = noise<T>(n, 7 + order), expected = x;
        ASSERT_EQ(realArray(expected.data(), n, 0), 1);
        power(expected.data(), p, n);
        // The record has a batch of 1, so the batch executor handles exactly this one block of n
        // values.
        ASSERT_EQ(batchPower(rec, x.data(), p), 1);
        const T peak = *std::max_element(expected.begin(), expected.end());
        // Measured against the largest bin, because rounding in the transform scales with the
        // whole signal: a bin close to zero can be off by many times its own size.
        const T tol = 4 * std::numeric_limits<T>::epsilon() * peak;
        for (int k = 0; k < n; k++) ASSERT_NEAR(x[k], expected[k], tol) << "bin " << k << ", p " << p;
        // Starts at 1 and stops before n/2 because bins 0 and n/2 have no partner. At 8 points the
        // pairs are 1 and 7, 2 and 6, 3 and 5.
        for (int k = 1; k < n / 2; k++) ASSERT_EQ(x[k], x[n - k]) << "bin " << k;
    }
    qvFreeFFT(rec);
}

TEST(FFTRecord, PowerExecutorMatchesTransformThenPower)
{
    for (int order = 1; order <= 13; order++) {
        checkPowerExecutor<double>(order);
        checkPowerExecutor<float>(order);
    }
}

} // namespace
