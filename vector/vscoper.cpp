/*
 * Updates a vector in place, combining its elements with a scalar or with the running value of a
 * ramp, or replacing real parts by the outcome of a comparison. The string entry points turn op
 * into enum values and hand over to scalar, ramp or compare, which can also be called directly.
 * Those three offer the work to a plug-in first and return if it is taken; otherwise they hold a
 * HostWrite while the loop runs over the host arrays. The arithmetic kernels draw their operand
 * from a small source object in element order, so one loop serves scalars and ramps.
 */
#include "vector/vscoper.h"

#include <cmath>

#include "vector/vfill.h"
#include "vector/vopplugin.h"
#include "vector/vopspan.h"

namespace qv {

namespace {

using namespace element;

// The operand of one call: the same value for every element, or a ramp.
// next() gives the value of the next element. An integer value makes the
// integer results exact; a Real value makes them rounded.
template <class V>
struct Constant {
    V value;
    V next() const { return value; }
    // The scalar's logarithm is taken in double precision.
    static double log(V v) { return std::log(double(v)); }
};

template <class T>
struct Ramp {
    T value;
    T step;
    T next()
    {
        const T v = value;
        // The ramp is a running sum, not start + k·step, so with floating types the rounding of
        // earlier steps carries into later values.
        value = add(value, step);
        return v;
    }
    // Taken in Real<T>, so a float ramp uses the float logarithm, unlike Constant.
    static Real<T> log(T v) { return std::log(Real<T>(v)); }
};

// a·v and a / v: exact integer operations when v has a's integer type,
// otherwise computed in Real and rounded.
template <class T, class V>
T timesValue(T a, V v)
{
    if constexpr (std::is_same_v<T, V>) {
        return mul(a, v);
    } else {
        return fromReal<T>(Real<T>(a) * v);
    }
}

// A long -7 over a long ramp value 4 gives -1, truncated; over the scalar 4.0 it gives -2, because
// -1.75 is rounded.
template <class T, class V>
T dividedByValue(T a, V v)
{
    if constexpr (std::is_same_v<T, V>) {
        return quotient(a, v);
    } else {
        return fromReal<T>(Real<T>(a) / v);
    }
}

template <class T, class V>
T valueDividedBy(V v, T a)
{
    if constexpr (std::is_same_v<T, V>) {
        return quotient(v, a);
    } else {
        return fromReal<T>(v / Real<T>(a));
    }
}

// a·v as a Real: an integer term when v is an integer.
template <class T, class V>
Real<T> productWith(T a, V v)
{
    if constexpr (std::is_same_v<T, V>) {
        return real<T>(product(a, v));
    } else {
        return Real<T>(a) * v;
    }
}

// The host loops, one pass over the target each; the operand's next() is
// called once per element.
template <class T>
struct ValueKernel {
    using Vector = qvVectorRecord<T>;
    using R = Real<T>;

    template <class Source>
    static void plus(Vector *x, Source src)
    {
        // The lambda owns a copy of src and must be mutable, since Ramp::next() advances that
        // copy. Ramp values match their elements only if update visits the elements from index 0
        // upwards.
        update(x->data, x->length, [src](T a) mutable { return add(a, src.next()); });
    }

    template <class Source>
    static void minus(Vector *x, Source src, int reverse)
    {
        if (reverse == 0) {
            update(x->data, x->length, [src](T a) mutable { return sub(a, src.next()); });
            return;
        }
        update(x->data, x->length, [src](T a) mutable { return sub(src.next(), a); });
        // v - (a + ib) = (v - a) - ib, so the imaginary part only changes sign. In x - v the
        // operand is real and the imaginary part stays as it is.
        if (x->imag != nullptr) negate(x->imag, x->length);
    }

    template <class Source>
    static void times(Vector *x, Source src)
    {
        T *xr = x->data;
        T *xi = x->imag;
        const long n = x->length;
        if (xi == nullptr) {
            update(xr, n, [src](T a) mutable { return timesValue(a, src.next()); });
            return;
        }
        for (long k = 0; k < n; k++) {
            // Drawn once and used for both parts; a second next() would move a ramp two steps per
            // element.
            const auto v = src.next();
            xr[k] = timesValue(xr[k], v);
            xi[k] = timesValue(xi[k], v);
        }
    }

    template <class Source>
    static void divide(Vector *x, Source src, int reverse, const char *name)
    {
        T *xr = x->data;
        T *xi = x->imag;
        const long n = x->length;
        for (long k = 0; k < n; k++) {
            // Drawn before any test for zero, so that a ramp stays in step with k even when the
            // element takes a divide-by-zero path.
            const auto v = src.next();
            if (reverse == 0) {
                if (v == 0) {
                    warnDivideByZero(name);
                    // byZero gets the numerator. A complex element passes each part separately but
                    // causes a single warning.
                    xr[k] = byZero<T>(xr[k]);
                    if (xi != nullptr) xi[k] = byZero<T>(xi[k]);
                } else {
                    xr[k] = dividedByValue(xr[k], v);
                    if (xi != nullptr) xi[k] = dividedByValue(xi[k], v);
                }
            } else if (xi == nullptr) {
                if (xr[k] == 0) {
                    warnDivideByZero(name);
                    xr[k] = byZero<T>(R(v));
                } else {
                    xr[k] = valueDividedBy(v, xr[k]);
                }
            } else if (xr[k] == 0 && xi[k] == 0) {
                // A complex divisor is zero only if both parts are; a zero real part alone goes
                // through the general formula below.
                warnDivideByZero(name);
                xr[k] = byZero<T>(R(v));
                xi[k] = 0;
            } else {
                // v / (a + ib) = v·(a - ib) / (a² + b²). For v = 10 and x = 3 + 4i, d is 25, re 30
                // and im -40, giving 1.2 - 1.6i, or 1 - 2i in an integer vector. All three terms
                // are computed before xr[k] and xi[k] are overwritten, because each result depends
                // on the old values.
                const R d = real<T>(squaredModulus(xr[k], xi[k]));
                const R re = productWith(xr[k], v);
                const R im = -productWith(xi[k], v);
                xr[k] = fromReal<T>(re / d);
                xi[k] = fromReal<T>(im / d);
            }
        }
    }

    template <class Source>
    static void power(Vector *x, Source src, int reverse)
    {
        T *xr = x->data;
        T *xi = x->imag;
        const long n = x->length;
        for (long k = 0; k < n; k++) {
            const auto value = src.next();
            const R v = R(value);
            // An element without an imaginary part uses the real power even inside a complex
            // vector, and its imaginary part stays 0.
            if (xi == nullptr || xi[k] == 0) {
                xr[k] = fromReal<T>(reverse != 0 ? element::power(v, R(xr[k])) : element::power(R(xr[k]), v));
                continue;
            }
            // x ^ v = exp(v·log x); v ^ x = exp(x·log v), log v real.
            R re = xr[k], im = xi[k];
            R factor = v;
            // complexLog and complexExp work in place on re and im. For x = i and v = 2 the
            // logarithm is iπ/2, the factor turns it into iπ, and the exponential gives -1.
            if (reverse == 0) {
                complexLog(re, im);
            } else {
                // Passes the source's own value rather than v, so that each source chooses the
                // precision of the logarithm before it is narrowed to R.
                factor = R(Source::log(value));
            }
            re *= factor;
            im *= factor;
            complexExp(re, im);
            xr[k] = fromReal<T>(re);
            xi[k] = fromReal<T>(im);
        }
    }
};

template <class T>
const char *scoperName()
{
    // Gives "dvscoper" for double. scalar uses this name for its warnings too, so a direct
    // dvscdivide call also reports as dvscoper.
    return TypedName<T, "?vscoper">::text;
}

template <class T>
const char *linoperName()
{
    return TypedName<T, "?vlinoper">::text;
}

// Calls the kernel of arith with the source.
template <class T, class Exact, class Computed>
void runValue(qvVectorRecord<T> *x, Arith arith, int reverse, Exact exact, Computed computed, const char *name)
{
    using K = ValueKernel<T>;
    // Plus and minus take the exact operand, the other three the computed one. They differ only
    // for a scalar on an integer vector; a ramp passes the same values twice, and only the copy
    // given to the chosen kernel advances.
    switch (arith) {
    case Arith::plus: K::plus(x, exact); break;
    case Arith::minus: K::minus(x, exact, reverse); break;
    case Arith::times: K::times(x, computed); break;
    case Arith::divide: K::divide(x, computed, reverse, name); break;
    case Arith::power: K::power(x, computed, reverse); break;
    }
}

} // namespace

template <class T>
void ValueOperators<T>::scoper(Vector *x, const char *op, Real s)
{
    dispatchUnlessEmpty(x->length, op, scoperName<T>(), [x, s](Arith arith, int reverse) { scalar(x, arith, s, reverse); });
}

template <class T>
void ValueOperators<T>::linoper(Vector *x, const char *op, T start, T step)
{
    dispatchUnlessEmpty(x->length, op, linoperName<T>(),
                        [x, start, step](Arith arith, int reverse) { ramp(x, arith, start, step, reverse); });
}

template <class T>
void ValueOperators<T>::scalar(Vector *x, Arith arith, Real s, int reverse)
{
    // The plug-in is offered s unrounded. If it declines, a long vector on the host adds 3 for s =
    // 2.6, but multiplies by 2.6 itself, so that 10 becomes 26.
    if (offerArith(x, VectorOp::scplus, arith, reverse, double(s))) return;
    HostWrite<T> host(x);
    // An integer vector adds and subtracts the scalar rounded once.
    runValue(x, arith, reverse, Constant<T>{fromReal<T>(s)}, Constant<Real>{s}, scoperName<T>());
}

template <class T>
void ValueOperators<T>::ramp(Vector *x, Arith arith, T start, T step, int reverse)
{
    // Start and step travel to the plug-in as doubles, while the host loop keeps them in T and so
    // retains integer arithmetic.
    if (offerArith(x, VectorOp::linplus, arith, reverse, double(start), double(step))) return;
    HostWrite<T> host(x);
    const Ramp<T> values{start, step};
    runValue(x, arith, reverse, values, values, linoperName<T>());
}

template <class T>
void ValueOperators<T>::sceval(Vector *x, const char *op, T value)
{
    compare(x, parseComparison(op, TypedName<T, "x?vsceval">::text), value);
}

template <class T>
void ValueOperators<T>::compare(Vector *x, Comparison comparison, T value)
{
    // Relies on the six sceval operations standing in VectorOp in the same order as the
    // enumerators of Comparison, beginning with scevalle. Reordering either enum alone would offer
    // the plug-in the wrong relation.
    const auto op = static_cast<VectorOp>(static_cast<int>(VectorOp::scevalle) + static_cast<int>(comparison));
    if (offerSingle(x, op, double(value))) return;
    HostWrite<T> host(x);
    T *xr = x->data;
    const long n = x->length;
    // The relation is chosen once, outside the element loop. Only xr is written, so a complex
    // vector keeps its imaginary parts.
    switch (comparison) {
    case Comparison::le: update(xr, n, [value](T a) { return T(a <= value); }); break;
    case Comparison::lt: update(xr, n, [value](T a) { return T(a < value); }); break;
    case Comparison::ge: update(xr, n, [value](T a) { return T(a >= value); }); break;
    case Comparison::gt: update(xr, n, [value](T a) { return T(a > value); }); break;
    case Comparison::eq: update(xr, n, [value](T a) { return T(a == value); }); break;
    case Comparison::ne: update(xr, n, [value](T a) { return T(a != value); }); break;
    }
}

template <class T>
qvBool ValueOperators<T>::idxmask(Vector *x, qvLVector list)
{
    // Clearing must come first, since it would otherwise erase the ones that indexFill sets.
    VectorFill<T>::ramp(x, 0, 0, 0, true, false);
    return VectorFill<T>::indexFill(x, list, 1, false);
}

// The member templates are defined in a source file, so callers elsewhere link against these
// instantiations; another element type needs its own line.
template struct ValueOperators<double>;
template struct ValueOperators<float>;
template struct ValueOperators<long>;
template struct ValueOperators<short>;

} // namespace qv
