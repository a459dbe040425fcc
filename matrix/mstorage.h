#ifndef QV_MSTORAGE_H
#define QV_MSTORAGE_H

#include "matrix/mtypes.h"

// Allocation and release of matrices and of owning matrix sets, and the
// functions that add, drop or exchange the imaginary part.
//
// Every allocation follows the base library's failure rule: a message and
// the end of the process, or, while the memory-failure exit is switched off,
// a null result (a matrix is then reported missing, never left without the
// storage its sizes promise).

namespace qv {

template <class T>
struct MatrixStorage {
    using Matrix = qvMatrixRecord<T>;
    using Set = qvMatrixSetRecord<T>;

    // A new real matrix; element storage only for a positive size. The
    // elements are not set, so a matrix written in full next costs no fill.
    static Matrix *alloc(long row, long col);
    // A new complex matrix: the imaginary array exists even for an empty
    // size. Elements not set, as for alloc.
    static Matrix *allocComplex(long row, long col);
    // A new matrix of a's size, complex when a is; elements not set.
    static Matrix *allocLike(const Matrix *a);
    static Matrix *clone(const Matrix *a);
    static void release(Matrix *a);

    // Replaces the imaginary part by a new uncleared one; false when the
    // allocation failed (a is then real).
    static bool allocImag(Matrix *a);
    // As allocImag, the new part cleared.
    static bool allocZeroImag(Matrix *a);
    static void releaseImag(Matrix *a);
    // The imaginary part becomes the real part; a real matrix is zeroed.
    // Matrices without elements stay as they are.
    static void imagToReal(Matrix *a);
    // Every element re + i im becomes im + i re (a real matrix counts as
    // having zero imaginary parts). Matrices without elements stay as they are.
    static void swapParts(Matrix *a);
    // a describes the caller's row pointers, as a real row × col matrix.
    static void setData(Matrix *a, T **rows, long row, long col);

    static Set *allocSet(long num);
    static void releaseSet(Set *set);
};

} // namespace qv

// xdmalloc, xdmrialloc, xdmfree, xdmclone, xdmsalloc, xdmsfree, dmialloc,
// dmifree, dmreal, dmimag, dmriswap, dmsetdata.
#define QV_MATRIX_STORAGE_FUNCTIONS(p, T)                                                          \
    inline qvMatrixRecord<T> *x##p##malloc(long row, long col)                                    \
    {                                                                                              \
        return qv::MatrixStorage<T>::alloc(row, col);                                              \
    }                                                                                              \
    inline qvMatrixRecord<T> *x##p##mrialloc(long row, long col)                                  \
    {                                                                                              \
        return qv::MatrixStorage<T>::allocComplex(row, col);                                       \
    }                                                                                              \
    inline void x##p##mfree(qvMatrixRecord<T> *a) { qv::MatrixStorage<T>::release(a); }          \
    inline qvMatrixRecord<T> *x##p##mclone(qvMatrixRecord<T> *a)                                  \
    {                                                                                              \
        return qv::MatrixStorage<T>::clone(a);                                                     \
    }                                                                                              \
    inline qvMatrixSetRecord<T> *x##p##msalloc(long num) { return qv::MatrixStorage<T>::allocSet(num); } \
    inline void x##p##msfree(qvMatrixSetRecord<T> *set) { qv::MatrixStorage<T>::releaseSet(set); } \
    inline void p##mialloc(qvMatrixRecord<T> *a) { qv::MatrixStorage<T>::allocImag(a); }          \
    inline void p##mifree(qvMatrixRecord<T> *a) { qv::MatrixStorage<T>::releaseImag(a); }         \
    inline void p##mreal(qvMatrixRecord<T> *a) { qv::MatrixStorage<T>::releaseImag(a); }          \
    inline void p##mimag(qvMatrixRecord<T> *a) { qv::MatrixStorage<T>::imagToReal(a); }           \
    inline void p##mriswap(qvMatrixRecord<T> *a) { qv::MatrixStorage<T>::swapParts(a); }          \
    inline void p##msetdata(qvMatrixRecord<T> *a, T **rows, long row, long col)                  \
    {                                                                                              \
        qv::MatrixStorage<T>::setData(a, rows, row, col);                                          \
    }
QV_VECTOR_TYPES(QV_MATRIX_STORAGE_FUNCTIONS)
#undef QV_MATRIX_STORAGE_FUNCTIONS

#endif
