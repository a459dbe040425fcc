/*
 * Exercises in-place vector math, mostly in double, against the standard library or hand-worked
 * numbers. The table-driven tests load inputs into a vector, call the function through a pointer
 * and compare each element with a reference. They also check whether imag is null afterwards,
 * which separates functions that reduce complex input to real values from those that keep it
 * complex. Later tests cover log warnings and floors, running operations, pairs of vectors, random
 * fills, polynomials and the float versions. The random tests depend on shared generator state and
 * reseed it before each comparison.
 */
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vector/vmath.h"
#include "tests/support/vector_test_util.h"

namespace {

using Complex = std::complex<double>;
constexpr double pi = std::numbers::pi;

// The apply member is a plain function pointer, so a lambda stored there can't capture anything;
// the scmax and scmin rows write their constant 0.5 into the lambda body.
struct RealCase {
    const char *name;
    void (*apply)(qvDVector);
    std::function<double(double)> reference;
    std::vector<double> inputs;
};

// The input sets follow the functions' domains. Logarithms get positive values, because zero or
// less would print warnings and take the floor tested further down, and the inverse sine and
// cosine stay within -1 to 1, ends included.
const std::vector<double> anywhere{-2.5, -1, -0.25, 0, 0.5, 1, 3};
const std::vector<double> unitInterval{-1, -0.6, 0, 0.3, 1};
const std::vector<double> positive{0.001, 0.5, 1, 2, 1000};

TEST(ElementwiseReal, EveryFunctionMatchesTheStandardLibrary)
{
    // The decibel row squares its input before the logarithm, so it alone among the three
    // logarithmic decibel rows can take -3.
    const RealCase cases[] = {
        {"abs", dvabs, [](double v) { return std::abs(v); }, anywhere},
        {"square", dvsquare, [](double v) { return v * v; }, anywhere},
        {"sqrt", dvsqrt, [](double v) { return std::sqrt(v); }, positive},
        {"sign", dvsign, [](double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }, anywhere},
        {"exp", dvexp, [](double v) { return std::exp(v); }, anywhere},
        {"log", dvlog, [](double v) { return std::log(v); }, positive},
        {"log10", dvlog10, [](double v) { return std::log10(v); }, positive},
        {"cos", dvcos, [](double v) { return std::cos(v); }, anywhere},
        {"sin", dvsin, [](double v) { return std::sin(v); }, anywhere},
        {"tan", dvtan, [](double v) { return std::tan(v); }, anywhere},
        {"cosh", dvcosh, [](double v) { return std::cosh(v); }, anywhere},
        {"sinh", dvsinh, [](double v) { return std::sinh(v); }, anywhere},
        {"tanh", dvtanh, [](double v) { return std::tanh(v); }, anywhere},
        {"acos", dvacos, [](double v) { return std::acos(v); }, unitInterval},
        {"asin", dvasin, [](double v) { return std::asin(v); }, unitInterval},
        {"atan", dvatan, [](double v) { return std::atan(v); }, anywhere},
        {"angle", dvangle, [](double) { return 0.0; }, anywhere},
        {"decibela", dvdecibela, [](double v) { return 20 * std::log10(v); }, positive},
        {"decibelp", dvdecibelp, [](double v) { return 10 * std::log10(v); }, positive},
        {"decibel", dvdecibel, [](double v) { return 10 * std::log10(v * v); }, {-3, 0.5, 7}},
        {"undecibela", dvundecibela, [](double v) { return std::pow(10.0, v / 20); }, anywhere},
        {"undecibelp", dvundecibelp, [](double v) { return std::pow(10.0, v / 10); }, anywhere},
        {"scmax 0.5", [](qvDVector x) { dvscmax(x, 0.5); }, [](double v) { return std::max(v, 0.5); }, anywhere},
        {"scmin 0.5", [](qvDVector x) { dvscmin(x, 0.5); }, [](double v) { return std::min(v, 0.5); }, anywhere},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Owned<double> x(xdvalloc(long(c.inputs.size())));
        std::copy(c.inputs.begin(), c.inputs.end(), x->data);
        c.apply(x);
        // This stops the test on a wrong length, so the loop below never indexes past the data.
        ASSERT_EQ(x->length, long(c.inputs.size()));
        EXPECT_EQ(x->imag, nullptr);
        for (size_t k = 0; k < c.inputs.size(); k++) {
            const double want = c.reference(c.inputs[k]);
            // The tolerance is relative for expected values above 1 in size and absolute below. An
            // expected 60 allows a difference of 6e-12, an expected 0 allows 1e-13.
            EXPECT_NEAR(x->data[k], want, 1e-13 * std::max(1.0, std::abs(want))) << "at " << c.inputs[k];
        }
    }
}

// The realResult flag marks functions that must drop the imaginary part. The reference still
// returns a Complex, so both kinds fit one table.
struct ComplexCase {
    const char *name;
    void (*apply)(qvDVector);
    std::function<Complex(Complex)> reference;
    bool realResult;
};

TEST(ElementwiseComplex, EveryFunctionMatchesStdComplexOffTheBranchCuts)
{
    // These points avoid the cuts, where the sign of a zero part could select either side: the
    // negative real axis for sqrt and log, the real axis beyond ±1 for asin and acos, and the
    // imaginary axis beyond ±i for atan. The last point is on the real axis but inside ±1.
    const std::vector<Complex> inputs{{0.3, 0.4}, {-1.2, 0.7}, {2, -1.5}, {-0.5, -0.8}, {0.5, 0}};
    // For complex input, std::norm is the squared magnitude, so square means |z|² here and not
    // z·z, and sign means z scaled to length 1.
    const ComplexCase cases[] = {
        {"abs", dvabs, [](Complex z) { return Complex(std::abs(z)); }, true},
        {"square", dvsquare, [](Complex z) { return Complex(std::norm(z)); }, true},
        {"angle", dvangle, [](Complex z) { return Complex(std::arg(z)); }, true},
        {"sqrt", dvsqrt, [](Complex z) { return std::sqrt(z); }, false},
        {"sign", dvsign, [](Complex z) { return z / std::abs(z); }, false},
        {"exp", dvexp, [](Complex z) { return std::exp(z); }, false},
        {"log", dvlog, [](Complex z) { return std::log(z); }, false},
        {"log10", dvlog10, [](Complex z) { return std::log10(z); }, false},
        {"cos", dvcos, [](Complex z) { return std::cos(z); }, false},
        {"sin", dvsin, [](Complex z) { return std::sin(z); }, false},
        {"tan", dvtan, [](Complex z) { return std::tan(z); }, false},
        {"cosh", dvcosh, [](Complex z) { return std::cosh(z); }, false},
        {"sinh", dvsinh, [](Complex z) { return std::sinh(z); }, false},
        {"tanh", dvtanh, [](Complex z) { return std::tanh(z); }, false},
        {"acos", dvacos, [](Complex z) { return std::acos(z); }, false},
        {"asin", dvasin, [](Complex z) { return std::asin(z); }, false},
        {"atan", dvatan, [](Complex z) { return std::atan(z); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Owned<double> x(xdvrialloc(long(inputs.size())));
        for (size_t k = 0; k < inputs.size(); k++) {
            x->data[k] = inputs[k].real();
            x->imag[k] = inputs[k].imag();
        }
        c.apply(x);
        EXPECT_EQ(x->imag == nullptr, c.realResult);
        for (size_t k = 0; k < inputs.size(); k++) {
            const Complex want = c.reference(inputs[k]);
            const double tolerance = 1e-12 * std::max(1.0, std::abs(want));
            EXPECT_NEAR(x->data[k], want.real(), tolerance) << "at " << inputs[k];
            // With a real result imag is null, so it must not be read.
            if (!c.realResult) {
                EXPECT_NEAR(x->imag[k], want.imag(), tolerance) << "at " << inputs[k];
            }
        }
    }
}

TEST(ElementwiseComplex, KnownValues)
{
    // These are points where a general formula can go wrong. The sign of zero must be 0, although
    // z / |z| would be 0 / 0. For two negative zeros atan2 gives -pi, but the angle of zero must
    // be 0. The root of 3 - 4i is 2 - i, whose negative imaginary part shows that the sign of the
    // input is carried over.
    const struct {
        const char *name;
        void (*apply)(qvDVector);
        Complex input, want;
        bool realResult;
    } cases[] = {
        {"abs", dvabs, {3, 4}, 5, true},
        {"square", dvsquare, {3, 4}, 25, true},
        {"sign", dvsign, {3, 4}, {0.6, 0.8}, false},
        {"sign of zero", dvsign, {0, 0}, {0, 0}, false},
        {"sqrt of a negative real", dvsqrt, {-4, 0}, {0, 2}, false},
        {"sqrt below the axis", dvsqrt, {3, -4}, {2, -1}, false},
        {"angle", dvangle, {-1, 0}, pi, true},
        {"angle of zero", dvangle, {-0.0, -0.0}, 0, true},
        {"asin", dvasin, {0.5, 0}, std::asin(0.5), false},
        {"acos", dvacos, {0.5, 0}, std::acos(0.5), false},
        {"atan", dvatan, {1, 0}, pi / 4, false},
        {"tan on the axis", dvtan, {0.7, 0}, std::tan(0.7), false},
        {"tanh on the axis", dvtanh, {0.7, 0}, std::tanh(0.7), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Owned<double> x(makeVector<double>({c.input.real()}, {c.input.imag()}));
        c.apply(x);
        EXPECT_EQ(x->imag == nullptr, c.realResult);
        EXPECT_NEAR(x->data[0], c.want.real(), 1e-12);
        if (!c.realResult) {
            EXPECT_NEAR(x->imag[0], c.want.imag(), 1e-12);
        }
    }
}

TEST(ElementwiseLog, ZeroAndNegativeValuesWarnAndTakeTheFloor)
{
    // Each value at or below zero is replaced by the logarithm of 1e-10 and prints its own line,
    // so two such elements give two warnings. The vector stays real even for -1.
    Owned<double> x(makeVector<double>({0, -1, std::numbers::e}));
    const std::string printed = stderrOf([&] { dvlog(x); });
    EXPECT_EQ(printed, "warning: clog: log of zero\nwarning: clog: log of zero\n");
    EXPECT_EQ(realOf(x.x), (std::vector<double>{std::log(1e-10), std::log(1e-10), 1}));

    // The same floor in base 10 is exactly -10.
    Owned<double> ten(makeVector<double>({0, 100}));
    EXPECT_EQ(stderrOf([&] { dvlog10(ten); }), "warning: clog: log of zero\n");
    EXPECT_EQ(realOf(ten.x), (std::vector<double>{-10, 2}));
}

TEST(ElementwiseDecibel, OneWarningPerCallAndTheFloor)
{
    // Unlike the logarithms above, a call prints one warning however many elements hit the floor.
    // A logarithm of -10 gives -200 with the factor 20 here and -100 with the factor 10 below.
    Owned<double> a(makeVector<double>({0, 0, 10}));
    EXPECT_EQ(stderrOf([&] { dvdecibela(a); }), "warning: dvdecibela: log of zero\n");
    EXPECT_EQ(realOf(a.x), (std::vector<double>{-200, -200, 20}));

    Owned<double> p(makeVector<double>({-5, 100}));
    EXPECT_EQ(stderrOf([&] { dvdecibelp(p); }), "warning: dvdecibelp: log of zero\n");
    EXPECT_EQ(realOf(p.x), (std::vector<double>{-100, 20}));

    // Squaring comes first, so -10 is a valid input: 10·log10(100) is 20, with no warning.
    Owned<double> d(makeVector<double>({-10}));
    EXPECT_EQ(stderrOf([&] { dvdecibel(d); }), "");
    EXPECT_DOUBLE_EQ(d->data[0], 20);

    // The complex magnitude's decibels; the real-part conversions leave the
    // imaginary part alone.
    Owned<double> z(makeVector<double>({3}, {4}));
    dvdecibel(z);
    EXPECT_EQ(z->imag, nullptr);
    EXPECT_DOUBLE_EQ(z->data[0], 10 * std::log10(25.0));
    Owned<double> w(makeVector<double>({20, 10}, {7, 8}));
    // 20 goes to 10^(20/20) = 10, and the inverse call brings it back to 20 up to rounding.
    dvundecibela(w);
    EXPECT_DOUBLE_EQ(w->data[0], 10);
    EXPECT_EQ(imagOf(w.x), (std::vector<double>{7, 8}));
    dvdecibela(w);
    EXPECT_NEAR(w->data[0], 20, 1e-12);
    EXPECT_EQ(imagOf(w.x), (std::vector<double>{7, 8}));
}

TEST(ElementwiseRunning, DifferencesSumsAndProducts)
{
    // Each element becomes its successor minus 0.5 times itself, with 0 taken as the successor of
    // the last. The real parts are 2 - 0.5, 4 - 1 and 0 - 2. Working in place is possible because
    // each step needs just the current element and the next, which is still unchanged.
    Owned<double> x(makeVector<double>({1, 2, 4}, {1, 0, 2}));
    dvcodiff(x, 0.5);
    EXPECT_EQ(realOf(x.x), (std::vector<double>{1.5, 3, -2}));
    EXPECT_EQ(imagOf(x.x), (std::vector<double>{-0.5, 2, -1}));

    Owned<double> s(makeVector<double>({1, 2, 3}, {1, -1, 5}));
    dvcumsum(s);
    EXPECT_EQ(realOf(s.x), (std::vector<double>{1, 3, 6}));
    EXPECT_EQ(imagOf(s.x), (std::vector<double>{1, 0, 5}));

    // The running product is a true complex one: (1 + i)² is 2i, so the second element has real
    // part 0 and imaginary part 2. Multiplying the parts separately would give 1 and 1.
    Owned<double> p(makeVector<double>({1, 1}, {1, 1}));
    dvcumprod(p);
    EXPECT_EQ(realOf(p.x), (std::vector<double>{1, 0}));
    EXPECT_EQ(imagOf(p.x), (std::vector<double>{1, 2}));

    Owned<double> r(makeVector<double>({2, 3, -1}));
    dvcumprod(r);
    EXPECT_EQ(realOf(r.x), (std::vector<double>{2, 6, -6}));

    // The last element gets special treatment in the difference, so an empty vector needs its own
    // check.
    Owned<double> empty(xdvalloc(0));
    dvcodiff(empty, 0.5);
    dvcumsum(empty);
    dvcumprod(empty);
    EXPECT_EQ(empty->length, 0);
}

TEST(ElementwiseTwoVectors, OnlyTheShorterLengthChanges)
{
    Owned<double> x(makeVector<double>({1, 5, -2, 7, 8}));
    Owned<double> y(makeVector<double>({3, 4, -2}));
    dvelmax(x, y);
    EXPECT_EQ(realOf(x.x), (std::vector<double>{3, 5, -2, 7, 8}));
    dvelmin(x, y);
    EXPECT_EQ(realOf(x.x), (std::vector<double>{3, 4, -2, 7, 8}));

    Owned<double> a(makeVector<double>({1, -1, 9}));
    Owned<double> b(makeVector<double>({2, 3}));
    // The flag selects which vector supplies the first argument of atan2: with 0 it is the target,
    // with 1 the other vector. The result goes into the first vector in both cases, and the 9 past
    // the shorter length stays.
    dvatan2(a, b, 0);
    EXPECT_EQ(realOf(a.x), (std::vector<double>{std::atan2(1.0, 2.0), std::atan2(-1.0, 3.0), 9}));
    Owned<double> c(makeVector<double>({1, -1}));
    dvatan2(c, b, 1);
    EXPECT_EQ(realOf(c.x), (std::vector<double>{std::atan2(2.0, 1.0), std::atan2(3.0, -1.0)}));
}

TEST(ElementwiseRandom, FillsFromTheSeededGenerator)
{
    Owned<double> x(xdvrialloc(4));
    // The 9s show that the fill leaves the imaginary part alone.
    std::fill(x->imag, x->imag + 4, 9.0);
    // With a spread of 0, each draw equals the mean 2.5, so exact comparison works.
    dvgauss(x, 2.5, 0);
    EXPECT_EQ(realOf(x.x), (std::vector<double>(4, 2.5)));
    EXPECT_EQ(imagOf(x.x), (std::vector<double>(4, 9.0)));

    // Reseeding with the same number and drawing again one by one proves that the fill takes one
    // draw per element, in order. An extra or reordered draw would break the exact match.
    qvSRand(11);
    dvrandn(x);
    const std::vector<double> normal = realOf(x.x);
    qvSRand(11);
    for (double v : normal) EXPECT_EQ(v, qvGauss(0, 1));

    qvSRand(12);
    dvrandun(x);
    const std::vector<double> uniform = realOf(x.x);
    qvSRand(12);
    for (double v : uniform) EXPECT_EQ(v, qvRandUn());
}

TEST(ElementwisePolynomial, RealAndComplexValues)
{
    // Coefficients run from the highest power down, so this is x² - 1: 2 gives 3, 3 gives 8 and -4
    // gives 15.
    Owned<double> coef(makeVector<double>({1, 0, -1}));
    Owned<double> x(makeVector<double>({2, 3}));
    dvpolyval(x, coef);
    EXPECT_EQ(realOf(x.x), (std::vector<double>{3, 8}));
    EXPECT_EQ(dvscpolyval(coef, -4), 15);

    // (z² - 1) at 1 + i is -1 + 2i.
    Owned<double> z(makeVector<double>({1}, {1}));
    dvpolyval(z, coef);
    EXPECT_EQ(realOf(z.x), (std::vector<double>{-1}));
    EXPECT_EQ(imagOf(z.x), (std::vector<double>{2}));

    // Complex coefficients turn a real x complex: i·t + 2 at t = 3.
    Owned<double> ccoef(makeVector<double>({0, 2}, {1, 0}));
    Owned<double> r(makeVector<double>({3}));
    dvpolyval(r, ccoef);
    EXPECT_EQ(realOf(r.x), (std::vector<double>{2}));
    EXPECT_EQ(imagOf(r.x), (std::vector<double>{3}));

    // The outputs start at -1 so that a call that failed to write them would show. At z = i the
    // polynomial i·z + 2 is -1 + 2 = 1, with no imaginary part.
    double re = -1, im = -1;
    dvcplxpolyval(ccoef, 0, 1, &re, &im);
    EXPECT_EQ(re, 1);
    EXPECT_EQ(im, 0);

    // A polynomial without coefficients counts as 0, and both outputs must still be written.
    Owned<double> none(xdvalloc(0));
    EXPECT_EQ(dvscpolyval(none, 5), 0);
    dvcplxpolyval(none, 1, 1, &re, &im);
    EXPECT_EQ(re, 0);
    EXPECT_EQ(im, 0);
}

TEST(ElementwiseFloat, TwinsUsedByTheSpectralConversions)
{
    // Two copies are needed because each call overwrites its vector and drops the imaginary part.
    Owned<float> x(makeVector<float>({3, -1}, {4, 0}));
    Owned<float> y(makeVector<float>({3, -1}, {4, 0}));
    fvabs(x);
    EXPECT_EQ(realOf(x.x), (std::vector<float>{5, 1}));
    EXPECT_EQ(x->imag, nullptr);
    fvsquare(y);
    EXPECT_EQ(realOf(y.x), (std::vector<float>{25, 1}));
    // Continues from the squares just computed: 25, then 25 + 1.
    fvcumsum(y);
    EXPECT_EQ(realOf(y.x), (std::vector<float>{25, 26}));

    Owned<float> a(makeVector<float>({0, -1}, {1, 0}));
    fvangle(a);
    EXPECT_EQ(realOf(a.x), (std::vector<float>{float(pi / 2), float(pi)}));

    // e^(i·pi) is -1, but float(pi) is slightly off, so the imaginary part comes out near 0 and
    // both parts get a tolerance.
    Owned<float> e(makeVector<float>({0, 1}, {float(pi), 0}));
    fvexp(e);
    EXPECT_NEAR(e->data[0], -1, 1e-6);
    EXPECT_NEAR(e->imag[0], 0, 1e-6);
    EXPECT_FLOAT_EQ(e->data[1], std::exp(1.0f));
}

} // namespace
