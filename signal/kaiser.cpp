/*
 * Computes Kaiser windows and picks the shape and length that meet a filter specification. The
 * work is done once in the template Kaiser<T>, and the plain functions bind it to double or float.
 * Window values flow from besselI0 through the array fill to the normalised and vector forms, the
 * latter handing over to a plug-in where one offers the operation. On the design side, order turns
 * ripple into attenuation and lets windowParameters derive beta and the length, which a caller
 * then uses to make a window of order + 1 points.
 */
#include "signal/kaiser.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "base/qvBase.h"
#include "vector/vector.h"

namespace qv {

// The plug-in operations "kaiser" and "nkaiser": instance, length, beta.
using KaiserOperation = int (*)(void *instance, long length, double beta);

// Each term is the previous one times (x / 2)^2 / m^2, written as y / k^2 with k = 2 m. For x = 2
// the terms run 1, 1, 0.25, 0.0278, and the sum approaches 2.2796. Since x enters as its square,
// the sign of x does not matter.
template <class T>
T Kaiser<T>::besselI0(T x)
{
    const T y = x * x;
    T sum = 1;
    T term = y * T(0.25);
    T k = 2;
    while (term >= T(2e-9) * sum) {
        k += 2;
        sum += term;
        term = term * y / (k * k);
    }
    return sum;
}

template <class T>
bool Kaiser<T>::fill(T *w, long n, T beta, T *rms)
{
    // One point would make the step below divide by zero.
    if (n <= 1) return false;
    const T scale = 1 / besselI0(beta);
    const T step = T(1) / T(n - 1);
    T squares = 0;
    for (long i = 0; i < n; i++) {
        // The numerator is an exact integer, so mirrored points get opposite r and equal weights.
        // For n = 5 it runs -4, -2, 0, 2, 4 and r is -1, -0.5, 0, 0.5, 1.
        const T r = T(2 * i - (n - 1)) * step;
        // The end points may land a rounding beyond |r| = 1.
        w[i] = besselI0(std::sqrt(std::max(T(0), 1 - r * r)) * beta) * scale;
        squares += w[i] * w[i];
    }
    if (rms != nullptr) *rms = std::sqrt(squares / T(n));
    return true;
}

// Afterwards the squares of w average 1. The early return matters: when fill refuses n, rms is
// still 0 and w is unwritten.
template <class T>
bool Kaiser<T>::fillNormalised(T *w, long n, T beta)
{
    T rms = 0;
    if (!fill(w, n, beta, &rms)) return false;
    for (long i = 0; i < n; i++) w[i] /= rms;
    return true;
}

template <class T>
void Kaiser<T>::fill(Vector *x, T beta, bool normalised)
{
    if (x == nullptr) return;
    // Plug-ins compute the window only on elements they hold themselves.
    if (x->instance != nullptr && x->locked == 0) {
        // With no operation list, or a list lacking this operation, control falls through to the
        // host computation below.
        const OperationList *list = operationList(x->plugin, VectorTraits<T>::listIndex, isComplex(x));
        const VectorOp operation = normalised ? VectorOp::nkaiser : VectorOp::kaiser;
        if (list != nullptr && list->has(operation)) {
            // The operation takes beta as a double for float vectors too, and its int result is
            // not used. This path comes before the length test, so a plug-in also receives lengths
            // of 1 or less.
            list->get<KaiserOperation>(operation)(x->instance, x->length, double(beta));
            return;
        }
    }
    if (x->length <= 1) return;
    // Held across the writes to x->data; make does the same before it stores its single point.
    HostWrite<T> host(x);
    if (normalised) {
        fillNormalised(x->data, x->length, beta);
    } else {
        fill(x->data, x->length, beta, nullptr);
    }
}

// A single point is set here because the host fill leaves such a vector untouched; 1 also serves
// as the normalised value, its root mean square being 1. Unlocking is requested by the value 1
// exactly, not by any nonzero value.
template <class T>
auto Kaiser<T>::make(qvPlugin plugin, long n, T beta, bool normalised, int unlock) -> Vector *
{
    Vector *x = VectorStorage<T>::alloc(plugin, n, unlock == 1);
    if (n == 1) {
        HostWrite<T> host(x);
        x->data[0] = 1;
    } else {
        fill(x, beta, normalised);
    }
    return x;
}

template <class T>
T Kaiser<T>::windowParameters(T a, T delta, long maxlen, T *beta, long *length)
{
    // Written as a negated test so that a NaN width takes the default as well.
    if (!(delta > 0)) delta = T(0.0001);
    // 2.285 pi: a transition of delta is delta pi radians per sample.
    const T q = T(7.1785392134526775) * delta;
    // For a = 60 and delta = 0.1, q is about 0.718 and 52.05 / q is 72.5, which rounds up to 73
    // steps, hence 74 points.
    long n = long(std::ceil(double(a - T(7.95)) / double(q))) + 1;
    if (maxlen > 0 && n > maxlen) {
        n = maxlen;
        // The length formula solved for a: in the example above, maxlen = 51 leaves about 43.8 dB.
        // This must come before beta is chosen, so that the shape suits the attenuation the
        // shorter window can reach.
        a = T(maxlen - 1) * q + T(7.95);
    }
    // Below 21 dB beta stays 0, which makes all the weights equal. For a = 60 it is 0.1102 * 51.3,
    // about 5.65.
    T b = 0;
    if (a > 50) {
        b = T(0.1102) * (a - T(8.7));
    } else if (a >= 21) {
        b = T(0.5842) * T(std::pow(double(a - 21), 0.4)) + T(0.07886) * (a - 21);
    }
    *beta = b;
    *length = n;
    if constexpr (std::is_same_v<T, double>) {
        qvDebug(100, "getkaiserparamex", "beta = %f, sidelobe = %f, length = %ld\n", b, a, n);
    }
    return a;
}

// Converts between orders and lengths, an order being one less than the number of taps. A length
// of 74 gives order 73, or 74 (75 taps) when even is set; a length of 73 gives 72 either way.
template <class T>
T Kaiser<T>::order(T cutlow, T cuthigh, T devlow, T devhigh, int even, long maxorder, long *order, T *cutoff,
                   T *beta, const char *traceName)
{
    qvDebug(100, traceName, "cutlow = %f, cuthigh = %f, devlow = %f, devhigh = %f\n", double(cutlow),
            double(cuthigh), double(devlow), double(devhigh));
    if (cutoff != nullptr) *cutoff = (cutlow + cuthigh) * T(0.5);
    // One window shapes both bands, so the stricter deviation decides.
    const T dev = std::min(devlow, devhigh);
    // A deviation of 0.001 is 60 dB; 0 has no finite logarithm and is taken as 200 dB.
    const T a = dev == 0 ? T(200) : T(-20) * std::log10(dev);
    const T transition = cuthigh - cutlow;
    qvDebug(100, traceName, "trans = %f, dev = %f, sidelobe = %f\n", double(transition), double(dev), double(a));
    long length = 0;
    const T reached = windowParameters(a, transition, maxorder > 0 ? maxorder + 1 : 0, beta, &length);
    // An even order gives an odd number of taps.
    *order = even != 0 && length % 2 == 0 ? length : length - 1;
    qvDebug(100, traceName, "result: order = %ld, sidelobe = %f\n", *order, double(reached));
    return reached;
}

// The member definitions live in this source file, so another element type needs its own
// instantiation here to link.
template struct Kaiser<double>;
template struct Kaiser<float>;

} // namespace qv

using KaiserD = qv::Kaiser<double>;
using KaiserF = qv::Kaiser<float>;

double besseli0(double x) { return KaiserD::besselI0(x); }
float besseli0f(float x) { return KaiserF::besselI0(x); }

qvBool kaiserex(double *w, long n, double beta, double *rms) { return KaiserD::fill(w, n, beta, rms); }
qvBool kaiserexf(float *w, long n, float beta, float *rms) { return KaiserF::fill(w, n, beta, rms); }
qvBool kaiser(double *w, long n, double beta) { return KaiserD::fill(w, n, beta, nullptr); }
qvBool kaiserf(float *w, long n, float beta) { return KaiserF::fill(w, n, beta, nullptr); }
qvBool nkaiser(double *w, long n, double beta) { return KaiserD::fillNormalised(w, n, beta); }
qvBool nkaiserf(float *w, long n, float beta) { return KaiserF::fillNormalised(w, n, beta); }

void dvkaiser(qvDVector x, double beta) { KaiserD::fill(x, beta, false); }
void dvnkaiser(qvDVector x, double beta) { KaiserD::fill(x, beta, true); }
void fvkaiser(qvFVector x, float beta) { KaiserF::fill(x, beta, false); }
void fvnkaiser(qvFVector x, float beta) { KaiserF::fill(x, beta, true); }

qvDVector xdvkaiser(long n, double beta) { return KaiserD::make(nullptr, n, beta, false, 0); }
qvDVector xdvkaiserul(qvPlugin plugin, long n, double beta, qvBool unlock)
{
    return KaiserD::make(plugin, n, beta, false, unlock);
}
qvDVector xdvnkaiser(long n, double beta) { return KaiserD::make(nullptr, n, beta, true, 0); }
qvDVector xdvnkaiserul(qvPlugin plugin, long n, double beta, qvBool unlock)
{
    return KaiserD::make(plugin, n, beta, true, unlock);
}
qvFVector xfvkaiser(long n, float beta) { return KaiserF::make(nullptr, n, beta, false, 0); }
qvFVector xfvkaiserul(qvPlugin plugin, long n, float beta, qvBool unlock)
{
    return KaiserF::make(plugin, n, beta, false, unlock);
}
qvFVector xfvnkaiser(long n, float beta) { return KaiserF::make(nullptr, n, beta, true, 0); }
qvFVector xfvnkaiserul(qvPlugin plugin, long n, float beta, qvBool unlock)
{
    return KaiserF::make(plugin, n, beta, true, unlock);
}

// beta and length are written unconditionally and must point to storage.
double getkaiserparamex(double sidelobe, double transition, long maxlen, double *beta, long *length)
{
    return KaiserD::windowParameters(sidelobe, transition, maxlen, beta, length);
}
double getkaiserparam(double sidelobe, double transition, double *beta, long *length)
{
    return KaiserD::windowParameters(sidelobe, transition, 0, beta, length);
}
float getkaiserparamexf(float sidelobe, float transition, long maxlen, float *beta, long *length)
{
    return KaiserF::windowParameters(sidelobe, transition, maxlen, beta, length);
}
float getkaiserparamf(float sidelobe, float transition, float *beta, long *length)
{
    return KaiserF::windowParameters(sidelobe, transition, 0, beta, length);
}

double kaiserordex(double cutlow, double cuthigh, double devlow, double devhigh, int even, long maxorder,
                   long *order, double *cutoff, double *beta)
{
    return KaiserD::order(cutlow, cuthigh, devlow, devhigh, even, maxorder, order, cutoff, beta, "kaiserordex");
}
// No limit on the order; its debug traces carry the name kaiserordex.
void kaiserord(double cutlow, double cuthigh, double devlow, double devhigh, int even, long *order,
               double *cutoff, double *beta)
{
    KaiserD::order(cutlow, cuthigh, devlow, devhigh, even, 0, order, cutoff, beta, "kaiserordex");
}
float kaiserordexf(float cutlow, float cuthigh, float devlow, float devhigh, int even, long maxorder,
                   long *order, float *cutoff, float *beta)
{
    return KaiserF::order(cutlow, cuthigh, devlow, devhigh, even, maxorder, order, cutoff, beta, "kaiserordexf");
}
void kaiserordf(float cutlow, float cuthigh, float devlow, float devhigh, int even, long *order, float *cutoff,
                float *beta)
{
    KaiserF::order(cutlow, cuthigh, devlow, devhigh, even, 0, order, cutoff, beta, "kaiserordexf");
}
