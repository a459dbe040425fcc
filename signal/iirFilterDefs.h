#ifndef QV_IIR_FILTER_DEFS_H
#define QV_IIR_FILTER_DEFS_H

// The difference equation of the IIR filters, run over whole signals.

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

#include "vector/vtypes.h"

namespace qvfilter {

// A complex value with plain arithmetic (no special cases for infinities,
// which keeps the sample loop short).
struct Complex {
    double re = 0, im = 0;
};

inline Complex operator+(Complex x, Complex y) { return {x.re + y.re, x.im + y.im}; }
inline Complex operator-(Complex x, Complex y) { return {x.re - y.re, x.im - y.im}; }
inline Complex operator*(Complex x, Complex y) { return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }
inline Complex operator/(Complex x, Complex y)
{
    const double d = y.re * y.re + y.im * y.im;
    return {(x.re * y.re + x.im * y.im) / d, (x.im * y.re - x.re * y.im) / d};
}

// Element i of a vector as a sample of type T (real part only for double;
// a missing imaginary part is 0).
template <class T>
T elementOf(const _qvDVector *v, long i)
{
    if constexpr (std::is_same_v<T, double>) {
        return v->data[i];
    } else {
        return Complex{v->data[i], v->imag != nullptr ? v->imag[i] : 0};
    }
}

template <class T>
void storeElement(qvDVector v, long i, T value)
{
    if constexpr (std::is_same_v<T, double>) {
        v->data[i] = value;
    } else {
        v->data[i] = value.re;
        v->imag[i] = value.im;
    }
}

// Transposed direct form II with b and a padded to one length, so that each
// sample runs one loop without tests. The state has a trailing 0 that the
// loop reads for its last element.
template <class T>
class DifferenceEquation {
public:
    DifferenceEquation(const _qvDVector *b, const _qvDVector *a)
        : order_(std::max({b->length, a->length, 1L}) - 1), b_(size_t(order_ + 1)), a_(size_t(order_ + 1)),
          z_(size_t(order_ + 1))
    {
        for (long i = 0; i < b->length; i++) b_[i] = elementOf<T>(b, i);
        for (long i = 0; i < a->length; i++) a_[i] = elementOf<T>(a, i);
    }

    // Number of state values.
    long order() const { return order_; }

    void clearState() { std::fill(z_.begin(), z_.end(), T{}); }
    // The state from the first order() values of z.
    void loadState(const _qvDVector *z)
    {
        for (long i = 0; i < order_; i++) z_[i] = elementOf<T>(z, i);
    }
    // Writes the state into z and clears the rest of it.
    void storeState(qvDVector z) const
    {
        for (long i = 0; i < z->length; i++) storeElement<T>(z, i, i < order_ ? z_[i] : T{});
    }
    // The state zi times a sample.
    void scaledState(const std::vector<T> &zi, T scale)
    {
        for (long i = 0; i < order_; i++) z_[i] = zi[i] * scale;
    }

    T step(T x)
    {
        const T y = b_[0] * x + z_[0];
        for (long i = 0; i < order_; i++) z_[i] = z_[i + 1] + b_[i + 1] * x - a_[i + 1] * y;
        return y;
    }

    // Runs count samples: sample i is read as in(i) and its output written
    // by out(i, y). Orders up to maxFixedOrder run with the state in local
    // variables of a size known when compiling: the loop then unrolls and
    // the state stays in registers instead of going through memory on the
    // sample-to-sample dependency chain.
    template <class In, class Out>
    void run(long count, In in, Out out)
    {
        dispatch<0>(count, in, out);
    }

private:
    static constexpr long maxFixedOrder = 16;

    template <long N, class In, class Out>
    void dispatch(long count, In &in, Out &out)
    {
        if constexpr (N > maxFixedOrder) {
            for (long i = 0; i < count; i++) out(i, step(in(i)));
        } else {
            if (order_ == N) return runFixed<N>(count, in, out);
            dispatch<N + 1>(count, in, out);
        }
    }

    template <long N, class In, class Out>
    void runFixed(long count, In &in, Out &out)
    {
        std::array<T, N + 1> b, a, z;
        std::copy_n(b_.begin(), N + 1, b.begin());
        std::copy_n(a_.begin(), N + 1, a.begin());
        std::copy_n(z_.begin(), N + 1, z.begin());
        for (long i = 0; i < count; i++) {
            const T x = in(i);
            const T y = b[0] * x + z[0];
            for (long k = 0; k < N; k++) z[k] = z[k + 1] + b[k + 1] * x - a[k + 1] * y;
            out(i, y);
        }
        std::copy_n(z.begin(), N + 1, z_.begin());
    }

    long order_;
    std::vector<T> b_, a_, z_;
};

} // namespace qvfilter

#endif
