// Kaiser windows of vectors held by a vector plug-in: the plug-in's "kaiser"
// and "nkaiser" run only on vectors whose elements it holds (unlocked);
// locked vectors are filled on the host.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "signal/filter.h"
#include "tests/support/mock_vector_plugin.h"
#include "tests/support/vector_plugin_fixture.h"

using Calls = std::vector<std::string>;

namespace {

// Fills the instance's buffer with a marker: beta for "kaiser", -beta for
// "nkaiser".
void mark(void *x, long n, double value)
{
    // The type letter decides how the untyped real pointer is read: writing doubles into a float
    // buffer would run past its end.
    mock::VInstance *v = mock::vi(x);
    if (v->type == 'f') {
        std::fill_n(static_cast<float *>(v->real), n, float(value));
    } else {
        std::fill_n(static_cast<double *>(v->real), n, value);
    }
}

// Logs the call before marking, so a test can compare both the logged text, such as "kaiser 4
// 2.5", and the values left in the buffer.
int kaiserOp(void *x, long n, double beta)
{
    mock::log(mock::joined("kaiser", n, beta));
    mark(x, n, beta);
    return 1;
}

int nkaiserOp(void *x, long n, double beta)
{
    mock::log(mock::joined("nkaiser", n, beta));
    mark(x, n, -beta);
    return 1;
}

// Casts an operation to the one pointer type the table can hold; a caller has to cast it back to
// the real signature first.
template <class F>
qvVectorPluginFunc entry(F f)
{
    return reinterpret_cast<qvVectorPluginFunc>(f);
}

// Tries its own table first and hands whatever is not found there to the mock's lookup, so the
// other vector operations keep working.
qvVectorPluginFunc kaiserFunc(void *instance, char type, int complexFlag, const char *name)
{
    // "nkaiser" is listed for doubles alone, which sends the float case to the host; the null row
    // ends the table.
    static const qvVectorPluginInternalFuncEntry table[] = {
        {"kaiser", QV_VECTOR_FUNC_DOUBLE | QV_VECTOR_FUNC_FLOAT, entry(&kaiserOp)},
        {"nkaiser", QV_VECTOR_FUNC_DOUBLE, entry(&nkaiserOp)},
        {nullptr, 0, nullptr},
    };
    if (qvVectorPluginFunc f = qvFindVectorPluginInternalFunc(table, type, complexFlag, name)) return f;
    return mock::getFunc(instance, type, complexFlag, name);
}

// Starts from the first mock variant and replaces the name and the lookup; it has static storage
// because registration is given its address.
qvVectorPluginRec kaiserRecord = [] {
    qvVectorPluginRec rec = mock::makeRecord(mock::variants[0], mock::initInstance<0>);
    rec.head.name = "mockkaiser";
    rec.get_func = kaiserFunc;
    return rec;
}();

class KaiserPluginTest : public VectorPluginTest {
protected:
    void SetUp() override
    {
        VectorPluginTest::SetUp();
        _qvRegisterPluginRec(&kaiserRecord.head, "mockkaiser", 1007, 1007);
    }
};

TEST_F(KaiserPluginTest, UnlockedVectorsAreFilledInThePlugin)
{
    LoadedPlugin plugin("mockkaiser");
    qvDVector w = xdvkaiserul(plugin, 4, 2.5, 1);
    // take() also empties the log, so a later check sees just the calls made since this one.
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance d", "ralloc 4", "runlock 4 2", "kaiser 4 2.5"}));
    EXPECT_EQ(validReal(w), (std::vector<double>(4, 2.5)));
    dvnkaiser(w, 1.5);
    EXPECT_EQ(mock::take(), (Calls{"nkaiser 4 1.5"}));
    // The minus sign shows that "nkaiser" overwrote the marker left by "kaiser".
    EXPECT_EQ(validReal(w), (std::vector<double>(4, -1.5)));
    xdvfree(w);
    mock::take();

    qvFVector f = xfvkaiserul(plugin, 3, 2.0f, 1);
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance f", "ralloc 3", "runlock 3 2", "kaiser 3 2"}));
    EXPECT_EQ(validReal(f), (std::vector<float>(3, 2.0f)));
    // No "nkaiser" for floats: the host computes and pushes the result.
    fvnkaiser(f, 2.0f);
    std::vector<float> want(3);
    nkaiserf(want.data(), 3, 2.0f);
    EXPECT_EQ(validReal(f), want);
    mock::take();
    xfvfree(f);
}

TEST_F(KaiserPluginTest, LockedVectorsAreFilledOnTheHost)
{
    LoadedPlugin plugin("mockkaiser");
    qvDVector w = xdvkaiserul(plugin, 5, 5, 0);
    // A last argument of 0 gives a locked vector: neither "ralloc" nor "kaiser" is logged.
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance d"}));
    std::vector<double> want(5);
    kaiser(want.data(), 5, 5);
    EXPECT_EQ(std::vector<double>(w->data, w->data + 5), want);
    xdvfree(w);
}

} // namespace
