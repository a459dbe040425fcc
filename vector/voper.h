#ifndef QV_VOPER_H
#define QV_VOPER_H

#include "vector/vopelement.h"
#include "vector/vtypes.h"

// Element-wise operators whose operand is a second vector: x := x op y, in
// place. The loops run over x's length; y's length only decides which
// elements of x have a partner (elements from y's length on are "missing"
// and follow each operation's rule). A real vector's imaginary parts count as
// 0. The five arithmetic operations give a real x an imaginary part of zeros
// when y is complex; the logical ones drop x's imaginary part.
//
// Division by zero warns once per element and divides a non-zero dividend by
// the substitute 1e-10 (0 stays 0); integer elements give 0 instead.

namespace qv {

enum class Logic { conjunction, disjunction, exclusive };

template <class T>
struct VectorOperators {
    using Vector = qvVectorRecord<T>;
    using Real = element::Real<T>;

    // op as told in vector/voperator.h.
    static void oper(Vector *x, const char *op, Vector *y);
    static void plus(Vector *x, Vector *y);
    static void minus(Vector *x, Vector *y, int reverse);
    static void times(Vector *x, Vector *y);
    static void divide(Vector *x, Vector *y, int reverse);
    static void power(Vector *x, Vector *y, int reverse);
    // 1 where the relation of (x != 0, y != 0) holds, else 0 (NaN counts as
    // non-zero); missing elements keep their values.
    static void logical(Vector *x, Vector *y, Logic logic);
    // x := (1 - rate)·x + rate·y; x may be null (nothing happens) and y may
    // be null (x is scaled by 1 - rate).
    static void morph(Vector *x, Vector *y, Real rate);
};

} // namespace qv

// dvoper, dvplus, dvminus, dvtimes, dvdivide, dvpower, dvlogiand, dvlogior,
// dvlogixor, dvmorph, and their fv, lv, sv twins (the morph rate of float
// vectors is a float, of the others a double).
#define QV_VECTOR_OPER_FUNCTIONS(p, T)                                                               \
    inline void p##voper(qvVectorRecord<T> *x, const char *op, qvVectorRecord<T> *y)                 \
    {                                                                                                \
        qv::VectorOperators<T>::oper(x, op, y);                                                      \
    }                                                                                                \
    inline void p##vplus(qvVectorRecord<T> *x, qvVectorRecord<T> *y) { qv::VectorOperators<T>::plus(x, y); } \
    inline void p##vminus(qvVectorRecord<T> *x, qvVectorRecord<T> *y, int reverse)                   \
    {                                                                                                \
        qv::VectorOperators<T>::minus(x, y, reverse);                                                \
    }                                                                                                \
    inline void p##vtimes(qvVectorRecord<T> *x, qvVectorRecord<T> *y) { qv::VectorOperators<T>::times(x, y); } \
    inline void p##vdivide(qvVectorRecord<T> *x, qvVectorRecord<T> *y, int reverse)                  \
    {                                                                                                \
        qv::VectorOperators<T>::divide(x, y, reverse);                                               \
    }                                                                                                \
    inline void p##vpower(qvVectorRecord<T> *x, qvVectorRecord<T> *y, int reverse)                   \
    {                                                                                                \
        qv::VectorOperators<T>::power(x, y, reverse);                                                \
    }                                                                                                \
    inline void p##vlogiand(qvVectorRecord<T> *x, qvVectorRecord<T> *y)                              \
    {                                                                                                \
        qv::VectorOperators<T>::logical(x, y, qv::Logic::conjunction);                               \
    }                                                                                                \
    inline void p##vlogior(qvVectorRecord<T> *x, qvVectorRecord<T> *y)                               \
    {                                                                                                \
        qv::VectorOperators<T>::logical(x, y, qv::Logic::disjunction);                               \
    }                                                                                                \
    inline void p##vlogixor(qvVectorRecord<T> *x, qvVectorRecord<T> *y)                              \
    {                                                                                                \
        qv::VectorOperators<T>::logical(x, y, qv::Logic::exclusive);                                 \
    }                                                                                                \
    inline void p##vmorph(qvVectorRecord<T> *x, qvVectorRecord<T> *y, qv::element::Real<T> rate)     \
    {                                                                                                \
        qv::VectorOperators<T>::morph(x, y, rate);                                                   \
    }
QV_VECTOR_TYPES(QV_VECTOR_OPER_FUNCTIONS)
#undef QV_VECTOR_OPER_FUNCTIONS

#endif
