/*
 * Combines each element of a vector in place with one complex scalar. cplxoper turns the operator
 * string into an Arith value and a reverse flag through the dispatcher and ends in apply, which
 * can also be called directly. apply makes x complex, offers the work to the plug-in, and
 * otherwise runs the matching ComplexKernel method on the host arrays.
 */
#include "vector/vcplxoper.h"

#include "vector/vfill.h"
#include "vector/vopplugin.h"
#include "vector/vopspan.h"

namespace qv {

namespace {

using namespace element;

template <class T>
constexpr const char *cplxoperName()
{
    return TypedName<T, "?vcplxoper">::text;
}

// Borrows x's arrays for one host operation, so it must not outlive the HostWrite guard in apply.
template <class T>
struct ComplexKernel {
    using R = Real<T>;

    T *xr;
    T *xi;
    long n;

    void plus(T a, T b) const
    {
        updateParts(xr, xi, n, [a](T v) { return add(v, a); }, [b](T v) { return add(v, b); });
    }

    void minus(T a, T b, int reverse) const
    {
        if (reverse == 0) {
            updateParts(xr, xi, n, [a](T v) { return sub(v, a); }, [b](T v) { return sub(v, b); });
        } else {
            updateParts(xr, xi, n, [a](T v) { return sub(a, v); }, [b](T v) { return sub(b, v); });
        }
    }

    void times(R a, R b) const
    {
        for (long k = 0; k < n; k++) {
            // Both old parts are saved, since the second result needs re after xr[k] has been
            // replaced.
            const R re = xr[k], im = xi[k];
            xr[k] = fromReal<T>(re * a - im * b);
            xi[k] = fromReal<T>(im * a + re * b);
        }
    }

    void divide(R a, R b, int reverse) const
    {
        const char *name = cplxoperName<T>();
        // Division multiplies by the conjugate of the divisor and divides by its squared modulus:
        // (3 + 4i) / (1 + 2i) gives (3 + 8) / 5 = 2.2 and (4 - 6) / 5 = -0.4.
        const R scalarModulus = a * a + b * b;
        for (long k = 0; k < n; k++) {
            const R re = xr[k], im = xi[k];
            if (reverse == 0) {
                if (a == 0 && b == 0) {
                    warnDivideByZero(name);
                    xr[k] = byZero<T>(re);
                    xi[k] = byZero<T>(im);
                } else {
                    xr[k] = fromReal<T>((re * a + im * b) / scalarModulus);
                    xi[k] = fromReal<T>((im * a - re * b) / scalarModulus);
                }
            } else if (re == 0 && im == 0) {
                warnDivideByZero(name);
                xr[k] = byZero<T>(a);
                xi[k] = byZero<T>(b);
            } else {
                const R d = real<T>(squaredModulus(xr[k], xi[k]));
                xr[k] = fromReal<T>((re * a + im * b) / d);
                xi[k] = fromReal<T>((re * b - im * a) / d);
            }
        }
    }

    void power(R a, R b, int reverse) const
    {
        // Handled ahead of the loop because a zero base has no finite logarithm.
        if (reverse != 0 && a == 0 && b == 0) {
            std::fill(xr, xr + n, T(0));
            std::fill(xi, xi + n, T(0));
            return;
        }
        // The scalar's logarithm, when it is the base.
        R lr = a, li = b;
        if (reverse != 0) complexLog(lr, li);
        for (long k = 0; k < n; k++) {
            R re = xr[k], im = xi[k];
            if (reverse == 0 && re == 0 && im == 0) continue;  // 0 ^ anything is 0
            if (im == 0 && b == 0) {
                xr[k] = fromReal<T>(reverse != 0 ? element::power(a, re) : element::power(re, a));
                continue;
            }
            // A power is exp(exponent · log(base)). expOfProduct takes the logarithm first and
            // turns the exponent pair into the result, so i ^ 2 goes from log i = iπ/2 to exp(iπ)
            // = -1.
            if (reverse == 0) {
                complexLog(re, im);
                R er = a, ei = b;
                expOfProduct(re, im, er, ei);
                re = er;
                im = ei;
            } else {
                expOfProduct(lr, li, re, im);
            }
            xr[k] = fromReal<T>(re);
            xi[k] = fromReal<T>(im);
        }
    }
};

} // namespace

template <class T>
void ComplexScalarOperators<T>::cplxoper(Vector *x, const char *op, Real a, Real b)
{
    dispatchUnlessEmpty(x->length, op, cplxoperName<T>(),
                        [x, a, b](Arith arith, int reverse) { apply(x, arith, a, b, reverse); });
}

template <class T>
void ComplexScalarOperators<T>::apply(Vector *x, Arith arith, Real a, Real b, int reverse)
{
    if (x->imag == nullptr) VectorFill<T>::zeroImag(x);
    if (offerArith(x, VectorOp::gap33, arith, reverse, double(a), double(b))) return;
    HostWrite<T> host(x);
    const ComplexKernel<T> kernel{x->data, x->imag, x->length};
    switch (arith) {
    // The scalar is rounded here for plus and minus alone. The others get it unrounded: 0.4 times
    // an integer element 5 gives 2, where rounding first would give 0.
    case Arith::plus: kernel.plus(element::fromReal<T>(a), element::fromReal<T>(b)); break;
    case Arith::minus: kernel.minus(element::fromReal<T>(a), element::fromReal<T>(b), reverse); break;
    case Arith::times: kernel.times(a, b); break;
    case Arith::divide: kernel.divide(a, b, reverse); break;
    case Arith::power: kernel.power(a, b, reverse); break;
    }
}

template struct ComplexScalarOperators<double>;
template struct ComplexScalarOperators<float>;
template struct ComplexScalarOperators<long>;
template struct ComplexScalarOperators<short>;

} // namespace qv
