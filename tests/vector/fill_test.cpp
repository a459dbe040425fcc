/*
 * Checks how vectors are filled, erased, negated and given new arrays, in their real and imaginary
 * parts. The count tests fix how many elements a ramp of start, increment and end has, and the
 * ramp tests rely on those counts when they fill real vectors. The typed tests repeat the same
 * steps for each element type through Api, which leads to the functions of that type. A null imag
 * marks a real vector, and several tests carry one vector through a series of states, so their
 * statements depend on the ones before.
 */
#include <climits>
#include <cmath>

#include <gtest/gtest.h>

#include "tests/support/vector_test_util.h"

namespace {

// Compared with the whole of what a call writes to stderr, so the newline belongs to it.
const char badIncrement[] = "bad increment value\n";

struct CountCase {
    long length;
    double start, increment, end;
    long count;
};

} // namespace

TEST(VectorRampCount, FloatingRules)
{
    // With a nonzero increment the count is the number of steps plus one: from 1 to 3 by 0.5 is 4
    // steps, so 5 elements. The length matters only when the increment is 0.
    const CountCase cases[] = {
        {9, 1, 0.5, 3, 5},
        {9, 0, 0.1, 0.3, 4},  // 0.3 / 0.1 falls just below 3
        {9, 0, 1, 4, 5},
        {9, 4, -1, 0, 5},
        {9, 7, 0, 4, 4},     // increment 0: end is the count
        {9, 7, 0, 0, 9},     // ... or the length when end is not positive
        {9, 7, 0, -3, 9},
        {9, 1, 1, 1, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(dvgetinitcount(c.length, c.start, c.increment, c.end), c.count)
            << c.start << " " << c.increment << " " << c.end;
        // The same cases rounded to float must give the same counts, including the one whose
        // quotient is inexact.
        EXPECT_EQ(fvgetinitcount(c.length, float(c.start), float(c.increment), float(c.end)), c.count);
    }
    // An increment that leads away from the end yields -1 and the message. The inner expectation
    // checks the result, the outer one the text of the same call.
    EXPECT_EQ(stderrOf([] { EXPECT_EQ(dvgetinitcount(9, 3, 1, 1), -1); }), badIncrement);
    EXPECT_EQ(stderrOf([] { EXPECT_EQ(fvgetinitcount(9, 1, -1, 3), -1); }), badIncrement);
    // Counts beyond the range of long saturate instead of overflowing.
    EXPECT_EQ(dvgetinitcount(0, 0, 1e-300, 1), LONG_MAX);
}

TEST(VectorRampCount, IntegerRules)
{
    // The ramp is 0, 3, 6, 9; the next value, 12, would pass the end, so the count is 4.
    EXPECT_EQ(lvgetinitcount(9, 0, 3, 10), 4);
    EXPECT_EQ(lvgetinitcount(9, 10, -3, 0), 4);
    EXPECT_EQ(lvgetinitcount(9, 0, 0, 6), 6);
    EXPECT_EQ(lvgetinitcount(9, 0, 0, 0), 9);
    // The values are LONG_MIN, -1 and LONG_MAX - 1. The distance from start to end doesn't fit in
    // a long, so a plain subtraction would overflow.
    EXPECT_EQ(lvgetinitcount(0, LONG_MIN, LONG_MAX, LONG_MAX), 3);
    EXPECT_EQ(stderrOf([] { EXPECT_EQ(lvgetinitcount(9, 3, 1, 1), -1); }), badIncrement);
}

template <class T>
class VectorFill : public testing::Test {};
TYPED_TEST_SUITE(VectorFill, VectorElementTypes);

TYPED_TEST(VectorFill, RampsFillAsFarAsTheVectorReaches)
{
    using A = Api<TypeParam>;
    Owned<TypeParam> x(makeVector<TypeParam>({7, 7, 7}));
    // The ramp has ten values but the vector only three elements; the surplus is dropped and the
    // call still succeeds.
    EXPECT_EQ(A::init(x, 0, 1, 9), QV_TRUE);
    EXPECT_EQ(realOf(x.x), (std::vector<TypeParam>{0, 1, 2}));

    Owned<TypeParam> y(makeVector<TypeParam>({7, 7, 7, 7, 7}));
    // With increment 0 the end is a count: two elements become 4, and those beyond keep their 7.
    EXPECT_EQ(A::init(y, 4, 0, 2), QV_TRUE);
    EXPECT_EQ(realOf(y.x), (std::vector<TypeParam>{4, 4, 7, 7, 7}));

    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(A::riinit(y, 3, 1, 1), QV_FALSE); }), badIncrement);
    EXPECT_EQ(realOf(y.x), (std::vector<TypeParam>{4, 4, 7, 7, 7}));
    EXPECT_EQ(y->imag, nullptr) << "a bad increment changes nothing";

    // Fills both parts with 1, 3, 5. The existing real part keeps its last two elements, whereas
    // the imaginary part is created by this call.
    EXPECT_EQ(A::riinit(y, 1, 2, 5), QV_TRUE);
    EXPECT_EQ(realOf(y.x), (std::vector<TypeParam>{1, 3, 5, 7, 7}));
    EXPECT_EQ(imagOf(y.x), (std::vector<TypeParam>{1, 3, 5, 0, 0})) << "a new imaginary part is 0 beyond the ramp";
}

TEST(VectorFillShort, RampElementsKeepTheirLow16Bits)
{
    Owned<short> x(xsvalloc(4));
    // 60000 is beyond the range of short, so the ramp is worked out in a wider type and cut down
    // only on storing: 40000 becomes -25536.
    EXPECT_EQ(svinit(x, 30000, 10000, 60000), QV_TRUE);
    EXPECT_EQ(realOf(x.x), (std::vector<short>{30000, 40000 - 65536, 50000 - 65536, 60000 - 65536}));
    // The last two flags choose the real and the imaginary part; here only the imaginary one.
    EXPECT_EQ(svinitcore(x, 1, 1, 4, QV_FALSE, QV_TRUE), QV_TRUE);
    EXPECT_EQ(imagOf(x.x), (std::vector<short>{1, 2, 3, 4}));
    EXPECT_EQ(x->data[0], 30000) << "only the chosen part is filled";
}

TYPED_TEST(VectorFill, EraseClampsItsRangeToTheVector)
{
    using A = Api<TypeParam>;
    // With outside 0 the elements in the range are cleared, with 1 the elements around it. A
    // negative count makes an empty range, so outside 1 then clears the whole vector.
    struct Case {
        long start, count;
        int outside;
        std::vector<TypeParam> expected;
    } cases[] = {
        {2, 2, 0, {1, 2, 0, 0, 5, 6}},
        {2, 2, 1, {0, 0, 3, 4, 0, 0}},
        {4, 9, 0, {1, 2, 3, 4, 0, 0}},
        {-3, 5, 0, {0, 0, 0, 0, 0, 6}},  // a negative start counts from 0
        {-3, 5, 1, {1, 2, 3, 4, 5, 0}},
        {10, 2, 0, {1, 2, 3, 4, 5, 6}},
        {10, 2, 1, {0, 0, 0, 0, 0, 0}},
        {2, -1, 0, {1, 2, 3, 4, 5, 6}},
        {2, -1, 1, {0, 0, 0, 0, 0, 0}},
        {0, 6, 1, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto &c : cases) {
        // Both parts start out equal, so one expected list serves for the two.
        Owned<TypeParam> x(makeVector<TypeParam>({1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}));
        A::erase(x, c.start, c.count, c.outside);
        EXPECT_EQ(realOf(x.x), c.expected) << c.start << " " << c.count << " " << c.outside;
        EXPECT_EQ(imagOf(x.x), c.expected);
    }
}

TYPED_TEST(VectorFill, IndexFillsIgnorePositionsOutside)
{
    using A = Api<TypeParam>;
    // Only 4 and 1 are positions in a vector of five; -1 and 9 are skipped without making the call
    // fail.
    Owned<long> index(makeVector<long>({4, -1, 9, 1}));
    Owned<TypeParam> x(makeVector<TypeParam>({1, 2, 3, 4, 5}));
    EXPECT_EQ(A::idxnums(x, index, 8), QV_TRUE);
    EXPECT_EQ(realOf(x.x), (std::vector<TypeParam>{1, 8, 3, 4, 8}));
    EXPECT_EQ(A::iidxnums(x, index, 6), QV_TRUE);
    EXPECT_EQ(imagOf(x.x), (std::vector<TypeParam>{0, 6, 0, 0, 6})) << "the new imaginary part starts at 0";
    EXPECT_EQ(A::riidxnums(x, index, 2, 3), QV_TRUE);
    EXPECT_EQ(realOf(x.x), (std::vector<TypeParam>{1, 2, 3, 4, 2}));
    EXPECT_EQ(imagOf(x.x), (std::vector<TypeParam>{0, 3, 0, 0, 3}));
}

TYPED_TEST(VectorFill, SingleElementsOutsideTheVectorAreRefused)
{
    using A = Api<TypeParam>;
    Owned<TypeParam> x(makeVector<TypeParam>({1, 2, 3}));
    EXPECT_EQ(A::setival(x, 0, 9), QV_FALSE) << "a real vector has no imaginary element";
    // Includes both neighbours of the valid range 0 to 2 and the extremes of long.
    for (long position : {-1L, 3L, LONG_MAX, LONG_MIN}) {
        EXPECT_EQ(A::setval(x, position, 9), QV_FALSE);
    }
    EXPECT_EQ(A::setval(x, 2, 9), QV_TRUE);
    EXPECT_EQ(realOf(x.x), (std::vector<TypeParam>{1, 2, 9}));
    A::ialloc(x);
    EXPECT_EQ(A::setival(x, 3, 5), QV_FALSE);
    EXPECT_EQ(A::setival(x, 1, 5), QV_TRUE);
    EXPECT_EQ(x->imag[1], 5);
}

TYPED_TEST(VectorFill, PartsMoveBetweenRealAndImaginary)
{
    using A = Api<TypeParam>;
    Owned<TypeParam> x(makeVector<TypeParam>({1, 2}));
    // Conjugating a real vector has nothing to negate and must not create an imaginary part.
    A::conj(x);
    EXPECT_EQ(x->imag, nullptr);
    // The missing imaginary part counts as zeros, so the swap creates one and leaves the real part
    // 0.
    A::riswap(x);
    EXPECT_EQ(realOf(x.x), (std::vector<TypeParam>{0, 0}));
    EXPECT_EQ(imagOf(x.x), (std::vector<TypeParam>{1, 2}));
    A::conj(x);
    EXPECT_EQ(imagOf(x.x), (std::vector<TypeParam>{-1, -2}));
    // Moves the imaginary part into the real one and leaves a real vector.
    A::imag(x);
    EXPECT_EQ(realOf(x.x), (std::vector<TypeParam>{-1, -2}));
    EXPECT_EQ(x->imag, nullptr);
    A::imag(x);
    EXPECT_EQ(realOf(x.x), (std::vector<TypeParam>{0, 0})) << "the imaginary part of a real vector is 0";
    EXPECT_EQ(x->imag, nullptr);
    A::ialloc(x);
    A::real(x);
    EXPECT_EQ(x->imag, nullptr);
}

TEST(VectorFillConj, FlipsSignsAndNegatesIntegersInTwosComplement)
{
    // Negating 0.0 gives -0.0, which compares equal to 0.0; only the sign bit shows the
    // difference.
    Owned<double> d(makeVector<double>({1}, {0.0}));
    dvconj(d);
    EXPECT_TRUE(std::signbit(d->imag[0]));
    Owned<float> f(makeVector<float>({1}, {0.0f}));
    fvconj(f);
    EXPECT_TRUE(std::signbit(f->imag[0]));
    // The negative of LONG_MIN is not a long, so it must wrap around to itself. The same holds for
    // SHRT_MIN below.
    Owned<long> l(makeVector<long>({1, 1}, {LONG_MIN, 5}));
    lvconj(l);
    EXPECT_EQ(imagOf(l.x), (std::vector<long>{LONG_MIN, -5}));
    Owned<short> s(makeVector<short>({1, 1}, {SHRT_MIN, 5}));
    svconj(s);
    EXPECT_EQ(imagOf(s.x), (std::vector<short>{SHRT_MIN, -5}));
}

TYPED_TEST(VectorFill, InstallingCallerArrays)
{
    using A = Api<TypeParam>;
    Owned<TypeParam> x(makeVector<TypeParam>({1, 2, 3}, {4, 5, 6}));
    TypeParam *old = x->data;
    A::set(x, nullptr, 0);
    EXPECT_EQ(x->length, 0);
    EXPECT_EQ(x->data, nullptr);
    EXPECT_EQ(old[2], 3) << "a null array only detaches the old one";
    // x gave up the array without freeing it, so handing it back also keeps it from leaking.
    A::set(x, old, 3);  // takes the array back over
    EXPECT_EQ(realOf(x.x), (std::vector<TypeParam>{1, 2, 3}));
    // The vector takes the array over, so it comes from the library's allocator and not from new.
    auto *replacement = static_cast<TypeParam *>(xqvMallocArray(2, sizeof(TypeParam)));
    replacement[0] = 9;
    replacement[1] = 8;
    A::set(x, replacement, -4);
    EXPECT_EQ(x->data, replacement);
    EXPECT_EQ(x->length, 0) << "a negative length counts as 0";
    // A null array adds no imaginary part, but the length 2 still takes effect and brings the
    // elements 9 and 8 back into view.
    A::iset(x, nullptr, 2);
    EXPECT_EQ(x->imag, nullptr);
    EXPECT_EQ(realOf(x.x), (std::vector<TypeParam>{9, 8}));
    EXPECT_EQ(x->locked, QV_TRUE);
}
