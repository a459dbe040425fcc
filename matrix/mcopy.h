#ifndef QV_MCOPY_H
#define QV_MCOPY_H

#include "matrix/mstorage.h"

// Copying between matrices, and moving rows, columns and blocks between
// matrices and vectors (cut: matrix to vector; paste: into a matrix), and
// clearing parts of a row or column.
//
// Every offset and count is clipped: no element outside a matrix or vector
// is read or written. The functions that answer a count answer the number of
// destination elements written or added to. With the add flag 0 a source
// position outside its source writes 0; with a non-zero add flag it is
// skipped. Imaginary parts move only when both sides are complex; a cut also
// clears the imaginary part of a complex vector where the matrix is real.

namespace qv {

template <class T>
struct MatrixCopy {
    using Matrix = qvMatrixRecord<T>;
    using Vector = qvVectorRecord<T>;

    // The common top-left block; a complex dest takes imaginary parts (zeros
    // from a real src).
    static void copy(Matrix *dest, const Matrix *src);

    // v[voff + k] ← a(start + k, col) (column) or a(row, start + k) (row)
    // for k below n: n is length when 0 < length < v's length − voff, else
    // v's length − voff.
    static long cutColumn(const Matrix *a, long col, long start, long length, Vector *v, long voff, int add);
    static long cutRow(const Matrix *a, long row, long start, long length, Vector *v, long voff, int add);
    // A new vector of length elements (complex when a is) cut from column col
    // or row row; null for a line outside a or a length below 1.
    static Vector *cutColumnNew(const Matrix *a, long col, long start, long length);
    static Vector *cutRowNew(const Matrix *a, long row, long start, long length);

    // a(start + k, col) or a(row, start + k) ← v[voff + k] for k below count
    // (count <= 0: v's length − voff); 0 for a line outside a.
    static long pasteColumn(Matrix *a, long col, long start, long count, Vector *v, long voff, int add);
    static long pasteRow(Matrix *a, long row, long start, long count, Vector *v, long voff, int add);
    // The same from a column or row of b read from position first (count
    // <= 0: b's column or row length − first); 0 for a line outside a or b.
    static long pasteColumnOf(Matrix *a, long col, long start, long count, const Matrix *b, long bcol,
                              long first, int add);
    static long pasteRowOf(Matrix *a, long row, long start, long count, const Matrix *b, long brow,
                           long first, int add);
    // a(row0 + l, col0 + j) ← b(brow0 + l, bcol0 + j) over nrow × ncol
    // (nrow <= 0: b's rows − brow0; ncol <= 0: b's columns − bcol0).
    static long pasteBlock(Matrix *a, long row0, long col0, long nrow, long ncol, const Matrix *b, long brow0,
                           long bcol0, int add);

    // Clears the real parts of length elements of column col (row row) from
    // offset, or with inverse every other element of that line; a length
    // outside 1 … the room left from offset runs to the line's end.
    static void eraseColumn(Matrix *a, long col, long offset, long length, int inverse);
    static void eraseRow(Matrix *a, long row, long offset, long length, int inverse);
};

} // namespace qv

// dmcopy, dmcutcol, dmcutrow, dmcutcolfrom, dmcutrowfrom, xdmcutcol,
// xdmcutrow, dmpastecolfrom, dmpastecol, dmpasterowfrom, dmpasterow,
// dmpastedmcolfrom, dmpastedmcol, dmpastedmrowfrom, dmpastedmrow,
// dmpastedmfrom, dmpastedm, dmerasecol, dmeraserow, xdmerasecol, xdmeraserow.
#define QV_MATRIX_COPY_FUNCTIONS(p, T)                                                                   \
    inline void p##mcopy(qvMatrixRecord<T> *dest, qvMatrixRecord<T> *src) { qv::MatrixCopy<T>::copy(dest, src); } \
    inline long p##mcutcol(qvMatrixRecord<T> *a, long col, long start, long length, qvVectorRecord<T> *v)  \
    {                                                                                                    \
        return qv::MatrixCopy<T>::cutColumn(a, col, start, length, v, 0, 0);                              \
    }                                                                                                    \
    inline long p##mcutrow(qvMatrixRecord<T> *a, long row, long start, long length, qvVectorRecord<T> *v)  \
    {                                                                                                    \
        return qv::MatrixCopy<T>::cutRow(a, row, start, length, v, 0, 0);                                 \
    }                                                                                                    \
    inline long p##mcutcolfrom(qvMatrixRecord<T> *a, long col, long start, long length, qvVectorRecord<T> *v, \
                               long voff, int add)                                                       \
    {                                                                                                    \
        return qv::MatrixCopy<T>::cutColumn(a, col, start, length, v, voff, add);                         \
    }                                                                                                    \
    inline long p##mcutrowfrom(qvMatrixRecord<T> *a, long row, long start, long length, qvVectorRecord<T> *v, \
                               long voff, int add)                                                       \
    {                                                                                                    \
        return qv::MatrixCopy<T>::cutRow(a, row, start, length, v, voff, add);                            \
    }                                                                                                    \
    inline qvVectorRecord<T> *x##p##mcutcol(qvMatrixRecord<T> *a, long col, long start, long length)    \
    {                                                                                                    \
        return qv::MatrixCopy<T>::cutColumnNew(a, col, start, length);                                    \
    }                                                                                                    \
    inline qvVectorRecord<T> *x##p##mcutrow(qvMatrixRecord<T> *a, long row, long start, long length)    \
    {                                                                                                    \
        return qv::MatrixCopy<T>::cutRowNew(a, row, start, length);                                       \
    }                                                                                                    \
    inline long p##mpastecolfrom(qvMatrixRecord<T> *a, long col, long start, long count, qvVectorRecord<T> *v, \
                                 long voff, int add)                                                     \
    {                                                                                                    \
        return qv::MatrixCopy<T>::pasteColumn(a, col, start, count, v, voff, add);                        \
    }                                                                                                    \
    inline long p##mpastecol(qvMatrixRecord<T> *a, long col, qvVectorRecord<T> *v, long start, long count, \
                             int add)                                                                    \
    {                                                                                                    \
        return qv::MatrixCopy<T>::pasteColumn(a, col, start, count, v, 0, add);                           \
    }                                                                                                    \
    inline long p##mpasterowfrom(qvMatrixRecord<T> *a, long row, long start, long count, qvVectorRecord<T> *v, \
                                 long voff, int add)                                                     \
    {                                                                                                    \
        return qv::MatrixCopy<T>::pasteRow(a, row, start, count, v, voff, add);                           \
    }                                                                                                    \
    inline long p##mpasterow(qvMatrixRecord<T> *a, long row, qvVectorRecord<T> *v, long start, long count, \
                             int add)                                                                    \
    {                                                                                                    \
        return qv::MatrixCopy<T>::pasteRow(a, row, start, count, v, 0, add);                              \
    }                                                                                                    \
    inline long p##mpaste##p##mcolfrom(qvMatrixRecord<T> *a, long col, long start, long count,           \
                                       qvMatrixRecord<T> *b, long bcol, long first, int add)             \
    {                                                                                                    \
        return qv::MatrixCopy<T>::pasteColumnOf(a, col, start, count, b, bcol, first, add);               \
    }                                                                                                    \
    inline long p##mpaste##p##mrowfrom(qvMatrixRecord<T> *a, long row, long start, long count,           \
                                       qvMatrixRecord<T> *b, long brow, long first, int add)             \
    {                                                                                                    \
        return qv::MatrixCopy<T>::pasteRowOf(a, row, start, count, b, brow, first, add);                  \
    }                                                                                                    \
    inline long p##mpaste##p##mrow(qvMatrixRecord<T> *a, long row, qvMatrixRecord<T> *b, long brow,      \
                                   long start, long count, int add)                                      \
    {                                                                                                    \
        return qv::MatrixCopy<T>::pasteRowOf(a, row, start, count, b, brow, 0, add);                      \
    }                                                                                                    \
    inline long p##mpaste##p##mfrom(qvMatrixRecord<T> *a, long row0, long col0, long nrow, long ncol,    \
                                    qvMatrixRecord<T> *b, long brow0, long bcol0, int add)               \
    {                                                                                                    \
        return qv::MatrixCopy<T>::pasteBlock(a, row0, col0, nrow, ncol, b, brow0, bcol0, add);            \
    }                                                                                                    \
    inline long p##mpaste##p##m(qvMatrixRecord<T> *a, long row0, long col0, qvMatrixRecord<T> *b,        \
                                long nrow, long ncol, int add)                                           \
    {                                                                                                    \
        return qv::MatrixCopy<T>::pasteBlock(a, row0, col0, nrow, ncol, b, 0, 0, add);                    \
    }                                                                                                    \
    inline void p##merasecol(qvMatrixRecord<T> *a, long col, long offset, long length, int inverse)     \
    {                                                                                                    \
        qv::MatrixCopy<T>::eraseColumn(a, col, offset, length, inverse);                                  \
    }                                                                                                    \
    inline void p##meraserow(qvMatrixRecord<T> *a, long row, long offset, long length, int inverse)     \
    {                                                                                                    \
        qv::MatrixCopy<T>::eraseRow(a, row, offset, length, inverse);                                     \
    }                                                                                                    \
    inline qvMatrixRecord<T> *x##p##merasecol(qvMatrixRecord<T> *a, long col, long offset, long length, \
                                              int inverse)                                               \
    {                                                                                                    \
        qvMatrixRecord<T> *result = qv::MatrixStorage<T>::clone(a);                                      \
        qv::MatrixCopy<T>::eraseColumn(result, col, offset, length, inverse);                             \
        return result;                                                                                   \
    }                                                                                                    \
    inline qvMatrixRecord<T> *x##p##meraserow(qvMatrixRecord<T> *a, long row, long offset, long length, \
                                              int inverse)                                               \
    {                                                                                                    \
        qvMatrixRecord<T> *result = qv::MatrixStorage<T>::clone(a);                                      \
        qv::MatrixCopy<T>::eraseRow(result, row, offset, length, inverse);                                \
        return result;                                                                                   \
    }
QV_VECTOR_TYPES(QV_MATRIX_COPY_FUNCTIONS)
#undef QV_MATRIX_COPY_FUNCTIONS

// The column paste from a matrix takes the source column after the start row
// and the count.
inline long dmpastedmcol(qvDMatrix a, long col, qvDMatrix b, long start, long count, long bcol, int add)
{
    return qv::MatrixCopy<double>::pasteColumnOf(a, col, start, count, b, bcol, 0, add);
}

// The float, long and short forms take the source column right after the
// source, as the row paste from a matrix does.
#define QV_MATRIX_PASTE_COLUMN(p, T)                                                                  \
    inline long p##mpaste##p##mcol(qvMatrixRecord<T> *a, long col, qvMatrixRecord<T> *b, long bcol,  \
                                   long start, long count, int add)                                  \
    {                                                                                                \
        return qv::MatrixCopy<T>::pasteColumnOf(a, col, start, count, b, bcol, 0, add);              \
    }
QV_MATRIX_PASTE_COLUMN(f, float)
QV_MATRIX_PASTE_COLUMN(l, long)
QV_MATRIX_PASTE_COLUMN(s, short)
#undef QV_MATRIX_PASTE_COLUMN

#endif
