#ifndef QV_VFILL_H
#define QV_VFILL_H

#include "vector/valloc.h"

// In-place filling, element setting and the real and imaginary parts.
//
// Ramps: start, start + increment, ... up to end. Their count: a bad
// increment (one leading away from end) prints "bad increment value" on the
// standard error stream and counts -1; otherwise (end - start) / increment,
// plus 1e-10 and truncated, plus 1 (integer types: |(end - start) / increment|
// + 1); an increment of 0 makes end itself the count, or the given length
// when end is not positive, so that (v, 0, n) means n copies of v.

namespace qv {

template <class T>
struct VectorFill {
    using Vector = qvVectorRecord<T>;
    using Ramp = RampValue<T>;

    static long rampCount(long length, Ramp start, Ramp increment, Ramp end);
    // Element i = start + i * increment for i below count (double or float
    // arithmetic; integer types in two's complement, a short keeping its low
    // 16 bits).
    static void fillRamp(T *array, long count, Ramp start, Ramp increment);
    // Fills the chosen parts of x with the ramp, as far as x reaches; the
    // imaginary part is made (zeros beyond the ramp) when x is real.
    static qvBool ramp(Vector *x, Ramp start, Ramp increment, Ramp end, bool real, bool imag);
    // Gives x an imaginary part of zeros (dviinit(x, 0, 0, length)).
    static void zeroImag(Vector *x);
    // Zeroes the range [start, start + count) clamped to x, or everything
    // outside it when outside is non-zero.
    static void erase(Vector *x, long start, long count, int outside);
    // Sets the elements of one part at the positions of an index vector;
    // positions outside x are ignored.
    static qvBool indexFill(Vector *x, qvLVector index, T value, bool imagPart);
    static qvBool indexFillBoth(Vector *x, qvLVector index, T re, T im);
    // Sets one element; false for a position outside x, or for the imaginary
    // part of a real x.
    static qvBool setElement(Vector *x, long position, T value, bool imagPart);
    static void conj(Vector *x);
    // The imaginary part becomes the real one; a real x is zeroed.
    static void imagToReal(Vector *x);
    static void swapParts(Vector *x);
    // Installs a caller's array as the real or imaginary part; the vector
    // becomes locked and takes max(length, 0) as its length.
    static void install(Vector *x, T *array, long length, bool imagPart);
};

} // namespace qv

qvBool svinitcore(qvSVector x, long start, long increment, long end, qvBool real, qvBool imag);

// dvgetinitcount, fvgetinitcount, lvgetinitcount (short ramps count as long ones).
#define QV_RAMP_COUNT_FUNCTIONS(p, T)                                                              \
    inline long p##vgetinitcount(long length, qv::RampValue<T> start, qv::RampValue<T> increment, \
                                 qv::RampValue<T> end)                                             \
    {                                                                                              \
        return qv::VectorFill<T>::rampCount(length, start, increment, end);                       \
    }
QV_RAMP_COUNT_FUNCTIONS(d, double)
QV_RAMP_COUNT_FUNCTIONS(f, float)
QV_RAMP_COUNT_FUNCTIONS(l, long)
#undef QV_RAMP_COUNT_FUNCTIONS

// dvinit, dviinit, dvriinit, dverase, dvidxnums, dviidxnums, dvriidxnums,
// dvsetval, dvsetival, dvconj, dvialloc, dvifree, dvrfree, dvreal, dvimag,
// dvriswap, dvset, dviset, and their fv, lv, sv twins.
#define QV_VECTOR_FILL_FUNCTIONS(p, T)                                                                  \
    inline qvBool p##vinit(qvVectorRecord<T> *x, qv::RampValue<T> start, qv::RampValue<T> increment,   \
                           qv::RampValue<T> end)                                                        \
    {                                                                                                   \
        return qv::VectorFill<T>::ramp(x, start, increment, end, true, false);                          \
    }                                                                                                   \
    inline qvBool p##viinit(qvVectorRecord<T> *x, qv::RampValue<T> start, qv::RampValue<T> increment,  \
                            qv::RampValue<T> end)                                                       \
    {                                                                                                   \
        return qv::VectorFill<T>::ramp(x, start, increment, end, false, true);                          \
    }                                                                                                   \
    inline qvBool p##vriinit(qvVectorRecord<T> *x, qv::RampValue<T> start, qv::RampValue<T> increment, \
                             qv::RampValue<T> end)                                                      \
    {                                                                                                   \
        return qv::VectorFill<T>::ramp(x, start, increment, end, true, true);                           \
    }                                                                                                   \
    inline void p##verase(qvVectorRecord<T> *x, long start, long count, int outside)                   \
    {                                                                                                   \
        qv::VectorFill<T>::erase(x, start, count, outside);                                             \
    }                                                                                                   \
    inline qvBool p##vidxnums(qvVectorRecord<T> *x, qvLVector index, T value)                          \
    {                                                                                                   \
        return qv::VectorFill<T>::indexFill(x, index, value, false);                                    \
    }                                                                                                   \
    inline qvBool p##viidxnums(qvVectorRecord<T> *x, qvLVector index, T value)                         \
    {                                                                                                   \
        return qv::VectorFill<T>::indexFill(x, index, value, true);                                     \
    }                                                                                                   \
    inline qvBool p##vriidxnums(qvVectorRecord<T> *x, qvLVector index, T re, T im)                     \
    {                                                                                                   \
        return qv::VectorFill<T>::indexFillBoth(x, index, re, im);                                      \
    }                                                                                                   \
    inline qvBool p##vsetval(qvVectorRecord<T> *x, long position, T value)                             \
    {                                                                                                   \
        return qv::VectorFill<T>::setElement(x, position, value, false);                                \
    }                                                                                                   \
    inline qvBool p##vsetival(qvVectorRecord<T> *x, long position, T value)                            \
    {                                                                                                   \
        return qv::VectorFill<T>::setElement(x, position, value, true);                                 \
    }                                                                                                   \
    inline void p##vconj(qvVectorRecord<T> *x) { qv::VectorFill<T>::conj(x); }                         \
    inline void p##vialloc(qvVectorRecord<T> *x) { qv::VectorStorage<T>::allocImag(x); }               \
    inline void p##vifree(qvVectorRecord<T> *x) { qv::VectorStorage<T>::releaseImag(x); }              \
    inline void p##vrfree(qvVectorRecord<T> *x) { qv::VectorStorage<T>::releaseReal(x); }              \
    inline void p##vreal(qvVectorRecord<T> *x) { qv::VectorStorage<T>::releaseImag(x); }               \
    inline void p##vimag(qvVectorRecord<T> *x) { qv::VectorFill<T>::imagToReal(x); }                   \
    inline void p##vriswap(qvVectorRecord<T> *x) { qv::VectorFill<T>::swapParts(x); }                  \
    inline void p##vset(qvVectorRecord<T> *x, T *array, long length)                                   \
    {                                                                                                   \
        qv::VectorFill<T>::install(x, array, length, false);                                            \
    }                                                                                                   \
    inline void p##viset(qvVectorRecord<T> *x, T *array, long length)                                  \
    {                                                                                                   \
        qv::VectorFill<T>::install(x, array, length, true);                                             \
    }
QV_VECTOR_TYPES(QV_VECTOR_FILL_FUNCTIONS)
#undef QV_VECTOR_FILL_FUNCTIONS

#endif
