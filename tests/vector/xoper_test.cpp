// The allocating operators: copies changed in place, searches, gathers,
// masks, morphs from nothing, and histograms.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/operator_test_util.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

template <class T>
class AllocatingOperators : public testing::Test {};
TYPED_TEST_SUITE(AllocatingOperators, VectorElementTypes);

TYPED_TEST(AllocatingOperators, CopiesLeaveTheOperandsUnchanged)
{
    using T = TypeParam;
    using A = OpApi<T>;
    const Parts original = {{4, -2, 6}};
    Owned<T> x(makeFrom<T>(original));
    // y is shorter than x on purpose, so the calls below also show what each operator does with
    // the elements that y lacks.
    Owned<T> y(makeFrom<T>({{2}}));
    // The operator "!-" subtracts with the operands swapped, y - x, and missing elements of y
    // count as zero: 2 - 4, 0 - (-2), 0 - 6.
    Owned<T> sum(A::xoper(x, "!-", y));
    expectParts<T>(sum, {{-2, 2, -6}}, "xoper");
    Owned<T> scaled(A::xscoper(x, "*", 2));
    expectParts<T>(scaled, {{8, -4, 12}}, "xscoper");
    // The second operand is the ramp 1, 2, 3, giving 4 + 1, -2 + 2 and 6 + 3.
    Owned<T> ramped(A::xlinoper(x, "+", 1, 1));
    expectParts<T>(ramped, {{5, 0, 9}}, "xlinoper");
    // The factor is 0 + 1i, which moves the real values into the imaginary part.
    Owned<T> rotated(A::xcplxoper(x, "*", 0, 1));
    expectParts<T>(rotated, {{0, 0, 0}, {4, -2, 6}}, "xcplxoper");
    Owned<T> marks(A::xsceval(x, ">", 0));
    expectParts<T>(marks, {{1, 0, 1}}, "xsceval");
    // Only the first element has a partner in y and becomes a truth value; the rest of x is copied
    // through as it is.
    Owned<T> conjunction(A::xlogiand(x, y));
    expectParts<T>(conjunction, {{1, -2, 6}}, "xlogiand");
    // Halfway between x and y, with the elements y lacks taken as zero: (4 + 2) / 2, -2 / 2, 6 /
    // 2.
    Owned<T> morphed(A::xmorph(x, y, 0.5));
    expectParts<T>(morphed, {{3, -1, 3}}, "xmorph");
    // Checked after all the calls, so a change made by any one of them would show up here.
    expectParts<T>(x, original, "x");
    expectParts<T>(y, {{2}}, "y");
}

TYPED_TEST(AllocatingOperators, FindAndRemap)
{
    using T = TypeParam;
    using A = OpApi<T>;
    Owned<T> x(makeFrom<T>({{0, 3, 7, 0, -1}}));
    Owned<long> positions(A::xfind(x));
    EXPECT_EQ(realOf<long>(positions), (std::vector<long>{1, 2, 4}));
    Owned<T> values(A::xfindv(x));
    expectParts<T>(values, {{3, 7, -1}}, "xfindv");

    // An element whose imaginary part is not zero counts as non-zero.
    Owned<T> complex(makeFrom<T>({{0, 0, 5}, {2, 0, 0}}));
    Owned<long> complexPositions(A::xfind(complex));
    EXPECT_EQ(realOf<long>(complexPositions), (std::vector<long>{0, 2}));
    Owned<T> complexValues(A::xfindv(complex));
    expectParts<T>(complexValues, {{0, 5}, {2, 0}}, "xfindv complex");

    Owned<T> source(makeFrom<T>({{10, 20, 30}, {1, 2, 3}}));
    // Index -1 and index 3, one past the end of the source, both give zero in both parts. The
    // result has the length of the index vector, not of the source.
    Owned<long> index(makeVector<long>({2, -1, 3, 0}));
    Owned<T> gathered(A::xremap(source, index));
    expectParts<T>(gathered, {{30, 0, 0, 10}, {3, 0, 0, 1}}, "xremap");

    Owned<T> none(makeFrom<T>({{0, 0}}));
    // Finding nothing gives a vector of length 0, not null.
    Owned<long> nothing(A::xfind(none));
    EXPECT_EQ(nothing->length, 0);
}

TYPED_TEST(AllocatingOperators, ComparisonSearches)
{
    using T = TypeParam;
    using A = OpApi<T>;
    Owned<T> x(makeFrom<T>({{-1, 2, 0, 5}}));
    Owned<long> positions(A::xscfind(x, ">", 0));
    EXPECT_EQ(realOf<long>(positions), (std::vector<long>{1, 3}));
    // The values are the original elements of x at the matching positions, not the ones and zeros
    // of the comparison. The comparison is strict, so the 0 in x is left out.
    Owned<T> values(A::xscfindv(x, ">", 0));
    expectParts<T>(values, {{2, 5}}, "xscfindv");
    // The comparison changes only real parts: an imaginary part that is not
    // zero is found whatever the comparison gives.
    Owned<T> complex(makeFrom<T>({{-1, 2, 0}, {4, 0, 0}}));
    // The real parts compare to 0, 1, 0. Position 0 is still found because its imaginary part is
    // 4.
    Owned<long> found(A::xscfind(complex, ">", 0));
    EXPECT_EQ(realOf<long>(found), (std::vector<long>{0, 1}));
}

TYPED_TEST(AllocatingOperators, LogicalMasksAndMorphFromNothing)
{
    using T = TypeParam;
    using A = OpApi<T>;
    Owned<T> x(makeFrom<T>({{1, 0, 2, 7}, {1, 1, 1, 1}}));
    Owned<T> y(makeFrom<T>({{1, 1}}));
    // Truth is decided by real parts alone: the second element is 0 + 1i and still gives 0, though
    // xfind would count it as non-zero. The last two elements have no partner in y and keep 2 and
    // 7.
    Owned<T> conjunction(A::xlogiand(x, y));
    expectParts<T>(conjunction, {{1, 0, 2, 7}}, "xlogiand");
    Owned<T> a(makeFrom<T>({{0, 5}}));
    Owned<T> b(makeFrom<T>({{3, 5}}));
    // Any non-zero value is true and results are 0 or 1, so 5 with 5 gives 0 here and 1 for
    // xlogior below.
    Owned<T> exclusive(A::xlogixor(a, b));
    expectParts<T>(exclusive, {{1, 0}}, "xlogixor");
    Owned<T> disjunction(A::xlogior(a, b));
    expectParts<T>(disjunction, {{1, 1}}, "xlogior");

    Owned<long> list(makeVector<long>({0, 4, 9}));
    // The mask has five elements with ones at the listed positions; 9 lies outside it and is
    // ignored.
    Owned<T> mask(A::xidxmask(list, 5));
    expectParts<T>(mask, {{1, 0, 0, 0, 1}}, "xidxmask");

    Owned<T> target(makeFrom<T>({{2, 4, 6}}));
    // A null start vector stands for zeros, so the result is half the target. With both vectors
    // null there is no length to use and the answer is null.
    Owned<T> halfway(A::xmorph(nullptr, target, 0.5));
    expectParts<T>(halfway, {{1, 2, 3}}, "xmorph from zeros");
    EXPECT_EQ(A::xmorph(nullptr, nullptr, 0.5), nullptr);
}

TEST(AllocatingOperators, FindCountsNaNAsNonZero)
{
    Owned<double> x(makeFrom<double>({{0, 3, nan, 0, -1}}));
    Owned<long> positions(xdvfind(x));
    EXPECT_EQ(realOf<long>(positions), (std::vector<long>{1, 2, 4}));
    Owned<double> values(xdvfindv(x));
    expectParts<double>(values, {{3, nan, -1}}, "xdvfindv");
}

// Histograms: counts by centres or by edges, in double and float.
template <class T>
class Histograms : public testing::Test {};
using HistogramTypes = testing::Types<double, float>;
TYPED_TEST_SUITE(Histograms, HistogramTypes);

// Lets the typed tests reach the function for their element type through one name. The general
// template has no definition, so using a type without a specialisation fails to compile.
template <class T>
struct HistApi;
template <>
struct HistApi<double> {
    static constexpr auto hist = xdvhist;
    static constexpr auto histc = xdvhistc;
};
template <>
struct HistApi<float> {
    static constexpr auto hist = xfvhist;
    static constexpr auto histc = xfvhistc;
};

TYPED_TEST(Histograms, ByEdges)
{
    using T = TypeParam;
    Owned<T> x(makeFrom<T>({{0, 1, 1.5, 2, 3, -1, nan}}));
    Owned<T> edges(makeFrom<T>({{0, 1, 2}}));
    // A bin includes its lower edge and excludes its upper one: 0 falls in the first, 1 and 1.5 in
    // the second. Without outliers the last bin takes only values equal to the last edge, here the
    // 2, so 3, -1 and NaN are not counted.
    Owned<long> inside(HistApi<T>::histc(x, edges, 0));
    EXPECT_EQ(realOf<long>(inside), (std::vector<long>{1, 2, 1}));
    // With outliers there is one more bin: -1 goes into a new first one, and the last is open
    // upwards and takes both 2 and 3. NaN is still left out.
    Owned<long> withOutliers(HistApi<T>::histc(x, edges, 1));
    EXPECT_EQ(realOf<long>(withOutliers), (std::vector<long>{1, 1, 2, 2}));

    Owned<T> none(makeFrom<T>({{}}));
    Owned<long> noEdges(HistApi<T>::histc(x, none, 0));
    EXPECT_EQ(noEdges->length, 0);
    // With no edges the single outlier bin spans everything, so it holds the six values that are
    // not NaN.
    Owned<long> onlyOutliers(HistApi<T>::histc(x, none, 1));
    EXPECT_EQ(realOf<long>(onlyOutliers), (std::vector<long>{6}));
    Owned<T> empty(makeFrom<T>({{}}));
    Owned<long> zeros(HistApi<T>::histc(empty, edges, 0));
    EXPECT_EQ(realOf<long>(zeros), (std::vector<long>{0, 0, 0}));
}

TYPED_TEST(Histograms, ByCentres)
{
    using T = TypeParam;
    // Two bins over the range 1 ... 4: one edge at 2.5.
    Owned<T> x(makeFrom<T>({{1, 2, 3, 4}}));
    // A vector of one element is read as the number of bins, while a longer one, as further down,
    // lists the centres.
    Owned<T> two(makeFrom<T>({{2}}));
    qvVectorRecord<T> *edges = nullptr;
    Owned<long> counts(HistApi<T>::hist(x, two, &edges));
    // The call stores a newly allocated vector in edges, which the caller has to free, so the
    // owner can be created only after the call.
    Owned<T> ownedEdges(edges);
    EXPECT_EQ(realOf<long>(counts), (std::vector<long>{2, 2}));
    ASSERT_EQ(edges->length, 1);
    // The added 2^-52 is at most half the spacing of numbers near 2.5, so the sum rounds back to
    // 2.5 in both types.
    EXPECT_EQ(edges->data[0], T(2.5) + T(0x1p-52));

    // Centres: edges half-way between them.
    Owned<T> values(makeFrom<T>({{-1, 0.4, 0.6, 1.6, 5, nan}}));
    Owned<T> centres(makeFrom<T>({{0, 1, 2}}));
    // The edges are 0.5 and 1.5 and the outer bins are open: -1 and 0.4 fall in the first, 0.6 in
    // the second, 1.6 and 5 in the third, and NaN in none.
    Owned<long> byCentres(HistApi<T>::hist(values, centres, nullptr));
    EXPECT_EQ(realOf<long>(byCentres), (std::vector<long>{2, 1, 2}));

    // An empty x gives n zeros.
    Owned<T> empty(makeFrom<T>({{}}));
    Owned<T> three(makeFrom<T>({{3}}));
    Owned<long> nothing(HistApi<T>::hist(empty, three, nullptr));
    EXPECT_EQ(realOf<long>(nothing), (std::vector<long>{0, 0, 0}));
}

// Fewer than two bins: no bins at all is no histogram, one bin holds every
// value that is not NaN.
TYPED_TEST(Histograms, FewerThanTwoBins)
{
    using T = TypeParam;
    Owned<T> x(makeFrom<T>({{1, 2, nan, 3}}));
    // A bin count below one, or one that is NaN, gives null; 0.5 is not rounded up to a bin.
    for (double n : {0.0, 0.5, -2.0, nan}) {
        Owned<T> centre(makeFrom<T>({{n}}));
        EXPECT_EQ(HistApi<T>::hist(x, centre, nullptr), nullptr) << n;
    }
    // The fraction of the count is dropped, so 1.5 means one bin. That needs no inner edge, yet
    // the edges still come back as a vector of length 0 and not as null.
    Owned<T> one(makeFrom<T>({{1.5}}));
    qvVectorRecord<T> *edges = nullptr;
    Owned<long> counts(HistApi<T>::hist(x, one, &edges));
    Owned<T> ownedEdges(edges);
    EXPECT_EQ(realOf<long>(counts), (std::vector<long>{3}));
    EXPECT_EQ(edges->length, 0);

    Owned<T> noCentres(makeFrom<T>({{}}));
    EXPECT_EQ(HistApi<T>::hist(x, noCentres, nullptr), nullptr);
    EXPECT_EQ(HistApi<T>::hist(x, nullptr, nullptr), nullptr);
}

} // namespace
