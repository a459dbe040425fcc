/*
 * Factors positive definite matrices, solves linear systems from the factor and inverts the
 * factored matrix, with one set of templates for real and complex elements. The public functions
 * wrap raw arrays, vectors or matrices in views and pass them to lowerFactor, upperFactor or
 * substitute; those on qv types pick the scalar type at run time through withScalar. A factor is
 * made first and then used with the same lower flag, since the flag decides which triangle is
 * read. The inverse is found by solving for one column of the identity after another.
 */
#include "matrix/chol.h"

#include <cmath>

#include "base/qvDebug.h"
#include "matrix/lascalar.h"
#include "matrix/mmake.h"
#include "matrix/mstorage.h"
#include "vector/vector.h"

namespace {

using namespace qv::la;
using qv::isComplex;
using Storage = qv::MatrixStorage<double>;

template <class S>
bool notPositiveDefinite()
{
    qvWarning(kComplex<S> ? "Cholesky decomposition: sr <= 0\n" : "Cholesky decomposition: s <= 0\n");
    return false;
}

// A = L L^H, row by row.
template <class S>
bool lowerFactor(long n, MatView<S> l, MatView<S> a)
{
    // Row i needs the finished rows above it and its own elements to the left. An element of a is
    // read before the same place in l is written, which is what allows l to be a. For A = [4 2; 2
    // 5]: l(0,0) = 2, l(1,0) = 2 / 2 = 1, d = 5 - 1 = 4 and l(1,1) = 2.
    for (long i = 0; i < n; i++) {
        for (long k = 0; k < i; k++) {
            S s = a(i, k);
            for (long m = 0; m < k; m++) s -= l(i, m) * conj(l(k, m));
            l.set(i, k, s / realOf(l(k, k)));
        }
        double d = realOf(a(i, i));
        for (long m = 0; m < i; m++) d -= norm2(l(i, m));
        // Written as a negated comparison so that a NaN is refused too; d <= 0 would let it
        // through to the square root.
        if (!(d > 0)) return notPositiveDefinite<S>();
        l.set(i, i, S(std::sqrt(d)));
    }
    return true;
}

// A = U^H U, row by row.
template <class S>
bool upperFactor(long n, MatView<S> u, MatView<S> a)
{
    for (long i = 0; i < n; i++) {
        double d = realOf(a(i, i));
        for (long k = 0; k < i; k++) d -= norm2(u(k, i));
        if (!(d > 0)) return notPositiveDefinite<S>();
        const double r = std::sqrt(d);
        u.set(i, i, S(r));
        // The diagonal element comes first because the rest of the row is divided by it. The sums
        // use the rows above, which are finished.
        for (long c = i + 1; c < n; c++) {
            S s = a(i, c);
            for (long k = 0; k < i; k++) s -= conj(u(k, i)) * u(k, c);
            u.set(i, c, s / r);
        }
    }
    return true;
}

template <class S>
bool factorize(long n, MatView<S> f, MatView<S> a, bool lower)
{
    return lower ? lowerFactor<S>(n, f, a) : upperFactor<S>(n, f, a);
}

// Element (i, m), m < i, of the lower triangular matrix T that the forward
// substitution solves with: L, or U^H.
template <class S>
S forwardElement(MatView<S> f, bool lower, long i, long m)
{
    // Both cases read the stored triangle: m < i puts (i, m) below the diagonal and (m, i) above
    // it.
    return lower ? f(i, m) : conj(f(m, i));
}

// T y = b, then T^H x = y; x may be b.
template <class S, class B, class X>
bool substitute(long n, MatView<S> f, const B &b, bool lower, const X &x)
{
    // b[i] is read before x[i] is written, and later steps need just the x already found, so b may
    // be overwritten. With L = [2 0; 1 2] and b = (2, 5): y = (1, (5 - 1) / 2) = (1, 2), and the
    // second loop gives x = (0, 1).
    for (long i = 0; i < n; i++) {
        const double d = realOf(f(i, i));
        if (d == 0) return false;
        S s = b[i];
        for (long m = 0; m < i; m++) s -= forwardElement(f, lower, i, m) * x[m];
        x.set(i, s / d);
    }
    // No zero test is needed here, since the first loop has been through the whole diagonal.
    for (long i = n - 1; i >= 0; i--) {
        S s = x[i];
        for (long m = i + 1; m < n; m++) s -= conj(forwardElement(f, lower, m, i)) * x[m];
        x.set(i, s / realOf(f(i, i)));
    }
    return true;
}

// Column t of the identity.
template <class S>
struct UnitColumn {
    long t;
    // Stands in for b in substitute, so that no identity matrix has to be stored.
    S operator[](long i) const { return S(i == t ? 1 : 0); }
};

bool isSquare(const qvDMatrix a)
{
    return a != nullptr && a->row == a->col;
}

bool fitsOrder(const qvDMatrix a, long n)
{
    return a != nullptr && a->row == n && a->col == n;
}

} // namespace

qvBool choldecl(long n, double **l, double **a)
{
    return lowerFactor<double>(n, {l}, {a});
}

qvBool choldecu(long n, double **u, double **a)
{
    return upperFactor<double>(n, {u}, {a});
}

qvBool choldeclcplx(long n, double **l_re, double **l_im, double **a_re, double **a_im)
{
    return lowerFactor<Cx>(n, {l_re, l_im}, {a_re, a_im});
}

qvBool choldecucplx(long n, double **u_re, double **u_im, double **a_re, double **a_im)
{
    return upperFactor<Cx>(n, {u_re, u_im}, {a_re, a_im});
}

qvBool cholsolve(long n, double **f, double *b, int lower, double *x)
{
    return substitute<double>(n, {f}, ArrView<double>{b}, lower == 1, ArrView<double>{x});
}

qvBool cholsolvecplx(long n, double **f_re, double **f_im, double *b_re, double *b_im, int lower, double *x_re,
                     double *x_im)
{
    return substitute<Cx>(n, {f_re, f_im}, ArrView<Cx>{b_re, b_im}, lower == 1, ArrView<Cx>{x_re, x_im});
}

qvBool dvcholsolve(qvDVector x, qvDMatrix f, qvDVector b, int lower)
{
    if (x == nullptr || b == nullptr || !isSquare(f)) return QV_FALSE;
    if (b->length != f->row || x->length != f->row) return QV_FALSE;
    return dvcholsolvecore(x, f, b, lower);
}

qvBool dvcholsolvecore(qvDVector x, qvDMatrix f, qvDVector b, int lower)
{
    if ((isComplex(f) || qv::isComplex(b)) && !qv::isComplex(x)) dvialloc(x);
    qv::pullForHost(b);
    qv::HostWrite<double> write(x);
    // The scalar type follows x, not f and b: an x that is already complex is solved in complex
    // arithmetic even for real input.
    return withScalar(qv::isComplex(x), [&](auto s) {
        using S = decltype(s);
        return substitute<S>(f->row, view<S>(f), view<S>(b), lower == 1, view<S>(x));
    });
}

qvDVector xdvcholsolve(qvDMatrix f, qvDVector b, int lower)
{
    if (b == nullptr || !isSquare(f) || b->length != f->row) return nullptr;
    qvDVector x = isComplex(f) || qv::isComplex(b) ? xdvrialloc(f->row) : xdvalloc(f->row);
    if (!dvcholsolvecore(x, f, b, lower)) {
        xdvfree(x);
        return nullptr;
    }
    return x;
}

qvBool dmchol(qvDMatrix factor, qvDMatrix a, int lower)
{
    if (!isSquare(a) || !fitsOrder(factor, a->row)) return QV_FALSE;
    if (isComplex(a) && !isComplex(factor) && !Storage::allocImag(factor)) return QV_FALSE;
    const long n = a->row;
    return withScalar(isComplex(factor), [&](auto s) {
        using S = decltype(s);
        const MatView<S> f = view<S>(factor);
        if (!factorize<S>(n, f, view<S>(a), lower == 1)) return QV_FALSE;
        // The kernels leave this triangle alone, so without the loop it would keep old contents,
        // or elements of A when factor is a. It is reached after a successful factorization only.
        for (long i = 0; i < n; i++) {
            for (long j = 0; j < n; j++) {
                if (lower == 1 ? j > i : j < i) f.set(i, j, S(0));
            }
        }
        return QV_TRUE;
    });
}

qvDMatrix xdmchol(qvDMatrix a, int lower)
{
    if (!isSquare(a)) return nullptr;
    qvDMatrix factor = isComplex(a) ? xdmrinums(a->row, a->col, 0) : xdmnums(a->row, a->col, 0);
    if (factor != nullptr && !dmchol(factor, a, lower)) {
        Storage::release(factor);
        return nullptr;
    }
    return factor;
}

qvBool dmcholinv(qvDMatrix inverse, qvDMatrix factor, int lower)
{
    if (!isSquare(factor) || !fitsOrder(inverse, factor->row)) return QV_FALSE;
    return dmcholinvcore(inverse, factor, lower);
}

qvBool dmcholinvcore(qvDMatrix inverse, qvDMatrix factor, int lower)
{
    const long n = factor->row;
    // Tested before anything is written. It also means that substitute cannot fail below, which is
    // why its result is not looked at there.
    for (long j = 0; j < n; j++) {
        if (factor->data[j][j] == 0) return QV_FALSE;
    }
    if (isComplex(factor) && !isComplex(inverse) && !Storage::allocImag(inverse)) return QV_FALSE;
    // The columns of the inverse are written while the factor is read.
    qvDMatrix f = inverse == factor ? Storage::clone(factor) : factor;
    withScalar(isComplex(inverse), [&](auto s) {
        using S = decltype(s);
        for (long t = 0; t < n; t++) {
            // Column t of the inverse is the solution for column t of the identity, written in
            // place through the column view.
            substitute<S>(n, view<S>(f), UnitColumn<S>{t}, lower == 1, ColumnView<S>{view<S>(inverse), t});
        }
    });
    // Releases the working copy made for the in-place case; the caller's own factor is left alone.
    if (f != factor) Storage::release(f);
    return QV_TRUE;
}

qvDMatrix xdmcholinv(qvDMatrix factor, int lower)
{
    if (!isSquare(factor)) return nullptr;
    qvDMatrix inverse = Storage::allocLike(factor);
    if (inverse != nullptr && !dmcholinvcore(inverse, factor, lower)) {
        Storage::release(inverse);
        return nullptr;
    }
    return inverse;
}
