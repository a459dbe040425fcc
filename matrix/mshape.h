#ifndef QV_MSHAPE_H
#define QV_MSHAPE_H

#include "matrix/mstorage.h"

// Structural operations: cropping and selecting rows and columns by index,
// concatenation, transposition and conjugation, keeping one diagonal,
// shifting rows or columns with zero fill, and the absolute value.
//
// Results are complex when their source is, except that concatenation keeps
// real parts only. Positions that fall outside the source give 0.

namespace qv {

template <class T>
struct MatrixShape {
    using Matrix = qvMatrixRecord<T>;
    using Vector = qvVectorRecord<T>;

    // nrow × ncol, element (i, k) = a(row0 + i, col0 + k).
    static Matrix *crop(const Matrix *a, long row0, long nrow, long col0, long ncol);
    // Element (i, j) = a(ridx[i], cidx[j]); a null index vector stands for
    // every row (column) of a in order; null when both are null.
    static Matrix *extract(const Matrix *a, const qvLVector ridx, const qvLVector cidx);
    // Element i = a(idx[i], i) (pickColumns) or a(i, idx[i]) (pickRows).
    static Vector *pickColumns(const Matrix *a, const qvLVector idx);
    static Vector *pickRows(const Matrix *a, const qvLVector idx);
    // b to the right of a (rows must agree) or below a (columns must agree);
    // null otherwise.
    static Matrix *joinColumns(const Matrix *a, const Matrix *b);
    static Matrix *joinRows(const Matrix *a, const Matrix *b);

    // In place, square matrices only (else false); conjugate negates every
    // imaginary part as well.
    static qvBool transposeInPlace(Matrix *a, bool conjugate);
    static Matrix *transposed(const Matrix *a, bool conjugate);
    static void conj(Matrix *a);

    // Clears every element off the diagonal at offset d (j − i = d).
    static void keepDiagonal(Matrix *a, long d);
    static Matrix *diagonalMatrix(const Matrix *a, long d);
    // The elements of the diagonal at offset d, from its top-left end.
    static Vector *diagonalVector(const Matrix *a, long d);

    // Columns (rows) move s places towards higher indices (lower for a
    // negative s); places left free become 0.
    static void shiftColumns(Matrix *a, long s);
    static void shiftRows(Matrix *a, long s);

    // Absolute values; a complex matrix takes the moduli and becomes real.
    static void abs(Matrix *a);
};

} // namespace qv

// xdmcrop, xdmextractcol, xdmextractrow, xdmextractrowcol, xdmcolpick,
// xdmrowpick, xdmhcat, xdmvcat, dmtranspose, dmconjtranspose, dmconj,
// xdmtranspose, xdmconjtranspose, dmdiag, dmsubdiag, xdmdiag, xdmsubdiag,
// xdvdiag, xdvsubdiag, dmshiftcol, dmshiftrow, dmabs, xdmabs.
#define QV_MATRIX_SHAPE_FUNCTIONS(p, T)                                                                  \
    inline qvMatrixRecord<T> *x##p##mcrop(qvMatrixRecord<T> *a, long row0, long nrow, long col0, long ncol) \
    {                                                                                                    \
        return qv::MatrixShape<T>::crop(a, row0, nrow, col0, ncol);                                      \
    }                                                                                                    \
    inline qvMatrixRecord<T> *x##p##mextractcol(qvMatrixRecord<T> *a, qvLVector idx)                    \
    {                                                                                                    \
        return idx != nullptr ? qv::MatrixShape<T>::extract(a, nullptr, idx) : nullptr;                  \
    }                                                                                                    \
    inline qvMatrixRecord<T> *x##p##mextractrow(qvMatrixRecord<T> *a, qvLVector idx)                    \
    {                                                                                                    \
        return idx != nullptr ? qv::MatrixShape<T>::extract(a, idx, nullptr) : nullptr;                  \
    }                                                                                                    \
    inline qvMatrixRecord<T> *x##p##mextractrowcol(qvMatrixRecord<T> *a, qvLVector ridx, qvLVector cidx) \
    {                                                                                                    \
        return qv::MatrixShape<T>::extract(a, ridx, cidx);                                               \
    }                                                                                                    \
    inline qvVectorRecord<T> *x##p##mcolpick(qvMatrixRecord<T> *a, qvLVector idx)                       \
    {                                                                                                    \
        return qv::MatrixShape<T>::pickColumns(a, idx);                                                  \
    }                                                                                                    \
    inline qvVectorRecord<T> *x##p##mrowpick(qvMatrixRecord<T> *a, qvLVector idx)                       \
    {                                                                                                    \
        return qv::MatrixShape<T>::pickRows(a, idx);                                                     \
    }                                                                                                    \
    inline qvMatrixRecord<T> *x##p##mhcat(qvMatrixRecord<T> *a, qvMatrixRecord<T> *b)                   \
    {                                                                                                    \
        return qv::MatrixShape<T>::joinColumns(a, b);                                                    \
    }                                                                                                    \
    inline qvMatrixRecord<T> *x##p##mvcat(qvMatrixRecord<T> *a, qvMatrixRecord<T> *b)                   \
    {                                                                                                    \
        return qv::MatrixShape<T>::joinRows(a, b);                                                       \
    }                                                                                                    \
    inline qvBool p##mtranspose(qvMatrixRecord<T> *a) { return qv::MatrixShape<T>::transposeInPlace(a, false); } \
    inline qvBool p##mconjtranspose(qvMatrixRecord<T> *a)                                                \
    {                                                                                                    \
        return qv::MatrixShape<T>::transposeInPlace(a, true);                                            \
    }                                                                                                    \
    inline void p##mconj(qvMatrixRecord<T> *a) { qv::MatrixShape<T>::conj(a); }                         \
    inline qvMatrixRecord<T> *x##p##mtranspose(qvMatrixRecord<T> *a)                                    \
    {                                                                                                    \
        return qv::MatrixShape<T>::transposed(a, false);                                                 \
    }                                                                                                    \
    inline qvMatrixRecord<T> *x##p##mconjtranspose(qvMatrixRecord<T> *a)                                \
    {                                                                                                    \
        return qv::MatrixShape<T>::transposed(a, true);                                                  \
    }                                                                                                    \
    inline void p##mdiag(qvMatrixRecord<T> *a) { qv::MatrixShape<T>::keepDiagonal(a, 0); }              \
    inline void p##msubdiag(qvMatrixRecord<T> *a, long d) { qv::MatrixShape<T>::keepDiagonal(a, d); }   \
    inline qvMatrixRecord<T> *x##p##mdiag(qvMatrixRecord<T> *a) { return qv::MatrixShape<T>::diagonalMatrix(a, 0); } \
    inline qvMatrixRecord<T> *x##p##msubdiag(qvMatrixRecord<T> *a, long d)                              \
    {                                                                                                    \
        return qv::MatrixShape<T>::diagonalMatrix(a, d);                                                 \
    }                                                                                                    \
    inline qvVectorRecord<T> *x##p##vdiag(qvMatrixRecord<T> *a) { return qv::MatrixShape<T>::diagonalVector(a, 0); } \
    inline qvVectorRecord<T> *x##p##vsubdiag(qvMatrixRecord<T> *a, long d)                              \
    {                                                                                                    \
        return qv::MatrixShape<T>::diagonalVector(a, d);                                                 \
    }                                                                                                    \
    inline void p##mshiftcol(qvMatrixRecord<T> *a, long s) { qv::MatrixShape<T>::shiftColumns(a, s); }  \
    inline void p##mshiftrow(qvMatrixRecord<T> *a, long s) { qv::MatrixShape<T>::shiftRows(a, s); }     \
    inline void p##mabs(qvMatrixRecord<T> *a) { qv::MatrixShape<T>::abs(a); }                           \
    inline qvMatrixRecord<T> *x##p##mabs(qvMatrixRecord<T> *a)                                          \
    {                                                                                                    \
        qvMatrixRecord<T> *result = qv::MatrixStorage<T>::clone(a);                                      \
        qv::MatrixShape<T>::abs(result);                                                                 \
        return result;                                                                                   \
    }
QV_VECTOR_TYPES(QV_MATRIX_SHAPE_FUNCTIONS)
#undef QV_MATRIX_SHAPE_FUNCTIONS

#endif
