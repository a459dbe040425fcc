/*
 * Checks where a vector's valid elements are and what moves them: in the host arrays while it is
 * locked, in the buffers of a plug-in instance while it is unlocked. The mock plug-ins log the
 * calls they get, and mock::take() returns that log and empties it, so each expected list covers
 * just the calls since the last take. Moving a statement across a take therefore changes the
 * lists. In the transfer entries the first number is the length; the last is 0 when the lock state
 * changes, 1 when it stays, and 2 when a vector is created unlocked.
 */
#include <gtest/gtest.h>

#include "tests/support/mock_vector_plugin.h"
#include "tests/support/vector_plugin_fixture.h"

using Calls = std::vector<std::string>;

TEST(VectorLockWithoutPlugin, EveryVectorIsLockedAndHostOnly)
{
    Owned<double> x(makeVector<double>({1, 2}));
    EXPECT_EQ(dvislocked(x), QV_TRUE);
    EXPECT_EQ(dvisplugincomputable(x), QV_FALSE);
    EXPECT_EQ(dvsync(x), QV_FALSE);
    // Unlocking reports success although the vector stays locked, so the return value alone
    // doesn't tell where the elements are.
    EXPECT_EQ(dvunlock(x), QV_TRUE);
    EXPECT_EQ(x->locked, QV_TRUE) << "without an instance nothing changes";
    EXPECT_EQ(dvlock(x), QV_FALSE) << "already locked";
    EXPECT_EQ(dvsetlock(x, QV_FALSE), QV_FALSE) << "no instance can hold the elements";
    EXPECT_EQ(x->locked, QV_TRUE);
    EXPECT_EQ(dvgetrptr(x), x->data);
    EXPECT_EQ(dvgetiptr(x), nullptr);
    EXPECT_EQ(dvgetvinstance(x), QV_FALSE);
    EXPECT_EQ(dvgetplugin(x), nullptr);
    // The five functions share one signature, so they can be listed and tried with a null vector
    // in turn.
    for (auto query : {dvislocked, dvisplugincomputable, dvlock, dvunlock, dvsync}) EXPECT_EQ(query(nullptr), QV_FALSE);
    EXPECT_EQ(dvgetrptr(nullptr), nullptr);
    EXPECT_EQ(dvsetplugin(nullptr, nullptr), QV_FALSE);
}

TEST_F(VectorPluginTest, UnlockThenLockCreatesBuffersAndTransfersBothParts)
{
    LoadedPlugin plugin("mockvector");
    Owned<double> x(xdvriallocul(plugin, 3, 0));
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance d"})) << "a locked vector gets its buffers at the first push";
    x->data[1] = 5;
    x->imag[2] = 7;
    // The first unlock creates the buffers and pushes both parts. The second finds the vector
    // unlocked already, returns false and adds nothing to the log.
    EXPECT_EQ(dvunlock(x), QV_TRUE);
    EXPECT_EQ(dvunlock(x), QV_FALSE);
    EXPECT_EQ(x->locked, QV_FALSE);
    x->data[1] = 0;  // stale now: the instance holds the elements
    EXPECT_EQ(dvlock(x), QV_TRUE);
    // The first four entries come from the unlock, the last two from the lock, which brings back
    // the 5 overwritten on the host.
    EXPECT_EQ(mock::take(), (Calls{"ralloc 3", "runlock 3 0", "ialloc 3", "iunlock 3 0", "rlock 3 0", "ilock 3 0"}));
    EXPECT_EQ(x->data[1], 5);
    EXPECT_EQ(x->imag[2], 7);
    // On a locked vector a sync pushes the host elements into buffers that exist by now, so no
    // allocation appears.
    EXPECT_EQ(dvsync(x), QV_TRUE);
    EXPECT_EQ(mock::take(), (Calls{"runlock 3 1", "iunlock 3 1"}));
}

TEST_F(VectorPluginTest, OnlyTheRealPartTransfersWithoutImaginaryTransferSlots)
{
    LoadedPlugin plugin("mockrealtransfers");
    Owned<float> x(xfvriallocul(plugin, 2, 1));
    // A null vector is accepted and leaves no entry in the log checked below.
    dvlock(nullptr);
    fvlock(x);
    fvsync(x);
    // The imaginary buffer is still allocated, but creation, lock and sync transfer the real part
    // alone.
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance f", "ralloc 2", "runlock 2 2", "ialloc 2", "rlock 2 0", "runlock 2 1"}));
}

TEST_F(VectorPluginTest, DeclaringTheLockStateMovesNothing)
{
    LoadedPlugin plugin("mockvector");
    Owned<long> x(xlvriallocul(plugin, 4, 0));
    mock::take();
    // The caller states where the elements are valid. The instance gets its buffers, but nothing
    // is copied in either direction.
    EXPECT_EQ(lvsetlock(x, QV_FALSE), QV_TRUE);
    EXPECT_EQ(x->locked, QV_FALSE);
    EXPECT_EQ(mock::take(), (Calls{"ralloc 4", "ialloc 4"}));
    EXPECT_EQ(lvsetlock(x, QV_TRUE), QV_TRUE);
    EXPECT_EQ(x->locked, QV_TRUE);
    EXPECT_TRUE(mock::take().empty());
}

TEST_F(VectorPluginTest, PluginComputableAndPointerQueries)
{
    LoadedPlugin transfers("mockvector");
    LoadedPlugin shared("mockshared");
    Owned<short> locked(xsvalloc(2));  // no default plug-in: host only
    Owned<short> onTransfers(xsvallocul(transfers, 2, 0));
    Owned<short> onShared(xsvallocul(shared, 2, 0));
    EXPECT_EQ(svisplugincomputable(locked), QV_FALSE);
    // While locked, this vector's valid elements are on the host, where its plug-in can't compute;
    // after the unlock further down the answer changes.
    EXPECT_EQ(svisplugincomputable(onTransfers), QV_FALSE);
    EXPECT_EQ(svisplugincomputable(onShared), QV_TRUE) << "it computes on the host arrays";
    // Only the vector on the shared plug-in is told of its array at creation. The queries
    // themselves call nothing.
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance s", "get_vinstance s", "ralloc 2"}));
    svunlock(onTransfers);
    EXPECT_EQ(svisplugincomputable(onTransfers), QV_TRUE);
    // Once the vector is unlocked, the pointer to use is the instance's buffer and no longer the
    // host array.
    EXPECT_NE(svgetrptr(onTransfers), onTransfers->data);
    EXPECT_EQ(svgetrptr(onTransfers), mock::vi(onTransfers->instance)->real);
    EXPECT_EQ(svgetplugin(onShared), shared.plugin);
}

TEST_F(VectorPluginTest, RebindingKeepsTheElements)
{
    LoadedPlugin first("mockvector");
    LoadedPlugin second("mockheap");
    LoadedPlugin none("mocknoinstance");
    Owned<double> x(xdvallocul(first, 3, 0));
    // Binding to the plug-in it already has succeeds.
    EXPECT_EQ(dvsetplugin(x, first), QV_TRUE);
    for (int i = 0; i < 3; i++) x->data[i] = i + 1;
    dvunlock(x);
    x->data[0] = 99;  // stale: only the instance holds 1, 2, 3
    mock::take();
    // An unlocked vector is pulled before its instance goes, and unlocked in
    // the new one.
    EXPECT_EQ(dvsetplugin(x, second), QV_TRUE);
    // The pull must come before rfree, or 1, 2, 3 would be lost with the old buffer. The 24 bytes
    // are three doubles from the new plug-in's allocator, and the final push makes the vector
    // unlocked again.
    EXPECT_EQ(mock::take(), (Calls{"rlock 3 0", "rfree", "alloc 24", "free_vinstance", "get_vinstance d", "ralloc 3",
                                   "runlock 3 0"}));
    EXPECT_EQ(x->plugin, second.plugin);
    EXPECT_EQ(x->locked, QV_FALSE);
    dvlock(x);
    EXPECT_EQ(realOf(x.x), (std::vector<double>{1, 2, 3}));

    // Rebinding to none frees the instance; the elements stay on the host,
    // moved out of the old plug-in's allocator.
    mock::take();
    EXPECT_EQ(dvsetplugin(x, nullptr), QV_TRUE);
    EXPECT_EQ(mock::take(), (Calls{"rfree", "free", "free_vinstance"}));
    EXPECT_EQ(x->instance, nullptr);
    EXPECT_EQ(x->locked, QV_TRUE);
    EXPECT_EQ(realOf(x.x), (std::vector<double>{1, 2, 3}));

    // Although the call fails, the vector stays bound to the plug-in, only without an instance.
    EXPECT_EQ(dvsetplugin(x, none), QV_FALSE) << "the plug-in gives no instance";
    EXPECT_EQ(x->plugin, none.plugin);
    EXPECT_EQ(x->instance, nullptr);
}

TEST_F(VectorPluginTest, AllocationAndFreeingTalkToThePlugin)
{
    LoadedPlugin shared("mockshared");
    LoadedPlugin transfers("mockvector");
    {
        // The inner scope frees the vector before the next take, so its release can be checked
        // separately.
        Owned<float> x(xfvallocwithplugin(shared, 0));
        EXPECT_EQ(mock::take(), (Calls{"get_vinstance f", "ralloc 0"})) << "also for length 0";
    }
    EXPECT_EQ(mock::take(), (Calls{"free_vinstance"}));
    // Flag 1 creates an unlocked vector, with a buffer and a push; 0 and 2 both leave it locked
    // and ask only for the instance.
    for (qvBool flag : {0, 1, 2}) {
        Owned<double> x(xdvallocul(transfers, 2, flag));
        EXPECT_EQ(x->locked, flag == 1 ? QV_FALSE : QV_TRUE);
    }
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance d", "free_vinstance", "get_vinstance d", "ralloc 2", "runlock 2 2",
                                   "rfree", "free_vinstance", "get_vinstance d", "free_vinstance"}));

    // Freeing an unlocked vector gives everything back without pulling.
    qvDVector unlocked = xdvriallocul(transfers, 2, 1);
    mock::take();
    xdvfree(unlocked);
    EXPECT_EQ(mock::take(), (Calls{"rfree", "ifree", "free_vinstance"}));

    Owned<double> like(xdvalloc(1));
    qvDVector model = xdvallocul(transfers, 1, 1);
    // The new vector takes the plug-in and the lock state of the model but its own length.
    Owned<double> fromModel(xdvalloclike(model, 2));
    EXPECT_EQ(fromModel->plugin, transfers.plugin);
    EXPECT_EQ(fromModel->locked, QV_FALSE);
    xdvfree(model);
}

TEST_F(VectorPluginTest, ResizingTellsTheInstanceAndUsesThePluginAllocator)
{
    LoadedPlugin plugin("mockalloc");
    Owned<double> x(xdvallocul(plugin, 2, 1));
    EXPECT_EQ(mock::take(), (Calls{"alloc 16", "get_vinstance d", "ralloc 2", "runlock 2 2"}));
    x->data[0] = 1;
    x->data[1] = 2;
    xdvrealloc(x, 3);
    // Neither realloc nor free: a new array from alloc, the old one to the heap.
    EXPECT_EQ(mock::take(), (Calls{"alloc 24", "resize 2 3"}));
    EXPECT_EQ(realOf(x.x), (std::vector<double>{1, 2, 0}));
    // Shrinking needs no new array and doesn't reach the plug-in.
    xdvrealloc(x, 1);
    EXPECT_TRUE(mock::take().empty());
    EXPECT_EQ(x->locked, QV_FALSE);
}

TEST_F(VectorPluginTest, VectorsWithoutAnInstanceStayOnTheHost)
{
    LoadedPlugin plugin("mocknoinstance");
    // Flag 1 asks for an unlocked vector, but without an instance the elements can only be on the
    // host.
    Owned<double> x(xdvallocul(plugin, 2, 1));
    EXPECT_EQ(x->plugin, plugin.plugin);
    EXPECT_EQ(x->instance, nullptr);
    EXPECT_EQ(x->locked, QV_TRUE);
    EXPECT_EQ(dvgetvinstance(x), QV_FALSE);
}

TEST_F(VectorPluginTest, TakenOverInstancesStartUnlocked)
{
    LoadedPlugin plugin("mockvector");
    // Builds by hand an instance that already holds 4 and 5, then empties the log so that only the
    // takeover is observed.
    void *instance = mock::getVInstance(plugin.plugin->instance, 'l');
    mock::ralloc(instance, nullptr, 2);
    long values[] = {4, 5};
    mock::runlock(instance, values, 2, 0);
    mock::take();
    Owned<long> x(xlvallocfrominstance(plugin, instance, 2, 0));
    EXPECT_EQ(x->locked, QV_FALSE);
    EXPECT_TRUE(mock::take().empty()) << "nothing is asked for or transferred";
    // The host array gets its elements only now, through the pull.
    lvlock(x);
    EXPECT_EQ(realOf(x.x), (std::vector<long>{4, 5}));
}
