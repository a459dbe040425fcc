/*
 * Checks the Cholesky factorization and the solver and inverse built on it, for real and complex
 * matrices and for lower and upper factors. Small matrices are compared with results worked out by
 * hand, and random ones by multiplying the factors back, by residuals and against LAPACK. The
 * solver and the inverse take a factor, not the original matrix, so xdmchol or dmchol comes first
 * and the same lower flag must go to the calls that follow. The last test covers output written
 * over input and the arguments that are refused.
 */
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "tests/matrix/linalg_test_util.h"

namespace {

using namespace linalg;

// B B^H + n I: Hermitian (symmetric when real) and positive definite.
qvDMatrix positiveDefinite(long n, bool complex, std::mt19937 &random)
{
    // B B^H alone could come close to singular; adding n to the diagonal keeps every eigenvalue at
    // n or above, up to rounding, so the factorization has no reason to fail. The generator is
    // passed by reference, so successive calls give different matrices in a sequence fixed by the
    // seed. The caller frees the result.
    M b(randomMatrix(n, n, complex, random));
    const CMatrix p = product(toC(b), adjoint(toC(b)));
    qvDMatrix a = complex ? xdmrialloc(n, n) : xdmalloc(n, n);
    for (long i = 0; i < n; i++) {
        for (long j = 0; j < n; j++) {
            a->data[i][j] = p[i][j].real() + (i == j ? double(n) : 0.0);
            // The diagonal of a Hermitian matrix is real, so its imaginary part is set to exactly
            // 0.
            if (complex) a->imag[i][j] = i == j ? 0.0 : p[i][j].imag();
        }
    }
    return a;
}

// The loops follow the shape of a, so re, and im when given, must cover it. Without im the
// imaginary part is not touched, which lets real matrices through.
void expectRows(const qvDMatrix a, const Rows &re, const Rows &im = {})
{
    for (long i = 0; i < a->row; i++) {
        for (long j = 0; j < a->col; j++) {
            EXPECT_NEAR(a->data[i][j], re[i][j], 1e-15) << i << "," << j;
            if (!im.empty()) {
                EXPECT_NEAR(a->imag[i][j], im[i][j], 1e-15) << i << "," << j;
            }
        }
    }
}

} // namespace

TEST(Cholesky, FactorsAndInverseOfASmallMatrix)
{
    M a(makeMatrix({{4, 2}, {2, 3}}));
    const double r2 = std::sqrt(2.0);
    M l(xdmchol(a, 1)), u(xdmchol(a, 0));
    // By hand: sqrt(4) = 2, then 2 / 2 = 1, then sqrt(3 - 1 * 1) = sqrt(2).
    expectRows(l, {{2, 0}, {1, r2}});
    expectRows(u, {{2, 1}, {0, r2}});
    for (qvDMatrix f : {l.p, u.p}) {
        M inverse(xdmcholinv(f, f == l.p ? 1 : 0));
        // The inverse of the original matrix, not of the factor: the determinant is 4 * 3 - 2 * 2
        // = 8, which gives 3/8, -2/8 and 4/8. Both triangles are filled.
        expectRows(inverse, {{0.375, -0.25}, {-0.25, 0.5}});
    }

    // The right-hand side is the first column of the matrix, so the solution is (1, 0).
    V b(makeVector({4, 2}));
    for (int lower : {1, 0}) {
        V x(xdvcholsolve(lower == 1 ? l.p : u.p, b, lower));
        EXPECT_NEAR(x->data[0], 1, 1e-15);
        EXPECT_NEAR(x->data[1], 0, 1e-15);
    }
}

TEST(Cholesky, HermitianFactorsAreConjugateTransposes)
{
    M a(makeMatrix({{2, 1}, {1, 3}}, {{0, 1}, {-1, 0}}));
    const double r2 = std::sqrt(2.0);
    M l(xdmchol(a, 1)), u(xdmchol(a, 0));
    // The element below the diagonal is (1 - i) / sqrt(2). Its squared magnitude is 1, so the last
    // diagonal element is sqrt(3 - 1).
    expectRows(l, {{r2, 0}, {1 / r2, r2}}, {{0, 0}, {-1 / r2, 0}});
    expectRows(u, {{r2, 1 / r2}, {0, r2}}, {{0, 1 / r2}, {0, 0}});
}

TEST(Cholesky, MatricesThatAreNotPositiveDefiniteFailWithAWarning)
{
    // The first pivot is 1 and the second 1 - 2 * 2 = -3, so this matrix fails only at the second
    // step, while zeroFirst fails at the first.
    M indefinite(makeMatrix({{1, 2}, {2, 1}}));
    M zeroFirst(makeMatrix({{0, 0}, {0, 1}}));
    // The same values with an imaginary part of zeros. Having that part at all selects the complex
    // branch, as its different message shows.
    M complexIndefinite(makeMatrix({{1, 2}, {2, 1}}, {{0, 0}, {0, 0}}));
    for (int lower : {1, 0}) {
        EXPECT_EQ(stderrOf([&] { EXPECT_EQ(xdmchol(indefinite, lower), nullptr); }),
                  "Cholesky decomposition: s <= 0\n");
        EXPECT_EQ(stderrOf([&] { EXPECT_EQ(xdmchol(zeroFirst, lower), nullptr); }),
                  "Cholesky decomposition: s <= 0\n");
        EXPECT_EQ(stderrOf([&] { EXPECT_EQ(xdmchol(complexIndefinite, lower), nullptr); }),
                  "Cholesky decomposition: sr <= 0\n");
    }
    // A null matrix is refused in silence, an empty one with a message.
    EXPECT_EQ(stderrOf([] { EXPECT_EQ(xdmchol(nullptr, 1), nullptr); }), "");
    M empty(xdmalloc(0, 0));
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(xdmchol(empty, 1), nullptr); }), "wrong value\n");
}

// F F^H = A (or F^H F = A), solves and inverses over sizes, both factor
// kinds and both element kinds; the real lower factor equals the reference.
TEST(Cholesky, FactorsSolvesAndInversesOverSizes)
{
    // The fixed seed gives the same matrices on each run, so a failure can be repeated.
    std::mt19937 random(5);
    for (bool complex : {false, true}) {
        for (long n : {1, 2, 3, 6, 13}) {
            M a(positiveDefinite(n, complex, random));
            V b(randomVector(n, complex, random));
            for (int lower : {1, 0}) {
                SCOPED_TRACE(testing::Message() << "n = " << n << (complex ? " complex" : " real")
                                                << (lower ? " lower" : " upper"));
                M f(xdmchol(a, lower));
                ASSERT_NE(f.p, nullptr);
                const CMatrix fc = toC(f);
                // The lower factor rebuilds the matrix as F F^H, the upper one as F^H F. The
                // bounds grow with n because rounding errors add up.
                const CMatrix rebuilt = lower ? product(fc, adjoint(fc)) : product(adjoint(fc), fc);
                EXPECT_LT(maxDiff(rebuilt, toC(a)), 1e-13 * n);
                for (long i = 0; i < n; i++) {
                    // Positive diagonal elements make the factor unique, which is what allows the
                    // comparison with LAPACK element by element.
                    EXPECT_GT(f->data[i][i], 0);
                    for (long j = 0; j < n; j++) {
                        if (lower ? j > i : j < i) {
                            // Exact zero, since the other triangle is cleared and not the result
                            // of a computation.
                            EXPECT_EQ(at(f, i, j), Complex(0));
                        }
                    }
                }

                V x(xdvcholsolve(f, b, lower));
                ASSERT_NE(x.p, nullptr);
                for (long i = 0; i < n; i++) {
                    // The residual A x - b is formed with the original matrix, so an error in the
                    // factor shows here as well as one in the solver.
                    Complex r = -at(b, i);
                    for (long j = 0; j < n; j++) r += at(a, i, j) * at(x, j);
                    EXPECT_LT(std::abs(r), 1e-12 * n);
                }

                M inverse(xdmcholinv(f, lower));
                ASSERT_NE(inverse.p, nullptr);
                EXPECT_LT(maxDiff(product(toC(a), toC(inverse)), identity(size_t(n))), 1e-12 * n);
            }
            if (!complex) {
                // LAPACK expects columns one after another, so element (i, j) is at j * n + i.
                // dpotrf_ overwrites m with the factor.
                std::vector<double> m = columnMajor(a);
                const int order = int(n);
                int info = 0;
                dpotrf_("L", &order, m.data(), &order, &info);
                ASSERT_EQ(info, 0);
                M f(xdmchol(a, 1));
                for (long i = 0; i < n; i++) {
                    // With "L" only the lower triangle holds the result; the rest of m is still
                    // the input, so j stops at i.
                    for (long j = 0; j <= i; j++) EXPECT_NEAR(f->data[i][j], m[size_t(j * n + i)], 1e-13);
                }
            }
        }
    }
}

TEST(Cholesky, IllConditionedPositiveDefiniteMatrix)
{
    M a(hilbert(8));
    M f(xdmchol(a, 1));
    ASSERT_NE(f.p, nullptr);
    Values rhs(8, 0.0);
    for (long i = 0; i < 8; i++) {
        // Each right-hand side element is a row sum, so the exact solution is all ones. The test
        // checks the residual and not the ones, because in an ill-conditioned system a tiny
        // residual can go with a clearly different x.
        for (long j = 0; j < 8; j++) rhs[i] += a->data[i][j];
    }
    V b(makeVector(rhs));
    V x(xdvcholsolve(f, b, 1));
    for (long i = 0; i < 8; i++) {
        double r = -rhs[i];
        for (long j = 0; j < 8; j++) r += a->data[i][j] * x->data[j];
        EXPECT_LT(std::fabs(r), 1e-14);
    }
}

TEST(Cholesky, ComplexRightHandSideWithARealFactor)
{
    M a(makeMatrix({{4, 2}, {2, 3}}));
    M f(xdmchol(a, 1));
    V b(makeVector({4, 2}, {2, 3}));
    V x(xdvcholsolve(f, b, 1));
    // The factor is real, so the imaginary part of the result can only come from the right-hand
    // side. A real factor acts on the two parts separately, so they must match two real solves:
    // (1, 0) and (0, 1).
    ASSERT_NE(x->imag, nullptr);
    V re(makeVector({4, 2})), im(makeVector({2, 3}));
    V xr(xdvcholsolve(f, re, 1)), xi(xdvcholsolve(f, im, 1));
    for (long i = 0; i < 2; i++) {
        EXPECT_NEAR(x->data[i], xr->data[i], 1e-15);
        EXPECT_NEAR(x->imag[i], xi->data[i], 1e-15);
    }
}

TEST(Cholesky, CallerMatricesAndArgumentChecks)
{
    M a(makeMatrix({{4, 2}, {2, 3}}));
    // The factor's other triangle is cleared, also in place.
    M factor(makeMatrix({{9, 9}, {9, 9}}));
    ASSERT_TRUE(dmchol(factor, a, 1));
    EXPECT_EQ(factor->data[0][1], 0.0);
    // Works on a clone because the factor replaces its input, and a is needed again below.
    M inPlace(xdmclone(a));
    ASSERT_TRUE(dmchol(inPlace, inPlace, 0));
    EXPECT_EQ(inPlace->data[1][0], 0.0);
    EXPECT_DOUBLE_EQ(inPlace->data[0][1], 1);

    // One has the wrong order for a 2 by 2 problem, the other is not square.
    M wrongOrder(xdmalloc(3, 3)), wide(xdmalloc(2, 3));
    EXPECT_FALSE(dmchol(wrongOrder, a, 1));
    EXPECT_FALSE(dmchol(factor, wide, 1));
    EXPECT_FALSE(dmchol(nullptr, a, 1));
    EXPECT_FALSE(dmcholinv(wrongOrder, factor, 1));
    EXPECT_EQ(xdmcholinv(wide, 1), nullptr);

    // The inverse into the factor itself.
    M f(xdmchol(a, 1));
    ASSERT_TRUE(dmcholinv(f, f, 1));
    EXPECT_NEAR(f->data[0][0], 0.375, 1e-15);
    EXPECT_NEAR(f->data[1][0], -0.25, 1e-15);

    // A zero first diagonal element fails at once, nothing written.
    M zero(makeMatrix({{0, 0}, {1, 1}}));
    // The sevens show whether a refused call has touched its output.
    M inverse(makeMatrix({{7, 7}, {7, 7}}));
    EXPECT_FALSE(dmcholinv(inverse, zero, 1));
    EXPECT_EQ(realRows(inverse), (Rows{{7, 7}, {7, 7}}));
    EXPECT_EQ(xdmcholinv(zero, 1), nullptr);

    M l(xdmchol(a, 1));
    // A vector of 3 elements does not fit a factor of order 2, neither as the result nor as the
    // right-hand side.
    V b(makeVector({4, 2})), x3(makeVector({5, 5, 5}));
    EXPECT_FALSE(dvcholsolve(x3, l, b, 1));
    EXPECT_EQ(realOf(x3), (Values{5, 5, 5}));
    // The output is b itself, and the refused call has to leave it as (4, 2), since the solves
    // below still use it.
    EXPECT_FALSE(dvcholsolve(b, wide, b, 1));
    EXPECT_EQ(xdvcholsolve(l, x3, 1), nullptr);
    EXPECT_EQ(xdvcholsolve(zero, b, 1), nullptr);
    // Solving in place replaces b by the solution (1, 0), so this comes last.
    ASSERT_TRUE(dvcholsolve(b, l, b, 1));
    EXPECT_NEAR(b->data[0], 1, 1e-15);
}
