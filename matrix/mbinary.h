#ifndef QV_MBINARY_H
#define QV_MBINARY_H

#include "matrix/mstorage.h"

// Raw binary files of vectors, matrices and sets of them: elements back to
// back without a header, as 8-byte doubles, 4-byte floats, 4-byte integers
// or 2-byte integers, in the host's byte order or, with a non-zero swap flag,
// with the bytes of every element reversed. Doubles written as integers are
// rounded (halves upward) without clipping; integers read into doubles are
// exact. Only real parts are written and read.
//
// A matrix file holds the rows one after another; a matrix-set file its
// members one after another, all of one element count; a vector-set file its
// members one after another, each padded with zeros to the longest one. The
// readers learn the element count from the file's size (bytes past the last
// whole element are ignored) and are told the shape; a count that does not
// fit the shape prints "Wrong data format: PATH" on the standard error
// stream. Every failure answers false, -1 or null, and a reader frees what it
// had allocated. "-" names the standard input or output.

namespace qv {

// The element kind of a file.
enum class FileKind { doubles, floats, longs, shorts };

template <class T>
struct BinaryFile {
    using Vector = qvVectorRecord<T>;
    using VectorSet = qvVectorSetRecord<T>;
    using Matrix = qvMatrixRecord<T>;
    using MatrixSet = qvMatrixSetRecord<T>;

    // True when every element was written and the file closed cleanly.
    static qvBool writeVector(const char *path, Vector *x, int swap, FileKind kind);
    static qvBool writeMatrix(const char *path, const Matrix *a, int swap, FileKind kind);
    // False, before any file is made, for an empty set, a missing member or
    // members of different element counts.
    static qvBool writeMatrices(const char *path, const MatrixSet *set, int swap, FileKind kind);
    // The padded member length (a missing member counts as empty), 0 for a
    // set without members (no file), -1 when the file cannot be written.
    static long writeVectors(const char *path, VectorSet *set, int swap, FileKind kind);

    // The file from byte offset on as one vector.
    static Vector *readVector(const char *path, long offset, int swap, FileKind kind);
    // num members of equal length.
    static VectorSet *readVectors(const char *path, long num, int swap, FileKind kind);
    // Rows of col elements.
    static Matrix *readMatrix(const char *path, long col, int swap, FileKind kind);
    // num members of equal size, each in rows of col elements.
    static MatrixSet *readMatrices(const char *path, long num, long col, int swap, FileKind kind);
};

} // namespace qv

// dvwritefile, dmwritefile, dmswritefile, xdvreadfile, xdmreadfile,
// xdmsreadfile and their float, long and short file forms
// (dvwritefloatfile, xdmsreadshortfile, ...) for double objects.
#define QV_DOUBLE_BINARY_FILE_FUNCTIONS(kindName, kind)                                                \
    inline qvBool dvwrite##kindName##file(const char *path, qvDVector x, int swap)                     \
    {                                                                                                  \
        return qv::BinaryFile<double>::writeVector(path, x, swap, kind);                               \
    }                                                                                                  \
    inline qvBool dmwrite##kindName##file(const char *path, qvDMatrix a, int swap)                     \
    {                                                                                                  \
        return qv::BinaryFile<double>::writeMatrix(path, a, swap, kind);                               \
    }                                                                                                  \
    inline qvBool dmswrite##kindName##file(const char *path, qvDMatrices set, int swap)                \
    {                                                                                                  \
        return qv::BinaryFile<double>::writeMatrices(path, set, swap, kind);                           \
    }                                                                                                  \
    inline qvDVector xdvread##kindName##file(const char *path, long offset, int swap)                  \
    {                                                                                                  \
        return qv::BinaryFile<double>::readVector(path, offset, swap, kind);                           \
    }                                                                                                  \
    inline qvDMatrix xdmread##kindName##file(const char *path, long col, int swap)                     \
    {                                                                                                  \
        return qv::BinaryFile<double>::readMatrix(path, col, swap, kind);                              \
    }                                                                                                  \
    inline qvDMatrices xdmsread##kindName##file(const char *path, long num_matrix, long col, int swap) \
    {                                                                                                  \
        return qv::BinaryFile<double>::readMatrices(path, num_matrix, col, swap, kind);                \
    }
QV_DOUBLE_BINARY_FILE_FUNCTIONS(, qv::FileKind::doubles)
QV_DOUBLE_BINARY_FILE_FUNCTIONS(float, qv::FileKind::floats)
QV_DOUBLE_BINARY_FILE_FUNCTIONS(long, qv::FileKind::longs)
QV_DOUBLE_BINARY_FILE_FUNCTIONS(short, qv::FileKind::shorts)
#undef QV_DOUBLE_BINARY_FILE_FUNCTIONS

// dvswritefile, xdvsreadfile, and for float, long and short objects (as
// their own kind) the writers and readers of vectors, matrices and sets:
// fvwritefile, fmwritefile, fmswritefile, fvswritefile, xfvreadfile,
// xfmreadfile, xfmsreadfile, xfvsreadfile, and the lv, lm, sv, sm twins.
#define QV_TYPED_BINARY_FILE_FUNCTIONS(p, T, kind)                                                     \
    inline long p##vswritefile(const char *path, qvVectorSetRecord<T> *set, int swap)                 \
    {                                                                                                  \
        return qv::BinaryFile<T>::writeVectors(path, set, swap, kind);                                 \
    }                                                                                                  \
    inline qvVectorSetRecord<T> *x##p##vsreadfile(const char *path, long num_vector, int swap)        \
    {                                                                                                  \
        return qv::BinaryFile<T>::readVectors(path, num_vector, swap, kind);                           \
    }
#define QV_OWN_KIND_BINARY_FILE_FUNCTIONS(p, T, kind)                                                  \
    QV_TYPED_BINARY_FILE_FUNCTIONS(p, T, kind)                                                         \
    inline qvBool p##vwritefile(const char *path, qvVectorRecord<T> *x, int swap)                     \
    {                                                                                                  \
        return qv::BinaryFile<T>::writeVector(path, x, swap, kind);                                    \
    }                                                                                                  \
    inline qvBool p##mwritefile(const char *path, qvMatrixRecord<T> *a, int swap)                     \
    {                                                                                                  \
        return qv::BinaryFile<T>::writeMatrix(path, a, swap, kind);                                    \
    }                                                                                                  \
    inline qvBool p##mswritefile(const char *path, qvMatrixSetRecord<T> *set, int swap)               \
    {                                                                                                  \
        return qv::BinaryFile<T>::writeMatrices(path, set, swap, kind);                                \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vreadfile(const char *path, long offset, int swap)                \
    {                                                                                                  \
        return qv::BinaryFile<T>::readVector(path, offset, swap, kind);                                \
    }                                                                                                  \
    inline qvMatrixRecord<T> *x##p##mreadfile(const char *path, long col, int swap)                   \
    {                                                                                                  \
        return qv::BinaryFile<T>::readMatrix(path, col, swap, kind);                                   \
    }                                                                                                  \
    inline qvMatrixSetRecord<T> *x##p##msreadfile(const char *path, long num_matrix, long col, int swap) \
    {                                                                                                  \
        return qv::BinaryFile<T>::readMatrices(path, num_matrix, col, swap, kind);                     \
    }
QV_TYPED_BINARY_FILE_FUNCTIONS(d, double, qv::FileKind::doubles)
QV_OWN_KIND_BINARY_FILE_FUNCTIONS(f, float, qv::FileKind::floats)
QV_OWN_KIND_BINARY_FILE_FUNCTIONS(l, long, qv::FileKind::longs)
QV_OWN_KIND_BINARY_FILE_FUNCTIONS(s, short, qv::FileKind::shorts)
#undef QV_OWN_KIND_BINARY_FILE_FUNCTIONS
#undef QV_TYPED_BINARY_FILE_FUNCTIONS

#endif
