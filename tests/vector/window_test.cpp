/*
 * Checks window functions in double and float against closed formulas evaluated here in double. A
 * table pairs each formula with the functions that fill an array, fill an existing vector or
 * allocate a new one, and expected() turns a row and a length into reference values, scaling them
 * where the row asks for it. Three of the tests loop over that table, so a new row is covered by
 * them without further code. Short windows and the Gaussian width are also compared with literal
 * values or with the Gaussian formula directly.
 */
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "vector/window.h"
#include "tests/support/vector_test_util.h"

namespace {

constexpr double pi = std::numbers::pi;

// The closed form of each window, and its functions for both element types.
struct WindowCase {
    const char *name;
    std::function<double(long i, long n)> form;
    // Makes expected() scale the form to a mean square of 1. It stays false for nboxcar, whose
    // form already contains its own scale.
    bool normalised;
    void (*arrayD)(double *, long);
    void (*arrayF)(float *, long);
    // The vectorD and vectorF functions write into a vector the caller allocated, while makeD and
    // makeF take a length and return a new vector that the caller must free.
    void (*vectorD)(qvDVector);
    void (*vectorF)(qvFVector);
    qvDVector (*makeD)(long);
    qvFVector (*makeF)(long);
};

// The offset from the centre h is divided by h, so it runs from -1 to 1 and the end points are
// exp(-alpha² / 2), about 0.0439 for alpha 2.5. One point would give h = 0 and 0 / 0, so n must be
// at least 2.
double gauss(long i, long n, double alpha)
{
    const double h = (n - 1) / 2.0;
    return std::exp(-0.5 * std::pow(alpha * (i - h) / h, 2));
}

// Dividing by n - 1 puts the last point at a full period, so both ends take the same value. It
// also rules out n = 1, which expected() answers before calling a form.
const auto blackmanForm = [](long i, long n) {
    return 0.42 - 0.5 * std::cos(2 * pi * i / (n - 1)) + 0.08 * std::cos(4 * pi * i / (n - 1));
};
const auto hammingForm = [](long i, long n) { return 0.54 - 0.46 * std::cos(2 * pi * i / (n - 1)); };
const auto hannForm = [](long i, long n) { return 0.5 - 0.5 * std::cos(2 * pi * i / (n - 1)); };
// Shifting by one and dividing by n + 1 leaves the zero end points outside the window: three
// points give 0.5, 1, 0.5, where hannForm gives 0, 1, 0.
const auto hanningForm = [](long i, long n) { return 0.5 - 0.5 * std::cos(2 * pi * (i + 1) / (n + 1)); };
const auto gaussForm = [](long i, long n) { return gauss(i, n, 2.5); };
// The normalised rectangular window has unit energy: Σ w² = 1.
const auto boxcarForm = [](long, long n) { return 1 / std::sqrt(double(n)); };

const WindowCase windows[] = {
    {"blackman", blackmanForm, false, blackman, blackmanf, dvblackman, fvblackman, xdvblackman, xfvblackman},
    {"hamming", hammingForm, false, hamming, hammingf, dvhamming, fvhamming, xdvhamming, xfvhamming},
    {"hann", hannForm, false, hann, hannf, dvhann, fvhann, xdvhann, xfvhann},
    {"hanning", hanningForm, false, hanning, hanningf, dvhanning, fvhanning, xdvhanning, xfvhanning},
    {"gausswin", gaussForm, false, [](double *v, long n) { gausswin(v, n, 2.5); },
     [](float *v, long n) { gausswinf(v, n, 2.5f); }, dvgausswin, fvgausswin, xdvgausswin, xfvgausswin},
    {"nblackman", blackmanForm, true, nblackman, nblackmanf, dvnblackman, fvnblackman, xdvnblackman, xfvnblackman},
    {"nhamming", hammingForm, true, nhamming, nhammingf, dvnhamming, fvnhamming, xdvnhamming, xfvnhamming},
    {"nhann", hannForm, true, nhann, nhannf, dvnhann, fvnhann, xdvnhann, xfvnhann},
    {"nhanning", hanningForm, true, nhanning, nhanningf, dvnhanning, fvnhanning, xdvnhanning, xfvnhanning},
    {"ngausswin", gaussForm, true, [](double *v, long n) { ngausswin(v, n, 2.5); },
     [](float *v, long n) { ngausswinf(v, n, 2.5f); }, dvngausswin, fvngausswin, xdvngausswin, xfvngausswin},
    {"nboxcar", boxcarForm, false, nboxcar, nboxcarf, dvnboxcar, fvnboxcar, xdvnboxcar, xfvnboxcar},
};

// The closed form of n points, normalised when the window is.
std::vector<double> expected(const WindowCase &w, long n)
{
    // A single point is 1 for every window, normalised or not, and the forms that divide by n - 1
    // or by h would not be finite here.
    if (n == 1) return {1};
    std::vector<double> values(static_cast<size_t>(n));
    double squares = 0;
    for (long i = 0; i < n; i++) {
        values[size_t(i)] = w.form(i, n);
        squares += values[size_t(i)] * values[size_t(i)];
    }
    // Dividing by the root of the mean square makes the mean square 1. For three points of
    // hanningForm the squares sum to 1.5, their mean is 0.5, and 0.5, 1, 0.5 become √0.5, √2,
    // √0.5. A two-point Hann window is all zeros and must skip this, or it would turn into NaN.
    if (w.normalised && squares > 0) {
        for (double &v : values) v /= std::sqrt(squares / n);
    }
    return values;
}

TEST(Windows, EveryWindowMatchesItsClosedFormAndIsSymmetric)
{
    for (const auto &w : windows) {
        SCOPED_TRACE(w.name);
        for (long n : {1L, 2L, 3L, 8L, 33L, 256L}) {
            SCOPED_TRACE(n);
            const std::vector<double> want = expected(w, n);
            std::vector<double> d(static_cast<size_t>(n));
            std::vector<float> f(static_cast<size_t>(n));
            w.arrayD(d.data(), n);
            w.arrayF(f.data(), n);
            double squares = 0, squaresF = 0;
            for (long i = 0; i < n; i++) {
                EXPECT_NEAR(d[size_t(i)], want[size_t(i)], 1e-14);
                // The float tolerance grows with values above 1, which normalised windows reach at
                // their peak, because float rounding error grows with magnitude.
                EXPECT_NEAR(f[size_t(i)], want[size_t(i)], 3e-7 * std::max(1.0, std::abs(want[size_t(i)])));
                // Mirrored points are compared with each other more tightly than with the formula,
                // so a small lopsided error is caught even when both points are close enough to
                // the closed form.
                EXPECT_NEAR(d[size_t(i)], d[size_t(n - 1 - i)], 1e-15);
                EXPECT_NEAR(f[size_t(i)], f[size_t(n - 1 - i)], 1e-7);
                squares += d[size_t(i)] * d[size_t(i)];
                squaresF += double(f[size_t(i)]) * f[size_t(i)];
            }
            if (w.normalised && squares > 0) {
                EXPECT_NEAR(squares / n, 1, 1e-14);
                EXPECT_NEAR(squaresF / n, 1, 1e-6);
            }
        }
    }
}

TEST(Windows, ShortWindowsAndTheirConstants)
{
    // Each fill receives the size of want as its length. The lambdas for nboxcar and nhann ignore
    // it and pass 4 and 2 themselves, so those numbers must match the number of values listed.
    const struct {
        const char *name;
        void (*fill)(double *, long);
        std::vector<double> want;
    } cases[] = {
        {"hamming", hamming, {0.08, 1, 0.08}},
        {"hann", hann, {0, 1, 0}},
        {"hanning", hanning, {0.5, 1, 0.5}},
        {"blackman", blackman, {0, 1, 0}},
        {"nhanning", nhanning, {std::sqrt(0.5), std::sqrt(2.0), std::sqrt(0.5)}},
        {"gausswin", [](double *v, long n) { gausswin(v, n, 2.5); }, {0.0439369336234074, 1, 0.0439369336234074}},
        {"nboxcar", [](double *v, long) { nboxcar(v, 4); }, {0.5, 0.5, 0.5, 0.5}},
        {"nhann of zeros stays zeros", [](double *v, long) { nhann(v, 2); }, {0, 0}},
    };
    for (const auto &c : cases) {
        std::vector<double> values(c.want.size());
        c.fill(values.data(), long(values.size()));
        for (size_t i = 0; i < values.size(); i++) EXPECT_NEAR(values[i], c.want[i], 1e-15) << c.name << " " << i;
    }

    // The float Gaussian window is centred like the double one.
    float g[3];
    gausswinf(g, 3, 2.5f);
    EXPECT_FLOAT_EQ(g[0], float(0.0439369336234074));
    EXPECT_FLOAT_EQ(g[1], 1);
    EXPECT_FLOAT_EQ(g[2], float(0.0439369336234074));

    // No points: nothing written.
    double untouched[2] = {7, 7};
    // A length of zero or below must leave the buffer alone, and the sentinel 7s reveal a write to
    // either of its two elements.
    for (const auto &w : windows) {
        w.arrayD(untouched, 0);
        w.arrayD(untouched, -3);
    }
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(untouched[1], 7);
}

TEST(Windows, GaussianWidthParameter)
{
    const long n = 9;
    Owned<double> x(xdvgausswinex(n, 1.5));
    Owned<float> y(xfvngausswinex(n, 4.0f));
    double squares = 0;
    for (long i = 0; i < n; i++) {
        EXPECT_NEAR(x->data[i], gauss(i, n, 1.5), 1e-15);
        squares += double(y->data[i]) * y->data[i];
    }
    EXPECT_NEAR(squares / n, 1, 1e-6);
    // The ratio of an end point to the centre cancels the normalising factor. With nine points the
    // centre is index 4, where the plain Gaussian is 1, so the ratio is the end value exp(-8) for
    // alpha 4.
    EXPECT_NEAR(y->data[0] / y->data[4], gauss(0, n, 4.0), 1e-6);
}

TEST(Windows, VectorFormsFillTheRealPart)
{
    for (const auto &w : windows) {
        SCOPED_TRACE(w.name);
        const std::vector<double> want = expected(w, 5);
        Owned<double> d(xdvrialloc(5));
        // The sentinel in the imaginary part shows whether filling the window touches anything but
        // the real part.
        std::fill(d->imag, d->imag + 5, -3.0);
        w.vectorD(d);
        Owned<float> f(xfvalloc(5));
        w.vectorF(f);
        Owned<double> madeD(w.makeD(5));
        Owned<float> madeF(w.makeF(5));
        EXPECT_EQ(madeD->locked, QV_TRUE);
        EXPECT_EQ(madeD->length, 5);
        EXPECT_EQ(madeF->length, 5);
        for (long i = 0; i < 5; i++) {
            EXPECT_NEAR(d->data[i], want[size_t(i)], 1e-14);
            EXPECT_EQ(d->imag[i], -3.0);
            EXPECT_NEAR(f->data[i], want[size_t(i)], 1e-6);
            // The allocating functions must agree exactly with the filling ones, so no tolerance
            // is allowed here.
            EXPECT_EQ(madeD->data[i], d->data[i]);
            EXPECT_EQ(madeF->data[i], f->data[i]);
        }
        // Length 0 still yields a vector object, of length 0, and not null.
        Owned<double> none(w.makeD(0));
        EXPECT_EQ(none->length, 0);
    }
    Owned<double> ul(xdvhanningul(nullptr, 4, 1));
    EXPECT_EQ(ul->locked, QV_TRUE) << "without a plug-in there is nothing to unlock";
    EXPECT_NEAR(ul->data[0], 0.5 - 0.5 * std::cos(2 * pi / 5), 1e-15);
}

} // namespace
