// FFT plug-ins: a small plug-in of the test's own (linked in, computing with
// the array transforms and counting its calls) drives the plug-in paths of
// FFT records, alone and in batches on worker threads.
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "signal/fft.h"
#include "tests/support/fftTestUtil.h"

namespace {

using namespace fftTest;

// How a test plug-in behaves.
struct Behaviour {
    bool failBatchOne = false; // transforms of handles of batch 1 fail
    int maxOrder = 30;         // init refuses larger orders
};

// Made by initFFT, deleted by freeFFT. order may change through resetFFT, batch stays as created,
// and behaviour points at a constexpr object of static storage, so nothing here owns or frees it.
struct Handle {
    int order;
    int batch;
    const Behaviour *behaviour;
};

// Atomic because handles run on worker threads as well as on the calling thread, and plain ints
// would lose increments made at the same time.
struct Counters {
    std::atomic<int> inits{0}, frees{0}, resets{0}, transforms{0}, powers{0};
    void clear()
    {
        for (auto *c : {&inits, &frees, &resets, &transforms, &powers}) c->store(0);
    }
};

// Shared by the three FFT records below. SetUp clears it, so the counts a test reads start from
// zero.
Counters counters;
// Its address serves as a non-null instance pointer. Nothing is allocated, so freeInstance has
// nothing to release.
int instanceToken;

void *initInstance(const char *) { return &instanceToken; }
int freeInstance(void *) { return 1; }

// Behaviour comes in as a template argument because the plug-in entry has no parameter for it:
// each Behaviour gets an initFFT of its own with a matching function address.
template <const Behaviour &B>
void *initFFT(void *, int order, int batch, int)
{
    // A refused order returns before the count, so inits tells how many handles really exist or
    // existed.
    if (order > B.maxOrder) return nullptr;
    counters.inits++;
    return new Handle{order, batch, &B};
}

// Counterpart of initFFT. Comparing frees with inits shows whether a record gave back all the
// handles it asked for.
int freeFFT(void *, void *handle)
{
    counters.frees++;
    delete static_cast<Handle *>(handle);
    return 1;
}

// Changes the order in place and keeps the handle, so a reset through this entry adds to resets
// but not to inits or frees.
int resetFFT(void *, void *handle, int order)
{
    counters.resets++;
    static_cast<Handle *>(handle)->order = order;
    return 1;
}

// Blocks that one call transforms: the batch for a batch-capable plug-in.
template <bool batchCapable>
int blocksOf(const Handle *h)
{
    return batchCapable ? h->batch : 1;
}

// One template supplies the float and double entries of both kinds of plug-in. T selects the
// overload of complexArray, and batchCapable decides whether a call covers the whole batch or a
// single block.
template <class T, bool batchCapable>
int complexFFT(void *, void *handle, T re[], T im[], int inverse)
{
    const auto *h = static_cast<Handle *>(handle);
    // Counted before the failure check, so a transform that fails is counted too.
    counters.transforms++;
    if (h->behaviour->failBatchOne && h->batch == 1) return 0;
    const int n = 1 << h->order;
    // Blocks lie end to end. At order 4 and batch 4, n is 16 and the blocks start at 0, 16, 32 and
    // 48.
    for (int j = 0; j < blocksOf<batchCapable>(h); j++) complexArray(re + j * n, im + j * n, n, inverse);
    return 1;
}

template <class T, bool batchCapable>
int realFFT(void *, void *handle, T x[], int inverse)
{
    const auto *h = static_cast<Handle *>(handle);
    counters.transforms++;
    if (h->behaviour->failBatchOne && h->batch == 1) return 0;
    const int n = 1 << h->order;
    for (int j = 0; j < blocksOf<batchCapable>(h); j++) realArray(x + j * n, n, inverse);
    return 1;
}

// Loops over h->batch directly because fftRecord installs this entry just for batch-capable
// records.
template <class T>
int powerFFT(void *, void *handle, T x[], T p)
{
    const auto *h = static_cast<Handle *>(handle);
    counters.powers++;
    const int n = 1 << h->order;
    for (int j = 0; j < h->batch; j++) {
        // Calls realArray rather than realFFT, so a power call does not add to transforms. The
        // forward transform must come first, since power converts the packed spectrum it leaves in
        // place.
        realArray(x + j * n, n, 0);
        power(x + j * n, p, n);
    }
    return 1;
}

qvPluginRec head(const char *type, const char *name, int capability)
{
    qvPluginRec rec{};
    rec.type = type;
    rec.name = name;
    rec.version = 1000;
    rec.capability = capability;
    rec.init_instance = initInstance;
    rec.free_instance = freeInstance;
    return rec;
}

constexpr Behaviour plain{};
// Member order matters here: failBatchOne is true and maxOrder is 5.
constexpr Behaviour failing{true, 5};

// A test FFT record: a batch-capable one also has reset and power entries.
template <const Behaviour &B, bool batchCapable>
qvFFTPluginRec fftRecord(const char *name)
{
    // Value initialization leaves the entries not assigned below null. For a one-block record that
    // means no reset_fft and no power entries, which the tests rely on.
    qvFFTPluginRec rec{};
    rec.head = head("FFT 1.2", name, QV_PLUGIN_MULTI_INSTANCE | (batchCapable ? QV_FFT_PLUGIN_BATCH : 0));
    rec.init_fft = initFFT<B>;
    rec.free_fft = freeFFT;
    rec.exec_fft_float = complexFFT<float, batchCapable>;
    rec.exec_fft = complexFFT<double, batchCapable>;
    rec.exec_rfft_float = realFFT<float, batchCapable>;
    rec.exec_rfft = realFFT<double, batchCapable>;
    if (batchCapable) {
        rec.reset_fft = resetFFT;
        rec.exec_power_float = powerFFT<float>;
        rec.exec_power = powerFFT<double>;
    }
    return rec;
}

// Registered by address in SetUpTestSuite and read again through &oneBlock.head for reference
// counts, so these records need static storage and must not move.
qvFFTPluginRec oneBlock = fftRecord<plain, false>("testfft");
qvFFTPluginRec wholeBatch = fftRecord<plain, true>("testfftbatch");
// Refuses orders above 5, and its batch-1 handles fail every transform.
qvFFTPluginRec refusing = fftRecord<failing, false>("testfftfail");
// Its type is not an FFT type, which gives the tests a registered plug-in that the FFT loader has
// to turn down.
qvPluginRec otherKind = head("vector 1.2", "testvector", 0);

class FFTPlugin : public testing::Test {
protected:
    // Runs once for the suite, so the records are registered a single time.
    // LoadingAndTheDefaultName expects exactly three FFT plug-ins, which holds as long as the
    // search of the temporary directory finds none.
    static void SetUpTestSuite()
    {
        qvSetPluginSearchPath(testing::TempDir().c_str());
        qvSearchPluginFile(qvGetPluginHostData(), -1);
        _qvAddPluginRec(&oneBlock.head, "testfft");
        _qvAddPluginRec(&wholeBatch.head, "testfftbatch");
        _qvAddPluginRec(&refusing.head, "testfftfail");
        _qvAddPluginRec(&otherKind, "testvector");
    }
    void SetUp() override { counters.clear(); }
    // The default plug-in outlives a test. Without this reset, records made later without naming a
    // plug-in would still go to the one set last.
    void TearDown() override { qvSetDefaultFFTPlugin(nullptr); }
};

// Every executor of a batched record against block-by-block array transforms.
template <class T>
void checkBatch(qvFFTRec *rec)
{
    const int n = qvGetFFTLength(rec);
    const int batch = qvGetFFTBatch(rec);
    const size_t total = static_cast<size_t>(n) * batch;
    for (int inverse : {0, 1}) {
        auto x = noise<T>(total, 3 + inverse), expected = x;
        for (int j = 0; j < batch; j++) realArray(expected.data() + j * n, n, inverse);
        ASSERT_EQ(batchReal(rec, x.data(), inverse), 1);
        // Exact comparison is possible because the plug-in computes with the same realArray on the
        // same input, so no rounding difference can arise.
        EXPECT_EQ(x, expected);

        auto re = noise<T>(total, 5), im = noise<T>(total, 6), expRe = re, expIm = im;
        for (int j = 0; j < batch; j++) complexArray(expRe.data() + j * n, expIm.data() + j * n, n, inverse);
        ASSERT_EQ(batchComplex(rec, re.data(), im.data(), inverse), 1);
        EXPECT_EQ(re, expRe);
        EXPECT_EQ(im, expIm);
    }
    auto x = noise<T>(total, 7), expected = x;
    for (int j = 0; j < batch; j++) {
        realArray(expected.data() + j * n, n, 0);
        power(expected.data() + j * n, T(1), n);
    }
    ASSERT_EQ(batchPower(rec, x.data(), T(1)), 1);
    EXPECT_EQ(x, expected);
}

TEST_F(FFTPlugin, LoadingAndTheDefaultName)
{
    EXPECT_EQ(qvIsFFTPlugin(nullptr), 0);
    EXPECT_EQ(qvFreeFFTPlugin(nullptr), 0);
    EXPECT_EQ(qvLoadFFTPlugin("testvector"), nullptr);
    EXPECT_EQ(qvLoadFFTPlugin("nosuchplugin"), nullptr);
    qvPlugin plugin = qvLoadFFTPlugin("testfft");
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(qvIsFFTPlugin(plugin), 1);
    EXPECT_NE(plugin->instance, nullptr);
    EXPECT_EQ(qvFreeFFTPlugin(plugin), 1);
    EXPECT_EQ(qvGetNumFFTPlugin(), 3);
    int index = 0;
    std::vector<std::string> names;
    // The caller owns the returned name and must free it. The search does not step past its hit on
    // its own account here: index is advanced by hand before the next call.
    while (char *name = xqvSearchFFTPlugin(&index)) {
        names.push_back(name);
        free(name);
        index++;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"testfft", "testfftbatch", "testfftfail"}));

    // The names for the built-in transforms are accepted in either case, and so are an empty and a
    // null name.
    for (const char *internal : {"none", "NoNe", "default", "DEFAULT", "", static_cast<const char *>(nullptr)}) {
        EXPECT_EQ(qvSetDefaultFFTPlugin(internal), 1);
    }
    ASSERT_EQ(qvSetDefaultFFTPlugin("testfft"), 1);
    EXPECT_EQ(qvSetDefaultFFTPlugin("testvector"), 0);
    EXPECT_EQ(qvSetDefaultFFTPlugin("nosuchplugin"), 0);

    // The default, kept through the refusals, serves records made without a
    // plug-in; each record loads it and releases it again.
    const int refsBefore = qvGetPluginRefCount(&oneBlock.head);
    qvFFTRec *rec = qvInitFFT(4, 64);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(qvGetPluginRefCount(&oneBlock.head), refsBefore + 1);
    std::vector<double> x(16, 1.0);
    EXPECT_EQ(qvExecRealFFT(rec, x.data(), 0), 1);
    // One counted transform proves that the record went through the plug-in. Bin 0 of sixteen ones
    // is their sum, 16.
    EXPECT_EQ(counters.transforms.load(), 1);
    EXPECT_EQ(x[0], 16.0);
    EXPECT_EQ(qvFreeFFT(rec), 1);
    EXPECT_EQ(counters.frees.load(), 1);
    EXPECT_EQ(qvGetPluginRefCount(&oneBlock.head), refsBefore);

    ASSERT_EQ(qvSetDefaultFFTPlugin("none"), 1);
    rec = qvInitFFT(4, 64);
    EXPECT_EQ(qvExecRealFFT(rec, x.data(), 0), 1);
    // Still 1: with the default set to none, this second transform did not reach the plug-in.
    EXPECT_EQ(counters.transforms.load(), 1);
    qvFreeFFT(rec);
}

TEST_F(FFTPlugin, OneBlockPluginRunsOnWorkersWithHandlesOfTheirOwn)
{
    qvPlugin plugin = qvLoadFFTPlugin("testfft");
    ASSERT_NE(plugin, nullptr);
    qvFFTRec *rec = qvInitBatchedFFTByPlugin(plugin, 5, 3, 64);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(counters.inits.load(), 3); // the record's and one per worker
    checkBatch<double>(rec);
    checkBatch<float>(rec);
    // The plug-in has no power entry, so the power calls inside checkBatch had to get their result
    // another way.
    EXPECT_EQ(counters.powers.load(), 0);

    // Without a reset entry every handle is made anew at the new order, and
    // every block is transformed at the new length.
    ASSERT_EQ(qvResetFFT(rec, 6), 1);
    // Three handles from creation plus three made at the new order give 6 inits, and the three old
    // ones are freed. Freeing the record then brings frees to 6 as well.
    EXPECT_EQ(counters.inits.load(), 6);
    EXPECT_EQ(counters.frees.load(), 3);
    EXPECT_EQ(qvGetFFTLength(rec), 64);
    checkBatch<double>(rec);
    EXPECT_EQ(qvFreeFFT(rec), 1);
    EXPECT_EQ(counters.frees.load(), 6);
    qvFreeFFTPlugin(plugin);
}

TEST_F(FFTPlugin, BatchPluginTransformsWholeBatchesInOneCall)
{
    qvPlugin plugin = qvLoadFFTPlugin("testfftbatch");
    qvFFTRec *rec = qvInitBatchedFFTByPlugin(plugin, 4, 4, 33);
    ASSERT_NE(rec, nullptr);
    // One handle carries the batch of 4, so no handles for workers are needed.
    EXPECT_EQ(counters.inits.load(), 1);
    checkBatch<double>(rec);
    checkBatch<float>(rec);
    // checkBatch makes a real and a complex call in each direction, which is 4 calls, and it runs
    // for two precisions.
    EXPECT_EQ(counters.transforms.load(), 8); // four executors, twice per precision
    EXPECT_EQ(counters.powers.load(), 2);
    ASSERT_EQ(qvResetFFT(rec, 3), 1);
    // With a reset entry the one handle is kept and changed from order 4 to order 3.
    EXPECT_EQ(counters.resets.load(), 1);
    checkBatch<double>(rec);
    qvFreeFFT(rec);
    qvFreeFFTPlugin(plugin);
}

TEST_F(FFTPlugin, RefusalsAndFailuresAreReported)
{
    qvPlugin plugin = qvLoadFFTPlugin("testfftfail");
    ASSERT_NE(plugin, nullptr);
    // Order 6 is above the limit of 5, so initFFT returns null and no record comes back.
    EXPECT_EQ(qvInitFFTByPlugin(plugin, 6, 64), nullptr);

    // A refused new order keeps the record at its old order, working.
    qvFFTRec *single = qvInitBatchedFFTByPlugin(plugin, 4, 2, 64);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(qvResetFFT(single, 6), 0);
    EXPECT_EQ(qvGetFFTOrder(single), 4);
    EXPECT_EQ(qvGetFFTLength(single), 16);

    // Block 0 succeeds on the record's own handle, block 1 fails on the
    // worker's: the call reports the failure.
    std::vector<double> x(32, 1.0);
    EXPECT_EQ(qvExecRealFFT(single, x.data(), 0), 0);
    // The failure on the worker also reaches the power call, although this plug-in has no power
    // entry.
    EXPECT_EQ(qvExecFFTPower(single, x.data(), 1.0), 0);
    qvFreeFFT(single);
    qvFreeFFTPlugin(plugin);
}

} // namespace
