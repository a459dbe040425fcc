/*
 * Checks where the typed functions differ from exact arithmetic: wrapping, truncation, rounding,
 * and comparisons of values too wide for a short. The functions fall into three groups: those that
 * change their argument, reductions that return a scalar, and those whose names start with x,
 * which return a new vector that the test hands to an Owned. Inputs sit at the limits of their
 * types, so that a calculation in a narrower type would give a visibly different answer.
 */
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vector/vmath.h"
#include "tests/support/vector_test_util.h"

// The float, long and short vector math. Long is 64 bits here, so long
// results wrap at 64 bits and the most negative long is LONG_MIN; shorts keep
// the low 16 bits of every stored result.

namespace {

TEST(TypedElementwise, IntegerResultsWrap)
{
    // 32768 does not fit in a short, and its low 16 bits are -32768 again, so the absolute value
    // stays negative. LONG_MIN behaves the same way below.
    Owned<short> s(makeVector<short>({-32768, -5, 7}));
    svabs(s);
    EXPECT_EQ(realOf(s.x), (std::vector<short>{-32768, 5, 7}));

    Owned<long> l(makeVector<long>({LONG_MIN, -5}));
    lvabs(l);
    EXPECT_EQ(realOf(l.x), (std::vector<long>{LONG_MIN, 5}));

    // The second sum is 60000, stored as 60000 - 65536 = -5536.
    Owned<short> sums(makeVector<short>({30000, 30000}));
    svcumsum(sums);
    EXPECT_EQ(realOf(sums.x), (std::vector<short>{30000, -5536}));

    // 256² is 65536, whose low 16 bits are 0.
    Owned<short> squares(makeVector<short>({256, -3}));
    svsquare(squares);
    EXPECT_EQ(realOf(squares.x), (std::vector<short>{0, 9}));

    // Modulo 2^64, twice LONG_MAX is -2, and the next factor works on that wrapped value to give
    // -6.
    Owned<long> products(makeVector<long>({LONG_MAX, 2, 3}));
    lvcumprod(products);
    EXPECT_EQ(realOf(products.x), (std::vector<long>{LONG_MAX, -2, -6}));

    Owned<long> running(makeVector<long>({LONG_MAX, 1}));
    lvcumsum(running);
    EXPECT_EQ(realOf(running.x), (std::vector<long>{LONG_MAX, LONG_MIN}));
}

TEST(TypedElementwise, CodiffRoundsIntegerProductsHalvesUp)
{
    Owned<long> x(makeVector<long>({3, 5}));
    lvcodiff(x, 0.5);  // 5 - round(1.5), -round(2.5)
    EXPECT_EQ(realOf(x.x), (std::vector<long>{3, -3}));

    Owned<long> negative(makeVector<long>({-3, 0}));
    lvcodiff(negative, 0.5);  // 0 - round(-1.5) = 0 - (-1)
    EXPECT_EQ(realOf(negative.x), (std::vector<long>{1, 0}));

    // Real and imaginary parts are handled separately: 10 - 2 and -5 for the real part, -6 - 1 and
    // 3 for the imaginary one. The last element has no successor, so it becomes the negated
    // product alone.
    Owned<short> complex(makeVector<short>({4, 10}, {2, -6}));
    svcodiff(complex, 0.5);
    EXPECT_EQ(realOf(complex.x), (std::vector<short>{8, -5}));
    EXPECT_EQ(imagOf(complex.x), (std::vector<short>{-7, 3}));

    Owned<float> f(makeVector<float>({1, 2}));
    fvcodiff(f, 0.1);
    // The product is formed in double and rounded to float before the subtraction, and the
    // expected value repeats that order to match exactly.
    EXPECT_EQ(f->data[0], 2.0f - float(0.1 * 1.0));
    EXPECT_EQ(f->data[1], -float(0.1 * 2.0));

    // An empty vector has no last element to negate and must stay empty.
    Owned<short> empty(xsvalloc(0));
    svcodiff(empty, 0.5);
    EXPECT_EQ(empty->length, 0);
}

TEST(TypedElementwise, IntegerRootsAndSignsTruncate)
{
    Owned<long> big(makeVector<long>({1L << 30, 17}));
    lvsqrt(big);
    EXPECT_EQ(realOf(big.x), (std::vector<long>{32768, 4}));

    // √(-2i) = 1 - i and √(2i) = 1 + i, so these roots are exact integers and the imaginary sign
    // follows the input's.
    Owned<short> roots(makeVector<short>({0, 0}, {-2, 2}));
    svsqrt(roots);
    EXPECT_EQ(realOf(roots.x), (std::vector<short>{1, 1}));
    EXPECT_EQ(imagOf(roots.x), (std::vector<short>{-1, 1}));

    Owned<long> longRoots(makeVector<long>({0}, {-8}));
    lvsqrt(longRoots);
    EXPECT_EQ(realOf(longRoots.x), (std::vector<long>{2}));
    EXPECT_EQ(imagOf(longRoots.x), (std::vector<long>{-2}));

    // Off the axes both quotients truncate to 0; on an axis they are ±1.
    Owned<long> signs(makeVector<long>({3, 0, -7, 0}, {4, -5, 0, 0}));
    // For 3 + 4i the quotients are 3/5 and 4/5, both cut to 0. The zero element at the end stays 0
    // instead of being divided by its modulus.
    lvsign(signs);
    EXPECT_EQ(realOf(signs.x), (std::vector<long>{0, 0, -1, 0}));
    EXPECT_EQ(imagOf(signs.x), (std::vector<long>{0, -1, 0, 0}));

    // A complex magnitude is truncated; the imaginary part is dropped.
    Owned<short> magnitudes(makeVector<short>({3, 1}, {4, 1}));
    svabs(magnitudes);
    EXPECT_EQ(realOf(magnitudes.x), (std::vector<short>{5, 1}));
    EXPECT_EQ(magnitudes->imag, nullptr);
}

TEST(TypedElementwise, ClampsAndElementExtremaCompareIntegers)
{
    Owned<short> x(makeVector<short>({-4, 9, 3}));
    // The scalar is a lower bound here and an upper bound in svscmin, which goes on from the
    // result of this call.
    svscmax(x, short(0));
    EXPECT_EQ(realOf(x.x), (std::vector<short>{0, 9, 3}));
    svscmin(x, short(5));
    EXPECT_EQ(realOf(x.x), (std::vector<short>{0, 5, 3}));

    // The low 16 bits of 65536 are 0, so a comparison in short would prefer the 1. b is shorter
    // than a, and the 7 beyond its end is left unchanged by both calls.
    Owned<long> a(makeVector<long>({65536, 1, 7}));
    Owned<long> b(makeVector<long>({1, 65536}));
    lvelmax(a, b);
    EXPECT_EQ(realOf(a.x), (std::vector<long>{65536, 65536, 7}));
    lvelmin(a, b);
    EXPECT_EQ(realOf(a.x), (std::vector<long>{1, 65536, 7}));
}

TEST(TypedElementwise, FloatDecibelsWarnOncePerCall)
{
    Owned<float> x(makeVector<float>({0, -1, 1}));
    // Two elements are bad but the warning appears once, whereas decibel warns per element. A
    // negative amplitude is treated like 0 here, not by magnitude.
    const std::string err = stderrOf([&] { fvdecibela(x); });
    EXPECT_EQ(err, "warning: fvdecibela: log of zero\n");
    EXPECT_NEAR(x->data[0], -200, 1e-3);
    EXPECT_NEAR(x->data[1], -200, 1e-3);
    EXPECT_EQ(x->data[2], 0);

    // A power of 100 is 20 dB, and the inverse brings it back to 100.
    Owned<float> p(makeVector<float>({100}));
    fvdecibelp(p);
    EXPECT_FLOAT_EQ(p->data[0], 20);
    fvundecibelp(p);
    EXPECT_FLOAT_EQ(p->data[0], 100);
}

TEST(TypedReduce, IntegerSumsAndProductsWrap)
{
    // Sums and products of shorts are carried in long: 2 · 30000² = 1800000000 would not survive
    // 16 bits.
    Owned<short> s(makeVector<short>({30000, 30000}));
    EXPECT_EQ(svdot(s, s), 1800000000L);
    EXPECT_EQ(svsum(s), 60000);
    EXPECT_EQ(svsqsum(s), 1800000000L);
    EXPECT_EQ(svprod(s), 900000000L);

    // Here 32768 is representable because the modulus is added as a long, while svabs above has to
    // store it in a short.
    Owned<short> minimum(makeVector<short>({-32768, 2}));
    EXPECT_EQ(svabssum(minimum), 32770);

    Owned<long> l(makeVector<long>({LONG_MAX, 1}));
    EXPECT_EQ(lvsum(l), LONG_MIN);
    // 2^62 · 4 is 2^64, which leaves 0 in 64 bits.
    Owned<long> twice(makeVector<long>({1L << 62, 4}));
    EXPECT_EQ(lvprod(twice), 0);

    Owned<long> complex(makeVector<long>({1, 3}, {2, 4}));
    long im = -1;
    EXPECT_EQ(lvriprod(complex, &im), -5);  // (1 + 2i)(3 + 4i)
    EXPECT_EQ(im, 10);
    EXPECT_EQ(lvabssum(complex), 2 + 5);  // |1 + 2i| truncated, |3 + 4i|
    EXPECT_EQ(lvisum(complex), 6);

    long re = 0;
    // With itself the conjugated product gives the squared moduli, 5 + 25.
    lvcplxdot(complex, complex, &re, &im);
    EXPECT_EQ(re, 30);
    EXPECT_EQ(im, 0);

    Owned<float> real(makeVector<float>({1, 2}));
    EXPECT_EQ(fvisum(real), 0);
}

TEST(TypedReduce, FloatSumsAccumulateInSinglePrecisionInOrder)
{
    // Floats near 1e8 are 8 apart, so the first 1 is lost, -1e8 brings the sum to 0 and only the
    // last 1 remains. Summing in double or in another order could give 2.
    Owned<float> x(makeVector<float>({1e8f, 1, -1e8f, 1}));
    EXPECT_EQ(fvsum(x), 1.0f);  // 1e8 + 1 is 1e8 in float
    Owned<float> ones(makeVector<float>({1, 1, 1, 1}));
    EXPECT_EQ(fvdot(x, ones), 1.0f);
}

TEST(TypedReduce, ZeroCrossingsOfIntegersJudgeSigns)
{
    struct Case {
        std::vector<long> values;
        long direction;
        long count;
    };
    // In 16 bits the product 200 · 200 = 40000 would turn negative and report a crossing that is
    // not there, so signs have to be judged without a narrowed product. A zero between opposite
    // signs, as in {3, 0, -3}, prevents the count.
    const Case cases[] = {
        {{200, 200}, 0, 0},
        {{-30000, 30000}, 0, 1},
        {{-30000, 30000}, 1, 1},
        {{-30000, 30000}, -1, 0},
        {{-50000, 50000}, 0, 1},
        {{1L << 40, -(1L << 40), 0, 5}, 0, 1},  // the product would overflow
        {{3, 0, -3}, 0, 0},
        {{4}, 0, 0},
    };
    for (const Case &c : cases) {
        Owned<long> l(xlvalloc(long(c.values.size())));
        std::copy(c.values.begin(), c.values.end(), l->data);
        EXPECT_EQ(lvzerocross(l, c.direction), c.count) << c.values[0] << " " << c.direction;
        // Repeats the row for shorts if it fits. Only the first value is tested, so a new row
        // whose later values are wider than its first would be narrowed without notice.
        if (std::abs(c.values[0]) <= 32767) {
            Owned<short> s(xsvalloc(long(c.values.size())));
            std::transform(c.values.begin(), c.values.end(), s->data, [](long v) { return short(v); });
            EXPECT_EQ(svzerocross(s, c.direction), c.count) << c.values[0] << " " << c.direction;
        }
    }
}

TEST(TypedReduce, MediansStatisticsAndNorms)
{
    Owned<long> l(makeVector<long>({4, 1, 3, 2}));
    // The median of longs is returned as a double, so the middle pair 2 and 3 gives 2.5 without
    // truncation. The vector is left sorted.
    EXPECT_EQ(lvmedian(l), 2.5);
    EXPECT_EQ(realOf(l.x), (std::vector<long>{1, 2, 3, 4}));

    Owned<short> s(makeVector<short>({32767, 32767}));
    EXPECT_EQ(svmedian(s), 32767.0);  // the sum of the middle pair is exact

    Owned<float> f(makeVector<float>({2, 1}));
    EXPECT_EQ(fvmedian(f), 1.5f);

    Owned<float> one(makeVector<float>({5}));
    float mean = -1;
    EXPECT_EQ(fvstd(one, &mean), 0);
    // As with the double version, a single element leaves the mean unwritten.
    EXPECT_EQ(mean, -1);

    Owned<short> v(makeVector<short>({1, 2, 3, 4}));
    double vmean = 0;
    EXPECT_DOUBLE_EQ(svvar(v, &vmean), 5.0 / 3);
    EXPECT_EQ(vmean, 2.5);
    EXPECT_DOUBLE_EQ(svstd(v, nullptr), std::sqrt(5.0 / 3));

    Owned<long> n(makeVector<long>({3, -4}));
    EXPECT_EQ(lvnorm(n, 1), 7);
    EXPECT_EQ(lvnorm(n, 2), 5);
    EXPECT_EQ(lvnorm(n, -1), 4);
    EXPECT_EQ(lvnorm(n, -2), -1);
    EXPECT_EQ(realOf(n.x), (std::vector<long>{3, -4}));
    Owned<float> fn(makeVector<float>({3, -4}));
    EXPECT_EQ(fvnorm(fn, -1), 4.0f);
}

TEST(TypedReduce, SortsAndExtremaCompareFullValues)
{
    // Judged by their low 16 bits, 65536 would be 0 and sort before the two ones.
    Owned<long> l(makeVector<long>({65536, 1, 70000, 1}));
    lvsort(l);
    EXPECT_EQ(realOf(l.x), (std::vector<long>{1, 1, 65536, 70000}));

    // The extremes are 65535 apart, more than a short holds, so ordering by a short difference
    // would go wrong.
    Owned<short> s(makeVector<short>({3, -32768, 32767, 3}));
    long at = -1;
    EXPECT_EQ(svmax(s, &at), 32767);
    EXPECT_EQ(at, 2);
    EXPECT_EQ(svmin(s, &at), -32768);
    EXPECT_EQ(at, 1);
    svsort(s);
    EXPECT_EQ(realOf(s.x), (std::vector<short>{-32768, 3, 3, 32767}));
}

TEST(TypedMathMake, CodiffAndSortIndex)
{
    Owned<long> x(makeVector<long>({3, 5}));
    // Unlike lvcodiff this returns only the differences, one element fewer than the input: 5 - 2 =
    // 3. A single element therefore gives an empty vector, not null.
    Owned<long> d(xlvcodiff(x, 0.5));
    EXPECT_EQ(realOf(d.x), (std::vector<long>{3}));
    EXPECT_EQ(realOf(x.x), (std::vector<long>{3, 5}));
    Owned<long> single(makeVector<long>({7}));
    Owned<long> empty(xlvcodiff(single, 0.5));
    ASSERT_NE(empty.x, nullptr);
    EXPECT_EQ(empty->length, 0);

    Owned<long> big(makeVector<long>({70000, 1, 65536}));
    // The result lists the original positions in ascending order of value: 1 sat at index 1, 65536
    // at 2 and 70000 at 0. The input itself is sorted along the way, so its old order is lost.
    Owned<long> order(xlvsortidx(big));
    EXPECT_EQ(realOf(order.x), (std::vector<long>{1, 2, 0}));
    EXPECT_EQ(realOf(big.x), (std::vector<long>{1, 65536, 70000}));

    Owned<short> s(makeVector<short>({3, 1, 2}));
    Owned<long> sOrder(xsvsortidx(s));
    EXPECT_EQ(realOf(sOrder.x), (std::vector<long>{1, 2, 0}));

    Owned<float> f(makeVector<float>({1}));
    // A vector of one element gives null here, so callers must check before using the order.
    EXPECT_EQ(xfvsortidx(f), nullptr);
}

TEST(TypedMathMake, ShortPeakSlopesKeepTheirSigns)
{
    // The slopes are 60000 and -60000. Cut to 16 bits they would be -5536 and 5536, with their
    // signs swapped, and the peak at index 1 would vanish.
    Owned<short> x(makeVector<short>({-30000, 30000, -30000}));
    Owned<long> peaks(xsvnmax(x, 1, 0, 1));
    EXPECT_EQ(realOf(peaks.x), (std::vector<long>{1}));
}

TEST(TypedMathMake, CopiesLeaveTheInputAlone)
{
    Owned<long> x(makeVector<long>({0}, {-8}));
    Owned<long> root(xlvsqrt(x));
    EXPECT_EQ(realOf(root.x), (std::vector<long>{2}));
    EXPECT_EQ(imagOf(root.x), (std::vector<long>{-2}));
    EXPECT_EQ(imagOf(x.x), (std::vector<long>{-8}));

    Owned<short> s(makeVector<short>({30000, 30000}));
    Owned<short> sums(xsvcumsum(s));
    EXPECT_EQ(realOf(sums.x), (std::vector<short>{30000, -5536}));
    EXPECT_EQ(realOf(s.x), (std::vector<short>{30000, 30000}));

    Owned<float> f(makeVector<float>({3, 1, 2}));
    float median = 0;
    // Returns the sorted copy and delivers the median through the address. Without an address no
    // vector is made and the result is null.
    Owned<float> sorted(xfvmedian(f, &median));
    EXPECT_EQ(median, 2.0f);
    EXPECT_EQ(realOf(sorted.x), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(xfvmedian(f, nullptr), nullptr);

    double lmedian = 0;
    Owned<long> l(makeVector<long>({4, 1, 3, 2}));
    Owned<long> lsorted(xlvmedian(l, &lmedian));
    EXPECT_EQ(lmedian, 2.5);
}

TEST(TypedMathMake, FloatGeneratedAndPhaseVectors)
{
    Owned<float> real(makeVector<float>({1, -2, 3, 4}));
    // A vector without an imaginary part has phase 0 throughout, even for -2, whereas -1 with an
    // explicit zero imaginary part below has phase π.
    Owned<float> phase(xfvangle(real));
    EXPECT_EQ(realOf(phase.x), (std::vector<float>(4, 0.0f)));

    Owned<float> complex(makeVector<float>({0, -1}, {1, 0}));
    Owned<float> angles(xfvangle(complex));
    EXPECT_FLOAT_EQ(angles->data[0], float(M_PI / 2));
    EXPECT_FLOAT_EQ(angles->data[1], float(M_PI));
    EXPECT_EQ(angles->imag, nullptr);

    // A length of 0 is valid for these three generators: the result is an empty vector, not null.
    for (qvFVector made : {xfvgauss(0, 0, 1), xfvrandn(0), xfvrandun(0)}) {
        Owned<float> v(made);
        ASSERT_NE(v.x, nullptr);
        EXPECT_EQ(v->length, 0);
    }
    Owned<float> uniform(xfvrandun(64));
    for (long k = 0; k < uniform->length; k++) {
        EXPECT_GE(uniform->data[k], 0.0f);
        // The upper bound includes 1, so this test does not promise the half-open interval checked
        // for the scalar draws.
        EXPECT_LE(uniform->data[k], 1.0f);
    }
}

} // namespace
