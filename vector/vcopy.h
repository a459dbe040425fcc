#ifndef QV_VCOPY_H
#define QV_VCOPY_H

#include "vector/valloc.h"

// In-place copying, pasting and concatenation. x is always the vector that
// changes (the destination) and y the one that is read. Imaginary parts are
// copied or added only when both vectors are complex. Every write stays
// inside x: destination positions below 0 are skipped and copies end at x's
// length.

namespace qv {

template <class T>
struct VectorCopy {
    using Vector = qvVectorRecord<T>;
    using Set = qvVectorSetRecord<T>;

    // Copies (add 0) or adds count elements of y from yoff into x from xoff.
    // In copy mode a negative source position writes a zero. Answers the
    // source position where the walk stopped, less yoff.
    static long add(Vector *x, long xoff, Vector *y, long yoff, long count, int add);
    // Puts y's first count elements (all of y when count is 0 or less, or more
    // than y has) into x from offset; answers how many source positions were
    // walked.
    static long paste(Vector *x, Vector *y, long offset, long count, int add);
    // x grows by y's length and ends with y's elements.
    static void cat(Vector *x, Vector *y);
    // The first min(lengths) elements of x become y's.
    static void copy(Vector *x, Vector *y);
    // x's imaginary part takes y's real elements; x's real part takes y's
    // imaginary elements (zeros when y is real).
    static void realToImag(Vector *x, Vector *y);
    static void imagToReal(Vector *x, Vector *y);
    // Caller arrays: element k of an array stands at position offset + k of
    // x; only positions inside x are copied. Either array may be null. Reading
    // the imaginary part of a real x gives zeros; writing an imaginary array
    // into a real x first gives it an imaginary part of zeros. The answer is
    // the number of positions copied.
    static long fromArrays(Vector *x, long offset, const T *re, const T *im, long count);
    static long toArrays(Vector *x, long offset, T *re, T *im, long count);
    // Member i takes the elements of member i - n (zeros when there is none);
    // null members are skipped.
    static void shiftCopy(Set *set, long n);
    // The member vectors move n places; those that fall off an end are freed.
    static void shift(Set *set, long n);
};

} // namespace qv

// dvadd, dvpaste, dvcat, dvcopy, dvrcopyi, dvicopyr, dvcopyfromarray,
// dvcopyfromriarray, dvcopytoarray, dvcopytoriarray, dvsshiftcopy, dvsshift,
// and their fv, lv, sv twins.
#define QV_VECTOR_COPY_FUNCTIONS(p, T)                                                                  \
    inline long p##vadd(qvVectorRecord<T> *x, long xoff, qvVectorRecord<T> *y, long yoff, long count,  \
                        int add)                                                                        \
    {                                                                                                   \
        return qv::VectorCopy<T>::add(x, xoff, y, yoff, count, add);                                    \
    }                                                                                                   \
    inline long p##vpaste(qvVectorRecord<T> *x, qvVectorRecord<T> *y, long offset, long count, int add) \
    {                                                                                                   \
        return qv::VectorCopy<T>::paste(x, y, offset, count, add);                                      \
    }                                                                                                   \
    inline void p##vcat(qvVectorRecord<T> *x, qvVectorRecord<T> *y) { qv::VectorCopy<T>::cat(x, y); }  \
    inline void p##vcopy(qvVectorRecord<T> *x, qvVectorRecord<T> *y) { qv::VectorCopy<T>::copy(x, y); } \
    inline void p##vrcopyi(qvVectorRecord<T> *x, qvVectorRecord<T> *y)                                 \
    {                                                                                                   \
        qv::VectorCopy<T>::realToImag(x, y);                                                            \
    }                                                                                                   \
    inline void p##vicopyr(qvVectorRecord<T> *x, qvVectorRecord<T> *y)                                 \
    {                                                                                                   \
        qv::VectorCopy<T>::imagToReal(x, y);                                                            \
    }                                                                                                   \
    inline long p##vcopyfromarray(qvVectorRecord<T> *x, long offset, const T *array, long count)       \
    {                                                                                                   \
        return qv::VectorCopy<T>::fromArrays(x, offset, array, nullptr, count);                         \
    }                                                                                                   \
    inline long p##vcopyfromriarray(qvVectorRecord<T> *x, long offset, const T *re, const T *im,       \
                                    long count)                                                         \
    {                                                                                                   \
        return qv::VectorCopy<T>::fromArrays(x, offset, re, im, count);                                 \
    }                                                                                                   \
    inline long p##vcopytoarray(qvVectorRecord<T> *x, long offset, T *array, long count)               \
    {                                                                                                   \
        return qv::VectorCopy<T>::toArrays(x, offset, array, nullptr, count);                           \
    }                                                                                                   \
    inline long p##vcopytoriarray(qvVectorRecord<T> *x, long offset, T *re, T *im, long count)         \
    {                                                                                                   \
        return qv::VectorCopy<T>::toArrays(x, offset, re, im, count);                                   \
    }                                                                                                   \
    inline void p##vsshiftcopy(qvVectorSetRecord<T> *set, long n) { qv::VectorCopy<T>::shiftCopy(set, n); } \
    inline void p##vsshift(qvVectorSetRecord<T> *set, long n) { qv::VectorCopy<T>::shift(set, n); }
QV_VECTOR_TYPES(QV_VECTOR_COPY_FUNCTIONS)
#undef QV_VECTOR_COPY_FUNCTIONS

#endif
