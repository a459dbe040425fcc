#ifndef QV_VELEMENTWISE_H
#define QV_VELEMENTWISE_H

#include "vector/vtypes.h"

// Element-wise mathematics in place. A vector with an imaginary part is taken
// as complex; functions whose result is real (magnitude, power, phase) drop
// the imaginary part. Each function runs as the vector's plug-in operation of
// the same name when the plug-in offers it, otherwise on the host arrays.
//
// Element types: float computes in single precision except that complex
// magnitudes and the codiff product are formed in double and rounded. Long
// and short results wrap in two's complement (a short keeps the low 16 bits;
// the absolute value of the most negative value is itself); values formed in
// double (magnitudes, roots, quotients) are truncated toward zero, and the
// codiff product is rounded to the nearest integer, halves upward. The
// integer types have abs, square, sqrt, sign, the clamps, codiff, cumsum,
// cumprod and the element-wise extrema only.

namespace qv {

template <class T>
struct VectorFunctions {
    using Vector = qvVectorRecord<T>;

    static void abs(Vector *x);     // magnitude
    static void square(Vector *x);  // power re² + im²
    static void sqrt(Vector *x);    // principal root
    static void sign(Vector *x);    // 1, 0, -1; z / |z|
    static void exp(Vector *x);
    static void log(Vector *x);  // logarithms of 0 or less warn and take 1e-10
    static void log10(Vector *x);
    static void cos(Vector *x);
    static void sin(Vector *x);
    static void tan(Vector *x);
    static void cosh(Vector *x);
    static void sinh(Vector *x);
    static void tanh(Vector *x);
    static void acos(Vector *x);
    static void asin(Vector *x);
    static void atan(Vector *x);
    static void angle(Vector *x);  // a real x becomes zeros

    // Decibels of the real part: 20 log10 x (amplitude) or 10 log10 x (power),
    // elements of 0 or less taken as 1e-10 with one warning per call; the
    // magnitude's decibels; and the inverses.
    static void decibelAmplitude(Vector *x);
    static void decibelPower(Vector *x);
    static void decibel(Vector *x);
    static void undecibelAmplitude(Vector *x);
    static void undecibelPower(Vector *x);

    // Real parts: x = max(x, s) and x = min(x, s).
    static void clampBelow(Vector *x, T s);
    static void clampAbove(Vector *x, T s);
    // x[k] = x[k+1] - coef x[k], the last x[n-1] = -coef x[n-1]; both parts.
    static void codiff(Vector *x, double coef);
    static void cumsum(Vector *x);
    static void cumprod(Vector *x);  // complex running product

    // Random fills of the real part from the process-wide generator.
    static void gauss(Vector *x, T mean, T deviation);
    static void randn(Vector *x);
    static void randun(Vector *x);

    // Real parts over the shorter length: the larger (smaller) of x[k] and
    // y[k]; atan2(x, y), or atan2(y, x) with reverse.
    static void elementMax(Vector *x, Vector *y);
    static void elementMin(Vector *x, Vector *y);
    static void atan2(Vector *x, Vector *y, int reverse);
};

// Polynomials with the coefficients of coef (highest power first; real parts,
// or complex when coef has an imaginary part).
struct Polynomial {
    static double valueAt(qvDVector coef, double t);
    static void complexValueAt(qvDVector coef, double re, double im, double *reOut, double *imOut);
    // Each element of x replaced by the polynomial's value there; a real x
    // with complex coefficients becomes complex.
    static void apply(qvDVector x, qvDVector coef);
};

} // namespace qv

// dvabs, dvsquare, dvsqrt, dvsign, dvcumsum, dvcumprod, dvcodiff, dvscmax,
// dvscmin, dvelmax, dvelmin, and their fv, lv, sv twins: the functions of
// every element type. Integer results wrap; codiff rounds the integer
// products to the nearest integer, halves upward.
#define QV_VECTOR_FUNCTIONS(p, T)                                                                     \
    inline void p##vabs(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::abs(x); }                     \
    inline void p##vsquare(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::square(x); }               \
    inline void p##vsqrt(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::sqrt(x); }                   \
    inline void p##vsign(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::sign(x); }                   \
    inline void p##vcumsum(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::cumsum(x); }               \
    inline void p##vcumprod(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::cumprod(x); }             \
    inline void p##vcodiff(qvVectorRecord<T> *x, double coef) { qv::VectorFunctions<T>::codiff(x, coef); } \
    inline void p##vscmax(qvVectorRecord<T> *x, T s) { qv::VectorFunctions<T>::clampBelow(x, s); }    \
    inline void p##vscmin(qvVectorRecord<T> *x, T s) { qv::VectorFunctions<T>::clampAbove(x, s); }    \
    inline void p##velmax(qvVectorRecord<T> *x, qvVectorRecord<T> *y)                                 \
    {                                                                                                 \
        qv::VectorFunctions<T>::elementMax(x, y);                                                     \
    }                                                                                                 \
    inline void p##velmin(qvVectorRecord<T> *x, qvVectorRecord<T> *y)                                 \
    {                                                                                                 \
        qv::VectorFunctions<T>::elementMin(x, y);                                                     \
    }
QV_VECTOR_TYPES(QV_VECTOR_FUNCTIONS)
#undef QV_VECTOR_FUNCTIONS

// dvexp, dvlog, dvlog10, dvcos, dvsin, dvtan, dvcosh, dvsinh, dvtanh, dvacos,
// dvasin, dvatan, dvangle, dvdecibela, dvdecibelp, dvdecibel, dvundecibela,
// dvundecibelp, dvrandn, dvrandun, dvgauss, dvatan2, and their fv twins: the
// functions with real-valued results, for the floating types.
#define QV_FLOATING_FUNCTIONS(p, T)                                                                   \
    inline void p##vexp(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::exp(x); }                     \
    inline void p##vlog(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::log(x); }                     \
    inline void p##vlog10(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::log10(x); }                 \
    inline void p##vcos(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::cos(x); }                     \
    inline void p##vsin(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::sin(x); }                     \
    inline void p##vtan(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::tan(x); }                     \
    inline void p##vcosh(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::cosh(x); }                   \
    inline void p##vsinh(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::sinh(x); }                   \
    inline void p##vtanh(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::tanh(x); }                   \
    inline void p##vacos(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::acos(x); }                   \
    inline void p##vasin(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::asin(x); }                   \
    inline void p##vatan(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::atan(x); }                   \
    inline void p##vangle(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::angle(x); }                 \
    inline void p##vdecibela(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::decibelAmplitude(x); }   \
    inline void p##vdecibelp(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::decibelPower(x); }       \
    inline void p##vdecibel(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::decibel(x); }             \
    inline void p##vundecibela(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::undecibelAmplitude(x); } \
    inline void p##vundecibelp(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::undecibelPower(x); }   \
    inline void p##vrandn(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::randn(x); }                 \
    inline void p##vrandun(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::randun(x); }               \
    inline void p##vgauss(qvVectorRecord<T> *x, T mean, T deviation)                                  \
    {                                                                                                 \
        qv::VectorFunctions<T>::gauss(x, mean, deviation);                                            \
    }                                                                                                 \
    inline void p##vatan2(qvVectorRecord<T> *x, qvVectorRecord<T> *y, int reverse)                    \
    {                                                                                                 \
        qv::VectorFunctions<T>::atan2(x, y, reverse);                                                 \
    }
QV_FLOATING_FUNCTIONS(d, double)
QV_FLOATING_FUNCTIONS(f, float)
#undef QV_FLOATING_FUNCTIONS

inline double dvscpolyval(qvDVector coef, double t) { return qv::Polynomial::valueAt(coef, t); }
inline void dvcplxpolyval(qvDVector coef, double re, double im, double *re_out, double *im_out)
{
    qv::Polynomial::complexValueAt(coef, re, im, re_out, im_out);
}
inline void dvpolyval(qvDVector x, qvDVector coef) { qv::Polynomial::apply(x, coef); }

#endif
