// Spectral conversions of vectors with and without records, the allocating
// transforms and the vector shifts.
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "signal/fft.h"
#include "vector/vector.h"

namespace {

using Vec = std::vector<double>;

// Returns a new vector holding a copy of the values. The caller frees it with xdvfree.
qvDVector vec(const Vec &values)
{
    qvDVector x = xdvalloc(static_cast<long>(values.size()));
    std::copy(values.begin(), values.end(), x->data);
    return x;
}

// The length is taken from re alone, so im must have the same number of values. The caller frees
// the result.
qvDVector cvec(const Vec &re, const Vec &im)
{
    qvDVector x = xdvrialloc(static_cast<long>(re.size()));
    std::copy(re.begin(), re.end(), x->data);
    std::copy(im.begin(), im.end(), x->imag);
    return x;
}

Vec real(qvDVector x)
{
    return Vec(x->data, x->data + x->length);
}

Vec imag(qvDVector x)
{
    return Vec(x->imag, x->imag + x->length);
}

void expectNear(const Vec &got, const Vec &expected, double tol = 1e-12)
{
    // The size check has to be fatal, since the loop indexes both vectors by the length of got. It
    // leaves this helper but not the test that called it.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], expected[i], tol) << "index " << i;
}

// An FFT record freed at the end of the test.
struct Record {
    // Owned: the destructor frees it. A copy of a Record would free the same pointer again, so
    // build one in place and do not pass it by value.
    qvFFTRec *rec;
    Record(int order, int batch) : rec(qvInitBatchedFFT(order, batch, 64)) {}
    ~Record() { qvFreeFFT(rec); }
};

// Order 3 means 8 points. The five values are padded with three zeros and an imaginary part is
// added, so the expected spectrum is computed from the padded arrays.
TEST(FFTVector, TransformsResizeAndBecomeComplex)
{
    Record r(3, 1);
    qvDVector x = vec({1, 2, 3, 4, 5});
    ASSERT_EQ(dvfftex(r.rec, x), 1);
    ASSERT_EQ(x->length, 8);
    ASSERT_NE(x->imag, nullptr);
    Vec re{1, 2, 3, 4, 5, 0, 0, 0}, im(8, 0.0);
    fftarray(re.data(), im.data(), 8, 0);
    expectNear(real(x), re);
    expectNear(imag(x), im);
    ASSERT_EQ(dvifftex(r.rec, x), 1);
    expectNear(real(x), {1, 2, 3, 4, 5, 0, 0, 0});

    // A longer vector loses its tail.
    qvDVector y = vec({1, 0, 0, 0, 0, 0, 0, 0, 9, 9});
    ASSERT_EQ(dvrfftex(r.rec, y), 1);
    // The packed layout holds bin 0 in cell 0, bin 4 in cell 1, then the real and imaginary parts
    // of bins 1 to 3. An impulse at sample 0 has 1 in every bin. The two nines would disturb this
    // if they were folded in instead of dropped.
    expectNear(real(y), {1, 1, 1, 0, 1, 0, 1, 0});
    ASSERT_EQ(dvirfftex(r.rec, y), 1);
    expectNear(real(y), {1, 0, 0, 0, 0, 0, 0, 0});
    xdvfree(x);
    xdvfree(y);

    EXPECT_EQ(dvfftex(nullptr, y), 0);
    EXPECT_EQ(dvrfftex(r.rec, nullptr), 0);
}

TEST(FFTVector, PowerAmplitudeAndPhaseOfEveryBlock)
{
    Record r(3, 2);
    // Two blocks of 8: a mixed signal, then an impulse at its second sample.
    const Vec signal{1, -2, 0.5, 3, -1, 0.25, 2, -0.75, 0, 1, 0, 0, 0, 0, 0, 0};
    for (int which = 0; which < 3; which++) {
        SCOPED_TRACE(which);
        // A fresh vector per conversion, because each one overwrites its input: 0 is power, 1
        // amplitude and 2 phase.
        qvDVector x = vec(signal);
        const int result = which == 0 ? dvfftpowerex(r.rec, x) : which == 1 ? dvfftabsex(r.rec, x) : dvfftangleex(r.rec, x);
        ASSERT_EQ(result, 1);
        for (int j = 0; j < 2; j++) {
            Vec re(signal.begin() + 8 * j, signal.begin() + 8 * (j + 1)), im(8, 0.0);
            fftarray(re.data(), im.data(), 8, 0);
            for (int k = 0; k < 8; k++) {
                const std::complex<double> c(re[k], im[k]);
                // The phase of a zero bin is expected to be 0, so that case is fixed here instead
                // of being left to std::arg.
                const double expected = which == 0 ? std::norm(c) : which == 1 ? std::abs(c) : (c == 0.0 ? 0 : std::arg(c));
                EXPECT_NEAR(x->data[8 * j + k], expected, 1e-12) << j << " " << k;
            }
        }
        xdvfree(x);
    }
}

TEST(FFTVector, AmplitudeSpectrumToZeroPhaseSignal)
{
    Record r(3, 1);
    // A symmetric amplitude spectrum, real half in the first five cells.
    const Vec amplitude{4, 3, 2, 1, 0.5, 1, 2, 3};
    qvDVector x = vec(amplitude);
    // The vector has no imaginary part, so the amplitudes are packed as a spectrum of zero phase.
    // The real inverse then turns them into a signal.
    dvffttorfftex(r.rec, x);
    ASSERT_EQ(dvirfftex(r.rec, x), 1);
    const Vec signal = real(x);
    // A real, symmetric spectrum has a symmetric signal: sample 1 equals sample 7, sample 2 equals
    // sample 6.
    for (int n = 1; n < 8; n++) EXPECT_NEAR(signal[n], signal[8 - n], 1e-12) << n;
    // Getting the amplitudes back works because they are all positive. A negative one would return
    // with its sign lost.
    ASSERT_EQ(dvfftabsex(r.rec, x), 1);
    expectNear(real(x), amplitude);

    // The same through the real half-spectrum inverse.
    qvDVector y = vec(amplitude);
    ASSERT_EQ(dvirfftrealex(r.rec, y), 1);
    expectNear(real(y), signal);

    // Complex spectra to the packed layout and back.
    Vec re = signal, im(8, 0.0);
    fftarray(re.data(), im.data(), 8, 0);
    qvDVector z = cvec(re, im);
    dvffttorfftex(r.rec, z);
    dvrffttofftex(r.rec, z);
    // For the spectrum of a real signal, packing loses nothing: bins 5 to 7 are the conjugates of
    // bins 3 to 1, so unpacking can restore them.
    expectNear(real(z), re);
    expectNear(imag(z), im);
    dvrffttopowerex(r.rec, y, 1);
    xdvfree(x);
    xdvfree(y);
    xdvfree(z);
}

TEST(FFTVector, GroupDelayOfImpulses)
{
    Record r(4, 2);
    Vec impulses(32, 0.0);
    // An impulse at sample d has group delay d in every bin, whatever its height. Block 0 should
    // read 3 throughout and block 1 should read 7, even though its impulse has height 2.
    impulses[3] = 1;
    impulses[16 + 7] = 2;
    qvDVector x = vec(impulses);
    ASSERT_EQ(dvfftgrpdlyex(r.rec, x), 1);
    for (int k = 0; k < 16; k++) {
        EXPECT_NEAR(x->data[k], 3, 1e-12);
        EXPECT_NEAR(x->data[16 + k], 7, 1e-12);
    }
    xdvfree(x);

    Record single(3, 1);
    qvDVector zero = vec(Vec(8, 0.0));
    // A silent block has zero power in every bin, where the delay is a quotient with a zero
    // divisor. The expected answer is 0, not NaN.
    ASSERT_EQ(dvfftgrpdlyex(single.rec, zero), 1);
    expectNear(real(zero), Vec(8, 0.0));
    xdvfree(zero);

    qvDVector impulse = vec({0, 0, 0, 1});
    // The input has four samples and the transform 8 points, so the allocating form pads. It works
    // on a copy: impulse still has length 4 afterwards.
    qvDVector gd = xdvfftgrpdly(impulse, 8);
    expectNear(real(gd), Vec(8, 3.0));
    qvDVector gdex = xdvfftgrpdlyex(single.rec, impulse);
    expectNear(real(gdex), Vec(8, 3.0));
    EXPECT_EQ(impulse->length, 4);
    xdvfree(impulse);
    xdvfree(gd);
    xdvfree(gdex);
}

TEST(FFTVector, CircularConvolutionOfEveryBlock)
{
    Record r(2, 1);
    qvDVector x = vec({1, 0, 0, 0});
    // Three values against a 4-point transform: y is taken as padded with a zero.
    qvDVector y = vec({1, 2, 3});
    ASSERT_EQ(dvfftconvex(r.rec, x, y), 1);
    expectNear(real(x), {1, 2, 3, 0});
    // Shows that the convolution is circular: an impulse at 3 delayed by 1 lands at 4, which wraps
    // round to 0.
    qvDVector last = vec({0, 0, 0, 1}), one = vec({0, 1, 0, 0});
    ASSERT_EQ(dvfftconvex(r.rec, last, one), 1);
    expectNear(real(last), {1, 0, 0, 0});

    // Every block of a batch gets its own convolution with y.
    Record batch(2, 2);
    qvDVector blocks = vec({1, 0, 0, 0, 0, 1, 0, 0});
    ASSERT_EQ(dvfftconvex(batch.rec, blocks, y), 1);
    expectNear(real(blocks), {1, 2, 3, 0, 0, 1, 2, 3});
    // Here the copy grows from 4 values to the 8 the batch needs, so the second block is zero and
    // its convolution too. The source keeps its contents.
    qvDVector copy = xdvfftconvex(batch.rec, one, y);
    expectNear(real(copy), {0, 1, 2, 3, 0, 0, 0, 0});
    expectNear(real(one), {0, 1, 0, 0});

    // Convolving with b delays by one sample: {1, 2, 0, 0} becomes {0, 1, 2, 0}, while the last
    // sample of c wraps round to the front and gives {1, 1, 0, 0}.
    qvDVector a = vec({1, 2, 0, 0}), b = vec({0, 1, 0, 0}), c = vec({1, 0, 0, 1});
    qvDVector ab = xdvfftconv(a, b, 4), cb = xdvfftconv(c, b, 4);
    expectNear(real(ab), {0, 1, 2, 0});
    expectNear(real(cb), {1, 1, 0, 0});
    EXPECT_EQ(ab->imag, nullptr);
    for (qvDVector v : {x, y, last, one, blocks, copy, a, b, c, ab, cb}) xdvfree(v);
}

TEST(FFTVector, CepstrumChainWithARecord)
{
    Record r(3, 1);
    // A flat spectrum of ones has log amplitude 0 in every bin, so its cepstrum is zero. The way
    // back takes the exponential of 0, which is 1 per bin, seen in the packed layout as {1, 1, 1,
    // 0, 1, 0, 1, 0}.
    qvDVector flat = vec(Vec(8, 1.0));
    ASSERT_EQ(dvspectocepex(r.rec, flat), 1);
    expectNear(real(flat), Vec(8, 0.0));
    ASSERT_EQ(dvceptorfftex(r.rec, flat), 1);
    expectNear(real(flat), {1, 1, 1, 0, 1, 0, 1, 0});

    // The record chain equals the array cepstrum of the same signal.
    Record big(7, 1);
    Vec signal(128, 0.0);
    // The amplitude spectrum of {1, 0.5} stays between 0.5 and 1.5, so its logarithm is finite in
    // every bin.
    signal[0] = 1;
    signal[1] = 0.5;
    qvDVector x = vec(signal);
    ASSERT_EQ(dvrcepsex(big.rec, x), 1);
    Vec expected = signal;
    ASSERT_EQ(rceps(expected.data(), nullptr, 128), 1);
    expectNear(real(x), expected);
    qvDVector m = vec(signal);
    ASSERT_EQ(dvmcepsex(big.rec, m), 1);
    // Folds expected in place, turning the real cepstrum into the minimum-phase one. The
    // comparison with x therefore has to come before this line, and those with m and w after it.
    ceptompc(expected.data(), 128);
    expectNear(real(m), expected);
    qvDVector w = vec(signal);
    dvmceps(w);
    expectNear(real(w), expected);
    for (qvDVector v : {flat, x, m, w}) xdvfree(v);
}

TEST(FFTVector, BlockConversionsLeaveShortVectorsAlone)
{
    Record r(3, 2);
    // Ten values where order 3 and batch 2 need sixteen. One full block is present, but it must
    // not be converted on its own: the contents have to stay exactly as they were.
    const Vec values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    qvDVector x = vec(values);
    EXPECT_EQ(dvfftshiftex(r.rec, x), 0);
    EXPECT_EQ(dvfftturnex(r.rec, x), 0);
    EXPECT_EQ(dvmultrfftex(r.rec, x, x), 0);
    EXPECT_EQ(dvrffttocepex(r.rec, x), 0);
    EXPECT_EQ(dvspectocepex(r.rec, x), 0);
    EXPECT_EQ(dvirfftrealex(r.rec, x), 0);
    // The results of these five calls are not looked at. The comparison of the contents below is
    // what shows that they did nothing.
    dvrffttopowerex(r.rec, x, 1);
    dvpowertorfftex(r.rec, x, 1);
    dvffttorfftex(r.rec, x);
    dvrffttofftex(r.rec, x);
    dvceptompcex(r.rec, x);
    EXPECT_EQ(real(x), values);
    // The allocating form answers a short vector with null, not with a padded copy.
    EXPECT_EQ(xdvfftshiftex(r.rec, x), nullptr);
    EXPECT_EQ(dvfftshiftex(nullptr, x), 0);
    xdvfree(x);

    qvDVector full = vec({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    ASSERT_EQ(dvfftshiftex(r.rec, full), 1);
    // The halves are swapped within each block of 8, not across the whole vector of 16.
    expectNear(real(full), {4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11});
    qvDVector turned = xdvfftturnex(r.rec, full);
    // Turning mirrors the lower half of a block onto the upper one, so cell 7 receives what cell 1
    // holds.
    EXPECT_EQ(turned->data[7], full->data[1]);
    xdvfree(full);
    xdvfree(turned);
}

TEST(FFTVector, WholeVectorsWithoutRecord)
{
    qvDVector x = vec({1, 2, 3, 4});
    ASSERT_EQ(dvfft(x), 1);
    ASSERT_NE(x->imag, nullptr);
    // Bin 0 is the sum 10. Bin 1 is (1 - 3) + i(4 - 2) = -2 + 2i, and bin 3 is its conjugate.
    expectNear(real(x), {10, -2, -2, -2});
    expectNear(imag(x), {0, 2, 0, -2});
    ASSERT_EQ(dvifft(x), 1);
    expectNear(real(x), {1, 2, 3, 4});

    qvDVector odd = vec({1, 2, 3, 4, 5, 6});
    // Captured so that the text can be compared: each of the three refused calls is expected to
    // print the message once.
    testing::internal::CaptureStderr();
    EXPECT_EQ(dvfft(odd), 0);
    dvrceps(odd);
    dvmceps(odd);
    const std::string message = "fft error: fft point must be a power of 2\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), message + message + message);
    // The refusal comes before any change: no imaginary part was added and the six values are
    // intact.
    EXPECT_EQ(odd->imag, nullptr);
    EXPECT_EQ(real(odd), (Vec{1, 2, 3, 4, 5, 6}));
    dvfftshift(odd);
    // Shift and turn need no power of two. The halves of three swap places, and the turn then
    // copies cell 2 to cell 4 and cell 1 to cell 5.
    EXPECT_EQ(real(odd), (Vec{4, 5, 6, 1, 2, 3}));
    dvfftturn(odd);
    EXPECT_EQ(real(odd), (Vec{4, 5, 6, 1, 6, 5}));

    qvDVector lift = vec(Vec(10, 1.0));
    dvlifter(lift, 8, 1);
    // Within the first 8 cells, cells 0 and 1 and the mirror cell 7 are kept while cells 2 to 6
    // are cleared. Cells 8 and 9 lie past that length and are left alone.
    EXPECT_EQ(real(lift), (Vec{1, 1, 0, 0, 0, 0, 0, 1, 1, 1}));

    qvFVector f = xfvalloc(4);
    for (int i = 0; i < 4; i++) f->data[i] = static_cast<float>(i + 1);
    ASSERT_EQ(fvfft(f), 1);
    EXPECT_FLOAT_EQ(f->data[0], 10);
    ASSERT_EQ(fvifft(f), 1);
    EXPECT_NEAR(f->data[3], 4, 1e-6);
    fvfftshift(f);
    // The round trip gave back {1, 2, 3, 4}, and swapping the halves puts 3 in front.
    EXPECT_NEAR(f->data[0], 3, 1e-6);
    xfvfree(f);
    for (qvDVector v : {x, odd, lift}) xdvfree(v);
}

TEST(FFTAlloc, SpectraOfPaddedInputs)
{
    qvDVector x = vec({1, 2, 3});
    // A requested length of 3 is rounded up to 4, so the transform is that of {1, 2, 3, 0}: bin 0
    // is 6 and bin 1 is (1 - 3) - 2i.
    qvDVector X = xdvfft(x, 3);
    ASSERT_EQ(X->length, 4);
    expectNear(real(X), {6, -2, 2, -2});
    expectNear(imag(X), {0, -2, 0, 2});
    qvDVector back = xdvifft(X, 4);
    expectNear(real(back), {1, 2, 3, 0});
    // A request for 1 point yields 2, the smallest length used here, although the input has three
    // values.
    qvDVector two = xdvfft(x, 1);
    EXPECT_EQ(two->length, 2);
    expectNear(real(x), {1, 2, 3});

    qvDVector five = vec({1, 2, 3, 4, 5});
    // With an odd length the halves differ in size: the shift starts at index 5 / 2 = 2, so {3, 4,
    // 5} comes first and {1, 2} after it.
    qvDVector shifted = xdvfftshift(five, 5);
    expectNear(real(shifted), {3, 4, 5, 1, 2});

    qvFVector f = xfvalloc(3);
    for (int i = 0; i < 3; i++) f->data[i] = static_cast<float>(i + 1);
    qvFVector F = xfvfft(f, 3);
    EXPECT_FLOAT_EQ(F->data[1], -2);
    EXPECT_FLOAT_EQ(F->imag[1], -2);
    xfvfree(f);
    xfvfree(F);

    Record r(3, 1);
    qvDVector delta = vec({0, 1});
    qvDVector spec = xdvrfftex(r.rec, delta);
    // A delay of one sample turns bin k by -2*pi*k/8. Bin 4 is -1 and sits in cell 1, bin 1 is
    // sqrt(0.5) - i*sqrt(0.5) in cells 2 and 3, and bin 2 is -i in cells 4 and 5.
    expectNear(real(spec), {1, -1, std::sqrt(0.5), -std::sqrt(0.5), 0, -1, -std::sqrt(0.5), -std::sqrt(0.5)});
    qvDVector signal = xdvirfftex(r.rec, spec);
    expectNear(real(signal), {0, 1, 0, 0, 0, 0, 0, 0});
    qvDVector cspec = xdvfftex(r.rec, x);
    qvDVector cback = xdvifftex(r.rec, cspec);
    expectNear(real(cback), {1, 2, 3, 0, 0, 0, 0, 0});
    Record batch(3, 2);
    // The same x was padded and transformed with the batch-1 record above, so it is the batch of 2
    // that is refused here.
    EXPECT_EQ(xdvfftex(batch.rec, x), nullptr);
    EXPECT_EQ(xdvrfftex(nullptr, x), nullptr);
    for (qvDVector v : {x, X, back, two, five, shifted, delta, spec, signal, cspec, cback}) xdvfree(v);
}

TEST(FFTAlloc, TimeStretchedPulses)
{
    const double amp = 2;
    qvDVector spec = xdvtspspecex(amp, 2, 8, QV_FALSE);
    const std::complex<double> x1(spec->data[1], spec->imag[1]);
    // The phase of bin k is 4*pi*m*k^2/N^2. With m = 2 and N = 8, bin 1 has 8*pi/64 = pi/8, and
    // bin 4 has 2*pi, which makes it the plain amplitude.
    EXPECT_NEAR(std::abs(x1 - amp * std::polar(1.0, std::numbers::pi / 8)), 0, 1e-12);
    // Bin 7 must be the conjugate of bin 1, otherwise the pulse in time would not be real.
    EXPECT_NEAR(spec->data[7], spec->data[1], 1e-15);
    EXPECT_NEAR(spec->imag[7], -spec->imag[1], 1e-15);
    EXPECT_NEAR(spec->data[4], amp, 1e-12);
    EXPECT_NEAR(spec->imag[4], 0, 1e-12);
    // This form takes a ratio where xdvtspspecex takes m. At 8 points a ratio of 2 gives the same
    // spectrum as m = 2.
    qvDVector byRatio = xdvtspspec(amp, 2, 8, QV_FALSE);
    expectNear(real(byRatio), real(spec));

    // The packed spectrum is the same spectrum, and the pulse convolved with
    // its inverse pulse is an impulse of amp^2.
    qvDVector packed = xdvtsprspecex(amp, 2, 8, QV_FALSE);
    Vec re(8), im(8);
    rffttofftcopy(packed->data, re.data(), im.data(), 8);
    expectNear(re, real(spec));
    expectNear(im, imag(spec));
    for (long m : {2L, 5L}) {
        qvDVector pulse = xdvtspex(amp, m, 64, QV_FALSE), inverse = xdvtspex(amp, m, 64, QV_TRUE);
        qvDVector impulse = xdvfftconv(pulse, inverse, 64);
        Vec expected(64, 0.0);
        // The phases of the pulse and its inverse cancel in every bin, leaving amp * amp = 4
        // throughout, and a flat spectrum of 4 is an impulse of height 4 at sample 0.
        expected[0] = amp * amp;
        expectNear(real(impulse), expected);
        for (qvDVector v : {pulse, inverse, impulse}) xdvfree(v);
    }
    qvDVector timeByRatio = xdvtsp(amp, 4, 64, QV_FALSE);
    EXPECT_EQ(timeByRatio->length, 64);
    for (qvDVector v : {spec, byRatio, packed, timeByRatio}) xdvfree(v);
}

TEST(FFTAlloc, FrequencyWarping)
{
    qvDVector cep = vec({0.5, 0.25, -0.125, 0.0625});
    // Arguments are the input order, the output order and the warping factor. Order 5 means six
    // coefficients, and with factor 0 the four inputs come through unchanged, followed by zeros.
    qvDVector same = xdvfreqwarp(cep, 3, 5, 0);
    expectNear(real(same), {0.5, 0.25, -0.125, 0.0625, 0, 0});
    // Orders past the cepstrum are not read.
    qvDVector clipped = xdvfreqwarp(cep, 100, 3, 0);
    expectNear(real(clipped), real(cep));
    // An output order of 0 is refused, while an input order of 0 is accepted further down.
    EXPECT_EQ(xdvfreqwarp(cep, 3, 0, 0.4), nullptr);
    EXPECT_EQ(xdvfreqwarp(nullptr, 3, 4, 0.4), nullptr);
    // A constant (order-0) cepstrum stays constant under any warping.
    qvDVector c0 = xdvfreqwarp(cep, 0, 3, 0.4);
    expectNear(real(c0), {0.5, 0, 0, 0});
    for (qvDVector v : {cep, same, clipped, c0}) xdvfree(v);
}

TEST(FFTVector, VectorShifts)
{
    qvDVector x = cvec({0, 1, 2, 3}, {4, 5, 6, 7});
    // A positive count moves values to higher indices and wraps the last one round to the front.
    // Real and imaginary parts move together.
    dvcircshift(x, 1);
    EXPECT_EQ(real(x), (Vec{3, 0, 1, 2}));
    EXPECT_EQ(imag(x), (Vec{7, 4, 5, 6}));
    // A data shift does not wrap: 3 and 7 fall off the front and zeros come in at the back.
    dvdatashift(x, -1);
    EXPECT_EQ(real(x), (Vec{0, 1, 2, 0}));
    EXPECT_EQ(imag(x), (Vec{4, 5, 6, 0}));
    xdvfree(x);

    qvLVector l = xlvalloc(3);
    for (long i = 0; i < 3; i++) l->data[i] = i + 1;
    lvcircshift(l, -1);
    EXPECT_EQ(l->data[0], 2);
    qvSVector s = xsvalloc(3);
    for (short i = 0; i < 3; i++) s->data[i] = static_cast<short>(i + 1);
    svdatashift(s, 2);
    EXPECT_EQ(s->data[2], 1);
    EXPECT_EQ(s->data[0], 0);
    qvFVector f = xfvalloc(2);
    f->data[0] = 1;
    f->data[1] = 2;
    // The circular shift turns {1, 2} into {2, 1}, then the data shift gives {0, 2}, so the 2 ends
    // up where it started.
    fvcircshift(f, 1);
    fvdatashift(f, 1);
    EXPECT_EQ(f->data[1], 2);
    xlvfree(l);
    xsvfree(s);
    xfvfree(f);

    struct Case {
        // For 8 values, flag 1 moves the first value to index 4 - a and flag 0 moves it to 4 + a.
        // With a = 1 that is index 3 or index 5. With a = 4 and flag 1 nothing moves.
        int a, flag;
        Vec expected;
    };
    const Case cases[] = {
        {1, 1, {5, 6, 7, 0, 1, 2, 3, 4}},
        {1, 0, {3, 4, 5, 6, 7, 0, 1, 2}},
        {4, 1, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto &c : cases) {
        qvDVector v = vec({0, 1, 2, 3, 4, 5, 6, 7});
        dvcentershift(v, c.a, c.flag);
        EXPECT_EQ(real(v), c.expected) << c.a << " " << c.flag;
        xdvfree(v);
    }
    qvDVector ratio = vec({0, 1, 2, 3, 4, 5, 6, 7});
    // The first value lands at index 4 - 2 = 2, as dvcentershift with flag 1 would place it.
    dvcentershiftratio(ratio, 2, 1); // a = 2
    EXPECT_EQ(real(ratio), (Vec{6, 7, 0, 1, 2, 3, 4, 5}));
    xdvfree(ratio);
}

TEST(FFTVector, CepstrumAndSpectrumThroughTheExponential)
{
    Record r(3, 1);
    qvDVector zero = vec(Vec(8, 0.0));
    // The exponential of a zero cepstrum is 1 in every bin, and the result is a complex spectrum,
    // so an imaginary part appears.
    ASSERT_EQ(dvceptospecex(r.rec, zero), 1);
    expectNear(real(zero), Vec(8, 1.0));
    expectNear(imag(zero), Vec(8, 0.0));

    qvDVector flat = vec(Vec(8, 1.0));
    dvspectocep(flat);
    EXPECT_EQ(flat->imag, nullptr);
    expectNear(real(flat), Vec(8, 0.0));

    // Minimum phase: spectrum -> cepstrum -> folded -> spectrum of x itself.
    const int n = 128;
    Vec signal(n, 0.0);
    signal[0] = 1;
    signal[1] = 0.5;
    qvDVector spec = vec(signal);
    ASSERT_EQ(dvfft(spec), 1);
    const Vec re = real(spec), im = imag(spec);
    // The order is essential. The first step keeps just the log amplitude and so drops the phase.
    // Folding the cepstrum before the exponential brings back the minimum phase, which is that of
    // this signal, since its zero at -0.5 lies inside the unit circle.
    dvspectocep(spec);
    dvceptompc(spec);
    dvceptospec(spec);
    expectNear(real(spec), re);
    expectNear(imag(spec), im);
    for (qvDVector v : {zero, flat, spec}) xdvfree(v);
}

TEST(FFTAlloc, MagnitudePhaseAndCepstra)
{
    qvDVector ones = vec({1, 1});
    qvDVector power = xdvfftpower(ones, 2);
    // The bins of {1, 1} are 2 and 0, so their powers are 4 and 0.
    expectNear(real(power), {4, 0});
    EXPECT_EQ(power->imag, nullptr);
    qvDVector x = vec({0, 1, 0, 0});
    qvDVector amplitude = xdvfftabs(x, 4);
    expectNear(real(amplitude), Vec(4, 1.0));
    qvDVector phase = xdvfftangle(x, 4);
    const double pi = std::numbers::pi;
    // Bin k of an impulse at sample 1 has phase -k*pi/2. Bin 2 is -1 and is expected at +pi, not
    // -pi, so a negative zero in its imaginary part would matter. Bin 3 wraps from -3*pi/2 to
    // pi/2.
    expectNear(real(phase), {0, -pi / 2, pi, pi / 2});

    const int n = 128;
    Vec signal(n, 0.0);
    signal[0] = 1;
    signal[1] = 0.5;
    qvDVector s = vec(signal);
    qvDVector cep = xdvrceps(s, n);
    Vec expected = signal;
    rceps(expected.data(), nullptr, n);
    expectNear(real(cep), expected);
    qvDVector mcep = xdvmceps(s, n);
    // Folds expected in place, so cep has to be compared before this and mcep after it.
    ceptompc(expected.data(), n);
    expectNear(real(mcep), expected);

    // The zero-phase response of a unit impulse is a unit impulse, centred.
    qvDVector impulse = vec({1});
    qvDVector centred = xdvzerophase(impulse, 8);
    expectNear(real(centred), {0, 0, 0, 0, 1, 0, 0, 0});
    ASSERT_NE(centred->imag, nullptr);

    qvFVector f = xfvalloc(2);
    f->data[0] = f->data[1] = 1;
    qvFVector fp = xfvfftpower(f, 2);
    EXPECT_FLOAT_EQ(fp->data[0], 4);
    qvFVector fz = xfvzerophase(f, 2);
    EXPECT_EQ(fz->length, 2);
    for (qvFVector v : {f, fp, fz}) xfvfree(v);
    for (qvDVector v : {ones, power, x, amplitude, phase, s, cep, mcep, impulse, centred}) xdvfree(v);
}

TEST(FFTAlloc, PolarGroupDelayPhaseAndUnwrapping)
{
    const double pi = std::numbers::pi;
    qvDVector amp = vec({2, -3}), ph = vec({0, pi / 2});
    // The sign of the amplitude is dropped: -3 at phase pi/2 gives +3i, not -3i.
    qvDVector z = xdvpolar(amp, ph);
    expectNear(real(z), {2, 0});
    expectNear(imag(z), {0, 3});
    // A missing phase counts as zero and a missing amplitude, further down, as one. With both
    // missing there is no length to go by, and the result is null.
    qvDVector mag = xdvpolar(amp, nullptr);
    expectNear(real(mag), {2, 3});
    EXPECT_EQ(xdvpolar(nullptr, nullptr), nullptr);
    qvDVector unit = xdvpolar(nullptr, ph);
    expectNear(imag(unit), {0, 1});

    // A constant integer delay gives the linear phase, uncorrected.
    qvDVector gd = vec(Vec(8, 2.0));
    qvDVector linear = xdvgrpdlytophase(gd, 8, 0);
    // The phase is minus the running sum of the delay, times 2*pi/8. At index 1 that is -pi/2, and
    // at index 7 it is -3.5*pi, with no wrapping into one turn.
    for (int i = 0; i < 8; i++) EXPECT_NEAR(linear->data[i], -2 * pi * 2 * i / 8, 1e-12) << i;
    EXPECT_EQ(xdvgrpdlytophase(gd, 0, 0), nullptr);
    // gd holds eight values, so a length of 9 would need one that is not there.
    EXPECT_EQ(xdvgrpdlytophase(gd, 9, 0), nullptr);
    EXPECT_EQ(xdvgrpdlytophase(nullptr, 8, 0), nullptr);
    // The last argument sets the starting phase: with 1 the phase begins at pi instead of 0.
    qvDVector started = xdvgrpdlytophase(gd, 8, 1);
    EXPECT_NEAR(started->data[0], pi, 1e-12);

    qvDVector wrapped = vec({0, 2.5, 5, 7.5, 10});
    // What counts is the step between neighbours, not the value: every step is 2.5, below pi, so
    // nothing changes even though the last value exceeds 2*pi.
    dvunwrap(wrapped, 0);
    expectNear(real(wrapped), {0, 2.5, 5, 7.5, 10});
    qvFVector fw = xfvalloc(3);
    fw->data[0] = 0;
    fw->data[1] = 3;
    // The step from 3 is 3.2, just above pi, so one full turn is taken off.
    fw->data[2] = 6.2f;
    fvunwrap(fw, 0);
    EXPECT_NEAR(fw->data[1], 3, 1e-6);            // a jump below pi stays
    EXPECT_NEAR(fw->data[2], 6.2 - 2 * pi, 1e-5); // one above it is a wrap
    qvFVector fg = xfvalloc(4);
    for (int i = 0; i < 4; i++) fg->data[i] = 1;
    qvFVector fphase = xfvgrpdlytophase(fg, 4, 0);
    // Index 3 of 4 with a delay of 1 gives -2*pi*3/4 = -3*pi/2.
    EXPECT_NEAR(fphase->data[3], -3 * pi / 2, 1e-5);
    for (qvFVector v : {fw, fg, fphase}) xfvfree(v);
    for (qvDVector v : {amp, ph, z, mag, unit, gd, linear, started, wrapped}) xdvfree(v);
}

} // namespace
