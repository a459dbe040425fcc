#ifndef QV_VMATHALLOC_H
#define QV_VMATHALLOC_H

#include "vector/vconstruct.h"
#include "vector/velementwise.h"
#include "vector/vreduce.h"

// The allocating forms of the vector math: each returns a new vector (index
// vectors are long vectors) that the caller frees, and leaves its input as it
// was unless said otherwise. Most are a copy of the input (same plug-in,
// length, parts and lock state) with the in-place function applied; a null
// input gives null.

namespace qv {

template <class T>
struct VectorMathMake {
    using Vector = qvVectorRecord<T>;

    // A copy of x with f applied to it; null for a null x.
    template <class F>
    static Vector *applied(Vector *x, F f);

    // Phases of a complex x; zeros of a real x's length (default plug-in).
    static Vector *angle(Vector *x);
    // x[k+1] - coef x[k] for k below n - 1: n - 1 elements; an empty vector
    // (x's plug-in and lock state) when x has fewer than 2.
    static Vector *codiff(Vector *x, double coef);
    // New vectors of random numbers; a null plug-in means the default one,
    // unlock 1 an unlocked vector.
    static Vector *gauss(qvPlugin plugin, long length, T mean, T deviation, qvBool unlock);
    static Vector *randun(qvPlugin plugin, long length, qvBool unlock);
    // A sorted copy of x, its median stored through medianOut (0 for a null
    // or empty x); null, with no copy made, for a null medianOut.
    static Vector *median(Vector *x, Statistic<T> *medianOut);
    // Positions of up to n peaks (valleys) of x; the length is the number
    // found.
    static qvLVector peaks(Vector *x, long n, long width, int flags);
    static qvLVector valleys(Vector *x, long n, long width, int flags);
    // Sorts x in place, ascending; answers each sorted element's former
    // position. Null for a null x or fewer than 2 elements.
    static qvLVector sortIndex(Vector *x);
};

template <class T>
template <class F>
qvVectorRecord<T> *VectorMathMake<T>::applied(Vector *x, F f)
{
    Vector *copy = VectorMake<T>::clone(x);
    if (copy != nullptr) f(copy);
    return copy;
}

} // namespace qv

// xdvabs, xdvcumprod, xdvcumsum, xdvsign, xdvsort, xdvsqrt, xdvsquare,
// xdvcodiff, xdvmedian, xdvnmax, xdvnmin, xdvsortidx and their xfv, xlv, xsv
// twins: the allocating forms of every element type.
#define QV_COPY_THEN(p, T, name)                                                                      \
    inline qvVectorRecord<T> *x##p##v##name(qvVectorRecord<T> *x)                                     \
    {                                                                                                 \
        return qv::VectorMathMake<T>::applied(x, [](qvVectorRecord<T> *copy) { p##v##name(copy); }); \
    }
#define QV_VECTOR_MATH_MAKE(p, T)                                                                     \
    QV_COPY_THEN(p, T, abs)                                                                           \
    QV_COPY_THEN(p, T, cumprod)                                                                       \
    QV_COPY_THEN(p, T, cumsum)                                                                        \
    QV_COPY_THEN(p, T, sign)                                                                          \
    QV_COPY_THEN(p, T, sort)                                                                          \
    QV_COPY_THEN(p, T, sqrt)                                                                          \
    QV_COPY_THEN(p, T, square)                                                                        \
    inline qvVectorRecord<T> *x##p##vcodiff(qvVectorRecord<T> *x, double coef)                       \
    {                                                                                                 \
        return qv::VectorMathMake<T>::codiff(x, coef);                                                \
    }                                                                                                 \
    inline qvVectorRecord<T> *x##p##vmedian(qvVectorRecord<T> *x, qv::Statistic<T> *median_out)       \
    {                                                                                                 \
        return qv::VectorMathMake<T>::median(x, median_out);                                          \
    }                                                                                                 \
    inline qvLVector x##p##vnmax(qvVectorRecord<T> *x, long n, long width, int flags)                 \
    {                                                                                                 \
        return qv::VectorMathMake<T>::peaks(x, n, width, flags);                                      \
    }                                                                                                 \
    inline qvLVector x##p##vnmin(qvVectorRecord<T> *x, long n, long width, int flags)                 \
    {                                                                                                 \
        return qv::VectorMathMake<T>::valleys(x, n, width, flags);                                    \
    }                                                                                                 \
    inline qvLVector x##p##vsortidx(qvVectorRecord<T> *x) { return qv::VectorMathMake<T>::sortIndex(x); }
QV_VECTOR_TYPES(QV_VECTOR_MATH_MAKE)
#undef QV_VECTOR_MATH_MAKE

// xdvacos, xdvasin, xdvatan, xdvcos, xdvcosh, xdvdecibel, xdvdecibela,
// xdvdecibelp, xdvexp, xdvlog, xdvlog10, xdvsin, xdvsinh, xdvtan, xdvtanh,
// xdvundecibela, xdvundecibelp, xdvatan2, xdvangle, xdvgauss(ul),
// xdvrandn(ul), xdvrandun(ul) and their xfv twins: the floating types only.
#define QV_FLOATING_MATH_MAKE(p, T)                                                                   \
    QV_COPY_THEN(p, T, acos)                                                                          \
    QV_COPY_THEN(p, T, asin)                                                                          \
    QV_COPY_THEN(p, T, atan)                                                                          \
    QV_COPY_THEN(p, T, cos)                                                                           \
    QV_COPY_THEN(p, T, cosh)                                                                          \
    QV_COPY_THEN(p, T, decibel)                                                                       \
    QV_COPY_THEN(p, T, decibela)                                                                      \
    QV_COPY_THEN(p, T, decibelp)                                                                      \
    QV_COPY_THEN(p, T, exp)                                                                           \
    QV_COPY_THEN(p, T, log)                                                                           \
    QV_COPY_THEN(p, T, log10)                                                                         \
    QV_COPY_THEN(p, T, sin)                                                                           \
    QV_COPY_THEN(p, T, sinh)                                                                          \
    QV_COPY_THEN(p, T, tan)                                                                           \
    QV_COPY_THEN(p, T, tanh)                                                                          \
    QV_COPY_THEN(p, T, undecibela)                                                                    \
    QV_COPY_THEN(p, T, undecibelp)                                                                    \
    /* atan2(x[k], y[k]) over the shorter length; x's length and other elements. */                   \
    inline qvVectorRecord<T> *x##p##vatan2(qvVectorRecord<T> *x, qvVectorRecord<T> *y)                \
    {                                                                                                 \
        return qv::VectorMathMake<T>::applied(x, [y](qvVectorRecord<T> *copy) { p##vatan2(copy, y, 0); }); \
    }                                                                                                 \
    inline qvVectorRecord<T> *x##p##vangle(qvVectorRecord<T> *x) { return qv::VectorMathMake<T>::angle(x); } \
    inline qvVectorRecord<T> *x##p##vgaussul(qvPlugin plugin, long length, T mean, T deviation, int unlock) \
    {                                                                                                 \
        return qv::VectorMathMake<T>::gauss(plugin, length, mean, deviation, unlock);                 \
    }                                                                                                 \
    inline qvVectorRecord<T> *x##p##vgauss(long length, T mean, T deviation)                          \
    {                                                                                                 \
        return x##p##vgaussul(nullptr, length, mean, deviation, 0);                                   \
    }                                                                                                 \
    inline qvVectorRecord<T> *x##p##vrandnul(qvPlugin plugin, long length, int unlock)                \
    {                                                                                                 \
        return x##p##vgaussul(plugin, length, 0, 1, unlock);                                          \
    }                                                                                                 \
    inline qvVectorRecord<T> *x##p##vrandn(long length) { return x##p##vrandnul(nullptr, length, 0); } \
    inline qvVectorRecord<T> *x##p##vrandunul(qvPlugin plugin, long length, int unlock)               \
    {                                                                                                 \
        return qv::VectorMathMake<T>::randun(plugin, length, unlock);                                 \
    }                                                                                                 \
    inline qvVectorRecord<T> *x##p##vrandun(long length) { return x##p##vrandunul(nullptr, length, 0); }
QV_FLOATING_MATH_MAKE(d, double)
QV_FLOATING_MATH_MAKE(f, float)
#undef QV_FLOATING_MATH_MAKE
#undef QV_COPY_THEN

inline qvDVector xdvpolyval(qvDVector x, qvDVector coef)
{
    return qv::VectorMathMake<double>::applied(x, [coef](qvDVector copy) { dvpolyval(copy, coef); });
}

#endif
