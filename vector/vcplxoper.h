#ifndef QV_VCPLXOPER_H
#define QV_VCPLXOPER_H

#include "vector/vopelement.h"
#include "vector/voperator.h"
#include "vector/vtypes.h"

// Element-wise operators with one complex number a + b·i as the operand:
// x := x op (a + b·i), or (a + b·i) op x when op begins with "!". x always
// becomes complex (a real x first gets an imaginary part of zeros).
//
// Division by zero warns once per element, as the other operators do. A
// power with a zero base is 0 for every exponent, 0 ^ 0 included. Integer
// elements: "+" and "-" use a and b rounded once; the other results are
// computed in double and rounded.

namespace qv {

template <class T>
struct ComplexScalarOperators {
    using Vector = qvVectorRecord<T>;
    using Real = element::Real<T>;

    // Returns at once for an empty x, whatever op is.
    static void cplxoper(Vector *x, const char *op, Real a, Real b);
    static void apply(Vector *x, Arith arith, Real a, Real b, int reverse);
};

} // namespace qv

// dvcplxoper, dvcplxplus, dvcplxminus, dvcplxtimes, dvcplxdivide,
// dvcplxpower, and their fv, lv, sv twins (float parts for float vectors,
// double parts for the others).
#define QV_VECTOR_CPLX_ARITH(p, T, name, arith)                                                        \
    inline void p##vcplx##name(qvVectorRecord<T> *x, qv::element::Real<T> a, qv::element::Real<T> b)   \
    {                                                                                                  \
        qv::ComplexScalarOperators<T>::apply(x, arith, a, b, 0);                                       \
    }
#define QV_VECTOR_CPLX_ARITH_REVERSIBLE(p, T, name, arith)                                             \
    inline void p##vcplx##name(qvVectorRecord<T> *x, qv::element::Real<T> a, qv::element::Real<T> b,   \
                               int reverse)                                                            \
    {                                                                                                  \
        qv::ComplexScalarOperators<T>::apply(x, arith, a, b, reverse);                                 \
    }
#define QV_VECTOR_CPLX_FUNCTIONS(p, T)                                                                 \
    inline void p##vcplxoper(qvVectorRecord<T> *x, const char *op, qv::element::Real<T> a,            \
                             qv::element::Real<T> b)                                                   \
    {                                                                                                  \
        qv::ComplexScalarOperators<T>::cplxoper(x, op, a, b);                                          \
    }                                                                                                  \
    QV_VECTOR_CPLX_ARITH(p, T, plus, qv::Arith::plus)                                                  \
    QV_VECTOR_CPLX_ARITH_REVERSIBLE(p, T, minus, qv::Arith::minus)                                     \
    QV_VECTOR_CPLX_ARITH(p, T, times, qv::Arith::times)                                                \
    QV_VECTOR_CPLX_ARITH_REVERSIBLE(p, T, divide, qv::Arith::divide)                                   \
    QV_VECTOR_CPLX_ARITH_REVERSIBLE(p, T, power, qv::Arith::power)
QV_VECTOR_TYPES(QV_VECTOR_CPLX_FUNCTIONS)
#undef QV_VECTOR_CPLX_FUNCTIONS
#undef QV_VECTOR_CPLX_ARITH_REVERSIBLE
#undef QV_VECTOR_CPLX_ARITH

#endif
