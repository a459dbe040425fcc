#ifndef QV_VSCOPER_H
#define QV_VSCOPER_H

#include "vector/vopelement.h"
#include "vector/voperator.h"
#include "vector/vtypes.h"

// Element-wise operators whose operand is one number per element: a real
// scalar s (`scoper`), or a linear ramp (`linoper`: start for element 0, the
// step added after every element); comparisons of the real parts with a
// scalar (`sceval`); and an index list turned into a 0/1 mask (`idxmask`).
// None of them adds or removes an imaginary part.
//
// With v the scalar or the ramp value: plus changes the real part only;
// minus reversed (v - x) and times also change the imaginary part; v / x and
// x ^ v of a complex element go through the complex logarithm. Division by
// zero warns once per element, as the second-vector operators do.
//
// Integer elements: a scalar's "+" and "-" use the scalar rounded once; its
// other results are computed in double and rounded. Ramp values are integers
// of the element type (a short ramp wraps at 16 bits): "+", "-", "*" are
// exact and "/" truncates toward zero, except the rounded quotient of v by a
// complex element; "^" is always computed in double and rounded.

namespace qv {

template <class T>
struct ValueOperators {
    using Vector = qvVectorRecord<T>;
    using Real = element::Real<T>;

    // Return at once for an empty x, whatever op is.
    static void scoper(Vector *x, const char *op, Real s);
    static void linoper(Vector *x, const char *op, T start, T step);
    static void scalar(Vector *x, Arith arith, Real s, int reverse);
    static void ramp(Vector *x, Arith arith, T start, T step, int reverse);

    // Real parts become 1 where the relation with value holds, else 0 (NaN:
    // only "!=" holds); an unknown op ends the process also for an empty x.
    static void sceval(Vector *x, const char *op, T value);
    static void compare(Vector *x, Comparison comparison, T value);

    // Real parts become 0, and 1 at the listed indices inside x.
    static qvBool idxmask(Vector *x, qvLVector list);
};

} // namespace qv

// dvscoper, dvscplus, dvscminus, dvsctimes, dvscdivide, dvscpower, dvlinoper,
// dvlinplus, dvlinminus, dvlintimes, dvlindivide, dvlinpower, dvsceval,
// dvscevalle, dvscevallt, dvscevalge, dvscevalgt, dvscevaleq, dvscevalne,
// dvidxmask, and their fv, lv, sv twins. Scalars are float for float vectors
// and double for the others; ramps and comparison values have the element
// type.
#define QV_VECTOR_SCOPER_ARITH(p, T, name, arith)                                                   \
    inline void p##vsc##name(qvVectorRecord<T> *x, qv::element::Real<T> s)                          \
    {                                                                                               \
        qv::ValueOperators<T>::scalar(x, arith, s, 0);                                              \
    }                                                                                               \
    inline void p##vlin##name(qvVectorRecord<T> *x, T start, T step)                                \
    {                                                                                               \
        qv::ValueOperators<T>::ramp(x, arith, start, step, 0);                                      \
    }
#define QV_VECTOR_SCOPER_ARITH_REVERSIBLE(p, T, name, arith)                                        \
    inline void p##vsc##name(qvVectorRecord<T> *x, qv::element::Real<T> s, int reverse)             \
    {                                                                                               \
        qv::ValueOperators<T>::scalar(x, arith, s, reverse);                                        \
    }                                                                                               \
    inline void p##vlin##name(qvVectorRecord<T> *x, T start, T step, int reverse)                   \
    {                                                                                               \
        qv::ValueOperators<T>::ramp(x, arith, start, step, reverse);                                \
    }
#define QV_VECTOR_SCEVAL(p, T, name, comparison)                                                    \
    inline void p##vsceval##name(qvVectorRecord<T> *x, T value)                                     \
    {                                                                                               \
        qv::ValueOperators<T>::compare(x, comparison, value);                                       \
    }
#define QV_VECTOR_SCOPER_FUNCTIONS(p, T)                                                            \
    inline void p##vscoper(qvVectorRecord<T> *x, const char *op, qv::element::Real<T> s)            \
    {                                                                                               \
        qv::ValueOperators<T>::scoper(x, op, s);                                                    \
    }                                                                                               \
    inline void p##vlinoper(qvVectorRecord<T> *x, const char *op, T start, T step)                  \
    {                                                                                               \
        qv::ValueOperators<T>::linoper(x, op, start, step);                                         \
    }                                                                                               \
    QV_VECTOR_SCOPER_ARITH(p, T, plus, qv::Arith::plus)                                             \
    QV_VECTOR_SCOPER_ARITH_REVERSIBLE(p, T, minus, qv::Arith::minus)                                \
    QV_VECTOR_SCOPER_ARITH(p, T, times, qv::Arith::times)                                           \
    QV_VECTOR_SCOPER_ARITH_REVERSIBLE(p, T, divide, qv::Arith::divide)                              \
    QV_VECTOR_SCOPER_ARITH_REVERSIBLE(p, T, power, qv::Arith::power)                                \
    inline void p##vsceval(qvVectorRecord<T> *x, const char *op, T value)                           \
    {                                                                                               \
        qv::ValueOperators<T>::sceval(x, op, value);                                                \
    }                                                                                               \
    QV_VECTOR_SCEVAL(p, T, le, qv::Comparison::le)                                                  \
    QV_VECTOR_SCEVAL(p, T, lt, qv::Comparison::lt)                                                  \
    QV_VECTOR_SCEVAL(p, T, ge, qv::Comparison::ge)                                                  \
    QV_VECTOR_SCEVAL(p, T, gt, qv::Comparison::gt)                                                  \
    QV_VECTOR_SCEVAL(p, T, eq, qv::Comparison::eq)                                                  \
    QV_VECTOR_SCEVAL(p, T, ne, qv::Comparison::ne)                                                  \
    inline qvBool p##vidxmask(qvVectorRecord<T> *x, qvLVector list)                                 \
    {                                                                                               \
        return qv::ValueOperators<T>::idxmask(x, list);                                             \
    }
QV_VECTOR_TYPES(QV_VECTOR_SCOPER_FUNCTIONS)
#undef QV_VECTOR_SCOPER_FUNCTIONS
#undef QV_VECTOR_SCEVAL
#undef QV_VECTOR_SCOPER_ARITH_REVERSIBLE
#undef QV_VECTOR_SCOPER_ARITH

#endif
