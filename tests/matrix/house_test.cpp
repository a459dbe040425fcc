#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "tests/matrix/linalg_test_util.h"

namespace {

using namespace linalg;

// H x for H = I − τ v v^H.
std::vector<Complex> reflected(const std::vector<Complex> &x, const qvDVector v, Complex tau)
{
    // The inner product v^H x is formed first from the unchanged x, so H need not be built as a
    // matrix.
    Complex s = 0;
    for (long i = 0; i < v->length; i++) s += std::conj(at(v, i)) * x[i];
    std::vector<Complex> y = x;
    for (long i = 0; i < v->length; i++) y[i] -= tau * at(v, i) * s;
    return y;
}

bool isUpperTriangular(const qvDMatrix r, long rows, long cols)
{
    for (long i = 0; i < rows; i++) {
        // In a tall matrix the rows below the last column must be zero throughout; the minimum
        // keeps j inside the columns there.
        for (long j = 0; j < std::min(i, cols); j++) {
            if (at(r, i, j) != Complex(0)) return false;
        }
    }
    return true;
}

} // namespace

TEST(Householder, RealReflectionsOfKnownVectors)
{
    V x(makeVector({3, 4}));
    const double s80 = std::sqrt(80.0);
    // The norm is 5 and α takes the sign opposite to x[0], so 3 − (−5) = 8 avoids cancellation. v
    // is (8, 4) / √80, and the result is α / v[0], about −5.59.
    EXPECT_DOUBLE_EQ(dvhouse(x), -5 / (8 / s80));
    EXPECT_DOUBLE_EQ(x->data[0], 8 / s80);
    EXPECT_DOUBLE_EQ(x->data[1], 4 / s80);

    V y(makeVector({-3, 4}));
    EXPECT_DOUBLE_EQ(dvhouse(y), 5 / (-8 / s80));
    EXPECT_DOUBLE_EQ(y->data[0], -8 / s80);

    // A zero vector has no direction to normalise: the answer is 0 and the vector stays as it is.
    V zero(makeVector({0, 0, 0}));
    EXPECT_EQ(dvhouse(zero), 0.0);
    EXPECT_EQ(realOf(zero), (Values{0, 0, 0}));

    // With one element v is just the sign of x0. α is −x0, so α / v[0] is −2.5 for both signs.
    for (double x0 : {2.5, -2.5}) {
        V one(makeVector({x0}));
        EXPECT_DOUBLE_EQ(dvhouse(one), -2.5);
        EXPECT_DOUBLE_EQ(one->data[0], x0 > 0 ? 1 : -1);
    }

    double result = 0;
    V source(makeVector({3, 4}));
    // The copying form leaves the source alone and returns the number through the pointer.
    V copy(xdvhouse(source, &result));
    EXPECT_DOUBLE_EQ(result, -5 / (8 / s80));
    EXPECT_EQ(realOf(source), (Values{3, 4}));
    EXPECT_DOUBLE_EQ(copy->data[1], 4 / s80);
}

TEST(Householder, ScaledNormStaysInRangeAndIsZeroForZeros)
{
    // Squaring these directly would overflow to infinity or underflow to 0, although the norms
    // 5e200 and 5e-200 fit easily in a double.
    const double big[] = {3e200, 4e200}, zeros[] = {0, 0, 0}, small[] = {3e-200, -4e-200};
    EXPECT_DOUBLE_EQ(scalednorm2(big, 2), 5e200);
    EXPECT_DOUBLE_EQ(scalednorm2(small, 2), 5e-200);
    EXPECT_EQ(scalednorm2(zeros, 3), 0.0);
    EXPECT_EQ(scalednorm2(zeros, 0), 0.0);
    EXPECT_DOUBLE_EQ(safehypot(-3, 4), 5);
    EXPECT_EQ(safehypot(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(safehypot(1e300, 1e300), std::sqrt(2.0) * 1e300);
}

TEST(Householder, ComplexReflectionsMapOntoTheFirstAxis)
{
    std::mt19937 random(3);
    for (long n : {1, 2, 5}) {
        V x(randomVector(n, true, random));
        const std::vector<Complex> x0 = valuesOf(x);
        double norm = 0;
        for (Complex c : x0) norm += std::norm(c);
        norm = std::sqrt(norm);

        V v(xdvclone(x));
        const double w = dvcplxhouse(v);
        // v has unit length, so τ is 2.
        const std::vector<Complex> hx = reflected(x0, v, 2.0);
        // The answer w is a real factor: α = w x[0] lies on the line through x[0] in the complex
        // plane, so it is generally complex.
        const Complex alpha = w * x0[0];
        EXPECT_NEAR(std::abs(alpha), norm, 1e-14);
        EXPECT_LT(std::abs(hx[0] - alpha), 1e-14);
        for (long i = 1; i < n; i++) EXPECT_LT(std::abs(hx[i]), 1e-14);

        V u(xdvclone(x));
        double bre = 0, bim = 0;
        // This variant maps onto a real number instead, which takes a complex τ, returned in bre
        // and bim.
        const double real = dvcplxtorealhouse(u, &bre, &bim);
        const std::vector<Complex> hr = reflected(x0, u, {bre, bim});
        EXPECT_NEAR(std::fabs(real), norm, 1e-14);
        // The sign is opposite to the real part of x[0], and a real part of 0 counts as positive.
        EXPECT_EQ(real < 0, x0[0].real() >= 0);
        EXPECT_LT(std::abs(hr[0] - real), 1e-14);
        for (long i = 1; i < n; i++) EXPECT_LT(std::abs(hr[i]), 1e-14);
    }

    // A zero first element: α = −‖x‖ and the answer 1.
    V first0(makeVector({0, 3}, {0, 4}));
    EXPECT_DOUBLE_EQ(dvcplxhouse(first0), 1);
    // Here w x[0] would be 0, so α cannot be had from the answer. The expected −5 follows from |3
    // + 4i| = 5.
    const std::vector<Complex> h = reflected({0, {3, 4}}, first0, 2.0);
    EXPECT_NEAR(h[0].real(), -5, 1e-14);

    V zero(makeVector({0, 0}, {0, 0}));
    // bim starts at 1 to show that the zero vector still has both parts of τ written.
    double bre = 0, bim = 1;
    EXPECT_EQ(dvcplxtorealhouse(zero, &bre, &bim), 0.0);
    EXPECT_EQ(bre, 2.0);
    EXPECT_EQ(bim, 0.0);
    EXPECT_EQ(dvcplxhouse(zero), 0.0);
}

// Q^H Q = I, Q R = A and R upper triangular with a real diagonal, for every
// shape: square, tall (also rows > columns + 1), wide, single rows and columns.
TEST(QrDecomposition, UnitaryTimesTriangularGivesTheMatrixForEveryShape)
{
    std::mt19937 random(17);
    struct Shape {
        long rows, cols;
    } shapes[] = {{1, 1}, {1, 4}, {4, 1}, {3, 3}, {5, 3}, {6, 2}, {7, 3}, {3, 6}, {2, 7}, {8, 8}};
    for (bool complex : {false, true}) {
        for (const Shape &s : shapes) {
            SCOPED_TRACE(testing::Message() << s.rows << " x " << s.cols << (complex ? " complex" : " real"));
            M a(randomMatrix(s.rows, s.cols, complex, random));
            M q(xdmalloc(s.rows, s.rows)), r(xdmalloc(s.rows, s.cols));
            ASSERT_TRUE(dmqr(a, q, r));
            // q is allocated alike for both kinds, so dmqr itself must give it an imaginary part
            // for complex input only.
            EXPECT_EQ(q->imag != nullptr, complex);
            const CMatrix qc = toC(q), rc = toC(r);
            // Rounding errors add up with the size, so the limit grows with the number of rows.
            EXPECT_LT(maxDiff(product(adjoint(qc), qc), identity(size_t(s.rows))), 1e-14 * s.rows);
            EXPECT_LT(maxDiff(product(qc, rc), toC(a)), 1e-14 * s.rows);
            EXPECT_TRUE(isUpperTriangular(r, s.rows, s.cols));
            if (complex) {
                for (long i = 0; i < std::min(s.rows, s.cols); i++) EXPECT_EQ(r->imag[i][i], 0.0);
            }
        }
    }
}

TEST(QrDecomposition, DiagonalSignsAndLargerFactors)
{
    M a(makeMatrix({{3, 1}, {4, 2}}));
    M q(xdmalloc(2, 2)), r(xdmalloc(2, 2));
    ASSERT_TRUE(dmqr(a, q, r));
    // The first column has norm 5, and the diagonal takes the sign opposite to 3.
    EXPECT_NEAR(r->data[0][0], -5, 1e-15);

    // A single real row: no step.
    M row(makeMatrix({{-2, 3, 4}}));
    M q1(xdmalloc(1, 1)), r1(xdmalloc(1, 3));
    ASSERT_TRUE(dmqr(row, q1, r1));
    // Without a reflection the −2 keeps its sign and q stays exactly 1.
    EXPECT_EQ(realRows(q1), (Rows{{1}}));
    EXPECT_EQ(realRows(r1), (Rows{{-2, 3, 4}}));

    // Larger q and r: the factors fill the leading blocks, q is identity
    // beyond (also when q is not square).
    for (long qcols : {4L, 5L}) {
        M qBig(xdmalloc(4, qcols)), rBig(xdmalloc(3, 3));
        // The 9s show that only the leading 2 × 2 block of r is written: element (2, 2) keeps its
        // 9, whereas q is filled beyond its block.
        dmnums(rBig, 0, 0, 9);
        ASSERT_TRUE(dmqr(a, qBig, rBig));
        EXPECT_LT(maxDiff(block(toC(qBig), 2, 2), toC(q)), 1e-15);
        EXPECT_EQ(qBig->data[2][2], 1.0);
        EXPECT_EQ(qBig->data[3][3], 1.0);
        EXPECT_EQ(qBig->data[0][2], 0.0);
        EXPECT_EQ(rBig->data[2][2], 9.0);
    }

    // A 1 × 2 matrix is too small for either factor, so dmqr returns false, as it does for a null
    // input.
    M small(xdmalloc(1, 2));
    EXPECT_FALSE(dmqr(a, small, r));
    EXPECT_FALSE(dmqr(a, q, small));
    EXPECT_FALSE(dmqr(nullptr, q, r));
}

TEST(Hessenberg, SimilarReductionWithExactZerosBelowTheSubdiagonal)
{
    std::mt19937 random(23);
    for (bool complex : {false, true}) {
        for (long n : {1, 2, 3, 4, 7}) {
            SCOPED_TRACE(testing::Message() << "n = " << n << (complex ? " complex" : " real"));
            M a(randomMatrix(n, n, complex, random));
            qvDMatrix factor = nullptr;
            M h(xdmhess(a, &factor));
            M q(factor);
            ASSERT_NE(h.p, nullptr);
            EXPECT_EQ(q->imag != nullptr, complex);
            const CMatrix qc = toC(q);
            EXPECT_LT(maxDiff(product(adjoint(qc), qc), identity(size_t(n))), 1e-14 * n);
            // Q H Q^H = A makes H similar to A, so both have the same eigenvalues.
            EXPECT_LT(maxDiff(product(product(qc, toC(h)), adjoint(qc)), toC(a)), 1e-14 * n);
            for (long i = 2; i < n; i++) {
                for (long j = 0; j + 1 < i; j++) EXPECT_EQ(at(h, i, j), Complex(0));
            }
            // Up to size 2 there is nothing to reduce, so the matrix must come back exactly,
            // without rounding, and q is the identity.
            if (n <= 2) {
                EXPECT_EQ(toC(h), toC(a));
                EXPECT_EQ(qc, identity(size_t(n)));
            }
        }
    }
    M wide(xdmalloc(2, 3));
    qvDMatrix q = nullptr;
    // A matrix that is not square gives null and leaves no factor behind.
    EXPECT_EQ(xdmhess(wide, &q), nullptr);
    EXPECT_EQ(q, nullptr);
    M a(xdmeye(3, 3)), small(xdmalloc(2, 2));
    // A factor too small for the matrix is refused, but a null one is allowed and means that only
    // H is wanted.
    EXPECT_FALSE(dmhess(a, small));
    EXPECT_TRUE(dmhess(a, nullptr));
}
