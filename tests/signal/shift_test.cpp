// Circular and zero-fill shifts, and conversions on every block of a batch.
#include <vector>

#include <gtest/gtest.h>

#include "signal/fft.h"

namespace {

using Vec = std::vector<double>;

TEST(Shift, CircularAndDataShiftsOfEveryElementType)
{
    struct Case {
        Vec input;
        int s;
        Vec circular, data;
    };
    // A positive shift moves elements to higher indices. The circular form takes the shift modulo
    // the length, so 5 on four elements acts as 1 and -6 as two places down. The zero-fill form
    // does not wrap: a shift of the length or more, either way, clears everything.
    const Case cases[] = {
        {{0, 1, 2, 3}, 1, {3, 0, 1, 2}, {0, 0, 1, 2}},
        {{0, 1, 2, 3}, -1, {1, 2, 3, 0}, {1, 2, 3, 0}},
        {{0, 1, 2, 3}, 5, {3, 0, 1, 2}, {0, 0, 0, 0}},
        {{0, 1, 2, 3}, -6, {2, 3, 0, 1}, {0, 0, 0, 0}},
        {{0, 1, 2, 3}, 4, {0, 1, 2, 3}, {0, 0, 0, 0}},
        {{0, 1, 2, 3}, 0, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {{0, 1, 2, 3, 4, 5}, 2, {4, 5, 0, 1, 2, 3}, {0, 0, 0, 1, 2, 3}},
        {{1, 2, 3, 4}, -3, {4, 1, 2, 3}, {4, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.s);
        const int n = static_cast<int>(c.input.size());
        // Both functions work in place, so each gets its own copy of the input.
        Vec a = c.input, b = c.input;
        circshift(a.data(), n, c.s);
        datashift(b.data(), n, c.s);
        EXPECT_EQ(a, c.circular);
        EXPECT_EQ(b, c.data);

        // The small whole numbers of the table convert exactly to float, long and short, which
        // lets the same rows serve for every type with exact comparison.
        std::vector<float> f(c.input.begin(), c.input.end());
        std::vector<long> l(c.input.begin(), c.input.end());
        std::vector<short> sh(c.input.begin(), c.input.end());
        circshiftf(f.data(), n, c.s);
        circshiftl(l.data(), n, c.s);
        circshifts(sh.data(), n, c.s);
        EXPECT_EQ(f, std::vector<float>(c.circular.begin(), c.circular.end()));
        EXPECT_EQ(l, std::vector<long>(c.circular.begin(), c.circular.end()));
        EXPECT_EQ(sh, std::vector<short>(c.circular.begin(), c.circular.end()));
        std::vector<long> ld(c.input.begin(), c.input.end());
        std::vector<short> sd(c.input.begin(), c.input.end());
        datashiftl(ld.data(), n, c.s);
        datashifts(sd.data(), n, c.s);
        EXPECT_EQ(ld, std::vector<long>(c.data.begin(), c.data.end()));
        EXPECT_EQ(sd, std::vector<short>(c.data.begin(), c.data.end()));
    }
    // A null array and a length of 0 must be accepted and return without touching memory.
    circshift(nullptr, 4, 1);
    Vec empty;
    datashift(empty.data(), 0, 1);
}

TEST(Shift, PairsShiftBothPartsAndSkipAMissingOne)
{
    Vec re{0, 1, 2, 3}, im{4, 5, 6, 7};
    ricircshift(re.data(), im.data(), 4, 1);
    EXPECT_EQ(re, (Vec{3, 0, 1, 2}));
    EXPECT_EQ(im, (Vec{7, 4, 5, 6}));
    // The imaginary part is optional: with null, just the real part moves, here two places down
    // with zeros behind it.
    ridatashift(re.data(), nullptr, 4, -2);
    EXPECT_EQ(re, (Vec{1, 2, 0, 0}));
    std::vector<short> sr{1, 2, 3}, si{4, 5, 6};
    ridatashifts(sr.data(), si.data(), 3, 1);
    EXPECT_EQ(si, (std::vector<short>{0, 4, 5}));
}

TEST(Shift, RecordFormsShiftEveryBlockByItself)
{
    // Two blocks of 2^2 = 4 points, stored one after the other in arrays of 8.
    qvFFTRec *rec = qvInitBatchedFFT(2, 2, 64);
    ASSERT_NE(rec, nullptr);
    Vec re{0, 1, 2, 3, 4, 5, 6, 7}, im = re;
    EXPECT_EQ(qvCircShiftFFT(rec, re.data(), nullptr, 1), 1);
    EXPECT_EQ(re, (Vec{3, 0, 1, 2, 7, 4, 5, 6}));
    // The shift is reduced by the block's 4 points, not by the 8 of the array, so 5 acts as 1. The
    // imaginary array was not passed before and moves from its starting order.
    EXPECT_EQ(qvCircShiftFFT(rec, re.data(), im.data(), 5), 1);
    EXPECT_EQ(re, (Vec{2, 3, 0, 1, 6, 7, 4, 5}));
    EXPECT_EQ(im, (Vec{3, 0, 1, 2, 7, 4, 5, 6}));
    EXPECT_EQ(qvDataShiftFFT(rec, re.data(), im.data(), -1), 1);
    // Zeros enter at the end of each block; the 6 that opens the second block is dropped and does
    // not slide into the first.
    EXPECT_EQ(re, (Vec{3, 0, 1, 0, 7, 4, 5, 0}));
    std::vector<float> f{0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(qvDataShiftFFTF(rec, f.data(), nullptr, 2), 1);
    EXPECT_EQ(f, (std::vector<float>{0, 0, 0, 1, 0, 0, 4, 5}));
    EXPECT_EQ(qvCircShiftFFTF(rec, f.data(), nullptr, 1), 1);
    EXPECT_EQ(f, (std::vector<float>{1, 0, 0, 0, 5, 0, 0, 4}));
    qvFreeFFT(rec);
    EXPECT_EQ(qvCircShiftFFT(nullptr, re.data(), im.data(), 1), 0);
    EXPECT_EQ(qvDataShiftFFT(nullptr, re.data(), im.data(), 1), 0);
}

TEST(FFTBlock, ConversionsRunOnEveryBlock)
{
    qvFFTRec *rec = qvInitBatchedFFT(3, 2, 64);
    ASSERT_NE(rec, nullptr);
    const int n = 8;
    // Block 0 is an arbitrary signal and block 1 an impulse at index 1, whose spectrum acts as a
    // delay of one sample.
    Vec signal{1, -2, 0.5, 3, -1, 0.25, 2, -0.75, 0, 1, 0, 0, 0, 0, 0, 0};
    Vec packed = signal;
    for (int j = 0; j < 2; j++) ASSERT_EQ(rfftarray(packed.data() + j * n, n, 0), 1);

    Vec re(16), im(16);
    EXPECT_EQ(qvRealFFTToFFT(rec, packed.data(), re.data(), im.data()), 1);
    for (int j = 0; j < 2; j++) {
        // The expected spectrum comes from a complex transform of the same block with a zero
        // imaginary part, so the expansion of the packed form is checked in all 8 bins.
        Vec r(signal.begin() + j * n, signal.begin() + (j + 1) * n), i(n, 0.0);
        fftarray(r.data(), i.data(), n, 0);
        for (int k = 0; k < n; k++) {
            EXPECT_NEAR(re[j * n + k], r[k], 1e-12);
            EXPECT_NEAR(im[j * n + k], i[k], 1e-12);
        }
    }
    Vec back(16);
    EXPECT_EQ(qvFFTToRealFFT(rec, re.data(), im.data(), back.data()), 1);
    // Converting back has to restore the packed layout itself, not just an equivalent spectrum.
    for (int i = 0; i < 16; i++) EXPECT_NEAR(back[i], packed[i], 1e-12);

    // The second block is a unit delay: multiplying by it delays block 0's
    // signal by one sample; block 1 by itself becomes a delay of two.
    Vec product = packed, delay(16);
    std::copy(packed.begin() + n, packed.end(), delay.begin());
    std::copy(packed.begin() + n, packed.end(), delay.begin() + n);
    // The product replaces the first argument. Both blocks of the second hold the delay spectrum,
    // since each block is multiplied by the block at the same position.
    EXPECT_EQ(qvMultRealFFT(rec, product.data(), delay.data()), 1);
    for (int j = 0; j < 2; j++) ASSERT_EQ(rfftarray(product.data() + j * n, n, 1), 1);
    // The delay is circular: output 0 is signal[7], which is -0.75. No extra factor is needed, so
    // the inverse transform already divides by the length.
    for (int i = 0; i < n; i++) EXPECT_NEAR(product[i], signal[(i + n - 1) % n], 1e-12);
    for (int i = 0; i < n; i++) EXPECT_NEAR(product[n + i], i == 2 ? 1.0 : 0.0, 1e-12);

    Vec s{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(qvFFTShift(rec, s.data(), nullptr), 1);
    // The halves are swapped inside each block of 8: 4 to 7 come before 0 to 3, and the second
    // block keeps to its own elements.
    EXPECT_EQ(s, (Vec{4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11}));
    Vec tr(16, 1.0), ti(16, 2.0);
    EXPECT_EQ(qvFFTTurn(rec, tr.data(), ti.data()), 1);
    // The last imaginary value of each block changes sign while index 3, in the lower half, keeps
    // its own; index 15 shows that the second block is treated like the first.
    EXPECT_EQ(ti[7], -2.0);
    EXPECT_EQ(ti[15], -2.0);
    EXPECT_EQ(ti[3], 2.0);
    qvFreeFFT(rec);

    // Without a record the block functions return 0 and do no work.
    EXPECT_EQ(qvFFTShift(nullptr, s.data(), nullptr), 0);
    EXPECT_EQ(qvMultRealFFT(nullptr, s.data(), s.data()), 0);
}

} // namespace
