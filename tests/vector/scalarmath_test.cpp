/*
 * Checks the scalar functions: complex exponentials and logarithms that work in place, decibel
 * conversion, the random generator and the greatest common divisor. The complex functions share
 * one table type, and checkInPlace runs a row in double or float while comparing both the values
 * and the text printed to stderr. The random tests depend on state kept between calls, so they
 * seed it before drawing, and two runs can be compared only if they start from the same seed and
 * draw in the same order.
 */
#include <climits>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vector/vmath.h"
#include "tests/support/vector_test_util.h"

namespace {

constexpr double pi = std::numbers::pi;
// What the logarithm answers where it has no finite value, about -23.03. The base 10 functions
// show the same floor as -10.
const double logOfFloor = std::log(1e-10);
const std::string clogWarning = "warning: clog: log of zero\n";

// A complex value in place: a missing imaginary part is written NaN here and
// passed as a null address.
struct ComplexCase {
    const char *name;
    double re, im;
    double wantRe, wantIm;
    // The complete stderr output expected; an empty string demands silence.
    std::string warning;
};

template <class T, class F>
void checkInPlace(const ComplexCase &c, F f)
{
    SCOPED_TRACE(c.name);
    T re = T(c.re), im = T(c.im);
    const bool real = std::isnan(c.im);
    // Whether there is an imaginary part is decided from the table before the call, because the
    // call may change im.
    const std::string printed = stderrOf([&] { f(&re, real ? nullptr : &im); });
    EXPECT_EQ(printed, c.warning);
    const double tolerance = sizeof(T) == sizeof(float) ? 2e-6 : 1e-12;
    // The tolerance is relative for results above 1 and absolute below, so an expected 0 can still
    // be matched.
    EXPECT_NEAR(re, c.wantRe, tolerance * std::max(1.0, std::abs(c.wantRe)));
    // Without an imaginary part the local im still holds the NaN marker, and a comparison with it
    // would fail.
    if (!real) {
        EXPECT_NEAR(im, c.wantIm, tolerance);
    }
}

const double none = NAN;

TEST(ComplexExp, KnownValuesInDoubleAndFloat)
{
    const ComplexCase cases[] = {
        {"zero", 0, 0, 1, 0, ""},
        {"negative zero real", -0.0, pi / 2, 0, 1, ""},
        {"real zero without imaginary part", 0, none, 1, 0, ""},
        {"real one, zero imaginary", 1, 0, std::numbers::e, 0, ""},
        {"real without imaginary part", -1, none, 1 / std::numbers::e, 0, ""},
        {"general", 1, pi / 3, std::numbers::e * 0.5, std::numbers::e * std::sqrt(3.0) / 2, ""},
        {"pure phase", 0, pi, -1, 0, ""},
    };
    for (const auto &c : cases) {
        checkInPlace<double>(c, cexp);
        checkInPlace<float>(c, cexpf);
    }
}

TEST(ComplexExp, ZeroImaginaryPartIsNotTouchedAndNullRealDoesNothing)
{
    double re = 2, im = -0.0;
    // An imaginary part of zero has to survive with its sign. signbit is needed because -0.0 ==
    // 0.0 is true.
    cexp(&re, &im);
    EXPECT_TRUE(std::signbit(im));
    double other = 5;
    cexp(nullptr, &other);
    EXPECT_EQ(other, 5);
}

TEST(ComplexLog, KnownValuesAndWarnings)
{
    // The imaginary part decides how -1 is read: with an imaginary part of 0 it is a complex
    // number of modulus 1 and angle π, but with a null address there is nowhere to put the angle,
    // so it is treated like zero, with floor and warning.
    const ComplexCase natural[] = {
        {"zero", 0, 0, logOfFloor, 0, clogWarning},
        {"minus one", -1, 0, 0, pi, ""},
        {"minus one without imaginary part", -1, none, logOfFloor, 0, clogWarning},
        {"positive real", std::numbers::e, 0, 1, 0, ""},
        {"unit imaginary", 0, 1, 0, pi / 2, ""},
        {"general", 3, -4, std::log(5.0), std::atan2(-4.0, 3.0), ""},
    };
    for (const auto &c : natural) checkInPlace<double>(c, clog);
    // Each row is copied here so that its warning can name clogf without changing the table.
    for (auto c : natural) {
        if (!c.warning.empty()) c.warning = "warning: clogf: log of zero\n";
        checkInPlace<float>(c, clogf);
    }
    // The angle is scaled too: -100 has log10 modulus 2 and angle π / ln 10, about 1.364. Both
    // clog10 and clog10f warn under the name clog.
    const ComplexCase ten[] = {
        {"minus one hundred", -100, 0, 2, pi / std::numbers::ln10, ""},
        {"zero", 0, 0, -10, 0, clogWarning},
        {"thousand", 1000, none, 3, 0, ""},
    };
    for (const auto &c : ten) {
        checkInPlace<double>(c, clog10);
        checkInPlace<float>(c, clog10f);
    }
}

TEST(ComplexLog, ReturnsTheNewRealPart)
{
    double re = -1, im = 0;
    // EXPECT_EQ holds re by reference and compares after the call, so this reads the updated
    // value.
    EXPECT_EQ(clog(&re, &im), re);
    float fre = 100, fim = 0;
    EXPECT_FLOAT_EQ(clog10f(&fre, &fim), 2.0f);
}

TEST(Decibel, AmplitudesAndPowersWithAWarningPerBadElement)
{
    // Amplitudes are taken by magnitude, so -1 gives 0 dB and only the 0 warns.
    std::vector<double> amplitudes{-1, 0, 10};
    const std::string a = stderrOf([&] { decibel(amplitudes.data(), 3); });
    EXPECT_EQ(a, "warning: decibel: log of zero\n");
    EXPECT_NEAR(amplitudes[0], 0, 1e-12);
    EXPECT_NEAR(amplitudes[1], -100, 1e-12);
    EXPECT_NEAR(amplitudes[2], 20, 1e-12);

    // Powers keep their sign, so -1 is as bad as 0: both become -100 and each has its own warning.
    std::vector<double> powers{-1, 0, 10};
    const std::string p = stderrOf([&] { decibelp(powers.data(), 3); });
    EXPECT_EQ(p, "warning: decibelp: log of zero\nwarning: decibelp: log of zero\n");
    EXPECT_NEAR(powers[0], -100, 1e-12);
    EXPECT_NEAR(powers[1], -100, 1e-12);
    EXPECT_NEAR(powers[2], 10, 1e-12);
}

TEST(Random, SeededSequencesRepeat)
{
    qvSRand(1234);
    std::vector<double> first;
    for (int k = 0; k < 20; k++) first.push_back(qvRandUn());
    first.push_back(qvGauss(1, 2));
    qvSRand(1234);
    std::vector<double> second;
    // The second run uses the other function name and must still match. The Gaussian drawn last
    // also shows that both runs left the generator in the same state.
    for (int k = 0; k < 20; k++) second.push_back(qvRandUnD());
    second.push_back(qvGauss(1, 2));
    EXPECT_EQ(first, second);
    EXPECT_EQ(qvSRand(1), QV_TRUE);
}

TEST(Random, UniformDrawsAreMultiplesOfTwoToTheMinus15InTheUnitInterval)
{
    qvSRand(7);
    std::set<double> seen;
    for (int k = 0; k < 2000; k++) {
        const double u = qvRandUn();
        ASSERT_GE(u, 0);
        ASSERT_LT(u, 1);
        // Scaling by a power of two is exact in double, so this comparison needs no tolerance.
        ASSERT_EQ(u * 32768, std::floor(u * 32768));
        seen.insert(u);
        const float f = qvRandUnF();
        ASSERT_GE(f, 0);
        ASSERT_LT(f, 1);
    }
    // 2000 uniform draws from 32768 values give about 1940 different ones, so 1500 leaves room
    // while still catching a short cycle.
    EXPECT_GT(seen.size(), 1500u);
}

TEST(Random, FloatAndDoubleUniformsDrawTheSameNumbers)
{
    qvSRand(99);
    const double d = qvRandUn();
    qvSRand(99);
    EXPECT_EQ(qvRandUnFloat(), static_cast<float>(d));
}

TEST(Random, GaussianStaysWithinSixDeviationsAndHasTheMoments)
{
    qvSRand(42);
    // With deviation 0 the mean must come back exactly.
    EXPECT_EQ(qvGauss(3.5, 0), 3.5);
    EXPECT_EQ(qvGaussf(-2.0f, 0.0f), -2.0f);
    double sum = 0, squares = 0;
    const int n = 20000;
    for (int k = 0; k < n; k++) {
        const double g = qvGauss(10, 2);
        ASSERT_GE(g, 10 - 12);
        ASSERT_LE(g, 10 + 12);
        sum += g;
        squares += (g - 10) * (g - 10);
    }
    // The standard error of the mean is 2 / √20000, about 0.014, so 0.1 is a wide margin.
    EXPECT_NEAR(sum / n, 10, 0.1);
    EXPECT_NEAR(std::sqrt(squares / n), 2, 0.1);
}

TEST(Random, GaussModeIsStoredAsOneOrZeroAndChangesNoNumber)
{
    EXPECT_EQ(qvSetGaussMode(5), 1);
    qvSRand(3);
    const double withMode = qvGauss(0, 1);
    EXPECT_EQ(qvSetGaussMode(0), 0);
    qvSRand(3);
    EXPECT_EQ(qvGauss(0, 1), withMode);
}

TEST(Random, ShuffleKeepsEveryElementOnce)
{
    qvSRand(5);
    std::vector<long> values(100);
    // The values are distinct, so a count of 1 for each proves that none was lost or doubled.
    for (long k = 0; k < 100; k++) values[k] = k * 3;
    qvRandSort(values.data(), 100, sizeof(long));
    std::multiset<long> seen(values.begin(), values.end());
    for (long k = 0; k < 100; k++) EXPECT_EQ(seen.count(k * 3), 1u);
    bool moved = false;
    for (long k = 0; k < 100; k++) moved = moved || values[k] != k * 3;
    EXPECT_TRUE(moved);

    // Elements of an odd size move whole.
    struct Triple {
        // Three chars have no padding, so the size passed below matches the array stride.
        char bytes[3];
    };
    std::vector<Triple> triples{{{'a', 'b', 'c'}}, {{'d', 'e', 'f'}}};
    qvRandSort(triples.data(), 2, 3);
    std::set<std::string> words;
    for (const auto &t : triples) words.insert(std::string(t.bytes, 3));
    EXPECT_EQ(words, (std::set<std::string>{"abc", "def"}));

    double single = 1.5;
    qvRandSort(&single, 1, sizeof(double));
    EXPECT_EQ(single, 1.5);
}

TEST(Gcd, Euclid)
{
    // The sign follows from C++ remainders, which take the sign of the dividend: 12, -18 goes to
    // -18, 12, then 12, -6, and ends at -6. The last row needs care because LONG_MIN % -1
    // overflows.
    const struct {
        long a, b, want;
    } cases[] = {
        {12, 18, 6}, {7, 0, 7}, {0, 7, 7}, {0, 0, 0}, {17, 5, 1}, {48000, 44100, 300},
        {-12, 18, 6}, {12, -18, -6}, {LONG_MIN, -1, -1},
    };
    for (const auto &c : cases) EXPECT_EQ(gcd(c.a, c.b), c.want) << c.a << ", " << c.b;
}

} // namespace
