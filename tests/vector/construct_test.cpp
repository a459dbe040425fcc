/*
 * Exercises the calls that return a new vector: ramps, clones, extracted parts, cuts,
 * concatenations, index copies, wrapped arrays and element type conversions. Typed tests run one
 * body for each type in VectorElementTypes through Api<T>, while the plain tests pin results that
 * depend on one type's rounding or range. Most results go straight into an Owned and are read back
 * with realOf and imagOf. Where a call is expected to print, stderrOf captures the text, and the
 * raw pointer assigned inside the lambda is released with vfree by hand.
 */
#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tests/support/vector_test_util.h"

namespace {

// Tests compare the captured text as a whole, so the newline counts, and joining the two strings
// also fixes the order of the messages.
const char wrongValue[] = "wrong value\n";
const char badIncrement[] = "bad increment value\n";

} // namespace

// Holds no state; it is there so that TYPED_TEST can instantiate each body once per element type.
template <class T>
class VectorMake : public testing::Test {};
TYPED_TEST_SUITE(VectorMake, VectorElementTypes);

TYPED_TEST(VectorMake, RampsAndTheirCounts)
{
    using A = Api<TypeParam>;
    using V = std::vector<TypeParam>;
    // The arguments act as first value, step and last value, with the last included when the steps
    // land on it. From 6 by -2 towards 1 the ramp ends at 2, because the next value, 0, would pass
    // 1.
    Owned<TypeParam> ramp(A::xinit(0, 1, 4));
    EXPECT_EQ(realOf(ramp.x), (V{0, 1, 2, 3, 4}));
    // With a step of 0 the third argument is a count instead of an end, so this asks for the value
    // 3 twice.
    Owned<TypeParam> repeated(A::xinit(3, 0, 2));
    EXPECT_EQ(realOf(repeated.x), (V{3, 3}));
    Owned<TypeParam> down(A::xinit(6, -2, 1));
    EXPECT_EQ(realOf(down.x), (V{6, 4, 2}));
    EXPECT_EQ(ramp->locked, QV_TRUE);
    EXPECT_EQ(ramp->plugin, nullptr);

    qvVectorRecord<TypeParam> *empty = nullptr;
    // A request for no elements prints a message but still returns a vector, of length 0 and not
    // null, which the caller has to free.
    EXPECT_EQ(stderrOf([&] { empty = A::xinit(0, 0, 0); }), wrongValue);
    EXPECT_EQ(empty->length, 0);
    A::vfree(empty);
    // Counting up by 1 from 3 can't reach 1. The step is reported first, then the resulting size,
    // and the empty result is still locked.
    EXPECT_EQ(stderrOf([&] { empty = A::xinitul(nullptr, 3, 1, 1, 1); }), std::string(badIncrement) + wrongValue);
    EXPECT_EQ(empty->length, 0);
    EXPECT_EQ(empty->locked, QV_TRUE);
    A::vfree(empty);

    Owned<TypeParam> both(A::xriinit(1, 1, 3));
    EXPECT_EQ(realOf(both.x), (V{1, 2, 3}));
    EXPECT_EQ(imagOf(both.x), (V{1, 2, 3}));
}

TYPED_TEST(VectorMake, RampsTraceTheirUnlockFlagUnderTheirOwnName)
{
    // At level 100 the ramp call prints a trace line. The level goes back to -1 before the
    // comparison, because a level left high would add text to the output that other tests match
    // exactly.
    qvSetDebugLevel(100);
    const std::string printed = stderrOf([] { Api<TypeParam>::vfree(Api<TypeParam>::xinit(1, 1, 2)); });
    qvSetDebugLevel(-1);
    // The call goes through xinit, yet the trace carries the vinitul name, with the element type's
    // letter in the middle and a flag of 0.
    const std::string name = std::string("x") + qv::VectorTraits<TypeParam>::letter + "vinitul";
    EXPECT_EQ(printed, name + ": unlock_flag = 0\n");
}

TEST(VectorMakeRamp, TypedRules)
{
    // In double, 0.3 / 0.1 comes out just below 3, so a plainly truncated quotient would give
    // three elements; four are required.
    Owned<double> d(xdvinit(0, 0.1, 0.3));
    EXPECT_EQ(d->length, 4);
    EXPECT_DOUBLE_EQ(d->data[3], 3 * 0.1);
    Owned<float> f(xfvinit(0, 0.1f, 0.3f));
    EXPECT_EQ(f->length, 4);
    EXPECT_EQ(f->data[3], 3.0f * 0.1f) << "float ramps compute in single precision";
    Owned<long> l(xlvinit(0, 3, 10));
    EXPECT_EQ(realOf(l.x), (std::vector<long>{0, 3, 6, 9}));
    // The number of elements follows the unwrapped range 30000 to 60000, while each stored value
    // wraps modulo 65536: 40000 becomes -25536.
    Owned<short> s(xsvinit(30000, 10000, 60000));
    EXPECT_EQ(realOf(s.x), (std::vector<short>{30000, 40000 - 65536, 50000 - 65536, 60000 - 65536}));
}

TYPED_TEST(VectorMake, CopiesAndParts)
{
    using A = Api<TypeParam>;
    using V = std::vector<TypeParam>;
    EXPECT_EQ(A::xclone(nullptr), nullptr);
    Owned<TypeParam> x(makeVector<TypeParam>({1, 2, 3}, {4, 5, 6}));
    Owned<TypeParam> clone(A::xclone(x));
    EXPECT_NE(clone->data, x->data);
    EXPECT_EQ(realOf(clone.x), (V{1, 2, 3}));
    EXPECT_EQ(imagOf(clone.x), (V{4, 5, 6}));
    Owned<TypeParam> re(A::xreal(x));
    EXPECT_EQ(realOf(re.x), (V{1, 2, 3}));
    EXPECT_EQ(re->imag, nullptr);
    Owned<TypeParam> im(A::ximag(x));
    EXPECT_EQ(realOf(im.x), (V{4, 5, 6}));
    EXPECT_EQ(im->imag, nullptr);
    Owned<TypeParam> conj(A::xconj(x));
    EXPECT_EQ(imagOf(conj.x), (V{-4, -5, -6}));
    Owned<TypeParam> swapped(A::xriswap(x));
    EXPECT_EQ(realOf(swapped.x), (V{4, 5, 6}));
    EXPECT_EQ(imagOf(swapped.x), (V{1, 2, 3}));
    EXPECT_EQ(realOf(x.x), (V{1, 2, 3})) << "sources are only read";

    Owned<TypeParam> real(makeVector<TypeParam>({7, 8}));
    // A missing imaginary part reads as zeros, so extracting or swapping it gives zeros of the
    // source's length. Conjugation has nothing to negate and leaves the result real, with a null
    // imag.
    Owned<TypeParam> zeros(A::ximag(real));
    EXPECT_EQ(realOf(zeros.x), (V{0, 0}));
    Owned<TypeParam> realSwapped(A::xriswap(real));
    EXPECT_EQ(realOf(realSwapped.x), (V{0, 0}));
    EXPECT_EQ(imagOf(realSwapped.x), (V{7, 8}));
    Owned<TypeParam> realConj(A::xconj(real));
    EXPECT_EQ(realConj->imag, nullptr);

    Owned<TypeParam> none(A::valloc(0));
    qvVectorRecord<TypeParam> *empty = nullptr;
    EXPECT_EQ(stderrOf([&] { empty = A::ximag(none); }), wrongValue);
    EXPECT_EQ(empty->length, 0);
    A::vfree(empty);
}

TYPED_TEST(VectorMake, ComplexFromTwoRealParts)
{
    using A = Api<TypeParam>;
    using V = std::vector<TypeParam>;
    EXPECT_EQ(A::xcplx(nullptr, nullptr), nullptr);
    // The lengths differ and this vector has an imaginary part of its own: the result must take
    // the shorter length, 2, and show none of the 9s.
    Owned<TypeParam> re(makeVector<TypeParam>({1, 2, 3}, {9, 9, 9}));
    Owned<TypeParam> im(makeVector<TypeParam>({4, 5}));
    Owned<TypeParam> both(A::xcplx(re, im));
    EXPECT_EQ(realOf(both.x), (V{1, 2}));
    EXPECT_EQ(imagOf(both.x), (V{4, 5})) << "only real parts are read";
    // One null argument stands for zeros and the other sets the length; only two nulls give null.
    Owned<TypeParam> onlyImag(A::xcplx(nullptr, im));
    EXPECT_EQ(realOf(onlyImag.x), (V{0, 0}));
    EXPECT_EQ(imagOf(onlyImag.x), (V{4, 5}));
    Owned<TypeParam> onlyReal(A::xcplx(re, nullptr));
    EXPECT_EQ(imagOf(onlyReal.x), (V{0, 0, 0}));
}

TYPED_TEST(VectorMake, CutsFillWithZerosOutsideTheSource)
{
    using A = Api<TypeParam>;
    using V = std::vector<TypeParam>;
    // Element k of a cut is source element offset + k, or 0 where that position doesn't exist.
    // Offset -2 with length 4 covers positions -2 to 1 and gives 0, 0, 1, 2. The LONG_MIN row
    // needs range checks that don't overflow, and a negative length gives an empty vector.
    struct Case {
        long offset, length;
        V expected;
    } cases[] = {
        {-2, 4, {0, 0, 1, 2}},
        {3, 4, {4, 5, 0, 0}},
        {1, 3, {2, 3, 4}},
        {-1, 7, {0, 1, 2, 3, 4, 5, 0}},
        {9, 2, {0, 0}},
        {-9, 2, {0, 0}},
        {LONG_MIN, 2, {0, 0}},
        {0, 0, {}},
        {2, -3, {}},
    };
    Owned<TypeParam> x(makeVector<TypeParam>({1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}));
    for (const auto &c : cases) {
        Owned<TypeParam> cut(A::xcut(x, c.offset, c.length));
        EXPECT_EQ(realOf(cut.x), c.expected) << c.offset << " " << c.length;
        if (cut->length > 0) {
            EXPECT_EQ(imagOf(cut.x), c.expected);
        }
    }
}

TYPED_TEST(VectorMake, ConcatenationAndIndexCopies)
{
    using A = Api<TypeParam>;
    using V = std::vector<TypeParam>;
    Owned<TypeParam> x(makeVector<TypeParam>({1, 2}));
    Owned<TypeParam> y(makeVector<TypeParam>({3}, {4}));
    // One complex operand makes the result complex, with zeros for the real operand's stretch; two
    // real operands leave imag null, as the last concatenation shows.
    Owned<TypeParam> xy(A::xcat(x, y));
    EXPECT_EQ(realOf(xy.x), (V{1, 2, 3}));
    EXPECT_EQ(imagOf(xy.x), (V{0, 0, 4}));
    Owned<TypeParam> yx(A::xcat(y, x));
    EXPECT_EQ(imagOf(yx.x), (V{4, 0, 0}));
    Owned<TypeParam> xx(A::xcat(x, x));
    EXPECT_EQ(realOf(xx.x), (V{1, 2, 1, 2}));
    EXPECT_EQ(xx->imag, nullptr);

    // Index 7 lies outside both sources and is skipped. For y, which has one element, index 1 is
    // outside too, so its copy comes back unchanged.
    Owned<long> index(makeVector<long>({1, 7}));
    EXPECT_EQ(A::xidxnums(nullptr, index, 5), nullptr);
    Owned<TypeParam> set(A::xidxnums(x, index, 5));
    EXPECT_EQ(realOf(set.x), (V{1, 5}));
    EXPECT_EQ(realOf(x.x), (V{1, 2}));
    Owned<TypeParam> iset(A::xiidxnums(x, index, 6));
    EXPECT_EQ(imagOf(iset.x), (V{0, 6}));
    Owned<TypeParam> riset(A::xriidxnums(y, index, 6, 7));
    EXPECT_EQ(realOf(riset.x), (V{3}));
    EXPECT_EQ(imagOf(riset.x), (V{4}));
}

TYPED_TEST(VectorMake, CallerArrays)
{
    using A = Api<TypeParam>;
    TypeParam array[] = {1, 2, 3};
    auto *wrapped = A::xset(array, 3);
    EXPECT_EQ(wrapped->data, array);
    EXPECT_EQ(wrapped->locked, QV_TRUE);
    // The wrapper points at a stack array, so the pointer must be cleared before vfree runs.
    wrapped->data = nullptr;  // the caller keeps its array
    A::vfree(wrapped);
    EXPECT_EQ(array[2], 3);

    Owned<TypeParam> copy(A::xsetcopy(array, 2));
    EXPECT_NE(copy->data, array);
    EXPECT_EQ(realOf(copy.x), (std::vector<TypeParam>{1, 2}));
}

TEST(VectorConvert, DoublesToFloat)
{
    // 1e40 is beyond the largest float, about 3.4e38, and becomes infinity. 16777217 is 2^24 + 1,
    // halfway between two floats.
    Owned<double> x(makeVector<double>({0.1, 1e40, -1e40, 16777217.0}, {1.5, 0, 0, 0}));
    Owned<float> f(xdvtofv(x));
    EXPECT_EQ(f->data[0], 0.1f);
    EXPECT_EQ(f->data[1], std::numeric_limits<float>::infinity());
    EXPECT_EQ(f->data[2], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(f->data[3], 16777216.0f) << "ties round to even";
    EXPECT_EQ(f->imag[0], 1.5f);
}

TEST(VectorConvert, DoublesToIntegersTruncateWithoutSaturating)
{
    const double nan = std::nan("");
    // Fractions are cut towards zero. A short keeps the low 16 bits of a 32-bit result, so 40000
    // gives -25536 and 2147483647 gives -1. 3e10 must give 0, whereas wrapping it directly to 16
    // bits would give -21504. NaN and values beyond 64 bits give LONG_MIN as long and 0 as short.
    struct Case {
        double value;
        long toLong;
        short toShort;
    } cases[] = {
        {-1.9, -1, -1},
        {2.9, 2, 2},
        {40000.7, 40000, 40000 - 65536},
        {65536.0, 65536, 0},
        {-32769.0, -32769, 32767},
        // long has 64 bits here: 3e10 fits; for short it leaves the 32-bit range.
        {3e10, 30000000000L, 0},
        {1e19, LONG_MIN, 0},
        {-1e19, LONG_MIN, 0},
        {nan, LONG_MIN, 0},
        {2147483647.5, 2147483647L, -1},
    };
    for (const auto &c : cases) {
        Owned<double> x(makeVector<double>({c.value}, {c.value}));
        Owned<long> l(xdvtolv(x));
        Owned<short> s(xdvtosv(x));
        EXPECT_EQ(l->data[0], c.toLong) << c.value;
        EXPECT_EQ(l->imag[0], c.toLong) << c.value;
        EXPECT_EQ(s->data[0], c.toShort) << c.value;
    }
}

TEST(VectorConvert, ShortsConvertExactly)
{
    // Both ends of the short range fit exactly in float's 24-bit significand, so exact comparison
    // is right for all three targets.
    Owned<short> x(makeVector<short>({SHRT_MIN, -1, 0, SHRT_MAX}));
    Owned<double> d(xsvtodv(x));
    Owned<float> f(xsvtofv(x));
    Owned<long> l(xsvtolv(x));
    EXPECT_EQ(realOf(d.x), (std::vector<double>{-32768, -1, 0, 32767}));
    EXPECT_EQ(realOf(f.x), (std::vector<float>{-32768, -1, 0, 32767}));
    EXPECT_EQ(realOf(l.x), (std::vector<long>{-32768, -1, 0, 32767}));
    EXPECT_EQ(d->imag, nullptr);
    EXPECT_EQ(d->locked, QV_TRUE);
}
