/*
 * Finds eigenvalues and eigenvectors of square matrices by the double-shift QR iteration, and
 * polynomial roots as eigenvalues of a companion matrix. xdmdsqrloop brings a copy of the matrix
 * to Hessenberg form and then, through iterate and francisStep, to a quasi-triangular T, gathering
 * the rotations in Q if asked. xdmeigdsqr reads the eigenvalues from the diagonal blocks of T, and
 * calcEigenVectors solves for vectors of T and maps them back with Q. The steps share the small
 * buffers w, v and vconj, whose lengths change during a step. xdvroots chains xdmcompan, dmbalance
 * and xdmeigdsqr.
 */
#include "matrix/eig.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "base/qvDebug.h"
#include "matrix/house.h"
#include "matrix/lareflect.h"
#include "matrix/mmake.h"
#include "matrix/mproduct.h"
#include "matrix/mstorage.h"
#include "vector/vector.h"

namespace {

using namespace qv::la;
using qv::isComplex;
using Storage = qv::MatrixStorage<double>;

// Used when a caller passes a tolerance of 0 or less.
constexpr double kDefaultTolerance = 1e-12;

bool isSquare(const qvDMatrix a)
{
    return a != nullptr && a->row == a->col;
}

double magnitudeAt(const qvDMatrix t, long i, long j)
{
    return isComplex(t) ? hypotOf(t->data[i][j], t->imag[i][j]) : std::fabs(t->data[i][j]);
}

// T(l, l − 1) is exactly 0 or small against its diagonal neighbours.
bool negligible(const qvDMatrix t, long l, double tol)
{
    // Needs l >= 1. The separate test for 0 matters when both neighbours are 0 as well, as value <
    // 0 would then be false. With tol = 1e-12 and neighbours of size 3 and 1, anything under 4e-12
    // counts as negligible.
    const double value = magnitudeAt(t, l, l - 1);
    return value == 0 || value < tol * (magnitudeAt(t, l, l) + magnitudeAt(t, l - 1, l - 1));
}

bool isHessenberg(const qvDMatrix t)
{
    // The test is for exact zeros, without a tolerance, on everything below the first subdiagonal.
    for (long i = 2; i < t->row; i++) {
        for (long j = 0; j + 1 < i; j++) {
            if (t->data[i][j] != 0 || (isComplex(t) && t->imag[i][j] != 0)) return false;
        }
    }
    return true;
}

template <class S>
S scalar(double re, double im)
{
    if constexpr (kComplex<S>) {
        return Cx(re, im);
    } else {
        return re;
    }
}

Cx principalRoot(Cx z)
{
    const double m = mag(z);
    // For z = 3 + 4i, m = 5 and the root is 2 + i; for z = -4 it is 2i. The maximum with 0 catches
    // a sum or difference that rounding has pushed just below zero.
    const double re = std::sqrt(std::max(0.0, (m + z.re) / 2)), im = std::sqrt(std::max(0.0, (m - z.re) / 2));
    return {re, z.im < 0 ? -im : im};
}

// The 2 × 2 system (T − λ I) x = y at rows r, r + 1 and columns c, c + 1; a
// determinant below floor is replaced by floor (false when it is 0 then).
template <class S>
bool solve2x2(MatView<S> t, long r, long c, S lambda, S y0, S y1, S &x0, S &x1, double floor)
{
    const S a11 = t(r, c) - lambda, a12 = t(r, c + 1), a21 = t(r + 1, c), a22 = t(r + 1, c + 1) - lambda;
    S det = a22 * a11 - a12 * a21;
    // With a floor of 0 the system fails on a determinant of exactly 0. A positive floor lets a
    // nearly singular system go on with a bounded divisor.
    if (mag(det) <= floor) {
        if (floor == 0) {
            qvDebug(10, "solve2x2LinearEquations", "solve2x2LinearEquations failed\n");
            return false;
        }
        det = S(floor);
    }
    // Cramer's rule, with a22 * a11 - a12 * a21 as the determinant.
    x0 = (a22 * y0 - a12 * y1) / det;
    x1 = (a11 * y1 - a21 * y0) / det;
    return true;
}

// Back substitution in the leading n × n quasi-triangular block of t.
template <class S, class Y, class X>
void solveQuasiTriangle(qvDMatrix t, long n, S lambda, const Y &y, double tol, const X &x)
{
    const MatView<S> tv = view<S>(t);
    // Starts above 0 so that a block of zeros still has a nonzero scale.
    double size = DBL_MIN;
    for (long i = 0; i < n; i++) {
        for (long j = 0; j < n; j++) size = std::max(size, mag(tv(i, j)));
    }
    const double smallest = kEpsilon * size;
    // The right side of a row less the terms of the unknowns already solved, those right of column
    // m.
    auto residual = [&](long row, long m) {
        S r = y[row];
        for (long j = m + 1; j < n; j++) r -= tv(row, j) * x[j];
        return r;
    };
    for (long m = n - 1; m >= 0;) {
        // m == 0 has to be tested first, since negligible reads column m - 1.
        if (m == 0 || negligible(t, m, tol)) {
            S d = tv(m, m) - lambda;
            // The pivot vanishes when lambda also occurs on this part of the diagonal, as with
            // repeated eigenvalues. A tiny pivot gives a large x in place of a division by zero.
            if (mag(d) < smallest) d = S(smallest);
            x.set(m, residual(m, m) / d);
            m -= 1;
        } else {
            S x0 = 0, x1 = 0;
            // Both residuals leave out columns m - 1 and m, the two unknowns of this block. The
            // floor is smallest * size because a determinant is a product of two elements.
            solve2x2<S>(tv, m - 1, m - 1, lambda, residual(m - 1, m), residual(m, m), x0, x1, smallest * size);
            x.set(m - 1, x0);
            x.set(m, x1);
            m -= 2;
        }
    }
}

// A unitary rotation of rows and columns k, k + 1 that makes T(k + 1, k)
// zero, for a 2 × 2 block with eigenvalues of the scalar type (real ones for
// a real t). Q follows.
template <class S>
void splitBlock(qvDMatrix t, qvDMatrix q, long k)
{
    // For [2 1; 1 2], p = 0 and the root is 1, so z = 1 and g = (1, 1) / sqrt(2). The rotation
    // then leaves 3 and 1 on the diagonal: the eigenvalue that was picked comes first.
    const MatView<S> tv = view<S>(t);
    const S a = tv(k, k), b = tv(k, k + 1), c = tv(k + 1, k), d = tv(k + 1, k + 1);
    if (mag(c) == 0) return;
    // An eigenvector (λ − d, c) of the eigenvalue λ = d + z, with z the
    // larger root of z² − 2 p z − b c = 0, p = (a − d) / 2.
    const S p = (a - d) * 0.5;
    S z;
    if constexpr (kComplex<S>) {
        const Cx s = principalRoot(p * p + b * c);
        // Taking the root of larger magnitude avoids the cancellation between p and s that the
        // other one could suffer.
        z = mag(p + s) >= mag(p - s) ? p + s : p - s;
    } else {
        const double s = std::sqrt(std::max(0.0, p * p + b * c));
        z = p >= 0 ? p + s : p - s;
    }
    const double norm = std::sqrt(norm2(z) + norm2(c));
    const S g0 = z / norm, g1 = c / norm;
    // Rows are rotated over all columns, and columns over all rows, not just inside the block. The
    // elements outside it are needed later for the eigenvectors.
    for (long j = 0; j < t->col; j++) {
        const S r0 = tv(k, j), r1 = tv(k + 1, j);
        tv.set(k, j, conj(g0) * r0 + conj(g1) * r1);
        tv.set(k + 1, j, g0 * r1 - g1 * r0);
    }
    auto rotateColumns = [&](MatView<S> m, long rows) {
        for (long i = 0; i < rows; i++) {
            const S c0 = m(i, k), c1 = m(i, k + 1);
            m.set(i, k, c0 * g0 + c1 * g1);
            m.set(i, k + 1, c1 * conj(g0) - c0 * conj(g1));
        }
    };
    rotateColumns(tv, t->row);
    if (q != nullptr) rotateColumns(view<S>(q), q->row);
    // Rounding can leave a small remainder here; an exact 0 makes negligible accept the place
    // whatever the tolerance.
    tv.set(k + 1, k, S(0));
}

void split(qvDMatrix t, qvDMatrix q, long k)
{
    withScalar(isComplex(t), [&](auto s) { splitBlock<decltype(s)>(t, q, k); });
}

// Whether the real 2 × 2 block at k, k + 1 holds a complex conjugate pair:
// its discriminant p² + b c, p = (a − d) / 2, is negative.
double discriminant(const qvDMatrix t, long k)
{
    const double p = (t->data[k][k] - t->data[k + 1][k + 1]) / 2;
    // For [0 -1; 1 0], p = 0 and the result is -1, which means the pair i and -i.
    return p * p + t->data[k][k + 1] * t->data[k + 1][k];
}

bool holdsComplexPair(const qvDMatrix t, long k)
{
    return discriminant(t, k) < 0;
}

// One double-shift step on the window lo … hi.
template <class S>
int francisStep(qvDMatrix t, qvDMatrix q, long lo, long hi, qvDMatrix w, qvDVector v, qvDVector vconj)
{
    const MatView<S> tv = view<S>(t);
    double bre = 0, bim = 0, cre = 0, cim = 0;
    int nonreal = 0;
    // Gets the shift polynomial x² + b x + c from the 2 × 2 block that ends at hi.
    dsqrpoly(t, hi + 1, &bre, &bim, &cre, &cim, &nonreal);
    const S b = scalar<S>(bre, bim), c = scalar<S>(cre, cim);
    const long capacity = v->length;
    const long len = std::min(hi - lo + 1, 3L);
    const ArrView<S> vv = view<S>(v);
    // The length of v tells dsqrstepcore how many rows the reflection spans. It is changed through
    // the step and put back at the end, so the caller can reuse the buffer.
    v->length = len;
    // Both shifts are practically 0 here, and a fixed vector with equal elements is used instead.
    // It has unit length already, so it does not go through reflect.
    if (mag(b) < kEpsilon && mag(c) < kEpsilon) {
        for (long j = 0; j < len; j++) vv.set(j, S(1 / std::sqrt(double(len))));
    } else {
        for (long j = 0; j < len; j++) vv.set(j, tv(lo + j, lo) * tv(lo, lo) + tv(lo + j, lo + 1) * tv(lo + 1, lo));
        vv.set(0, vv[0] + b * tv(lo, lo) + c);
        vv.set(1, vv[1] + b * tv(lo + 1, lo));
        ArrView<S> x = vv;
        reflect<S>(x, len);
    }
    dsqrstepcore(t, q, hi + 1, w, v, vconj, lo);
    // The first reflection has put nonzero elements below the subdiagonal; each pass clears those
    // in column j - 1 and pushes the rest one place down. With lo = 0 and hi = 4 the lengths for j
    // = 1, 2, 3 are 3, 3 and 2.
    for (long j = lo + 1; j < hi; j++) {
        const long l = std::min(j + 3, hi + 1) - j;
        v->length = l;
        ArrView<S> x = vv;
        for (long i = 0; i < l; i++) x.set(i, tv(j + i, j - 1));
        reflect<S>(x, l);
        dsqrstepcore(t, q, hi + 1, w, v, vconj, j);
        // Sets exact zeros where rounding may have left small values, because dsqrstepcore skips
        // the columns further left on the ground that they are 0.
        for (long i = 1; i < l; i++) tv.set(j + i, j - 1, S(0));
    }
    v->length = capacity;
    return nonreal;
}

// The iteration on the Hessenberg t: steps on the lowest unreduced window,
// deflation of negligible subdiagonal elements (set to 0), and 2 × 2 blocks
// split unless they hold a complex pair of a real t.
template <class S>
void iterate(qvDMatrix t, qvDMatrix q, long maxStep, double tol)
{
    const long n = t->row;
    const bool complex = kComplex<S>;
    qvDMatrix w = complex ? xdmrialloc(3, 3) : xdmalloc(3, 3);
    qvDVector v = complex ? xdvrialloc(3) : xdvalloc(3);
    qvDVector vconj = complex ? xdvrialloc(3) : nullptr;
    // The default limit grows with the order: n = 4 gives 30 * 10 * 4 = 1200 steps. Only calls of
    // francisStep count towards it.
    const long limit = maxStep > 0 ? maxStep : 30 * std::max(10L, n) * n;
    const MatView<S> tv = view<S>(t);
    long steps = 0;
    for (long hi = n - 1; hi >= 1;) {
        long lo = hi;
        while (lo > 0 && !negligible(t, lo, tol)) lo--;
        // The window now starts after an exact zero, so it can be treated apart from the rows
        // above it.
        if (lo > 0) tv.set(lo, lo - 1, S(0));
        if (lo == hi) {
            hi -= 1;
            continue;
        }
        if (lo == hi - 1) {
            // A real rotation cannot make such a block triangular, so it stays as it is and
            // xdmeigdsqr reads the pair from it.
            if (!complex && holdsComplexPair(t, hi - 1)) {
                hi -= 2;
            } else {
                // hi stays the same: the split makes T(hi, hi - 1) zero, so the next pass finds a
                // window of one element and moves on.
                splitBlock<S>(t, q, lo);
            }
            continue;
        }
        // At the limit t is returned as it stands, possibly with parts that are not reduced yet.
        // The result does not tell this to the caller; the number of steps goes to the debug
        // output.
        if (steps >= limit) break;
        francisStep<S>(t, q, lo, hi, w, v, vconj);
        steps++;
    }
    qvDebug(80, "xdmdsqrloop", "N = %ld, steps = %ld\n", n, steps);
    xdvfree(vconj);
    xdvfree(v);
    Storage::release(w);
}

qvDVector newVector(long n, bool complex)
{
    qvDVector v = complex ? xdvrialloc(n) : xdvalloc(n);
    std::fill_n(v->data, n, 0.0);
    if (complex) std::fill_n(v->imag, n, 0.0);
    return v;
}

// The set takes over member and frees the vector that was in its place.
void storeMember(qvDVectors set, long k, qvDVector member)
{
    xdvfree(set->vector[k]);
    set->vector[k] = member;
}

void setElement(qvDVector v, long i, double re, double im)
{
    v->data[i] = re;
    // For a real vector the imaginary part is dropped.
    if (v->imag != nullptr) v->imag[i] = im;
}

} // namespace

// index counts from 1: the neighbours are the diagonal elements index - 1 and index - 2. Unlike
// negligible, the strict comparison gives false for a 0 between two zero diagonal elements.
qvBool dsqrdeflatecheck(qvDMatrix t, long index, long row, long col, double tol, double *value, double *limit)
{
    const double v = magnitudeAt(t, row, col);
    const double l = tol * (magnitudeAt(t, index - 1, index - 1) + magnitudeAt(t, index - 2, index - 2));
    if (value != nullptr) *value = v;
    if (limit != nullptr) *limit = l;
    return v < l;
}

void dsqrpolyreal(qvDMatrix t, long n, double *b, double *c, int *nonreal)
{
    const double t11 = t->data[n - 2][n - 2], t12 = t->data[n - 2][n - 1];
    const double t21 = t->data[n - 1][n - 2], t22 = t->data[n - 1][n - 1];
    const double tr = t22 + t11, det = t22 * t11 - t12 * t21;
    // With two real eigenvalues the one nearer to t22 is used for both shifts, so the polynomial
    // is (x - l)². For [2 1; 1 2] the trace is 4, the determinant 3 and s = 2; 3 and 1 are equally
    // near to 2, the tie goes to l2 = 1, and b = -2, c = 1. A double root takes the other branch
    // and sets nonreal to 1.
    if (tr * tr > 4 * det) {
        const double s = std::sqrt(tr * tr - 4 * det);
        const double l1 = (tr + s) / 2, l2 = (tr - s) / 2;
        const double l = std::fabs(l1 - t22) < std::fabs(l2 - t22) ? l1 : l2;
        *b = -2 * l;
        *c = l * l;
        *nonreal = 0;
    } else {
        *b = -tr;
        *c = det;
        *nonreal = 1;
    }
}

void dsqrpoly(qvDMatrix t, long n, double *b_re, double *b_im, double *c_re, double *c_im, int *nonreal)
{
    bool complexBlock = false;
    // Imaginary parts below kEpsilon throughout the trailing 2 × 2 block let a complex matrix use
    // the real formula.
    for (long i = n - 2; isComplex(t) && i < n; i++) {
        for (long j = n - 2; j < n; j++) complexBlock = complexBlock || std::fabs(t->imag[i][j]) >= kEpsilon;
    }
    if (complexBlock) {
        const MatView<Cx> tv = view<Cx>(t);
        const Cx b = -(tv(n - 2, n - 2) + tv(n - 1, n - 1));
        const Cx c = tv(n - 2, n - 2) * tv(n - 1, n - 1) - tv(n - 2, n - 1) * tv(n - 1, n - 2);
        *b_re = b.re;
        *b_im = b.im;
        *c_re = c.re;
        *c_im = c.im;
        *nonreal = 1;
        return;
    }
    dsqrpolyreal(t, n, b_re, c_re, nonreal);
    *b_im = 0;
    *c_im = 0;
}

void dsqrstepcore(qvDMatrix t, qvDMatrix q, long n, qvDMatrix w, qvDVector v, qvDVector vconj, long start)
{
    const bool complex = isComplex(t);
    const long len = v->length;
    if (complex) {
        // The buffer was made for three elements; its length has to follow v for the outer
        // product.
        vconj->length = len;
        if (!qv::isComplex(vconj)) dvialloc(vconj);
        for (long i = 0; i < len; i++) setElement(vconj, i, v->data[i], v->imag != nullptr ? -v->imag[i] : 0.0);
    }
    // W is the outer product of v with its conjugate, so v must have unit length for I - 2 W to be
    // a reflection.
    dmvvtimes(w, v, complex ? vconj : v);
    withScalar(complex, [&](auto s) {
        using S = decltype(s);
        const MatView<S> wv = view<S>(w), tv = view<S>(t);
        // The reflection P = I − 2 W on the positions start … start + len − 1.
        S p[3][3];
        for (long m = 0; m < len; m++) {
            for (long c = 0; c < len; c++) p[m][c] = S(m == c ? 1 : 0) - wv(m, c) * 2.0;
        }
        // In a Hessenberg t with its bulge, rows start … start + len − 1
        // hold zeros left of column start − 1, and the columns start … below
        // row start + len.
        S tmp[3];
        for (long l = std::max(start - 1, 0L); l < t->col; l++) {
            for (long m = 0; m < len; m++) {
                S sum = 0;
                for (long c = 0; c < len; c++) sum += p[m][c] * tv(start + c, l);
                // Held in tmp because each new element needs the old values of all len rows;
                // writing straight into t would spoil the next sums.
                tmp[m] = sum;
            }
            for (long m = 0; m < len; m++) tv.set(start + m, l, tmp[m]);
        }
        auto fromRight = [&](MatView<S> mv, long rows) {
            for (long l = 0; l < rows; l++) {
                for (long m = 0; m < len; m++) {
                    S sum = 0;
                    for (long c = 0; c < len; c++) sum += mv(l, start + c) * p[c][m];
                    tmp[m] = sum;
                }
                for (long m = 0; m < len; m++) mv.set(l, start + m, tmp[m]);
            }
        };
        // The rows stop at start + len, the lowest one that can be nonzero in these columns, or at
        // the end of the active block. For start = 1 and len = 3 these are rows 0 to 4.
        fromRight(tv, std::min(n, start + len + 1));
        // Q is multiplied from the right over its full height, which keeps the product Q T Q^H
        // equal to the starting matrix.
        if (q != nullptr) fromRight(view<S>(q), q->row);
    });
}

void dsqrstep(qvDMatrix t, qvDMatrix q, long n, qvDMatrix w, qvDVector v, qvDVector vconj, int *nonreal)
{
    // A block of one element has nothing to reduce; nonreal then keeps its old value.
    if (n < 2) return;
    const int result = withScalar(isComplex(t), [&](auto s) {
        return francisStep<decltype(s)>(t, q, 0, n - 1, w, v, vconj);
    });
    if (nonreal != nullptr) *nonreal = result;
}

// The input is copied and stays as it was. The caller owns the returned T and, when asked for, Q;
// on a matrix that is not square both are null.
qvDMatrix xdmdsqrloop(qvDMatrix a, long max_step, double tolerance, qvDMatrix *q)
{
    if (q != nullptr) *q = nullptr;
    if (!isSquare(a)) return nullptr;
    if (tolerance <= 0) tolerance = kDefaultTolerance;
    qvDMatrix t = Storage::clone(a);
    qvDMatrix factor = nullptr;
    if (q != nullptr) {
        factor = isComplex(a) ? xdmrialloc(a->row, a->row) : xdmalloc(a->row, a->row);
        // Q has to start as the identity because the later transformations are multiplied onto it.
        dmeye(factor);
    }
    // The steps keep a Hessenberg form; any other input is reduced first.
    if (!isHessenberg(t)) dmhess(t, factor);
    withScalar(isComplex(t), [&](auto s) { iterate<decltype(s)>(t, factor, max_step, tolerance); });
    if (q != nullptr) *q = factor;
    return t;
}

void calcQuasiEigenVectorSpecialElement(double a_re, double a_im, double d_re, double d_im, double *out_re,
                                        double *out_im)
{
    const Cx d(d_re, d_im);
    // Solves d * x + a = 0: a = 6 and d = 2 give -3. A divisor near 0 gives 0.
    const Cx out = mag(d) < kEpsilon ? Cx(0) : -(Cx(a_re, a_im) / d);
    *out_re = out.re;
    *out_im = out.im;
}

qvBool solve2x2LinearEquations(qvDMatrix t, long row, long col, double lambda_re, double lambda_im, double y0_re,
                               double y0_im, double y1_re, double y1_im, double *x0_re, double *x0_im,
                               double *x1_re, double *x1_im)
{
    Cx x0, x1;
    // The floor of 0 makes a zero determinant a failure, in which case the outputs are left
    // untouched.
    if (!solve2x2<Cx>(view<Cx>(t), row, col, Cx(lambda_re, lambda_im), Cx(y0_re, y0_im), Cx(y1_re, y1_im), x0, x1,
                      0)) {
        return QV_FALSE;
    }
    *x0_re = x0.re;
    *x0_im = x0.im;
    *x1_re = x1.re;
    *x1_im = x1.im;
    return QV_TRUE;
}

qvBool solveQuasiTriangleLinearEquations(qvDMatrix t, long n, double lambda, qvDVector y, double tol, qvDVector x)
{
    qv::pullForHost(y);
    qv::HostWrite<double> write(x);
    solveQuasiTriangle<double>(t, n, lambda, view<double>(y), tol, view<double>(x));
    // There is no failing case: vanishing pivots are replaced inside solveQuasiTriangle.
    return QV_TRUE;
}

qvBool solveQuasiTriangleLinearEquationsCplx(qvDMatrix t, long n, double lambda_re, double lambda_im, qvDVector y,
                                             double tol, qvDVector x)
{
    // Must come before the view of x is taken, which needs the imaginary part to write to.
    if (!qv::isComplex(x)) dvialloc(x);
    qv::pullForHost(y);
    qv::HostWrite<double> write(x);
    solveQuasiTriangle<Cx>(t, n, Cx(lambda_re, lambda_im), view<Cx>(y), tol, view<Cx>(x));
    return QV_TRUE;
}

void unitizeEigenVector(qvDMatrix q, qvDVector y, qvDVector out, int keep_phase)
{
    if (q != nullptr) {
        dvmvtimes(out, q, y);
    } else {
        if (qv::isComplex(y) && !qv::isComplex(out)) dvialloc(out);
        qv::pullForHost(y);
        qv::HostWrite<double> write(out);
        for (long i = 0; i < std::min(y->length, out->length); i++) {
            setElement(out, i, y->data[i], qv::isComplex(y) ? y->imag[i] : 0.0);
        }
    }
    qv::HostWrite<double> write(out);
    const ArrView<Cx> o = view<Cx>(out);
    double sum = 0;
    long largest = 0;
    for (long i = 0; i < out->length; i++) {
        const double m = norm2(o[i]);
        sum += m;
        if (m > norm2(o[largest])) largest = i;
    }
    const double s = std::sqrt(sum);
    // A zero vector has no direction to scale and is left as zeros.
    if (s == 0) return;
    const Cx top = o[largest];
    const double theta = std::atan2(top.im, top.re);
    if (keep_phase == 0 && qv::isComplex(out) && theta != 0) {
        // Scales and turns the vector in one factor, so that its largest element becomes real and
        // positive. For (3i, 4i), s = 5 and the angle is 90 degrees, which gives f = -i / 5 and
        // the result (0.6, 0.8).
        const Cx f = Cx(std::cos(-theta), std::sin(-theta)) / s;
        for (long i = 0; i < out->length; i++) o.set(i, o[i] * f);
        // Clears what rounding leaves of an imaginary part that is 0 by construction.
        out->imag[largest] = 0;
        return;
    }
    for (long i = 0; i < out->length; i++) {
        out->data[i] /= s;
        if (out->imag != nullptr) out->imag[i] /= s;
    }
}

void calcQuasiEigenVector(qvDMatrix t, qvDMatrix q, long k, double lambda_re, double lambda_im, double tol,
                          qvDVector work, qvDVector out)
{
    if (!qv::isComplex(work)) dvialloc(work);
    if (!qv::isComplex(out)) dvialloc(out);
    std::fill_n(work->data, work->length, 0.0);
    std::fill_n(work->imag, work->length, 0.0);
    const MatView<Cx> tv = view<Cx>(t);
    const ArrView<Cx> w = view<Cx>(work), o = view<Cx>(out);
    const Cx lambda(lambda_re, lambda_im);
    // k is the second position of a 2 × 2 block and must be at least 1. The vector is fixed on the
    // block first and then extended to the rows above.
    const Cx t22 = tv(k - 1, k - 1) - lambda, t33 = tv(k, k) - lambda;
    Cx special;
    // One element of the pair is set to 1 and the other follows from a row of (T - λ I) w = 0 with
    // a usable divisor. For [0 -1; 1 0] and λ = -i, t22 = i, so w[k] = 1 and w[k - 1] = 1 / i =
    // -i.
    if (mag(t22) < kEpsilon) {
        w.set(k - 1, 1);
        calcQuasiEigenVectorSpecialElement(tv(k, k - 1).re, tv(k, k - 1).im, t33.re, t33.im, &special.re,
                                           &special.im);
        w.set(k, special);
    } else {
        w.set(k, 1);
        calcQuasiEigenVectorSpecialElement(tv(k - 1, k).re, tv(k - 1, k).im, t22.re, t22.im, &special.re,
                                           &special.im);
        w.set(k - 1, special);
    }
    // Moves the two known elements to the right side for the rows above the block. out serves as
    // scratch space here and gets its final value from unitizeEigenVector.
    for (long i = 0; i + 1 < k; i++) o.set(i, -(tv(i, k - 1) * w[k - 1] + tv(i, k) * w[k]));
    if (k > 1) solveQuasiTriangle<Cx>(t, k - 1, lambda, o, tol, w);
    unitizeEigenVector(q, work, out, 0);
}

void calcEigenVectors(qvDMatrix t, qvDMatrix q, qvDVector e, long k, qvDVector work, double tol, int pair,
                      int conjugate, qvDVectors eigvec)
{
    const long n = t->row;
    // For a pair k is the second position, and both k and k - 1 are filled in one call.
    if (pair) {
        qvDVector second = newVector(n, true);
        calcQuasiEigenVector(t, q, k, e->data[k], e->imag != nullptr ? e->imag[k] : 0.0, tol, work, second);
        qvDVector first;
        // For a real T the vectors of a conjugate pair are conjugates of each other, so the second
        // solve is saved.
        if (conjugate) {
            first = xdvclone(second);
            dvconj(first);
        } else {
            first = newVector(n, true);
            calcQuasiEigenVector(t, q, k - 1, e->data[k - 1], e->imag != nullptr ? e->imag[k - 1] : 0.0, tol,
                                 work, first);
        }
        storeMember(eigvec, k, second);
        storeMember(eigvec, k - 1, first);
        return;
    }
    const double lre = e->data[k], lim = e->imag != nullptr ? e->imag[k] : 0.0;
    const bool complex = isComplex(t) || lim != 0;
    qvDVector member = newVector(n, complex);
    if (n == 1) {
        member->data[0] = 1;
        storeMember(eigvec, k, member);
        return;
    }
    if (k > 0) {
        if (isComplex(t) && !qv::isComplex(work)) dvialloc(work);
        for (long i = 0; i < k; i++) {
            // With -1 at position k, the rows above read (T - λ I) x = column k of T. For T = [2
            // 1; 0 3] and k = 1, λ = 3 gives x = 1 / (2 - 3) = -1, hence the vector (-1, -1).
            setElement(work, i, t->data[i][k], isComplex(t) ? t->imag[i][k] : 0.0);
        }
        if (complex) {
            solveQuasiTriangleLinearEquationsCplx(t, k, lre, lim, work, tol, member);
        } else {
            solveQuasiTriangleLinearEquations(t, k, lre, work, tol, member);
        }
    }
    member->data[k] = -1;
    // unitizeEigenVector writes its output while it still needs the input, so the two must be
    // different vectors.
    qvDVector y = xdvclone(member);
    unitizeEigenVector(q, y, member, isComplex(t) ? 0 : 1);
    xdvfree(y);
    storeMember(eigvec, k, member);
}

qvDVector xdmeigdsqr(qvDMatrix a, long max_step, double tolerance, qvDVectors *eigvec)
{
    if (eigvec != nullptr) *eigvec = nullptr;
    if (!isSquare(a)) return nullptr;
    if (tolerance <= 0) tolerance = kDefaultTolerance;
    const long n = a->row;
    qvDMatrix q = nullptr;
    // Order 1 needs no iteration, and q stays null; calcEigenVectors returns early for that order
    // and does not use it.
    qvDMatrix t = n > 1 ? xdmdsqrloop(a, max_step, tolerance, eigvec != nullptr ? &q : nullptr) : Storage::clone(a);
    if (t == nullptr) return nullptr;
    const bool complex = isComplex(t);
    qvDVector e = newVector(n, complex);
    // Pair ends: the second positions of the 2 × 2 blocks of complex pairs.
    std::vector<char> pairEnd(static_cast<size_t>(std::max(n, 0L)), 0);
    for (long k = 0; k < n;) {
        if (k + 1 < n && !negligible(t, k + 1, tolerance)) {
            // Covers the case that the last three positions are still coupled. If the lower
            // subdiagonal element is at least as large as the upper one, k is taken alone and the
            // last two positions form the block.
            const bool tailFirst = n == k + 3 && magnitudeAt(t, k + 2, k + 1) >= magnitudeAt(t, k + 1, k);
            if (!tailFirst && !complex && holdsComplexPair(t, k)) {
                // σ ± iω from the block itself: ω² = −(p² + b c) keeps the
                // digits that c − σ² of the shift polynomial would cancel.
                const double sigma = (t->data[k][k] + t->data[k + 1][k + 1]) / 2;
                const double omega = std::sqrt(-discriminant(t, k));
                qvDebug(100, "xdmeigdsqr", "sigma = %f + %fi\n", sigma, omega);
                // A real matrix gets an imaginary part for its eigenvalues when the first complex
                // pair turns up.
                if (e->imag == nullptr) qv::VectorFill<double>::zeroImag(e);
                // The eigenvalue with the positive imaginary part comes first: [0 -1; 1 0] gives i
                // and then -i.
                setElement(e, k, sigma, omega);
                setElement(e, k + 1, sigma, -omega);
                pairEnd[static_cast<size_t>(k + 1)] = 1;
                k += 2;
                continue;
            }
            // What is left here is a complex block or one with real eigenvalues. Once it is split,
            // T(k, k) is an eigenvalue and can be read below.
            if (!tailFirst) split(t, q, k);
        }
        setElement(e, k, t->data[k][k], complex ? t->imag[k][k] : 0.0);
        k += 1;
    }
    if (eigvec != nullptr) {
        qvDVectors set = xdvsalloc(n);
        qvDVector work = newVector(n, e->imag != nullptr);
        for (long k = 0; k < n; k++) {
            // The vectors of a pair are made at its second position; the first position matches
            // neither branch and is passed over.
            if (pairEnd[static_cast<size_t>(k)]) {
                calcEigenVectors(t, q, e, k, work, tolerance, 1, !complex, set);
            } else if (k + 1 >= n || !pairEnd[static_cast<size_t>(k + 1)]) {
                calcEigenVectors(t, q, e, k, work, tolerance, 0, 0, set);
            }
        }
        xdvfree(work);
        *eigvec = set;
    }
    Storage::release(q);
    Storage::release(t);
    return e;
}

qvDVector xdveig(qvDMatrix a, long extra1, long extra2)
{
    qvDVector e = xdmeigdsqr(a, 1000, 0, nullptr);
    if (e == nullptr) return nullptr;
    // The vector is lengthened by the two counts, with negative ones taken as 0.
    return xdvrealloc(e, e->length + std::max(extra1, 0L) + std::max(extra2, 0L));
}

qvBool dmbalance(qvDMatrix a, qvDMatrix d)
{
    if (!isSquare(a)) return QV_FALSE;
    const long n = a->row;
    if (d != nullptr && (d->row < n || d->col < n)) return QV_FALSE;
    if (d != nullptr) dmeye(d);
    const bool complex = isComplex(a);
    auto magnitude = [&](long i, long j) { return magnitudeAt(a, i, j); };
    // Scaling one row and column changes the sums of others, so the sweeps go on until one of them
    // changes nothing.
    for (bool changed = true; changed;) {
        changed = false;
        for (long i = 0; i < n; i++) {
            double c = 0, r = 0;
            for (long j = 0; j < n; j++) {
                if (j == i) continue;
                c += magnitude(j, i);
                r += magnitude(i, j);
            }
            // A zero sum cannot be balanced by any factor, and the halving loops are not meant for
            // infinities or NaN.
            if (c == 0 || r == 0 || !std::isfinite(c) || !std::isfinite(r)) continue;
            const double before = c + r;
            double f = 1;
            // Factors are powers of 2, so that scaling normally adds no rounding error. For c = 1
            // and r = 16 two rounds give c = r = 4 and f = 4; column i is then multiplied by 4 and
            // row i divided by 4.
            while (r / 2 > c) {
                r /= 2;
                c *= 2;
                f *= 2;
            }
            while (c >= 2 * r) {
                c /= 2;
                r *= 2;
                f /= 2;
            }
            // A gain of 5 percent or less is not worth a scaling, and refusing it lets the sweeps
            // come to an end. In the example above 8 is well under 0.95 * 17.
            if (r + c >= 0.95 * before) continue;
            for (long j = 0; j < n; j++) {
                // The diagonal element would be multiplied and divided by the same f. Scaling
                // column and row inversely is a similarity, so the eigenvalues stay.
                if (j == i) continue;
                a->data[j][i] *= f;
                a->data[i][j] /= f;
                if (complex) {
                    a->imag[j][i] *= f;
                    a->imag[i][j] /= f;
                }
            }
            // Gathers the product of the factors over all sweeps.
            if (d != nullptr) d->data[i][i] *= f;
            changed = true;
        }
    }
    return QV_TRUE;
}

qvDMatrix xdmbalance(qvDMatrix a, qvDMatrix *d)
{
    if (d != nullptr) *d = nullptr;
    if (!isSquare(a)) return nullptr;
    qvDMatrix b = Storage::clone(a);
    qvDMatrix scaling = d != nullptr ? xdmalloc(a->row, a->row) : nullptr;
    dmbalance(b, scaling);
    if (d != nullptr) *d = scaling;
    return b;
}

qvDMatrix xdmcompan(qvDVector p, double tol, long *offset, long *tail)
{
    if (p == nullptr) return nullptr;
    qv::pullForHost(p);
    const long length = p->length;
    if (tol <= 0) tol = kEpsilon;
    const ArrView<Cx> pv = view<Cx>(p);
    long first = -1, last = -1;
    // Finds the outermost coefficients that reach tol. Small ones between them are kept as they
    // are.
    for (long i = 0; i < length; i++) {
        if (mag(pv[i]) < tol) continue;
        if (first < 0) first = i;
        last = i;
    }
    if (first < 0) {
        if (offset != nullptr) *offset = length;
        if (tail != nullptr) *tail = length;
        return nullptr;
    }
    const long count = last - first + 1;
    qvDMatrix c;
    if (count >= 2) {
        const long order = count - 1;
        const bool complex = qv::isComplex(p);
        c = complex ? xdmrinums(order, order, 0) : xdmnums(order, order, 0);
        const MatView<Cx> cv = view<Cx>(c);
        for (long j = 1; j < count; j++) {
            // Coefficients run from the highest power down, and dividing by the first makes the
            // polynomial monic. For (0, 1, -3, 2, 0) the first row is (3, -2), the matrix has
            // eigenvalues 1 and 2, and offset and tail are both 1.
            const Cx value = -(pv[first + j] / pv[first]);
            if (complex) {
                cv.set(0, j - 1, value);
            } else {
                c->data[0][j - 1] = value.re;
            }
        }
        for (long i = 1; i < order; i++) c->data[i][i - 1] = 1;
    } else {
        // A single usable coefficient has no companion matrix; a 1 × 1 zero matrix stands in for
        // it.
        c = xdmnums(1, 1, 0);
    }
    if (offset != nullptr) *offset = first;
    if (tail != nullptr) *tail = length - count - first;
    return c;
}

qvDVector xdvroots(qvDVector p, double tol)
{
    long offset = 0, tail = 0;
    qvDMatrix c = xdmcompan(p, tol, &offset, &tail);
    if (c == nullptr) return nullptr;
    // The scaling factors are not asked for, since they would matter for eigenvectors but not for
    // eigenvalues.
    dmbalance(c, nullptr);
    qvDVector e = xdmeigdsqr(c, 1000, 0, nullptr);
    Storage::release(c);
    if (e == nullptr) return nullptr;
    // The result is longer than the list of eigenvalues by the coefficients cut off at both ends:
    // in the example at xdmcompan 2 + 1 + 1 = 4.
    return xdvrealloc(e, e->length + std::max(offset, 0L) + std::max(tail, 0L));
}
