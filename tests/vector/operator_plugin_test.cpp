// Operators on vectors held by a vector plug-in: the operations a plug-in
// offers run there without moving elements; the others run on the host
// between pulls and pushes of the unlocked vectors, which stay unlocked.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/mock_vector_plugin.h"
#include "tests/vector/operator_test_util.h"
#include "tests/support/vector_plugin_fixture.h"

using Calls = std::vector<std::string>;

namespace {

// ---- operations of the test plug-in, on the buffers of the vector instances

template <class T>
T *real(void *x)
{
    // The buffer is untyped, so T has to be the element type of the instance: double for most
    // operations here, long for positions and comparisons.
    return static_cast<T *>(mock::vi(x)->real);
}

int plusOp(void *x, void *y, long n)
{
    // The log is how the tests tell a plug-in run from a host run: they compare the whole sequence
    // of entries, so the name, the arguments and their order matter.
    mock::log(mock::joined("plus", n));
    for (long k = 0; k < n; k++) real<double>(x)[k] += real<double>(y)[k];
    return 1;
}

int scplusOp(void *x, long n, double s)
{
    mock::log(mock::joined("scplus", n, s));
    for (long k = 0; k < n; k++) real<double>(x)[k] += s;
    return 1;
}

// The caller passes both weights: a morph rate of 0.25 arrives as w = 0.75 and rate = 0.25. Only
// the first n elements change.
int morphOp(void *x, void *y, long n, double w, double rate)
{
    mock::log(mock::joined("morph", n, w, rate));
    for (long k = 0; k < n; k++) real<double>(x)[k] = w * real<double>(x)[k] + rate * real<double>(y)[k];
    return 1;
}

int scevalgtOp(void *x, long n, double s)
{
    mock::log(mock::joined("scevalgt", n, s));
    // The result replaces the tested elements: {1, 5, 9} against 4 becomes {0, 1, 1}.
    for (long k = 0; k < n; k++) real<long>(x)[k] = real<long>(x)[k] > s ? 1 : 0;
    return 1;
}

// Makes the instance for the result itself and hands it over to the caller, with the number of
// positions in count.
void *findOp(void *x, long n, long *count)
{
    mock::log(mock::joined("find", n));
    auto *positions = new mock::VInstance{'l', false, {}, {}};
    std::vector<long> found;
    for (long k = 0; k < n; k++) {
        if (real<double>(x)[k] != 0) found.push_back(k);
    }
    // Room for at least one element keeps the buffer pointer non-null when nothing is found. The
    // pointer is taken after the resize, which may move the storage.
    positions->realBuffer.resize(std::max<size_t>(found.size(), 1) * sizeof(long));
    positions->real = positions->realBuffer.data();
    std::copy(found.begin(), found.end(), real<long>(positions));
    *count = static_cast<long>(found.size());
    return positions;
}

int remapOp(void *result, void *index, long n, void *x, long xLength)
{
    mock::log(mock::joined("remap", n, xLength));
    for (long i = 0; i < n; i++) {
        // An index below 0 or at or past xLength selects nothing and gives 0.
        const long p = real<long>(index)[i];
        real<double>(result)[i] = p >= 0 && p < xLength ? real<double>(x)[p] : 0;
    }
    return 1;
}

// Erases the signature so that functions of different shapes fit one table. A caller has to
// convert the pointer back to the function's real type before calling it.
template <class F>
qvVectorPluginFunc entry(F f)
{
    return reinterpret_cast<qvVectorPluginFunc>(f);
}

// The mock plug-in with these operations as well: double vectors (real only
// for the morph), "scevalgt" for long vectors.
qvVectorPluginFunc operatorFunc(void *instance, char type, int complexFlag, const char *name)
{
    // The lookup gets no length, so the entry with the null name has to stay last.
    static const qvVectorPluginInternalFuncEntry table[] = {
        {"plus", 0x108, entry(&plusOp)},      {"scplus", 0x108, entry(&scplusOp)},
        {"morph", 0x8, entry(&morphOp)},      {"scevalgt", 0x2, entry(&scevalgtOp)},
        {"find", 0x8, entry(&findOp)},        {"remap", 0x8, entry(&remapOp)},
        {nullptr, 0, nullptr},
    };
    // This table is asked first; names it does not serve for the given type, such as the
    // allocation and transfer functions, come from the mock.
    if (qvVectorPluginFunc f = qvFindVectorPluginInternalFunc(table, type, complexFlag, name)) return f;
    return mock::getFunc(instance, type, complexFlag, name);
}

// Lives at namespace scope because registration takes its address. It is a copy of the first mock
// variant with another name and lookup function, and the name has to match the one the tests load.
qvVectorPluginRec operatorRecord = [] {
    qvVectorPluginRec rec = mock::makeRecord(mock::variants[0], mock::initInstance<0>);
    rec.head.name = "mockoperators";
    rec.get_func = operatorFunc;
    return rec;
}();

class OperatorPluginTest : public VectorPluginTest {
protected:
    void SetUp() override
    {
        VectorPluginTest::SetUp();
        _qvRegisterPluginRec(&operatorRecord.head, "mockoperators", 1007, 1007);
    }
};

// A vector bound to plugin holding the parts; with unlock, its valid
// elements then are in its instance only.
template <class T>
qvVectorRecord<T> *boundVector(qvPlugin plugin, const Parts &parts, bool unlock)
{
    qvVectorRecord<T> *x = qv::VectorStorage<T>::alloc(plugin, static_cast<long>(parts.re.size()), false);
    Owned<T> values(makeFrom<T>(parts));
    if (!parts.im.empty()) qv::VectorStorage<T>::allocImag(x);
    std::copy(values->data, values->data + x->length, x->data);
    if (x->imag != nullptr) std::copy(values->imag, values->imag + x->length, x->imag);
    if (unlock) qv::VectorTransfer<T>::unlock(x);
    // Empties the log, so that a test sees only the calls of its own operations and none from this
    // setup.
    mock::take();
    return x;
}

// The valid elements, read where they are.
std::vector<double> validParts(qvDVector x, bool imag = false)
{
    const double *elements = imag ? dvgetiptr(x) : dvgetrptr(x);
    return std::vector<double>(elements, elements + x->length);
}

TEST_F(OperatorPluginTest, OfferedOperationsRunInThePlugin)
{
    LoadedPlugin plugin("mockoperators");
    Owned<double> x(boundVector<double>(plugin, {{1, 2, 3}}, true));
    Owned<double> y(boundVector<double>(plugin, {{10, 20}}, false));
    dvoper(x, "+", y);
    // The locked operand is brought up to date in its instance first, at
    // every operation.
    EXPECT_EQ(mock::take(), (Calls{"ralloc 2", "runlock 2 1", "plus 2"}));
    // Only the two elements that y covers are added: 1 + 10 and 2 + 20, while 3 stays.
    EXPECT_EQ(validParts(x), (std::vector<double>{11, 22, 3}));

    dvscoper(x, "+", 0.5);
    dvmorph(x, y, 0.25);
    EXPECT_EQ(mock::take(), (Calls{"scplus 3 0.5", "runlock 2 1", "morph 2 0.75 0.25"}));
    // The scalar first gives {11.5, 22.5, 3.5}. The morph then gives 0.75 * 11.5 + 0.25 * 10 =
    // 11.125 and 0.75 * 22.5 + 0.25 * 20 = 21.875; the third element lies past its count of 2.
    EXPECT_EQ(validParts(x), (std::vector<double>{11.125, 21.875, 3.5}));
    EXPECT_EQ(x->locked, QV_FALSE);
    EXPECT_EQ(y->locked, QV_TRUE);

    Owned<long> l(boundVector<long>(plugin, {{1, 5, 9}}, true));
    lvsceval(l, ">", 4);
    EXPECT_EQ(mock::take(), (Calls{"scevalgt 3 4"}));
    EXPECT_EQ(realOf<long>(l), (std::vector<long>{1, 5, 9})) << "the host arrays are out of date";
}

TEST_F(OperatorPluginTest, OtherOperationsRunOnTheHostBetweenPullAndPush)
{
    LoadedPlugin plugin("mockoperators");
    Owned<double> x(boundVector<double>(plugin, {{1, 2, 3}}, true));
    Owned<double> y(boundVector<double>(plugin, {{10, 20, 30}}, true));
    dvoper(x, "!-", y);
    // Both operands are pulled, but only x is pushed back, since y is just read. The "!" swaps the
    // operands, so the first element is 10 - 1 = 9.
    EXPECT_EQ(mock::take(), (Calls{"rlock 3 1", "rlock 3 1", "runlock 3 1"}));
    EXPECT_EQ(validParts(x), (std::vector<double>{9, 18, 27}));
    EXPECT_EQ(x->locked, QV_FALSE);
    EXPECT_EQ(y->locked, QV_FALSE);

    // An operand without an instance keeps the operation on the host.
    Owned<double> plain(makeFrom<double>({{1, 1, 1}}));
    dvoper(x, "+", plain);
    EXPECT_EQ(mock::take(), (Calls{"rlock 3 1", "runlock 3 1"}));
    EXPECT_EQ(validParts(x), (std::vector<double>{10, 19, 28}));

    // A complex x takes the complex list, which has no morph.
    Owned<double> c(boundVector<double>(plugin, {{4, 8}, {2, 2}}, true));
    dvmorph(c, y, 0.5);
    EXPECT_EQ(mock::take(), (Calls{"rlock 3 1", "rlock 2 1", "ilock 2 1", "runlock 2 1", "iunlock 2 1"}));
    // Half of each: 0.5 * 4 + 0.5 * 10 = 7. The real y adds nothing to the imaginary parts, which
    // drop from 2 to 1.
    EXPECT_EQ(validParts(c), (std::vector<double>{7, 14}));
    EXPECT_EQ(validParts(c, true), (std::vector<double>{1, 1}));

    // The complex-scalar operations have no plug-in positions.
    dvcplxoper(c, "*", 0, 1);
    EXPECT_EQ(mock::take(), (Calls{"rlock 2 1", "ilock 2 1", "runlock 2 1", "iunlock 2 1"}));
    // Multiplying by i turns 7 + i into -1 + 7i and 14 + i into -1 + 14i.
    EXPECT_EQ(validParts(c), (std::vector<double>{-1, -1}));
    EXPECT_EQ(validParts(c, true), (std::vector<double>{7, 14}));
}

TEST_F(OperatorPluginTest, LockedVectorsOfATransferringPluginStayOnTheHost)
{
    LoadedPlugin plugin("mockoperators");
    Owned<double> x(boundVector<double>(plugin, {{1, 2}}, false));
    Owned<double> y(boundVector<double>(plugin, {{3, 4}}, false));
    dvoper(x, "+", y);
    dvscoper(x, "+", 1);
    // Not even a transfer is logged, although the plug-in offers both additions: with all operands
    // locked the host arrays are already valid.
    EXPECT_EQ(mock::take(), Calls{});
    EXPECT_EQ(realOf<double>(x), (std::vector<double>{5, 7}));
}

TEST_F(OperatorPluginTest, SearchesAndGathersInThePlugin)
{
    LoadedPlugin plugin("mockoperators");
    Owned<double> x(boundVector<double>(plugin, {{0, 7, 0, 9}}, true));
    Owned<long> positions(xdvfind(x));
    // No instance is requested for the result, because findOp has made it.
    EXPECT_EQ(mock::take(), (Calls{"find 4"}));
    EXPECT_EQ(positions->locked, QV_FALSE);
    EXPECT_EQ(positions->plugin, plugin.plugin);
    ASSERT_EQ(positions->length, 2);
    EXPECT_EQ(std::vector<long>(lvgetrptr(positions), lvgetrptr(positions) + 2), (std::vector<long>{1, 3}));

    Owned<long> index(qv::VectorStorage<long>::alloc(plugin, 3, false));
    index->data[0] = 3;
    index->data[1] = -1;
    index->data[2] = 1;
    mock::take();
    Owned<double> gathered(xdvremap(x, index));
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance d", "ralloc 3", "runlock 3 1", "ralloc 3", "runlock 3 0", "remap 3 4"}));
    EXPECT_EQ(gathered->locked, QV_FALSE);
    // Index 3 picks 9, index -1 picks nothing and gives 0, and index 1 picks 7.
    EXPECT_EQ(validParts(gathered), (std::vector<double>{9, 0, 7}));

    Owned<double> values(xdvfindv(x));
    EXPECT_EQ(validParts(values), (std::vector<double>{7, 9}));
}

TEST_F(OperatorPluginTest, SearchesOnTheHostGiveUnlockedResults)
{
    LoadedPlugin plugin("mockoperators");
    Owned<float> x(boundVector<float>(plugin, {{0, 7, 0, 9}}, true));
    Owned<long> positions(xfvfind(x));
    // The plug-in's search serves double vectors only, so the float vector is pulled and searched
    // on the host. The positions then move to a new instance, while x needs no push because it was
    // only read.
    EXPECT_EQ(mock::take(), (Calls{"rlock 4 1", "get_vinstance l", "ralloc 2", "runlock 2 0"}));
    EXPECT_EQ(positions->locked, QV_FALSE);
    EXPECT_EQ(std::vector<long>(lvgetrptr(positions), lvgetrptr(positions) + 2), (std::vector<long>{1, 3}));
}

} // namespace
