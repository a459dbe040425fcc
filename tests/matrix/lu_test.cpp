/*
 * Tests LU decomposition from the bare kernels lu and lucplx up to solves and inverses. Exact
 * small cases fix the pivot order and signs; random matrices are then judged by residuals, by
 * rebuilding A from its factors, and by a LAPACK determinant. Pivot vectors come back through an
 * output pointer as new allocations, so a test hands each one to an L owner before the pointer is
 * reused. Above the kernels, failure is told by a false or null return, because the determinant of
 * a solvable matrix can underflow to 0.
 */
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "tests/matrix/linalg_test_util.h"

namespace {

using namespace linalg;

// The reference determinant from the reference LU factorisation.
Complex referenceDeterminant(const qvDMatrix a)
{
    const int n = int(a->row), lda = std::max(n, 1);
    std::vector<int> ipiv(static_cast<size_t>(n));
    int info = 0;
    Complex det = 1;
    if (a->imag == nullptr) {
        std::vector<double> m = columnMajor(a);
        dgetrf_(&n, &n, m.data(), &lda, ipiv.data(), &info);
        // In column-major order the diagonal sits at i * n + i. LAPACK pivots count from 1, and an
        // entry other than its own row is one exchange, which flips the sign: {{0, 1}, {1, 0}}
        // gives ipiv {2, 2}, one flip and determinant -1.
        for (int i = 0; i < n; i++) det *= m[static_cast<size_t>(i * n + i)] * (ipiv[i] != i + 1 ? -1.0 : 1.0);
    } else {
        std::vector<Complex> m = columnMajorC(a);
        zgetrf_(&n, &n, m.data(), &lda, ipiv.data(), &info);
        for (int i = 0; i < n; i++) det *= m[static_cast<size_t>(i * n + i)] * (ipiv[i] != i + 1 ? -1.0 : 1.0);
    }
    // A positive info would mean an exactly zero pivot, so callers must pass nonsingular matrices.
    EXPECT_EQ(info, 0);
    return det;
}

// Decomposes a copy of a, real or complex.
qvDMatrix decompose(const qvDMatrix a, qvLVector *p, Complex *det)
{
    double re = 0, im = 0;
    qvDMatrix lu = a->imag != nullptr ? xdmlucplx(a, p, &re, &im) : xdmlu(a, p, &re);
    *det = {re, im};
    return lu;
}

} // namespace

TEST(Lu, KernelPivotsAndDeterminantsOfSmallMatrices)
{
    struct Case {
        Rows a;
        double det;
        Values pivots;
    } cases[] = {
        {{{0, 1}, {1, 0}}, -1, {1, 0}},       // exchange
        {{{2, 1}, {1, 3}}, 5, {0, 1}},        // no exchange
        {{{1, 100}, {2, 1}}, -199, {1, 0}},   // scores 0.01 and 1: row 1 first
        {{{1, 0}, {1, 1}}, 1, {0, 1}},        // equal scores keep the earlier row
        {{{4}}, 4, {0}},
    };
    for (const auto &c : cases) {
        M a(makeMatrix(c.a));
        const long n = a->row;
        std::vector<long> p(static_cast<size_t>(n));
        std::vector<double> w(static_cast<size_t>(n));
        // The kernel works in place on the rows; w is working space of length n, and the
        // determinant carries the exchange sign, as in 1 * 1 - 100 * 2 = -199.
        EXPECT_DOUBLE_EQ(lu(n, a->data, p.data(), w.data()), c.det);
        EXPECT_EQ(Values(p.begin(), p.end()), c.pivots);
    }
}

TEST(Lu, ZeroRowOrPivotFailsWithZeroDeterminant)
{
    // A row of zeros has no largest element to scale by, so lu gives up before it changes
    // anything.
    M zeroRow(makeMatrix({{1, 2}, {0, 0}}));
    long p[2];
    double w[2];
    EXPECT_EQ(lu(2, zeroRow->data, p, w), 0.0);
    EXPECT_EQ(realRows(zeroRow), (Rows{{1, 2}, {0, 0}}));  // nothing eliminated

    // The row scores tie at 0.5, row 0 stays first, and 4 - 2 * 2 leaves an exactly zero pivot,
    // with no rounding to hide it.
    M singular(makeMatrix({{1, 2}, {2, 4}}));
    EXPECT_EQ(lu(2, singular->data, p, w), 0.0);

    M complexSingular(makeMatrix({{1, 2}, {2, 4}}, {{1, 0}, {2, 0}}));
    // Starting at 7 shows that failure writes both outputs.
    double re = 7, im = 7;
    EXPECT_FALSE(lucplx(2, complexSingular->data, complexSingular->imag, p, &re, &im, w));
    EXPECT_EQ(re, 0.0);
    EXPECT_EQ(im, 0.0);

    // sentinel keeps ownership while pivot only borrows the address, so dmlu can set pivot to null
    // without a leak.
    L sentinel(makeIndex({9}));
    qvLVector pivot = sentinel.p;
    M copy(makeMatrix({{1, 2}, {2, 4}}));
    EXPECT_FALSE(dmlu(copy, &pivot, nullptr));
    EXPECT_EQ(pivot, nullptr);
    M a(makeMatrix({{1, 2}, {2, 4}}));
    EXPECT_EQ(xdmlu(a, &pivot, nullptr), nullptr);
    EXPECT_EQ(xdminv(a), nullptr);
    V b(makeVector({1, 1}));
    EXPECT_EQ(xdvmldivide(a, b), nullptr);
}

// P A = L U, solves and inverses with small residuals, and determinants that
// agree with the reference, over sizes and both kinds of element.
TEST(Lu, FactorsSolvesInversesAndDeterminantsOverSizes)
{
    std::mt19937 random(11);
    for (bool complex : {false, true}) {
        for (long n : {1, 2, 3, 5, 8, 17}) {
            SCOPED_TRACE(testing::Message() << "n = " << n << (complex ? " complex" : " real"));
            M a(randomMatrix(n, n, complex, random));
            qvLVector pivot = nullptr;
            Complex det;
            M factors(decompose(a, &pivot, &det));
            ASSERT_NE(factors.p, nullptr);
            L p(pivot);
            const Complex want = referenceDeterminant(a);
            // The tolerance is relative for a determinant above 1 and absolute below, so a small
            // one is not held to impossible precision.
            EXPECT_LT(std::abs(det - want), 1e-12 * std::max(1.0, std::abs(want)));

            // M U = A with M the lower factor in the rows of A; L U = P A.
            M lower(xdmlul(factors, p)), upper(xdmluu(factors, p)), inRows(xdmlupl(factors, p));
            const double scale = maxAbs(toC(a));
            EXPECT_LT(maxDiff(product(toC(inRows), toC(upper)), toC(a)), 1e-13 * n * scale);
            CMatrix permuted = toC(a);
            // Row i of P A is row p[i] of A, so pivot {1, 0} swaps two rows.
            for (long i = 0; i < n; i++) permuted[i] = toC(a)[p->data[i]];
            EXPECT_LT(maxDiff(product(toC(lower), toC(upper)), permuted), 1e-13 * n * scale);
            M pivotDiagonal(xdmludiag(factors, p));
            Complex diagonalProduct = 1;
            for (long i = 0; i < n; i++) diagonalProduct *= at(pivotDiagonal, i, i);
            // The diagonal carries no exchange sign, so only magnitudes can be compared.
            EXPECT_LT(std::abs(std::abs(diagonalProduct) - std::abs(det)), 1e-12 * std::abs(det));

            V b(randomVector(n, complex, random));
            V x(xdvmldivide(a, b));
            ASSERT_NE(x.p, nullptr);
            CMatrix xc(static_cast<size_t>(n), std::vector<Complex>(1)), bc = xc;
            for (long i = 0; i < n; i++) {
                xc[i][0] = at(x, i);
                bc[i][0] = at(b, i);
            }
            EXPECT_LT(maxDiff(product(toC(a), xc), bc), 1e-12 * n);

            M inverse(xdminv(a));
            ASSERT_NE(inverse.p, nullptr);
            EXPECT_EQ(inverse->imag != nullptr, complex);
            EXPECT_LT(maxDiff(product(toC(a), toC(inverse)), identity(size_t(n))), 1e-11 * n);
        }
    }
}

// A large matrix whose determinant underflows to 0 (or overflows) is not
// singular: it still decomposes, solves and inverts.
TEST(Lu, SuccessDoesNotDependOnTheSizeOfTheDeterminant)
{
    // The determinant is scale^120: 1e-360 falls below the smallest double and becomes 0, while
    // 1e360 exceeds the largest and becomes infinity.
    for (double scale : {1e-3, 1e3}) {
        const long n = 120;
        M a(xdmeye(n, n));
        dmscoper(a, "*", scale);
        // The one entry off the diagonal makes the solution uneven: the last row gives x[n - 1] =
        // 1, and row 0, scale * x[0] + scale / 2 = scale, gives x[0] = 0.5.
        a->data[0][n - 1] = scale / 2;
        qvLVector pivot = nullptr;
        double det = -1;
        M factors(xdmlu(a, &pivot, &det));
        ASSERT_NE(factors.p, nullptr);
        L p(pivot);
        EXPECT_TRUE(det == 0 || std::isinf(det));
        V b(makeVector(Values(static_cast<size_t>(n), scale)));
        V x(xdvmldivide(a, b));
        ASSERT_NE(x.p, nullptr);
        EXPECT_NEAR(x->data[0], 0.5, 1e-12);
        EXPECT_NEAR(x->data[n - 1], 1.0, 1e-12);
        M inverse(xdminv(a));
        ASSERT_NE(inverse.p, nullptr);
        EXPECT_NEAR(inverse->data[1][1], 1 / scale, 1e-12 / scale);
    }
}

TEST(Lu, IllConditionedSystemsKeepSmallResiduals)
{
    for (long n : {6, 10}) {
        M a(hilbert(n));
        Values ones(static_cast<size_t>(n), 1.0), rhs(static_cast<size_t>(n), 0.0);
        // The right-hand side is the row sums, so the solution is all ones in exact arithmetic.
        // Only the residual is bounded, because ill conditioning can move x far from ones while A
        // x still matches.
        for (long i = 0; i < n; i++) {
            for (long j = 0; j < n; j++) rhs[i] += a->data[i][j];
        }
        V b(makeVector(rhs));
        V x(xdvmldivide(a, b));
        ASSERT_NE(x.p, nullptr);
        for (long i = 0; i < n; i++) {
            double r = -rhs[i];
            for (long j = 0; j < n; j++) r += a->data[i][j] * x->data[j];
            EXPECT_LT(std::fabs(r), 1e-13 * n);
        }
    }
}

TEST(Lu, KnownSolvesAndInverse)
{
    M a(makeMatrix({{2, 0}, {0, 4}}));
    V b(makeVector({2, 4}));
    V x(xdvmldivide(a, b));
    EXPECT_EQ(realOf(x), (Values{1, 1}));
    EXPECT_EQ(x->imag, nullptr);

    V bc(makeVector({2, 4}, {2, 0}));
    V xc(xdvmldivide(a, bc));
    EXPECT_EQ(realOf(xc), (Values{1, 1}));
    EXPECT_EQ(imagOf(xc), (Values{1, 0}));

    M m(makeMatrix({{4, 7}, {2, 6}}));
    M inverse(xdminv(m));
    // The determinant is 4 * 6 - 7 * 2 = 10, so the inverse is {{6, -7}, {-2, 4}} / 10.
    const Rows want{{0.6, -0.7}, {-0.2, 0.4}};
    for (long i = 0; i < 2; i++) {
        for (long j = 0; j < 2; j++) EXPECT_NEAR(inverse->data[i][j], want[i][j], 1e-15);
    }
}

TEST(Lu, FactorsOfAnExchangedIdentity)
{
    M a(makeMatrix({{0, 1}, {1, 0}}));
    qvLVector pivot = nullptr;
    M factors(xdmlu(a, &pivot, nullptr));
    L p(pivot);
    // P A is the identity, so L and U are too; the exchange shows only in inRows, which times U
    // must give A back.
    M lower(xdmlul(factors, p)), upper(xdmluu(factors, p)), inRows(xdmlupl(factors, p));
    EXPECT_EQ(realRows(lower), (Rows{{1, 0}, {0, 1}}));
    EXPECT_EQ(realRows(upper), (Rows{{1, 0}, {0, 1}}));
    EXPECT_EQ(realRows(inRows), (Rows{{0, 1}, {1, 0}}));
}

TEST(Lu, SolveIntoTheRightHandSideAndIntoAComplexResult)
{
    M a(makeMatrix({{2, 1}, {1, 3}}));
    qvLVector pivot = nullptr;
    M factors(xdmlu(a, &pivot, nullptr));
    L p(pivot);
    V b(makeVector({3, 4}));
    // b is both result and right-hand side. With solution {1, 1}, the rows give 2 + 1 = 3 and 1 +
    // 3 = 4.
    ASSERT_TRUE(dvlusolve(b, factors, p, b));
    EXPECT_NEAR(b->data[0], 1, 1e-15);
    EXPECT_NEAR(b->data[1], 1, 1e-15);

    // A complex x takes a real solution with zero imaginary parts.
    V x(makeVector({0, 0}, {5, 5}));
    V rhs(makeVector({3, 4}));
    ASSERT_TRUE(dvlusolve(x, factors, p, rhs));
    EXPECT_EQ(imagOf(x), (Values{0, 0}));

    // Complex factors make a real x complex.
    M ac(makeMatrix({{2, 1}, {1, 3}}, {{1, 0}, {0, 1}}));
    M cf(xdmlucplx(ac, &pivot, nullptr, nullptr));
    L cp(pivot);
    V xr(makeVector({0, 0}));
    ASSERT_TRUE(dvlusolve(xr, cf, cp, rhs));
    ASSERT_NE(xr->imag, nullptr);
    const Complex x0 = at(xr, 0), x1 = at(xr, 1);
    // Puts the solution back into the original equations, whose diagonal is 2 + i and 3 + i.
    EXPECT_LT(std::abs(Complex(2, 1) * x0 + x1 - 3.0), 1e-14);
    EXPECT_LT(std::abs(x0 + Complex(3, 1) * x1 - 4.0), 1e-14);
}

TEST(Lu, ArgumentChecks)
{
    M square(makeMatrix({{2, 1}, {1, 3}}));
    M wide(makeMatrix({{1, 2, 3}, {4, 5, 6}}));
    // Zero imaginary parts still make a complex matrix: the presence of imag decides, not its
    // values.
    M complexSquare(makeMatrix({{2, 1}, {1, 3}}, {{0, 0}, {0, 0}}));
    // keep frees the index vector, as the failing dmlu below clears pivot.
    qvLVector pivot = makeIndex({0});
    L keep(pivot);

    EXPECT_FALSE(dmlu(wide, &pivot, nullptr));
    EXPECT_EQ(pivot, nullptr);
    EXPECT_FALSE(dmlu(complexSquare, nullptr, nullptr));
    EXPECT_EQ(xdmlu(nullptr, nullptr, nullptr), nullptr);

    // The complex forms leave the pivot output alone for a real matrix.
    pivot = keep.p;
    EXPECT_FALSE(dmlucplx(square, &pivot, nullptr, nullptr));
    EXPECT_EQ(xdmlucplx(square, &pivot, nullptr, nullptr), nullptr);
    EXPECT_EQ(pivot, keep.p);

    V w2(xdvalloc(2)), w3(xdvalloc(3));
    L p2(xlvalloc(2)), p3(xlvalloc(3));
    EXPECT_FALSE(dmluwb(square, w3, p2, nullptr));
    EXPECT_FALSE(dmluwb(square, w2, p3, nullptr));
    EXPECT_FALSE(dmluwb(complexSquare, w2, p2, nullptr));
    EXPECT_FALSE(dmlucplxwb(square, w2, p2, nullptr, nullptr));
    double det = 0;
    // A determinant of 2 * 3 - 1 * 1 = 5 also shows that the refused calls left square alone.
    ASSERT_TRUE(dmluwb(square, w2, p2, &det));
    EXPECT_DOUBLE_EQ(det, 5);
    double re = 0, im = 0;
    ASSERT_TRUE(dmlucplxwb(complexSquare, w2, p2, &re, &im));
    EXPECT_DOUBLE_EQ(re, 5);

    // Lengths of solutions, right-hand sides and pivot vectors.
    V b2(makeVector({1, 1})), b3(makeVector({1, 1, 1}));
    V x2(xdvalloc(2)), x3(xdvalloc(3));
    EXPECT_FALSE(dvlusolve(x3, square, nullptr, b2));
    EXPECT_FALSE(dvlusolve(x2, square, nullptr, b3));
    EXPECT_FALSE(dvlusolve(x2, square, p3, b2));
    EXPECT_FALSE(dvlusolve(x2, wide, nullptr, b2));
    EXPECT_EQ(xdvlusolve(square, p3, b2), nullptr);
    EXPECT_EQ(xdvmldivide(wide, b2), nullptr);
    EXPECT_EQ(xdvmldivide(square, b3), nullptr);
    EXPECT_EQ(xdvmldivide(square, nullptr), nullptr);
    EXPECT_EQ(xdminv(wide), nullptr);

    // Pivot vectors that do not fit: wrong length (also for the upper
    // factor) or an entry outside the rows.
    M u(xdmalloc(2, 2)), x(xdmalloc(2, 2)), x3m(xdmalloc(3, 3));
    EXPECT_FALSE(dmluu(u, square, p3));
    EXPECT_EQ(xdmluu(square, p3), nullptr);
    EXPECT_FALSE(dmlul(u, square, p3));
    EXPECT_EQ(xdmludiag(square, p3), nullptr);
    // The length fits, but entry 2 is past the last row, 1.
    L outside(makeIndex({0, 2}));
    EXPECT_FALSE(dmlupl(u, square, outside));
    EXPECT_EQ(xdmlul(square, outside), nullptr);
    EXPECT_FALSE(dmluinv(x, square, outside));
    EXPECT_FALSE(dmluinv(x3m, square, nullptr));
    EXPECT_EQ(xdmluinv(square, outside), nullptr);
    EXPECT_FALSE(dmlul(x3m, square, nullptr));
}

TEST(Lu, EmptyMatrixDecomposesWithUnitDeterminant)
{
    // An empty product is 1, and success still hands back a pivot vector, of length 0, to be
    // freed.
    M empty(xdmalloc(0, 0));
    qvLVector pivot = nullptr;
    double det = 0;
    ASSERT_TRUE(dmlu(empty, &pivot, &det));
    L p(pivot);
    EXPECT_EQ(p->length, 0);
    EXPECT_EQ(det, 1.0);
}
