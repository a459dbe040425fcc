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
    static Vector *median(Vector *x, double *medianOut);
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

// xdvabs, xdvacos, xdvasin, xdvatan, xdvcos, xdvcosh, xdvcumprod, xdvcumsum,
// xdvdecibel, xdvdecibela, xdvdecibelp, xdvexp, xdvlog, xdvlog10, xdvsign,
// xdvsin, xdvsinh, xdvsort, xdvsqrt, xdvsquare, xdvtan, xdvtanh,
// xdvundecibela, xdvundecibelp.
#define QV_COPY_THEN(name, function)                                                           \
    inline qvDVector xdv##name(qvDVector x)                                                   \
    {                                                                                          \
        return qv::VectorMathMake<double>::applied(x, [](qvDVector copy) { function(copy); }); \
    }
QV_COPY_THEN(abs, dvabs)
QV_COPY_THEN(acos, dvacos)
QV_COPY_THEN(asin, dvasin)
QV_COPY_THEN(atan, dvatan)
QV_COPY_THEN(cos, dvcos)
QV_COPY_THEN(cosh, dvcosh)
QV_COPY_THEN(cumprod, dvcumprod)
QV_COPY_THEN(cumsum, dvcumsum)
QV_COPY_THEN(decibel, dvdecibel)
QV_COPY_THEN(decibela, dvdecibela)
QV_COPY_THEN(decibelp, dvdecibelp)
QV_COPY_THEN(exp, dvexp)
QV_COPY_THEN(log, dvlog)
QV_COPY_THEN(log10, dvlog10)
QV_COPY_THEN(sign, dvsign)
QV_COPY_THEN(sin, dvsin)
QV_COPY_THEN(sinh, dvsinh)
QV_COPY_THEN(sort, dvsort)
QV_COPY_THEN(sqrt, dvsqrt)
QV_COPY_THEN(square, dvsquare)
QV_COPY_THEN(tan, dvtan)
QV_COPY_THEN(tanh, dvtanh)
QV_COPY_THEN(undecibela, dvundecibela)
QV_COPY_THEN(undecibelp, dvundecibelp)
#undef QV_COPY_THEN

// atan2(x[k], y[k]) over the shorter length; x's length and other elements.
inline qvDVector xdvatan2(qvDVector x, qvDVector y)
{
    return qv::VectorMathMake<double>::applied(x, [y](qvDVector copy) { dvatan2(copy, y, 0); });
}
inline qvDVector xdvpolyval(qvDVector x, qvDVector coef)
{
    return qv::VectorMathMake<double>::applied(x, [coef](qvDVector copy) { dvpolyval(copy, coef); });
}
inline qvDVector xdvangle(qvDVector x) { return qv::VectorMathMake<double>::angle(x); }
inline qvDVector xdvcodiff(qvDVector x, double coef) { return qv::VectorMathMake<double>::codiff(x, coef); }

inline qvDVector xdvgaussul(qvPlugin plugin, long length, double mean, double deviation, int unlock)
{
    return qv::VectorMathMake<double>::gauss(plugin, length, mean, deviation, unlock);
}
inline qvDVector xdvgauss(long length, double mean, double deviation)
{
    return xdvgaussul(nullptr, length, mean, deviation, 0);
}
inline qvDVector xdvrandnul(qvPlugin plugin, long length, int unlock)
{
    return xdvgaussul(plugin, length, 0, 1, unlock);
}
inline qvDVector xdvrandn(long length) { return xdvrandnul(nullptr, length, 0); }
inline qvDVector xdvrandunul(qvPlugin plugin, long length, int unlock)
{
    return qv::VectorMathMake<double>::randun(plugin, length, unlock);
}
inline qvDVector xdvrandun(long length) { return xdvrandunul(nullptr, length, 0); }

inline qvDVector xdvmedian(qvDVector x, double *median_out)
{
    return qv::VectorMathMake<double>::median(x, median_out);
}
inline qvLVector xdvnmax(qvDVector x, long n, long width, int flags)
{
    return qv::VectorMathMake<double>::peaks(x, n, width, flags);
}
inline qvLVector xdvnmin(qvDVector x, long n, long width, int flags)
{
    return qv::VectorMathMake<double>::valleys(x, n, width, flags);
}
inline qvLVector xdvsortidx(qvDVector x) { return qv::VectorMathMake<double>::sortIndex(x); }

#endif
