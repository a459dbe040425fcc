// Vector math on vectors held by a vector plug-in: the operations a plug-in
// offers run there without moving elements and leave the lock state alone;
// the others run on the host between pulls and pushes.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/mock_vector_plugin.h"
#include "tests/support/vector_plugin_fixture.h"
#include "vector/vmath.h"
#include "vector/window.h"

using Calls = std::vector<std::string>;

namespace {

// ---- operations of the test plug-in, on the buffers of the vector instances

template <class T = double>
T *real(void *x)
{
    // T must be the element type of the instance, as nothing checks the cast. The buffer exists
    // only once the instance has been asked to allocate it.
    return static_cast<T *>(mock::vi(x)->real);
}

// Brings operations of different signatures to the one pointer type of the table. The cast hides
// the signature from the compiler, so each operation must take exactly the arguments the library
// passes under its name.
template <class F>
qvVectorPluginFunc entry(F f)
{
    return reinterpret_cast<qvVectorPluginFunc>(f);
}

// The element-wise operations of one real argument, each computing what the
// host would.
struct Unary {
    const char *name;
    double (*f)(double);
};

// The position in this array matters: unaryOp picks its function by index, and logOnlyFunc counts
// on "log10" being number 6. The last two entries return constants that the host functions would
// not give, so their results show that the plug-in did the work.
constexpr Unary unaries[] = {
    {"abs", [](double v) { return std::abs(v); }},
    {"sqrt", [](double v) { return std::sqrt(v); }},
    {"square", [](double v) { return v * v; }},
    {"sign", [](double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }},
    {"exp", [](double v) { return std::exp(v); }},
    {"log", [](double v) { return std::log(v); }},
    {"log10", [](double v) { return std::log10(v); }},
    {"cos", [](double v) { return std::cos(v); }},
    {"sin", [](double v) { return std::sin(v); }},
    {"tan", [](double v) { return std::tan(v); }},
    {"cosh", [](double v) { return std::cosh(v); }},
    {"sinh", [](double v) { return std::sinh(v); }},
    {"tanh", [](double v) { return std::tanh(v); }},
    {"acos", [](double v) { return std::acos(v); }},
    {"asin", [](double v) { return std::asin(v); }},
    {"atan", [](double v) { return std::atan(v); }},
    {"decibela", [](double v) { return 20 * std::log10(v); }},
    {"decibelp", [](double v) { return 10 * std::log10(v); }},
    {"undecibela", [](double v) { return std::pow(10.0, v / 20); }},
    {"undecibelp", [](double v) { return std::pow(10.0, v / 10); }},
    {"randun", [](double) { return 0.125; }},
    {"hanning", [](double) { return 7.0; }},
};

// The library passes only the buffer and the length, so the choice of function has to be part of
// the type: each index makes a separate function whose address goes into the table.
template <size_t index>
int unaryOp(void *x, long n)
{
    // Logs the name and the length, as in "sqrt 3", which is the text the tests compare.
    mock::log(mock::joined(unaries[index].name, n));
    for (long k = 0; k < n; k++) real(x)[k] = unaries[index].f(real(x)[k]);
    return 1;
}

template <size_t... index>
std::vector<qvVectorPluginInternalFuncEntry> unaryEntries(std::index_sequence<index...>)
{
    // The expansion makes one table entry for each element of unaries, with the name and the
    // function taken from the same index.
    return {{unaries[index].name, 0x8, entry(&unaryOp<index>)}...};
}

int cumsumOp(void *x, long n)
{
    mock::log(mock::joined("cumsum", n));
    // Works in place from the left, so each element adds the finished sum before it: 1, 1, 1
    // becomes 1, 2, 3. The loop starts at 1 because the first element has no predecessor.
    for (long k = 1; k < n; k++) real(x)[k] += real(x)[k - 1];
    return 1;
}

int cumprodOp(void *x, long n)
{
    mock::log(mock::joined("cumprod", n));
    for (long k = 1; k < n; k++) real(x)[k] *= real(x)[k - 1];
    return 1;
}

// The phase of complex vectors, into the real buffer.
int angleOp(void *x, long n)
{
    mock::log(mock::joined("angle", n));
    const double *im = static_cast<double *>(mock::vi(x)->imag);
    // The old real element is read before the phase replaces it, so no second buffer is needed.
    for (long k = 0; k < n; k++) real(x)[k] = std::atan2(im[k], real(x)[k]);
    return 1;
}

int sortOp(void *x, long n)
{
    mock::log(mock::joined("sort", n));
    std::sort(real(x), real(x) + n);
    return 1;
}

int scmaxOp(void *x, long n, double s)
{
    mock::log(mock::joined("scmax", n, s));
    // The scalar is a lower bound: with 2.5, the elements 1, 5, 2 become 2.5, 5, 2.5.
    for (long k = 0; k < n; k++) real(x)[k] = std::max(real(x)[k], s);
    return 1;
}

// A clamp on double and long vectors, which get their bound as a double.
int scminOp(void *x, long n, double s)
{
    mock::log(mock::joined("scmin", n, s));
    // The type tag of the instance tells how to read the buffer; long elements read as doubles
    // would be meaningless. The bound arrives as a double in both cases and is converted for long.
    if (mock::vi(x)->type == 'l') {
        for (long k = 0; k < n; k++) real<long>(x)[k] = std::min(real<long>(x)[k], long(s));
    } else {
        for (long k = 0; k < n; k++) real(x)[k] = std::min(real(x)[k], s);
    }
    return 1;
}

int codiffOp(void *, long n, double coef)
{
    // Leaves the buffer as it is, so only the log shows that the call and its coefficient arrived.
    mock::log(mock::joined("codiff", n, coef));
    return 1;
}

int gaussOp(void *x, long n, double mean, double deviation)
{
    mock::log(mock::joined("gauss", n, mean, deviation));
    // Fills with the mean instead of random numbers, which keeps the result predictable. The
    // deviation is visible only in the log.
    std::fill(real(x), real(x) + n, mean);
    return 1;
}

int gausswinOp(void *x, long n, double alpha)
{
    mock::log(mock::joined("gausswin", n, alpha));
    std::fill(real(x), real(x) + n, alpha);
    return 1;
}

int elmaxOp(void *x, void *y, long n)
{
    mock::log(mock::joined("elmax", n));
    // n is the length the library settled on for the pair; elements of x beyond it keep their
    // values.
    for (long k = 0; k < n; k++) real(x)[k] = std::max(real(x)[k], real(y)[k]);
    return 1;
}

int elminOp(void *x, void *y, long n)
{
    mock::log(mock::joined("elmin", n));
    for (long k = 0; k < n; k++) real(x)[k] = std::min(real(x)[k], real(y)[k]);
    return 1;
}

int atan2Op(void *x, void *y, long n, int reverse)
{
    mock::log(mock::joined("atan2", n, reverse));
    // The reverse flag is logged but doesn't change the calculation, so a test can check that it
    // arrives but not its effect.
    for (long k = 0; k < n; k++) real(x)[k] = std::atan2(real(x)[k], real(y)[k]);
    return 1;
}

double sumOp(void *x, long n)
{
    mock::log(mock::joined("sum", n));
    double total = 0;
    for (long k = 0; k < n; k++) total += real(x)[k];
    return total;
}

double dotOp(void *x, void *y, long n)
{
    mock::log(mock::joined("dot", n));
    double total = 0;
    for (long k = 0; k < n; k++) total += real(x)[k] * real(y)[k];
    return total;
}

// The answer of "maxfunc" for every element type, at position 2.
double maxAnswer = 3.9;

double maxfuncOp(void *, long n, long *index)
{
    mock::log(mock::joined("maxfunc", n));
    // A caller that doesn't want the position passes null.
    if (index != nullptr) *index = 2;
    return maxAnswer;
}

double medianOp(void *, long n)
{
    mock::log(mock::joined("median", n));
    // No median of the tested elements 1, 2, 3 is 42, so this answer can only come from here.
    return 42;
}

long zerocrossOp(void *, long n, long direction)
{
    mock::log(mock::joined("zerocross", n, direction));
    return 17;
}

// One peak: the last position.
long nmaxOp(void *, long length, long n, long width, int flags, void *idx)
{
    mock::log(mock::joined("nmax", length, n, width, flags));
    // The position goes into the buffer of a vector of long, and the return value tells how many
    // positions were written.
    real<long>(idx)[0] = length - 1;
    return 1;
}

int sortidxOp(void *, void *idx, long n)
{
    mock::log(mock::joined("sortidx", n));
    // Not a sort: it reverses the positions the library has put there, so 0, 1, 2 becomes 2, 1, 0
    // whatever the elements are.
    std::reverse(real<long>(idx), real<long>(idx) + n);
    return 1;
}

// The one operation here without a vector: it gets the seed alone.
int srandOp(unsigned int seed)
{
    mock::log(mock::joined("srand", seed));
    return 1;
}

// Double operations for real vectors only; extrema, clamps and seeding for
// other types too.
qvVectorPluginFunc mathFunc(void *instance, char type, int complexFlag, const char *name)
{
    // Built once, on the first lookup. The second field selects the element types: 0x8 serves
    // double, 0xa on "scmin" long as well, and 0xe on "maxfunc" float too, while 0x108 puts
    // "angle" among the operations for complex vectors. The entry with the null name ends the
    // table and must stay last.
    static const std::vector<qvVectorPluginInternalFuncEntry> table = [] {
        std::vector<qvVectorPluginInternalFuncEntry> t = unaryEntries(std::make_index_sequence<std::size(unaries)>());
        t.insert(t.end(), {
                              {"cumsum", 0x8, entry(&cumsumOp)},
                              {"cumprod", 0x8, entry(&cumprodOp)},
                              {"angle", 0x108, entry(&angleOp)},
                              {"elmin", 0x8, entry(&elminOp)},
                              {"sort", 0x8, entry(&sortOp)},
                              {"scmax", 0x8, entry(&scmaxOp)},
                              {"scmin", 0xa, entry(&scminOp)},
                              {"codiff", 0x8, entry(&codiffOp)},
                              {"gauss", 0x8, entry(&gaussOp)},
                              {"gausswin", 0x8, entry(&gausswinOp)},
                              {"elmax", 0x8, entry(&elmaxOp)},
                              {"atan2", 0x8, entry(&atan2Op)},
                              {"sum", 0x8, entry(&sumOp)},
                              {"dot", 0x8, entry(&dotOp)},
                              {"maxfunc", 0xe, entry(&maxfuncOp)},
                              {"median", 0x8, entry(&medianOp)},
                              {"zerocross", 0x8, entry(&zerocrossOp)},
                              {"nmax", 0x8, entry(&nmaxOp)},
                              {"sortidx", 0x8, entry(&sortidxOp)},
                              {"srand", 0xc, entry(&srandOp)},
                              {nullptr, 0, nullptr},
                          });
        return t;
    }();
    // Names not in the table go to the basic mock, which supplies the buffers and transfers that
    // these operations depend on.
    if (qvVectorPluginFunc f = qvFindVectorPluginInternalFunc(table.data(), type, complexFlag, name)) return f;
    return mock::getFunc(instance, type, complexFlag, name);
}

// A plug-in whose only math operation is the logarithm: decibels are made
// from it and the scaling operators.
qvVectorPluginFunc logOnlyFunc(void *instance, char type, int complexFlag, const char *name)
{
    // Index 6 is "log10" in unaries; inserting an entry before it would hand out another function
    // under this name.
    if (type == 'd' && complexFlag == 0 && std::string(name) == "log10") return entry(&unaryOp<6>);
    return mock::getFunc(instance, type, complexFlag, name);
}

qvVectorPluginRec recordWith(const char *name, qvVectorPluginFunc (*getFunc)(void *, char, int, const char *))
{
    // Starts from the record of the first mock variant and replaces the name and the lookup, so
    // the rest of the plug-in behaves like that variant.
    qvVectorPluginRec rec = mock::makeRecord(mock::variants[0], mock::initInstance<0>);
    rec.head.name = name;
    rec.get_func = getFunc;
    return rec;
}

// Both records live at namespace scope because registration receives a pointer into them, not a
// copy made here.
qvVectorPluginRec mathRecord = recordWith("mockmath", mathFunc);
qvVectorPluginRec logOnlyRecord = recordWith("mocklogonly", logOnlyFunc);

class MathPluginTest : public VectorPluginTest {
protected:
    void SetUp() override
    {
        VectorPluginTest::SetUp();
        _qvRegisterPluginRec(&mathRecord.head, "mockmath", 1007, 1007);
        _qvRegisterPluginRec(&logOnlyRecord.head, "mocklogonly", 1007, 1007);
        // The reductions test leaves another value behind, which would otherwise reach whichever
        // test runs next.
        maxAnswer = 3.9;
    }
};

// A locked vector bound to the plug-in.
qvDVector lockedVector(qvPlugin plugin, std::initializer_list<double> re)
{
    qvDVector x = xdvallocul(plugin, long(re.size()), 0);
    std::copy(re.begin(), re.end(), x->data);
    mock::take();
    return x;
}

TEST_F(MathPluginTest, ElementwiseFunctionsRunInThePlugin)
{
    // The name serves twice, for the expected log entry and for finding the reference function in
    // unaries, so it must occur there with the same spelling.
    const struct {
        const char *name;
        void (*apply)(qvDVector);
    } cases[] = {
        {"abs", dvabs},       {"sqrt", dvsqrt},     {"square", dvsquare},         {"sign", dvsign},
        {"exp", dvexp},       {"log", dvlog},       {"log10", dvlog10},           {"cos", dvcos},
        {"sin", dvsin},       {"tan", dvtan},       {"cosh", dvcosh},             {"sinh", dvsinh},
        {"tanh", dvtanh},     {"acos", dvacos},     {"asin", dvasin},             {"atan", dvatan},
        {"decibela", dvdecibela}, {"decibelp", dvdecibelp}, {"undecibela", dvundecibela},
        {"undecibelp", dvundecibelp}, {"randun", dvrandun}, {"hanning", dvhanning},
    };
    LoadedPlugin plugin("mockmath");
    // The inputs suit the whole list: the logarithms need positive values, and acos and asin none
    // above 1.
    const std::initializer_list<double> inputs{0.25, 0.5, 0.75};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Owned<double> x(unlockedVector<double>(plugin, inputs));
        c.apply(x);
        // A single entry means that nothing was pulled or pushed around the operation.
        EXPECT_EQ(mock::take(), (Calls{std::string(c.name) + " 3"}));
        EXPECT_EQ(x->locked, QV_FALSE);
        EXPECT_EQ(realOf(x.x), std::vector<double>(inputs)) << "the host arrays are out of date";
        const auto &unary = *std::find_if(std::begin(unaries), std::end(unaries),
                                          [&](const Unary &u) { return std::string(u.name) == c.name; });
        std::vector<double> want;
        for (double v : inputs) want.push_back(unary.f(v));
        // Reads the elements from where they are valid, here the instance. The reference uses the
        // same function on the same inputs, so exact equality can be asked for.
        EXPECT_EQ(validReal(x.x), want);
    }
}

TEST_F(MathPluginTest, ScalarAndSecondVectorArgumentsReachThePlugin)
{
    LoadedPlugin plugin("mockmath");
    Owned<double> x(unlockedVector<double>(plugin, {1, 5, 2}));
    dvscmax(x, 2.5);
    dvcodiff(x, 0.5);
    dvgauss(x, 1.5, 0.25);
    // The last operation overwrites the buffer, so the first two are proved by the log alone.
    EXPECT_EQ(mock::take(), (Calls{"scmax 3 2.5", "codiff 3 0.5", "gauss 3 1.5 0.25"}));
    EXPECT_EQ(validReal(x.x), (std::vector<double>{1.5, 1.5, 1.5}));
    dvscmin(x, 1);
    dvcumsum(x);
    dvcumprod(x);
    EXPECT_EQ(mock::take(), (Calls{"scmin 3 1", "cumsum 3", "cumprod 3"}));
    // The clamp turns 1.5, 1.5, 1.5 into ones, the running sum into 1, 2, 3 and the running
    // product into 1, 2, 6.
    EXPECT_EQ(validReal(x.x), (std::vector<double>{1, 2, 6}));
    // Normal random numbers are the gauss operation with mean 0 and deviation 1; the mock fills in
    // the mean, hence zeros.
    dvrandn(x);
    EXPECT_EQ(mock::take(), (Calls{"gauss 3 0 1"}));
    EXPECT_EQ(validReal(x.x), (std::vector<double>{0, 0, 0}));

    // A locked second vector is brought up to date in its instance first.
    Owned<double> y(lockedVector(plugin, {4, -1}));
    dvelmax(x, y);
    // The operation runs over the shorter length, 2. Since y was never pushed before, its buffer
    // is allocated first, and the push ends in 1 because y stays locked.
    EXPECT_EQ(mock::take(), (Calls{"ralloc 2", "runlock 2 1", "elmax 2"}));
    EXPECT_EQ(validReal(x.x), (std::vector<double>{4, 0, 0}));
    dvelmin(x, y);
    // y is pushed again although its buffer exists: while it is locked, the host array counts and
    // may have changed since.
    EXPECT_EQ(mock::take(), (Calls{"runlock 2 1", "elmin 2"}));
    EXPECT_EQ(validReal(x.x), (std::vector<double>{4, -1, 0}));
    dvatan2(x, y, 1);
    EXPECT_EQ(mock::take(), (Calls{"runlock 2 1", "atan2 2 1"}));
    EXPECT_EQ(x->locked, QV_FALSE);
    EXPECT_EQ(y->locked, QV_TRUE);

    // The phase comes from the complex list, and the imaginary part goes.
    Owned<double> z(unlockedVector<double>(plugin, {0, -1}, {1, 0}));
    dvangle(z);
    // The imaginary buffer is freed only after the operation has read it. The phases are atan2(1,
    // 0) = pi / 2 and atan2(0, -1) = pi.
    EXPECT_EQ(mock::take(), (Calls{"angle 2", "ifree"}));
    EXPECT_EQ(z->imag, nullptr);
    EXPECT_EQ(validReal(z.x), (std::vector<double>{M_PI / 2, M_PI}));

    Owned<long> l(unlockedVector<long>(plugin, {1, 9, -4}));
    // The long bound travels to the plug-in as a double and lowers only the 9.
    lvscmin(l, 3);
    EXPECT_EQ(mock::take(), (Calls{"scmin 3 3"}));
    EXPECT_EQ(validReal(l.x), (std::vector<long>{1, 3, -4}));
}

TEST_F(MathPluginTest, DecibelsWithoutTheirOperationUseTheLogarithm)
{
    LoadedPlugin plugin("mocklogonly");
    Owned<double> x(unlockedVector<double>(plugin, {10, 100}));
    dvdecibela(x);
    // The logarithm runs in the plug-in and gives 1 and 2. The factor 20 has no operation there,
    // so the vector is pulled, scaled on the host to 20 and 40, and pushed back.
    EXPECT_EQ(mock::take(), (Calls{"log10 2", "rlock 2 1", "runlock 2 1"}));
    EXPECT_EQ(validReal(x.x), (std::vector<double>{20, 40}));
    EXPECT_EQ(x->locked, QV_FALSE);
}

TEST_F(MathPluginTest, ReductionsTakeThePluginsAnswerInTheElementType)
{
    LoadedPlugin plugin("mockmath");
    Owned<double> x(unlockedVector<double>(plugin, {1, 2, 3}));
    Owned<double> y(unlockedVector<double>(plugin, {4, 5, 6}));
    EXPECT_EQ(dvsum(x), 6);
    // 1 * 4 + 2 * 5 + 3 * 6 = 32.
    EXPECT_EQ(dvdot(x, y), 32);
    EXPECT_EQ(dvzerocross(x, -1), 17);
    long at = -1;
    EXPECT_EQ(dvmax(x, &at), 3.9);
    EXPECT_EQ(at, 2);
    EXPECT_EQ(mock::take(), (Calls{"sum 3", "dot 3", "zerocross 3 -1", "maxfunc 3"}));

    Owned<float> f(unlockedVector<float>(plugin, {1}));
    Owned<long> l(unlockedVector<long>(plugin, {1}));
    EXPECT_EQ(fvmax(f, nullptr), 3.9f);
    // The answer comes back as a double and is cut towards zero for long: 3.9 gives 3, and -3.9
    // gives -3 and not -4.
    EXPECT_EQ(lvmax(l, nullptr), 3);
    maxAnswer = -3.9;
    EXPECT_EQ(lvmax(l, nullptr), -3);
    // Far too large for a long, so the conversion has to limit the value; a plain cast would be
    // undefined.
    maxAnswer = 1e300;
    EXPECT_EQ(lvmax(l, nullptr), LONG_MAX) << "beyond the range of long";

    // The median operation answers without sorting.
    EXPECT_EQ(dvmedian(x), 42);
    // The elements are still in place, as the median was not found by sorting them.
    EXPECT_EQ(validReal(x.x), (std::vector<double>{1, 2, 3}));
}

TEST_F(MathPluginTest, SortsAndSearchesInThePlugin)
{
    LoadedPlugin plugin("mockmath");
    Owned<double> x(unlockedVector<double>(plugin, {3, 1, 2}));
    Owned<long> order(xdvsortidx(x));
    // The result is a new unlocked vector of long on the plug-in of x. It is first filled with the
    // positions 0, 1, 2 by rinit, because sortidx only rearranges what it finds.
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance l", "ralloc 3", "runlock 3 2", "rinit 3 0 1 3", "sortidx 3"}));
    EXPECT_EQ(order->locked, QV_FALSE);
    EXPECT_EQ(validReal(order.x), (std::vector<long>{2, 1, 0}));

    dvsort(x);
    EXPECT_EQ(mock::take(), (Calls{"sort 3"}));
    EXPECT_EQ(validReal(x.x), (std::vector<double>{1, 2, 3}));

    Owned<long> peaks(xdvnmax(x, 4, 1, 3));
    // The result is allocated for the 4 peaks asked for and then cut to the 1 reported. That peak
    // is the last position, 3 - 1 = 2.
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance l", "ralloc 4", "runlock 4 2", "nmax 3 4 1 3"}));
    EXPECT_EQ(peaks->length, 1);
    EXPECT_EQ(validReal(peaks.x), (std::vector<long>{2}));
}

TEST_F(MathPluginTest, WindowsAreMadeInThePlugin)
{
    LoadedPlugin plugin("mockmath");
    Owned<double> w(xdvgausswinexul(plugin, 4, 1.5, 1));
    // The last argument, 1, asks for an unlocked window, so it is computed in the instance. The
    // buffer is created and pushed before the operation writes to it.
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance d", "ralloc 4", "runlock 4 2", "gausswin 4 1.5"}));
    EXPECT_EQ(validReal(w.x), (std::vector<double>(4, 1.5)));
    Owned<double> locked(xdvhanningul(plugin, 2, 0));
    EXPECT_EQ(mock::take(), (Calls{"get_vinstance d"})) << "a locked new vector is filled on the host";
    std::vector<double> want(2);
    // The expected values come from the host function, so the 7.0 of the plug-in's "hanning" would
    // fail here.
    hanning(want.data(), 2);
    EXPECT_EQ(realOf(locked.x), want);
}

TEST_F(MathPluginTest, SeedingReachesTheDefaultPluginsGenerators)
{
    // Seeding names no vector, so it can reach only the plug-in set as default. The take drops
    // whatever setting it has logged.
    qvSetDefaultVectorPlugin("mockmath");
    mock::take();
    qvSRand(5);
    EXPECT_EQ(mock::take(), (Calls{"srand 5", "srand 5"})) << "its float and double generators";
}

TEST_F(MathPluginTest, MissingOperationsRunOnTheHostAndKeepTheLockState)
{
    LoadedPlugin plugin("mockvector");
    Owned<double> x(unlockedVector<double>(plugin, {1, 4, 9}));
    dvsqrt(x);
    // This plug-in has no sqrt, so the elements are pulled, changed on the host and pushed. Both
    // transfers end in 1: the vector counts as unlocked throughout.
    EXPECT_EQ(mock::take(), (Calls{"rlock 3 1", "runlock 3 1"}));
    EXPECT_EQ(validReal(x.x), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(x->locked, QV_FALSE);

    // Reductions only read: a pull, no push.
    EXPECT_EQ(dvsum(x), 6);
    long at = -1;
    EXPECT_EQ(dvmax(x, &at), 3);
    // One pull for the sum and one for the maximum; with nothing changed there is nothing to push.
    EXPECT_EQ(mock::take(), (Calls{"rlock 3 1", "rlock 3 1"}));

    // A magnitude drops the imaginary part before the push.
    Owned<double> z(unlockedVector<double>(plugin, {3, 0}, {4, 2}));
    dvabs(z);
    // Both parts are pulled, since the magnitude needs them: 3 and 4 give 5, 0 and 2 give 2. Only
    // the real part is pushed, as the imaginary one is gone by then.
    EXPECT_EQ(mock::take(), (Calls{"rlock 2 1", "ilock 2 1", "ifree", "runlock 2 1"}));
    EXPECT_EQ(z->imag, nullptr);
    EXPECT_EQ(validReal(z.x), (std::vector<double>{5, 2}));
    EXPECT_EQ(z->locked, QV_FALSE);

    // The polynomial reads its coefficients where they are valid.
    Owned<double> coef(unlockedVector<double>(plugin, {1, 0, -1}));
    dvpolyval(x, coef);
    // x and the coefficients are both pulled, but only x is pushed. The highest power comes first,
    // so 1, 0, -1 means x * x - 1, which at 1, 2, 3 gives 0, 3, 8.
    EXPECT_EQ(mock::take(), (Calls{"rlock 3 1", "rlock 3 1", "runlock 3 1"}));
    EXPECT_EQ(validReal(x.x), (std::vector<double>{0, 3, 8}));
}

} // namespace
