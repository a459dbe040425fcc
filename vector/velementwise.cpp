/*
 * Applies mathematical functions to the elements of a vector in place, along with running sums and
 * products, random fills, two-vector combinations and polynomial evaluation. Methods mostly pass
 * lambdas for the real and the complex case to a shared helper, which tries the plug-in's
 * operation first and falls back to a loop on the host arrays under a HostWrite guard. Functions
 * with a real result drop the imaginary part once it has been used. Decibel conversions may be
 * composed from other methods, and the polynomial functions work on the host alone.
 */
#include "vector/velementwise.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "base/qvDebug.h"
#include "vector/scalarmath.h"
#include "vector/valloc.h"
#include "vector/vfill.h"
#include "vector/vmathprotocol.h"
#include "vector/vopelement.h"
#include "vector/vscoper.h"

namespace qv {

namespace {

void complexExp(double *re, double *im) { cexp(re, im); }
void complexExp(float *re, float *im) { cexpf(re, im); }
void complexLog(double *re, double *im) { clog(re, im); }
void complexLog(float *re, float *im) { clogf(re, im); }
void complexLog10(double *re, double *im) { clog10(re, im); }
void complexLog10(float *re, float *im) { clog10f(re, im); }
double gaussian(double mean, double deviation) { return qvGauss(mean, deviation); }
float gaussian(float mean, float deviation) { return qvGaussf(mean, deviation); }

using element::absolute;
using element::add;
using element::mul;
using element::negative;
using element::sub;
using element::truncated;


// |z|, formed in double whatever the element type.
template <class T>
double magnitude(T re, T im)
{
    // Squares are formed in double so that long elements do not overflow: 5000000000 squared is
    // past the range of a 64-bit integer.
    return std::sqrt(double(re) * double(re) + double(im) * double(im));
}

// coef·v, formed in double, as an element: rounded to float, or to the
// nearest integer (halves upward) for the integer types.
template <class T>
T scaled(double coef, T v)
{
    if constexpr (std::is_integral_v<T>) {
        return element::fromReal<T>(coef * double(v));
    } else {
        return T(coef * v);
    }
}

// Runs the plug-in's operation on x when it has one; true when it ran.
template <class T, class... Args>
bool ranInPlugin(qvVectorRecord<T> *x, VectorOp operation, Args... args)
{
    using Function = int (*)(void *, long, Args...);
    // The argument types make up the function pointer's signature, so a caller must pass exactly
    // the types the plug-in's operation takes; float and integer scalars are therefore converted
    // to double by the callers. The int it returns is not used.
    const Function inPlugin = pluginFunction<Function>(x, operation);
    if (inPlugin == nullptr) return false;
    inPlugin(x->instance, x->length, args...);
    return true;
}

// Every element on the host: real(v) returns the new value of a real
// element, complex(re, im) changes a complex one in place.
template <class T, class Real, class Complex>
void mapOnHost(qvVectorRecord<T> *x, Real real, Complex complex)
{
    // complex gets references to both parts, so a function passed here must save the old re before
    // writing it if im still depends on it.
    HostWrite<T> host(x);
    T *re = x->data;
    const long n = x->length;
    if (T *im = x->imag) {
        for (long k = 0; k < n; k++) complex(re[k], im[k]);
    } else {
        for (long k = 0; k < n; k++) re[k] = real(re[k]);
    }
}

template <class T, class Real, class Complex>
void elementwise(qvVectorRecord<T> *x, VectorOp operation, Real real, Complex complex)
{
    if (!ranInPlugin(x, operation)) mapOnHost(x, real, complex);
}

// The real part only, on the host.
template <class T, class F>
void mapRealOnHost(qvVectorRecord<T> *x, F f)
{
    HostWrite<T> host(x);
    T *re = x->data;
    const long n = x->length;
    for (long k = 0; k < n; k++) re[k] = f(re[k]);
}

// A function whose value is real: toReal(re, im) gives the value of a
// complex element, and the imaginary part goes afterwards.
template <class T, class Real, class ToReal>
void elementwiseToReal(qvVectorRecord<T> *x, VectorOp operation, Real real, ToReal toReal)
{
    if (ranInPlugin(x, operation)) {
        VectorStorage<T>::releaseImag(x);
        return;
    }
    HostWrite<T> host(x);
    T *re = x->data;
    const long n = x->length;
    if (const T *im = x->imag) {
        for (long k = 0; k < n; k++) re[k] = toReal(re[k], im[k]);
    } else {
        for (long k = 0; k < n; k++) re[k] = real(re[k]);
    }
    // Before the push, so that only the real part goes back.
    VectorStorage<T>::releaseImag(x);
}

// x changed from the real parts of y over the shorter length.
template <class T, class F, class... Args>
void combine(qvVectorRecord<T> *x, qvVectorRecord<T> *y, VectorOp operation, F f, Args... args)
{
    // On the host, elements of x past the shorter length and x's imaginary part stay unchanged.
    // The extra args reach the plug-in alone, so f must already include their effect.
    const long n = std::min(x->length, y->length);
    using Function = int (*)(void *, void *, long, Args...);
    if (const Function inPlugin = pluginFunction<Function>(x, y, operation)) {
        inPlugin(x->instance, y->instance, n, args...);
        return;
    }
    pullForHost(y);
    HostWrite<T> host(x);
    T *a = x->data;
    const T *b = y->data;
    for (long k = 0; k < n; k++) a[k] = f(a[k], b[k]);
}

// The square root of 1 - z², as half the logarithm exponentiated.
template <class T>
void rootOfOneMinusSquare(T re, T im, T *sRe, T *sIm)
{
    *sRe = 1 - re * re + im * im;
    *sIm = -2 * re * im;
    // Halving a logarithm takes the square root. For z = i, 1 - z² is 2, its logarithm is halved,
    // and the exponential gives √2.
    complexLog(sRe, sIm);
    *sRe /= 2;
    *sIm /= 2;
    complexExp(sRe, sIm);
}

// -i log(w), the last step of the complex arc cosine and arc sine.
template <class T>
void minusILog(T wRe, T wIm, T &re, T &im)
{
    // -i(a + ib) is b - ia, hence the swap and the one sign change. w comes by value, so re and im
    // may be the variables it was computed from.
    complexLog(&wRe, &wIm);
    re = wIm;
    im = -wRe;
}

// Decibels of the real part on the host, factor log10 x, with one warning for
// all elements of 0 or less.
template <class T>
void decibelsOnHost(qvVectorRecord<T> *x, T factor, const char *name)
{
    bool floored = false;
    mapRealOnHost(x, [&](T v) {
        if (v <= 0) {
            floored = true;
            // The floor 1e-10 has the logarithm -10, so such an element becomes -200 with factor
            // 20 and -100 with factor 10.
            v = T(1e-10);
        }
        return factor * std::log10(v);
    });
    if (floored) qvWarning("warning: %s: log of zero\n", name);
}

// Decibels through the plug-in's own operation; with a plug-in that lacks it,
// through its logarithm and scaling, which may run there; else on the host.
template <class T>
void decibels(qvVectorRecord<T> *x, VectorOp operation, T factor, const char *name)
{
    if (ranInPlugin(x, operation)) return;
    if (pluginComputable(x)) {
        VectorFunctions<T>::log10(x);
        ValueOperators<T>::scoper(x, "*", factor);
        return;
    }
    decibelsOnHost(x, factor, name);
}

template <class T>
void undecibels(qvVectorRecord<T> *x, VectorOp operation, T factor)
{
    if (ranInPlugin(x, operation)) return;
    if (pluginComputable(x)) {
        // The division has to come before the reversed power, which gives 10 ^ (x / factor): 40
        // with factor 20 becomes 2, then 100.
        ValueOperators<T>::scoper(x, "/", factor);
        ValueOperators<T>::scoper(x, "!^", 10);
        return;
    }
    mapRealOnHost(x, [factor](T v) { return std::pow(T(10), v / factor); });
}

} // namespace

template <class T>
void VectorFunctions<T>::abs(Vector *x)
{
    elementwiseToReal(
        x, VectorOp::abs, [](T v) { return absolute(v); }, [](T re, T im) { return truncated<T>(magnitude(re, im)); });
}

template <class T>
void VectorFunctions<T>::square(Vector *x)
{
    // A complex element becomes its squared modulus, not its complex square: 3 + 4i gives 25, and
    // x ends up real.
    elementwiseToReal(
        x, VectorOp::square, [](T v) { return mul(v, v); },
        [](T re, T im) { return add(mul(re, re), mul(im, im)); });
}

// The roots of the integer types are taken in double and truncated; the
// magnitude of a complex element is first made an element, as the float
// type rounds it.
template <class T>
void VectorFunctions<T>::sqrt(Vector *x)
{
    using Real = element::Real<T>;
    elementwise(
        x, VectorOp::sqrt, [](T v) { return truncated<T>(std::sqrt(Real(v))); },
        [](T &re, T &im) {
            // For 3 + 4i, m is 5, the roots are √((5 + 3) / 2) = 2 and √((5 - 3) / 2) = 1, and the
            // second takes the sign of the old im, giving 2 + i. Both roots are formed before re
            // is replaced because both need its old value.
            const T m = truncated<T>(magnitude(re, im));
            const T root = truncated<T>(std::sqrt((Real(m) + Real(re)) / 2));
            const T imagRoot = truncated<T>(std::sqrt((Real(m) - Real(re)) / 2));
            re = root;
            im = im < 0 ? negative(imagRoot) : imagRoot;
        });
}

template <class T>
void VectorFunctions<T>::sign(Vector *x)
{
    elementwise(
        x, VectorOp::sign, [](T v) { return v > 0 ? T(1) : v == 0 ? T(0) : T(-1); },
        [](T &re, T &im) {
            // Zero has no direction and would divide 0 by 0. Other elements are divided by their
            // modulus: 3 + 4i gives 0.6 + 0.8i, which the integer types truncate to 0, while -5i
            // gives -i.
            if (re == 0 && im == 0) return;
            const double m = magnitude(re, im);
            re = truncated<T>(re / m);
            im = truncated<T>(im / m);
        });
}

template <class T>
void VectorFunctions<T>::exp(Vector *x)
{
    elementwise(x, VectorOp::exp, [](T v) { return std::exp(v); }, [](T &re, T &im) { complexExp(&re, &im); });
}

template <class T>
void VectorFunctions<T>::log(Vector *x)
{
    elementwise(
        x, VectorOp::log,
        [](T v) {
            complexLog(&v, static_cast<T *>(nullptr));
            return v;
        },
        [](T &re, T &im) { complexLog(&re, &im); });
}

template <class T>
void VectorFunctions<T>::log10(Vector *x)
{
    elementwise(
        x, VectorOp::log10,
        [](T v) {
            complexLog10(&v, static_cast<T *>(nullptr));
            return v;
        },
        [](T &re, T &im) { complexLog10(&re, &im); });
}

template <class T>
void VectorFunctions<T>::cos(Vector *x)
{
    elementwise(
        x, VectorOp::cos, [](T v) { return std::cos(v); },
        [](T &re, T &im) {
            // cos(a + ib) = cos a cosh b - i sin a sinh b. The copies are needed because im is
            // computed from the old re after re is overwritten; sin, cosh and sinh below do the
            // same.
            const T a = re, b = im;
            re = std::cos(a) * std::cosh(b);
            im = -std::sin(a) * std::sinh(b);
        });
}

template <class T>
void VectorFunctions<T>::sin(Vector *x)
{
    elementwise(
        x, VectorOp::sin, [](T v) { return std::sin(v); },
        [](T &re, T &im) {
            const T a = re, b = im;
            re = std::sin(a) * std::cosh(b);
            im = std::cos(a) * std::sinh(b);
        });
}

template <class T>
void VectorFunctions<T>::tan(Vector *x)
{
    elementwise(
        x, VectorOp::tan, [](T v) { return std::tan(v); },
        [](T &re, T &im) {
            // tan(a + ib) is (t + ih) / (1 - i t h). Multiplying by the conjugate of the
            // denominator gives the real divisor d, which is at least 1.
            const T t = std::tan(re), h = std::tanh(im);
            const T d = 1 + t * t * h * h;
            re = t * (1 - h * h) / d;
            im = h * (1 + t * t) / d;
        });
}

template <class T>
void VectorFunctions<T>::cosh(Vector *x)
{
    elementwise(
        x, VectorOp::cosh, [](T v) { return std::cosh(v); },
        [](T &re, T &im) {
            const T a = re, b = im;
            re = std::cosh(a) * std::cos(b);
            im = std::sinh(a) * std::sin(b);
        });
}

template <class T>
void VectorFunctions<T>::sinh(Vector *x)
{
    elementwise(
        x, VectorOp::sinh, [](T v) { return std::sinh(v); },
        [](T &re, T &im) {
            const T a = re, b = im;
            re = std::sinh(a) * std::cos(b);
            im = std::cosh(a) * std::sin(b);
        });
}

template <class T>
void VectorFunctions<T>::tanh(Vector *x)
{
    elementwise(
        x, VectorOp::tanh, [](T v) { return std::tanh(v); },
        [](T &re, T &im) {
            const T h = std::tanh(re), t = std::tan(im);
            const T d = 1 + h * h * t * t;
            re = h * (1 + t * t) / d;
            im = t * (1 - h * h) / d;
        });
}

template <class T>
void VectorFunctions<T>::acos(Vector *x)
{
    elementwise(
        x, VectorOp::acos, [](T v) { return std::acos(v); },
        [](T &re, T &im) {
            T sRe, sIm;
            // acos z = -i log(z + i s), where s is the root of 1 - z². Multiplying s by i turns it
            // into -sIm + i sRe, hence the crossed terms. For z = 0, s is 1, the logarithm is
            // taken of i, and the real result is π/2.
            rootOfOneMinusSquare(re, im, &sRe, &sIm);
            minusILog(re - sIm, im + sRe, re, im);
        });
}

template <class T>
void VectorFunctions<T>::asin(Vector *x)
{
    elementwise(
        x, VectorOp::asin, [](T v) { return std::asin(v); },
        [](T &re, T &im) {
            T sRe, sIm;
            // asin z = -i log(i z + s), and i z is -im + i re. For z = 0 the logarithm is taken of
            // 1 and the result is 0.
            rootOfOneMinusSquare(re, im, &sRe, &sIm);
            minusILog(sRe - im, sIm + re, re, im);
        });
}

template <class T>
void VectorFunctions<T>::atan(Vector *x)
{
    elementwise(
        x, VectorOp::atan, [](T v) { return std::atan(v); },
        [](T &re, T &im) {
            // atan z = (i / 2) (log(i + z) - log(i - z)), with the two arguments in re1, im1 and
            // re2, im2. For z = 1 their angles are π/4 and 3π/4, so re is π/4; their moduli are
            // equal, so im is 0.
            T re1 = re, im1 = 1 + im;
            T re2 = -re, im2 = 1 - im;
            complexLog(&re1, &im1);
            complexLog(&re2, &im2);
            re = (im2 - im1) / 2;
            im = (re1 - re2) / 2;
        });
}

template <class T>
void VectorFunctions<T>::angle(Vector *x)
{
    // A real vector gets zeros even for negative elements, whose angle would otherwise be π. Past
    // this point x is complex, so the real lambda below is not used.
    if (x->imag == nullptr) {
        VectorFill<T>::ramp(x, 0, 0, x->length, true, false);
        return;
    }
    elementwiseToReal(
        x, VectorOp::angle, [](T) { return T(0); },
        [](T re, T im) { return re == 0 && im == 0 ? T(0) : std::atan2(im, re); });
}

template <class T>
void VectorFunctions<T>::decibelAmplitude(Vector *x)
{
    decibels(x, VectorOp::decibela, T(20), TypedName<T, "?vdecibela">::text);
}

template <class T>
void VectorFunctions<T>::decibelPower(Vector *x)
{
    decibels(x, VectorOp::decibelp, T(10), TypedName<T, "?vdecibelp">::text);
}

template <class T>
void VectorFunctions<T>::decibel(Vector *x)
{
    // square comes first because it folds the imaginary part into |z|² and drops it, which leaves
    // a real power to convert: 3 + 4i becomes 25 and then about 13.98 dB.
    square(x);
    decibelPower(x);
}

template <class T>
void VectorFunctions<T>::undecibelAmplitude(Vector *x)
{
    undecibels(x, VectorOp::undecibela, T(20));
}

template <class T>
void VectorFunctions<T>::undecibelPower(Vector *x)
{
    undecibels(x, VectorOp::undecibelp, T(10));
}

template <class T>
void VectorFunctions<T>::clampBelow(Vector *x, T s)
{
    // Raises elements under s to s. On the host a NaN also becomes s, since its comparison is
    // false.
    if (!ranInPlugin(x, VectorOp::scmax, double(s))) mapRealOnHost(x, [s](T v) { return v > s ? v : s; });
}

template <class T>
void VectorFunctions<T>::clampAbove(Vector *x, T s)
{
    if (!ranInPlugin(x, VectorOp::scmin, double(s))) mapRealOnHost(x, [s](T v) { return v < s ? v : s; });
}

template <class T>
void VectorFunctions<T>::codiff(Vector *x, double coef)
{
    if (ranInPlugin(x, VectorOp::codiff, coef)) return;
    HostWrite<T> host(x);
    const long n = x->length;
    for (T *part : {x->data, x->imag}) {
        if (part == nullptr || n == 0) continue;
        // Running upward keeps part[k + 1] unchanged until it has been read. With coef 0.5, the
        // elements 2, 4, 8 become 3, 6, -4: the last one is treated as if a zero followed it.
        for (long k = 0; k < n - 1; k++) part[k] = sub(part[k + 1], scaled(coef, part[k]));
        part[n - 1] = negative(scaled(coef, part[n - 1]));
    }
}

template <class T>
void VectorFunctions<T>::cumsum(Vector *x)
{
    if (ranInPlugin(x, VectorOp::cumsum)) return;
    HostWrite<T> host(x);
    const long n = x->length;
    for (T *part : {x->data, x->imag}) {
        if (part == nullptr) continue;
        // part[k - 1] already holds the sum so far, so 1, 2, 3 becomes 1, 3, 6.
        for (long k = 1; k < n; k++) part[k] = add(part[k], part[k - 1]);
    }
}

template <class T>
void VectorFunctions<T>::cumprod(Vector *x)
{
    if (ranInPlugin(x, VectorOp::cumprod)) return;
    HostWrite<T> host(x);
    T *re = x->data;
    const long n = x->length;
    if (T *im = x->imag) {
        for (long k = 1; k < n; k++) {
            // a and b keep the element itself, since re[k] is replaced before im[k] is formed;
            // index k - 1 holds the running product. Two elements i, i become i, -1.
            const T a = re[k], b = im[k];
            re[k] = sub(mul(a, re[k - 1]), mul(b, im[k - 1]));
            im[k] = add(mul(a, im[k - 1]), mul(b, re[k - 1]));
        }
    } else {
        for (long k = 1; k < n; k++) re[k] = mul(re[k], re[k - 1]);
    }
}

template <class T>
void VectorFunctions<T>::gauss(Vector *x, T mean, T deviation)
{
    if (ranInPlugin(x, VectorOp::gauss, double(mean), double(deviation))) return;
    mapRealOnHost(x, [mean, deviation](T) { return gaussian(mean, deviation); });
}

template <class T>
void VectorFunctions<T>::randn(Vector *x)
{
    gauss(x, 0, 1);
}

template <class T>
void VectorFunctions<T>::randun(Vector *x)
{
    if (!ranInPlugin(x, VectorOp::randun)) mapRealOnHost(x, [](T) { return T(qvRandUn()); });
}

template <class T>
void VectorFunctions<T>::elementMax(Vector *x, Vector *y)
{
    combine(x, y, VectorOp::elmax, [](T a, T b) { return a > b ? a : b; });
}

template <class T>
void VectorFunctions<T>::elementMin(Vector *x, Vector *y)
{
    combine(x, y, VectorOp::elmin, [](T a, T b) { return a < b ? a : b; });
}

template <class T>
void VectorFunctions<T>::atan2(Vector *x, Vector *y, int reverse)
{
    // The plug-in receives reverse as an argument, while the host accounts for it through the
    // choice of lambda. For x = 1 and y = 0 the result is π/2, or 0 when reversed.
    if (reverse == 0) {
        combine(x, y, VectorOp::atan2, [](T a, T b) { return std::atan2(a, b); }, reverse);
    } else {
        combine(x, y, VectorOp::atan2, [](T a, T b) { return std::atan2(b, a); }, reverse);
    }
}

template struct VectorFunctions<double>;
template struct VectorFunctions<float>;

// The integer types have the functions that need no real-valued results.
#define QV_INTEGER_FUNCTIONS(T)                                                 \
    template void VectorFunctions<T>::abs(Vector *);                           \
    template void VectorFunctions<T>::square(Vector *);                        \
    template void VectorFunctions<T>::sqrt(Vector *);                          \
    template void VectorFunctions<T>::sign(Vector *);                          \
    template void VectorFunctions<T>::clampBelow(Vector *, T);                 \
    template void VectorFunctions<T>::clampAbove(Vector *, T);                 \
    template void VectorFunctions<T>::codiff(Vector *, double);                \
    template void VectorFunctions<T>::cumsum(Vector *);                        \
    template void VectorFunctions<T>::cumprod(Vector *);                       \
    template void VectorFunctions<T>::elementMax(Vector *, Vector *);          \
    template void VectorFunctions<T>::elementMin(Vector *, Vector *);
QV_INTEGER_FUNCTIONS(long)
QV_INTEGER_FUNCTIONS(short)
#undef QV_INTEGER_FUNCTIONS

namespace {

// Σ coef[j] t^(m-1-j) over the host arrays of coef.
double realPolynomial(const double *coef, long m, double t)
{
    // The highest power comes first: coefficients 2, 3, 4 at t = 2 give 8 + 6 + 4 = 18. With no
    // coefficients the sum stays 0.
    double sum = 0;
    for (long j = 0; j < m; j++) {
        const long power = m - 1 - j;
        sum += power > 1 ? std::pow(t, double(power)) * coef[j] : power == 1 ? t * coef[j] : coef[j];
    }
    return sum;
}

// The same with complex coefficients (im may be null) at re + i im; each
// coefficient is multiplied by the point once per power.
void complexPolynomial(const double *coefRe, const double *coefIm, long m, double re, double im, double *reOut,
                       double *imOut)
{
    // re and im are values and the outputs are written last, so a caller may pass the addresses of
    // the element being evaluated, as apply does.
    double sumRe = 0, sumIm = 0;
    for (long j = 0; j < m; j++) {
        double a = coefRe[j], b = coefIm != nullptr ? coefIm[j] : 0;
        for (long p = m - 1 - j; p > 0; p--) {
            const double c = a * re - b * im;
            b = a * im + b * re;
            a = c;
        }
        sumRe += a;
        sumIm += b;
    }
    *reOut = sumRe;
    *imOut = sumIm;
}

} // namespace

double Polynomial::valueAt(qvDVector coef, double t)
{
    pullForHost(coef);
    return realPolynomial(coef->data, coef->length, t);
}

void Polynomial::complexValueAt(qvDVector coef, double re, double im, double *reOut, double *imOut)
{
    pullForHost(coef);
    complexPolynomial(coef->data, coef->imag, coef->length, re, im, reOut, imOut);
}

void Polynomial::apply(qvDVector x, qvDVector coef)
{
    // A complex coefficient makes the results complex, so a real x needs its imaginary part before
    // the branch below tests for one. x and coef must be different vectors, since the coefficients
    // are read again for each element after earlier elements were overwritten.
    if (x->imag == nullptr && coef->imag != nullptr) VectorFill<double>::zeroImag(x);
    pullForHost(coef);
    HostWrite<double> host(x);
    double *re = x->data;
    const long n = x->length;
    if (double *im = x->imag) {
        for (long k = 0; k < n; k++) complexPolynomial(coef->data, coef->imag, coef->length, re[k], im[k], &re[k], &im[k]);
    } else {
        for (long k = 0; k < n; k++) re[k] = realPolynomial(coef->data, coef->length, re[k]);
    }
}

} // namespace qv
