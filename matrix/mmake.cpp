/*
 * Builds new matrices from sizes, constants, ramps and vectors, and fills existing ones. The
 * builders allocate through MatrixStorage and then write the elements row by row; fillBlock does
 * the constant fills for filled and zeros, and zeros in turn gives diagonal and permutation their
 * cleared background. Both ramp directions meet in ramps, which takes the count and the values
 * from VectorFill. The caller owns the matrix it gets, and a null answer means that a size or
 * argument was refused or that storage could not be had.
 */
#include "matrix/mmake.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

namespace qv {

namespace {

// True means the size was refused and the message is already out, so callers only have to answer
// null.
bool reportEmptySize(long row, long col)
{
    if (row > 0 && col > 0) return false;
    fputs("wrong value\n", stderr);
    return true;
}

// The clipped extent of a fill: the given size when it lies in 1 … limit.
long blockExtent(long size, long limit)
{
    return size > 0 && size <= limit ? size : limit;
}

} // namespace

// Each extent is clipped on its own: in a 3 × 4 matrix, rows 2 and cols 9 fill a 2 × 4 block, and
// 0 for both fills everything.
template <class T>
void MatrixMake<T>::fillBlock(Matrix *a, long rows, long cols, T value, bool imagPart)
{
    if (!hasElements(a)) return;
    // This must come before part is chosen, because a->imag only becomes usable once the
    // allocation has succeeded.
    if (imagPart && !isComplex(a) && !MatrixStorage<T>::allocImag(a)) return;
    T **part = imagPart ? a->imag : a->data;
    const long nr = blockExtent(rows, a->row);
    const long nc = blockExtent(cols, a->col);
    for (long i = 0; i < nr; i++) std::fill_n(part[i], nc, value);
}

template <class T>
auto MatrixMake<T>::filled(long row, long col, T value, bool complex) -> Matrix *
{
    if (reportEmptySize(row, col)) return nullptr;
    Matrix *a = complex ? MatrixStorage<T>::allocComplex(row, col) : MatrixStorage<T>::alloc(row, col);
    if (a == nullptr) return nullptr;
    // Sizes of 0 select the whole matrix, so no element keeps whatever the allocation held.
    fillBlock(a, 0, 0, value, false);
    if (complex) fillBlock(a, 0, 0, value, true);
    return a;
}

// Unlike filled, this prints nothing about an empty size; it goes straight to the allocation.
template <class T>
auto MatrixMake<T>::zeros(long row, long col, bool complex) -> Matrix *
{
    Matrix *a = MatrixStorage<T>::alloc(row, col);
    if (a == nullptr) return nullptr;
    // allocZeroImag clears the part it adds, so only the real part is left to fill. If it fails,
    // the real matrix is released here, since the caller never sees it.
    if (complex && !MatrixStorage<T>::allocZeroImag(a)) {
        MatrixStorage<T>::release(a);
        return nullptr;
    }
    fillBlock(a, 0, 0, T(0), false);
    return a;
}

// The matrix need not be square: in a 3 × 2 matrix, row 2 has no diagonal column and stays all
// zero.
template <class T>
void MatrixMake<T>::eye(Matrix *a)
{
    if (!hasElements(a)) return;
    for (long i = 0; i < a->row; i++) {
        std::fill_n(a->data[i], a->col, T(0));
        if (i < a->col) a->data[i][i] = T(1);
        if (isComplex(a)) std::fill_n(a->imag[i], a->col, T(0));
    }
}

template <class T>
auto MatrixMake<T>::identity(long row, long col) -> Matrix *
{
    if (reportEmptySize(row, col)) return nullptr;
    Matrix *a = MatrixStorage<T>::alloc(row, col);
    eye(a);
    return a;
}

template <class T>
auto MatrixMake<T>::rampColumns(long n, Ramp start, Ramp increment, Ramp end) -> Matrix *
{
    return ramps(n, start, increment, end, true);
}

template <class T>
auto MatrixMake<T>::rampRows(long n, Ramp start, Ramp increment, Ramp end) -> Matrix *
{
    return ramps(n, start, increment, end, false);
}

// For columns the matrix is count × n and row i holds ramp value i n times; for rows it is n ×
// count and each row is a copy of the whole ramp.
template <class T>
auto MatrixMake<T>::ramps(long n, Ramp start, Ramp increment, Ramp end, bool columns) -> Matrix *
{
    long count = VectorFill<T>::rampCount(n, start, increment, end);
    if (count < 0) {
        // A bad increment (already reported): the double ramps are empty,
        // the other families give no matrix.
        if constexpr (!std::is_same_v<T, double>) return nullptr;
        count = 0;
    }
    Matrix *a = columns ? MatrixStorage<T>::alloc(count, n) : MatrixStorage<T>::alloc(n, count);
    if (!hasElements(a)) return a;
    // The ramp is computed once and then replicated, so all columns or rows hold identical values.
    std::vector<T> ramp(static_cast<size_t>(count));
    VectorFill<T>::fillRamp(ramp.data(), count, start, increment);
    for (long i = 0; i < a->row; i++) {
        if (columns) {
            std::fill_n(a->data[i], n, ramp[static_cast<size_t>(i)]);
        } else {
            std::copy(ramp.begin(), ramp.end(), a->data[i]);
        }
    }
    return a;
}

// With length 3 and offset -2 the matrix is 5 × 5, rowShift is 2 and colShift 0, so v[0] lands at
// (2, 0) and v[2] at (4, 2).
template <class T>
auto MatrixMake<T>::diagonal(Vector *v, long offset) -> Matrix *
{
    if (v == nullptr || v->length <= 0) return nullptr;
    pullForHost(v);
    // The sum is formed in 128 bits because length + |offset| may exceed a long; it is clipped
    // before the conversion.
    const __int128 size = __int128(v->length) + (offset < 0 ? -__int128(offset) : __int128(offset));
    const long m = static_cast<long>(std::min<__int128>(size, LONG_MAX));
    Matrix *a = zeros(m, m, isComplex(v));
    if (a == nullptr) return nullptr;
    const long rowShift = offset < 0 ? -offset : 0;
    const long colShift = offset > 0 ? offset : 0;
    for (long k = 0; k < v->length; k++) {
        a->data[k + rowShift][k + colShift] = v->data[k];
        if (isComplex(v)) a->imag[k + rowShift][k + colShift] = v->imag[k];
    }
    return a;
}

// For p = (2, 0, 1), row 0 has its 1 in column 2, so the matrix times x gives x[p[l]] at l.
// Repeated entries are not refused: two rows then share a column.
template <class T>
auto MatrixMake<T>::permutation(const qvLVector p) -> Matrix *
{
    if (p == nullptr) return nullptr;
    pullForHost(p);
    const long n = p->length;
    Matrix *a = zeros(n, n, false);
    if (!hasElements(a)) return a;
    for (long l = 0; l < n; l++) {
        // An entry outside 0 … n - 1 would index past the row; it is skipped and its row stays
        // zero.
        if (p->data[l] >= 0 && p->data[l] < n) a->data[l][p->data[l]] = T(1);
    }
    return a;
}

template <class T>
auto MatrixMake<T>::pascal(long n) -> Matrix *
    requires std::is_floating_point_v<T>
{
    Matrix *a = MatrixStorage<T>::alloc(n, n);
    if (!hasElements(a)) return a;
    for (long i = 0; i < n; i++) {
        // (2i)! / (i! i!), both products formed from their largest factor down.
        T numerator = 1;
        for (long f = 2 * i; f > i; f--) numerator *= static_cast<T>(f);
        T denominator = 1;
        for (long f = i; f > 1; f--) denominator *= static_cast<T>(f);
        a->data[i][i] = numerator / denominator;
        // Going right from the diagonal uses C(i + j, i) = C(i + j - 1, i) · (i + j) / j, and
        // symmetry fills the column below. For i = 2 the diagonal is 4 · 3 / 2 = 6 and the next
        // element is 6 · 5 / 3 = 10.
        for (long j = i + 1; j < n; j++) {
            a->data[i][j] = a->data[i][j - 1] * static_cast<T>(i + j) / static_cast<T>(j);
            a->data[j][i] = a->data[i][j];
        }
    }
    return a;
}

// The template bodies live here, so these instantiations are what the inline functions of the
// header link against. The constraint on pascal leaves it out for long and short.
template struct MatrixMake<double>;
template struct MatrixMake<float>;
template struct MatrixMake<long>;
template struct MatrixMake<short>;

} // namespace qv
