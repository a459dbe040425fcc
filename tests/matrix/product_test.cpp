/*
 * Checks matrix and vector products, reflection matrices, norms and searches for extreme elements.
 * Random products are compared with plain sums in complex arithmetic, while small cases use
 * results worked out by hand. Functions that return a new matrix or vector answer null when sizes
 * do not fit, and those that fill a destination answer QV_FALSE. Several destinations start with a
 * filler value, so that a test can tell which elements were written and which were kept.
 */
#include <complex>
#include <random>

#include <gtest/gtest.h>

#include "tests/matrix/matrix_test_util.h"

namespace {

using Complex = std::complex<double>;

// The caller owns the result. The generator is passed by reference so that successive matrices
// differ, while the fixed seeds in the tests make a failure repeatable.
qvDMatrix randomMatrix(long rows, long cols, bool complex, std::mt19937 &random)
{
    std::uniform_real_distribution<double> value(-1, 1);
    qvDMatrix a = complex ? xdmrialloc(rows, cols) : xdmalloc(rows, cols);
    for (long i = 0; i < rows; i++) {
        for (long j = 0; j < cols; j++) {
            a->data[i][j] = value(random);
            if (complex) a->imag[i][j] = value(random);
        }
    }
    return a;
}

// A missing imaginary part reads as 0, so the same comparison code serves real and complex
// matrices.
Complex at(const qvDMatrix a, long i, long j)
{
    return {a->data[i][j], a->imag != nullptr ? a->imag[i][j] : 0.0};
}

Complex at(const qvDVector v, long i)
{
    return {v->data[i], v->imag != nullptr ? v->imag[i] : 0.0};
}

// Textbook products in complex arithmetic, to compare against.
Complex naiveProduct(const qvDMatrix a, const qvDMatrix b, long k, long j)
{
    // Needs b to have at least a->col rows, since i runs over the columns of a. With no columns
    // the sum stays 0.
    Complex sum = 0;
    for (long i = 0; i < a->col; i++) sum += at(a, k, i) * at(b, i, j);
    return sum;
}

} // namespace

TEST(MatrixProduct, MatchesTheNaiveProductForEveryMixOfParts)
{
    std::mt19937 random(7);
    struct Shape {
        // An r by n matrix times an n by c one. The shapes include a single element and an inner
        // dimension of 1.
        long r, n, c;
    } shapes[] = {{1, 1, 1}, {3, 5, 2}, {7, 1, 9}, {16, 33, 8}};
    for (const auto &s : shapes) {
        // The two low bits choose which operands are complex: 0 is neither, 1 is a only, 2 is b
        // only, 3 is both.
        for (int parts = 0; parts < 4; parts++) {
            const bool ac = parts & 1, bc = parts & 2;
            M a(randomMatrix(s.r, s.n, ac, random));
            M b(randomMatrix(s.n, s.c, bc, random));
            M d(xdmtimes(a, b));
            ASSERT_EQ(d->row, s.r);
            ASSERT_EQ(d->col, s.c);
            // The product has an imaginary part exactly when at least one operand has one.
            ASSERT_EQ(d->imag != nullptr, ac || bc);
            // The destination starts without an imaginary part, so dmtimes has to add one when an
            // operand is complex.
            M e(xdmalloc(s.r, s.c));
            ASSERT_EQ(dmtimes(e, a, b), QV_TRUE);
            for (long k = 0; k < s.r; k++) {
                for (long j = 0; j < s.c; j++) {
                    const Complex want = naiveProduct(a, b, k, j);
                    EXPECT_NEAR(at(d, k, j).real(), want.real(), 1e-12);
                    EXPECT_NEAR(at(d, k, j).imag(), want.imag(), 1e-12);
                    // Exact equality, without a tolerance: both forms must arrive at the very same
                    // numbers.
                    EXPECT_EQ(at(e, k, j), at(d, k, j));
                }
            }
        }
    }
}

TEST(MatrixProduct, SizesMustFit)
{
    // The inner dimensions are 3 and 2, so there is no product.
    M a(xdmnums(2, 3, 1));
    M b(xdmnums(2, 3, 1));
    EXPECT_EQ(xdmtimes(a, b), nullptr);
    EXPECT_EQ(xdmtimes(a, nullptr), nullptr);
    M c(xdmnums(3, 1, 1));
    M d(xdmtimes(a, c));
    EXPECT_EQ(realRows(d), (Rows{{3}, {3}}));

    // The product is 2 by 1, so a 2 by 2 destination is refused, and the 7s show that a refusal
    // writes nothing.
    M wrong(xdmnums(2, 2, 7));
    EXPECT_EQ(dmtimes(wrong, a, c), QV_FALSE);
    EXPECT_EQ(realRows(wrong), (Rows{{7, 7}, {7, 7}}));
    // The destination must not be an operand.
    M s(xdmnums(2, 2, 1));
    // All three are 2 by 2, so the sizes fit and only the shared storage can cause the refusal.
    EXPECT_EQ(dmtimes(s, s, s), QV_FALSE);
}

TEST(MatrixProduct, EmptyInnerDimensionGivesZeros)
{
    // Each element is a sum of no terms, which is 0, and the result is still 2 by 3.
    M a(xdmalloc(2, 0));
    M b(xdmalloc(0, 3));
    M d(xdmtimes(a, b));
    EXPECT_EQ(realRows(d), (Rows{{0, 0, 0}, {0, 0, 0}}));
    // The 5s must be overwritten even though there is nothing to add up.
    M e(xdmnums(2, 3, 5));
    EXPECT_EQ(dmtimes(e, a, b), QV_TRUE);
    EXPECT_EQ(realRows(e), (Rows{{0, 0, 0}, {0, 0, 0}}));
}

TEST(MatrixProduct, RealTimesComplexSplitsByPart)
{
    // The real part of b is the identity, so the real part of the product is a itself. The
    // imaginary part is a times the imaginary part of b, for example 1*5 + 2*7 = 19.
    M a(makeMatrix({{1, 2}, {3, 4}}));
    M b(makeMatrix({{1, 0}, {0, 1}}, {{5, 6}, {7, 8}}));
    M d(xdmtimes(a, b));
    EXPECT_EQ(realRows(d), realRows(a));
    EXPECT_EQ(imagRows(d), (Rows{{19, 22}, {43, 50}}));
}

TEST(MatrixProduct, OuterProduct)
{
    V u(makeVector({1, 2}));
    V v(makeVector({3, 4}));
    M d(xdmvvtimes(u, v));
    EXPECT_EQ(realRows(d), (Rows{{3, 4}, {6, 8}}));
    // Vectors of different lengths are refused, even though a 2 by 4 result would fit into the 4
    // by 4 destination.
    V w(makeVector({1, 2, 3, 4}));
    M big(xdmnums(4, 4, 9));
    EXPECT_EQ(dmvvtimes(big, u, w), QV_FALSE);
    EXPECT_EQ(xdmvvtimes(u, w), nullptr);

    // A real destination that gets an imaginary part keeps zeros outside the block.
    V z(makeVector({1, 0}, {0, 1}));
    EXPECT_EQ(dmvvtimes(big, z, v), QV_TRUE);
    EXPECT_EQ(realRows(big), (Rows{{3, 4, 9, 9}, {0, 0, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}}));
    EXPECT_EQ(imagRows(big), (Rows{{0, 0, 0, 0}, {3, 4, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
    // A destination with fewer rows than the block is refused.
    M small(xdmalloc(1, 2));
    EXPECT_EQ(dmvvtimes(small, u, v), QV_FALSE);
}

TEST(MatrixProduct, MatrixTimesVectorBothWays)
{
    M a(makeMatrix({{1, 2, 3}, {4, 5, 6}}));
    // Vectors of ones turn the products into row sums, 6 and 15, and column sums, 5, 7 and 9.
    V ones3(makeVector({1, 1, 1}));
    V ones2(makeVector({1, 1}));
    V y(xdvmvtimes(a, ones3));
    EXPECT_EQ(realOf(y), (Values{6, 15}));
    V z(xdvvmtimes(ones2, a));
    EXPECT_EQ(realOf(z), (Values{5, 7, 9}));

    // A short x uses only as many columns; a long y keeps its tail.
    V x(makeVector({1, 10}));
    V longY(makeVector({0, 0, 7}));
    EXPECT_EQ(dvmvtimes(longY, a, x), QV_TRUE);
    EXPECT_EQ(realOf(longY), (Values{21, 54, 7}));
    EXPECT_EQ(dvmvtimes(nullptr, a, x), QV_FALSE);

    // Complex operands: compare with the naive sums.
    std::mt19937 random(3);
    M c(randomMatrix(4, 5, true, random));
    V cx(makeVector({1, -2, 0.5, 3, 1}, {0.5, 1, -1, 0, 2}));
    V cy(xdvmvtimes(c, cx));
    for (long j = 0; j < 4; j++) {
        Complex want = 0;
        for (long i = 0; i < 5; i++) want += at(c, j, i) * at(cx, i);
        EXPECT_NEAR(at(cy, j).real(), want.real(), 1e-12);
        EXPECT_NEAR(at(cy, j).imag(), want.imag(), 1e-12);
    }
    V cv(makeVector({1, 2, 3, 4}, {-1, 0, 1, 2}));
    V ct(makeVector({0, 0, 0, 0, 0}));
    EXPECT_EQ(dvvmtimes(ct, cv, c), QV_TRUE);
    // Must come before the loop, because at() would read a missing imaginary part as zeros.
    ASSERT_NE(ct->imag, nullptr);
    for (long i = 0; i < 5; i++) {
        Complex want = 0;
        // The vector enters as it is, not conjugated.
        for (long j = 0; j < 4; j++) want += at(c, j, i) * at(cv, j);
        EXPECT_NEAR(at(ct, i).real(), want.real(), 1e-12);
        EXPECT_NEAR(at(ct, i).imag(), want.imag(), 1e-12);
    }
}

TEST(MatrixHouse, ReflectionMatrices)
{
    // For a unit vector v the result is I - 2 v v^H, so (1, 0) flips the sign of the first axis
    // only.
    V e(makeVector({1, 0}));
    M h(xdmhouse(e));
    EXPECT_EQ(realRows(h), (Rows{{-1, 0}, {0, 1}}));
    EXPECT_EQ(h->imag, nullptr);

    // A complex unit vector gives a unitary matrix: H H^H = I.
    const double s = 0.5;
    // The squared moduli are 0.5 each, so the vector has length 1, which the unitary result
    // depends on.
    V v(makeVector({s, s}, {s, -s}));
    M hc(xdmhouse(v));
    M hh(xdmconjtranspose(hc));
    M product(xdmtimes(hc, hh));
    for (long i = 0; i < 2; i++) {
        for (long j = 0; j < 2; j++) {
            EXPECT_NEAR(product->data[i][j], i == j ? 1 : 0, 1e-15);
            EXPECT_NEAR(product->imag[i][j], 0, 1e-15);
        }
    }
    // Only the top-left block of a larger matrix changes.
    M big(xdmnums(3, 3, 4));
    EXPECT_EQ(dmhouse(big, e), QV_TRUE);
    EXPECT_EQ(realRows(big), (Rows{{-1, 0, 4}, {0, 1, 4}, {4, 4, 4}}));
    M small(xdmnums(1, 1, 0));
    EXPECT_EQ(dmhouse(small, e), QV_FALSE);
}

TEST(MatrixNorm, ElementNorms)
{
    M row(makeMatrix({{3, 4}}));
    EXPECT_DOUBLE_EQ(dmfrobnorm(row), 5);
    // The infinity norm is the largest row sum of moduli, 3 + 4 = 7, and the one norm the largest
    // column sum, 2 + 4 = 6.
    M a(makeMatrix({{1, -2}, {3, 4}}));
    EXPECT_DOUBLE_EQ(dminfnorm(a), 7);
    EXPECT_DOUBLE_EQ(dmonenorm(a), 6);
    // Complex elements count by modulus: |3+4i| = 5 and |i| = 1, so the squares add up to 25 + 1 +
    // 1 = 27 and the first row to 6.
    M c(makeMatrix({{3, 0}, {0, 1}}, {{4, 1}, {0, 0}}));
    EXPECT_DOUBLE_EQ(dmfrobnorm(c), std::sqrt(27.0));
    EXPECT_DOUBLE_EQ(dminfnorm(c), 6);
    EXPECT_DOUBLE_EQ(dmonenorm(c), 5);
    M empty(xdmalloc(0, 3));
    EXPECT_EQ(dmfrobnorm(empty), 0);
    EXPECT_EQ(dminfnorm(empty), 0);
    EXPECT_EQ(dmonenorm(empty), 0);
}

TEST(MatrixSearch, ExtremaKeepTheFirstInColumnOrder)
{
    // Ties go to the element met first when going down the columns from left to right. In {{1, 7},
    // {7, 0}} the 7 at row 1, column 0 therefore wins over the one at row 0, column 1.
    struct Case {
        Rows a;
        double max;
        long maxRow, maxCol;
        double min;
        long minRow, minCol;
    } cases[] = {
        {{{5, 1}, {5, 9}}, 9, 1, 1, 1, 0, 1},
        {{{5, 1}, {5, 2}}, 5, 0, 0, 1, 0, 1},
        {{{1, 7}, {7, 0}}, 7, 1, 0, 0, 1, 1},
        {{{2, 0, 2}, {0, 2, 0}}, 2, 0, 0, 0, 1, 0},
    };
    for (const auto &c : cases) {
        M a(makeMatrix(c.a));
        long row = -1, col = -1;
        EXPECT_EQ(dmmax(a, &row, &col), c.max);
        EXPECT_EQ(row, c.maxRow);
        EXPECT_EQ(col, c.maxCol);
        EXPECT_EQ(dmmin(a, &row, &col), c.min);
        EXPECT_EQ(row, c.minRow);
        EXPECT_EQ(col, c.minCol);
        EXPECT_EQ(dmmax(a, nullptr, nullptr), c.max);
    }
    // Without elements the answer is 0, and the index is still set, replacing the -1.
    M empty(xdmalloc(0, 0));
    long row = -1;
    EXPECT_EQ(dmmin(empty, &row, nullptr), 0);
    EXPECT_EQ(row, 0);
}

TEST(MatrixSearch, LineIndicesKeepTheLowestIndex)
{
    // Column 0 holds 2, 3, 3, so its maximum is reported at row 1, the lower of the two tied rows.
    M a(makeMatrix({{2, 2, 1}, {3, 0, 1}, {3, 5, 0}}));
    auto values = [](qvLVector v) { return std::vector<long>(v->data, v->data + v->length); };
    L colMax(xdmcolmaxindex(a)), colMin(xdmcolminindex(a)), rowMax(xdmrowmaxindex(a)), rowMin(xdmrowminindex(a));
    EXPECT_EQ(values(colMax), (std::vector<long>{1, 2, 0}));
    EXPECT_EQ(values(colMin), (std::vector<long>{0, 1, 2}));
    EXPECT_EQ(values(rowMax), (std::vector<long>{0, 0, 1}));
    EXPECT_EQ(values(rowMin), (std::vector<long>{2, 1, 2}));
    M one(makeMatrix({{2, 2, 1}}));
    L single(xdmrowmaxindex(one));
    EXPECT_EQ(values(single), (std::vector<long>{0}));
    // There is still one entry for each column, set to 0, so an index of 0 does not prove that a
    // row exists.
    M noRows(xdmalloc(0, 2));
    L zeros(xdmcolmaxindex(noRows));
    EXPECT_EQ(values(zeros), (std::vector<long>{0, 0}));
}
