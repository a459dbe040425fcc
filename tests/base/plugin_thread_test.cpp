/*
 * Tests a plug-in record in thread-by-thread mode, where a thread that already holds an instance
 * is refused a second one. The fixture registers one static record before a test and clears the
 * plug-in list after it. The record's instance slots allocate and delete an int and keep a live
 * count, so a leaked instance shows up as a nonzero total. One test walks through the rule with
 * three handles on two threads; the other has four threads load, allocate and free at once, then
 * checks the totals.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvBase.h"
#include "base/qvPlugin.h"
#include "base/qvThread.h"
#include "tests/support/base_test_util.h"

namespace {

std::atomic<int> liveInstances{0};

void *initInstance(const char *)
{
    liveInstances++;
    return new int(0);
}

int freeInstance(void *instance)
{
    delete static_cast<int *>(instance);
    liveInstances--;
    return 1;
}

qvPluginRec perThread = {nullptr, nullptr, "worker 1.0", "perThread", 1000, 0, QV_PLUGIN_THREAD_INSTANCE,
                         nullptr, nullptr, nullptr, nullptr, initInstance, freeInstance, nullptr, nullptr};

class PluginThreads : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(_qvAddPluginRec(&perThread, "perThread"), 1); }
    void TearDown() override { qvFreeAllPluginRecList(); }
};

// Makes an instance on its own thread and reports whether it got one.
int instantiateOnThread(void *plugin)
{
    return qvInitPluginInstance(static_cast<qvPlugin>(plugin));
}

} // namespace

TEST_F(PluginThreads, OneInstancePerThread)
{
    qvPlugin mine = qvLoadPlugin("perThread");
    qvPlugin mineAgain = qvLoadPlugin("perThread");
    qvPlugin theirs = qvLoadPlugin("perThread");
    ASSERT_TRUE(qvInitPluginInstance(mine));
    {
        DebugCapture capture(10);
        EXPECT_FALSE(qvInitPluginInstance(mineAgain));
        EXPECT_EQ(DebugCapture::text(), "qvInitPluginInstance: an instance for this thread already exists in "
                                        "thread-by-thread basis mode\n");
    }
    // The thread's exit value is the result of qvInitPluginInstance, so QV_TRUE from the wait
    // means the worker got its instance. Waiting first also settles the count read below.
    void *other = qvCreateThread(0, 0, instantiateOnThread, theirs);
    EXPECT_EQ(qvWaitThread(other), QV_TRUE);
    qvDestroyThread(other);
    EXPECT_EQ(qvGetPluginNumInstance(mine), 2);
    EXPECT_NE(qvGetPluginInstance(mine), qvGetPluginInstance(theirs));

    // Once this thread's instance is gone it may make another.
    EXPECT_EQ(qvFreePluginInstance(mine), 1);
    EXPECT_TRUE(qvInitPluginInstance(mineAgain));
    // Two instances are live here, those of mineAgain and theirs. The latter was made on the
    // worker but is freed from this thread.
    qvFreePlugin(mine);
    qvFreePlugin(mineAgain);
    qvFreePlugin(theirs);
    EXPECT_EQ(liveInstances.load(), 0);
    EXPECT_EQ(perThread.host_data->thread_instances, nullptr);
}

TEST_F(PluginThreads, ThreadsLoadAndInstantiateTogether)
{
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; i++) {
                qvPlugin plugin = qvInstantiatePlugin("perThread");
                if (plugin == nullptr) {
                    failures++;
                    continue;
                }
                qvLockPlugin(plugin);
                qvAllocPluginBuffer(plugin, 1024 * (i + 1));
                qvUnlockPlugin(plugin);
                qvFreePlugin(plugin);
            }
        });
    }
    for (auto &thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(qvGetPluginRefCount(&perThread), 1);
    EXPECT_EQ(qvGetPluginNumInstance(&perThread), 0);
    // The largest request is 1024 * 50 = 51200 bytes, at i = 49. Smaller requests from slower
    // threads may come later and must not shrink the buffer.
    EXPECT_EQ(perThread.host_data->buffer_size, 1024 * 50);
}
