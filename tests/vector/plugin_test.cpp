/*
 * Checks how vector plug-ins are loaded, looked up, chosen as default and counted, mostly against
 * mocks that log the calls they receive. Loading asks a plug-in for its operations and files the
 * answers in eight lists, one per element type and real or complex form, indexed by the VectorOp
 * numbers. The default plug-in is shared state: new vectors bind to it and the unit and fast mode
 * calls go to it, so the order of setting, querying and dropping it matters within a test.
 * mock::take() hands over the log so far, which is why it is also called just to discard setup
 * entries.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "tests/support/mock_vector_plugin.h"
#include "tests/support/vector_plugin_fixture.h"

using qv::VectorOp;

TEST(VectorOperationSlots, NamesTakeFixedSlotsAroundTheGaps)
{
    // The numbers are positions in the function lists, so inserting or reordering an operation
    // would shift every later one. The samples lie on both sides of the gaps to catch such a
    // shift.
    const std::pair<VectorOp, int> slots[] = {
        {VectorOp::rset, 1},     {VectorOp::scpower, 32}, {VectorOp::linplus, 38}, {VectorOp::abssum, 55},
        {VectorOp::prod, 57},    {VectorOp::dot, 113},    {VectorOp::cos, 115},    {VectorOp::log10, 127},
    };
    for (auto [op, slot] : slots) EXPECT_EQ(static_cast<int>(op), slot);
    EXPECT_STREQ(qv::vectorOperationName(VectorOp::rset), "rset");
    EXPECT_STREQ(qv::vectorOperationName(VectorOp::log10), "log10");
    int named = 0;
    for (int slot = 0; slot < qv::vectorOperationSlots; slot++) {
        if (qv::vectorOperationName(static_cast<VectorOp>(slot)) != nullptr) named++;
    }
    // 120 names and the eight gaps below make up the 128 slots of one list.
    EXPECT_EQ(named, 120);
    for (int gap : {0, 33, 34, 35, 36, 37, 56, 114}) {
        EXPECT_EQ(qv::vectorOperationName(static_cast<VectorOp>(gap)), nullptr) << gap;
    }
}

TEST_F(VectorPluginTest, LoadingAsksForEveryOperationOnceAndFillsTheLists)
{
    qvPlugin plugin = qvLoadVectorPlugin("mockplusonly");
    ASSERT_NE(plugin, nullptr);
    const auto calls = mock::take();
    // Operation by operation: real then complex, for short, long, float, double.
    ASSERT_EQ(calls.size(), 1u + 960u);
    EXPECT_EQ(calls[0], "init_instance");
    EXPECT_EQ(calls[1], "get_func s 0 rset");
    EXPECT_EQ(calls[2], "get_func s 1 rset");
    // Eight queries make one operation, so entries 1 to 8 belong to rset and entry 9 starts the
    // next one.
    EXPECT_EQ(calls[8], "get_func d 1 rset");
    EXPECT_EQ(calls[9], "get_func s 0 rget");
    EXPECT_EQ(calls[960], "get_func d 1 log10");

    qvVectorPluginFunc *table = qvGetVectorPluginInternalFuncListTable(plugin);
    ASSERT_NE(table, nullptr);
    for (int list = 0; list < 8; list++) {
        qvVectorPluginFunc *entries = qvGetVectorPluginInternalFuncList(plugin, list / 2, list % 2);
        // The lists lie back to back in one table, at type * 2 + complex flag. List 6 is therefore
        // type 3, double, in its real form.
        EXPECT_EQ(entries, table + list * 128);
        int32_t mark;
        // Slot 0 holds no function but an integer mark, 3 in each list. It is copied out bytewise
        // because the slot's declared type is a function pointer. Code that walks a list for
        // functions has to start at slot 1.
        std::memcpy(&mark, &entries[0], sizeof mark);
        EXPECT_EQ(mark, 3) << "list " << list;
        for (int slot = 1; slot < 128; slot++) {
            // This mock offers a single operation, plus for real doubles, so exactly one of the
            // function slots may be filled.
            const bool plusOfRealDoubles = list == 6 && slot == 20;
            EXPECT_EQ(entries[slot] != nullptr, plusOfRealDoubles) << "list " << list << " slot " << slot;
        }
    }
    // Types run from 0 to 3, so 4 is the first invalid one and gives null, as does a null plug-in.
    EXPECT_EQ(qvGetVectorPluginInternalFuncList(plugin, 4, 0), nullptr);
    EXPECT_EQ(qvGetVectorPluginInternalFuncList(nullptr, 3, 0), nullptr);
    qvFreeVectorPlugin(plugin);
}

TEST_F(VectorPluginTest, OnlyVectorPluginsWithAnInstanceAndOperationsLoad)
{
    // Raises the debug level so that the failure messages reach stderr; it is set back to -1 after
    // the loop.
    qvSetDebugLevel(30);
    struct Case {
        const char *name;
        const char *printed;
    } cases[] = {
        {"nosuchplugin", "qvLoadVectorPlugin: qvLoadPlugin failed\n"},
        {"mockoldkind", "qvLoadVectorPlugin: qvIsVectorPlugin or qvInitPluginInstance failed\n"},
        {"mocknogetfunc", "qvCreateVectorPluginInternalFuncListTable: get_func is NULL\n"
                          "qvLoadVectorPlugin: qvIsVectorPlugin or qvInitPluginInstance failed\n"},
    };
    for (const auto &c : cases) {
        qvPlugin plugin = nullptr;
        const std::string printed = stderrOf([&] { plugin = qvLoadVectorPlugin(c.name); });
        EXPECT_EQ(plugin, nullptr) << c.name;
        // A substring search lets other output surround the expected text, but the two lines of
        // the last case must follow each other directly.
        EXPECT_NE(printed.find(c.printed), std::string::npos) << c.name << ": " << printed;
    }
    qvSetDebugLevel(-1);

    // Without capability 0x2 a second load finds no free instance.
    qvPlugin first = qvLoadVectorPlugin("mocksingle");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(qvLoadVectorPlugin("mocksingle"), nullptr);
    // The refused second load must leave the first plug-in usable.
    EXPECT_EQ(qvIsVectorPlugin(first), QV_TRUE);
    qvFreeVectorPlugin(first);
    EXPECT_EQ(qvFreeVectorPlugin(nullptr), 0);
}

TEST_F(VectorPluginTest, DefaultPluginBindsNewVectors)
{
    EXPECT_EQ(qvGetDefaultVectorPlugin(), nullptr);
    qvPlugin plugin = qvSetDefaultVectorPlugin("mockvector");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(qvGetDefaultVectorPlugin(), plugin);
    // Drops the entries of the loading, so that the check below sees only what creating the vector
    // logs.
    mock::take();
    qvFVector x = xfvalloc(2);
    EXPECT_EQ(x->plugin, plugin);
    EXPECT_NE(x->instance, nullptr);
    EXPECT_EQ(mock::take(), (std::vector<std::string>{"get_vinstance f"}));
    // The vector is bound to the current default, so it is released before the loop replaces that
    // plug-in.
    xfvfree(x);

    // Each of these names means no plug-in. The default is set again on every pass, so the null
    // afterwards shows that this name removed it.
    for (const char *none : {"NONE", "Default", "", static_cast<const char *>(nullptr)}) {
        qvSetDefaultVectorPlugin("mockvector");
        EXPECT_EQ(qvSetDefaultVectorPlugin(none), nullptr);
        EXPECT_EQ(qvGetDefaultVectorPlugin(), nullptr);
    }
    qvSetDefaultVectorPlugin("mockvector");
    // A failed load also drops the previous default; it is not kept as a fallback.
    EXPECT_EQ(qvSetDefaultVectorPlugin("nosuchplugin"), nullptr);
    EXPECT_EQ(qvGetDefaultVectorPlugin(), nullptr);
    EXPECT_EQ(qvFreeDefaultVectorPlugin(), 0);
}

TEST_F(VectorPluginTest, UnitsAndFastMode)
{
    int count = 0;
    // Without a default plug-in the calls still report one unit, named "default", and accept index
    // 0 only.
    EXPECT_EQ(qvGetDefaultVectorPluginNumUnit(&count), 1);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(qvGetDefaultVectorPluginUnitName(0), "default");
    EXPECT_EQ(qvSelectDefaultVectorPluginUnit(0), 1);
    EXPECT_EQ(qvSelectDefaultVectorPluginUnit(1), 0);
    qvSetDebugLevel(30);
    EXPECT_EQ(stderrOf([] { EXPECT_EQ(qvSetDefaultVectorPluginFastMode(1), 0); }),
              "qvSetVectorPluginFastMode: no plugin\n");
    // The 7 is a marker: a failed query returns 0 and must leave the caller's variable as it was.
    int fast = 7;
    EXPECT_EQ(qvGetDefaultVectorPluginFastMode(&fast), 0);
    EXPECT_EQ(fast, 7);

    qvSetDefaultVectorPlugin("mockvector");
    EXPECT_EQ(qvGetDefaultVectorPluginNumUnit(&count), 1);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(qvGetDefaultVectorPluginUnitName(1), "device");
    // The mock has units 0 and 1, so 2 is the first index out of range.
    EXPECT_EQ(qvSelectDefaultVectorPluginUnit(2), 0);
    // With a plug-in present the call fails for another reason, a missing set_fast_mode, and the
    // message has to tell the two cases apart.
    EXPECT_EQ(stderrOf([] { EXPECT_EQ(qvSetDefaultVectorPluginFastMode(1), 0); }),
              "qvSetVectorPluginFastMode: set_fast_mode == NULL\n");
    qvSetDebugLevel(-1);
    EXPECT_EQ(qvGetDefaultVectorPluginFastMode(&fast), 0);
    EXPECT_EQ(qvVectorPluginUnitQuery2(qvGetDefaultVectorPlugin(), 21), 42);
    EXPECT_EQ(qvVectorPluginUnitQuery1(qvGetDefaultVectorPlugin(), 1, 2), 0);
    EXPECT_EQ(qvVectorPluginUnitQuery3(nullptr, 1), 0);
}

TEST(VectorPluginTable, LookupByNameTypeAndComplexFlag)
{
    // Turns small integers into distinct function pointers. They are only compared and must not be
    // called.
    auto f = [](int n) { return reinterpret_cast<qvVectorPluginFunc>(static_cast<intptr_t>(n)); };
    // The null name ends the table; the lookups get no length. "plus" appears twice on purpose,
    // with different type flags.
    const qvVectorPluginInternalFuncEntry table[] = {
        {"plus", QV_VECTOR_FUNC_DOUBLE, f(1)},
        {"minus", QV_VECTOR_FUNC_FLOAT | QV_VECTOR_FUNC_SHORT | QV_VECTOR_FUNC_COMPLEX, f(2)},
        {"plus", QV_VECTOR_FUNC_DOUBLE | QV_VECTOR_FUNC_LONG, f(3)},
        {nullptr, 0, nullptr},
    };
    EXPECT_EQ(qvFindVectorPluginInternalFunc(table, 'd', 0, "plus"), f(3)) << "the last entry of a name counts";
    EXPECT_EQ(qvFindVectorPluginInternalFunc(table, 'l', 0, "plus"), f(3));
    EXPECT_EQ(qvFindVectorPluginInternalFunc(table, 'd', 1, "plus"), nullptr) << "no complex flag";
    // One complex flag covers all types of its entry, here both float and short.
    EXPECT_EQ(qvFindVectorPluginInternalFunc(table, 's', 1, "minus"), f(2));
    // The name is found, but its entry has no double flag, so the result is null.
    EXPECT_EQ(qvFindVectorPluginInternalFunc(table, 'd', 0, "minus"), nullptr);
    EXPECT_EQ(qvFindVectorPluginInternalFunc(table, 'x', 0, "minus"), nullptr);
    EXPECT_EQ(qvFindVectorPluginInternalFunc(table, 'd', 0, nullptr), nullptr);
    // The index follows the same rule as the function lookup: the later "plus" at 2 wins over the
    // one at 0. An unknown name gives -1.
    EXPECT_EQ(qvGetVectorPluginInternalFuncIndex(table, "plus"), 2);
    EXPECT_EQ(qvGetVectorPluginInternalFuncIndex(table, "times"), -1);
    EXPECT_EQ(qvGetVectorPluginInternalFuncEntry(table, "minus"), &table[1]);
    EXPECT_EQ(qvGetVectorPluginInternalFuncEntry(table, "times"), nullptr);
}

TEST_F(VectorPluginTest, DiscoveryCountsPluginsOfTheVectorKind)
{
    // The listed mocks: every variant but the one of an older interface.
    EXPECT_EQ(qvGetNumVectorPlugin(), static_cast<int>(mock::variantCount) - 1);
    // The search starts at 0 and takes the index by address. The returned name belongs to the
    // caller, who releases it with _xqvFree.
    int index = 0;
    char *name = xqvSearchVectorPlugin(&index);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "mockvector");
    _xqvFree(name);
}
