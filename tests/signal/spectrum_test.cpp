// Spectral conversions on arrays: layouts, magnitudes, phase, logarithm and
// the cepstrum chain, checked against known answers and identities.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "signal/fft.h"

namespace {

using Vec = std::vector<double>;

// A failed ASSERT_EQ returns from this helper only: the loop never indexes past the shorter
// vector, but the calling test goes on.
void expectNear(const Vec &got, const Vec &expected, double tol)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], expected[i], tol) << "index " << i;
}

TEST(Spectrum, HalfSwapAndConjugateCompletion)
{
    Vec even{0, 1, 2, 3}, odd{0, 1, 2, 3, 4}, odd2{0, 1, 2, 3, 4};
    fftshift(even.data(), nullptr, 4);
    // With an odd length the cells rotate left by 5 / 2 = 2, so cell 2 comes first; the optional
    // second array is rotated alike.
    fftshift(odd.data(), odd2.data(), 5);
    EXPECT_EQ(even, (Vec{2, 3, 0, 1}));
    EXPECT_EQ(odd, (Vec{2, 3, 4, 0, 1}));
    EXPECT_EQ(odd2, odd);
    std::vector<float> f{0, 1, 2, 3};
    fftshiftf(f.data(), nullptr, 4);
    EXPECT_EQ(f, (std::vector<float>{2, 3, 0, 1}));

    Vec re{1, 2, 3, 4}, im{0, 5, 6, 7};
    // Rebuilds the upper half from the lower: cell 3 takes re[1] = 2 and -im[1] = -5. Cells 0 and
    // 2 are their own mirrors and stay as given, even the 6 in im[2].
    fftturn(re.data(), im.data(), 4);
    EXPECT_EQ(re, (Vec{1, 2, 3, 2}));
    EXPECT_EQ(im, (Vec{0, 5, 6, -5}));
}

TEST(Spectrum, PackedAndComplexLayoutsRoundTrip)
{
    // The spectrum of a real signal: conjugate symmetric.
    Vec signal{1, -2, 0.5, 3, -1, 0.25, 2, -0.75};
    Vec re = signal, im(8, 0.0);
    ASSERT_EQ(fftarray(re.data(), im.data(), 8, 0), 1);
    Vec packed = signal;
    ASSERT_EQ(rfftarray(packed.data(), 8, 0), 1);

    Vec out(8);
    // Packing drops bins 5 to 7, the conjugates of 3 to 1, and the zero imaginary parts of bins 0
    // and 4, so eight reals hold the whole spectrum.
    ffttorfftcopy(re.data(), im.data(), out.data(), 8);
    expectNear(out, packed, 1e-12);

    Vec inPlace = re;
    ffttorfft(inPlace.data(), im.data(), 8);
    expectNear(inPlace, packed, 1e-12);

    // The 99s make a cell that the unpacking leaves unwritten fail the comparison.
    Vec backRe(8, 99.0), backIm(8, 99.0);
    rffttofftcopy(packed.data(), backRe.data(), backIm.data(), 8);
    expectNear(backRe, re, 1e-12);
    expectNear(backIm, im, 1e-12);
    EXPECT_NEAR(backRe[5], backRe[3], 1e-12);
    EXPECT_NEAR(backIm[5], -backIm[3], 1e-12);

    Vec x = packed, xi(8, 99.0);
    rffttofft(x.data(), xi.data(), 8);
    expectNear(x, re, 1e-12);
    expectNear(xi, im, 1e-12);

    std::vector<float> pf(packed.begin(), packed.end()), rf(8), imf(8);
    rffttofftcopyf(pf.data(), rf.data(), imf.data(), 8);
    for (int k = 0; k < 8; k++) EXPECT_NEAR(rf[k], re[k], 1e-5);
}

TEST(Spectrum, ProductOfPackedSpectraIsCircularConvolution)
{
    const int n = 16;
    Vec a(n), b(n);
    for (int i = 0; i < n; i++) {
        a[i] = std::sin(0.7 * i) + 0.1 * i;
        b[i] = i < 5 ? 1.0 / (i + 1) : 0.0;
    }
    Vec expected(n, 0.0);
    for (int i = 0; i < n; i++) {
        // Indices past the end wrap: a[15] * b[4] lands in cell 19 % 16 = 3.
        for (int j = 0; j < n; j++) expected[(i + j) % n] += a[i] * b[j];
    }
    Vec fa = a, fb = b;
    rfftarray(fa.data(), n, 0);
    rfftarray(fb.data(), n, 0);
    multrfft(fa.data(), fb.data(), n);
    // The sum above is unscaled, so a match also requires that the forward and inverse transforms
    // together leave no factor of n.
    rfftarray(fa.data(), n, 1);
    expectNear(fa, expected, 1e-12);

    // By the spectrum of a unit impulse (every bin 1) nothing changes.
    Vec ones{1, 1, 1, 0, 1, 0, 1, 0}, spec{2, -3, 1, 2, 0, 1, -1, 4};
    const Vec before = spec;
    // Cells 0 and 1 are two real bins and must be multiplied separately; taken as one complex
    // number, (2-3i)(1+i) would give 5 and -1.
    multrfft(spec.data(), ones.data(), 8);
    EXPECT_EQ(spec, before);
}

TEST(Spectrum, PowerAndZeroPhaseMagnitude)
{
    // Packed [X0, X4, X1, X2, X3] = [2, -3, 3+4i, 0+1i, 1-1i].
    const Vec packed{2, -3, 3, 4, 0, 1, 1, -1};
    // The exponent p applies to |X|^2, so 0.5 gives the magnitude: bin 1, 3+4i, yields 25, 5 and
    // 625 in the three cases. Results stand in bin order, bins 5 to 7 repeating 3 to 1.
    struct Case {
        double p;
        Vec expected;
    };
    const Case cases[] = {
        {1, {4, 25, 1, 2, 9, 2, 1, 25}},
        {0.5, {2, 5, 1, std::sqrt(2.0), 3, std::sqrt(2.0), 1, 5}},
        {2, {16, 625, 1, 4, 81, 4, 1, 625}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.p);
        Vec x = packed;
        rffttopower(x.data(), c.p, 8);
        expectNear(x, c.expected, 1e-12);
        std::vector<float> xf(packed.begin(), packed.end());
        rffttopowerf(xf.data(), static_cast<float>(c.p), 8);
        for (int k = 0; k < 8; k++) EXPECT_NEAR(xf[k], c.expected[k], 1e-3) << k;

        Vec half(5);
        rffttohalfpower(packed.data(), half.data(), c.p, 8);
        expectNear(half, Vec(c.expected.begin(), c.expected.begin() + 5), 1e-12);

        // Back to the packed layout: |X| in every real cell, zero phase.
        powertorfft(x.data(), c.p, 8);
        // The root 1 / (2p) brings back the magnitude: for p = 2, 625 becomes 5. The sign of X4 =
        // -3 is lost, so its cell reads 3.
        expectNear(x, Vec{2, 3, 5, 0, 1, 0, std::sqrt(2.0), 0}, 1e-12);
    }
    Vec two{2, -3};
    rffttopower(two.data(), 0.5, 2);
    EXPECT_EQ(two, (Vec{2, 3}));
}

TEST(Spectrum, PhaseLogAndExponential)
{
    Vec x{-2, 3, 0, 1, 0, 0, 1, 1};
    // The packed input becomes phases in bin order: cell 1 held X4 = 3 but now holds the phase of
    // X1 = i, pi / 2. The negative X0 gives pi, and the zero bin 2 gives 0.
    rffttoangle(x.data(), 8);
    const double pi = std::numbers::pi;
    expectNear(x, Vec{pi, pi / 2, 0, pi / 4, 0, -pi / 4, 0, -pi / 2}, 1e-12);

    Vec zero(8, 0.0);
    rffttolog(zero.data(), 8);
    // A zero bin gets a finite log, as if its power were 1e-10: about -11.51.
    const double floorLog = 0.5 * std::log(1e-10);
    expectNear(zero, Vec{floorLog, floorLog, floorLog, 0, floorLog, 0, floorLog, 0}, 1e-12);

    // exp of the log magnitude with a phase put back.
    Vec spec{2, 0.5, 3, 4, 0, -1, 1, -1};
    Vec logSpec = spec;
    rffttolog(logSpec.data(), 8);
    Vec phase = spec;
    rffttoangle(phase.data(), 8);
    // Phases are in bin order but the log is packed, so bin k goes to cell 2k + 1. Bins 0 and 4
    // have no phase cell and would lose a minus sign, hence both are positive in spec.
    for (int k = 1; k < 4; k++) logSpec[2 * k + 1] = phase[k];
    rfftexp(logSpec.data(), 8);
    expectNear(logSpec, spec, 1e-12);
}

// The cepstrum of 1 + a*z^-1 (|a| < 1) is known in closed form:
// c[k] = (-1)^(k+1) a^k / (2k) for k != 0 (and mirrored), c[0] = 0; its
// minimum-phase cepstrum doubles the causal half.
TEST(Spectrum, CepstrumChainOfAMinimumPhaseSignal)
{
    const int n = 128; // long enough for the aliased tail a^n to vanish
    const double a = 0.5;
    Vec x(n, 0.0);
    x[0] = 1;
    x[1] = a;
    Vec cep = x, power(n);
    ASSERT_EQ(rceps(cep.data(), power.data(), n), 1);
    for (int k = 0; k <= n / 2; k++) {
        // For a = 0.5 this gives c[1] = 0.25 and c[2] = -0.0625.
        const double expected = k == 0 ? 0 : (k % 2 == 1 ? 1 : -1) * std::pow(a, k) / (2 * k);
        EXPECT_NEAR(cep[k], expected, 1e-12) << k;
        if (k > 0) {
            EXPECT_NEAR(cep[n - k], cep[k], 1e-12) << k;
        }
    }
    for (int k = 0; k < n; k++) {
        const double w = 2 * std::numbers::pi * k / n;
        // This is |1 + a*e^(-iw)|^2 expanded: 2.25 at k = 0 and 0.25 at k = n / 2.
        EXPECT_NEAR(power[k], 1 + a * a + 2 * a * std::cos(w), 1e-12) << k;
    }

    // The same cepstrum from the complex spectrum, both ways.
    Vec re = x, im(n, 0.0);
    fftarray(re.data(), im.data(), n, 0);
    Vec fromSpec(n);
    ASSERT_EQ(spectocep(re.data(), im.data(), fromSpec.data(), n), 1);
    expectNear(fromSpec, cep, 1e-12);
    // This form works in place, so it gets copies; re and im serve again below as the reference.
    Vec cre = re, cim = im;
    ASSERT_EQ(spectocepcplx(cre.data(), cim.data(), n), 1);
    expectNear(cre, cep, 1e-12);

    // Minimum phase: back to the spectrum of x itself, phase included.
    ASSERT_EQ(ceptompc(cep.data(), n), 1);
    Vec specRe(n), specIm(n);
    ASSERT_EQ(ceptospeccopy(cep.data(), specRe.data(), specIm.data(), n), 1);
    expectNear(specRe, re, 1e-12);
    expectNear(specIm, im, 1e-12);
}

TEST(Spectrum, MinimumPhaseFoldingAndLifter)
{
    Vec c{1, 2, 3, 4, 5, 6, 7, 8};
    // Cell 0 stays, cells 1 to 3 double, and the rest, n / 2 included, become 0. The input is not
    // symmetric on purpose: 2 becomes 4, not 2 + 8.
    ceptompc(c.data(), 8);
    EXPECT_EQ(c, (Vec{1, 4, 6, 8, 0, 0, 0, 0}));

    Vec keep{1, 2, 3, 4, 5, 6, 7, 8};
    // A positive 2 keeps cells 0 to 2 and their mirrors 6 and 7; a negative one clears exactly
    // those and keeps the others.
    ceplifter(keep.data(), 8, 2);
    EXPECT_EQ(keep, (Vec{1, 2, 3, 0, 0, 0, 7, 8}));
    Vec drop{1, 2, 3, 4, 5, 6, 7, 8};
    ceplifter(drop.data(), 8, -2);
    EXPECT_EQ(drop, (Vec{0, 0, 0, 4, 5, 6, 0, 0}));
}

TEST(Spectrum, HarmonicNotchStaysInsideTheArray)
{
    Vec x(32, 1.0);
    // Period 8 and width 3 clear one cell either side of 8, 16 and 24. Bin 0 is no harmonic, and
    // cell 31 stays although it borders 32.
    ASSERT_EQ(harmonicnotch(x.data(), 32, 8, 3), 1);
    for (int i = 0; i < 32; i++) {
        const bool zeroed = i == 7 || i == 8 || i == 9 || i == 15 || i == 16 || i == 17 || i == 23 || i == 24 ||
                            i == 25;
        EXPECT_EQ(x[i], zeroed ? 0.0 : 1.0) << i;
    }

    // Bands wider than the period reach bin 0: clipped, never outside.
    Vec guarded(34, 1.0);
    // The call sees only the 32 inner cells, so the outer two reveal a write past either end.
    ASSERT_EQ(harmonicnotch(guarded.data() + 1, 32, 8, 20), 1);
    EXPECT_EQ(guarded.front(), 1.0);
    EXPECT_EQ(guarded.back(), 1.0);
    for (int i = 1; i <= 32; i++) EXPECT_EQ(guarded[i], 0.0) << i;

    Vec untouched(8, 1.0);
    // A period of 0 must change nothing.
    harmonicnotch(untouched.data(), 8, 0, 3);
    EXPECT_EQ(untouched, Vec(8, 1.0));
}

TEST(Spectrum, CepstraRefuseLengthsThatAreNotPowersOfTwo)
{
    const Vec data{1, 2, 3, 4, 5, 6};
    Vec x = data, re = data, im = data, out(6, 7.0), power(6, 7.0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(rceps(x.data(), power.data(), 6), 0);
    EXPECT_EQ(spectocep(re.data(), im.data(), out.data(), 6), 0);
    EXPECT_EQ(spectocepcplx(re.data(), im.data(), 6), 0);
    EXPECT_EQ(ceptospec(re.data(), im.data(), 6), 0);
    EXPECT_EQ(ceptospeccopy(x.data(), re.data(), im.data(), 6), 0);
    const std::string message = "fft error: fft point must be a power of 2\n";
    std::string expected;
    // Each of the five refused calls prints the message once.
    for (int i = 0; i < 5; i++) expected += message;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    // A refused call must leave its inputs and outputs as they were.
    EXPECT_EQ(x, data);
    EXPECT_EQ(re, data);
    EXPECT_EQ(im, data);
    EXPECT_EQ(out, Vec(6, 7.0));
    EXPECT_EQ(power, Vec(6, 7.0));
}

} // namespace
