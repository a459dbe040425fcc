#ifndef QV_VELEMENTWISE_H
#define QV_VELEMENTWISE_H

#include "vector/vtypes.h"

// Element-wise mathematics in place. A vector with an imaginary part is taken
// as complex; functions whose result is real (magnitude, power, phase) drop
// the imaginary part. Each function runs as the vector's plug-in operation of
// the same name when the plug-in offers it, otherwise on the host arrays.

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

// dvabs, dvsquare, dvsqrt, dvsign, dvexp, dvlog, dvlog10, dvcos, dvsin, dvtan,
// dvcosh, dvsinh, dvtanh, dvacos, dvasin, dvatan, dvangle, dvdecibela,
// dvdecibelp, dvdecibel, dvundecibela, dvundecibelp, dvcumsum, dvcumprod,
// dvrandn, dvrandun.
#define QV_VECTOR_FUNCTION(p, T, name, member) \
    inline void p##v##name(qvVectorRecord<T> *x) { qv::VectorFunctions<T>::member(x); }
#define QV_DOUBLE_FUNCTION(name, member) QV_VECTOR_FUNCTION(d, double, name, member)
QV_DOUBLE_FUNCTION(abs, abs)
QV_DOUBLE_FUNCTION(square, square)
QV_DOUBLE_FUNCTION(sqrt, sqrt)
QV_DOUBLE_FUNCTION(sign, sign)
QV_DOUBLE_FUNCTION(exp, exp)
QV_DOUBLE_FUNCTION(log, log)
QV_DOUBLE_FUNCTION(log10, log10)
QV_DOUBLE_FUNCTION(cos, cos)
QV_DOUBLE_FUNCTION(sin, sin)
QV_DOUBLE_FUNCTION(tan, tan)
QV_DOUBLE_FUNCTION(cosh, cosh)
QV_DOUBLE_FUNCTION(sinh, sinh)
QV_DOUBLE_FUNCTION(tanh, tanh)
QV_DOUBLE_FUNCTION(acos, acos)
QV_DOUBLE_FUNCTION(asin, asin)
QV_DOUBLE_FUNCTION(atan, atan)
QV_DOUBLE_FUNCTION(angle, angle)
QV_DOUBLE_FUNCTION(decibela, decibelAmplitude)
QV_DOUBLE_FUNCTION(decibelp, decibelPower)
QV_DOUBLE_FUNCTION(decibel, decibel)
QV_DOUBLE_FUNCTION(undecibela, undecibelAmplitude)
QV_DOUBLE_FUNCTION(undecibelp, undecibelPower)
QV_DOUBLE_FUNCTION(cumsum, cumsum)
QV_DOUBLE_FUNCTION(cumprod, cumprod)
QV_DOUBLE_FUNCTION(randn, randn)
QV_DOUBLE_FUNCTION(randun, randun)
#undef QV_DOUBLE_FUNCTION

// The float functions that the FFT conversions use: fvabs, fvsquare, fvexp,
// fvangle, fvcumsum.
QV_VECTOR_FUNCTION(f, float, abs, abs)
QV_VECTOR_FUNCTION(f, float, square, square)
QV_VECTOR_FUNCTION(f, float, exp, exp)
QV_VECTOR_FUNCTION(f, float, angle, angle)
QV_VECTOR_FUNCTION(f, float, cumsum, cumsum)
#undef QV_VECTOR_FUNCTION

inline void dvscmax(qvDVector x, double s) { qv::VectorFunctions<double>::clampBelow(x, s); }
inline void dvscmin(qvDVector x, double s) { qv::VectorFunctions<double>::clampAbove(x, s); }
inline void lvscmax(qvLVector x, long s) { qv::VectorFunctions<long>::clampBelow(x, s); }
inline void lvscmin(qvLVector x, long s) { qv::VectorFunctions<long>::clampAbove(x, s); }
inline void dvcodiff(qvDVector x, double coef) { qv::VectorFunctions<double>::codiff(x, coef); }
inline void dvgauss(qvDVector x, double mean, double deviation)
{
    qv::VectorFunctions<double>::gauss(x, mean, deviation);
}
inline void dvelmax(qvDVector x, qvDVector y) { qv::VectorFunctions<double>::elementMax(x, y); }
inline void dvelmin(qvDVector x, qvDVector y) { qv::VectorFunctions<double>::elementMin(x, y); }
inline void dvatan2(qvDVector x, qvDVector y, int reverse) { qv::VectorFunctions<double>::atan2(x, y, reverse); }

inline double dvscpolyval(qvDVector coef, double t) { return qv::Polynomial::valueAt(coef, t); }
inline void dvcplxpolyval(qvDVector coef, double re, double im, double *re_out, double *im_out)
{
    qv::Polynomial::complexValueAt(coef, re, im, re_out, im_out);
}
inline void dvpolyval(qvDVector x, qvDVector coef) { qv::Polynomial::apply(x, coef); }

#endif
