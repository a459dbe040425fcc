// The expression evaluator: precedence and grouping, numbers and vectors
// mixed, lengths, and the failures it reports.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/vector/operator_test_util.h"

namespace {

// Fixture with four operands of length 3 and a result vector x. x starts as 9, 9, 9, so a result
// of zeros shows that an evaluation cleared it rather than left it alone.
class Evaluator : public testing::Test {
protected:
    Owned<double> x{makeFrom<double>({{9, 9, 9}})};
    Owned<double> a{makeFrom<double>({{1, 2, 3}})};
    Owned<double> b{makeFrom<double>({{4, 5, 6}})};
    Owned<double> c{makeFrom<double>({{7, 8, 9}})};
    Owned<double> d{makeFrom<double>({{2, 2, 2}})};

    std::vector<double> result() const { return realOf<double>(x); }

    // Element by element from a, b, c, d.
    template <class F>
    std::vector<double> expected(F f) const
    {
        std::vector<double> values;
        // The bound 3 is the fixed length of the operands. f gets one element from each of the
        // four vectors, so a lambda leaves the unneeded parameters unnamed.
        for (long k = 0; k < 3; k++) values.push_back(f(a->data[k], b->data[k], c->data[k], d->data[k]));
        return values;
    }

    // Evaluation may write only to x. Intermediate results computed inside an operand would show
    // up here.
    void expectOperandsUnchanged() const
    {
        EXPECT_EQ(realOf<double>(a), (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(realOf<double>(b), (std::vector<double>{4, 5, 6}));
        EXPECT_EQ(realOf<double>(c), (std::vector<double>{7, 8, 9}));
        EXPECT_EQ(realOf<double>(d), (std::vector<double>{2, 2, 2}));
    }
};

TEST_F(Evaluator, OrdinaryPrecedence)
{
    ASSERT_TRUE(dvevalf(x, "%v + %v * %v", a.x, b.x, c.x));
    EXPECT_EQ(result(), expected([](double a, double b, double c, double) { return a + b * c; }));
    // Minus and plus group from the left: the first element is (1 - 28) + 2 = -25, whereas 1 - (28
    // + 2) would be -29.
    ASSERT_TRUE(dvevalf(x, "%v - %v * %v + %v", a.x, b.x, c.x, d.x));
    EXPECT_EQ(result(), expected([](double a, double b, double c, double d) { return (a - b * c) + d; }));
    ASSERT_TRUE(dvevalf(x, "%v * %v + %v - %v", a.x, b.x, c.x, d.x));
    EXPECT_EQ(result(), expected([](double a, double b, double c, double d) { return (a * b + c) - d; }));
    // The second element tells the groupings apart: (8 / 2) / 2 is 2, but 8 / (2 / 2) would be 8.
    ASSERT_TRUE(dvevalf(x, "%v / %v / %v", c.x, d.x, a.x));
    EXPECT_EQ(result(), expected([](double a, double, double c, double d) { return c / d / a; }));
    // Powers group from the left too, unlike in usual mathematical notation: the second element is
    // (2 ^ 2) ^ 3 = 64, not 2 ^ 8 = 256.
    ASSERT_TRUE(dvevalf(x, "%v ^ %d ^ %d", a.x, 2, 3));
    EXPECT_EQ(result(), expected([](double a, double, double, double) { return std::pow(a * a, 3); }));
    ASSERT_TRUE(dvevalf(x, "%v - %v ^ %d * %v", c.x, a.x, 2, d.x));
    EXPECT_EQ(result(), expected([](double a, double, double c, double d) { return c - a * a * d; }));
    expectOperandsUnchanged();
}

TEST_F(Evaluator, GroupingAndIntermediates)
{
    // Arguments are read as the format says, so %lf needs a double: 2.0 and not 2.
    ASSERT_TRUE(dvevalf(x, "(%v + %v) * %lf", a.x, b.x, 2.0));
    EXPECT_EQ(result(), expected([](double a, double b, double, double) { return 2 * (a + b); }));
    // The second product is computed in an intermediate vector.
    ASSERT_TRUE(dvevalf(x, "%v * %v - %v * %v", a.x, b.x, c.x, d.x));
    EXPECT_EQ(result(), expected([](double a, double b, double c, double d) { return a * b - c * d; }));
    ASSERT_TRUE(dvevalf(x, "%v / (%v + %v) - (%v - %v) * %v", c.x, a.x, d.x, b.x, a.x, d.x));
    EXPECT_EQ(result(), expected([](double a, double b, double c, double d) { return c / (a + d) - (b - a) * d; }));
    // The tab and the backslash (one character once the C++ literal is read) are skipped like
    // blanks.
    ASSERT_TRUE(dvevalf(x, "%v\t+\\%v", a.x, b.x));
    EXPECT_EQ(result(), expected([](double a, double b, double, double) { return a + b; }));
    ASSERT_TRUE(dvevalf(x, "((%v))", c.x));
    EXPECT_EQ(result(), realOf<double>(c));
    expectOperandsUnchanged();
}

TEST_F(Evaluator, NumbersAndVectors)
{
    ASSERT_TRUE(dvevalf(x, "%d - %v", 10, a.x));
    EXPECT_EQ(result(), (std::vector<double>{9, 8, 7}));
    // %ld needs a long, hence 3L, while 0.5 is passed as a double for %f. The first element is 3 *
    // 1 + 0.5 = 3.5.
    ASSERT_TRUE(dvevalf(x, "%ld * %v + %f", 3L, a.x, 0.5));
    EXPECT_EQ(result(), (std::vector<double>{3.5, 6.5, 9.5}));
    ASSERT_TRUE(dvevalf(x, "%d / (%v * %d)", 12, a.x, 2));
    EXPECT_EQ(result(), (std::vector<double>{6, 3, 2}));
    // Without a vector in the expression, the one number fills x over its whole length.
    ASSERT_TRUE(dvevalf(x, "%d + %f", 2, 0.5));
    EXPECT_EQ(result(), (std::vector<double>{2.5, 2.5, 2.5}));
    Diagnostics diagnostics;
    // Two numbers divide by plain floating-point rules, so a zero divisor gives infinity and no
    // warning, unlike the vector division in the next test.
    ASSERT_TRUE(dvevalf(x, "%f / %d", 1.0, 0));
    EXPECT_EQ(result(), std::vector<double>(3, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(diagnostics.printed(), "");
    expectOperandsUnchanged();
}

TEST_F(Evaluator, DivisionByZeroWarnsAsTheOperatorDoes)
{
    Owned<double> zero(makeFrom<double>({{1, 0, 2}}));
    Diagnostics diagnostics;
    // Only the middle element has a zero divisor. It becomes the finite value 2e10 and causes one
    // warning, while its neighbours divide normally: 1 / 1 and 3 / 2.
    ASSERT_TRUE(dvevalf(x, "%v / %v", a.x, zero.x));
    EXPECT_EQ(result(), (std::vector<double>{1, 2e10, 1.5}));
    EXPECT_EQ(diagnostics.printed(), "warning: dvoper: divide by zero\n");
}

TEST_F(Evaluator, LengthsAndTheResultVector)
{
    Owned<double> longer(makeFrom<double>({{5, 5, 5, 5}}));
    Owned<double> two(makeFrom<double>({{1, 2}}));
    // x keeps its own length of 4; the elements that the shorter operand doesn't reach become 0.
    ASSERT_TRUE(dvevalf(longer, "%v", two.x));
    EXPECT_EQ(realOf<double>(longer), (std::vector<double>{1, 2, 0, 0}));
    // Then each operation has its own rule for elements without a partner.
    ASSERT_TRUE(dvevalf(longer, "%v + %v", two.x, a.x));
    EXPECT_EQ(realOf<double>(longer), (std::vector<double>{2, 4, 3, 0}));
    // Multiplication clears such an element instead, so the 3 in a, which has no partner, becomes
    // 0.
    ASSERT_TRUE(dvevalf(longer, "%v * %v", a.x, two.x));
    EXPECT_EQ(realOf<double>(longer), (std::vector<double>{1, 4, 0, 0}));
    // x as an operand reads as zeros: it is cleared first.
    ASSERT_TRUE(dvevalf(x, "%v + %v", x.x, a.x));
    EXPECT_EQ(result(), realOf<double>(a));
    // A complex x keeps its imaginary part through a number-only expression.
    Owned<double> complex(makeFrom<double>({{1, 1}, {3, 4}}));
    ASSERT_TRUE(dvevalf(complex, "%d * %d", 2, 3));
    expectParts<double>(complex, {{6, 6}, {3, 4}}, "complex x");
}

// One format that must be refused, with the exact text it prints. An empty text means that it
// fails silently.
struct FailureCase {
    const char *format;
    const char *printed;
};

TEST_F(Evaluator, Failures)
{
    // Digits in a format are no numbers: "%v + 2" stops at the token 2, which leaves the plus
    // without its right operand. Numbers come in only through the arguments.
    const std::vector<FailureCase> cases = {
        {"", ""},
        {"()", ""},
        {"%v +", ""},
        {"* %v", ""},
        {"%v)", "warning: dvevalf: wrong parenthesis\n"},
        {"%x", "warning: dvevalf: unknown type: x\n"},
        {"%lx", "warning: dvevalf: unknown type: x\n"},
        {"%v + 2", "warning: dvevalf: unknown token: 2\n"},
        {"(%d", ""},
    };
    for (const FailureCase &c : cases) {
        // Declared inside the loop so that each case is compared with its own output.
        Diagnostics diagnostics;
        EXPECT_FALSE(dvevalf(x, c.format, a.x, a.x)) << c.format;
        EXPECT_EQ(diagnostics.printed(), c.printed) << c.format;
        // A failed evaluation leaves x cleared, not holding the previous result.
        EXPECT_EQ(result(), (std::vector<double>{0, 0, 0})) << c.format;
    }
    // What was read before an unknown token is still evaluated.
    Diagnostics diagnostics;
    // This succeeds, unlike "%v + 2", because the part before the unknown token is already a
    // complete expression. The second argument is never used.
    EXPECT_TRUE(dvevalf(x, "%v = %v", a.x, b.x));
    EXPECT_EQ(result(), realOf<double>(a));
    EXPECT_EQ(diagnostics.printed(), "warning: dvevalf: unknown token: =\n");

    // An empty stack, with both ends null, must be reported as a failure.
    qvDVEvalStack *first = nullptr;
    qvDVEvalStack *last = nullptr;
    EXPECT_FALSE(qvDVEvalStackCalc(&first, &last, x));
}

TEST_F(Evaluator, OpenParenthesisBetweenNumbersFails)
{
    // With numbers on both sides the open parenthesis makes the call return false; between
    // vectors, as in the next test, it ends the process.
    EXPECT_FALSE(dvevalf(x, "%d + (%d", 1, 2));
}

TEST(EvaluatorDeathTest, OpenParenthesisBetweenVectorsIsAnUnknownOperator)
{
    // The statement runs in a child process, since the library exits with code 1 here. The anchors
    // in the pattern demand that the message is the whole output, and the parenthesis is escaped
    // because it is special in a regular expression.
    EXPECT_EXIT(
        {
            static qvDVector v = xdvalloc(2);
            dvevalf(v, "%v + (%v", v, v);
        },
        testing::ExitedWithCode(1), "^dvoper: unknouwn operation: \\(\n$");
}

} // namespace
