#ifndef QV_MTYPES_H
#define QV_MTYPES_H

#include "vector/vector.h"

// The dense matrices. One record layout serves every element type.
//
// Storage: `data` and `imag` are each a two-dimensional array as the base
// library's matrix allocators make them: an array of row pointers and one
// row-major block of row × col elements that row pointer 0 addresses whole.
// Invariants: a matrix is complex exactly when `imag` is set; a matrix whose
// `row` or `col` is not positive keeps those sizes and has no `data` (a
// complex one still has a one-element `imag`); elements of new storage are
// not cleared unless a function says so.

template <class T>
struct qvMatrixRecord {
    long row;   // number of rows
    long col;   // number of columns
    T **data;   // row pointers of the real parts; null without element storage
    T **imag;   // row pointers of the imaginary parts; null when real
};

typedef qvMatrixRecord<double> _qvDMatrix;
typedef _qvDMatrix *qvDMatrix;
typedef qvMatrixRecord<float> _qvFMatrix;
typedef _qvFMatrix *qvFMatrix;
typedef qvMatrixRecord<long> _qvLMatrix;
typedef _qvLMatrix *qvLMatrix;
typedef qvMatrixRecord<short> _qvSMatrix;
typedef _qvSMatrix *qvSMatrix;

// An owning set of matrices: `matrix` has max(num_matrix, 1) slots, any of
// which may be null.
template <class T>
struct qvMatrixSetRecord {
    long num_matrix;
    qvMatrixRecord<T> **matrix;
};

typedef qvMatrixSetRecord<double> _qvDMatrices;
typedef _qvDMatrices *qvDMatrices;
typedef qvMatrixSetRecord<float> _qvFMatrices;
typedef _qvFMatrices *qvFMatrices;
typedef qvMatrixSetRecord<long> _qvLMatrices;
typedef _qvLMatrices *qvLMatrices;
typedef qvMatrixSetRecord<short> _qvSMatrices;
typedef _qvSMatrices *qvSMatrices;

namespace qv {

template <class T>
bool isComplex(const qvMatrixRecord<T> *a)
{
    return a->imag != nullptr;
}

// True when the matrix holds at least one element.
template <class T>
bool hasElements(const qvMatrixRecord<T> *a)
{
    return a != nullptr && a->row > 0 && a->col > 0 && a->data != nullptr;
}

} // namespace qv

#endif
