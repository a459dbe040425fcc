// The in-place operators, as tables of cases run over the element types they
// apply to: double and float share one table, long and short another, and
// the wrap-around cases that only one integer width can hold have their own.
#include <cmath>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/operator_test_util.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Selects the function that runCase calls, and with it the meaning of the operand fields in
// OpCase.
enum class Family { vector, logic, morph, scalar, ramp, complex, compare };

// One row: the operation, its operands and what x must hold afterwards. All numbers are written as
// double and converted to the element type in runCase, so a row may only use values that every
// type its table runs with can hold.
struct OpCase {
    Family family;
    const char *op;  // logic: "&", "|", "x"; morph: unused
    Parts x;
    Parts y;         // the vector operand; morph: no parts means a null y
    double a, b;     // scalar, ramp start and step, complex parts, morph rate
    // Imaginary parts of 0 are listed where x becomes complex, as when 0 + 0i is added to a real
    // x. None are listed where the operation drops them, as "&" does on a complex x.
    Parts expected;
    // Counted per element and not per part: two complex elements divided by zeros give 2.
    int warnings;    // "divide by zero" warnings
};

std::string describe(const OpCase &c, size_t row)
{
    // A null op needs its own text, since a null pointer must not be appended to a std::string.
    return "row " + std::to_string(row) + " (" + (c.op != nullptr ? c.op : "null") + ")";
}

// The "?" is the place for the type letter, which typedName fills in. The families that share the
// default expect no warnings in any row.
const char *warningName(Family family)
{
    switch (family) {
    case Family::scalar: return "?vscoper";
    case Family::ramp: return "?vlinoper";
    case Family::complex: return "?vcplxoper";
    default: return "?voper";
    }
}

template <class T>
void runCase(const OpCase &c, size_t row)
{
    using A = OpApi<T>;
    using Real = qv::element::Real<T>;
    const std::string where = describe(c, row);
    Owned<T> x(makeFrom<T>(c.x));
    Owned<T> y(makeFrom<T>(c.y));
    // Has to exist before the operation runs, so that the warnings are caught.
    Diagnostics diagnostics;
    switch (c.family) {
    case Family::vector: A::oper(x, c.op, y); break;
    // The first character selects the function, so these rows need a non-null op; any character
    // other than "&" and "|" means exclusive or.
    case Family::logic:
        (c.op[0] == '&' ? A::logiand : c.op[0] == '|' ? A::logior : A::logixor)(x, y);
        break;
    // An empty y and a null y are different arguments, so a row without parts passes null here
    // instead of the empty vector built above.
    case Family::morph: A::morph(x, c.y.re.empty() ? nullptr : y.x, Real(c.a)); break;
    // The scalar is passed as Real and keeps its fraction for integer vectors, so 2.5 reaches the
    // function as 2.5. The ramp and comparison values below are converted to T and would lose
    // theirs.
    case Family::scalar: A::scoper(x, c.op, Real(c.a)); break;
    case Family::ramp: A::linoper(x, c.op, T(c.a), T(c.b)); break;
    case Family::complex: A::cplxoper(x, c.op, Real(c.a), Real(c.b)); break;
    case Family::compare: A::sceval(x, c.op, T(c.a)); break;
    }
    expectParts<T>(x, c.expected, where);
    const std::string warning = "warning: " + typedName<T>(warningName(c.family)) + ": divide by zero\n";
    // Compares the complete output, so a missing warning, an extra one or a different message
    // fails the row.
    EXPECT_EQ(diagnostics.printed(), repeated(warning, c.warnings)) << where;
    // The operand is only read.
    Owned<T> original(makeFrom<T>(c.y));
    EXPECT_EQ(realOf<T>(y), realOf<T>(original)) << where;
    EXPECT_EQ(imagOf<T>(y), imagOf<T>(original)) << where;
}

template <class T>
void runTable(const std::vector<OpCase> &table)
{
    // Each row builds its own vectors, so no row depends on the one before it.
    for (size_t row = 0; row < table.size(); row++) runCase<T>(table[row], row);
}

using F = Family;

// 2^(1 + i) = 2·(cos ln 2 + i·sin ln 2).
constexpr double twoToOnePlusIRe = 1.5384778027279442;
// With the real part above, the result of "!^" for base 2 and exponent 1 + i: 2 * sin(0.6931) = 2
// * 0.6390 = 1.2779.
constexpr double twoToOnePlusIIm = 1.2779225526272696;

// A leading "!" swaps the operands: "-" is x - y and "!-" is y - x. Where y is too short, sums and
// differences take the missing element as 0, so 2 stays 2 under "-" and becomes -2 under "!-";
// products and quotients give 0, and "^" gives 1. A zero divisor is replaced by 1e-10, so 5 / 0
// gives 5e10. A complex quotient, worked out: (3 + 4i) / (1 + 2i) = (3 + 4i)(1 - 2i) / 5 = (11 -
// 2i) / 5 = 2.2 - 0.4i.
const std::vector<OpCase> floatingCases = {
    // Operator strings: only the first character after "!" counts.
    {F::vector, "+=", {{1, 2, 3}}, {{10}}, 0, 0, {{11, 2, 3}}, 0},
    {F::vector, "!+", {{1, 2, 3}}, {{10}}, 0, 0, {{11, 2, 3}}, 0},
    {F::vector, "!*", {{1, 2, 3}}, {{10}}, 0, 0, {{10, 0, 0}}, 0},
    // Missing elements (y shorter than x).
    {F::vector, "-", {{1, 2, 3}}, {{10}}, 0, 0, {{-9, 2, 3}}, 0},
    {F::vector, "!-", {{1, 2, 3}}, {{10}}, 0, 0, {{9, -2, -3}}, 0},
    {F::vector, "*", {{1, 2, 3}}, {{10}}, 0, 0, {{10, 0, 0}}, 0},
    {F::vector, "/", {{1, 2, 3}}, {{10}}, 0, 0, {{0.1, 0, 0}}, 0},
    {F::vector, "!/", {{1, 2, 3}}, {{10}}, 0, 0, {{10, 0, 0}}, 0},
    {F::vector, "^", {{1, 2, 3}}, {{10}}, 0, 0, {{1, 1, 1}}, 0},
    {F::vector, "!^", {{1, 2, 3}}, {{10}}, 0, 0, {{10, 0, 0}}, 0},
    {F::vector, "!-", {{1, 3}, {2, 4}}, {{5}}, 0, 0, {{4, -3}, {-2, -4}}, 0},
    // Longer y: only x's elements change.
    {F::vector, "+", {{1}}, {{10, 20}}, 0, 0, {{11}}, 0},
    // Division by zero: one warning per element, the substitute 1e-10.
    {F::vector, "/", {{5, 0, -2}}, {{0, 0, 0}}, 0, 0, {{5e10, 0, -2e10}}, 3},
    {F::vector, "!/", {{0}}, {{3}}, 0, 0, {{3e10}}, 1},
    {F::vector, "!/", {{0}}, {{0}}, 0, 0, {{0}}, 1},
    {F::vector, "/", {{1, 0}, {2, 3}}, {{0, 0}, {0, 0}}, 0, 0, {{1e10, 0}, {2e10, 3e10}}, 2},
    {F::vector, "!/", {{0}, {0}}, {{2}}, 0, 0, {{2e10}, {0}}, 1},
    // Complex and real operands.
    {F::vector, "/", {{1}, {1}}, {{2}}, 0, 0, {{0.5}, {0.5}}, 0},
    {F::vector, "!/", {{1}, {1}}, {{2}}, 0, 0, {{1}, {-1}}, 0},
    {F::vector, "+", {{1, 2}}, {{3, 5}, {4, 6}}, 0, 0, {{4, 7}, {4, 6}}, 0},
    {F::vector, "-", {{1, 2}, {1, 1}}, {{3}}, 0, 0, {{-2, 2}, {1, 1}}, 0},
    {F::vector, "*", {{1}, {2}}, {{3}, {4}}, 0, 0, {{-5}, {10}}, 0},
    {F::vector, "*", {{1, 7}, {2, 7}}, {{3}}, 0, 0, {{3, 0}, {6, 0}}, 0},
    {F::vector, "/", {{-5}, {10}}, {{3}, {4}}, 0, 0, {{1}, {2}}, 0},
    {F::vector, "!/", {{1}, {2}}, {{3}, {4}}, 0, 0, {{2.2}, {-0.4}}, 0},
    // Powers: a zero complex base gives 0, a real one follows pow.
    {F::vector, "^", {{0}, {0}}, {{0}}, 0, 0, {{0}, {0}}, 0},
    {F::vector, "^", {{0}}, {{0}}, 0, 0, {{1}}, 0},
    {F::vector, "^", {{-1}, {0}}, {{0.5}}, 0, 0, {{nan}, {0}}, 0},
    {F::vector, "^", {{-1}, {1e-7}}, {{0.5}}, 0, 0, {{5e-8}, {1}}, 0},
    {F::vector, "^", {{2, 4}, {3, 5}}, {{2}}, 0, 0, {{-5, 1}, {12, 0}}, 0},
    {F::vector, "!^", {{0, 5}, {1, 5}}, {{2}}, 0, 0, {{std::cos(M_LN2), 0}, {std::sin(M_LN2), 0}}, 0},
    {F::vector, "!^", {{1}, {1}}, {{0}, {0}}, 0, 0, {{0}, {0}}, 0},
    // Logical operations: NaN is non-zero, missing elements keep their values.
    {F::logic, "&", {{0, 2, nan, 7}}, {{1, 1, 1}}, 0, 0, {{0, 1, 1, 7}}, 0},
    {F::logic, "&", {{0, 2}, {5, 5}}, {{1, 1}}, 0, 0, {{0, 1}}, 0},
    {F::logic, "|", {{0, 5, 0}}, {{3, 5, 0}}, 0, 0, {{1, 1, 0}}, 0},
    {F::logic, "x", {{0, 5, 0}}, {{3, 5, 0}}, 0, 0, {{1, 0, 0}}, 0},
    // Morphing.
    {F::morph, nullptr, {{4, 8, 12}}, {{0, 4}}, 0.25, 0, {{3, 7, 9}}, 0},
    {F::morph, nullptr, {{4, 8, 12}}, {}, 0.25, 0, {{3, 6, 9}}, 0},
    {F::morph, nullptr, {{4, 8}}, {{1, 2}, {3, 4}}, 1, 0, {{1, 2}}, 0},
    {F::morph, nullptr, {{4, 8}, {4, 8}}, {{0}, {4}}, 0.25, 0, {{3, 6}, {4, 6}}, 0},
    // Real scalars.
    {F::scalar, "/", {{3, 0}}, {}, 0, 0, {{3e10, 0}}, 2},
    {F::scalar, "!/", {{4, 0}}, {}, 2, 0, {{0.5, 2e10}}, 1},
    {F::scalar, "!/", {{0, 1}, {0, 1}}, {}, 2, 0, {{2e10, 1}, {0, -1}}, 1},
    {F::scalar, "+", {{1}, {2}}, {}, 5, 0, {{6}, {2}}, 0},
    {F::scalar, "-", {{1}, {2}}, {}, 5, 0, {{-4}, {2}}, 0},
    {F::scalar, "!-", {{1}, {2}}, {}, 5, 0, {{4}, {-2}}, 0},
    {F::scalar, "*", {{1}, {2}}, {}, 2, 0, {{2}, {4}}, 0},
    {F::scalar, "!/", {{1}, {2}}, {}, 5, 0, {{1}, {-2}}, 0},
    {F::scalar, "^", {{-4}}, {}, 0.5, 0, {{nan}}, 0},
    {F::scalar, "^", {{-4}, {0}}, {}, 0.5, 0, {{nan}, {0}}, 0},
    {F::scalar, "^", {{0}, {1}}, {}, 2, 0, {{-1}, {0}}, 0},
    {F::scalar, "!^", {{3, 0.5}}, {}, 2, 0, {{8, M_SQRT2}}, 0},
    {F::scalar, "!^", {{0}, {1}}, {}, 2, 0, {{std::cos(M_LN2)}, {std::sin(M_LN2)}}, 0},
    // Ramps.
    {F::ramp, "*", {{2, 2, 2}}, {}, 1, 0.5, {{2, 3, 4}}, 0},
    {F::ramp, "!-", {{1, 1, 1}}, {}, 10, -1, {{9, 8, 7}}, 0},
    {F::ramp, "/", {{1, 1, 1}}, {}, -1, 1, {{-1, 1e10, 1}}, 1},
    {F::ramp, "+", {{1, 1}, {1, 1}}, {}, 1, 1, {{2, 3}, {1, 1}}, 0},
    {F::ramp, "^", {{2, 2, 2}}, {}, 1, 1, {{2, 4, 8}}, 0},
    // Complex scalars: x becomes complex.
    {F::complex, "+", {{1, 2}}, {}, 0, 0, {{1, 2}, {0, 0}}, 0},
    {F::complex, "*", {{1, 2}}, {}, 0, 1, {{0, 0}, {1, 2}}, 0},
    {F::complex, "!-", {{1}, {2}}, {}, 1, 1, {{0}, {-1}}, 0},
    {F::complex, "/", {{3, 0}}, {}, 0, 0, {{3e10, 0}, {0, 0}}, 2},
    {F::complex, "!/", {{2, 0}}, {}, 1, 0, {{0.5, 1e10}, {0, 0}}, 1},
    {F::complex, "/", {{-5}, {10}}, {}, 3, 4, {{1}, {2}}, 0},
    {F::complex, "!/", {{1}, {2}}, {}, 3, 4, {{2.2}, {-0.4}}, 0},
    {F::complex, "^", {{3}, {0}}, {}, 2, 0, {{9}, {0}}, 0},
    {F::complex, "^", {{0}, {1}}, {}, 2, 0, {{-1}, {0}}, 0},
    {F::complex, "^", {{0}, {0}}, {}, 0, 0, {{0}, {0}}, 0},
    {F::complex, "!^", {{1, 1, 3}, {1, 1, 0}}, {}, 2, 0,
     {{twoToOnePlusIRe, twoToOnePlusIRe, 8}, {twoToOnePlusIIm, twoToOnePlusIIm, 0}}, 0},
    {F::complex, "!^", {{1, 2}}, {}, 0, 0, {{0, 0}, {0, 0}}, 0},
    // Comparisons: NaN fails every relation but "!=".
    {F::compare, "<=", {{1, 2, 3, nan}}, {}, 2, 0, {{1, 1, 0, 0}}, 0},
    {F::compare, "!=", {{1, 2, 3, nan}}, {}, 2, 0, {{1, 0, 1, 1}}, 0},
    {F::compare, "<>", {{1, 2, 3, nan}}, {}, 2, 0, {{1, 0, 0, 0}}, 0},
    {F::compare, ">", {{1, 2, 3}, {7, 7, 7}}, {}, 2, 0, {{0, 0, 1}, {7, 7, 7}}, 0},
    {F::compare, "==", {{1, 2, 3}}, {}, 2, 0, {{0, 1, 0}}, 0},
    {F::compare, ">=", {{1, 2, 3}}, {}, 2, 0, {{0, 1, 1}}, 0},
};

// Values that long and short vectors both hold.
const std::vector<OpCase> integerCases = {
    // A real scalar's "+" and "-" use it rounded once (halves up).
    {F::scalar, "+", {{1, -1}}, {}, 2.5, 0, {{4, 2}}, 0},
    {F::scalar, "+", {{1, -1}}, {}, -2.5, 0, {{-1, -3}}, 0},
    {F::scalar, "!-", {{1}, {2}}, {}, 4.5, 0, {{4}, {-2}}, 0},
    // Its other results are rounded.
    {F::scalar, "*", {{3, -3, 5}}, {}, 0.5, 0, {{2, -1, 3}}, 0},
    {F::scalar, "/", {{7, -7}}, {}, 2, 0, {{4, -3}}, 0},
    {F::scalar, "/", {{1}}, {}, 0.3, 0, {{3}}, 0},
    {F::scalar, "!/", {{4}}, {}, 10, 0, {{3}}, 0},
    {F::scalar, "^", {{4, 2}}, {}, 0.5, 0, {{2, 1}}, 0},
    // Integer divisors truncate toward zero.
    {F::vector, "/", {{7, -7}}, {{2, 2}}, 0, 0, {{3, -3}}, 0},
    {F::vector, "!/", {{4}}, {{10}}, 0, 0, {{2}}, 0},
    {F::ramp, "/", {{7, -7}}, {}, 2, 0, {{3, -3}}, 0},
    {F::ramp, "!/", {{4, 3}}, {}, 10, 0, {{2, 3}}, 0},
    // A complex x: by a real element truncates, by a complex one rounds.
    {F::vector, "/", {{3}, {1}}, {{2}}, 0, 0, {{1}, {0}}, 0},
    {F::vector, "/", {{3}, {1}}, {{2}, {0}}, 0, 0, {{2}, {1}}, 0},
    {F::vector, "!/", {{1}, {1}}, {{3}}, 0, 0, {{2}, {-1}}, 0},
    {F::ramp, "!/", {{1}, {1}}, {}, 3, 0, {{2}, {-1}}, 0},
    // Division by zero: warnings, and 0.
    {F::vector, "/", {{0, 5}}, {{0, 0}}, 0, 0, {{0, 0}}, 2},
    {F::vector, "!/", {{0}, {0}}, {{3}, {4}}, 0, 0, {{0}, {0}}, 1},
    {F::scalar, "/", {{0, 0, 0}}, {}, 0, 0, {{0, 0, 0}}, 3},
    {F::scalar, "!/", {{0, 2}}, {}, 5, 0, {{0, 3}}, 1},
    {F::ramp, "/", {{4, 4}}, {}, 0, 2, {{0, 2}}, 1},
    {F::complex, "/", {{3}, {1}}, {}, 0, 0, {{0}, {0}}, 1},
    // Exact products and sums.
    {F::vector, "*", {{3}, {2}}, {{4}, {5}}, 0, 0, {{2}, {23}}, 0},
    {F::vector, "*", {{3, 4}}, {{5}}, 0, 0, {{15, 0}}, 0},
    {F::ramp, "*", {{5, 5, 5}}, {}, 1, 1, {{5, 10, 15}}, 0},
    {F::ramp, "-", {{5, 5, 5}}, {}, 1, 1, {{4, 3, 2}}, 0},
    {F::vector, "-", {{5}, {1}}, {{2}, {7}}, 0, 0, {{3}, {-6}}, 0},
    // Powers are rounded.
    {F::vector, "^", {{2, 4}}, {{-1, -1}}, 0, 0, {{1, 0}}, 0},
    {F::vector, "^", {{2, 4}}, {{3}}, 0, 0, {{8, 1}}, 0},
    {F::vector, "^", {{0}, {1}}, {{2}}, 0, 0, {{-1}, {0}}, 0},
    {F::ramp, "!^", {{1, 2}}, {}, 3, 1, {{3, 16}}, 0},
    {F::complex, "^", {{0}, {2}}, {}, 2, 0, {{-4}, {0}}, 0},
    // Complex scalars: "+" and "-" round the parts once, the rest is rounded.
    {F::complex, "+", {{1, 2}}, {}, 1.5, -0.5, {{3, 4}, {0, 0}}, 0},
    {F::complex, "*", {{3}, {1}}, {}, 0.5, 0.5, {{1}, {2}}, 0},
    {F::complex, "/", {{3}, {1}}, {}, 2, 0, {{2}, {1}}, 0},
    {F::complex, "!/", {{1}, {1}}, {}, 3, 0, {{2}, {-1}}, 0},
    // Morphing rounds.
    {F::morph, nullptr, {{1, 2}}, {{2, 3}}, 0.5, 0, {{2, 3}}, 0},
    {F::morph, nullptr, {{3, 5}}, {}, 0.5, 0, {{2, 3}}, 0},
    // Integer tests.
    {F::compare, ">=", {{1, 3, 5}}, {}, 3, 0, {{0, 1, 1}}, 0},
    {F::compare, "<>", {{1, 3, 5}}, {}, 3, 0, {{1, 0, 0}}, 0},
    {F::logic, "x", {{0, 5}}, {{3, 5}}, 0, 0, {{1, 0}}, 0},
};

// A power of two, so double holds it exactly. LONG_MAX would be rounded up to 2^63 and no longer
// fit in a long.
constexpr double longMin = static_cast<double>(LONG_MIN);

// Results that wrap in 64 bits.
const std::vector<OpCase> longWrapCases = {
    {F::vector, "/", {{longMin}}, {{-1}}, 0, 0, {{longMin}}, 0},
    {F::ramp, "/", {{longMin, 6}}, {}, -1, 0, {{longMin, -6}}, 0},
    {F::ramp, "!/", {{-1}}, {}, longMin, 0, {{longMin}}, 0},
    {F::vector, "*", {{0x1p62}}, {{4}}, 0, 0, {{0}}, 0},
    {F::vector, "+", {{0x1p62}}, {{0x1p62}}, 0, 0, {{longMin}}, 0},
    {F::vector, "-", {{longMin}}, {{0x1p62}}, 0, 0, {{0x1p62}}, 0},
    {F::vector, "!-", {{longMin, 1}}, {{0}}, 0, 0, {{longMin, -1}}, 0},
    // A rounded result outside the range of long gives the most negative one.
    {F::scalar, "*", {{0x1p62}}, {}, 4, 0, {{longMin}}, 0},
    {F::scalar, "^", {{-1}}, {}, 0.5, 0, {{longMin}}, 0},
};

// Results that keep their low 16 bits.
const std::vector<OpCase> shortWrapCases = {
    {F::scalar, "+", {{32767}}, {}, 1, 0, {{-32768}}, 0},
    {F::vector, "*", {{300}}, {{300}}, 0, 0, {{90000 - 65536}}, 0},
    {F::ramp, "+", {{0, 0}}, {}, 32767, 1, {{32767, -32768}}, 0},
    {F::vector, "/", {{-32768}}, {{-1}}, 0, 0, {{-32768}}, 0},
    {F::vector, "*", {{-32768}, {-32768}}, {{-32768}, {-32768}}, 0, 0, {{0}, {0}}, 0},
    {F::scalar, "*", {{30000}}, {}, 1000, 0, {{-15488}}, 0},
    {F::scalar, "-", {{0}}, {}, 65536 + 5, 0, {{-5}}, 0},
};

// Carries no state; it only gives the typed tests their type parameter.
template <class T>
class FloatingOperators : public testing::Test {};
using FloatingTypes = testing::Types<double, float>;
// The suite has to be declared before its first TYPED_TEST.
TYPED_TEST_SUITE(FloatingOperators, FloatingTypes);

TYPED_TEST(FloatingOperators, Table)
{
    // In the ramp rows element k meets a + k * b. With a = 1 and b = 0.5 the factors are 1, 1.5
    // and 2, which turn {2, 2, 2} into {2, 3, 4}. With a = -1 and b = 1 the divisors are -1, 0 and
    // 1, so only the middle element warns and gives 1e10.
    runTable<TypeParam>(floatingCases);
}

template <class T>
class IntegerOperators : public testing::Test {};
using IntegerTypes = testing::Types<long, short>;
TYPED_TEST_SUITE(IntegerOperators, IntegerTypes);

TYPED_TEST(IntegerOperators, Table)
{
    // Rounding takes halves up, also below zero: -3 * 0.5 = -1.5 gives -1. For "+" the scalar is
    // rounded first, so adding 2.5 to 1 and -1 adds 3 and gives 4 and 2. The way of dividing
    // depends on the divisor: 7 by the scalar 2 is 3.5 and rounds to 4, while 7 by the vector
    // element 2 truncates to 3. Division by zero gives 0 here, without the 1e-10 of the floating
    // types.
    runTable<TypeParam>(integerCases);
}

TEST(IntegerOperators, LongResultsWrap)
{
    // Vector and ramp results wrap: the most negative long divided by -1 would be 2^63 and comes
    // back as itself, and 2^62 * 4 = 2^64 leaves 0. The same product with a real scalar is rounded
    // from floating point instead and gives the most negative long, as does the NaN from -1 to the
    // power 0.5.
    runTable<long>(longWrapCases);
}

// Apart from the shared table, because these results would fit in a long without wrapping.
TEST(IntegerOperators, ShortResultsWrap)
{
    // Here scalar results wrap as well: 30000 * 1000 = 30000000 leaves 50048 in the low 16 bits,
    // which reads as -15488. Subtracting 65541 from 0 gives -5, since 65536 disappears. In the
    // complex product the parts are 2^30 - 2^30 and 2^31, and both leave 0.
    runTable<short>(shortWrapCases);
}

} // namespace
