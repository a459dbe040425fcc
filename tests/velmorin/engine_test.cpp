// Engine-level services: FFT holder, FFT order, version names, and the lists
// of FFT engines, vector plug-ins and computation units.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvBase.h"
#include "signal/fft.h"
#include "tests/support/base_test_util.h"
#include "vector/vector.h"
#include "velmorin/velmorinEngine.h"

namespace {

using Names = std::vector<std::string>;

// Takes ownership of the list: the names are copied into strings and the list is freed here, so a
// caller must not touch the pointer afterwards. The walk ends at the null entry. Vector plug-in
// and unit lists pass through it too.
Names takeList(char **list)
{
    // A null list gets a marker of its own, so a failed comparison tells it apart from a list with
    // no entries.
    if (list == nullptr) return {"<null>"};
    Names names;
    for (char **entry = list; *entry != nullptr; entry++) names.emplace_back(*entry);
    xvelmorinFreeFFTPluginList(list);
    return names;
}

TEST(EngineNames, MinFFTOrder)
{
    // The order is the smallest one, from 1 up, whose power of two holds the larger argument: 1024
    // needs 10, 1025 needs 11, and 0 with -5 still gives 1.
    const struct {
        long a, b, order;
    } cases[] = {{1, 1, 1}, {0, -5, 1}, {2, 1, 1}, {3, 0, 2}, {640, 1024, 10}, {1025, 512, 11}, {1024, 1024, 10}};
    for (const auto &c : cases) EXPECT_EQ(velmorinGetMinFFTOrder(c.a, c.b), c.order) << c.a << ", " << c.b;
}

TEST(EngineNames, VersionStringsCoverExactRanges)
{
    // The rows sit on both sides of each change of name: 1001 is still Gen9x and 1002 is Exp2Test.
    // From 30000 to 30017 there is a gap without a name, between Exp4Test and Lx1_r.
    const struct {
        long id;
        const char *name;
    } cases[] = {
        {-1, nullptr},
        {7, nullptr},
        {8, "Kolvex-VELMORIN Gen8x"},
        {9, "Kolvex-VELMORIN Gen9x"},
        {1001, "Kolvex-VELMORIN Gen9x"},
        {1002, "Kolvex-VELMORIN Exp2Test"},
        {1003, "Kolvex-VELMORIN Exp2Test"},
        {1004, "Kolvex-VELMORIN Exp4Test"},
        {29999, "Kolvex-VELMORIN Exp4Test"},
        {30000, nullptr},
        {30017, nullptr},
        {30018, "Razara-VELMORIN Lx1_r"},
        {40004, "Razara-VELMORIN Lx1_r"},
        {40005, "Razara-VELMORIN Lx2_b"},
        {1000000, "Razara-VELMORIN Lx2_b"},
    };
    for (const auto &c : cases) {
        // EXPECT_EQ on two char pointers would compare addresses, so both sides go through orNull,
        // which also has to take the null rows.
        EXPECT_EQ(orNull(velmorinGetEngineVersionString(c.id)), orNull(c.name)) << c.id;
    }
    EXPECT_EQ(velmorinGetDefaultFFTPluginName(), nullptr);
    EXPECT_EQ(velmorinGetDefaultVectorPluginName(), nullptr);
}

// An impulse transforms to all ones: the record computes.
void expectTransforms(qvFFTRec *rec)
{
    // An ASSERT here leaves only this helper; the calling test goes on with its next line.
    ASSERT_NE(rec, nullptr);
    const int n = qvGetFFTLength(rec);
    std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
    // The 1 must sit at index 0, where its factor is 1 in each bin. At another index the bins
    // would carry a phase and im would not stay 0.
    re[0] = 1.0;
    ASSERT_EQ(execFFT(rec, re.data(), im.data(), 0), 1);
    for (int k = 0; k < n; k++) {
        EXPECT_DOUBLE_EQ(re[k], 1.0);
        EXPECT_DOUBLE_EQ(im[k], 0.0);
    }
}

TEST(EngineFFTRec, PerThreadRecordsOrOneBatch)
{
    // Order 4 gives length 16. With the last flag set there is one record for each of the 4
    // transforms in the batch, so threads reads 4 although 3 was passed.
    VelmorinFFTRec *threaded = xvelmorinCreateFFTRec(nullptr, 4, 4, 3, 0, 1);
    ASSERT_NE(threaded, nullptr);
    EXPECT_EQ(threaded->threads, 4);
    EXPECT_EQ(velmorinGetFFTRecBatch(threaded), 4);
    EXPECT_EQ(velmorinGetFFTRecOrder(threaded), 4);
    EXPECT_EQ(velmorinGetFFTRecLength(threaded), 16);
    EXPECT_EQ(threaded->plugin, nullptr);
    ASSERT_NE(threaded->fftrecs, nullptr);
    // fftrec is a second pointer to the first entry, not a fifth record, so the holder is
    // destroyed as a whole and not entry by entry.
    EXPECT_EQ(threaded->fftrecs[0], threaded->fftrec);
    for (long i = 0; i < 4; i++) {
        EXPECT_EQ(qvGetFFTBatch(threaded->fftrecs[i]), 1);
        expectTransforms(threaded->fftrecs[i]);
    }
    xvelmorinDestroyFFTRec(threaded);

    // With the two flags swapped, one record carries the whole batch of 4 and there is no array to
    // index.
    VelmorinFFTRec *batched = xvelmorinCreateFFTRec(nullptr, 4, 4, 3, 1, 0);
    ASSERT_NE(batched, nullptr);
    EXPECT_EQ(batched->threads, 1);
    EXPECT_EQ(batched->fftrecs, nullptr);
    EXPECT_EQ(qvGetFFTBatch(batched->fftrec), 4);
    xvelmorinDestroyFFTRec(batched);

    // A batch of 0 is taken as 1, and the array exists even for that single record.
    VelmorinFFTRec *single = xvelmorinCreateFFTRec(nullptr, 10, 0, 1, 0, 1);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->batch, 1);
    EXPECT_EQ(single->threads, 1);
    EXPECT_EQ(velmorinGetFFTRecLength(single), 1024);
    expectTransforms(single->fftrecs[0]);
    xvelmorinDestroyFFTRec(single);
    xvelmorinDestroyFFTRec(nullptr);
}

TEST(EngineFFTRec, OrderThatNoRecordTakesIsRefused)
{
    DebugCapture capture(-1);
    EXPECT_EQ(xvelmorinCreateFFTRec(nullptr, -1, 1, 1, 0, 0), nullptr);
    // The low 32 bits of this order are all zero, so narrowed to an int it would become 0 and
    // could pass for a usable order.
    EXPECT_EQ(xvelmorinCreateFFTRec(nullptr, 1L << 40, 2, 1, 0, 1), nullptr);
    EXPECT_EQ(DebugCapture::text(), "velmorin kolvex: cannot initialize FFT.\nvelmorin kolvex: cannot initialize FFT.\n");
}

// Linked-in plug-ins of the test: an FFT engine, a vector plug-in with two
// computation units, and a vector plug-in whose instances cannot be made.
void *initInstance(const char *) { return reinterpret_cast<void *>(1); }
void *refuseInstance(const char *) { return nullptr; }
int freeInstance(void *) { return 1; }
// The value 1 only marks success. No memory stands behind it, and freeFFT ignores what it is
// given.
void *initFFT(void *, int, int, int) { return reinterpret_cast<void *>(1); }
int freeFFT(void *, void *) { return 1; }

// Computes nothing itself: every operation runs on the host.
qvVectorPluginFunc noFunction(void *, char, int, const char *) { return nullptr; }

int numUnit(void *, int *count)
{
    *count = 2;
    return 1;
}
// Only the first of the two units has a name; the null for the second shows how a list treats a
// missing one.
const char *unitName(void *, int index) { return index == 0 ? "cpu" : nullptr; }
// Refuses index 0 although it is a valid unit, so a test can tell the plug-in's own answer from a
// range check.
int selectUnit(void *, int index) { return index == 1 ? 1 : 0; }
intptr_t query4(void *, intptr_t value) { return value + 40; }
// Shared by setFast and getFast and not reset between tests.
int fastMode = 0;
int setFast(void *, int fast)
{
    fastMode = fast;
    return 1;
}
int getFast(void *, int *fast)
{
    *fast = fastMode;
    return 1;
}

// The record keeps the pointers it is given, so the strings must outlive it, as literals do.
// Callbacks not set here stay null through rec{}.
qvPluginRec head(const char *type, const char *name, void *(*init)(const char *))
{
    qvPluginRec rec{};
    rec.type = type;
    rec.name = name;
    rec.version = 1000;
    rec.long_name = name;
    rec.description = "a test plug-in";
    rec.init_instance = init;
    rec.free_instance = freeInstance;
    return rec;
}

qvFFTPluginRec fftRecord()
{
    qvFFTPluginRec rec{};
    rec.head = head("FFT 1.2", "Engine FFT", initInstance);
    rec.init_fft = initFFT;
    rec.free_fft = freeFFT;
    return rec;
}

// The instance function is a parameter so that the working and the broken plug-in differ in
// nothing else.
qvVectorPluginRec vectorRecord(void *(*init)(const char *))
{
    qvVectorPluginRec rec{};
    rec.head = head("vector 1.2", "engine vector", init);
    rec.get_func = noFunction;
    rec.get_num_unit = numUnit;
    rec.get_unit_name = unitName;
    rec.select_unit = selectUnit;
    rec.unit_query4 = query4;
    rec.set_fast_mode = setFast;
    rec.get_fast_mode = getFast;
    return rec;
}

qvFFTPluginRec engineFFT = fftRecord();
qvVectorPluginRec engineVector = vectorRecord(initInstance);
qvVectorPluginRec brokenVector = vectorRecord(refuseInstance);

// Each test searches a directory of its own for plug-ins, and registers the linked-in ones only if
// it calls registerAll.
class EngineLists : public testing::Test {
protected:
    void SetUp() override { qvSetPluginSearchPath(dir_.path().c_str()); }
    void TearDown() override
    {
        // The default plug-in may come from a registered record, so it is freed before the record
        // list.
        qvFreeDefaultVectorPlugin();
        qvFreeAllPluginRecList();
    }
    static void registerAll()
    {
        _qvAddPluginRec(&engineFFT.head, "enginefft");
        _qvAddPluginRec(&engineVector.head, "enginevector");
        _qvAddPluginRec(&brokenVector.head, "brokenvector");
    }

private:
    ScratchDir dir_;
};

TEST_F(EngineLists, WithoutPluginsOnlyTheInternalFFT)
{
    EXPECT_EQ(takeList(xvelmorinGetFFTPluginList()), Names{"default"});
    EXPECT_EQ(velmorinGetNumFFTEngine(), 1);
    EXPECT_EQ(velmorinGetNumVectorEngine(), 0);
    // Having no vector plug-ins gives a null pointer, not a list holding just its terminator.
    EXPECT_EQ(xvelmorinGetVectorPluginList(), nullptr);
}

TEST_F(EngineLists, ListsNameEveryPluginFound)
{
    registerAll();
    EXPECT_EQ(takeList(xvelmorinGetFFTPluginList()), (Names{"default", "Engine FFT"}));
    EXPECT_EQ(velmorinGetNumFFTEngine(), 2);
    // The broken plug-in keeps its place with an empty name, so the list stays as long as the
    // count of 2.
    EXPECT_EQ(takeList(xvelmorinGetVectorPluginList()), (Names{"enginevector", ""}));
    EXPECT_EQ(velmorinGetNumVectorEngine(), 2);
}

TEST_F(EngineLists, ComputationUnitsAndFastMode)
{
    registerAll();
    EXPECT_EQ(xvelmorinGetVectorPluginUnitList(nullptr), nullptr);
    EXPECT_EQ(velmorinGetNumVectorUnit(nullptr), -1);
    EXPECT_EQ(velmorinQueryVectorUnit(nullptr, 2), 0);

    // The 0 loads the plug-in without making it the default, so this test has to free it itself.
    qvPlugin plugin = velmorinLoadVectorPlugin("enginevector", 0);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(qvGetDefaultVectorPlugin(), nullptr);
    EXPECT_EQ(velmorinGetNumVectorUnit(plugin), 2);
    EXPECT_EQ(takeList(xvelmorinGetVectorPluginUnitList(plugin)), (Names{"cpu", ""}));
    EXPECT_STREQ(velmorinGetVectorUnitName(plugin, 0), "cpu");
    EXPECT_EQ(velmorinSetVectorUnit(plugin, 1), 1);
    EXPECT_EQ(velmorinSetVectorUnit(plugin, 0), 0);  // the plug-in's answer
    EXPECT_EQ(velmorinSetVectorUnit(plugin, 2), 0);
    EXPECT_EQ(velmorinSetVectorUnit(plugin, -1), 0);
    // query4 adds 40 to the value it is handed, so 42 shows that the 2 reached the plug-in.
    EXPECT_EQ(velmorinQueryVectorUnit(plugin, 2), 42);
    EXPECT_EQ(velmorinSetVectorFastMode(plugin, 1), 1);
    int fast = 0;
    EXPECT_EQ(velmorinGetVectorFastMode(plugin, &fast), 1);
    EXPECT_EQ(fast, 1);
    qvFreeVectorPlugin(plugin);

    // Loaded as the default this time, so TearDown frees it and the test must not.
    qvPlugin defaultPlugin = velmorinLoadVectorPlugin("enginevector", 1);
    EXPECT_NE(defaultPlugin, nullptr);
    EXPECT_EQ(qvGetDefaultVectorPlugin(), defaultPlugin);
    EXPECT_EQ(velmorinLoadVectorPlugin("brokenvector", 0), nullptr);
}

} // namespace
