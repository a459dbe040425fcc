// Operations on vectors held by a vector plug-in: which run in the plug-in,
// and what moves when they fall back to the host.
#include <gtest/gtest.h>

#include "tests/support/mock_vector_plugin.h"
#include "tests/support/vector_plugin_fixture.h"

using Calls = std::vector<std::string>;

TEST_F(VectorPluginTest, InPlaceOperationsRunInThePluginWithoutTransfers)
{
    // Declared before the vectors so that it is destroyed after them, while their instances are
    // still bound to it.
    LoadedPlugin plugin("mockvector");
    Owned<double> x(unlockedVector<double>(plugin, {9, 9, 9, 9}, {9, 9, 9, 9}));
    // 1, 3, 5 makes (5-1)/2 + 1 = 3 values, the last number of the rinit entry. The fourth element
    // is not part of the ramp.
    EXPECT_EQ(dvinit(x, 1, 2, 5), QV_TRUE);
    // The final 1 inverts the range: indices 1 and 2 are kept and the others cleared, in both
    // parts. That turns 1, 3, 5 and the untouched fourth element into 0, 3, 5, 0.
    dverase(x, 1, 2, 1);
    EXPECT_EQ(dvsetval(x, 2, 8), QV_TRUE);
    // Index 9 is outside the four elements, so the call is refused before it reaches the plug-in
    // and leaves no entry in the log below.
    EXPECT_EQ(dvsetival(x, 9, 8), QV_FALSE);
    dvconj(x);
    EXPECT_EQ(mock::take(), (Calls{"rinit 4 1 2 3", "rerase 4 1 2 1", "ierase 4 1 2 1", "rset 2", "conj 4"}));
    EXPECT_EQ(validReal(x.x), (std::vector<double>{0, 3, 8, 0}));
    // Conjugation negates the cleared zeros too, hence -0.0, though the comparison treats it as
    // equal to 0.0.
    EXPECT_EQ(validImag(x.x), (std::vector<double>{-0.0, -9, -9, -0.0}));
    EXPECT_EQ(x->locked, QV_FALSE);
}

TEST_F(VectorPluginTest, MissingOperationsFallBackToTheHostAroundPullAndPush)
{
    LoadedPlugin plugin("mocknoerase");
    Owned<float> x(unlockedVector<float>(plugin, {1, 2, 3}));
    // The erase runs on the host between one pull (rlock) and one push (runlock), and the vector
    // must end unlocked again, as it began.
    fverase(x, 0, 1, 0);
    EXPECT_EQ(mock::take(), (Calls{"rlock 3 1", "runlock 3 1"}));
    EXPECT_EQ(x->locked, QV_FALSE);
    EXPECT_EQ(validReal(x.x), (std::vector<float>{0, 2, 3}));

    // Reading to a caller array pulls but never pushes.
    float out[3];
    EXPECT_EQ(fvcopytoarray(x, 0, out, 3), 3);
    EXPECT_EQ(mock::take(), (Calls{"rlock 3 1"}));
}

TEST_F(VectorPluginTest, TwoVectorOperationsBringALockedSourceUpToDate)
{
    LoadedPlugin plugin("mockvector");
    Owned<long> x(unlockedVector<long>(plugin, {0, 0, 0}));
    // Flag 0 gives a locked vector, so its values can be written straight into the host array. The
    // log is then emptied to leave only what lvcopy does.
    Owned<long> y(xlvallocul(plugin, 2, 0));
    y->data[0] = 4;
    y->data[1] = 5;
    mock::take();
    // y has no storage in the plug-in yet, so it is allocated and filled before the copy. Only two
    // elements are copied and x keeps its third.
    lvcopy(x, y);
    EXPECT_EQ(mock::take(), (Calls{"ralloc 2", "runlock 2 1", "rcopy 2"}));
    EXPECT_EQ(validReal(x.x), (std::vector<long>{4, 5, 0}));
    // The push does not unlock y. Its host array may still change, which is why the next operation
    // pushes it again, this time without an allocation.
    EXPECT_EQ(y->locked, QV_TRUE);

    // The requested 5 elements are clipped to min(3-1, 2-0) = 2. The last 1 adds instead of
    // overwriting, so x becomes 4, 5+4, 0+5.
    EXPECT_EQ(lvadd(x, 1, y, 0, 5, 1), 2);
    EXPECT_EQ(mock::take(), (Calls{"runlock 2 1", "radd 1 0 2 1"}));
    EXPECT_EQ(validReal(x.x), (std::vector<long>{4, 9, 5}));

    Owned<long> index(makeVector<long>({2, 7}));
    EXPECT_EQ(lvidxnums(x, index, 1), QV_TRUE) << "an index vector without an instance takes the host path";
    EXPECT_EQ(mock::take(), (Calls{"rlock 3 1", "runlock 3 1"}));
    EXPECT_EQ(validReal(x.x), (std::vector<long>{4, 9, 1}));
}

TEST_F(VectorPluginTest, ConcatenationInPlaceWritesZerosOnTheHost)
{
    LoadedPlugin plugin("mockvector");
    Owned<double> x(unlockedVector<double>(plugin, {1}, {2}));
    Owned<double> y(unlockedVector<double>(plugin, {3}));
    // x is resized before it is pulled, so its locks show length 2. y is only read, so it is
    // pulled but not pushed back.
    dvcat(x, y);
    // A complex x and a real y: the plug-in would leave y's imaginary share
    // undefined, so the host writes its zero.
    EXPECT_EQ(mock::take(), (Calls{"resize 1 2", "rlock 1 1", "rlock 2 1", "ilock 2 1", "runlock 2 1", "iunlock 2 1"}));
    EXPECT_EQ(validReal(x.x), (std::vector<double>{1, 3}));
    EXPECT_EQ(validImag(x.x), (std::vector<double>{2, 0}));

    // With both vectors real there is no imaginary share to fill, so the append stays in the
    // plug-in: one element written at offset 1.
    Owned<double> z(unlockedVector<double>(plugin, {5}));
    dvcat(y, z);
    EXPECT_EQ(mock::take(), (Calls{"resize 1 2", "radd 1 0 1 0"}));
    EXPECT_EQ(validReal(y.x), (std::vector<double>{3, 5}));
}

TEST_F(VectorPluginTest, ConstructorsFillInsideThePlugin)
{
    LoadedPlugin plugin("mockvector");
    Owned<double> x(unlockedVector<double>(plugin, {1, 2, 3, 4}, {5, 6, 7, 8}));

    Owned<double> clone(xdvclone(x));
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance d", "ralloc 4", "runlock 4 2", "ialloc 4", "rcopy 4", "icopy 4"}));
    EXPECT_EQ(clone->locked, QV_FALSE);
    EXPECT_EQ(validImag(clone.x), (std::vector<double>{5, 6, 7, 8}));

    // The entries read target offset 0, source offset 1, two elements, overwrite. No rlock
    // appears, so x is not pulled to the host.
    Owned<double> cut(xdvcut(x, 1, 2));
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance d", "ralloc 2", "runlock 2 2", "ialloc 2", "radd 0 1 2 0",
                                   "iadd 0 1 2 0"}));
    EXPECT_EQ(validReal(cut.x), (std::vector<double>{2, 3}));

    // The imaginary part is copied into the real part of a new real vector, so no ialloc is
    // logged.
    Owned<double> imag(xdvimag(x));
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance d", "ralloc 4", "runlock 4 2", "icopyr 4"}));
    EXPECT_EQ(validReal(imag.x), (std::vector<double>{5, 6, 7, 8}));

    Owned<double> ramp(xdvinitul(plugin, 0, 1, 4, 1));
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance d", "ralloc 5", "runlock 5 2", "rinit 5 0 1 5"}));
    EXPECT_EQ(validReal(ramp.x), (std::vector<double>{0, 1, 2, 3, 4}));

    Owned<double> lockedRamp(xdvinitul(plugin, 0, 1, 1, 0));
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance d"})) << "flag 0: the host fills a locked vector";
    EXPECT_EQ(realOf(lockedRamp.x), (std::vector<double>{0, 1}));
}

TEST_F(VectorPluginTest, ConstructorsTakeTheHostPathWhereThePluginWouldLeaveGarbage)
{
    LoadedPlugin plugin("mockvector");
    Owned<double> x(unlockedVector<double>(plugin, {1, 2, 3}));

    // A cut reaching past x: the host writes the zeros.
    Owned<double> cut(xdvcut(x, 2, 3));
    // Only x[2] = 3 lies inside x; the other two of the three requested elements become zeros.
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance d", "ralloc 3", "runlock 3 2", "rlock 3 1", "runlock 3 1"}));
    EXPECT_EQ(validReal(cut.x), (std::vector<double>{3, 0, 0}));

    qvSetDefaultVectorPlugin("mockvector");
    mock::take();
    // One part given: the other part's zeros come from the host.
    Owned<double> cplx(xdvcplx(nullptr, x));
    EXPECT_EQ(cplx->locked, QV_FALSE) << "every given operand is unlocked";
    EXPECT_EQ(validReal(cplx.x), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(validImag(cplx.x), (std::vector<double>{1, 2, 3}));

    Owned<double> y(unlockedVector<double>(plugin, {4}, {5}));
    // Here the first operand is the real one, so its three elements need imaginary zeros ahead of
    // y's 5.
    Owned<double> cat(xdvcat(x, y));
    EXPECT_EQ(validReal(cat.x), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(validImag(cat.x), (std::vector<double>{0, 0, 0, 5}));
}

TEST_F(VectorPluginTest, ConversionsWorkOnTheHost)
{
    LoadedPlugin plugin("mockvector");
    Owned<double> x(unlockedVector<double>(plugin, {1.5, -2.5}));
    // The source is pulled, the new vector gets an instance for its own type, and the converted
    // values are pushed at the end.
    Owned<short> s(xdvtosv(x));
    EXPECT_EQ(mock::take(), (Calls{"rlock 2 1", "get_vinstance s", "ralloc 2", "runlock 2 2", "runlock 2 1"}));
    EXPECT_EQ(s->locked, QV_FALSE);
    // Conversion truncates toward zero: 1.5 gives 1 and -2.5 gives -2, not -3.
    EXPECT_EQ(validReal(s.x), (std::vector<short>{1, -2}));
}

TEST_F(VectorPluginTest, PartsMoveInsideTheInstance)
{
    LoadedPlugin plugin("mockvector");
    Owned<float> x(unlockedVector<float>(plugin, {1, 2}, {3, 4}));
    fvriswap(x);
    EXPECT_EQ(mock::take(), (Calls{"riswap 2"}));
    EXPECT_EQ(validReal(x.x), (std::vector<float>{3, 4}));
    // After the swap the imaginary part holds 1, 2. Taking it as the real part brings those values
    // back and leaves x real.
    fvimag(x);
    EXPECT_EQ(mock::take(), (Calls{"takeimag 2"}));
    EXPECT_EQ(validReal(x.x), (std::vector<float>{1, 2}));
    EXPECT_EQ(x->imag, nullptr);

    // A plug-in that computes on the host arrays is handed an installed one.
    LoadedPlugin shared("mockshared");
    Owned<float> y(xfvallocwithplugin(shared, 2));
    // Only the address of this array is compared, so it is not filled. Its length of 3 differs
    // from y's 2, which makes the plug-in's old storage go before the new array is attached.
    auto *array = static_cast<float *>(xqvMallocArray(3, sizeof(float)));
    mock::take();
    fvset(y, array, 3);
    EXPECT_EQ(mock::take(), (Calls{"rfree", "ralloc 3"}));
    EXPECT_EQ(mock::vi(y->instance)->real, array);
}
