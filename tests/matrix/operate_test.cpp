/*
 * Checks dmscoper, which applies an operator named by a string between each matrix element and one
 * scalar and changes the matrix in place, and xdmscoper, which leaves its operand alone and
 * returns a new matrix. A table covers the ordinary cases, and separate tests take zero elements,
 * a NaN scalar and unknown operators. Warnings are part of the contract, so standard error is
 * captured and compared as well as the values. Unknown operators end the process and are therefore
 * run as death tests.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/qvDebug.h"
#include "tests/matrix/matrix_test_util.h"

TEST(MatrixScalarOperator, RealAndComplexCases)
{
    // Needed for the last table row: 2^i = e^(i ln 2) = cos(ln 2) + i sin(ln 2).
    const double ln2 = std::log(2.0);
    // A leading "!" puts the scalar on the left: "!-" with x = 1 turns 1+3i into 1 - (1+3i) = -3i.
    // An empty wantIm leaves the imaginary part unchecked. Dividing by the scalar 0 scales by
    // 1e10, so 2 becomes 2e10 and a zero element stays 0.
    struct Case {
        const char *op;
        double x;
        Rows re, im;      // the operand
        Rows wantRe, wantIm;
    } cases[] = {
        {"+", 1, {{1, -2}}, {}, {{2, -1}}, {}},
        {"+", 1, {{1, -2}}, {{3, 4}}, {{2, -1}}, {{3, 4}}},
        {"-", 1, {{1, -2}}, {{3, 4}}, {{0, -3}}, {{3, 4}}},
        {"!-", 1, {{1, -2}}, {{3, 4}}, {{0, 3}}, {{-3, -4}}},
        {"*x", 2, {{1, -2}}, {{3, 4}}, {{2, -4}}, {{6, 8}}},
        {"/", 2, {{1, -2}}, {{3, 4}}, {{0.5, -1}}, {{1.5, 2}}},
        {"/", 0, {{2, 0}}, {{0, -1}}, {{2e10, 0}}, {{0, -1e10}}},
        {"!/", 1, {{1, 4}}, {{1, 0}}, {{0.5, 0.25}}, {{-0.5, 0}}},
        {"!/", 2, {{4, -0.5}}, {}, {{0.5, -4}}, {}},
        {"!^", 2, {{3, -1}}, {}, {{8, 0.5}}, {}},
        {"^", 2, {{3, -1}}, {}, {{9, 1}}, {}},
        {"^", 2, {{1, 3}}, {{1, 0}}, {{0, 9}}, {{2, 0}}},
        {"!^", 2, {{0, 1}}, {{1, 0}}, {{std::cos(ln2), 2}}, {{std::sin(ln2), 0}}},
    };
    for (const auto &c : cases) {
        M a(makeMatrix(c.re, c.im));
        // Capturing standard error proves that the division by a zero scalar is silent too.
        std::string warnings = stderrOf([&] { dmscoper(a, c.op, c.x); });
        EXPECT_EQ(warnings, "") << c.op;
        for (size_t j = 0; j < c.wantRe[0].size(); j++) {
            EXPECT_NEAR(a->data[0][j], c.wantRe[0][j], 1e-12) << c.op << " " << c.x << " element " << j;
            if (!c.wantIm.empty()) {
                EXPECT_NEAR(a->imag[0][j], c.wantIm[0][j], 1e-12) << c.op << " element " << j;
            }
        }
    }
}

TEST(MatrixScalarOperator, DivisionByZeroElementsWarnsPerElement)
{
    // Only the first element is zero in both parts, so one warning is expected and that element
    // becomes 1e10. The third is i, which is not zero: 1/i = -i.
    M a(makeMatrix({{0, 2, 0}}, {{0, 0, 1}}));
    EXPECT_EQ(stderrOf([&] { dmscoper(a, "!/", 1); }), "warning: dmscoper: divide by zero\n");
    EXPECT_EQ(a->data[0][0], 1e10);
    EXPECT_EQ(a->imag[0][0], 0);
    EXPECT_EQ(a->data[0][1], 0.5);
    EXPECT_EQ(a->data[0][2], 0);
    EXPECT_EQ(a->imag[0][2], -1);

    // With a zero scalar on the left the zero element gives 0, not 1e10, but the warning still
    // comes.
    M z(makeMatrix({{0}}));
    EXPECT_EQ(stderrOf([&] { dmscoper(z, "!/", 0); }), "warning: dmscoper: divide by zero\n");
    EXPECT_EQ(z->data[0][0], 0);
}

TEST(MatrixScalarOperator, NanScalarDividesAsNonZero)
{
    // NaN must not be taken for zero, which would give the finite 2e10.
    M a(makeMatrix({{2}}));
    dmscoper(a, "/", std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(a->data[0][0]));
}

TEST(MatrixScalarOperator, AllocatingFormLeavesTheOperand)
{
    M a(makeMatrix({{1, 2}}));
    M b(xdmscoper(a, "*", 3));
    EXPECT_EQ(realRows(b), (Rows{{3, 6}}));
    EXPECT_EQ(realRows(a), (Rows{{1, 2}}));
    EXPECT_EQ(xdmscoper(nullptr, "*", 3), nullptr);
}

TEST(MatrixScalarOperatorDeathTest, UnknownOperatorEndsTheProcess)
{
    M a(makeMatrix({{1}}));
    EXPECT_EXIT(dmscoper(a, "%", 1), testing::ExitedWithCode(1), "dmscoper: unknouwn operation: %");
    // A bare "!" has no operator after the prefix and counts as unknown, as does a null operator.
    EXPECT_EXIT(dmscoper(a, "!", 1), testing::ExitedWithCode(1), "dmscoper: unknouwn operation: !");
    EXPECT_EXIT(dmscoper(a, nullptr, 1), testing::ExitedWithCode(1), "dmscoper: unknouwn operation: ");
}

TEST(MatrixScalarOperatorDeathTest, UnknownOperatorIsReportedWithoutTheLibraryStreams)
{
    M a(makeMatrix({{1}}));
    // The statement runs in a child process, so resetting the streams does not reach the other
    // tests. The anchors demand that the message is all that is written.
    EXPECT_EXIT(
        {
            qvSetStdFiles(nullptr, nullptr, nullptr);
            dmscoper(a, "%", 1);
        },
        testing::ExitedWithCode(1), "^dmscoper: unknouwn operation: %\n$");
}
