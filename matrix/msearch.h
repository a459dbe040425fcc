#ifndef QV_MSEARCH_H
#define QV_MSEARCH_H

#include "matrix/mstorage.h"

// Searches for the largest and smallest elements (real parts only). Ties
// keep the element met first when the matrix is read column by column; the
// per-line searches keep the lowest index. An empty matrix gives 0 at (0, 0),
// and index 0 for lines without elements.

namespace qv {

template <class T>
struct MatrixSearch {
    using Matrix = qvMatrixRecord<T>;

    // The extreme element; its row and column go through the pointers that
    // are not null.
    static T extreme(const Matrix *a, long *row, long *col, bool largest);
    // For every column, the row of its extreme element.
    static qvLVector columnIndices(const Matrix *a, bool largest);
    // For every row, the column of its extreme element.
    static qvLVector rowIndices(const Matrix *a, bool largest);
};

} // namespace qv

// dmmax, dmmin, xdmcolmaxindex, xdmcolminindex, xdmrowmaxindex, xdmrowminindex.
#define QV_MATRIX_SEARCH_FUNCTIONS(p, T)                                                          \
    inline T p##mmax(qvMatrixRecord<T> *a, long *row, long *col)                                 \
    {                                                                                             \
        return qv::MatrixSearch<T>::extreme(a, row, col, true);                                   \
    }                                                                                             \
    inline T p##mmin(qvMatrixRecord<T> *a, long *row, long *col)                                 \
    {                                                                                             \
        return qv::MatrixSearch<T>::extreme(a, row, col, false);                                  \
    }                                                                                             \
    inline qvLVector x##p##mcolmaxindex(qvMatrixRecord<T> *a) { return qv::MatrixSearch<T>::columnIndices(a, true); } \
    inline qvLVector x##p##mcolminindex(qvMatrixRecord<T> *a) { return qv::MatrixSearch<T>::columnIndices(a, false); } \
    inline qvLVector x##p##mrowmaxindex(qvMatrixRecord<T> *a) { return qv::MatrixSearch<T>::rowIndices(a, true); } \
    inline qvLVector x##p##mrowminindex(qvMatrixRecord<T> *a) { return qv::MatrixSearch<T>::rowIndices(a, false); }
QV_VECTOR_TYPES(QV_MATRIX_SEARCH_FUNCTIONS)
#undef QV_MATRIX_SEARCH_FUNCTIONS

#endif
