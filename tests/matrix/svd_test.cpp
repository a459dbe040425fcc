/*
 * Checks the singular value decomposition, the bidiagonal form it can start from, and the norms
 * and condition numbers. Inputs are random, low-rank, ill-conditioned or small enough to work out
 * by hand. expectDecomposition multiplies the factors back together and compares the diagonal with
 * reference singular values, so it does not depend on the signs or phases chosen for U and V.
 * Condition numbers in the 1-norm are compared with an inverse computed through LAPACK.
 */
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "tests/matrix/linalg_test_util.h"

namespace {

using namespace linalg;

// Expected for singular input by both condition functions, and by dmcondp also for a non-square or
// null matrix.
constexpr double kSingular = 4503599627370496.0;

struct Shape {
    long rows, cols;
};

// U S V^H = A with unitary U and V and a non-negative, non-increasing real
// diagonal S that matches the reference singular values.
void expectDecomposition(const qvDMatrix a, double tolerance)
{
    qvDMatrix uf = nullptr, vf = nullptr;
    M s(xdmsvd(a, 0, 0, &uf, &vf));
    M u(uf), v(vf);
    // A fatal assertion leaves only this function, so the calling test goes on with its next
    // matrix.
    ASSERT_NE(s.p, nullptr);
    const bool complex = a->imag != nullptr;
    EXPECT_EQ(u->imag != nullptr, complex);
    EXPECT_EQ(v->imag != nullptr, complex);
    const CMatrix uc = toC(u), vc = toC(v), sc = toC(s);
    // U is square of order rows and V of order cols, even when the matrix is not square. A 7 x 2
    // input therefore needs a 7 x 7 U.
    EXPECT_LT(maxDiff(product(adjoint(uc), uc), identity(size_t(a->row))), tolerance);
    EXPECT_LT(maxDiff(product(adjoint(vc), vc), identity(size_t(a->col))), tolerance);
    // The error may grow with the largest element, but the scale never drops below 1, so small and
    // zero matrices are held to an absolute bound.
    EXPECT_LT(maxDiff(product(product(uc, sc), adjoint(vc)), toC(a)), tolerance * std::max(1.0, maxAbs(toC(a))));
    const std::vector<double> want = referenceSingularValues(a);
    for (long i = 0; i < s->row; i++) {
        for (long j = 0; j < s->col; j++) {
            // Off the diagonal the zeros must be exact; rounding residue from the sweeps is not
            // accepted.
            if (i != j) {
                EXPECT_EQ(sc[i][j], Complex(0)) << i << "," << j;
            }
        }
    }
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(sc[i][i].imag(), 0.0);
        EXPECT_GE(sc[i][i].real(), 0.0);
        if (i > 0) {
            EXPECT_LE(sc[i][i].real(), sc[i - 1][i - 1].real());
        }
        // The error is measured against the largest singular value, because tiny ones cannot be
        // expected to keep full relative accuracy.
        EXPECT_NEAR(sc[i][i].real(), want[i], tolerance * std::max(1.0, want[0])) << i;
    }
}

// The 1-norm condition number from the reference LU factorisation.
double referenceCondition1(const qvDMatrix a)
{
    const int n = int(a->row);
    std::vector<double> m = columnMajor(a);
    std::vector<int> ipiv(static_cast<size_t>(n));
    // dgetri needs at least n elements of work space; more lets it work in blocks.
    int info = 0, lwork = 64 * n;
    std::vector<double> work(static_cast<size_t>(lwork));
    // dgetrf replaces m by its LU factors and records the row swaps in ipiv. dgetri turns exactly
    // these into the inverse, so the order is fixed.
    dgetrf_(&n, &n, m.data(), &n, ipiv.data(), &info);
    dgetri_(&n, m.data(), &n, ipiv.data(), work.data(), &lwork, &info);
    EXPECT_EQ(info, 0);
    double inverseNorm = 0;
    // The 1-norm is the largest column sum. For {{2, 1}, {1, 3}} it is 4, the inverse has 0.8, and
    // the condition number is 3.2.
    for (int j = 0; j < n; j++) {
        double sum = 0;
        for (int i = 0; i < n; i++) sum += std::fabs(m[size_t(j * n + i)]);
        inverseNorm = std::max(inverseNorm, sum);
    }
    return dmonenorm(a) * inverseNorm;
}

} // namespace

TEST(Svd, DecomposesEveryShape)
{
    std::mt19937 random(29);
    const Shape shapes[] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {3, 3}, {6, 4}, {4, 6}, {7, 2}, {2, 7}, {3, 8}, {9, 9}};
    for (bool complex : {false, true}) {
        for (const Shape &s : shapes) {
            SCOPED_TRACE(testing::Message() << s.rows << " x " << s.cols << (complex ? " complex" : " real"));
            M a(randomMatrix(s.rows, s.cols, complex, random));
            // The tolerance grows with the size: 3 x 8 is allowed 1.1e-12.
            expectDecomposition(a, 1e-13 * double(s.rows + s.cols));
        }
    }
}

TEST(Svd, SingularIllConditionedAndClusteredMatrices)
{
    std::mt19937 random(31);
    for (bool complex : {false, true}) {
        SCOPED_TRACE(complex ? "complex" : "real");
        // Half of the singular values are zero up to rounding, yet U and V must still be completed
        // to full unitary matrices.
        M rank3(lowRank(6, 6, 3, complex, random));
        expectDecomposition(rank3, 1e-13);
        M rank1(lowRank(5, 3, 1, complex, random));
        expectDecomposition(rank1, 1e-13);
        M wideRank2(lowRank(3, 7, 2, complex, random));
        expectDecomposition(wideRank2, 1e-13);
    }
    M h(hilbert(10));
    expectDecomposition(h, 1e-13);

    // Nearly equal singular values: the sweeps must still converge.
    M close(makeMatrix({{1, 1e-8}, {0, 1}}));
    expectDecomposition(close, 1e-14);
    M nearIdentity(xdmeye(7, 7));
    M noise(randomMatrix(7, 7, false, random));
    for (long i = 0; i < 7; i++) {
        for (long j = 0; j < 7; j++) nearIdentity->data[i][j] += 1e-10 * noise->data[i][j];
    }
    expectDecomposition(nearIdentity, 1e-14);
    M q(xdmalloc(5, 5)), r(xdmalloc(5, 5));
    M a(randomMatrix(5, 5, false, random));
    ASSERT_TRUE(dmqr(a, q, r));
    expectDecomposition(q, 1e-14);  // all singular values 1
    M zero(xdmalloc(3, 4));
    // Counts of 0 fill the whole matrix, here with the value 0.
    dmnums(zero, 0, 0, 0);
    expectDecomposition(zero, 1e-15);
}

TEST(Svd, KnownSmallCases)
{
    M one(makeMatrix({{-3}}));
    M s1(xdmsvd(one, 0, 0, nullptr, nullptr));
    // A singular value is never negative, so the sign of -3 has to move into U or V.
    EXPECT_EQ(s1->data[0][0], 3.0);
    EXPECT_EQ(svdbidiag(one, 0, 0, QV_FALSE, nullptr, nullptr), 1);

    M diag(makeMatrix({{2, 0}, {0, 3}}));
    M b(xdmbidiag(diag, nullptr, nullptr));
    EXPECT_EQ(realRows(b), (Rows{{-2, 0}, {0, -3}}));
    EXPECT_EQ(svdbidiag(b, 0, 0, QV_FALSE, nullptr, nullptr), 1);
    M s(xdmsvd(diag, 0, 0, nullptr, nullptr));
    // The values are sorted, so 3 comes first although the input has 2 there.
    EXPECT_EQ(realRows(s), (Rows{{3, 0}, {0, 2}}));
    EXPECT_DOUBLE_EQ(dmcond(diag), 1.5);
    EXPECT_DOUBLE_EQ(dmtwonorm(diag), 3);
    EXPECT_DOUBLE_EQ(dmnorm(diag, 2), 3);
}

TEST(Svd, BidiagonalFormOfEveryShape)
{
    std::mt19937 random(37);
    const Shape shapes[] = {{1, 4}, {4, 1}, {3, 3}, {6, 3}, {3, 6}, {2, 8}};
    for (bool complex : {false, true}) {
        for (const Shape &s : shapes) {
            SCOPED_TRACE(testing::Message() << s.rows << " x " << s.cols << (complex ? " complex" : " real"));
            M a(randomMatrix(s.rows, s.cols, complex, random));
            qvDMatrix uf = nullptr, vf = nullptr;
            M b(xdmbidiag(a, &uf, &vf));
            M u(uf), v(vf);
            const CMatrix bc = toC(b);
            for (long i = 0; i < s.rows; i++) {
                for (long j = 0; j < s.cols; j++) {
                    // Only the diagonal and the one above it may hold values, for wide shapes too:
                    // in 3 x 6 the last row reaches column 3.
                    if (j != i && j != i + 1) {
                        EXPECT_EQ(bc[i][j], Complex(0)) << i << "," << j;
                    }
                }
            }
            EXPECT_LT(maxDiff(product(product(toC(u), bc), adjoint(toC(v))), toC(a)), 1e-14 * (s.rows + s.cols));
        }
    }
    // For a 2 x 3 matrix U needs order 2 and V order 3, so the 1 x 1 matrix is too small for both.
    // A null factor just means it is not wanted.
    M a(xdmalloc(2, 3)), small(xdmalloc(1, 1)), enough(xdmalloc(3, 3));
    EXPECT_FALSE(dmbidiag(a, small, nullptr));
    EXPECT_FALSE(dmbidiag(a, nullptr, small));
    EXPECT_FALSE(dmbidiag(nullptr, nullptr, nullptr));
    dmnums(a, 0, 0, 1);
    EXPECT_TRUE(dmbidiag(a, nullptr, enough));
}

TEST(Svd, NormsAgainstTheReference)
{
    std::mt19937 random(41);
    for (bool complex : {false, true}) {
        M a(randomMatrix(4, 6, complex, random));
        EXPECT_NEAR(dmnorm(a, 2), referenceSingularValues(a)[0], 1e-14);
        EXPECT_DOUBLE_EQ(dmnorm(a, 0), dmfrobnorm(a));
        EXPECT_DOUBLE_EQ(dmnorm(a, -1), dminfnorm(a));
        EXPECT_DOUBLE_EQ(dmnorm(a, 1), dmonenorm(a));
        // No norm is negative, so -1 can signal an unknown selector or a null matrix.
        EXPECT_EQ(dmnorm(a, 5), -1.0);
    }
    M sym(makeMatrix({{1, -2, 3}, {-2, 5, 0}, {3, 0, -1}}));
    EXPECT_DOUBLE_EQ(dmnorm(sym, -1), dmnorm(sym, 1));
    M eye(xdmeye(5, 5));
    EXPECT_DOUBLE_EQ(dmnorm(eye, 0), std::sqrt(5.0));
    EXPECT_EQ(dmnorm(nullptr, 0), -1.0);
}

TEST(Svd, ConditionNumbersAgainstTheReference)
{
    std::mt19937 random(43);
    for (long n : {1, 3, 6}) {
        M a(randomMatrix(n, n, false, random));
        const std::vector<double> sv = referenceSingularValues(a);
        EXPECT_NEAR(dmcond(a), sv[0] / sv.back(), 1e-11 * sv[0] / sv.back());
        EXPECT_NEAR(dmcondp(a, 1), referenceCondition1(a), 1e-11 * referenceCondition1(a));
    }
    // Rounding errors grow with the condition number, about 1.5e10 for order 8, hence the looser
    // 1e-6.
    for (long n : {6, 8}) {
        M h(hilbert(n));
        const std::vector<double> sv = referenceSingularValues(h);
        EXPECT_NEAR(dmcond(h), sv[0] / sv.back(), 1e-6 * sv[0] / sv.back());
        EXPECT_NEAR(dmcondp(h, 1), referenceCondition1(h), 1e-6 * referenceCondition1(h));
    }
    M wide(randomMatrix(3, 5, true, random));
    const std::vector<double> sv = referenceSingularValues(wide);
    EXPECT_NEAR(dmcond(wide), sv[0] / sv[2], 1e-12 * sv[0] / sv[2]);

    M singular(makeMatrix({{1, 2}, {0, 0}}));
    EXPECT_EQ(dmcond(singular), kSingular);
    EXPECT_EQ(dmcondp(singular, 1), kSingular);
    M nonSquare(xdmalloc(2, 3));
    dmnums(nonSquare, 0, 0, 1);
    EXPECT_EQ(dmcondp(nonSquare, 1), kSingular);
    M regular(makeMatrix({{2, 1}, {1, 3}}));
    // A selector without a matching norm gives 1.0 for a regular matrix.
    EXPECT_EQ(dmcondp(regular, 3), 1.0);
    EXPECT_EQ(dmcondp(nullptr, 2), kSingular);
}

// A large nonsingular matrix whose determinant underflows keeps a finite
// condition number.
TEST(Svd, ConditionOfALargeWellConditionedMatrix)
{
    M a(xdmeye(100, 100));
    // The determinant is 1e-400, below the smallest double, while the condition number in the
    // 1-norm is only 1.5e-4 * 1.5e4 = 2.25.
    dmscoper(a, "*", 1e-4);
    a->data[3][7] = 5e-5;
    EXPECT_LT(dmcondp(a, 1), 10);
    EXPECT_LT(dmcond(a), 10);
}

TEST(Svd, SumOfSingularValues)
{
    M diag(makeMatrix({{2, 0, 0}, {0, 3, 0}, {0, 0, 0.5}}));
    EXPECT_DOUBLE_EQ(dmsvsum(diag, 0), 5.5);
    // The second argument is a threshold: 0.5 lies below 1 and is left out, so 2 + 3 remain.
    EXPECT_DOUBLE_EQ(dmsvsum(diag, 1), 5);
    M rankTwo(makeMatrix({{2, 0, 0}, {0, 0, 0}, {0, 0, 3}}));
    EXPECT_DOUBLE_EQ(dmsvsum(rankTwo, 0), 5);
}

TEST(Svd, RunningOutOfSweepsFailsWithAWarning)
{
    M a(makeMatrix({{1, 2}, {3, 4}}));
    // Both start non-null, so the null checks below prove that a failed call resets them.
    qvDMatrix u = a.p, v = a.p;
    const std::string text = stderrOf([&] { EXPECT_EQ(xdmsvd(a, 1, 0, &u, &v), nullptr); });
    EXPECT_EQ(text, "svd: too many iterations: 2\n");
    EXPECT_EQ(u, nullptr);
    EXPECT_EQ(v, nullptr);
    EXPECT_NEAR(dmtwonorm(a), referenceSingularValues(a)[0], 1e-14);  // the default limit converges
}
