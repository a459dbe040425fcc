/*
 * Factors square matrices by Gaussian elimination with row pivoting, then uses the factors to
 * solve linear systems, form inverses and extract the triangular parts. Rows never move in memory:
 * entry i of the pivot vector p names the stored row that acts as row i, so the factors must
 * travel with the p made for them; a null p means natural order. The element work is written once
 * as templates over double or Cx, while the functions on qvDMatrix check shapes, choose the scalar
 * type and provide storage. Callers factor first and pass lu and p on; xdvmldivide and xdminv run
 * the whole chain on a copy.
 */
#include "matrix/lu.h"

#include <utility>
#include <vector>

#include "base/qvDebug.h"
#include "matrix/lascalar.h"
#include "matrix/mstorage.h"
#include "vector/vector.h"

namespace {

using namespace qv::la;
using qv::isComplex;
using Storage = qv::MatrixStorage<double>;

// When ok is false, det holds the product up to the failure and the matrix may be only partly
// reduced, so its contents cannot serve as factors.
template <class S>
struct LuOutcome {
    bool ok;
    S det;
};

template <class S>
const char *kernelName()
{
    return kComplex<S> ? "lucplx" : "lu";
}

// Overloaded on the scalar type, as are the other trace helpers, so that factorize can call one
// name although the format strings differ.
void traceDet(const char *name, long k, long n, double u, double det)
{
    qvDebug(100, name, "det calculation: k = %ld / %ld, u = %f, det = %f\n", k, n, u, det);
}

void traceDet(const char *name, long k, long n, Cx u, Cx det)
{
    qvDebug(100, name, "det calculation: k = %ld / %ld, u = %f + %fj, det = %f + %fj\n", k, n, u.re, u.im, det.re,
            det.im);
}

void traceZeroPivot(const char *name, long k, long n, double u)
{
    qvDebug(10, name, "k = %ld / %ld, error: u (%g) is too small in second loop\n", k, n, u);
}

void traceZeroPivot(const char *name, long k, long n, Cx u)
{
    qvDebug(10, name, "k = %ld / %ld, error: u (%g + %gi) is too small in second loop\n", k, n, u.re, u.im);
}

void traceResult(const char *name, double det)
{
    qvDebug(80, name, "det = %g\n", det);
}

void traceResult(const char *name, Cx det)
{
    qvDebug(80, name, "det = %f + %fj\n", det.re, det.im);
}

// Gaussian elimination with scaled partial pivoting in place; p and w
// receive the pivot order and the row weights. Fails on a row of zeros or an
// exactly zero pivot; the determinant is then 0 (signed as far as it got).
template <class S>
LuOutcome<S> factorize(long n, MatView<S> a, long *p, double *w)
{
    const char *name = kernelName<S>();
    // The determinant of an empty matrix is the empty product 1; p and w are not touched.
    if (n < 1) return {true, S(1)};
    for (long k = 0; k < n; k++) {
        p[k] = k;
        double u = 0;
        for (long j = 0; j < n; j++) {
            const double m = mag(a(k, j));
            if (m > u) u = m;
        }
        qvDebug(100, name, "weight calculation: k = %ld / %ld, u = %f\n", k, n, u);
        // A row of zeros has no finite weight and already makes the matrix singular. This loop
        // only reads a, so the matrix is still unchanged on this exit.
        if (u == 0) {
            qvDebug(10, name, "k = %ld / %ld, error: u (%g) is too small in first loop\n", k, n, u);
            return {false, S(0)};
        }
        // The weight belongs to the stored row, not to its position in the pivot order, hence the
        // lookup w[p[j]] below. It is taken from the original elements and not renewed during
        // elimination.
        w[k] = 1 / u;
        qvDebug(100, name, "weight calculation: weightbuf[%ld] = %f\n", k, w[k]);
    }
    S det = 1;
    for (long i = 0; i < n; i++) {
        long best = i;
        // Starting below zero lets a column of zero scores still select row i; the exact zero is
        // then caught by the pivot test. The strict comparison keeps the earliest of equal scores
        // and so avoids needless swaps.
        double bestScore = -1;
        for (long j = i; j < n; j++) {
            // The candidate is judged relative to the largest element of its row. For the rows {2,
            // 100} and {1, 1} the scores are about 0.02 and 1, so the second row becomes the first
            // pivot although 2 > 1.
            const double score = mag(a(p[j], i)) * w[p[j]];
            if (score > bestScore) {
                bestScore = score;
                best = j;
            }
        }
        // Only the indices change places. Each exchange flips the sign of the determinant: in the
        // example above det goes to −1, the pivots are 1 and 98, and the result is −98 = 2·1 −
        // 100·1.
        if (best != i) {
            std::swap(p[best], p[i]);
            det = -det;
        }
        const long pi = p[i];
        const S u = a(pi, i);
        det = det * u;
        traceDet(name, i, n, u, det);
        // Only an exact zero stops the elimination; a tiny pivot is accepted. The test must
        // precede the division by u below.
        if (mag(u) == 0) {
            traceZeroPivot(name, i, n, u);
            return {false, det};
        }
        for (long j = i + 1; j < n; j++) {
            const long pj = p[j];
            const S m = a(pj, i) / u;
            // The multiplier takes the place of the element it eliminates, so L (without its unit
            // diagonal) and U share one array. With the rows {2, 100} and {1, 1}, the first row
            // ends as {2, 98}: multiplier 2 and pivot 98.
            a.set(pj, i, m);
            for (long l = i + 1; l < n; l++) a.set(pj, l, a(pj, l) - m * a(pi, l));
        }
    }
    traceResult(name, det);
    return {true, det};
}

long pivotAt(const long *p, long i)
{
    return p != nullptr ? p[i] : i;
}

// Forward and back substitution with the factors; b and x distinct.
template <class S, class B, class X>
void substitute(long n, MatView<S> lu, const B &b, const long *p, const X &x)
{
    // Solves with L, whose diagonal of ones is not stored. The right side is read in pivot order,
    // b[pi], after earlier elements of x have been written, which is why the two must be distinct.
    for (long i = 0; i < n; i++) {
        const long pi = pivotAt(p, i);
        S s = b[pi];
        for (long m = 0; m < i; m++) s -= lu(pi, m) * x[m];
        x.set(i, s);
    }
    // Solves with U from the last row up, overwriting x in place. For the factor rows {2, 98} and
    // {1, 1}, p = {1, 0} and b = {102, 2}, the forward pass leaves x = {2, 98} and this one gives
    // {1, 1}. The pivots must be nonzero, as they are after a successful factorize.
    for (long i = n - 1; i >= 0; i--) {
        const long pi = pivotAt(p, i);
        S s = x[i];
        for (long m = i + 1; m < n; m++) s -= lu(pi, m) * x[m];
        x.set(i, s / lu(pi, i));
    }
}

// The inverse from the factors, row by row over all columns at once: the
// same sums as one substitution per column of the identity.
template <class S>
void invert(long n, MatView<S> x, MatView<S> lu, const long *p)
{
    for (long j = 0; j < n; j++) {
        const long pj = pivotAt(p, j);
        // Row j starts as row pj of the identity, which applies the pivot order to all right sides
        // together. x must not share storage with lu, whose elements are still needed after x is
        // written.
        for (long t = 0; t < n; t++) x.set(j, t, S(pj == t ? 1 : 0));
        for (long m = 0; m < j; m++) {
            const S l = lu(pj, m);
            for (long t = 0; t < n; t++) x.set(j, t, x(j, t) - l * x(m, t));
        }
    }
    // The rows below j are finished when row j subtracts them, so the order must run upwards; the
    // division by the pivot comes last.
    for (long j = n - 1; j >= 0; j--) {
        const long pj = pivotAt(p, j);
        for (long m = j + 1; m < n; m++) {
            const S u = lu(pj, m);
            for (long t = 0; t < n; t++) x.set(j, t, x(j, t) - u * x(m, t));
        }
        const S d = lu(pj, j);
        for (long t = 0; t < n; t++) x.set(j, t, x(j, t) / d);
    }
}

bool isSquare(const qvDMatrix a)
{
    // Answers false for null too, so callers use it as their null check before reading a's fields.
    return a != nullptr && a->row == a->col;
}

// A pivot vector of n rows: absent, or n entries that each name a row.
bool pivotFits(qvLVector p, long n)
{
    if (p == nullptr) return true;
    if (p->length != n) return false;
    qv::pullForHost(p);
    // Checking the range keeps the later row lookups inside the matrix. That no row is named twice
    // is left to the caller.
    for (long i = 0; i < n; i++) {
        if (p->data[i] < 0 || p->data[i] >= n) return false;
    }
    return true;
}

const long *pivotData(qvLVector p)
{
    // Carries an absent vector on as a null pointer, which pivotAt reads as the natural order.
    return p != nullptr ? p->data : nullptr;
}

qvDMatrix newMatrix(long row, long col, bool complex)
{
    return complex ? Storage::allocComplex(row, col) : Storage::alloc(row, col);
}

qvDVector newVector(long length, bool complex)
{
    return complex ? xdvrialloc(length) : xdvalloc(length);
}

// Decomposes a in place with a new pivot vector, handed out on success.
template <class S>
LuOutcome<S> decompose(qvDMatrix a, qvLVector *pivot)
{
    const long n = a->row;
    qvDebug(80, kComplex<S> ? "dmlucplx" : "dmlu", "N = %ld\n", n);
    qvLVector p = xlvalloc(n);
    std::vector<double> w(static_cast<size_t>(n));
    const LuOutcome<S> outcome = factorize<S>(n, view<S>(a), p->data, w.data());
    // The new vector passes to the caller only on success. In every other case it is freed here,
    // and a failure sets *pivot to null, so callers have nothing to release after one.
    if (outcome.ok && pivot != nullptr) {
        *pivot = p;
    } else {
        xlvfree(p);
        if (pivot != nullptr) *pivot = nullptr;
    }
    return outcome;
}

// The decomposition with the caller's weights and pivots.
template <class S>
LuOutcome<S> decomposeWith(qvDMatrix a, qvDVector w, qvLVector p)
{
    const long n = a->row;
    qvDebug(80, kComplex<S> ? "dmlucplxwb" : "dmluwb", "N = %ld\n", n);
    // Both guards live until the factorization has returned its outcome, so they span all writes
    // to w and p. The lengths must already have been checked with fitsWorkVectors.
    qv::HostWrite<double> writeW(w);
    qv::HostWrite<long> writeP(p);
    return factorize<S>(n, view<S>(a), p->data, w->data);
}

bool fitsWorkVectors(qvDMatrix a, qvDVector w, qvLVector p)
{
    return a != nullptr && w != nullptr && p != nullptr && a->row == a->col && w->length == a->row &&
           p->length == a->row;
}

// A copy of a decomposed, or null.
qvDMatrix decomposedCopy(qvDMatrix a, qvLVector *p)
{
    // Each of the two functions refuses the other kind of matrix, so the choice must follow the
    // kind of a.
    return isComplex(a) ? xdmlucplx(a, p, nullptr, nullptr) : xdmlu(a, p, nullptr);
}

// Which factor to extract.
enum class Factor { lower, lowerInRowsOfA, upper, pivots };

// Splits the packed factors row by row; lu need not be square. Elements outside the chosen part
// become 0, or 1 on the diagonal of the lower factors. The sizes must match and p must fit, as the
// callers check.
void extract(qvDMatrix dest, qvDMatrix lu, const long *p, Factor factor)
{
    const bool complex = isComplex(lu);
    const long rows = lu->row, cols = lu->col;
    for (long i = 0; i < rows; i++) {
        const long source = pivotAt(p, i);
        // Putting row i of L into row p[i] undoes the pivoting, so that this factor times U gives
        // the original matrix. With p = {1, 0} and L rows {1, 0} and {2, 1}, the result has rows
        // {2, 1} and {1, 0}; times U = {1, 1}, {0, 98} that is {2, 100}, {1, 1}.
        const long target = factor == Factor::lowerInRowsOfA ? source : i;
        for (long j = 0; j < cols; j++) {
            bool copy = false;
            double value = 0;
            switch (factor) {
            case Factor::lower:
            case Factor::lowerInRowsOfA:
                copy = j < i;
                value = j == i ? 1 : 0;
                break;
            case Factor::upper:
                copy = j >= i;
                break;
            case Factor::pivots:
                copy = j == i;
                break;
            }
            dest->data[target][j] = copy ? lu->data[source][j] : value;
            // A complex destination of a real lu gets zeros here, so no old imaginary values
            // remain, and lu->imag is read only when lu has one.
            if (isComplex(dest)) dest->imag[target][j] = copy && complex ? lu->imag[source][j] : 0;
        }
    }
}

bool fitsFactor(qvDMatrix dest, qvDMatrix lu, qvLVector p)
{
    return dest != nullptr && lu != nullptr && dest->row == lu->row && dest->col == lu->col &&
           pivotFits(p, lu->row);
}

qvBool extractInto(qvDMatrix dest, qvDMatrix lu, qvLVector p, Factor factor)
{
    if (!fitsFactor(dest, lu, p)) return QV_FALSE;
    // The imaginary part must exist before extraction, because extract drops the imaginary values
    // when dest is real.
    if (isComplex(lu) && !isComplex(dest) && !Storage::allocImag(dest)) return QV_FALSE;
    if (qv::hasElements(dest)) extract(dest, lu, pivotData(p), factor);
    return QV_TRUE;
}

qvDMatrix extractNew(qvDMatrix lu, qvLVector p, Factor factor)
{
    if (lu == nullptr || !pivotFits(p, lu->row)) return nullptr;
    qvDMatrix dest = newMatrix(lu->row, lu->col, isComplex(lu));
    if (dest != nullptr && qv::hasElements(dest)) extract(dest, lu, pivotData(p), factor);
    return dest;
}

} // namespace

double lu(long n, double **a, long *p, double *w)
{
    // The ok flag is dropped, so failure shows only through the determinant.
    return factorize<double>(n, {a}, p, w).det;
}

qvBool lucplx(long n, double **re, double **im, long *p, double *det_re, double *det_im, double *w)
{
    const LuOutcome<Cx> outcome = factorize<Cx>(n, {re, im}, p, w);
    // The determinant is stored even after a failure, unlike in dmlucplx, which leaves its outputs
    // alone then.
    if (det_re != nullptr) *det_re = outcome.det.re;
    if (det_im != nullptr) *det_im = outcome.det.im;
    return outcome.ok;
}

void lusolve(long n, double **lu, double *b, long *p, double *x)
{
    substitute<double>(n, {lu}, ArrView<double>{b}, p, ArrView<double>{x});
}

void lusolvecplx(long n, double **lu_re, double **lu_im, double *b_re, double *b_im, long *p, double *x_re,
                 double *x_im)
{
    // lu_im and b_im may be null and then read as zeros, but x_im is written and must be present.
    // As in lusolve, x must not overlap b.
    substitute<Cx>(n, {lu_re, lu_im}, ArrView<Cx>{b_re, b_im}, p, ArrView<Cx>{x_re, x_im});
}

qvBool dmlu(qvDMatrix a, qvLVector *p, double *det)
{
    if (a == nullptr || isComplex(a) || !isSquare(a)) {
        if (p != nullptr) *p = nullptr;
        return QV_FALSE;
    }
    const LuOutcome<double> outcome = decompose<double>(a, p);
    // On failure det is left unwritten, decompose has already cleared *p, and a may be partly
    // overwritten.
    if (!outcome.ok) {
        qvDebug(10, "dmlu", "lu failed: ldet = %f\n", outcome.det);
        return QV_FALSE;
    }
    if (det != nullptr) *det = outcome.det;
    return QV_TRUE;
}

qvBool dmluwb(qvDMatrix a, qvDVector w, qvLVector p, double *det)
{
    if (!fitsWorkVectors(a, w, p) || isComplex(a)) return QV_FALSE;
    const LuOutcome<double> outcome = decomposeWith<double>(a, w, p);
    if (!outcome.ok) return QV_FALSE;
    if (det != nullptr) *det = outcome.det;
    return QV_TRUE;
}

qvBool dmlucplx(qvDMatrix a, qvLVector *p, double *det_re, double *det_im)
{
    // A refused argument leaves *p as it was, whereas dmlu clears it.
    if (a == nullptr || !isComplex(a) || !isSquare(a)) return QV_FALSE;
    const LuOutcome<Cx> outcome = decompose<Cx>(a, p);
    if (!outcome.ok) {
        qvDebug(10, "dmlucplx", "lucplx failed: ldet = %f + %fi\n", outcome.det.re, outcome.det.im);
        return QV_FALSE;
    }
    if (det_re != nullptr) *det_re = outcome.det.re;
    if (det_im != nullptr) *det_im = outcome.det.im;
    return QV_TRUE;
}

qvBool dmlucplxwb(qvDMatrix a, qvDVector w, qvLVector p, double *det_re, double *det_im)
{
    if (!fitsWorkVectors(a, w, p) || !isComplex(a)) return QV_FALSE;
    const LuOutcome<Cx> outcome = decomposeWith<Cx>(a, w, p);
    if (!outcome.ok) return QV_FALSE;
    if (det_re != nullptr) *det_re = outcome.det.re;
    if (det_im != nullptr) *det_im = outcome.det.im;
    return QV_TRUE;
}

qvDMatrix xdmlu(qvDMatrix a, qvLVector *p, double *det)
{
    if (a == nullptr || isComplex(a) || !isSquare(a)) {
        if (p != nullptr) *p = nullptr;
        return nullptr;
    }
    // The elimination overwrites its matrix, so it runs on a copy and a keeps its values.
    qvDMatrix copy = Storage::clone(a);
    if (!dmlu(copy, p, det)) {
        Storage::release(copy);
        return nullptr;
    }
    return copy;
}

qvDMatrix xdmlucplx(qvDMatrix a, qvLVector *p, double *det_re, double *det_im)
{
    if (a == nullptr || !isComplex(a) || !isSquare(a)) return nullptr;
    qvDMatrix copy = Storage::clone(a);
    if (!dmlucplx(copy, p, det_re, det_im)) {
        Storage::release(copy);
        return nullptr;
    }
    return copy;
}

qvBool dvlusolve(qvDVector x, qvDMatrix lu, qvLVector p, qvDVector b)
{
    if (x == nullptr || lu == nullptr || b == nullptr || !isSquare(lu)) return QV_FALSE;
    const long n = lu->row;
    if (b->length != n || x->length != n || !pivotFits(p, n)) return QV_FALSE;
    qv::pullForHost(b);
    // The substitution reads b after it has begun to write x.
    qvDVector source = x == b ? xdvclone(b) : b;
    // A complex operand on either side makes the solution complex, so x needs an imaginary part
    // before the views are made. This comes after the copy for x == b, so the source keeps b's
    // original form.
    if ((isComplex(lu) || qv::isComplex(source)) && !qv::isComplex(x)) dvialloc(x);
    {
        qv::HostWrite<double> write(x);
        // The kind of x decides the arithmetic. If x is complex and lu or b is real, the complex
        // view supplies zeros for the missing part.
        if (qv::isComplex(x)) {
            substitute<Cx>(n, view<Cx>(lu), view<Cx>(source), pivotData(p), view<Cx>(x));
        } else {
            substitute<double>(n, view<double>(lu), view<double>(source), pivotData(p), view<double>(x));
        }
    }
    if (source != b) xdvfree(source);
    return QV_TRUE;
}

qvDVector xdvlusolve(qvDMatrix lu, qvLVector p, qvDVector b)
{
    if (lu == nullptr || b == nullptr || !isSquare(lu) || b->length != lu->row || !pivotFits(p, lu->row)) {
        return nullptr;
    }
    qvDVector x = newVector(lu->row, isComplex(lu) || qv::isComplex(b));
    // The arguments have passed the same checks here, so the answer is not examined; a null x
    // would be refused by dvlusolve and returned as null.
    dvlusolve(x, lu, p, b);
    return x;
}

qvDVector xdvmldivide(qvDMatrix a, qvDVector b)
{
    if (!isSquare(a)) return nullptr;
    if (b == nullptr || b->length != a->row) return nullptr;
    qvLVector p = nullptr;
    qvDMatrix factors = decomposedCopy(a, &p);
    // Nothing needs freeing on this path: a failed decomposition has released both its copy and
    // its pivots.
    if (factors == nullptr) {
        qvDebug(10, "xdvmldivide", "xdmlu return NULL\n");
        return nullptr;
    }
    qvDVector x = xdvlusolve(factors, p, b);
    Storage::release(factors);
    xlvfree(p);
    return x;
}

// Makes no checks: x must have lu's size, p must fit, and x must be complex when lu is, since the
// scalar type follows x and a real x would ignore lu's imaginary part.
void dmluinvcore(qvDMatrix x, qvDMatrix lu, qvLVector p)
{
    const long n = lu->row;
    qv::pullForHost(p);
    // The argument s only carries the type; its value is not used.
    withScalar(isComplex(x), [&](auto s) {
        using S = decltype(s);
        invert<S>(n, view<S>(x), view<S>(lu), pivotData(p));
    });
}

qvBool dmluinv(qvDMatrix x, qvDMatrix lu, qvLVector p)
{
    if (x == nullptr || !isSquare(lu) || x->row != lu->row || x->col != lu->row || !pivotFits(p, lu->row)) {
        return QV_FALSE;
    }
    // Gives x an imaginary part first, so that dmluinvcore selects complex arithmetic for a
    // complex lu.
    if (isComplex(lu) && !isComplex(x) && !Storage::allocImag(x)) return QV_FALSE;
    dmluinvcore(x, lu, p);
    return QV_TRUE;
}

qvDMatrix xdmluinv(qvDMatrix lu, qvLVector p)
{
    if (!isSquare(lu) || !pivotFits(p, lu->row)) return nullptr;
    qvDMatrix x = newMatrix(lu->row, lu->row, isComplex(lu));
    if (x != nullptr) dmluinvcore(x, lu, p);
    return x;
}

qvDMatrix xdminv(qvDMatrix a)
{
    if (!isSquare(a)) return nullptr;
    qvLVector p = nullptr;
    qvDMatrix factors = decomposedCopy(a, &p);
    if (factors == nullptr) return nullptr;
    // The pivots must outlive this call, which reads them for every row; only then are they and
    // the factors released.
    qvDMatrix x = xdmluinv(factors, p);
    Storage::release(factors);
    xlvfree(p);
    return x;
}

qvBool dmlul(qvDMatrix l, qvDMatrix lu, qvLVector p)
{
    return extractInto(l, lu, p, Factor::lower);
}

qvDMatrix xdmlul(qvDMatrix lu, qvLVector p)
{
    return extractNew(lu, p, Factor::lower);
}

qvBool dmlupl(qvDMatrix m, qvDMatrix lu, qvLVector p)
{
    return extractInto(m, lu, p, Factor::lowerInRowsOfA);
}

qvDMatrix xdmlupl(qvDMatrix lu, qvLVector p)
{
    return extractNew(lu, p, Factor::lowerInRowsOfA);
}

qvBool dmluu(qvDMatrix u, qvDMatrix lu, qvLVector p)
{
    return extractInto(u, lu, p, Factor::upper);
}

qvDMatrix xdmluu(qvDMatrix lu, qvLVector p)
{
    return extractNew(lu, p, Factor::upper);
}

qvDMatrix xdmludiag(qvDMatrix lu, qvLVector p)
{
    // Keeps the shape of lu, with the pivots on the diagonal and zeros elsewhere. Their product is
    // the determinant up to the sign from the row exchanges.
    return extractNew(lu, p, Factor::pivots);
}
