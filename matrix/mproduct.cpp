/*
 * Multiplies matrices and vectors, builds Householder matrices and computes matrix norms, in
 * double arithmetic with optional imaginary parts. The product functions come in layers: a core
 * clips its loops to the sizes it finds and overwrites the destination, a checking form first
 * gives the destination an imaginary part if an operand has one, and an allocating form makes a
 * destination of the right size. Cores write the destination while still reading operands, so the
 * two must not share storage. Most products add scaled rows through multiplyAdd, which walks
 * memory along the rows.
 */
#include "matrix/mproduct.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using qv::hasElements;
using qv::isComplex;
using Storage = qv::MatrixStorage<double>;

// One element of an operand: its imaginary part counts only when the operand
// is complex.
struct Scalar {
    double re, im;
    // Tells an absent imaginary part from one that is zero. Treating them alike would bring in
    // products such as 0 · infinity, which are NaN.
    bool complex;
};

Scalar elementOf(const double *re, const double *im, long k)
{
    return {re[k], im != nullptr ? im[k] : 0.0, im != nullptr};
}

// A null row pointer is how the helpers below recognise a real matrix.
double *imagRow(qvDMatrix a, long i)
{
    return isComplex(a) ? a->imag[i] : nullptr;
}

// acc[j] += s · row[j] for j below n. The imaginary sums are formed when acc
// has them; the product of the two imaginary parts only when both s and the
// row are complex.
void multiplyAdd(double *accRe, double *accIm, Scalar s, const double *rowRe, const double *rowIm, long n)
{
    // With both sides complex, s = 1 + 2i and a row element 3 + 4i add 3 - 8 = -5 to the real sum
    // and 4 + 6 = 10 to the imaginary one. Without accIm the imaginary sum is dropped, but the
    // real sum still includes the product of the imaginary parts.
    if (s.complex && rowIm != nullptr) {
        for (long j = 0; j < n; j++) accRe[j] += s.re * rowRe[j] - s.im * rowIm[j];
        if (accIm != nullptr) {
            for (long j = 0; j < n; j++) accIm[j] += s.re * rowIm[j] + s.im * rowRe[j];
        }
        return;
    }
    // At most one side is complex from here on, so the real sums need only the real parts and the
    // imaginary sums a single product.
    for (long j = 0; j < n; j++) accRe[j] += s.re * rowRe[j];
    if (accIm == nullptr) return;
    if (s.complex) {
        for (long j = 0; j < n; j++) accIm[j] += s.im * rowRe[j];
    } else if (rowIm != nullptr) {
        for (long j = 0; j < n; j++) accIm[j] += s.re * rowIm[j];
    }
}

void clear(double *re, double *im, long n)
{
    std::fill_n(re, n, 0.0);
    if (im != nullptr) std::fill_n(im, n, 0.0);
}

// Untyped pointers let the same test take the row table of a matrix and the plain array of a
// vector.
bool eitherComplex(const void *aImag, const void *bImag)
{
    return aImag != nullptr || bImag != nullptr;
}

// Gives a real destination matrix a cleared imaginary part when an operand is
// complex; false when that part cannot be had.
bool prepareMatrix(qvDMatrix d, bool complex)
{
    return !complex || isComplex(d) || Storage::allocZeroImag(d);
}

// zeroImag is judged by its effect: the imaginary pointer is looked at again afterwards.
bool prepareVector(qvDVector y, bool complex)
{
    if (complex && y->imag == nullptr) qv::VectorFill<double>::zeroImag(y);
    return !complex || y->imag != nullptr;
}

// The elements are not set here; the product that follows has to write all of them.
qvDMatrix newMatrix(long row, long col, bool complex)
{
    return complex ? Storage::allocComplex(row, col) : Storage::alloc(row, col);
}

qvDVector newVector(long length, bool complex)
{
    return complex ? qv::VectorStorage<double>::allocComplex(nullptr, length, false)
                   : qv::VectorStorage<double>::alloc(nullptr, length, false);
}

// The modulus of a complex element, so 3 + 4i counts as 5, and the absolute value of a real one.
double magnitude(const double *re, const double *im, long k)
{
    return im != nullptr ? std::sqrt(re[k] * re[k] + im[k] * im[k]) : std::fabs(re[k]);
}

// The largest of the sums, 0 when there are none; a sum replaces the
// maximum only when it is strictly larger.
double largest(const std::vector<double> &sums)
{
    double result = 0;
    for (double s : sums) {
        if (s > result) result = s;
    }
    return result;
}

using VectorProductCore = void (*)(qvDVector y, qvDMatrix a, qvDVector x);

// y = a x (or x^T a) after the checks that the checking forms share.
qvBool checkedVectorProduct(qvDVector y, qvDMatrix a, qvDVector x, VectorProductCore core)
{
    if (y == nullptr || a == nullptr || x == nullptr) return QV_FALSE;
    if (!prepareVector(y, eitherComplex(a->imag, x->imag))) return QV_FALSE;
    core(y, a, x);
    return QV_TRUE;
}

// The null test comes before the operands are touched, so callers may pass any length along with a
// null matrix.
qvDVector newVectorProduct(qvDMatrix a, qvDVector x, long length, VectorProductCore core)
{
    if (a == nullptr || x == nullptr) return nullptr;
    qvDVector y = newVector(length, eitherComplex(a->imag, x->imag));
    if (y != nullptr) core(y, a, x);
    return y;
}

} // namespace

// Row k of d is the sum over i of a[k][i] times row i of b. Extents are clipped to what d, a and b
// share, and elements of d outside rows × cols keep their values.
void dmtimescore(qvDMatrix d, qvDMatrix a, qvDMatrix b)
{
    if (!hasElements(d) || a == nullptr || b == nullptr) return;
    const long rows = std::min(d->row, std::max(a->row, 0L));
    const long cols = std::min(d->col, std::max(b->col, 0L));
    // Operands without elements give an inner extent of 0, and the rows of d are then just
    // cleared, as an empty sum should be.
    const long inner = hasElements(a) && hasElements(b) ? std::min(a->col, b->row) : 0;
    for (long k = 0; k < rows; k++) {
        double *re = d->data[k], *im = imagRow(d, k);
        // This clears row k before the operands are read, which is why dmtimes refuses a d that is
        // also a or b.
        clear(re, im, cols);
        for (long i = 0; i < inner; i++) {
            multiplyAdd(re, im, elementOf(a->data[k], imagRow(a, k), i), b->data[i], imagRow(b, i), cols);
        }
    }
}

qvBool dmtimes(qvDMatrix d, qvDMatrix a, qvDMatrix b)
{
    if (d == nullptr || a == nullptr || b == nullptr || d == a || d == b) return QV_FALSE;
    // The sizes must match exactly here, whereas the core would quietly clip them: 2 × 3 times 3 ×
    // 4 needs a 2 × 4 destination.
    if (b->row != a->col || d->row != a->row || d->col != b->col) return QV_FALSE;
    if (!prepareMatrix(d, eitherComplex(a->imag, b->imag))) return QV_FALSE;
    dmtimescore(d, a, b);
    return QV_TRUE;
}

qvDMatrix xdmtimes(qvDMatrix a, qvDMatrix b)
{
    if (a == nullptr || b == nullptr || a->col != b->row) return nullptr;
    qvDMatrix d = newMatrix(a->row, b->col, eitherComplex(a->imag, b->imag));
    if (d != nullptr) dmtimescore(d, a, b);
    return d;
}

// The outer product without conjugation: d[j][i] = u[j] · v[i], so (1, 2) and (3, 4) give the rows
// (3, 4) and (6, 8). Only the top-left n × n block is written.
void dmvvtimescore(qvDMatrix d, qvDVector u, qvDVector v)
{
    if (!hasElements(d) || u == nullptr || v == nullptr) return;
    qv::pullForHost(u);
    qv::pullForHost(v);
    const long n = std::min({u->length, v->length, d->row, d->col});
    for (long j = 0; j < n; j++) {
        double *re = d->data[j], *im = imagRow(d, j);
        clear(re, im, n);
        multiplyAdd(re, im, elementOf(u->data, u->imag, j), v->data, v->imag, n);
    }
}

qvBool dmvvtimes(qvDMatrix d, qvDVector u, qvDVector v)
{
    if (d == nullptr || u == nullptr || v == nullptr || u->length != v->length) return QV_FALSE;
    // A larger d is accepted; its elements beyond the block are left alone.
    if (d->row < u->length || d->col < u->length) return QV_FALSE;
    if (!prepareMatrix(d, eitherComplex(u->imag, v->imag))) return QV_FALSE;
    dmvvtimescore(d, u, v);
    return QV_TRUE;
}

qvDMatrix xdmvvtimes(qvDVector u, qvDVector v)
{
    if (u == nullptr || v == nullptr || u->length != v->length) return nullptr;
    qvDMatrix d = newMatrix(u->length, u->length, eitherComplex(u->imag, v->imag));
    if (d != nullptr) dmvvtimescore(d, u, v);
    return d;
}

// Each y[j] is the sum of row j of a times x, without conjugation. Elements of y past the rows of
// a keep their values.
void dvmvtimescore(qvDVector y, qvDMatrix a, qvDVector x)
{
    if (y == nullptr || a == nullptr || x == nullptr) return;
    // x is pulled before its elements are read, and the write guard on y is set up before the
    // first store and lasts to the end of the function.
    qv::pullForHost(x);
    qv::HostWrite<double> write(y);
    const long rows = std::min(std::max(a->row, 0L), y->length);
    const long inner = hasElements(a) ? std::min(a->col, x->length) : 0;
    for (long j = 0; j < rows; j++) {
        double re = 0, im = 0;
        for (long i = 0; i < inner; i++) {
            const Scalar s = elementOf(a->data[j], imagRow(a, j), i);
            const Scalar t = elementOf(x->data, x->imag, i);
            // As in multiplyAdd, imaginary parts enter only where an operand really has them.
            re += s.complex && t.complex ? s.re * t.re - s.im * t.im : s.re * t.re;
            if (s.complex && t.complex) {
                im += s.re * t.im + s.im * t.re;
            } else if (s.complex || t.complex) {
                im += s.complex ? s.im * t.re : s.re * t.im;
            }
        }
        y->data[j] = re;
        // A real y takes the real part alone; dvmvtimes avoids that loss by giving y an imaginary
        // part beforehand.
        if (y->imag != nullptr) y->imag[j] = im;
    }
}

qvBool dvmvtimes(qvDVector y, qvDMatrix a, qvDVector x)
{
    return checkedVectorProduct(y, a, x, dvmvtimescore);
}

qvDVector xdvmvtimes(qvDMatrix a, qvDVector x)
{
    // The length is worked out before newVectorProduct can test a, hence the guard; the 0 is never
    // used for an allocation.
    return newVectorProduct(a, x, a != nullptr ? a->row : 0, dvmvtimescore);
}

// Adds x[j] times row j of a into y, rather than forming one dot product for each column, so a is
// read along its rows.
void dvvmtimescore(qvDVector y, qvDVector x, qvDMatrix a)
{
    if (y == nullptr || a == nullptr || x == nullptr) return;
    qv::pullForHost(x);
    qv::HostWrite<double> write(y);
    const long cols = std::min(std::max(a->col, 0L), y->length);
    const long inner = hasElements(a) ? std::min(a->row, x->length) : 0;
    // The sums accumulate directly in y, so it has to start from zero.
    clear(y->data, y->imag, cols);
    for (long j = 0; j < inner; j++) {
        multiplyAdd(y->data, y->imag, elementOf(x->data, x->imag, j), a->data[j], imagRow(a, j), cols);
    }
}

// The transposed product in the argument order of the matrix-vector one.
void vectorTimesMatrix(qvDVector y, qvDMatrix a, qvDVector x)
{
    dvvmtimescore(y, x, a);
}

qvBool dvvmtimes(qvDVector y, qvDVector x, qvDMatrix a)
{
    // The adapter swaps the arguments back, so both kinds of vector product share one set of
    // checks.
    return checkedVectorProduct(y, a, x, vectorTimesMatrix);
}

qvDVector xdvvmtimes(qvDVector x, qvDMatrix a)
{
    return newVectorProduct(a, x, a != nullptr ? a->col : 0, vectorTimesMatrix);
}

// Writes I - 2 v v^H into the top-left n × n block of h. This is a reflection only when v has unit
// length; v is not normalised here. For v = (0.6, 0.8) the rows are (0.28, -0.96) and (-0.96,
// -0.28).
qvBool dmhouse(qvDMatrix h, qvDVector v)
{
    if (h == nullptr || v == nullptr) return QV_FALSE;
    const long n = v->length;
    if (h->row < n || h->col < n) return QV_FALSE;
    if (n == 0 || !hasElements(h)) return QV_TRUE;
    qv::pullForHost(v);
    const bool complex = v->imag != nullptr;
    if (!prepareMatrix(h, complex)) return QV_FALSE;
    for (long i = 0; i < n; i++) {
        for (long j = 0; j < n; j++) {
            const double delta = i == j ? 1.0 : 0.0;
            if (complex) {
                const double *re = v->data, *im = v->imag;
                h->data[i][j] = delta - 2 * (re[i] * re[j] + im[i] * im[j]);
                // The imaginary part of v[i] · conj(v[j]) changes sign when i and j are swapped
                // and vanishes on the diagonal, so the matrix is Hermitian.
                h->imag[i][j] = -2 * (re[j] * im[i] - im[j] * re[i]);
            } else {
                h->data[i][j] = delta - 2 * v->data[i] * v->data[j];
            }
        }
    }
    return QV_TRUE;
}

qvDMatrix xdmhouse(qvDVector v)
{
    if (v == nullptr) return nullptr;
    qvDMatrix h = newMatrix(v->length, v->length, v->imag != nullptr);
    if (h != nullptr) dmhouse(h, v);
    return h;
}

// The square root of the sum of squared magnitudes. Rows are summed separately before they join
// the total, and changing that grouping may change the last bits of the result.
double dmfrobnorm(qvDMatrix a)
{
    if (!hasElements(a)) return 0;
    double total = 0;
    for (long i = 0; i < a->row; i++) {
        const double *re = a->data[i], *im = imagRow(a, i);
        double sum = 0;
        for (long j = 0; j < a->col; j++) sum += re[j] * re[j] + (im != nullptr ? im[j] * im[j] : 0.0);
        total += sum;
    }
    return std::sqrt(total);
}

// The largest row sum of magnitudes: the rows (1, -2) and (3, 4) give 3 and 7, so the answer is 7.
double dminfnorm(qvDMatrix a)
{
    if (!hasElements(a)) return 0;
    // Row by row, without a buffer of sums: callers run it in per-frame
    // loops.
    double result = 0;
    for (long i = 0; i < a->row; i++) {
        double sum = 0.0;
        for (long j = 0; j < a->col; j++) sum += magnitude(a->data[i], imagRow(a, i), j);
        // A NaN sum fails this comparison and leaves the result as it was.
        if (sum > result) result = sum;
    }
    return result;
}

// The largest column sum of magnitudes: the rows (1, -2) and (3, 4) give 4 and 6, so the answer is
// 6.
double dmonenorm(qvDMatrix a)
{
    if (!hasElements(a)) return 0;
    // One running sum for each column lets the matrix be read row by row, at the cost of an
    // allocation on each call.
    std::vector<double> sums(static_cast<size_t>(a->col), 0.0);
    for (long i = 0; i < a->row; i++) {
        for (long j = 0; j < a->col; j++) sums[static_cast<size_t>(j)] += magnitude(a->data[i], imagRow(a, i), j);
    }
    return largest(sums);
}
