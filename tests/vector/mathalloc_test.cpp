/*
 * Checks the vector functions that return a newly allocated result, against their in-place
 * counterparts or against values worked out by hand. Inputs are built with makeVector, and realOf
 * and imagOf read vectors back as std::vector for exact comparison. Several tests read the input
 * again after the call, because the functions differ here: the copying forms and the median leave
 * it alone, while xdvsortidx sorts it in place.
 */
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vector/vmath.h"
#include "tests/support/vector_test_util.h"

namespace {

TEST(CopyThenOperate, EachFormIsItsInPlaceFunctionOnACopy)
{
    const struct {
        const char *name;
        qvDVector (*make)(qvDVector);
        void (*inPlace)(qvDVector);
    } cases[] = {
        {"abs", xdvabs, dvabs}, {"acos", xdvacos, dvacos}, {"asin", xdvasin, dvasin},
        {"atan", xdvatan, dvatan}, {"cos", xdvcos, dvcos}, {"cosh", xdvcosh, dvcosh},
        {"cumprod", xdvcumprod, dvcumprod}, {"cumsum", xdvcumsum, dvcumsum}, {"decibel", xdvdecibel, dvdecibel},
        {"decibela", xdvdecibela, dvdecibela}, {"decibelp", xdvdecibelp, dvdecibelp}, {"exp", xdvexp, dvexp},
        {"log", xdvlog, dvlog}, {"log10", xdvlog10, dvlog10}, {"sign", xdvsign, dvsign},
        {"sin", xdvsin, dvsin}, {"sinh", xdvsinh, dvsinh}, {"sort", xdvsort, dvsort},
        {"sqrt", xdvsqrt, dvsqrt}, {"square", xdvsquare, dvsquare}, {"tan", xdvtan, dvtan},
        {"tanh", xdvtanh, dvtanh}, {"undecibela", xdvundecibela, dvundecibela},
        {"undecibelp", xdvundecibelp, dvundecibelp}, {"angle", xdvangle, dvangle},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool complex : {false, true}) {
            // The real parts lie between 0 and 1, inside the real domains of acos, asin, log and
            // sqrt. A NaN would fail the equality below even if both forms agreed.
            Owned<double> x(complex ? makeVector<double>({0.5, 0.75, 0.25}, {0.25, -1, 0})
                                    : makeVector<double>({0.5, 0.75, 0.25}));
            Owned<double> expected(xdvclone(x));
            c.inPlace(expected);
            Owned<double> made(c.make(x));
            EXPECT_EQ(realOf(made.x), realOf(expected.x));
            EXPECT_EQ(imagOf(made.x), imagOf(expected.x));
            EXPECT_EQ(realOf(x.x), (std::vector<double>{0.5, 0.75, 0.25})) << "the input stays";
        }
        EXPECT_EQ(c.make(nullptr), nullptr);
    }

    Owned<double> x(makeVector<double>({1, 2, 3}));
    Owned<double> y(makeVector<double>({2, 2}));
    Owned<double> angles(xdvatan2(x, y));
    // y is one element shorter than x, so the third element has no partner and keeps its value 3.
    EXPECT_EQ(realOf(angles.x), (std::vector<double>{std::atan2(1.0, 2.0), std::atan2(2.0, 2.0), 3}));
    Owned<double> coef(makeVector<double>({1, 0, -1}));
    Owned<double> values(xdvpolyval(x, coef));
    // The highest power comes first: {1, 0, -1} is x^2 - 1, which gives 0, 3 and 8 at 1, 2 and 3.
    EXPECT_EQ(realOf(values.x), (std::vector<double>{0, 3, 8}));
    EXPECT_EQ(realOf(x.x), (std::vector<double>{1, 2, 3}));
}

TEST(AllocatingForms, DifferenceDropsTheLastElement)
{
    Owned<double> x(makeVector<double>({1, 2, 4}));
    Owned<double> d(xdvcodiff(x, 0.5));
    // Each result is the next element less 0.5 times the current one: 2 - 0.5 = 1.5 and 4 - 1 = 3.
    EXPECT_EQ(realOf(d.x), (std::vector<double>{1.5, 3}));
    for (auto values : {std::initializer_list<double>{7}, std::initializer_list<double>{}}) {
        Owned<double> small(makeVector<double>(values));
        Owned<double> none(xdvcodiff(small, 0.5));
        ASSERT_NE(none.x, nullptr);
        EXPECT_EQ(none->length, 0);
    }
}

TEST(AllocatingForms, AngleOfRealAndComplexVectors)
{
    // A vector without imaginary part has angle 0 throughout, also at -2, where atan2(0, -2) would
    // give pi.
    Owned<double> real(makeVector<double>({1, -2, 3, 4}));
    Owned<double> zeros(xdvangle(real));
    EXPECT_EQ(realOf(zeros.x), (std::vector<double>(4, 0.0)));
    Owned<double> z(makeVector<double>({0}, {1}));
    Owned<double> phase(xdvangle(z));
    EXPECT_EQ(realOf(phase.x), (std::vector<double>{std::numbers::pi / 2}));
    EXPECT_EQ(phase->imag, nullptr);
    EXPECT_NE(z->imag, nullptr);

    Owned<double> empty(xdvalloc(0));
    // A plain pointer, because the lambda assigns it; the result is an empty vector and not null,
    // so it has to be freed by hand.
    qvDVector none = nullptr;
    EXPECT_EQ(stderrOf([&] { none = xdvangle(empty); }), "wrong value\n");
    EXPECT_EQ(none->length, 0);
    xdvfree(none);
}

TEST(AllocatingForms, MedianSortsTheCopy)
{
    Owned<double> x(makeVector<double>({3, 1, 2}));
    double median = 0;
    Owned<double> sorted(xdvmedian(x, &median));
    EXPECT_EQ(median, 2);
    EXPECT_EQ(realOf(sorted.x), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(realOf(x.x), (std::vector<double>{3, 1, 2}));
    EXPECT_EQ(xdvmedian(x, nullptr), nullptr);
    // A value other than 0 shows that the call with a null vector writes the 0 itself.
    median = 5;
    EXPECT_EQ(xdvmedian(nullptr, &median), nullptr);
    EXPECT_EQ(median, 0);
}

TEST(AllocatingForms, PeaksAndValleys)
{
    Owned<double> x(makeVector<double>({3, 1, 2, 0, 4}));
    Owned<long> valleys(xdvnmin(x, 2, 0, 1));
    // Positions come deepest first: the 0 at index 3, then the 1 at index 1.
    EXPECT_EQ(realOf(valleys.x), (std::vector<long>{3, 1}));
    Owned<long> all(xdvnmin(x, 9, 0, 1));
    EXPECT_EQ(realOf(all.x), (std::vector<long>{3, 1}));
    Owned<long> edges(xdvnmin(x, 9, 0, 3));
    EXPECT_EQ(realOf(edges.x), (std::vector<long>{3, 1})) << "with a 0 outside, 3 and 4 rise from it";

    Owned<long> peaks(xdvnmax(x, 5, 0, 1));
    // Highest first: 4, 3 and 2. Both end elements count as peaks, since they exceed their one
    // neighbour and the 0 outside.
    EXPECT_EQ(realOf(peaks.x), (std::vector<long>{4, 0, 2}));
    Owned<long> none(xdvnmax(x, 0, 0, 1));
    EXPECT_EQ(none->length, 0);
}

TEST(AllocatingForms, SortIndexGivesFormerPositions)
{
    Owned<double> x(makeVector<double>({3, 1, 2}));
    Owned<long> idx(xdvsortidx(x));
    // The smallest value, 1, stood at position 1, then 2 at position 2 and 3 at position 0.
    EXPECT_EQ(realOf(idx.x), (std::vector<long>{1, 2, 0}));
    EXPECT_EQ(realOf(x.x), (std::vector<double>{1, 2, 3}));
    Owned<double> one(makeVector<double>({5}));
    EXPECT_EQ(xdvsortidx(one), nullptr);
    EXPECT_EQ(xdvsortidx(nullptr), nullptr);

    // Random data with repeated values: sorted, and every index points at
    // its element's former place.
    std::mt19937 random(4);
    for (long n : {2L, 3L, 16L, 101L}) {
        Owned<double> v(xdvalloc(n));
        for (long k = 0; k < n; k++) v->data[k] = double(random() % 10);
        // Has to be taken before the call, which reorders v itself.
        const std::vector<double> before = realOf(v.x);
        Owned<long> order(xdvsortidx(v));
        for (long k = 0; k < n; k++) {
            EXPECT_EQ(v->data[k], before[size_t(order->data[k])]);
            if (k > 0) {
                EXPECT_LE(v->data[k - 1], v->data[k]);
            }
        }
        // With repeated values the check above would accept one position used twice; sorted, the
        // positions must be exactly 0 to n - 1.
        std::vector<long> positions = realOf(order.x);
        std::sort(positions.begin(), positions.end());
        for (long k = 0; k < n; k++) EXPECT_EQ(positions[size_t(k)], k);
    }
}

TEST(AllocatingForms, RandomVectors)
{
    Owned<double> none(xdvrandun(0));
    EXPECT_EQ(none->length, 0);
    Owned<double> constant(xdvgauss(3, -1.5, 0));
    EXPECT_EQ(realOf(constant.x), (std::vector<double>(3, -1.5)));

    qvSRand(21);
    Owned<double> a(xdvrandn(5));
    Owned<double> u(xdvrandun(5));
    // Restarting from the same seed repeats the sequence only if the draws come in the same order
    // and number: five from the first function, then five from the second.
    qvSRand(21);
    Owned<double> b(xdvrandnul(nullptr, 5, 0));
    Owned<double> v(xdvrandunul(nullptr, 5, 0));
    EXPECT_EQ(realOf(a.x), realOf(b.x));
    EXPECT_EQ(realOf(u.x), realOf(v.x));
    for (double value : realOf(u.x)) {
        EXPECT_GE(value, 0);
        EXPECT_LT(value, 1);
    }
}

} // namespace
