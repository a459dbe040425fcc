#ifndef QV_FFT_KERNEL_PASSES_H
#define QV_FFT_KERNEL_PASSES_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "signal/fftKernelVectors.h"

// The paired passes of the complex transform: two radix-2 stages at a time
// as one radix-4 butterfly, decimation in time and in frequency, on the
// widest vectors the groups fill, and the short stages of long transforms
// block by block. A part of the kernels (see fftKernelVectors.h).
namespace qvfft {

namespace {

// The points j, q+j, 2q+j, 3q+j of a group of 4q, four of each at a time.
template <class V, class T>
QV_FFT_INLINE void loadRadix4(const T *re, const T *im, size_t q, size_t j, Cplx<V> &a, Cplx<V> &b, Cplx<V> &c,
                              Cplx<V> &d)
{
    loadComplex(re, im, j, a);
    loadComplex(re, im, q + j, b);
    loadComplex(re, im, 2 * q + j, c);
    loadComplex(re, im, 3 * q + j, d);
}

template <class V, class T>
QV_FFT_INLINE void storeRadix4(T *re, T *im, size_t q, size_t j, const Cplx<V> &a, const Cplx<V> &b,
                               const Cplx<V> &c, const Cplx<V> &d)
{
    storeComplex(re, im, j, a);
    storeComplex(re, im, q + j, b);
    storeComplex(re, im, 2 * q + j, c);
    storeComplex(re, im, 3 * q + j, d);
}

// Four factors at j of a table.
template <class V, class T>
QV_FFT_INLINE Cplx<V> loadFactor(const T *wr, const T *wi, size_t j)
{
    Cplx<V> w;
    loadComplex(wr, wi, j, w);
    return w;
}

// The widest vector the butterfly passes use: eight floats (one AVX register
// in the x86-64-v3 build, two SSE registers in the baseline one) or four
// doubles. They only add and multiply lane by lane, which either build does
// without shuffles.
template <class T>
struct Wide {
    using type = typename Quad<T>::type;
};
template <>
struct Wide<float> {
    typedef float type __attribute__((vector_size(32)));
};

// Runs butterfly(a, b, c, d, w) over the points j, q+j, 2q+j, 3q+j of a
// group of 4q (q a multiple of 4) on vectors of V, from re, im to outRe,
// outIm (the same arrays for a pass in place); w[0], w[1], w[2] are the
// factors w, w^2, w^3 at j, with w = e^(-i*pi*j/(2q)): the span 2q's
// factors (w1r, w1i), the span q's (w2r, w2i) and their cubes (w3r, w3i).
template <class V, class T, class Butterfly>
QV_FFT_INLINE void radix4GroupsOf(const T *re, const T *im, T *outRe, T *outIm, const T *__restrict w1r,
                                  const T *__restrict w1i, const T *__restrict w2r, const T *__restrict w2i,
                                  const T *__restrict w3r, const T *__restrict w3i, size_t q, Butterfly butterfly)
{
    constexpr size_t lanes = sizeof(V) / sizeof(T);
    for (size_t j = 0; j < q; j += lanes) {
        Cplx<V> a, b, c, d;
        loadRadix4(re, im, q, j, a, b, c, d);
        const Cplx<V> w[3] = {loadFactor<V>(w1r, w1i, j), loadFactor<V>(w2r, w2i, j), loadFactor<V>(w3r, w3i, j)};
        butterfly(a, b, c, d, w);
        storeRadix4(outRe, outIm, q, j, a, b, c, d);
    }
}

// The same on the widest vectors that q fills.
template <class T, class Butterfly>
QV_FFT_INLINE void radix4Groups(const T *re, const T *im, T *outRe, T *outIm, const T *w1r, const T *w1i,
                                const T *w2r, const T *w2i, const T *w3r, const T *w3i, size_t q,
                                Butterfly butterfly)
{
    using W = typename Wide<T>::type;
    if (q % (sizeof(W) / sizeof(T)) == 0) {
        radix4GroupsOf<W>(re, im, outRe, outIm, w1r, w1i, w2r, w2i, w3r, w3i, q, butterfly);
    } else {
        radix4GroupsOf<typename Quad<T>::type>(re, im, outRe, outIm, w1r, w1i, w2r, w2i, w3r, w3i, q, butterfly);
    }
}

// Two decimation-in-time stages, half spans q and 2q, as one radix-4
// butterfly: a' = (a + w^2 b) + (w c + w^3 d), c' = (a + w^2 b) - (w c + w^3 d),
// b' = (a - w^2 b) - i(w c - w^3 d), d' = (a - w^2 b) + i(w c - w^3 d):
// three complex products where two radix-2 stages take four. Where
// multiply-add fuses ('fused'), the products of w^2 b are summed straight
// into a + w^2 b and a - w^2 b, each as its own chain, so that they cost no
// separate additions: the adders, not the multipliers, are what limit this
// butterfly there. Without fusion that would cost two additions more.
template <bool fused, class V>
QV_FFT_INLINE void ditRadix4(Cplx<V> &a, Cplx<V> &b, Cplx<V> &c, Cplx<V> &d, const Cplx<V> *w)
{
    Cplx<V> t0, t1, t2, t3;
    if constexpr (fused) {
        const V wr = w[1].re, wi = w[1].im;
        t0 = {(a.re + b.re * wr) - b.im * wi, (a.im + b.im * wr) + b.re * wi};
        t1 = {(a.re - b.re * wr) + b.im * wi, (a.im - b.im * wr) - b.re * wi};
    } else {
        sumDifference(a, mul(b.re, b.im, w[1].re, w[1].im), t0, t1);
    }
    sumDifference(mul(c.re, c.im, w[0].re, w[0].im), mul(d.re, d.im, w[2].re, w[2].im), t2, t3);
    sumDifference(t0, t2, a, c);
    b = {t1.re + t3.im, t1.im - t3.re};
    d = {t1.re - t3.im, t1.im + t3.re};
}

// Two decimation-in-frequency stages, half spans 2q and q, as one radix-4
// butterfly, the transpose of the one above: a' = (a + c) + (b + d),
// b' = w^2((a + c) - (b + d)), c' = w((a - c) - i(b - d)), d' = w^3((a - c) + i(b - d)).
template <class V>
QV_FFT_INLINE void difRadix4(Cplx<V> &a, Cplx<V> &b, Cplx<V> &c, Cplx<V> &d, const Cplx<V> *w)
{
    Cplx<V> t0, t1, t2, t3;
    sumDifference(a, c, t0, t1);
    sumDifference(b, d, t2, t3);
    a = {t0.re + t2.re, t0.im + t2.im};
    b = mul(V(t0.re - t2.re), V(t0.im - t2.im), w[1].re, w[1].im);
    c = mul(V(t1.re + t3.im), V(t1.im - t3.re), w[0].re, w[0].im);
    d = mul(V(t1.re - t3.im), V(t1.im + t3.re), w[2].re, w[2].im);
}

// Runs fn(g, q) for every group start g of a pass whose groups span 'span'
// points, handing the short lengths over as constants so that their loops
// unroll completely.
template <class Fn>
QV_FFT_INLINE void forGroups(size_t n, size_t span, size_t q, Fn fn)
{
    if (q == 4) {
        for (size_t g = 0; g < n; g += span) fn(g, std::integral_constant<size_t, 4>{});
    } else if (q == 8) {
        for (size_t g = 0; g < n; g += span) fn(g, std::integral_constant<size_t, 8>{});
    } else {
        for (size_t g = 0; g < n; g += span) fn(g, q);
    }
}

// The pass structure of a transform of n >= 4 points: the first pass (the
// last one for decimation in frequency) runs the stages of the short spans
// within groups of 'edge' points, 8 when log2 n is odd and 4 when it is even,
// so that the remaining stages pair up.
inline size_t edgeWidth(size_t n)
{
    return (std::countr_zero(n) & 1) != 0 ? 8 : 4;
}

// One pass of two decimation-in-time stages, half spans h and 2h, from re, im
// to outRe, outIm; finish(a, b, c, d) sees each butterfly's results before
// they are stored.
template <bool fused, class T, class Finish>
QV_FFT_INLINE void ditStagePairOf(const T *re, const T *im, T *outRe, T *outIm, size_t n, size_t h,
                                  const Twiddles<T> &tw, Finish finish)
{
    forGroups(n, 4 * h, h, [&](size_t g, auto q) QV_FFT_LAMBDA {
        radix4Groups(re + g, im + g, outRe + g, outIm + g, tw.re + 2 * h, tw.im + 2 * h, tw.re + h, tw.im + h,
                     tw.cubeRe + h, tw.cubeIm + h, size_t{q},
                     [&](auto &a, auto &b, auto &c, auto &d, const auto *w) QV_FFT_LAMBDA {
                         ditRadix4<fused>(a, b, c, d, w);
                         finish(a, b, c, d);
                     });
    });
}

template <class T, class Finish>
QV_FFT_INLINE void ditStagePair(const T *re, const T *im, T *outRe, T *outIm, size_t n, size_t h,
                                const Twiddles<T> &tw, Finish finish)
{
    if (fusesMultiplyAdd()) {
        ditStagePairOf<true>(re, im, outRe, outIm, n, h, tw, finish);
    } else {
        ditStagePairOf<false>(re, im, outRe, outIm, n, h, tw, finish);
    }
}

// A finish that leaves the results as they are.
inline constexpr auto keepResults = [](auto &, auto &, auto &, auto &) QV_FFT_LAMBDA {};

// The longest run of points whose two split arrays take 16 KiB, half the
// smallest first-level data cache of the processors in use.
template <class T>
constexpr size_t blockPoints = 8192 / sizeof(T);

// The decimation-in-time stages from half span 'edge' up whose groups fit in
// a block: for a transform longer than a block, they run block by block, in
// place, so that each block stays in the first-level cache through all of
// them rather than every stage streaming the whole transform through it.
// Answers the half span of the first stage still to run ('edge' when none
// ran).
template <class T>
QV_FFT_INLINE size_t ditStagesInBlocks(T *re, T *im, size_t n, size_t edge, const Twiddles<T> &tw)
{
    constexpr size_t block = blockPoints<T>;
    if (n <= block) return edge;
    size_t next = edge;
    while (4 * next <= block) next *= 4;
    for (size_t g = 0; g < n; g += block) {
        for (size_t h = edge; h < next; h *= 4) ditStagePair(re + g, im + g, re + g, im + g, block, h, tw, keepResults);
    }
    return next;
}

// The decimation-in-time stages from half span 'edge' up to n/2, two at a
// time, in place.
template <class T>
QV_FFT_INLINE void ditPairedStages(T *re, T *im, size_t n, size_t edge, const Twiddles<T> &tw)
{
    for (size_t h = ditStagesInBlocks(re, im, n, edge, tw); h < n; h *= 4) {
        ditStagePair(re, im, re, im, n, h, tw, keepResults);
    }
}

// The decimation-in-frequency stages from half span n/2 down to 'edge', two at
// a time.
template <class T>
QV_FFT_INLINE void difPairedStages(T *re, T *im, size_t n, size_t edge, const Twiddles<T> &tw)
{
    for (size_t h = n / 2; h / 2 >= edge; h /= 4) {
        const size_t q = h / 2;
        forGroups(n, 2 * h, q, [&](size_t g, auto qc) QV_FFT_LAMBDA {
            radix4Groups(re + g, im + g, re + g, im + g, tw.re + h, tw.im + h, tw.re + q, tw.im + q, tw.cubeRe + q,
                         tw.cubeIm + q, size_t{qc},
                         [](auto &a, auto &b, auto &c, auto &d, const auto *w) QV_FFT_LAMBDA { difRadix4(a, b, c, d, w); });
        });
    }
}

} // namespace

} // namespace qvfft

#endif
