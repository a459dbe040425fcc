/*
 * Checks eigenvalues, eigenvectors, the Schur form, balancing and polynomial roots. Larger
 * matrices are judged by properties, such as A v = λ v or the product of the factors, and by
 * reference eigenvalues; small ones have values worked out by hand. expectEigen runs the solver,
 * compares the values, passes the vectors to expectEigenvectors and then frees them. Fixed seeds
 * make the random generator repeat its sequence on every run.
 */
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "tests/matrix/linalg_test_util.h"

namespace {

using namespace linalg;

// Every eigenvector has length 1 and A v = λ v.
void expectEigenvectors(const qvDMatrix a, const qvDVector e, const qvDVectors vectors, double tolerance)
{
    // A failed ASSERT leaves only this function, so expectEigen still goes on to free the vectors.
    ASSERT_NE(vectors, nullptr);
    ASSERT_EQ(vectors->num_vector, e->length);
    const CMatrix ac = toC(a);
    // The tolerance grows with the largest entry but is not scaled below 1, so small or zero
    // matrices are held to an absolute limit.
    const double scale = std::max(1.0, maxAbs(ac));
    for (long k = 0; k < e->length; k++) {
        const qvDVector v = vectors->vector[k];
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v->length, a->row);
        double norm = 0, residual = 0;
        for (long i = 0; i < a->row; i++) {
            Complex av = 0;
            for (long j = 0; j < a->col; j++) av += ac[i][j] * at(v, j);
            // Keeps the largest component of A v − λ v. The sum is complex even for a real matrix,
            // which can have complex eigenvectors.
            residual = std::max(residual, std::abs(av - at(e, k) * at(v, i)));
            // std::norm is the squared magnitude, so the sum can be compared with 1 without a
            // square root.
            norm += std::norm(at(v, i));
        }
        EXPECT_NEAR(norm, 1, 1e-12) << k;
        EXPECT_LE(residual, tolerance * scale) << "eigenvector " << k << " of " << at(e, k);
    }
}

// Eigenvalues equal to the reference and eigenvectors that fit them.
void expectEigen(const qvDMatrix a, double tolerance)
{
    qvDVectors vectors = nullptr;
    // The vectors come back through the last argument and belong to the caller, who must release
    // them with xdvsfree.
    V e(xdmeigdsqr(a, 0, 0, &vectors));
    ASSERT_NE(e.p, nullptr);
    EXPECT_TRUE(sameMultiset(valuesOf(e), referenceEigenvalues(a), tolerance * std::max(1.0, maxAbs(toC(a)))));
    expectEigenvectors(a, e, vectors, tolerance);
    xdvsfree(vectors);
}

// Coefficients start with the highest power: {1, -3, 2} is x² − 3x + 2. A null answer becomes an
// empty list, so it shows up as a mismatch and is not dereferenced.
std::vector<Complex> roots(const Values &re, const Values &im = {})
{
    V p(makeVector(re, im));
    V r(xdvroots(p, 0));
    return r.p == nullptr ? std::vector<Complex>{} : valuesOf(r);
}

} // namespace

TEST(Eigen, RealAndComplexMatricesOverSizes)
{
    std::mt19937 random(47);
    for (bool complex : {false, true}) {
        // Sizes 1 and 2 have nothing below the subdiagonal to reduce; the larger ones do.
        for (long n : {1, 2, 3, 4, 6, 9, 14}) {
            SCOPED_TRACE(testing::Message() << "n = " << n << (complex ? " complex" : " real"));
            M a(randomMatrix(n, n, complex, random));
            expectEigen(a, 1e-10);
        }
    }
}

TEST(Eigen, SymmetricHermitianSingularAndIllConditionedMatrices)
{
    std::mt19937 random(53);
    // The eigenvalues are 2 and 2 ± √2.
    M sym(makeMatrix({{2, 1, 0}, {1, 2, 1}, {0, 1, 2}}));
    expectEigen(sym, 1e-12);
    M hermitian(makeMatrix({{1, 0}, {0, 1}}, {{0, 1}, {-1, 0}}));
    expectEigen(hermitian, 1e-12);  // 0 and 2: the block's off-diagonal parts are imaginary
    M hermitian3(makeMatrix({{2, 1, 0}, {1, 3, 1}, {0, 1, 4}}, {{0, 1, 2}, {-1, 0, 1}, {-2, -1, 0}}));
    expectEigen(hermitian3, 1e-12);
    for (bool complex : {false, true}) {
        // Rank 2 in five dimensions makes 0 an eigenvalue at least three times over.
        M rank2(lowRank(5, 5, 2, complex, random));
        expectEigen(rank2, 1e-10);
    }
    // A Hilbert matrix is badly conditioned for solving, but it is symmetric, so its eigenvalues
    // are still well determined and a tight tolerance is fair.
    M h(hilbert(7));
    expectEigen(h, 1e-12);
    M zero(xdmalloc(3, 3));
    dmnums(zero, 0, 0, 0);
    // Tolerance 0 demands exact zeros; any unit vectors then fit.
    expectEigen(zero, 0);
    M eye(xdmeye(4, 4));
    expectEigen(eye, 1e-15);
}

// Repeated eigenvalues with independent eigenvectors, where back substitution
// meets a zero pivot.
TEST(Eigen, RepeatedEigenvaluesStillGiveEigenvectors)
{
    // For λ = 1 the middle pivot is 1 − 1 = 0. The two eigenvectors are along (0, 1, 0) and (−1,
    // 0, 1), so a zero pivot must not end in a division by zero.
    M t(makeMatrix({{2, 0, 1}, {0, 1, 0}, {0, 0, 1}}));
    expectEigen(t, 1e-12);
    M d(makeMatrix({{3, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 1}}));
    expectEigen(d, 1e-14);
}

TEST(Eigen, KnownSmallCases)
{
    M one(makeMatrix({{-2.5}}));
    qvDVectors vectors = nullptr;
    V e1(xdmeigdsqr(one, 0, 0, &vectors));
    EXPECT_EQ(realOf(e1), (Values{-2.5}));
    EXPECT_EQ(realOf(vectors->vector[0]), (Values{1}));
    xdvsfree(vectors);

    M rotation(makeMatrix({{0, -1}, {1, 0}}));
    V e(xdmeigdsqr(rotation, 0, 0, &vectors));
    // This comparison is ordered: the value with the positive imaginary part comes first, and its
    // vector is the conjugate of the second one.
    EXPECT_EQ(valuesOf(e), (std::vector<Complex>{{0, 1}, {0, -1}}));
    for (long i = 0; i < 2; i++) EXPECT_EQ(at(vectors->vector[0], i), std::conj(at(vectors->vector[1], i)));
    expectEigenvectors(rotation, e, vectors, 1e-15);
    xdvsfree(vectors);

    // A close pair: 1 ± 5e-10 i.
    M close(makeMatrix({{1, 1e-9}, {-2.5e-10, 1}}));
    // The product of the off-diagonal elements is −2.5e-19, whose root is 5e-10 i. Working from
    // the trace and determinant would lose it, as 1 + 2.5e-19 rounds to 1 in a double.
    V ec(xdmeigdsqr(close, 0, 0, nullptr));
    EXPECT_EQ(ec->data[0], 1.0);
    EXPECT_NEAR(std::fabs(ec->imag[0]), 5e-10, 1e-24);

    M diag(makeMatrix({{1, 0, 0}, {0, -4, 0}, {0, 0, 2}}));
    // A diagonal matrix has no off-diagonal weight to even out, so balancing must return it
    // unchanged.
    M balanced(xdmbalance(diag, nullptr));
    EXPECT_EQ(realRows(balanced), realRows(diag));
    V ed(xdmeigdsqr(diag, 0, 0, nullptr));
    // The values are exact and in diagonal order, and real eigenvalues bring no imaginary part.
    EXPECT_EQ(realOf(ed), (Values{1, -4, 2}));
    EXPECT_EQ(ed->imag, nullptr);

    M wide(xdmalloc(2, 3));
    // A matrix that is not square gives null and also sets the vector output to null, so the
    // pointer from the earlier call does not linger.
    EXPECT_EQ(xdmeigdsqr(wide, 0, 0, &vectors), nullptr);
    EXPECT_EQ(vectors, nullptr);
    EXPECT_EQ(xdveig(wide, 1, 1), nullptr);

    // The answer has five elements: the three eigenvalues, then zeros.
    V padded(xdveig(diag, 2, -5));
    EXPECT_EQ(realOf(padded), (Values{1, -4, 2, 0, 0}));
}

// 2 × 2 blocks with real eigenvalues are split into their two values, also
// where such a block is cut off at the bottom of the Schur form.
TEST(Eigen, BlocksWithRealEigenvaluesGiveTwoRealValues)
{
    // The trace is 6 and the determinant 5 − 8 = −3, so the eigenvalues are 3 ± √(9 + 3).
    const double s12 = std::sqrt(12.0);
    M block(makeMatrix({{1, 2}, {4, 5}}));
    V e(xdmeigdsqr(block, 0, 0, nullptr));
    EXPECT_EQ(e->imag, nullptr);
    EXPECT_TRUE(sameMultiset(valuesOf(e), {3 + s12, 3 - s12}, 1e-14));

    // 1e-20 is negligible beside 7 and 1, so the 7 splits off and leaves the block from above in
    // the last two rows.
    M cutOff(makeMatrix({{7, 1, 1}, {1e-20, 1, 2}, {0, 4, 5}}));
    qvDVectors vectors = nullptr;
    V e3(xdmeigdsqr(cutOff, 0, 0, &vectors));
    EXPECT_EQ(e3->imag, nullptr);
    EXPECT_TRUE(sameMultiset(valuesOf(e3), {7, 3 + s12, 3 - s12}, 1e-13));
    expectEigenvectors(cutOff, e3, vectors, 1e-13);
    xdvsfree(vectors);

    // A step limit leaves blocks unconverged; their values stay numbers.
    std::mt19937 random(59);
    M a(randomMatrix(8, 8, false, random));
    V limited(xdmeigdsqr(a, 1, 0, nullptr));
    for (long i = 0; i < 8; i++) {
        EXPECT_TRUE(std::isfinite(limited->data[i]));
        // The imaginary part exists only if some value needs it, so it is tested before use.
        if (limited->imag != nullptr) {
            EXPECT_TRUE(std::isfinite(limited->imag[i]));
        }
    }
}

TEST(Eigen, SchurFormOfAGeneralMatrix)
{
    std::mt19937 random(61);
    for (bool complex : {false, true}) {
        M a(randomMatrix(6, 6, complex, random));
        qvDMatrix factor = nullptr;
        // Returns T and hands out Q through factor, with A = Q T Q^H; both are checked below.
        M t(xdmdsqrloop(a, 0, 0, &factor));
        M q(factor);
        const CMatrix qc = toC(q), tc = toC(t);
        EXPECT_LT(maxDiff(product(adjoint(qc), qc), identity(6)), 1e-13);
        // Deflation drops subdiagonal elements below 1e-12 of their neighbours.
        EXPECT_LT(maxDiff(product(product(qc, tc), adjoint(qc)), toC(a)), 1e-11);
        for (long i = 1; i < 6; i++) {
            for (long j = 0; j + 1 < i; j++) EXPECT_EQ(tc[i][j], Complex(0));
            // Only a real matrix keeps 2 × 2 blocks, and never two in a row.
            if (tc[i][i - 1] != Complex(0)) {
                EXPECT_FALSE(complex);
                // Two nonzero neighbours on the subdiagonal would join into a 3 × 3 block. If
                // element (3, 2) is nonzero, (2, 1) must be exactly zero.
                if (i > 1) {
                    EXPECT_EQ(tc[i - 1][i - 2], Complex(0));
                }
            }
        }
    }
}

TEST(Eigen, DegenerateInputEnds)
{
    M nan(xdmalloc(4, 4));
    dmnums(nan, 0, 0, std::nan(""));
    // Comparisons with NaN are false, so a convergence test may not succeed. The call must still
    // end and return a vector; its values are not checked.
    V e(xdmeigdsqr(nan, 0, 0, nullptr));
    ASSERT_NE(e.p, nullptr);
    // The only eigenvalue is 0, with a single independent eigenvector, so only the values are
    // asked for.
    M nilpotent(makeMatrix({{0, 1, 0}, {0, 0, 1}, {0, 0, 0}}));
    V z(xdmeigdsqr(nilpotent, 0, 0, nullptr));
    EXPECT_EQ(realOf(z), (Values{0, 0, 0}));
}

TEST(Eigen, ShiftPolynomials)
{
    M block(makeMatrix({{1.1, 0.19}, {1, 2.9}}));  // eigenvalues 1 and 3
    double b = 0, c = 0;
    int nonreal = -1;
    dsqrpolyreal(block, 2, &b, &c, &nonreal);
    // The polynomial x² + bx + c is (x − 3)², not (x − 1)(x − 3): 3 is the eigenvalue nearer the
    // last diagonal element 2.9, and it is used twice.
    EXPECT_NEAR(b, -6, 1e-14);
    EXPECT_NEAR(c, 9, 1e-13);
    EXPECT_EQ(nonreal, 0);
    M rotation(makeMatrix({{0, -1}, {1, 0}}));
    dsqrpolyreal(rotation, 2, &b, &c, &nonreal);
    // A conjugate pair is kept whole: (x − i)(x + i) = x² + 1.
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(c, 1.0);
    EXPECT_EQ(nonreal, 1);

    double bi = 0, ci = 0;
    M complexOffDiagonal(makeMatrix({{0, 0}, {0, 0}}, {{0, 1}, {1, 0}}));
    dsqrpoly(complexOffDiagonal, 2, &b, &bi, &c, &ci, &nonreal);
    EXPECT_EQ(nonreal, 1);
    EXPECT_EQ(c, 1.0);  // −(i · i)

    double value = 0, limit = 0;
    M small(makeMatrix({{2, 5}, {1e-13, 3}}));
    // The element 1e-13 lies below the limit 5e-12, so it counts as zero; both numbers are handed
    // back.
    EXPECT_TRUE(dsqrdeflatecheck(small, 2, 1, 0, 1e-12, &value, &limit));
    EXPECT_EQ(value, 1e-13);
    EXPECT_DOUBLE_EQ(limit, 5e-12);
}

TEST(Eigen, Balancing)
{
    // Each off-diagonal pair multiplies to 1, as 1e6 · 1e-6 does, so scaling can even the pairs
    // out and shrink the norm greatly.
    M a(makeMatrix({{1, 1e6, 0}, {1e-6, 2, 1e3}, {0, 1e-3, 3}}));
    qvDMatrix scaling = nullptr;
    M b(xdmbalance(a, &scaling));
    M d(scaling);
    // D⁻¹ A D, with powers of 2 on D's diagonal.
    for (long i = 0; i < 3; i++) {
        const double exponent = std::log2(d->data[i][i]);
        EXPECT_EQ(exponent, std::round(exponent));
        for (long j = 0; j < 3; j++) {
            EXPECT_DOUBLE_EQ(b->data[i][j], a->data[i][j] * d->data[j][j] / d->data[i][i]);
        }
    }
    EXPECT_LT(dmonenorm(b), dmonenorm(a) / 100);
    // D⁻¹ A D is similar to A, so the eigenvalues of b must match the reference of the unbalanced
    // a.
    V eb(xdmeigdsqr(b, 0, 0, nullptr));
    EXPECT_TRUE(sameMultiset(valuesOf(eb), referenceEigenvalues(a), 1e-9));

    M wide(xdmalloc(2, 3)), small(xdmalloc(2, 2));
    EXPECT_FALSE(dmbalance(wide, nullptr));
    // A 2 × 2 scaling matrix cannot hold the factors of a 3 × 3 one.
    EXPECT_FALSE(dmbalance(a, small));
    EXPECT_EQ(xdmbalance(wide, &scaling), nullptr);
}

TEST(Roots, CompanionMatrix)
{
    // 2x² + 4x + 6 is divided by its leading 2, and the negated quotients −2 and −3 form the top
    // row.
    V p(makeVector({2, 4, 6}));
    long offset = -1, tail = -1;
    M c(xdmcompan(p, 0, &offset, &tail));
    EXPECT_EQ(realRows(c), (Rows{{-2, -3}, {1, 0}}));
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(tail, 0);

    // One leading and two trailing zeros are trimmed and reported as offset and tail. What remains
    // is x + 2, whose matrix is the single element −2.
    V trimmed(makeVector({0, 1, 2, 0, 0}));
    M ct(xdmcompan(trimmed, 0, &offset, &tail));
    EXPECT_EQ(realRows(ct), (Rows{{-2}}));
    EXPECT_EQ(offset, 1);
    EXPECT_EQ(tail, 2);

    // With no nonzero coefficient there is no matrix, and both counts equal the full length.
    V zeros(makeVector({0, 0, 0}));
    EXPECT_EQ(xdmcompan(zeros, 0, &offset, &tail), nullptr);
    EXPECT_EQ(offset, 3);
    EXPECT_EQ(tail, 3);

    V complex(makeVector({1, 0}, {0, 2}));  // x + 2i: the companion matrix is (−2i)
    M cc(xdmcompan(complex, 0, nullptr, nullptr));
    EXPECT_EQ(at(cc, 0, 0), Complex(0, -2));
}

TEST(Roots, KnownPolynomials)
{
    EXPECT_TRUE(sameMultiset(roots({1, -3, 2}), {2, 1}, 1e-14));
    // The leading zero lowers the degree, and the answer is filled up with a 0. In the next line
    // the 0 is a true root, from the trailing zero.
    EXPECT_TRUE(sameMultiset(roots({0, 1, -3, 2}), {2, 1, 0}, 1e-14));
    EXPECT_TRUE(sameMultiset(roots({1, 2, 0}), {-2, 0}, 1e-14));
    // Trimming the zeros leaves only a constant, and the answer then holds one zero per
    // coefficient.
    EXPECT_EQ(roots({5}), (std::vector<Complex>{0}));
    EXPECT_EQ(roots({0, 3, 0}), (std::vector<Complex>{0, 0, 0}));
    // Called directly, since roots() would turn the null into an empty list.
    V zeros(makeVector({0, 0}));
    EXPECT_EQ(xdvroots(zeros, 0), nullptr);

    // Complex and repeated roots, and the cyclic companion matrices of
    // x^n − 1.
    EXPECT_TRUE(sameMultiset(roots({1, 0, 1}), {{0, 1}, {0, -1}}, 1e-14));
    // A double root is accurate only to about the square root of the machine precision, 1e-8, and
    // a fourfold one to its fourth root, 1e-4. Hence the loose tolerances here and in the next
    // line.
    EXPECT_TRUE(sameMultiset(roots({1, 0, -3, 2}), {1, 1, -2}, 1e-7));
    EXPECT_TRUE(sameMultiset(roots({1, -4, 6, -4, 1}), {1, 1, 1, 1}, 1e-3));
    const double h = std::sqrt(3.0) / 2;
    // Such a matrix is a permutation, which a QR step without a shift leaves as it is, so these
    // cases need a shift that breaks the symmetry.
    EXPECT_TRUE(sameMultiset(roots({1, 0, 0, -1}), {1, {-0.5, h}, {-0.5, -h}}, 1e-14));
    EXPECT_TRUE(sameMultiset(roots({1, 0, 0, 0, -1}), {1, -1, {0, 1}, {0, -1}}, 1e-14));
    // The roots of x^8 + 1 lie on the unit circle at the odd multiples of π/8.
    EXPECT_TRUE(sameMultiset(roots({1, 0, 0, 0, 0, 0, 0, 0, 1}),
                             {{std::cos(M_PI / 8), std::sin(M_PI / 8)},
                              {std::cos(M_PI / 8), -std::sin(M_PI / 8)},
                              {-std::cos(M_PI / 8), std::sin(M_PI / 8)},
                              {-std::cos(M_PI / 8), -std::sin(M_PI / 8)},
                              {std::cos(3 * M_PI / 8), std::sin(3 * M_PI / 8)},
                              {std::cos(3 * M_PI / 8), -std::sin(3 * M_PI / 8)},
                              {-std::cos(3 * M_PI / 8), std::sin(3 * M_PI / 8)},
                              {-std::cos(3 * M_PI / 8), -std::sin(3 * M_PI / 8)}},
                             1e-13));

    // (x − 1)(x − 2) … (x − 10), badly conditioned in its coefficients.
    Values coefficients{1};
    for (int r = 1; r <= 10; r++) {
        coefficients.push_back(0);
        // Multiplies by (x − r) in place. Going from the back keeps coefficients[i - 1] at its old
        // value: for r = 2, {1, −1, 0} becomes {1, −3, 2}.
        for (size_t i = coefficients.size() - 1; i > 0; i--) coefficients[i] -= r * coefficients[i - 1];
    }
    EXPECT_TRUE(sameMultiset(roots(coefficients), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1e-8));

    // (x − i)(x − 2) = x² − (2 + i) x + 2i.
    EXPECT_TRUE(sameMultiset(roots({1, -2, 0}, {0, -1, 2}), {{0, 1}, 2}, 1e-14));
}
