/*
 * Crops, picks, joins, transposes, shifts and masks matrices of four element types. The
 * MatrixShape functions that return a pointer hand a new matrix or vector to the caller, while the
 * others change their argument in place. Real and imaginary parts are separate tables of rows;
 * outside the joins, which copy the real table alone, both go through the same index steps, so the
 * two halves of a complex element stay paired. Shift distances and diagonal positions are worked
 * out in 128 bits, so extreme long arguments do not overflow.
 */
#include "matrix/mshape.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "matrix/mline.h"
#include "vector/vmath.h"

namespace qv {

namespace {

using Wide = __int128;

// Moves the items of a sequence of n by s places (towards higher indices
// for a positive s) in an order that reads every item before it is
// overwritten, and clears the places left free.
template <class Move, class Clear>
void shiftSequence(long n, long s, Move move, Clear clear)
{
    // Negating the smallest long would overflow, hence the wide type. Capping the distance at n
    // turns a longer shift into no moves and n clears.
    const long step = long(std::min<Wide>(s < 0 ? -Wide(s) : Wide(s), n));
    // With n = 5 and s = 2 the moves are 2 to 4, 1 to 3 and 0 to 2, then 0 and 1 are cleared.
    // Going upwards instead would overwrite item 2 before it is read.
    if (s > 0) {
        for (long i = n - 1; i >= step; i--) move(i - step, i);
        for (long i = 0; i < step; i++) clear(i);
    } else if (s < 0) {
        for (long i = 0; i < n - step; i++) move(i + step, i);
        for (long i = n - step; i < n; i++) clear(i);
    }
}

// |re + im·i| formed in double; an integer type keeps it truncated (a short
// its low 16 bits).
template <class T>
T modulus(T re, T im)
{
    // Squares are taken in double because those of large long values would overflow the integer
    // type. Parts 3 and 4 give 5; parts 1 and 1 give 1.41..., which an integer type keeps as 1.
    const double r = double(re), i = double(im);
    return element::truncated<T>(std::sqrt(r * r + i * i));
}

// Calls f(part) for the real part and, when a is complex, the imaginary one.
template <class T, class F>
void forEachPart(qvMatrixRecord<T> *a, F f)
{
    f(a->data);
    if (isComplex(a)) f(a->imag);
}

} // namespace

template <class T>
auto MatrixShape<T>::crop(const Matrix *a, long row0, long nrow, long col0, long ncol) -> Matrix *
{
    if (a == nullptr) return nullptr;
    Matrix *result = isComplex(a) ? MatrixStorage<T>::allocComplex(nrow, ncol) : MatrixStorage<T>::alloc(nrow, ncol);
    if (!hasElements(result)) return result;
    for (long i = 0; i < nrow; i++) {
        // The size comes from nrow and ncol alone, whatever the size of a; this loop does no range
        // check of its own and passes row0 and col0 on as given.
        transfer(rowLine(result, i), 0, rowLine(a, lineIndex(row0, i)), col0, ncol, false, true);
    }
    return result;
}

template <class T>
auto MatrixShape<T>::extract(const Matrix *a, const qvLVector ridx, const qvLVector cidx) -> Matrix *
{
    if (a == nullptr || (ridx == nullptr && cidx == nullptr)) return nullptr;
    pullForHost(ridx);
    pullForHost(cidx);
    // A null index list stands for all lines of that direction in their own order, so one list
    // alone selects whole rows or whole columns.
    const long rows = ridx != nullptr ? ridx->length : a->row;
    const long cols = cidx != nullptr ? cidx->length : a->col;
    Matrix *result = isComplex(a) ? MatrixStorage<T>::allocComplex(rows, cols) : MatrixStorage<T>::alloc(rows, cols);
    if (!hasElements(result)) return result;
    auto source = [](const qvLVector idx, long k, long limit) {
        // Indices may repeat and come in any order; -1 marks one outside a. For 3 columns, the
        // list 2, 5, 0 gives column 2, a column of zeros and column 0.
        const long s = idx != nullptr ? idx->data[k] : k;
        return s >= 0 && s < limit ? s : -1;
    };
    const bool hasSource = hasElements(a);
    for (long i = 0; i < rows; i++) {
        const long r = hasSource ? source(ridx, i, a->row) : -1;
        for (long j = 0; j < cols; j++) {
            // The column is looked up only under a valid row, so c >= 0 alone proves that both
            // indices lie inside a.
            const long c = r >= 0 ? source(cidx, j, a->col) : -1;
            result->data[i][j] = c >= 0 ? a->data[r][c] : T(0);
            if (isComplex(a)) result->imag[i][j] = c >= 0 ? a->imag[r][c] : T(0);
        }
    }
    return result;
}

namespace {

// Element i of the new vector is a(rowOf(i), colOf(i)), or 0 where that
// lies outside a.
template <class T, class RowOf, class ColOf>
qvVectorRecord<T> *pick(const qvMatrixRecord<T> *a, const qvLVector idx, RowOf rowOf, ColOf colOf)
{
    if (a == nullptr || idx == nullptr) return nullptr;
    pullForHost(idx);
    qvVectorRecord<T> *v = vectorFor(a, idx->length);
    if (v == nullptr) return nullptr;
    for (long i = 0; i < v->length; i++) {
        const long r = rowOf(i), c = colOf(i);
        // The check covers both coordinates, since one comes from the caller's list and the other
        // is the running position, which passes the edge of a when the list is longer than that
        // side.
        const bool inside = hasElements(a) && r >= 0 && r < a->row && c >= 0 && c < a->col;
        v->data[i] = inside ? a->data[r][c] : T(0);
        if (isComplex(a)) v->imag[i] = inside ? a->imag[r][c] : T(0);
    }
    return v;
}

} // namespace

template <class T>
auto MatrixShape<T>::pickColumns(const Matrix *a, const qvLVector idx) -> Vector *
{
    // Takes one element from each row: the list 1, 0, 2, 1 on a 3 × 3 matrix gives a(0, 1), a(1,
    // 0), a(2, 2) and then 0, as there is no row 3.
    return pick(a, idx, [idx](long i) { return idx->data[i]; }, [](long i) { return i; });
}

template <class T>
auto MatrixShape<T>::pickRows(const Matrix *a, const qvLVector idx) -> Vector *
{
    // The mirror case: the list names the row and the position is the column, so element i is
    // a(idx[i], i).
    return pick(a, idx, [](long i) { return i; }, [idx](long i) { return idx->data[i]; });
}

template <class T>
auto MatrixShape<T>::joinColumns(const Matrix *a, const Matrix *b) -> Matrix *
{
    if (a == nullptr || b == nullptr || a->row != b->row) return nullptr;
    const long left = std::max(a->col, 0L), right = std::max(b->col, 0L);
    Matrix *result = MatrixStorage<T>::alloc(a->row, left + right);
    if (!hasElements(result)) return result;
    for (long i = 0; i < a->row; i++) {
        // An operand without columns has no elements to copy; it adds nothing and the other one
        // fills the result.
        if (hasElements(a)) std::copy_n(a->data[i], left, result->data[i]);
        if (hasElements(b)) std::copy_n(b->data[i], right, result->data[i] + left);
    }
    return result;
}

template <class T>
auto MatrixShape<T>::joinRows(const Matrix *a, const Matrix *b) -> Matrix *
{
    if (a == nullptr || b == nullptr || a->col != b->col) return nullptr;
    const long top = std::max(a->row, 0L), bottom = std::max(b->row, 0L);
    Matrix *result = MatrixStorage<T>::alloc(top + bottom, a->col);
    if (!hasElements(result)) return result;
    // The rows of b follow at offset top, which is 0 when a has no rows, so either operand may be
    // empty as long as the column counts agree.
    for (long i = 0; i < top && hasElements(a); i++) std::copy_n(a->data[i], a->col, result->data[i]);
    for (long i = 0; i < bottom && hasElements(b); i++) std::copy_n(b->data[i], b->col, result->data[top + i]);
    return result;
}

template <class T>
qvBool MatrixShape<T>::transposeInPlace(Matrix *a, bool conjugate)
{
    if (a == nullptr || a->row != a->col) return QV_FALSE;
    if (!hasElements(a)) return QV_TRUE;
    forEachPart(a, [a](T **part) {
        for (long i = 0; i < a->row; i++) {
            // Starting right of the diagonal swaps each pair once; a full pass over j would swap
            // it back again.
            for (long j = i + 1; j < a->col; j++) std::swap(part[i][j], part[j][i]);
        }
    });
    if (conjugate) conj(a);
    return QV_TRUE;
}

template <class T>
auto MatrixShape<T>::transposed(const Matrix *a, bool conjugate) -> Matrix *
{
    if (a == nullptr) return nullptr;
    Matrix *result = isComplex(a) ? MatrixStorage<T>::allocComplex(a->col, a->row)
                                  : MatrixStorage<T>::alloc(a->col, a->row);
    if (!hasElements(result) || !hasElements(a)) return result;
    // In small tiles, so that the rows read and the rows written stay in
    // cache even when a power-of-two row length maps them to one cache set.
    constexpr long tile = 8;
    auto transposePart = [a](T **from, T **to) {
        for (long i0 = 0; i0 < a->row; i0 += tile) {
            for (long j0 = 0; j0 < a->col; j0 += tile) {
                // The last tile is cut at the edge: 10 rows are taken as 0 to 7 and 8 to 9.
                const long i1 = std::min(i0 + tile, a->row), j1 = std::min(j0 + tile, a->col);
                for (long i = i0; i < i1; i++) {
                    for (long j = j0; j < j1; j++) to[j][i] = from[i][j];
                }
            }
        }
    };
    transposePart(a->data, result->data);
    if (isComplex(a)) transposePart(a->imag, result->imag);
    // Runs after the imaginary part has been filled in; for a real matrix conj returns at once.
    if (conjugate) conj(result);
    return result;
}

template <class T>
void MatrixShape<T>::conj(Matrix *a)
{
    if (!hasElements(a) || !isComplex(a)) return;
    for (long i = 0; i < a->row; i++) {
        std::transform(a->imag[i], a->imag[i] + a->col, a->imag[i], [](T x) { return element::negative(x); });
    }
}

template <class T>
void MatrixShape<T>::keepDiagonal(Matrix *a, long d)
{
    if (!hasElements(a)) return;
    forEachPart(a, [a, d](T **part) {
        for (long i = 0; i < a->row; i++) {
            // For 3 × 3 and d = 1, rows 0 and 1 keep columns 1 and 2, while row 2 would need
            // column 3 and becomes all zeros. A negative d selects a diagonal below the main one.
            const Wide j = Wide(i) + d;
            const bool onRow = j >= 0 && j < a->col;
            const T kept = onRow ? part[i][long(j)] : T(0);
            // The kept element was saved beforehand because this clears the whole row, its own
            // place included.
            std::fill_n(part[i], a->col, T(0));
            if (onRow) part[i][long(j)] = kept;
        }
    });
}

template <class T>
auto MatrixShape<T>::diagonalMatrix(const Matrix *a, long d) -> Matrix *
{
    Matrix *result = MatrixStorage<T>::clone(a);
    keepDiagonal(result, d);
    return result;
}

template <class T>
auto MatrixShape<T>::diagonalVector(const Matrix *a, long d) -> Vector *
{
    if (a == nullptr) return nullptr;
    // The diagonal starts at (first row, first column) and runs while both
    // stay inside a.
    const Wide firstRow = d < 0 ? -Wide(d) : 0, firstCol = d > 0 ? Wide(d) : 0;
    // For 3 × 5, d = 1 gives min(3, 4) = 3 elements and d = -1 gives min(2, 5) = 2. With d = 7 the
    // result is -2, which is raised to 0 below, so a diagonal outside a yields an empty vector.
    const Wide length = hasElements(a) ? std::min(Wide(a->row) - firstRow, Wide(a->col) - firstCol) : 0;
    Vector *v = vectorFor(a, long(std::max<Wide>(length, 0)));
    if (v == nullptr) return nullptr;
    for (long k = 0; k < v->length; k++) {
        const long i = long(firstRow + k), j = long(firstCol + k);
        v->data[k] = a->data[i][j];
        if (isComplex(a)) v->imag[k] = a->imag[i][j];
    }
    return v;
}

template <class T>
void MatrixShape<T>::shiftColumns(Matrix *a, long s)
{
    if (!hasElements(a)) return;
    forEachPart(a, [a, s](T **part) {
        for (long i = 0; i < a->row; i++) {
            T *p = part[i];
            // Each row is a sequence of its own; a positive s moves elements to higher columns and
            // zeros enter at the left.
            shiftSequence(
                a->col, s, [p](long from, long to) { p[to] = p[from]; }, [p](long k) { p[k] = 0; });
        }
    });
}

template <class T>
void MatrixShape<T>::shiftRows(Matrix *a, long s)
{
    if (!hasElements(a)) return;
    forEachPart(a, [a, s](T **part) {
        const long n = a->col;
        // Here an item is a whole row. Its contents are copied and the row pointers stay as they
        // are, so each part[i] still addresses the same storage.
        shiftSequence(
            a->row, s, [part, n](long from, long to) { std::copy_n(part[from], n, part[to]); },
            [part, n](long k) { std::fill_n(part[k], n, T(0)); });
    });
}

template <class T>
void MatrixShape<T>::abs(Matrix *a)
{
    if (a == nullptr) return;
    if (hasElements(a)) {
        for (long i = 0; i < a->row; i++) {
            T *re = a->data[i];
            if (isComplex(a)) {
                const T *im = a->imag[i];
                for (long j = 0; j < a->col; j++) re[j] = modulus(re[j], im[j]);
            } else {
                for (long j = 0; j < a->col; j++) re[j] = element::absolute(re[j]);
            }
        }
    }
    // Comes last because the loop above still reads the imaginary part; the moduli now in the real
    // part make the matrix real.
    MatrixStorage<T>::releaseImag(a);
}

// The member bodies are in this source file, so another element type needs its own line here
// before other sources can link against it.
template struct MatrixShape<double>;
template struct MatrixShape<float>;
template struct MatrixShape<long>;
template struct MatrixShape<short>;

} // namespace qv
