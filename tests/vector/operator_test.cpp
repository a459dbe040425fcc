// The in-place operators beyond the tables: the per-operation functions,
// empty vectors, ramps that accumulate, a vector combined with itself, null
// morph operands and index masks.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/operator_test_util.h"

namespace {

// Each per-operation function does what its dispatcher does with the
// operator string, on a complex target and a complex operand.
TEST(OperatorFunctions, MatchTheirOperatorStrings)
{
    // The third real part, 0.25, equals the threshold of the dvsceval rows below. It is therefore
    // the element where "<=" and "<", and likewise ">=" and ">", give different answers, so a pair
    // wired to the wrong comparison shows up.
    const Parts x = {{1.5, -2, 0.25}, {0.5, 3, -1}};
    const Parts y = {{2, 0.5, -4}, {-1, 2, 0.5}};
    // Both callables take only the target, so rows with a vector operand and rows with plain
    // scalars fit in one table.
    struct Pair {
        std::function<void(qvDVector)> function;
        std::function<void(qvDVector)> dispatched;
        const char *name;
    };
    // Wraps a two-vector operation as a one-vector one. The operand is rebuilt from y on each
    // call, so nothing the first route does to it can reach the second. y is held by reference and
    // must outlive the table.
    const auto withY = [&y](auto f) {
        return [&y, f](qvDVector v) {
            Owned<double> operand(makeFrom<double>(y));
            f(v, operand.x);
        };
    };
    // The trailing 1 or 0 of the functions stands for the "!" in the string: 1 pairs with "!-",
    // "!/" or "!^", and 0 with "/" or "^". The plus and times forms take no such flag. Keep both
    // halves of a row in step when changing one.
    const std::vector<Pair> pairs = {
        {withY([](qvDVector a, qvDVector b) { dvplus(a, b); }), withY([](qvDVector a, qvDVector b) { dvoper(a, "+", b); }), "dvplus"},
        {withY([](qvDVector a, qvDVector b) { dvminus(a, b, 1); }), withY([](qvDVector a, qvDVector b) { dvoper(a, "!-", b); }), "dvminus"},
        {withY([](qvDVector a, qvDVector b) { dvtimes(a, b); }), withY([](qvDVector a, qvDVector b) { dvoper(a, "*", b); }), "dvtimes"},
        {withY([](qvDVector a, qvDVector b) { dvdivide(a, b, 1); }), withY([](qvDVector a, qvDVector b) { dvoper(a, "!/", b); }), "dvdivide"},
        {withY([](qvDVector a, qvDVector b) { dvpower(a, b, 0); }), withY([](qvDVector a, qvDVector b) { dvoper(a, "^", b); }), "dvpower"},
        {[](qvDVector a) { dvscplus(a, 2); }, [](qvDVector a) { dvscoper(a, "+", 2); }, "dvscplus"},
        {[](qvDVector a) { dvscminus(a, 2, 1); }, [](qvDVector a) { dvscoper(a, "!-", 2); }, "dvscminus"},
        {[](qvDVector a) { dvsctimes(a, 2); }, [](qvDVector a) { dvscoper(a, "*", 2); }, "dvsctimes"},
        {[](qvDVector a) { dvscdivide(a, 2, 1); }, [](qvDVector a) { dvscoper(a, "!/", 2); }, "dvscdivide"},
        {[](qvDVector a) { dvscpower(a, 2, 1); }, [](qvDVector a) { dvscoper(a, "!^", 2); }, "dvscpower"},
        {[](qvDVector a) { dvlinplus(a, 1, 2); }, [](qvDVector a) { dvlinoper(a, "+", 1, 2); }, "dvlinplus"},
        {[](qvDVector a) { dvlinminus(a, 1, 2, 1); }, [](qvDVector a) { dvlinoper(a, "!-", 1, 2); }, "dvlinminus"},
        {[](qvDVector a) { dvlintimes(a, 1, 2); }, [](qvDVector a) { dvlinoper(a, "*", 1, 2); }, "dvlintimes"},
        {[](qvDVector a) { dvlindivide(a, 1, 2, 0); }, [](qvDVector a) { dvlinoper(a, "/", 1, 2); }, "dvlindivide"},
        {[](qvDVector a) { dvlinpower(a, 1, 2, 1); }, [](qvDVector a) { dvlinoper(a, "!^", 1, 2); }, "dvlinpower"},
        {[](qvDVector a) { dvcplxplus(a, 1, 2); }, [](qvDVector a) { dvcplxoper(a, "+", 1, 2); }, "dvcplxplus"},
        {[](qvDVector a) { dvcplxminus(a, 1, 2, 1); }, [](qvDVector a) { dvcplxoper(a, "!-", 1, 2); }, "dvcplxminus"},
        {[](qvDVector a) { dvcplxtimes(a, 1, 2); }, [](qvDVector a) { dvcplxoper(a, "*", 1, 2); }, "dvcplxtimes"},
        {[](qvDVector a) { dvcplxdivide(a, 1, 2, 1); }, [](qvDVector a) { dvcplxoper(a, "!/", 1, 2); }, "dvcplxdivide"},
        {[](qvDVector a) { dvcplxpower(a, 1, 2, 0); }, [](qvDVector a) { dvcplxoper(a, "^", 1, 2); }, "dvcplxpower"},
        {[](qvDVector a) { dvscevalle(a, 0.25); }, [](qvDVector a) { dvsceval(a, "<=", 0.25); }, "dvscevalle"},
        {[](qvDVector a) { dvscevallt(a, 0.25); }, [](qvDVector a) { dvsceval(a, "<", 0.25); }, "dvscevallt"},
        {[](qvDVector a) { dvscevalge(a, 0.25); }, [](qvDVector a) { dvsceval(a, ">=", 0.25); }, "dvscevalge"},
        {[](qvDVector a) { dvscevalgt(a, 0.25); }, [](qvDVector a) { dvsceval(a, ">", 0.25); }, "dvscevalgt"},
        {[](qvDVector a) { dvscevaleq(a, 0.25); }, [](qvDVector a) { dvsceval(a, "==", 0.25); }, "dvscevaleq"},
        {[](qvDVector a) { dvscevalne(a, 0.25); }, [](qvDVector a) { dvsceval(a, "!=", 0.25); }, "dvscevalne"},
    };
    for (const Pair &pair : pairs) {
        // The operations overwrite their target, so each route starts from its own copy of x.
        Owned<double> a(makeFrom<double>(x));
        Owned<double> b(makeFrom<double>(x));
        pair.function(a);
        pair.dispatched(b);
        // The comparison is exact, with no tolerance. A row that yields NaN would fail even if
        // both routes agree, because NaN never equals itself.
        EXPECT_EQ(realOf<double>(a), realOf<double>(b)) << pair.name;
        EXPECT_EQ(imagOf<double>(a), imagOf<double>(b)) << pair.name;
    }
}

TEST(OperatorEmptyVector, ScalarRampAndComplexFormsReturnQuietly)
{
    Owned<double> x(Api<double>::valloc(0));
    Owned<long> l(Api<long>::valloc(0));
    // Must exist before the calls: its constructor clears the collected text and installs the
    // collecting print function.
    Diagnostics diagnostics;
    dvscoper(x, "?", 1);
    dvscoper(x, nullptr, 1);
    dvlinoper(x, nullptr, 1, 1);
    dvcplxoper(x, nullptr, 1, 1);
    lvscoper(l, "?", 1);
    lvcplxoper(l, "?", 1, 1);
    EXPECT_EQ(x->length, 0);
    // Even the complex form leaves an empty real vector without an imaginary part.
    EXPECT_EQ(x->imag, nullptr);
    EXPECT_EQ(diagnostics.printed(), "");
}

// The step is added to the running value, element after element.
TEST(OperatorRamp, AccumulatesTheStep)
{
    Owned<double> x(makeFrom<double>({std::vector<double>(11, 0.0)}));
    dvlinoper(x, "+", 0, 0.1);
    // Ten rounded additions of 0.1 end just below 1, while 10 * 0.1 rounds to exactly 1. An
    // implementation that computed start + k * step would fail here.
    EXPECT_EQ(x->data[10], 0.9999999999999999);
    EXPECT_NE(x->data[10], 10 * 0.1);

    Owned<float> f(makeFrom<float>({std::vector<double>(11, 0.0)}));
    fvlinoper(f, "+", 0, 0.1f);
    // The expected value comes from the same additions in float, since a running sum kept in
    // double would round differently.
    float running = 0;
    for (int k = 0; k < 10; k++) running += 0.1f;
    EXPECT_EQ(f->data[10], running);
}

TEST(OperatorAliasing, VectorCombinedWithItself)
{
    Owned<double> x(makeFrom<double>({{1, 3}, {2, -1}}));
    // (1+2i) squared is 1-4 + 4i = -3+4i, and (3-i) squared is 8-6i. If the new real part were
    // stored before the imaginary one is computed, the first element would get -3*2 + 2*-3 = -12
    // instead of 4.
    dvoper(x, "*", x);
    expectParts<double>(x, {{-3, 8}, {4, -6}}, "x * x");
    // The result is all zeros but stays complex; expectParts fails if the imaginary part is gone.
    dvoper(x, "-", x);
    expectParts<double>(x, {{0, 0}, {0, 0}}, "x - x");

    Owned<long> l(makeFrom<long>({{7, -7}}));
    lvoper(l, "/", l);
    expectParts<long>(l, {{1, 1}}, "l / l");
}

TEST(OperatorMorph, NullVectors)
{
    dvmorph(nullptr, nullptr, 0.5);
    Owned<double> y(makeFrom<double>({{1, 2}}));
    // With a null target the operand must come through unchanged.
    dvmorph(nullptr, y, 0.5);
    EXPECT_EQ(realOf<double>(y), (std::vector<double>{1, 2}));
}

TEST(OperatorIndexMask, ListedIndicesInsideTheVector)
{
    // For a length of 4 only 0 and 2 are inside. The indices 7 and -1 are skipped, and the call
    // still returns QV_TRUE.
    Owned<long> list(makeVector<long>({0, 2, 7, -1}));
    Owned<double> x(makeFrom<double>({{5, 5, 5, 5}, {9, 9, 9, 9}}));
    EXPECT_EQ(dvidxmask(x, list), QV_TRUE);
    // The real part becomes 1 at listed indices and 0 elsewhere, whatever it held before; the
    // imaginary part keeps its nines.
    expectParts<double>(x, {{1, 0, 1, 0}, {9, 9, 9, 9}}, "dvidxmask");
    // The index list is a long vector whatever the target's type. Here 2 is the last valid index.
    Owned<short> s(makeFrom<short>({{5, 5, 5}}));
    EXPECT_EQ(svidxmask(s, list), QV_TRUE);
    expectParts<short>(s, {{1, 0, 1}}, "svidxmask");
}

} // namespace
