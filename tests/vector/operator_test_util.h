#ifndef QV_TESTS_VECTOR_OPERATOR_TEST_UTIL_H
#define QV_TESTS_VECTOR_OPERATOR_TEST_UTIL_H

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvBase.h"
#include "tests/support/vector_test_util.h"
#include "vector/voperate.h"

// The operator names of one element type, so that one table of cases runs
// over several types through the names callers use.
template <class T>
struct OpApi;

#define QV_TEST_OP_API(p, T)                                 \
    template <>                                              \
    struct OpApi<T> {                                        \
        static constexpr char letter = #p[0];                \
        static constexpr auto oper = p##voper;               \
        static constexpr auto logiand = p##vlogiand;         \
        static constexpr auto logior = p##vlogior;           \
        static constexpr auto logixor = p##vlogixor;         \
        static constexpr auto morph = p##vmorph;             \
        static constexpr auto scoper = p##vscoper;           \
        static constexpr auto linoper = p##vlinoper;         \
        static constexpr auto cplxoper = p##vcplxoper;       \
        static constexpr auto sceval = p##vsceval;           \
        static constexpr auto idxmask = p##vidxmask;         \
        static constexpr auto xoper = x##p##voper;           \
        static constexpr auto xscoper = x##p##vscoper;       \
        static constexpr auto xlinoper = x##p##vlinoper;     \
        static constexpr auto xcplxoper = x##p##vcplxoper;   \
        static constexpr auto xsceval = x##p##vsceval;       \
        static constexpr auto xmorph = x##p##vmorph;         \
        static constexpr auto xlogiand = x##p##vlogiand;     \
        static constexpr auto xlogior = x##p##vlogior;       \
        static constexpr auto xlogixor = x##p##vlogixor;     \
        static constexpr auto xfind = x##p##vfind;           \
        static constexpr auto xfindv = x##p##vfindv;         \
        static constexpr auto xremap = x##p##vremap;         \
        static constexpr auto xscfind = x##p##vscfind;       \
        static constexpr auto xscfindv = x##p##vscfindv;     \
        static constexpr auto xidxmask = x##p##vidxmask;     \
    };
QV_VECTOR_TYPES(QV_TEST_OP_API)
#undef QV_TEST_OP_API

// Real and imaginary parts of a vector in a table (no imaginary parts: real).
struct Parts {
    std::vector<double> re = {};
    std::vector<double> im = {};
};

template <class T>
qvVectorRecord<T> *makeFrom(const Parts &parts)
{
    qvVectorRecord<T> *x = Api<T>::valloc(static_cast<long>(parts.re.size()));
    for (size_t k = 0; k < parts.re.size(); k++) x->data[k] = static_cast<T>(parts.re[k]);
    if (!parts.im.empty()) {
        Api<T>::ialloc(x);
        for (size_t k = 0; k < parts.im.size(); k++) x->imag[k] = static_cast<T>(parts.im[k]);
    }
    return x;
}

// Close enough for the type: exact for integers, a relative 1e-12 for double
// and 1e-5 for float (absolute below 1); NaN matches NaN.
template <class T>
void expectValue(T got, double expected, const std::string &where)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(static_cast<double>(got))) << where << ": got " << got;
    } else if constexpr (std::is_integral_v<T>) {
        EXPECT_EQ(got, static_cast<T>(expected)) << where;
    } else {
        const double tolerance = (std::is_same_v<T, float> ? 1e-5 : 1e-12) * std::max(1.0, std::fabs(expected));
        EXPECT_NEAR(got, expected, tolerance) << where;
    }
}

// x holds the expected parts: the real ones, and the imaginary ones when
// given (x must then be complex) or none (x must be real).
template <class T>
void expectParts(const qvVectorRecord<T> *x, const Parts &expected, const std::string &where)
{
    ASSERT_EQ(x->length, static_cast<long>(expected.re.size())) << where;
    for (size_t k = 0; k < expected.re.size(); k++) {
        expectValue(x->data[k], expected.re[k], where + " re[" + std::to_string(k) + "]");
    }
    ASSERT_EQ(x->imag != nullptr, !expected.im.empty()) << where << ": complex or real";
    for (size_t k = 0; k < expected.im.size(); k++) {
        expectValue(x->imag[k], expected.im[k], where + " im[" + std::to_string(k) + "]");
    }
}

// Collects what the library's diagnostics print while it lives.
class Diagnostics {
public:
    Diagnostics()
    {
        text().clear();
        qvSetPrintFunc(collect);
    }
    ~Diagnostics() { qvSetPrintFunc(nullptr); }
    Diagnostics(const Diagnostics &) = delete;
    Diagnostics &operator=(const Diagnostics &) = delete;
    const std::string &printed() const { return text(); }

private:
    static std::string &text()
    {
        static std::string collected;
        return collected;
    }
    static void collect(const char *printed) { text() += printed; }
};

// n copies of a line.
inline std::string repeated(const std::string &line, int n)
{
    std::string text;
    for (int i = 0; i < n; i++) text += line;
    return text;
}

// The name a diagnostic of type T prints, from a pattern with '?' for the
// type letter, e.g. "?voper".
template <class T>
std::string typedName(std::string pattern)
{
    for (char &c : pattern) {
        if (c == '?') c = OpApi<T>::letter;
    }
    return pattern;
}

#endif
