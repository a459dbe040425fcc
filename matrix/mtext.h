#ifndef QV_MTEXT_H
#define QV_MTEXT_H

#include <cstdio>

#include "matrix/mstorage.h"

// Vectors, matrices and sets of vectors as text: dumps to a stream, text
// files of one number per line, and numbers read from text files.
//
// Doubles print with twelve decimals ("%.12f"), floats with twelve in vector
// dumps and six elsewhere, long and short integers as integers; a complex element prints as
// "re + imi" or "re - |im|i". Vector dumps print one element a line, matrix
// dumps one row a line (each element followed by two blanks), set dumps the
// members side by side; every dump ends with an empty line. Text input is
// read in logical lines as the base library's line readers define them
// (comments, quotes, joined lines); a column is a word of a line, from 0.
// The readers print "Can't open file: PATH" on the standard error stream
// when the file cannot be opened. "-" names the standard input or output.

namespace qv {

template <class T>
struct TextFile {
    using Vector = qvVectorRecord<T>;
    using VectorSet = qvVectorSetRecord<T>;
    using Matrix = qvMatrixRecord<T>;

    static void dumpVector(Vector *x, FILE *stream);
    static void dumpMatrix(const Matrix *a, FILE *stream);
    // Line i holds element i of every member (0 past a member's end).
    static void dumpVectors(VectorSet *set, FILE *stream);
    // Line i holds element i of every vector of the list, for as many lines
    // as the shortest vector has elements.
    static void dumpColumns(FILE *stream, Vector *const *vectors, long count);

    // One real part a line; false for an empty vector or when writing failed.
    static qvBool write(const char *path, Vector *x);
    // Element i takes the number in the column of logical line i; a line
    // without a number there leaves its element as it was, and so do the
    // elements past the last line.
    static qvBool readColumn(const char *path, long column, Vector *x);
    // The elements take, in order, the first word of every line that begins
    // with a number; the elements past them become 0.
    static qvBool readData(const char *path, Vector *x);
    // As readColumn into a new vector of one element a line (0 where a line
    // holds no number); null for a file without lines or that cannot be read.
    static Vector *readColumnNew(const char *path, long column);
    // As readData into a new vector of the numbers found; null for none.
    static Vector *readDataNew(const char *path);
};

} // namespace qv

// dvdump, dvfdump, dmdump, dvsdump, dvwritetxt, dvreadtxt, dvreaddatatxt,
// xdvreadtxt, xdvreaddatatxt.
#define QV_TEXT_FILE_FUNCTIONS(p, T)                                                                    \
    inline void p##vdump(qvVectorRecord<T> *x) { qv::TextFile<T>::dumpVector(x, nullptr); }             \
    inline void p##vfdump(qvVectorRecord<T> *x, FILE *stream) { qv::TextFile<T>::dumpVector(x, stream); } \
    inline void p##mdump(qvMatrixRecord<T> *a, FILE *stream) { qv::TextFile<T>::dumpMatrix(a, stream); }  \
    inline void p##vsdump(qvVectorSetRecord<T> *set, FILE *stream)                                     \
    {                                                                                                   \
        qv::TextFile<T>::dumpVectors(set, stream);                                                      \
    }                                                                                                   \
    inline qvBool p##vwritetxt(const char *path, qvVectorRecord<T> *x) { return qv::TextFile<T>::write(path, x); } \
    inline qvBool p##vreadtxt(const char *path, long column, qvVectorRecord<T> *x)                     \
    {                                                                                                   \
        return qv::TextFile<T>::readColumn(path, column, x);                                            \
    }                                                                                                   \
    inline qvBool p##vreaddatatxt(const char *path, qvVectorRecord<T> *x)                              \
    {                                                                                                   \
        return qv::TextFile<T>::readData(path, x);                                                      \
    }                                                                                                   \
    inline qvVectorRecord<T> *x##p##vreadtxt(const char *path, long column)                            \
    {                                                                                                   \
        return qv::TextFile<T>::readColumnNew(path, column);                                            \
    }                                                                                                   \
    inline qvVectorRecord<T> *x##p##vreaddatatxt(const char *path) { return qv::TextFile<T>::readDataNew(path); }
QV_VECTOR_TYPES(QV_TEXT_FILE_FUNCTIONS)
#undef QV_TEXT_FILE_FUNCTIONS

// The vectors given up to a null one, side by side: dvdumpcolumns,
// fvdumpcolumns, lvdumpcolumns, svdumpcolumns.
void dvdumpcolumns(FILE *stream, ...);
void fvdumpcolumns(FILE *stream, ...);
void lvdumpcolumns(FILE *stream, ...);
void svdumpcolumns(FILE *stream, ...);

#endif
