/*
 * Tests how vectors and vector sets are allocated, resized and freed for the element types in
 * VectorElementTypes, with no plug-in present. The typed tests reach the functions of their type
 * through Api, and Owned holds most of the vectors that need freeing. The last tests ask for
 * lengths that cannot be allocated, with the exit on failure first on and then off.
 */
#include <climits>

#include <gtest/gtest.h>

#include "tests/support/vector_test_util.h"

template <class T>
class VectorAlloc : public testing::Test {};
TYPED_TEST_SUITE(VectorAlloc, VectorElementTypes);

TYPED_TEST(VectorAlloc, EmptyLengthsHoldNoArraysAndStayLocked)
{
    using A = Api<TypeParam>;
    // A negative length is treated as zero, and the result is still a vector to be freed, not
    // null.
    for (long length : {0L, -5L}) {
        for (auto *x : {A::valloc(length), A::vrialloc(length), A::vallocul(nullptr, length, 1)}) {
            EXPECT_EQ(x->length, 0);
            EXPECT_EQ(x->data, nullptr);
            EXPECT_EQ(x->imag, nullptr);
            EXPECT_EQ(x->locked, QV_TRUE);
            A::vfree(x);
        }
    }
}

TYPED_TEST(VectorAlloc, WithoutPluginEveryVectorIsHostOnlyAndLocked)
{
    using A = Api<TypeParam>;
    for (qvBool flag : {0, 1, 2}) {
        Owned<TypeParam> x(A::vallocul(nullptr, 4, flag));
        EXPECT_EQ(x->plugin, nullptr);
        EXPECT_EQ(x->instance, nullptr);
        EXPECT_EQ(x->locked, QV_TRUE);
        // A vector made like another takes its own length, 3 instead of 4.
        Owned<TypeParam> like(A::valloclike(x, 3));
        EXPECT_EQ(like->length, 3);
        EXPECT_EQ(like->plugin, nullptr);
        EXPECT_EQ(like->locked, QV_TRUE);
    }
    Owned<TypeParam> z(A::vrialloc(3));
    EXPECT_NE(z->data, nullptr);
    EXPECT_NE(z->imag, nullptr);
}

TYPED_TEST(VectorAlloc, ShrinkThenGrowKeepsElementsAndZeroFills)
{
    using A = Api<TypeParam>;
    Owned<TypeParam> x(makeVector<TypeParam>({1, 2, 3, 4}, {5, 6, 7, 8}));
    TypeParam *before = x->data;
    EXPECT_EQ(A::vrealloc(x, 2), x.x);
    EXPECT_EQ(x->length, 2);
    EXPECT_EQ(x->data, before) << "shrinking only lowers the length";
    A::vrealloc(x, 5);
    // The 3 and 4 cut off by the shrink must not come back: growing from 2 to 5 clears what
    // follows the kept elements.
    EXPECT_EQ(realOf(x.x), (std::vector<TypeParam>{1, 2, 0, 0, 0}));
    EXPECT_EQ(imagOf(x.x), (std::vector<TypeParam>{5, 6, 0, 0, 0}));
    A::vrealloc(x, -3);
    EXPECT_EQ(x->length, 0);
}

TYPED_TEST(VectorAlloc, ResizingNothingMakesZeros)
{
    using A = Api<TypeParam>;
    Owned<TypeParam> four(A::vrealloc(nullptr, 4));
    EXPECT_EQ(realOf(four.x), std::vector<TypeParam>(4, 0));
    qvVectorRecord<TypeParam> *empty = nullptr;
    // Length 0 from nothing prints a warning but still returns an empty vector, which the caller
    // has to free.
    EXPECT_EQ(stderrOf([&] { empty = A::vrealloc(nullptr, 0); }), "wrong value\n");
    EXPECT_EQ(empty->length, 0);
    A::vfree(empty);
}

TYPED_TEST(VectorAlloc, SetsGrowWithNullMembersAndFreeWhatTheyHold)
{
    using A = Api<TypeParam>;
    auto *set = A::vsalloc(0);
    EXPECT_EQ(set->num_vector, 0);
    ASSERT_NE(set->vector, nullptr);
    EXPECT_EQ(A::vsrealloc(set, 3), set);
    ASSERT_EQ(set->num_vector, 3);
    for (long i = 0; i < 3; i++) EXPECT_EQ(set->vector[i], nullptr);
    set->vector[0] = A::valloc(2);
    // Slot 1 stays null, so freeing the set has to skip empty members between filled ones.
    set->vector[2] = A::vrialloc(3);
    EXPECT_EQ(A::vsrealloc(set, 2), set);
    EXPECT_EQ(set->num_vector, 3) << "a smaller count changes nothing";
    A::vsfree(set);  // the sanitizer reports the members if they leak
    A::vsfree(nullptr);
    A::vfree(nullptr);

    auto *fresh = A::vsrealloc(nullptr, 2);
    EXPECT_EQ(fresh->num_vector, 2);
    A::vsfree(fresh);
}

TYPED_TEST(VectorAlloc, TakingOverNoInstanceKeepsTheVectorLocked)
{
    using A = Api<TypeParam>;
    // With neither plug-in nor instance to take over, an ordinary vector is made; the final 1 asks
    // for an imaginary part.
    Owned<TypeParam> x(A::vallocfrominstance(nullptr, nullptr, 3, 1));
    EXPECT_EQ(x->length, 3);
    EXPECT_NE(x->imag, nullptr);
    EXPECT_EQ(x->locked, QV_TRUE);
}

TEST(VectorAllocData, ArraysFollowTheElementSize)
{
    // The vector is empty and serves the calls below without owning their array, which is
    // therefore freed separately.
    Owned<double> x(xdvalloc(0));
    EXPECT_EQ(qvAllocVectorData(x, 0), nullptr);
    EXPECT_EQ(qvAllocVectorData(x, -1), nullptr);
    double *array = qvAllocVectorData(x, 3);
    array[2] = 1.5;
    array = qvReallocVectorData(x, array, 1000);
    array[999] = 2.5;
    _xqvFree(array);
    EXPECT_EQ(qvsizeof('d'), 8);
    EXPECT_EQ(qvsizeof('f'), 4);
    EXPECT_EQ(qvsizeof('l'), 8) << "long elements are 64 bits on this platform";
    EXPECT_EQ(qvsizeof('s'), 2);
    // An unknown type letter gives size 0.
    EXPECT_EQ(qvsizeof('x'), 0);
}

// Byte counts are formed in size_t with an overflow check, so an impossible
// length is a failed allocation, never an undersized array.
TEST(VectorAllocDeathTest, ImpossibleLengthIsAFailedAllocation)
{
    EXPECT_EXIT(xdvalloc(LONG_MAX), testing::ExitedWithCode(255), "Can't malloc");
    // This is 2^62 + 6 elements; at 2 bytes each for two parts the total is 2^64 + 24, which would
    // wrap round to 24 bytes.
    EXPECT_EXIT(xsvrialloc(LONG_MAX / 2 + 7), testing::ExitedWithCode(255), "Can't malloc");
}

TEST(VectorAllocFailure, WithoutExitGivesNoVector)
{
    // The flag holds for the whole program, so it is set back at the end; otherwise later tests
    // would get null where they expect an exit.
    qvSetMallocExitFlag(0);
    // About 2^62 bytes: the count itself does not overflow, so here the allocation fails for its
    // size.
    EXPECT_EQ(xdvalloc(LONG_MAX / 16), nullptr);
    EXPECT_EQ(xfvrialloc(LONG_MAX / 2), nullptr);
    Owned<long> x(xlvalloc(2));
    EXPECT_EQ(xlvrealloc(x, LONG_MAX / 32), x.x);
    EXPECT_EQ(x->length, 2) << "a failed growth leaves the vector as it was";
    qvSetMallocExitFlag(1);
}
