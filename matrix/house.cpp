/*
 * Reduces matrices to triangular or upper Hessenberg form by Householder reflections, and offers
 * the reflection of a single vector on its own. Both reductions walk the columns from left to
 * right: they copy the part to be cleared into v, turn v into the reflection vector, store the
 * known result in the column and apply the reflection to the rest. withScalar picks the real or
 * complex step loop, so the matrices written to need their imaginary parts before it runs. dmqr
 * and dmhesscore set q to the identity first, because the loops only multiply reflections onto it.
 */
#include "matrix/house.h"

#include <algorithm>
#include <cmath>

#include "matrix/lareflect.h"
#include "matrix/mcopy.h"
#include "matrix/mmake.h"
#include "matrix/mstorage.h"
#include "vector/vector.h"

namespace {

using namespace qv::la;
using qv::isComplex;
using Storage = qv::MatrixStorage<double>;

// A real matrix becomes complex with zero imaginary parts.
bool makeComplex(qvDMatrix a)
{
    return isComplex(a) || Storage::allocZeroImag(a);
}

bool isSquare(const qvDMatrix a)
{
    return a != nullptr && a->row == a->col;
}

// The QR steps on r (rows × cols of x) and q.
template <class S>
void qrSteps(qvDMatrix r, qvDMatrix q, long rows, long cols)
{
    // A real column of one element has nothing left to clear, but a complex one may still need
    // turning to make its diagonal element real. A 3 × 3 matrix thus takes 2 real or 3 complex
    // steps.
    const long steps = kComplex<S> ? std::min(rows, cols) : std::min(rows - 1, cols);
    const MatView<S> rv = view<S>(r), qv = view<S>(q);
    Buffer<S> v(rows), scratch(cols);
    for (long k = 0; k < steps; k++) {
        const long len = rows - k;
        for (long l = 0; l < len; l++) v.set(l, rv(k + l, k));
        Reflection<S> h;
        if constexpr (kComplex<S>) {
            h = reflectComplexToReal(v, len);
        } else {
            h = reflectReal(v, len);
        }
        if (h.identity) continue;
        rv.set(k, k, h.alpha);
        for (long l = 1; l < len; l++) rv.set(k + l, k, S(0));
        reflectRows(rv, k, len, k + 1, cols, v, h.tau, scratch);
        // q accumulates the inverse reflections from the right: x = q r.
        reflectColumns(qv, 0, rows, k, len, v, conj(h.tau));
    }
}

template <class S>
void hessenbergSteps(qvDMatrix a, qvDMatrix w, qvDVector vector, qvDMatrix q)
{
    const long n = a->row;
    const MatView<S> av = view<S>(a);
    ArrView<S> v = view<S>(vector);
    ArrView<S> scratch;
    // The first row of w serves as scratch space, so it must hold at least n elements.
    scratch.re = w->data[0];
    if constexpr (kComplex<S>) scratch.im = w->imag[0];
    for (long j = 0; j + 2 < n; j++) {
        // The reflection starts one row below the diagonal. For n = 4, j = 0 works on rows 1 to 3
        // and j = 1 on rows 2 and 3.
        const long len = n - j - 1;
        for (long l = 0; l < len; l++) v.set(l, av(j + 1 + l, j));
        const Reflection<S> h = reflect<S>(v, len);
        if (h.identity) continue;
        av.set(j + 1, j, h.alpha);
        for (long l = 1; l < len; l++) av.set(j + 1 + l, j, S(0));
        reflectRows(av, j + 1, len, j + 1, n, v, h.tau, scratch);
        // Applying the reflection from the right as well makes this a similarity, which keeps the
        // eigenvalues. It touches only columns from j + 1 on, so the zeros just stored in column j
        // survive.
        reflectColumns(av, 0, n, j + 1, len, v, h.tau);
        if (q != nullptr) reflectColumns(view<S>(q), 0, q->row, j + 1, len, v, h.tau);
    }
}

} // namespace

double safehypot(double a, double b)
{
    return hypotOf(a, b);
}

double scalednorm2(const double *x, long n)
{
    return scaledNorm(n, [x](long i) { return std::fabs(x[i]); });
}

double dvhouse(qvDVector x)
{
    if (x == nullptr || x->length <= 0) return 0;
    if (qv::isComplex(x)) return dvcplxhouse(x);
    qv::HostWrite<double> write(x);
    ArrView<double> v = view<double>(x);
    const Reflection<double> h = reflectReal(v, x->length);
    // By now x holds the reflection vector, so the divisor is that vector's first element, not the
    // original one.
    return h.identity ? 0 : h.alpha / x->data[0];
}

double dvcplxhouse(qvDVector x)
{
    if (x == nullptr || x->length <= 0) return 0;
    if (!qv::isComplex(x)) dvialloc(x);
    qv::HostWrite<double> write(x);
    ArrView<Cx> v = view<Cx>(x);
    double weight = 0;
    reflectComplex(v, x->length, &weight);
    return weight;
}

double dvcplxtorealhouse(qvDVector x, double *beta_re, double *beta_im)
{
    // A null or empty x skips the reflection, and these starting values are then what the caller
    // receives.
    Reflection<Cx> h{Cx(0), Cx(2), true};
    if (x != nullptr && x->length > 0) {
        if (!qv::isComplex(x)) dvialloc(x);
        qv::HostWrite<double> write(x);
        ArrView<Cx> v = view<Cx>(x);
        h = reflectComplexToReal(v, x->length);
    }
    if (beta_re != nullptr) *beta_re = h.tau.re;
    if (beta_im != nullptr) *beta_im = h.tau.im;
    return h.alpha.re;
}

qvDVector xdvhouse(qvDVector x, double *result)
{
    qvDVector v = xdvclone(x);
    const double value = dvhouse(v);
    if (result != nullptr) *result = value;
    return v;
}

qvBool dmqr(qvDMatrix x, qvDMatrix q, qvDMatrix r)
{
    if (x == nullptr || q == nullptr || r == nullptr) return QV_FALSE;
    const long rows = std::max(x->row, 0L), cols = std::max(x->col, 0L);
    if (q->row < rows || q->col < rows || r->row < rows || r->col < cols) return QV_FALSE;
    const bool complex = isComplex(x);
    if (complex && (!makeComplex(q) || !makeComplex(r))) return QV_FALSE;
    // q is overwritten before x is read, so q must not be the same matrix as x.
    dmeye(q);
    dmcopy(r, x);
    withScalar(complex, [&](auto s) { qrSteps<decltype(s)>(r, q, rows, cols); });
    return QV_TRUE;
}

void dmhesscore(qvDMatrix a, qvDMatrix w, qvDVector v, qvDMatrix q)
{
    // This comes before the size test because a matrix with fewer than 3 rows is already
    // Hessenberg and its q is the identity.
    if (q != nullptr) dmeye(q);
    if (a->row < 3) return;
    const bool complex = isComplex(a);
    if (complex) {
        if (!qv::isComplex(v)) dvialloc(v);
        if (!makeComplex(w) || (q != nullptr && !makeComplex(q))) return;
    }
    qv::HostWrite<double> write(v);
    withScalar(complex, [&](auto s) { hessenbergSteps<decltype(s)>(a, w, v, q); });
}

qvBool dmhess(qvDMatrix a, qvDMatrix q)
{
    if (!isSquare(a)) return QV_FALSE;
    const long n = a->row;
    if (q != nullptr && (q->row < n || q->col < n)) return QV_FALSE;
    const bool complex = isComplex(a);
    qvDMatrix w = complex ? xdmrialloc(n, n) : xdmalloc(n, n);
    qvDVector v = complex ? xdvrialloc(n) : xdvalloc(n);
    dmhesscore(a, w, v, q);
    xdvfree(v);
    Storage::release(w);
    return QV_TRUE;
}

// Works on a clone, so a stays unchanged; the caller owns the result and the factor. For a
// non-square a, *q is left untouched.
qvDMatrix xdmhess(qvDMatrix a, qvDMatrix *q)
{
    if (!isSquare(a)) return nullptr;
    qvDMatrix h = Storage::clone(a);
    qvDMatrix factor = q != nullptr ? Storage::allocLike(a) : nullptr;
    dmhess(h, factor);
    if (q != nullptr) *q = factor;
    return h;
}
