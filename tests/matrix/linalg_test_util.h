/*
 * Gives the decomposition tests an independent yardstick. Library matrices and vectors are copied
 * into nested std::vector matrices of complex numbers, on which simple products, adjoints and
 * differences measure residuals, while column-major copies go to LAPACK for reference singular
 * values and eigenvalues. Real input is widened with zero imaginary parts, so one set of checks
 * serves both kinds of element. The builders return raw library objects that the caller must free,
 * for example by wrapping them in M or V.
 */
#ifndef QV_TESTS_MATRIX_LINALG_TEST_UTIL_H
#define QV_TESTS_MATRIX_LINALG_TEST_UTIL_H

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "tests/matrix/matrix_test_util.h"

// The reference routines the decompositions are checked against (Fortran
// calling convention: every argument by address, matrices column-major).
using Complex = std::complex<double>;
extern "C" {
// These declarations must match the LAPACK symbols exactly, since C linkage carries no argument
// types and the linker would accept a mismatch.
void dgetrf_(const int *m, const int *n, double *a, const int *lda, int *ipiv, int *info);
void dgetri_(const int *n, double *a, const int *lda, const int *ipiv, double *work, const int *lwork, int *info);
void zgetrf_(const int *m, const int *n, Complex *a, const int *lda, int *ipiv, int *info);
void dgesvd_(const char *jobu, const char *jobvt, const int *m, const int *n, double *a, const int *lda, double *s,
             double *u, const int *ldu, double *vt, const int *ldvt, double *work, const int *lwork, int *info);
void zgesvd_(const char *jobu, const char *jobvt, const int *m, const int *n, Complex *a, const int *lda, double *s,
             Complex *u, const int *ldu, Complex *vt, const int *ldvt, Complex *work, const int *lwork,
             double *rwork, int *info);
void dgeev_(const char *jobvl, const char *jobvr, const int *n, double *a, const int *lda, double *wr, double *wi,
            double *vl, const int *ldvl, double *vr, const int *ldvr, double *work, const int *lwork, int *info);
void zgeev_(const char *jobvl, const char *jobvr, const int *n, Complex *a, const int *lda, Complex *w, Complex *vl,
            const int *ldvl, Complex *vr, const int *ldvr, Complex *work, const int *lwork, double *rwork,
            int *info);
void dpotrf_(const char *uplo, const int *n, double *a, const int *lda, int *info);
}

namespace linalg {

using CMatrix = std::vector<std::vector<Complex>>;

// A null imag marks a real matrix, so its elements read as x + 0i and callers need no separate
// real path.
inline Complex at(const qvDMatrix a, long i, long j)
{
    return {a->data[i][j], a->imag != nullptr ? a->imag[i][j] : 0.0};
}

inline Complex at(const qvDVector v, long i)
{
    return {v->data[i], v->imag != nullptr ? v->imag[i] : 0.0};
}

inline CMatrix toC(const qvDMatrix a)
{
    CMatrix m(static_cast<size_t>(a->row), std::vector<Complex>(static_cast<size_t>(a->col)));
    for (long i = 0; i < a->row; i++) {
        for (long j = 0; j < a->col; j++) m[i][j] = at(a, i, j);
    }
    return m;
}

// Needs each row of a to hold b.size() elements. The i, k, j order adds multiples of whole rows of
// b into a result that starts at zero. An empty b gives rows without columns.
inline CMatrix product(const CMatrix &a, const CMatrix &b)
{
    const size_t inner = b.size(), cols = b.empty() ? 0 : b[0].size();
    CMatrix c(a.size(), std::vector<Complex>(cols));
    for (size_t i = 0; i < a.size(); i++) {
        for (size_t k = 0; k < inner; k++) {
            for (size_t j = 0; j < cols; j++) c[i][j] += a[i][k] * b[k][j];
        }
    }
    return c;
}

// Conjugate transpose; for a real matrix, whose imaginary parts are zero, this is the plain
// transpose.
inline CMatrix adjoint(const CMatrix &a)
{
    const size_t cols = a.empty() ? 0 : a[0].size();
    CMatrix c(cols, std::vector<Complex>(a.size()));
    for (size_t i = 0; i < a.size(); i++) {
        for (size_t j = 0; j < cols; j++) c[j][i] = std::conj(a[i][j]);
    }
    return c;
}

// The largest element magnitude of a − b (the shapes must agree).
inline double maxDiff(const CMatrix &a, const CMatrix &b)
{
    double d = 0;
    for (size_t i = 0; i < a.size(); i++) {
        for (size_t j = 0; j < a[i].size(); j++) d = std::max(d, std::abs(a[i][j] - b[i][j]));
    }
    return d;
}

inline double maxAbs(const CMatrix &a)
{
    double d = 0;
    for (const auto &row : a) {
        for (Complex x : row) d = std::max(d, std::abs(x));
    }
    return d;
}

inline CMatrix identity(size_t n)
{
    CMatrix m(n, std::vector<Complex>(n));
    for (size_t i = 0; i < n; i++) m[i][i] = 1;
    return m;
}

// The leading rows × cols block.
inline CMatrix block(const CMatrix &a, size_t rows, size_t cols)
{
    // rows and cols must not exceed the shape of a, as nothing is clamped.
    CMatrix c(rows, std::vector<Complex>(cols));
    for (size_t i = 0; i < rows; i++) {
        for (size_t j = 0; j < cols; j++) c[i][j] = a[i][j];
    }
    return c;
}

// Each element draws its real part and then, if complex, its imaginary part from the shared
// generator. Changing the draw order or adding a draw changes what later calls produce in a seeded
// test.
inline qvDMatrix randomMatrix(long rows, long cols, bool complex, std::mt19937 &random)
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

inline qvDVector randomVector(long length, bool complex, std::mt19937 &random)
{
    std::uniform_real_distribution<double> value(-1, 1);
    qvDVector v = complex ? xdvrialloc(length) : xdvalloc(length);
    for (long i = 0; i < length; i++) {
        v->data[i] = value(random);
        if (complex) v->imag[i] = value(random);
    }
    return v;
}

// The Hilbert matrix 1 / (i + j + 1): symmetric, positive definite and badly
// conditioned (about 1.5e10 at order 8).
inline qvDMatrix hilbert(long n)
{
    qvDMatrix a = xdmalloc(n, n);
    for (long i = 0; i < n; i++) {
        for (long j = 0; j < n; j++) a->data[i][j] = 1.0 / double(i + j + 1);
    }
    return a;
}

// A rows × cols matrix of rank r: the product of random rows × r and r × cols
// factors.
inline qvDMatrix lowRank(long rows, long cols, long r, bool complex, std::mt19937 &random)
{
    // The factors are freed on return; the product belongs to the caller. Rank r needs r at most
    // min(rows, cols), since a 3 × 4 product of factors with r = 5 still has rank 3 at most.
    M f(randomMatrix(rows, r, complex, random));
    M g(randomMatrix(r, cols, complex, random));
    return xdmtimes(f, g);
}

// Column-major copies for the reference routines.
inline std::vector<double> columnMajor(const qvDMatrix a)
{
    std::vector<double> m(static_cast<size_t>(a->row * a->col));
    for (long i = 0; i < a->row; i++) {
        // Column j starts at j * row: in a 2 × 3 matrix, element (0, 1) goes to index 2 and (1, 2)
        // to index 5.
        for (long j = 0; j < a->col; j++) m[static_cast<size_t>(j * a->row + i)] = a->data[i][j];
    }
    return m;
}

inline std::vector<Complex> columnMajorC(const qvDMatrix a)
{
    std::vector<Complex> m(static_cast<size_t>(a->row * a->col));
    for (long i = 0; i < a->row; i++) {
        for (long j = 0; j < a->col; j++) m[static_cast<size_t>(j * a->row + i)] = at(a, i, j);
    }
    return m;
}

// The reference singular values, largest first.
inline std::vector<double> referenceSingularValues(const qvDMatrix a)
{
    // LAPACK wants leading dimensions of at least 1 even for an empty matrix, hence the max; one
    // serves the u and vt that are not computed.
    const int m = int(a->row), n = int(a->col), k = std::min(m, n), lda = std::max(m, 1), one = 1;
    std::vector<double> s(static_cast<size_t>(k));
    int info = 0, lwork = -1;
    if (a->imag == nullptr) {
        std::vector<double> m0 = columnMajor(a);
        double size = 0, dummy = 0;
        // With lwork = -1 this only asks for the best workspace length, returned in size; the
        // matrix is left as it was for the real call below.
        dgesvd_("N", "N", &m, &n, m0.data(), &lda, s.data(), &dummy, &one, &dummy, &one, &size, &lwork, &info);
        lwork = int(size);
        std::vector<double> work(static_cast<size_t>(lwork));
        dgesvd_("N", "N", &m, &n, m0.data(), &lda, s.data(), &dummy, &one, &dummy, &one, work.data(), &lwork, &info);
    } else {
        std::vector<Complex> m0 = columnMajorC(a);
        Complex size = 0, dummy = 0;
        // zgesvd needs 5 * min(m, n) reals here, and the max keeps the array non-empty.
        std::vector<double> rwork(static_cast<size_t>(5 * std::max(k, 1)));
        zgesvd_("N", "N", &m, &n, m0.data(), &lda, s.data(), &dummy, &one, &dummy, &one, &size, &lwork,
                rwork.data(), &info);
        lwork = int(size.real());
        std::vector<Complex> work(static_cast<size_t>(lwork));
        zgesvd_("N", "N", &m, &n, m0.data(), &lda, s.data(), &dummy, &one, &dummy, &one, work.data(), &lwork,
                rwork.data(), &info);
    }
    EXPECT_EQ(info, 0);
    return s;
}

// The reference eigenvalues of a square matrix, in no particular order.
inline std::vector<Complex> referenceEigenvalues(const qvDMatrix a)
{
    const int n = int(a->row), lda = std::max(n, 1), one = 1;
    std::vector<Complex> w(static_cast<size_t>(n));
    // A fixed 8n is above the least that either driver needs without eigenvectors (3n real, 2n
    // complex), so no size query is made.
    int info = 0, lwork = std::max(1, 8 * n);
    if (a->imag == nullptr) {
        std::vector<double> m0 = columnMajor(a), wr(w.size()), wi(w.size()), work(static_cast<size_t>(lwork));
        double dummy = 0;
        dgeev_("N", "N", &n, m0.data(), &lda, wr.data(), wi.data(), &dummy, &one, &dummy, &one, work.data(), &lwork,
               &info);
        // dgeev splits real and imaginary parts into two arrays, while zgeev fills w directly.
        for (size_t i = 0; i < w.size(); i++) w[i] = {wr[i], wi[i]};
    } else {
        std::vector<Complex> m0 = columnMajorC(a), work(static_cast<size_t>(lwork));
        std::vector<double> rwork(static_cast<size_t>(2 * std::max(n, 1)));
        Complex dummy = 0;
        zgeev_("N", "N", &n, m0.data(), &lda, w.data(), &dummy, &one, &dummy, &one, work.data(), &lwork,
               rwork.data(), &info);
    }
    EXPECT_EQ(info, 0);
    return w;
}

// True when every value of `got` pairs with a distinct value of `want`
// within tol (greedy nearest matching, enough for separated values).
inline bool sameMultiset(std::vector<Complex> got, std::vector<Complex> want, double tol)
{
    // Equal sizes make the pairing complete: once every got value has taken a want value, none is
    // left over.
    if (got.size() != want.size()) return false;
    for (Complex g : got) {
        auto nearest = std::min_element(want.begin(), want.end(),
                                        [g](Complex x, Complex y) { return std::abs(x - g) < std::abs(y - g); });
        if (nearest == want.end() || std::abs(*nearest - g) > tol) return false;
        // Removing the match keeps pairs distinct: got {1, 1} against want {1, 2} with tol 0.1
        // fails at the second 1, whose nearest remaining value is 2.
        want.erase(nearest);
    }
    return true;
}

// Widens a vector to the form sameMultiset takes.
inline std::vector<Complex> valuesOf(const qvDVector v)
{
    std::vector<Complex> values;
    for (long i = 0; i < v->length; i++) values.push_back(at(v, i));
    return values;
}

} // namespace linalg

#endif
