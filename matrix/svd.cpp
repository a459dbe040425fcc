/*
 * Computes singular value decompositions of dense double matrices, real or complex, and derives
 * norms, a sum of singular values and condition numbers from them. Reflections first reduce the
 * matrix in place to upper bidiagonal form, then rotation sweeps shrink the superdiagonal until it
 * is negligible, and a last step fixes signs, sorts and clears the rest. The optional factors u
 * and v start as identities and take every reflection, phase, rotation, sign change and swap, so
 * bidiagonalization has to come before the iteration. The norm and condition functions work on a
 * clone and leave their argument as it was.
 */
#include "matrix/svd.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/qvDebug.h"
#include "matrix/lareflect.h"
#include "matrix/lu.h"
#include "matrix/mmake.h"
#include "matrix/mproduct.h"
#include "matrix/mstorage.h"
#include "vector/vector.h"

namespace {

using namespace qv::la;
using qv::isComplex;
using Storage = qv::MatrixStorage<double>;

// Scaled by the iteration limit, this is the least threshold svdcalcthresh returns, so the
// threshold stays positive for a singular band.
constexpr double kSmallestNormal = 2.2250738585072014e-308;
// Taken by svdbidiag when the caller passes a tolerance of zero or less.
constexpr double kDefaultTolerance = 2.220446049250313e-14;
// The condition number reported when there is no usable inverse, no element, or a smallest
// singular value of exactly 0.
constexpr double kSingular = 4503599627370496.0;

// A null matrix counts as success, so callers can pass the optional u and v without testing them
// first.
bool makeComplex(qvDMatrix a)
{
    return a == nullptr || isComplex(a) || Storage::allocZeroImag(a);
}

qvDMatrix newMatrix(long row, long col, bool complex)
{
    return complex ? Storage::allocComplex(row, col) : Storage::alloc(row, col);
}

// Step j first clears column j below the diagonal, then row j beyond the superdiagonal. A 4 × 3
// matrix takes left reflections of length 4, 3 and 2 and one right reflection of length 2. A 2 × 4
// matrix ends with an element at (1, 2), outside the square band, which chaseCorner removes later.
// `vec` holds the current reflection vector and needs max(rows, cols) elements; row 0 of `w` is
// the scratch row for reflectRows.
template <class S>
void bidiagonalize(qvDMatrix a, qvDMatrix w, qvDVector vec, qvDMatrix u, qvDMatrix v)
{
    const long rows = a->row, cols = a->col;
    const MatView<S> av = view<S>(a);
    ArrView<S> x = view<S>(vec);
    ArrView<S> scratch;
    scratch.re = w->data[0];
    if constexpr (kComplex<S>) scratch.im = w->imag[0];
    for (long j = 0; j < std::min(rows, cols); j++) {
        // From the left: column j below the diagonal.
        const long len = rows - j;
        for (long l = 0; l < len; l++) x.set(l, av(j + l, j));
        Reflection<S> h = reflect<S>(x, len);
        if (!h.identity) {
            // The reflected column is known to be (alpha, 0, …), so it is written directly and
            // reflectRows starts at column j + 1. The exact zeros also keep rounding residue out
            // of the band.
            av.set(j, j, h.alpha);
            for (long l = 1; l < len; l++) av.set(j + l, j, S(0));
            reflectRows(av, j, len, j + 1, cols, x, h.tau, scratch);
            // U collects the left reflections from its right side, over all of its rows, so that
            // the product U B V^H stays equal to the input.
            if (u != nullptr) reflectColumns(view<S>(u), 0, u->row, j, len, x, h.tau);
        }
        // From the right: row j beyond the superdiagonal.
        if (j + 2 >= cols) continue;
        // The part of row j right of the diagonal; its first element becomes the superdiagonal
        // one.
        const long rlen = cols - j - 1;
        for (long l = 0; l < rlen; l++) x.set(l, av(j, j + 1 + l));
        h = reflect<S>(x, rlen);
        if (h.identity) continue;
        av.set(j, j + 1, h.alpha);
        for (long l = 1; l < rlen; l++) av.set(j, j + 1 + l, S(0));
        // Row j times conj(H) is α e₁; conj(H) = I − 2 conj(v) v^T.
        for (long l = 0; l < rlen; l++) x.set(l, conj(x[l]));
        // Row j was already written above, so only the rows below it are transformed. V takes the
        // same conjugated vector.
        reflectColumns(av, j + 1, rows, j + 1, rlen, x, h.tau);
        if (v != nullptr) reflectColumns(view<S>(v), 0, v->row, j + 1, rlen, x, h.tau);
    }
}

// Rotates columns i and j of every row of m.
void rotateColumns(qvDMatrix m, long i, long j, double c, double s)
{
    if (m == nullptr) return;
    for (double **part : {m->data, m->imag}) {
        if (part == nullptr) continue;
        for (long r = 0; r < m->row; r++) {
            const double x = part[r][i], y = part[r][j];
            part[r][i] = c * x + s * y;
            part[r][j] = -s * x + c * y;
        }
    }
}

// The factor is complex, so m needs an imaginary part by now; dmsvdcore adds one to u and v
// beforehand. A column past the end of m is skipped.
void scaleColumn(qvDMatrix m, long j, Cx factor)
{
    if (m == nullptr || j >= m->col) return;
    const MatView<Cx> mv = view<Cx>(m);
    for (long r = 0; r < m->row; r++) mv.set(r, j, mv(r, j) * factor);
}

void negateColumn(qvDMatrix m, long j)
{
    if (m == nullptr) return;
    for (double **part : {m->data, m->imag}) {
        if (part == nullptr) continue;
        for (long r = 0; r < m->row; r++) part[r][j] = -part[r][j];
    }
}

// The bidiagonal elements of b, real once the phases are out.
struct Band {
    double **m;
    double &d(long i) const { return m[i][i]; }
    // For i = n − 1 this is the element right of the square band, which exists only when the
    // matrix has more columns than rows.
    double &e(long i) const { return m[i][i + 1]; }
};

// B = P B' Q^H with diagonal unitary P and Q and a real, non-negative B':
// the phase of each element in turn is moved out of its row (into U) or its
// column (into V). The superdiagonal element right of the last row of a
// wide matrix counts as e[n − 1].
void makeReal(qvDMatrix b, long n, qvDMatrix u, qvDMatrix v)
{
    const MatView<Cx> bv = view<Cx>(b);
    for (long i = 0; i < n; i++) {
        const Cx d = bv(i, i);
        const double ad = mag(d);
        // An element that is already real keeps its sign here, and finish flips negative values at
        // the end. The test for 0 keeps the division by the magnitude defined.
        if (ad != 0 && d.im != 0) {
            const Cx phase = d / ad;
            bv.set(i, i, ad);
            // Taking the phase out of row i also turns its other element, so e(i) can only be
            // treated after d(i), and d(i + 1) after e(i). With d = 3i and e = 2, the phase i
            // leaves d = 3 and e = −2i; then e becomes 2 and d(i + 1) is multiplied by i.
            if (i + 1 < b->col) bv.set(i, i + 1, bv(i, i + 1) * conj(phase));
            if (u != nullptr) scaleColumn(u, i, phase);
        }
        if (i + 1 >= b->col) continue;
        const Cx e = bv(i, i + 1);
        const double ae = mag(e);
        if (ae != 0 && e.im != 0) {
            const Cx phase = conj(e) / ae;
            bv.set(i, i + 1, ae);
            if (i + 1 < n) bv.set(i + 1, i + 1, bv(i + 1, i + 1) * phase);
            if (v != nullptr) scaleColumn(v, i + 1, phase);
        }
    }
    for (long i = 0; i < n; i++) {
        b->imag[i][i] = 0;
        if (i + 1 < b->col) b->imag[i][i + 1] = 0;
    }
}

// A wide matrix keeps one element right of the square band, B(n − 1, n);
// rotations of the columns k and n, from the bottom up, move it out.
void chaseCorner(Band band, long n, qvDMatrix v)
{
    // Each rotation folds the bulge into d(k), but column k also holds e(k − 1), so a new bulge −s
    // · e(k − 1) appears one row higher in column n. The chase ends above row 0, or earlier once
    // the bulge is 0.
    double bulge = band.e(n - 1);
    band.e(n - 1) = 0;
    for (long k = n - 1; k >= 0 && bulge != 0; k--) {
        double c, s;
        svdrot(band.d(k), bulge, &c, &s, &band.d(k));
        rotateColumns(v, k, n, c, s);
        if (k > 0) {
            bulge = -s * band.e(k - 1);
            band.e(k - 1) *= c;
        }
    }
}

// The smallest singular value of the upper triangular [[f, g], [0, h]].
double smallestOf2x2(double f, double g, double h)
{
    // The sum of the two roots is twice the largest singular value, and the product of both
    // singular values is |f h|, which gives the quotient without subtracting close numbers. For f
    // = h = 2 and g = 3 the roots are 5 and 3, and the result is 2 · 4 / 8 = 1. Scaling by the
    // largest element keeps the squares from overflowing.
    const double fa = std::fabs(f), ga = std::fabs(g), ha = std::fabs(h);
    const double scale = std::max({fa, ga, ha});
    if (scale == 0) return 0;
    const double fs = fa / scale, gs = ga / scale, hs = ha / scale;
    const double sum = std::sqrt((fs + hs) * (fs + hs) + gs * gs);
    const double difference = std::sqrt((fs - hs) * (fs - hs) + gs * gs);
    return scale * (2 * fs * hs / (sum + difference));
}

// One sweep with the shift σ over the positions lo … hi (all d non-zero).
void shiftedSweep(Band band, long lo, long hi, double shift, qvDMatrix u, qvDMatrix v)
{
    const double d0 = band.d(lo);
    // This equals (d0² − σ²) / d0, so f : g is the direction of the first column of B^T B − σ² I.
    // The factored form avoids squaring; d0 = 2 and σ = 1 give 1 · 1.5 = 1.5.
    double f = (std::fabs(d0) - shift) * ((d0 >= 0 ? 1 : -1) + shift / d0);
    double g = band.e(lo);
    for (long k = lo; k < hi; k++) {
        double c, s, r;
        svdrot(f, g, &c, &s, &r);
        // From the second step on, f and g are e(k − 1) and the bulge beside it, and r is their
        // merged value. In the first step they only define the rotation, so r is dropped.
        if (k > lo) band.e(k - 1) = r;
        f = c * band.d(k) + s * band.e(k);
        band.e(k) = c * band.e(k) - s * band.d(k);
        // The column rotation creates an element below the diagonal at (k + 1, k); the row
        // rotation that follows removes it and pushes a bulge out to (k, k + 2).
        g = s * band.d(k + 1);
        band.d(k + 1) *= c;
        rotateColumns(v, k, k + 1, c, s);
        svdrot(f, g, &c, &s, &band.d(k));
        f = c * band.e(k) + s * band.d(k + 1);
        band.d(k + 1) = c * band.d(k + 1) - s * band.e(k);
        if (k + 1 < hi) {
            g = s * band.e(k + 1);
            band.e(k + 1) *= c;
        }
        rotateColumns(u, k, k + 1, c, s);
    }
    // The last superdiagonal element is still held in f, as no further step stores it.
    band.e(hi - 1) = f;
}

// One sweep over the unreduced block lo … hi: without shift when the block
// is badly conditioned (tiny singular values keep their relative accuracy)
// or the shift is negligible, else with the smallest singular value of the
// trailing 2 × 2 block as the shift.
void sweep(qvDMatrix b, Band band, long lo, long hi, double tolerance, qvDMatrix u, qvDMatrix v)
{
    // The recurrence for mu is the one svdcalcthresh uses, here limited to the block; its minimum
    // estimates the smallest singular value.
    double largest = 0, smallest = std::fabs(band.d(lo)), mu = smallest;
    for (long k = lo; k <= hi; k++) {
        largest = std::max(largest, std::fabs(band.d(k)));
        if (k == hi) break;
        largest = std::max(largest, std::fabs(band.e(k)));
        // Once mu is 0 it would stay 0, so the rest of the loop only looks for the largest
        // element.
        if (mu == 0) continue;
        mu = std::fabs(band.d(k + 1)) * (mu / (mu + std::fabs(band.e(k))));
        smallest = std::min(smallest, mu);
    }
    double shift = 0;
    const double size = double(hi - lo + 1);
    // A zero on the diagonal makes `smallest` 0 and so forces the unshifted sweep, which keeps
    // shiftedSweep from dividing by a zero d(lo). Where 0.01 · tolerance is the larger bound, the
    // test amounts to size · smallest / largest > 0.01, so a block of 4 needs a ratio above
    // 0.0025.
    if (smallest > 0 && size * tolerance * (smallest / largest) > std::max(kEpsilon, 0.01 * tolerance)) {
        shift = smallestOf2x2(band.d(hi - 1), band.e(hi - 1), band.d(hi));
        const double relative = shift / std::fabs(band.d(lo));
        if (relative * relative < kEpsilon) shift = 0;
    }
    if (shift == 0) {
        svdvsweep(b, lo, hi, u, v);
    } else {
        shiftedSweep(band, lo, hi, shift, u, v);
    }
}

// Non-negative singular values in non-increasing order, the singular vectors
// following them; zeros off the diagonal.
void finish(qvDMatrix a, qvDMatrix u, qvDMatrix v)
{
    const long n = std::min(a->row, a->col);
    Band band{a->data};
    for (long i = 0; i < n; i++) {
        if (band.d(i) >= 0) continue;
        band.d(i) = -band.d(i);
        // One sign change on either side balances a negated singular value; V takes it when
        // present, otherwise U.
        negateColumn(v != nullptr ? v : u, i);
    }
    // A selection sort, which swaps whole columns of u and v at most once per position.
    for (long i = 0; i < n; i++) {
        long best = i;
        for (long j = i + 1; j < n; j++) {
            if (band.d(j) > band.d(best)) best = j;
        }
        if (best == i) continue;
        std::swap(band.d(i), band.d(best));
        for (qvDMatrix m : {u, v}) {
            if (m == nullptr) continue;
            for (double **part : {m->data, m->imag}) {
                if (part == nullptr) continue;
                for (long r = 0; r < m->row; r++) std::swap(part[r][i], part[r][best]);
            }
        }
    }
    for (long i = 0; i < a->row; i++) {
        for (long j = 0; j < a->col; j++) {
            if (i != j) a->data[i][j] = 0;
            if (isComplex(a)) a->imag[i][j] = 0;
        }
    }
}

bool isSquare(const qvDMatrix a)
{
    return a != nullptr && a->row == a->col;
}

// The norm of a type that needs no decomposition; −1 for other types.
double elementNorm(qvDMatrix a, long type)
{
    switch (type) {
    case -1:
        return dminfnorm(a);
    case 0:
        return dmfrobnorm(a);
    case 1:
        return dmonenorm(a);
    default:
        return -1;
    }
}

} // namespace

// u and v are reset to identities even when `a` has no elements. For a complex `a`, the work
// storage and both factors are made complex before the reduction begins.
void dmbidiagcore(qvDMatrix a, qvDMatrix w, qvDVector vec, qvDMatrix u, qvDMatrix v)
{
    if (u != nullptr) dmeye(u);
    if (v != nullptr) dmeye(v);
    if (!qv::hasElements(a)) return;
    const bool complex = isComplex(a);
    if (complex) {
        if (!qv::isComplex(vec)) dvialloc(vec);
        if (!makeComplex(w) || !makeComplex(u) || !makeComplex(v)) return;
    }
    qv::HostWrite<double> write(vec);
    withScalar(complex, [&](auto s) { bidiagonalize<decltype(s)>(a, w, vec, u, v); });
}

// Fails before touching anything when `a` is null or a factor is too small: u needs at least rows
// × rows elements and v cols × cols. Larger factors are accepted.
qvBool dmbidiag(qvDMatrix a, qvDMatrix u, qvDMatrix v)
{
    if (a == nullptr) return QV_FALSE;
    const long rows = std::max(a->row, 0L), cols = std::max(a->col, 0L);
    if (u != nullptr && (u->row < rows || u->col < rows)) return QV_FALSE;
    if (v != nullptr && (v->row < cols || v->col < cols)) return QV_FALSE;
    const bool complex = isComplex(a);
    qvDMatrix w = newMatrix(rows, cols, complex);
    qvDVector vec = complex ? xdvrialloc(std::max(rows, cols)) : xdvalloc(std::max(rows, cols));
    dmbidiagcore(a, w, vec, u, v);
    xdvfree(vec);
    Storage::release(w);
    return QV_TRUE;
}

// The caller owns the result and both factors. A null `a` returns null and leaves *u and *v
// unassigned, unlike xdmsvd, which sets them to null.
qvDMatrix xdmbidiag(qvDMatrix a, qvDMatrix *u, qvDMatrix *v)
{
    if (a == nullptr) return nullptr;
    const bool complex = isComplex(a);
    qvDMatrix b = Storage::clone(a);
    qvDMatrix uf = u != nullptr ? newMatrix(a->row, a->row, complex) : nullptr;
    qvDMatrix vf = v != nullptr ? newMatrix(a->col, a->col, complex) : nullptr;
    dmbidiag(b, uf, vf);
    if (u != nullptr) *u = uf;
    if (v != nullptr) *v = vf;
    return b;
}

// Two recurrences run over the band, one from each end, and the smaller minimum is scaled by the
// tolerance. With d = (4, 2) and e = 1 the upward pass gives 2 and 2.67, the downward pass 4 and
// 1.6, so the threshold is 1.6 · tolerance. A zero on the diagonal brings the minimum to 0, and
// the floor is returned.
double svdcalcthresh(qvDMatrix b, long n, long max_iteration, double tolerance, qvBool cplx)
{
    const double floor = double(max_iteration) * kSmallestNormal;
    if (n <= 0) return floor;
    const bool complex = cplx && isComplex(b);
    auto magnitude = [&](long i, long j) {
        const double re = b->data[i][j], im = complex ? b->imag[i][j] : 0.0;
        return std::sqrt(re * re + im * im);
    };
    double lambda = magnitude(n - 1, n - 1), lowest = lambda;
    for (long i = n - 2; i >= 0; i--) {
        lambda = lambda * magnitude(i, i) / (magnitude(i, i + 1) + lambda);
        if (lambda < lowest) lowest = lambda;
    }
    double mu = magnitude(0, 0), lowestMu = mu;
    for (long j = 0; j + 1 < n; j++) {
        mu = mu * magnitude(j + 1, j + 1) / (mu + magnitude(j, j + 1));
        if (mu < lowestMu) lowestMu = mu;
    }
    const double thresh = std::min(lowest, lowestMu) * tolerance;
    return thresh > floor ? thresh : floor;
}

void svdrot(double f, double g, double *c, double *s, double *r)
{
    auto sign = [](double x) { return x >= 0 ? 1.0 : -1.0; };
    if (f == 0) {
        *c = 0;
        *s = sign(g);
        *r = std::fabs(g);
    } else if (std::fabs(f) > std::fabs(g)) {
        const double t = g / f, q = std::sqrt(1 + t * t);
        *c = sign(f) / q;
        *s = t * *c;
        *r = std::fabs(f) * q;
    } else {
        const double t = f / g, q = std::sqrt(1 + t * t);
        *s = sign(g) / q;
        *c = *s * t;
        *r = std::fabs(g) * q;
    }
}

void svdmultrot(qvDMatrix m, long col, double c, double s)
{
    rotateColumns(m, col, col + 1, c, s);
}

// An unshifted sweep that combines two rotations per step and never subtracts, so small values
// keep their relative accuracy. A zero d(i) makes every later `cs` 0, hence h = 0 and e(end − 1) =
// 0, and svdbidiag can split off the last row right after this sweep.
void svdvsweep(qvDMatrix b, long start, long end, qvDMatrix u, qvDMatrix v)
{
    if (start >= end) return;
    const Band band{b->data};
    double cs = 1, sn = 0, oldcs = 1, oldsn = 0, r = 0;
    for (long i = start; i < end; i++) {
        svdrot(band.d(i) * cs, band.e(i), &cs, &sn, &r);
        if (i > start) band.e(i - 1) = oldsn * r;
        rotateColumns(v, i, i + 1, cs, sn);
        // d(i) may be overwritten only now, as the first rotation of this step still reads it.
        svdrot(oldcs * r, band.d(i + 1) * sn, &oldcs, &oldsn, &band.d(i));
        rotateColumns(u, i, i + 1, oldcs, oldsn);
    }
    const double h = band.d(end) * cs;
    band.e(end - 1) = h * oldsn;
    band.d(end) = h * oldcs;
    // Column `end` of the block holds both d(end) and e(end − 1), so flipping column `end` of V
    // requires both signs to change.
    if (band.d(end) < 0) {
        band.d(end) = -band.d(end);
        band.e(end - 1) = -band.e(end - 1);
        negateColumn(v, end);
    }
}

// Returns the iteration at which convergence was seen, one more than the number of sweeps, or −1
// when the limit is reached. An empty band or one of a single element gives 1.
long svdbidiag(qvDMatrix b, long max_iteration, double tolerance, qvBool cplx, qvDMatrix u, qvDMatrix v)
{
    const long n = std::min(b->row, b->col);
    if (n <= 0) return 1;
    if (max_iteration <= 0) max_iteration = 500 * n * n;
    if (tolerance <= 0) tolerance = kDefaultTolerance;
    if (cplx && isComplex(b)) makeReal(b, n, u, v);
    const Band band{b->data};
    if (b->col > n) chaseCorner(band, n, v);
    // The threshold is computed once, after the phases and the corner element are gone, and holds
    // for all sweeps.
    const double thresh = svdcalcthresh(b, n, max_iteration, tolerance, QV_FALSE);
    qvDebug(80, "svdbidiag", "n = %ld, thresh = %g\n", n, thresh);
    long hi = n - 1;
    for (long iteration = 1; iteration <= max_iteration; iteration++) {
        // Negligible elements are cut off at the bottom, so everything below row `hi` is finished.
        while (hi > 0 && std::fabs(band.e(hi - 1)) <= thresh) {
            band.e(hi - 1) = 0;
            hi--;
        }
        if (hi == 0) {
            qvDebug(80, "svdbidiag", "converged at iteration %ld\n", iteration);
            return iteration;
        }
        long lo = hi - 1;
        while (lo > 0 && std::fabs(band.e(lo - 1)) > thresh) lo--;
        // The element above the block is negligible; setting it to 0 decouples the block from the
        // rows above, which are handled once `hi` has moved up to them.
        if (lo > 0) band.e(lo - 1) = 0;
        sweep(b, band, lo, hi, tolerance, u, v);
    }
    qvWarning("svd: too many iterations: %ld\n", max_iteration + 1);
    return -1;
}

// Expects `a` to be upper bidiagonal already, with the factors of that reduction in u and v. When
// the iteration fails, finish is not run, so the values are neither sorted nor made non-negative.
qvBool dmsvdcore(qvDMatrix a, long max_iteration, double tolerance, qvDMatrix u, qvDMatrix v)
{
    if (a == nullptr) return QV_FALSE;
    const bool complex = isComplex(a);
    if (complex && (!makeComplex(u) || !makeComplex(v))) return QV_FALSE;
    if (qv::hasElements(a)) {
        if (svdbidiag(a, max_iteration, tolerance, complex, u, v) < 0) return QV_FALSE;
        finish(a, u, v);
    }
    return QV_TRUE;
}

qvBool dmsvd(qvDMatrix a, long max_iteration, double tolerance, qvDMatrix u, qvDMatrix v)
{
    return dmbidiag(a, u, v) && dmsvdcore(a, max_iteration, tolerance, u, v);
}

// The caller owns the returned matrix and the factors. On failure all of them are released, and
// the result, *u and *v are null.
qvDMatrix xdmsvd(qvDMatrix a, long max_iteration, double tolerance, qvDMatrix *u, qvDMatrix *v)
{
    qvDMatrix s = nullptr, uf = nullptr, vf = nullptr;
    if (a != nullptr) {
        const bool complex = isComplex(a);
        uf = u != nullptr ? newMatrix(a->row, a->row, complex) : nullptr;
        vf = v != nullptr ? newMatrix(a->col, a->col, complex) : nullptr;
        s = Storage::clone(a);
        if (!dmsvd(s, max_iteration, tolerance, uf, vf)) {
            for (qvDMatrix m : {s, uf, vf}) Storage::release(m);
            s = uf = vf = nullptr;
        }
    }
    if (u != nullptr) *u = uf;
    if (v != nullptr) *v = vf;
    return s;
}

double dmnorm(qvDMatrix a, long type)
{
    if (a == nullptr) return -1;
    return type == 2 ? dmtwonorm(a) : elementNorm(a, type);
}

double dmtwonorm(qvDMatrix a)
{
    if (a == nullptr) return -1;
    if (!qv::hasElements(a)) return 0;
    qvDMatrix s = xdmsvd(a, 0, 0, nullptr, nullptr);
    if (s == nullptr) return -1;
    // finish sorts in non-increasing order, so the first diagonal element is the largest singular
    // value.
    const double largest = s->data[0][0];
    Storage::release(s);
    return largest;
}

double dmsvsum(qvDMatrix a, double tolerance)
{
    if (a == nullptr) return -1;
    if (tolerance <= 0) tolerance = double(std::max(a->row, a->col)) * kEpsilon;
    qvDMatrix s = xdmsvd(a, 0, 0, nullptr, nullptr);
    if (s == nullptr) return -1;
    double sum = 0;
    // The order also lets the sum stop at the first value not above the tolerance, which is an
    // absolute bound: 5, 2 and 1e-20 add up to 7.
    for (long i = 0; i < std::min(s->row, s->col) && s->data[i][i] > tolerance; i++) sum += s->data[i][i];
    Storage::release(s);
    return sum;
}

// Type 2 divides the largest singular value by the smallest and accepts any shape, so 8 and 2 give
// 4. The other types multiply the norms of the matrix and its inverse, which requires a square
// matrix.
double dmcondp(qvDMatrix a, long type)
{
    if (a == nullptr) return kSingular;
    if (type == 2) {
        const long m = std::min(a->row, a->col);
        if (m <= 0) return kSingular;
        qvDMatrix s = xdmsvd(a, 0, 0, nullptr, nullptr);
        if (s == nullptr) {
            qvDebug(10, "dmcondp", "xdmsvd failed\n");
            return kSingular;
        }
        const double largest = s->data[0][0], smallest = s->data[m - 1][m - 1];
        Storage::release(s);
        return smallest == 0 ? kSingular : largest / smallest;
    }
    if (!isSquare(a)) return kSingular;
    qvLVector p = nullptr;
    qvDMatrix factors = isComplex(a) ? xdmlucplx(a, &p, nullptr, nullptr) : xdmlu(a, &p, nullptr);
    if (factors == nullptr) return kSingular;
    // The inverse needs both the factors and the permutation p, so neither is freed before this
    // call.
    qvDMatrix inverse = xdmluinv(factors, p);
    Storage::release(factors);
    xlvfree(p);
    if (inverse == nullptr) return kSingular;
    const double result = dmnorm(a, type) * dmnorm(inverse, type);
    Storage::release(inverse);
    return result;
}

double dmcond(qvDMatrix a)
{
    return dmcondp(a, 2);
}
