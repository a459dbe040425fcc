/*
 * Exercises the calls that write into an existing vector, caller array or set: offset add and
 * paste, copies of whole vectors or single parts, in-place concatenation, array transfers and
 * shifts. Offsets and counts may lie outside the data on either side, and the tables fix what is
 * written and what is returned in those cases. Each row builds fresh vectors because the calls
 * change their target. Filler values such as 9 reveal a write in the wrong place.
 */
#include <climits>

#include <gtest/gtest.h>

#include "tests/support/vector_test_util.h"

template <class T>
class VectorCopy : public testing::Test {};
TYPED_TEST_SUITE(VectorCopy, VectorElementTypes);

TYPED_TEST(VectorCopy, AddAndPasteKeepEveryWriteInsideTheTarget)
{
    using A = Api<TypeParam>;
    using V = std::vector<TypeParam>;
    // The result is the count after clipping at the ends of x and y; positions before either start
    // still count. With offset -2 in x, two of five elements fall before x and three are written,
    // yet the result is 5. Positions before y act as zeros: copying stores them, adding leaves x
    // as it was.
    struct Case {
        const char *what;
        long xoff, yoff, count;
        int add;
        long result;
        V expected;
    } cases[] = {
        {"copy from before y writes zeros", 1, -2, 4, 0, 4, {9, 0, 0, 1, 2, 9}},
        {"add from before y skips to y's start", 1, -2, 4, 1, 4, {9, 9, 9, 10, 11, 9}},
        {"copy runs to x's end", 4, 0, 5, 0, 2, {9, 9, 9, 9, 1, 2}},
        {"a negative offset skips into y", -2, 0, 5, 0, 5, {3, 4, 5, 9, 9, 9}},
        {"offset past x writes nothing", 8, 0, 5, 0, 0, {9, 9, 9, 9, 9, 9}},
        {"count past y stops at y's end", 0, 3, 10, 1, 2, {13, 14, 9, 9, 9, 9}},
        {"a negative count copies nothing", 0, 0, -3, 0, 0, {9, 9, 9, 9, 9, 9}},
        {"extreme offsets do not overflow", LONG_MIN, LONG_MAX, LONG_MAX, 0, 0, {9, 9, 9, 9, 9, 9}},
    };
    for (const auto &c : cases) {
        // Both parts hold the same numbers, so one expected list checks the real and the imaginary
        // side.
        Owned<TypeParam> x(makeVector<TypeParam>({9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9}));
        Owned<TypeParam> y(makeVector<TypeParam>({1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}));
        EXPECT_EQ(A::add(x, c.xoff, y, c.yoff, c.count, c.add), c.result) << c.what;
        EXPECT_EQ(realOf(x.x), c.expected) << c.what;
        EXPECT_EQ(imagOf(x.x), c.expected) << c.what;
    }
}

TYPED_TEST(VectorCopy, PasteTakesAllOfYForACountOfZero)
{
    using A = Api<TypeParam>;
    using V = std::vector<TypeParam>;
    // A count of 0 means all of y, and a larger count than y holds is cut to its length. The
    // result again includes elements that fall before x: at offset -4 all three do, nothing is
    // written, and 3 is returned.
    struct Case {
        long offset, count;
        int add;
        long result;
        V expected;
    } cases[] = {
        {1, 0, 0, 3, {0, 1, 2, 3, 0}},
        {1, 7, 0, 3, {0, 1, 2, 3, 0}},
        {3, 2, 0, 2, {0, 0, 0, 1, 2}},
        {4, 0, 0, 1, {0, 0, 0, 0, 1}},
        {9, 0, 0, 0, {0, 0, 0, 0, 0}},
        {-1, 0, 0, 3, {2, 3, 0, 0, 0}},
        {-4, 0, 0, 3, {0, 0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        Owned<TypeParam> x(makeVector<TypeParam>({0, 0, 0, 0, 0}));
        Owned<TypeParam> y(makeVector<TypeParam>({1, 2, 3}));
        EXPECT_EQ(A::paste(x, y, c.offset, c.count, c.add), c.result) << c.offset << " " << c.count;
        EXPECT_EQ(realOf(x.x), c.expected) << c.offset << " " << c.count;
    }
    Owned<TypeParam> x(makeVector<TypeParam>({1, 1, 1}));
    Owned<TypeParam> y(makeVector<TypeParam>({1, 2}));
    // In add mode, y's 1 and 2 are added to the ones at positions 1 and 2, giving 2 and 3.
    A::paste(x, y, 1, 0, 1);
    EXPECT_EQ(realOf(x.x), (V{1, 2, 3}));
}

TYPED_TEST(VectorCopy, OverlappingCopyWithinOneVectorRunsForward)
{
    using A = Api<TypeParam>;
    Owned<TypeParam> x(makeVector<TypeParam>({1, 2, 3, 4, 5}));
    // Source and target overlap by one place. Going forward, each step reads the value just
    // written, so the first element spreads through the vector; a copy with memmove semantics
    // would give 1, 1, 2, 3, 4 and fail here.
    EXPECT_EQ(A::add(x, 1, x, 0, 4, 0), 4);
    EXPECT_EQ(realOf(x.x), (std::vector<TypeParam>{1, 1, 1, 1, 1}));
}

TYPED_TEST(VectorCopy, CopyAndPartCopiesCoverTheShorterLength)
{
    using A = Api<TypeParam>;
    using V = std::vector<TypeParam>;
    Owned<TypeParam> x(makeVector<TypeParam>({9, 9, 9}, {9, 9, 9}));
    Owned<TypeParam> y(makeVector<TypeParam>({1, 2}, {3, 4}));
    A::copy(x, y);
    EXPECT_EQ(realOf(x.x), (V{1, 2, 9}));
    EXPECT_EQ(imagOf(x.x), (V{3, 4, 9}));

    Owned<TypeParam> real(makeVector<TypeParam>({7, 7, 7}));
    // Takes y's real part into the imaginary part of a vector that had none. The third element has
    // no partner in y, which is why its starting value matters.
    A::rcopyi(real, y);
    EXPECT_EQ(realOf(real.x), (V{7, 7, 7}));
    EXPECT_EQ(imagOf(real.x), (V{1, 2, 0})) << "the new imaginary part starts at 0";
    // The opposite direction: y's imaginary part lands in the real part, and the 7 past y's end
    // stays.
    A::icopyr(real, y);
    EXPECT_EQ(realOf(real.x), (V{3, 4, 7}));

    Owned<TypeParam> realSource(makeVector<TypeParam>({5, 5}));
    A::icopyr(real, realSource);
    EXPECT_EQ(realOf(real.x), (V{0, 0, 7})) << "a real source has imaginary parts of 0";
}

TYPED_TEST(VectorCopy, ConcatenationInPlace)
{
    using A = Api<TypeParam>;
    using V = std::vector<TypeParam>;
    Owned<TypeParam> x(makeVector<TypeParam>({1, 2, 3}));
    Owned<TypeParam> y(makeVector<TypeParam>({4, 5}, {6, 7}));
    A::cat(x, y);
    EXPECT_EQ(realOf(x.x), (V{1, 2, 3, 4, 5}));
    EXPECT_EQ(imagOf(x.x), (V{0, 0, 0, 6, 7}));
    Owned<TypeParam> z(makeVector<TypeParam>({8}));
    // Appending a real vector to a complex one must extend the imaginary part too, here by a
    // single 0.
    A::cat(x, z);
    EXPECT_EQ(imagOf(x.x), (V{0, 0, 0, 6, 7, 0}));
    // Target and source are the same vector, so the length to append has to be the one from before
    // it grows.
    A::cat(z, z);
    EXPECT_EQ(realOf(z.x), (V{8, 8}));
    Owned<TypeParam> empty(A::valloc(0));
    A::cat(empty, y);
    EXPECT_EQ(realOf(empty.x), (V{4, 5}));
    EXPECT_EQ(imagOf(empty.x), (V{6, 7}));
}

TYPED_TEST(VectorCopy, CallerArraysCopyOnlyPositionsInsideTheVector)
{
    using A = Api<TypeParam>;
    using V = std::vector<TypeParam>;
    // Array element k pairs with vector position offset + k. At offset -1 array element 0 has no
    // partner, so elements 1 and 2 land at positions 0 and 1. Unlike add and paste, the return
    // value counts just the elements moved, 2 in that row.
    struct Case {
        long offset, count, copied;
        V vector;  // the vector after copying the array {1, 2, 3, 4} into it
        V array;   // an array of 9s after copying the vector {5, 6, 7} out
    } cases[] = {
        {0, 3, 3, {1, 2, 3}, {5, 6, 7, 9}},
        {1, 4, 2, {0, 1, 2}, {6, 7, 9, 9}},
        {-1, 3, 2, {2, 3, 0}, {9, 5, 6, 9}},
        {3, 2, 0, {0, 0, 0}, {9, 9, 9, 9}},
        {5, 2, 0, {0, 0, 0}, {9, 9, 9, 9}},
        {0, -2, 0, {0, 0, 0}, {9, 9, 9, 9}},
        {-9, 4, 0, {0, 0, 0}, {9, 9, 9, 9}},
    };
    const TypeParam source[] = {1, 2, 3, 4};
    for (const auto &c : cases) {
        Owned<TypeParam> x(makeVector<TypeParam>({0, 0, 0}));
        EXPECT_EQ(A::copyfromarray(x, c.offset, source, c.count), c.copied) << c.offset << " " << c.count;
        EXPECT_EQ(realOf(x.x), c.vector) << c.offset << " " << c.count;

        Owned<TypeParam> y(makeVector<TypeParam>({5, 6, 7}));
        V out(4, 9);
        EXPECT_EQ(A::copytoarray(y, c.offset, out.data(), c.count), c.copied);
        EXPECT_EQ(out, c.array) << c.offset << " " << c.count;
    }
}

TYPED_TEST(VectorCopy, CallerArraysForBothParts)
{
    using A = Api<TypeParam>;
    using V = std::vector<TypeParam>;
    Owned<TypeParam> x(makeVector<TypeParam>({5, 6, 7}));
    V re(3, 9), im(3, 9);
    EXPECT_EQ(A::copytoriarray(x, 0, re.data(), im.data(), 3), 3);
    EXPECT_EQ(re, (V{5, 6, 7}));
    EXPECT_EQ(im, (V{0, 0, 0})) << "a real vector reads as imaginary zeros";

    const TypeParam imag[] = {1, 2};
    // A null array leaves its part of the vector alone, so the real values survive while the
    // imaginary part is created.
    EXPECT_EQ(A::copyfromriarray(x, 1, nullptr, imag, 2), 2);
    EXPECT_EQ(realOf(x.x), (V{5, 6, 7}));
    EXPECT_EQ(imagOf(x.x), (V{0, 1, 2})) << "outside the copied range the new imaginary part is 0";
}

TYPED_TEST(VectorCopy, SetShiftsMoveElementsOrMembers)
{
    using A = Api<TypeParam>;
    using V = std::vector<TypeParam>;
    // The members have lengths 2, 3 and 1, so the shifts below also show how a longer or shorter
    // source is fitted to its target.
    auto *set = A::vsalloc(4);
    set->vector[0] = makeVector<TypeParam>({1, 2});
    set->vector[1] = makeVector<TypeParam>({3, 4, 5});
    set->vector[3] = makeVector<TypeParam>({6});
    // Each member keeps its own length and receives its neighbour's old elements, cut or padded
    // with zeros. Slot 1 gets 1, 2, 0 although slot 0 itself ends as zeros, so no source may be
    // overwritten before it is read.
    A::sshiftcopy(set, 1);  // slot 2 is null and skipped
    EXPECT_EQ(realOf(set->vector[0]), (V{0, 0}));
    EXPECT_EQ(realOf(set->vector[1]), (V{1, 2, 0}));
    EXPECT_EQ(set->vector[2], nullptr);
    EXPECT_EQ(realOf(set->vector[3]), (V{0})) << "a null source leaves zeros";
    A::sshiftcopy(set, -1);
    EXPECT_EQ(realOf(set->vector[0]), (V{1, 2}));
    EXPECT_EQ(realOf(set->vector[1]), (V{0, 0, 0}));

    // Keeping the raw pointer proves that sshift moves the members themselves and not their
    // elements.
    auto *first = set->vector[1];
    A::sshift(set, -1);  // member 0 falls off and is freed
    EXPECT_EQ(set->vector[0], first);
    EXPECT_EQ(set->vector[1], nullptr);
    EXPECT_NE(set->vector[2], nullptr);
    EXPECT_EQ(set->vector[3], nullptr);
    // Moves the tracked member from slot 0 to slot 2 and pushes the member in slot 2 off the end.
    A::sshift(set, 2);
    EXPECT_EQ(set->vector[2], first);
    EXPECT_EQ(set->vector[0], nullptr);
    // A shift beyond the set's size empties it. LONG_MIN has no positive counterpart in long, so
    // the code can't rely on negating the amount.
    A::sshift(set, LONG_MIN);
    for (long i = 0; i < 4; i++) EXPECT_EQ(set->vector[i], nullptr);
    A::sshiftcopy(nullptr, 1);
    A::vsfree(set);
}
