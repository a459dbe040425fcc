#ifndef QV_VCONSTRUCT_H
#define QV_VCONSTRUCT_H

#include "vector/valloc.h"

// Constructors that make a new vector from other vectors or from numbers.
// Most results are allocated like their source: bound to its plug-in (the
// default one when it has none) and, when the source is unlocked, unlocked.

namespace qv {

template <class T>
struct VectorMake {
    using Vector = qvVectorRecord<T>;
    using Ramp = RampValue<T>;

    static Vector *clone(Vector *x);              // null for a null x
    static Vector *realPart(Vector *x);
    static Vector *imagPart(Vector *x);           // zeros when x is real
    static Vector *conjugate(Vector *x);
    static Vector *complex(Vector *re, Vector *im);  // reads only the real parts
    static Vector *swapped(Vector *x);
    // length elements of x from offset, zeros where the range lies outside x.
    static Vector *cut(Vector *x, long offset, long length);
    static Vector *cat(Vector *x, Vector *y);
    // A clone of x with elements set at the index vector's positions in the
    // chosen parts; null for a null x.
    static Vector *indexed(Vector *x, qvLVector index, T re, T im, bool real, bool imag);
    // The ramp start, start + increment, ... up to end as a new vector; an
    // empty ramp prints "wrong value" and gives an empty vector.
    static Vector *ramp(qvPlugin plugin, Ramp start, Ramp increment, Ramp end, qvBool unlock);
    static Vector *complexRamp(qvPlugin plugin, Ramp start, Ramp increment, Ramp end, qvBool unlock);
    // A new locked vector holding a copy of a caller's array.
    static Vector *copyOf(qvPlugin plugin, const T *array, long length);
};

// A vector of another element type holding x's elements converted: double to
// float rounds to nearest; double to long truncates, and a value out of
// range or NaN gives the most negative long; double to short truncates to 32
// bits (out of range or NaN: the most negative int) and keeps the low 16.
template <class To, class From>
qvVectorRecord<To> *convert(qvVectorRecord<From> *x);

} // namespace qv

// xdvclone, xdvreal, xdvimag, xdvconj, xdvcplx, xdvriswap, xdvcut, xdvcat,
// xdvidxnums, xdviidxnums, xdvriidxnums, xdvinit, xdvinitul, xdvriinit,
// xdvriinitul, xdvset, xdvsetwithplugin, xdvsetcopy, xdvsetcopywithplugin,
// and their xfv, xlv, xsv twins.
#define QV_VECTOR_MAKE_FUNCTIONS(p, T)                                                                 \
    inline qvVectorRecord<T> *x##p##vclone(qvVectorRecord<T> *x) { return qv::VectorMake<T>::clone(x); } \
    inline qvVectorRecord<T> *x##p##vreal(qvVectorRecord<T> *x) { return qv::VectorMake<T>::realPart(x); } \
    inline qvVectorRecord<T> *x##p##vimag(qvVectorRecord<T> *x) { return qv::VectorMake<T>::imagPart(x); } \
    inline qvVectorRecord<T> *x##p##vconj(qvVectorRecord<T> *x) { return qv::VectorMake<T>::conjugate(x); } \
    inline qvVectorRecord<T> *x##p##vcplx(qvVectorRecord<T> *re, qvVectorRecord<T> *im)              \
    {                                                                                                  \
        return qv::VectorMake<T>::complex(re, im);                                                     \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vriswap(qvVectorRecord<T> *x) { return qv::VectorMake<T>::swapped(x); } \
    inline qvVectorRecord<T> *x##p##vcut(qvVectorRecord<T> *x, long offset, long length)             \
    {                                                                                                  \
        return qv::VectorMake<T>::cut(x, offset, length);                                              \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vcat(qvVectorRecord<T> *x, qvVectorRecord<T> *y)                 \
    {                                                                                                  \
        return qv::VectorMake<T>::cat(x, y);                                                           \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vidxnums(qvVectorRecord<T> *x, qvLVector index, T value)         \
    {                                                                                                  \
        return qv::VectorMake<T>::indexed(x, index, value, 0, true, false);                            \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##viidxnums(qvVectorRecord<T> *x, qvLVector index, T value)        \
    {                                                                                                  \
        return qv::VectorMake<T>::indexed(x, index, 0, value, false, true);                            \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vriidxnums(qvVectorRecord<T> *x, qvLVector index, T re, T im)    \
    {                                                                                                  \
        return qv::VectorMake<T>::indexed(x, index, re, im, true, true);                               \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vinit(qv::RampValue<T> start, qv::RampValue<T> increment,         \
                                          qv::RampValue<T> end)                                        \
    {                                                                                                  \
        return qv::VectorMake<T>::ramp(nullptr, start, increment, end, QV_FALSE);                      \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vinitul(qvPlugin plugin, qv::RampValue<T> start,                 \
                                            qv::RampValue<T> increment, qv::RampValue<T> end,          \
                                            qvBool unlock)                                             \
    {                                                                                                  \
        return qv::VectorMake<T>::ramp(plugin, start, increment, end, unlock);                         \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vriinit(qv::RampValue<T> start, qv::RampValue<T> increment,       \
                                            qv::RampValue<T> end)                                      \
    {                                                                                                  \
        return qv::VectorMake<T>::complexRamp(nullptr, start, increment, end, QV_FALSE);               \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vriinitul(qvPlugin plugin, qv::RampValue<T> start,               \
                                              qv::RampValue<T> increment, qv::RampValue<T> end,        \
                                              qvBool unlock)                                           \
    {                                                                                                  \
        return qv::VectorMake<T>::complexRamp(plugin, start, increment, end, unlock);                  \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vset(T *array, long length)                                       \
    {                                                                                                  \
        return qv::VectorStorage<T>::wrap(nullptr, array, length);                                     \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vsetwithplugin(qvPlugin plugin, T *array, long length)           \
    {                                                                                                  \
        return qv::VectorStorage<T>::wrap(plugin, array, length);                                      \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vsetcopy(const T *array, long length)                             \
    {                                                                                                  \
        return qv::VectorMake<T>::copyOf(nullptr, array, length);                                      \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vsetcopywithplugin(qvPlugin plugin, const T *array, long length) \
    {                                                                                                  \
        return qv::VectorMake<T>::copyOf(plugin, array, length);                                       \
    }
QV_VECTOR_TYPES(QV_VECTOR_MAKE_FUNCTIONS)
#undef QV_VECTOR_MAKE_FUNCTIONS

// xdvtofv, xdvtolv, xdvtosv, xsvtodv, xsvtofv, xsvtolv.
inline qvFVector xdvtofv(qvDVector x) { return qv::convert<float>(x); }
inline qvLVector xdvtolv(qvDVector x) { return qv::convert<long>(x); }
inline qvSVector xdvtosv(qvDVector x) { return qv::convert<short>(x); }
inline qvDVector xsvtodv(qvSVector x) { return qv::convert<double>(x); }
inline qvFVector xsvtofv(qvSVector x) { return qv::convert<float>(x); }
inline qvLVector xsvtolv(qvSVector x) { return qv::convert<long>(x); }

#endif
