#ifndef QV_MMAKE_H
#define QV_MMAKE_H

#include <type_traits>

#include "matrix/mstorage.h"

// Filling matrices, and new matrices made from numbers and vectors: constant
// and identity matrices, ramps, diagonals, permutations and Pascal matrices.
// The functions that refuse an empty size print "wrong value" on the
// standard error stream and answer null.

namespace qv {

template <class T>
struct MatrixMake {
    using Matrix = qvMatrixRecord<T>;
    using Vector = qvVectorRecord<T>;
    using Ramp = RampValue<T>;

    // Sets the real (or imaginary) parts of the top-left block of rows × cols
    // elements; a size outside 1 … the matrix's stands for the whole matrix.
    // Filling the imaginary part of a real matrix first gives it one, of which
    // only the block is set.
    static void fillBlock(Matrix *a, long rows, long cols, T value, bool imagPart);
    // A new row × col matrix whose every element (both parts when complex) is value.
    static Matrix *filled(long row, long col, T value, bool complex);
    // A new row × col matrix of zeros, with a cleared imaginary part when complex.
    static Matrix *zeros(long row, long col, bool complex);
    // Ones on the main diagonal, zeros elsewhere; imaginary parts zero.
    static void eye(Matrix *a);
    static Matrix *identity(long row, long col);
    // Every column (rampColumns) or row (rampRows) of n is the ramp start,
    // start + increment, ... up to end. A bad increment gives a double ramp of
    // no elements (0 × n or n × 0, without storage), null in the other
    // families.
    static Matrix *rampColumns(long n, Ramp start, Ramp increment, Ramp end);
    static Matrix *rampRows(long n, Ramp start, Ramp increment, Ramp end);
    // The square matrix of size length + |offset| holding v on the diagonal at
    // offset (above the main one when positive); null for a null or empty v.
    static Matrix *diagonal(Vector *v, long offset);
    // Element (l, p[l]) is 1 for every row l whose p[l] is a column; the rest 0.
    static Matrix *permutation(const qvLVector p);
    // Element (i, j) is the binomial coefficient C(i + j, i).
    static Matrix *pascal(long n)
        requires std::is_floating_point_v<T>;

private:
    static Matrix *ramps(long n, Ramp start, Ramp increment, Ramp end, bool columns);
};

} // namespace qv

// dmnums, dminums, xdmnums, xdmrinums, dmeye, xdmeye, xdminitcol, xdminitrow,
// xdmmakediag, xdmmakesubdiag, xdmmakeperm.
#define QV_MATRIX_MAKE_FUNCTIONS(p, T)                                                                  \
    inline void p##mnums(qvMatrixRecord<T> *a, long rows, long cols, T value)                          \
    {                                                                                                   \
        qv::MatrixMake<T>::fillBlock(a, rows, cols, value, false);                                      \
    }                                                                                                   \
    inline void p##minums(qvMatrixRecord<T> *a, long rows, long cols, T value)                         \
    {                                                                                                   \
        qv::MatrixMake<T>::fillBlock(a, rows, cols, value, true);                                       \
    }                                                                                                   \
    inline qvMatrixRecord<T> *x##p##mnums(long row, long col, T value)                                 \
    {                                                                                                   \
        return qv::MatrixMake<T>::filled(row, col, value, false);                                       \
    }                                                                                                   \
    inline qvMatrixRecord<T> *x##p##mrinums(long row, long col, T value)                               \
    {                                                                                                   \
        return qv::MatrixMake<T>::filled(row, col, value, true);                                        \
    }                                                                                                   \
    inline void p##meye(qvMatrixRecord<T> *a) { qv::MatrixMake<T>::eye(a); }                           \
    inline qvMatrixRecord<T> *x##p##meye(long row, long col) { return qv::MatrixMake<T>::identity(row, col); } \
    inline qvMatrixRecord<T> *x##p##minitcol(long n, qv::RampValue<T> start, qv::RampValue<T> increment, \
                                             qv::RampValue<T> end)                                      \
    {                                                                                                   \
        return qv::MatrixMake<T>::rampColumns(n, start, increment, end);                                \
    }                                                                                                   \
    inline qvMatrixRecord<T> *x##p##minitrow(long n, qv::RampValue<T> start, qv::RampValue<T> increment, \
                                             qv::RampValue<T> end)                                      \
    {                                                                                                   \
        return qv::MatrixMake<T>::rampRows(n, start, increment, end);                                   \
    }                                                                                                   \
    inline qvMatrixRecord<T> *x##p##mmakediag(qvVectorRecord<T> *v)                                    \
    {                                                                                                   \
        return qv::MatrixMake<T>::diagonal(v, 0);                                                       \
    }                                                                                                   \
    inline qvMatrixRecord<T> *x##p##mmakesubdiag(qvVectorRecord<T> *v, long offset)                    \
    {                                                                                                   \
        return qv::MatrixMake<T>::diagonal(v, offset);                                                  \
    }                                                                                                   \
    inline qvMatrixRecord<T> *x##p##mmakeperm(qvLVector p) { return qv::MatrixMake<T>::permutation(p); }
QV_VECTOR_TYPES(QV_MATRIX_MAKE_FUNCTIONS)
#undef QV_MATRIX_MAKE_FUNCTIONS

// Pascal matrices exist for the floating types only.
inline qvDMatrix xdmpascal(long n) { return qv::MatrixMake<double>::pascal(n); }
inline qvFMatrix xfmpascal(long n) { return qv::MatrixMake<float>::pascal(n); }

#endif
