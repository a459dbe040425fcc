#ifndef QV_VOPSPAN_H
#define QV_VOPSPAN_H

#include <algorithm>

#include "vector/vopelement.h"
#include "vector/vtypes.h"

// The host loops of the operators: plain loops over contiguous arrays held in
// local pointers (never re-read through a record, whose fields a store could
// otherwise alias), which the compiler can vectorise.

namespace qv {

// A target x and an operand y of one call.
template <class T>
struct PairSpan {
    long n;         // x's length
    long partners;  // elements of x with a partner in y
    T *xr;
    T *xi;
    const T *yr;
    const T *yi;

    PairSpan(qvVectorRecord<T> *x, const qvVectorRecord<T> *y)
        : n(x->length), partners(std::clamp(y->length, 0L, x->length)), xr(x->data), xi(x->imag),
          yr(y->data), yi(y->imag)
    {
    }

    // Elements without a partner become 0, both parts.
    void zeroMissing() const
    {
        std::fill(xr + partners, xr + n, T(0));
        if (xi != nullptr) std::fill(xi + partners, xi + n, T(0));
    }
};

// a[k] := f(a[k], b[k]) for k below n.
template <class T, class F>
void zip(T *a, const T *b, long n, F f)
{
    for (long k = 0; k < n; k++) a[k] = f(a[k], b[k]);
}

// Both parts in one pass: ar[k] := f(ar[k], br[k]) and ai[k] := f(ai[k], bi[k]).
template <class T, class F>
void zipParts(T *ar, T *ai, const T *br, const T *bi, long n, F f)
{
    for (long k = 0; k < n; k++) {
        ar[k] = f(ar[k], br[k]);
        ai[k] = f(ai[k], bi[k]);
    }
}

// a[k] := f(a[k]) for k below n.
template <class T, class F>
void update(T *a, long n, F f)
{
    for (long k = 0; k < n; k++) a[k] = f(a[k]);
}

// Both parts in one pass: re[k] := f(re[k]) and im[k] := g(im[k]).
template <class T, class F, class G>
void updateParts(T *re, T *im, long n, F f, G g)
{
    for (long k = 0; k < n; k++) {
        re[k] = f(re[k]);
        im[k] = g(im[k]);
    }
}

template <class T>
void negate(T *a, long n)
{
    update(a, n, [](T v) { return element::neg(v); });
}

// Whether one of the first n elements is zero (a NaN is not).
template <class T>
bool hasZero(const T *a, long n)
{
    return std::find(a, a + std::max(n, 0L), T(0)) != a + std::max(n, 0L);
}

} // namespace qv

#endif
