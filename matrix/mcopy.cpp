/*
 * Copies, cuts and pastes all come down to transfer: a method picks a destination and a source
 * line and a count, and transfer moves the elements and reports how many it wrote. Blocks and
 * whole matrices go row by row. Methods that use a vector prepare its host side before vectorLine
 * takes it. Erasing bypasses transfer and writes zeros straight into the matrix data.
 */
#include "matrix/mcopy.h"

#include <algorithm>
#include <climits>

#include "matrix/mline.h"

namespace qv {

namespace {

using Wide = __int128;

// Saturates instead of wrapping, since a length minus a very negative offset need not fit in a
// long.
long clampToLong(Wide n)
{
    return long(std::clamp<Wide>(n, LONG_MIN, LONG_MAX));
}

// The count of a cut: length when 0 < length < room, else room.
long cutCount(long length, long vlength, long voff)
{
    // A length of 4 into 10 elements gives 4 from offset 3 but 2 from offset 8; offset 12 gives
    // -2, so a caller must cope with a negative count.
    const Wide room = Wide(vlength) - voff;
    return clampToLong(length > 0 && length < room ? Wide(length) : room);
}

// The count of a paste: count when positive, else what the source holds
// from its offset.
long pasteCount(long count, long sourceLength, long offset)
{
    // A positive count is not cut down to the source: 20 from a source of 10 stays 20, and without
    // add the surplus positions become 0.
    return count > 0 ? count : clampToLong(Wide(sourceLength) - offset);
}

template <class T>
bool hasRow(const qvMatrixRecord<T> *a, long i)
{
    return a != nullptr && i >= 0 && i < a->row;
}

template <class T>
bool hasColumn(const qvMatrixRecord<T> *a, long j)
{
    return a != nullptr && j >= 0 && j < a->col;
}

// Clears [offset, offset + len) of a part of n elements (len as for a cut),
// or with inverse everything outside that range.
template <class Part>
void eraseLine(const Part &part, long n, long offset, long length, int inverse)
{
    // With n 10, offset -2 and length 5 clear elements 0 to 2, as the part before the line uses up
    // length. Offset 12 gives a negative len, which ends as an empty range at 10.
    const Wide len = cutCount(length, n, offset);
    const Wide from = std::clamp<Wide>(offset, 0, n);
    const Wide to = std::clamp<Wide>(Wide(offset) + std::max<Wide>(len, 0), from, n);
    auto clear = [&part](Wide lo, Wide hi) {
        for (long k = long(lo); k < long(hi); k++) part[k] = 0;
    };
    // An empty range has equal ends, so the two inverse calls then clear the whole line.
    if (inverse != 0) {
        clear(0, from);
        clear(to, n);
    } else {
        clear(from, to);
    }
}

} // namespace

template <class T>
void MatrixCopy<T>::copy(Matrix *dest, const Matrix *src)
{
    if (dest == nullptr || src == nullptr) return;
    const long rows = std::min(dest->row, src->row);
    for (long i = 0; i < rows; i++) {
        // The final true gives a complex dest zero imaginary parts where src is real; the pastes
        // pass false and leave them alone.
        transfer(rowLine(dest, i), 0, rowLine(src, i), 0, std::min(dest->col, src->col), false, true);
    }
}

template <class T>
long MatrixCopy<T>::cutColumn(const Matrix *a, long col, long start, long length, Vector *v, long voff, int add)
{
    if (a == nullptr || v == nullptr) return 0;
    HostWrite<T> write(v);
    const long n = cutCount(length, v->length, voff);
    return transfer(vectorLine(v), voff, columnLine(a, col), start, n, add != 0, true);
}

template <class T>
long MatrixCopy<T>::cutRow(const Matrix *a, long row, long start, long length, Vector *v, long voff, int add)
{
    if (a == nullptr || v == nullptr) return 0;
    HostWrite<T> write(v);
    const long n = cutCount(length, v->length, voff);
    return transfer(vectorLine(v), voff, rowLine(a, row), start, n, add != 0, true);
}

template <class T>
auto MatrixCopy<T>::cutColumnNew(const Matrix *a, long col, long start, long length) -> Vector *
{
    if (!hasColumn(a, col) || length <= 0) return nullptr;
    Vector *v = vectorFor(a, length);
    // The new vector has exactly length elements, so cutCount answers the full length.
    if (v != nullptr) cutColumn(a, col, start, length, v, 0, 0);
    return v;
}

template <class T>
auto MatrixCopy<T>::cutRowNew(const Matrix *a, long row, long start, long length) -> Vector *
{
    if (!hasRow(a, row) || length <= 0) return nullptr;
    Vector *v = vectorFor(a, length);
    if (v != nullptr) cutRow(a, row, start, length, v, 0, 0);
    return v;
}

template <class T>
long MatrixCopy<T>::pasteColumn(Matrix *a, long col, long start, long count, Vector *v, long voff, int add)
{
    if (v == nullptr || !hasColumn(a, col)) return 0;
    // The vector is only read here, so pullForHost takes the place of the HostWrite that the cuts
    // hold until they return.
    pullForHost(v);
    return transfer(columnLine(a, col), start, vectorLine(v), voff, pasteCount(count, v->length, voff), add != 0,
                    false);
}

template <class T>
long MatrixCopy<T>::pasteRow(Matrix *a, long row, long start, long count, Vector *v, long voff, int add)
{
    if (v == nullptr || !hasRow(a, row)) return 0;
    pullForHost(v);
    return transfer(rowLine(a, row), start, vectorLine(v), voff, pasteCount(count, v->length, voff), add != 0,
                    false);
}

template <class T>
long MatrixCopy<T>::pasteColumnOf(Matrix *a, long col, long start, long count, const Matrix *b, long bcol,
                                  long first, int add)
{
    if (!hasColumn(a, col) || !hasColumn(b, bcol)) return 0;
    return transfer(columnLine(a, col), start, columnLine(b, bcol), first, pasteCount(count, b->row, first),
                    add != 0, false);
}

template <class T>
long MatrixCopy<T>::pasteRowOf(Matrix *a, long row, long start, long count, const Matrix *b, long brow, long first,
                               int add)
{
    if (!hasRow(a, row) || !hasRow(b, brow)) return 0;
    return transfer(rowLine(a, row), start, rowLine(b, brow), first, pasteCount(count, b->col, first), add != 0,
                    false);
}

template <class T>
long MatrixCopy<T>::pasteBlock(Matrix *a, long row0, long col0, long nrow, long ncol, const Matrix *b, long brow0,
                               long bcol0, int add)
{
    if (!hasElements(a) || b == nullptr) return 0;
    nrow = pasteCount(nrow, b->row, brow0);
    ncol = pasteCount(ncol, b->col, bcol0);
    // Only rows that land inside a are visited: with 5 rows in a, row0 -2 and nrow 4, l runs over
    // 2 and 3 and fills rows 0 and 1. Rows past the end of b are still passed on, because without
    // add they write zeros.
    const Wide lLo = std::max<Wide>(0, -Wide(row0));
    const Wide lHi = std::min<Wide>(nrow, Wide(a->row) - row0);
    long written = 0;
    for (Wide l = lLo; l < lHi; l++) {
        written += transfer(rowLine(a, long(row0 + l)), col0, rowLine(b, lineIndex(brow0, long(l))), bcol0, ncol,
                            add != 0, false);
    }
    return written;
}

template <class T>
void MatrixCopy<T>::eraseColumn(Matrix *a, long col, long offset, long length, int inverse)
{
    if (!hasElements(a) || col < 0 || col >= a->col) return;
    eraseLine(ColumnPart<T>{a->data, col}, a->row, offset, length, inverse);
}

template <class T>
void MatrixCopy<T>::eraseRow(Matrix *a, long row, long offset, long length, int inverse)
{
    if (!hasElements(a) || row < 0 || row >= a->row) return;
    eraseLine(FlatPart<T>{a->data[row]}, a->col, offset, length, inverse);
}

// The templates are defined in this source file, so another element type needs its own line here
// to link.
template struct MatrixCopy<double>;
template struct MatrixCopy<float>;
template struct MatrixCopy<long>;
template struct MatrixCopy<short>;

} // namespace qv
