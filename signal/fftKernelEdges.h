#ifndef QV_FFT_KERNEL_EDGES_H
#define QV_FFT_KERNEL_EDGES_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "signal/fftKernelPasses.h"

// The short stages at the edge of the complex transform: the first
// decimation-in-time stages of each group of 4 or 8 points and the last
// decimation-in-frequency ones, four groups at a time through 4x4 transposes
// where the input is read in bit-reversed order; and the whole transform in
// place. A part of the kernels (see fftKernelVectors.h).
namespace qvfft {

namespace {

// z*e^(-i*pi*j/4) for j = 0 .. 3, the factors of the half span 4.
template <class T>
QV_FFT_INLINE Cplx<T> eighthTwiddle(size_t j, const T &re, const T &im)
{
    using E = typename ElementOf<T>::type;
    const E c = E(0.70710678118654752440);
    switch (j) {
    case 0:
        return {re, im};
    case 1:
        return {c * (re + im), c * (im - re)};
    case 2:
        return {im, -re};
    default:
        return {c * (im - re), -c * (re + im)};
    }
}

// The two decimation-in-time stages of four points in bit-reversed order
// (twiddles 1 and -i, no multiplications); results to re[0..3], im[0..3].
template <class T>
QV_FFT_INLINE void ditFirstFour(const T *r, const T *i, T *re, T *im)
{
    const T a0r = r[0] + r[1], a0i = i[0] + i[1];
    const T a1r = r[0] - r[1], a1i = i[0] - i[1];
    const T b0r = r[2] + r[3], b0i = i[2] + i[3];
    const T b1r = r[2] - r[3], b1i = i[2] - i[3];
    re[0] = a0r + b0r;
    im[0] = a0i + b0i;
    re[2] = a0r - b0r;
    im[2] = a0i - b0i;
    re[1] = a1r + b1i;
    im[1] = a1i - b1r;
    re[3] = a1r - b1i;
    im[3] = a1i + b1r;
}

// The first 'edge' (4 or 8) decimation-in-time stages of one group in
// bit-reversed order: r, i in, re, im out.
template <class T>
QV_FFT_INLINE void ditFirst(size_t edge, const T *r, const T *i, T *re, T *im)
{
    if (edge == 4) {
        ditFirstFour(r, i, re, im);
        return;
    }
    T lr[4], li[4], hr[4], hi[4];
    ditFirstFour(r, i, lr, li);
    ditFirstFour(r + 4, i + 4, hr, hi);
    QV_FFT_UNROLL
    for (size_t j = 0; j < 4; j++) {
        const Cplx<T> t = eighthTwiddle(j, hr[j], hi[j]);
        re[j] = lr[j] + t.re;
        im[j] = li[j] + t.im;
        re[j + 4] = lr[j] - t.re;
        im[j + 4] = li[j] - t.im;
    }
}

// The two last decimation-in-frequency stages of four points; the results, in
// bit-reversed order, go to r[0..3], i[0..3].
template <class T>
QV_FFT_INLINE void difLastFour(const T *re, const T *im, T *r, T *i)
{
    const T a0r = re[0] + re[2], a0i = im[0] + im[2];
    const T a2r = re[0] - re[2], a2i = im[0] - im[2];
    const T a1r = re[1] + re[3], a1i = im[1] + im[3];
    const T a3r = im[1] - im[3], a3i = re[3] - re[1]; // (z1 - z3)*(-i)
    r[0] = a0r + a1r;
    i[0] = a0i + a1i;
    r[1] = a0r - a1r;
    i[1] = a0i - a1i;
    r[2] = a2r + a3r;
    i[2] = a2i + a3i;
    r[3] = a2r - a3r;
    i[3] = a2i - a3i;
}

// The last 'edge' (4 or 8) decimation-in-frequency stages of one group.
template <class T>
QV_FFT_INLINE void difLast(size_t edge, const T *re, const T *im, T *r, T *i)
{
    if (edge == 4) {
        difLastFour(re, im, r, i);
        return;
    }
    T ar[4], ai[4], br[4], bi[4];
    QV_FFT_UNROLL
    for (size_t j = 0; j < 4; j++) {
        ar[j] = re[j] + re[j + 4];
        ai[j] = im[j] + im[j + 4];
        const Cplx<T> t = eighthTwiddle(j, re[j] - re[j + 4], im[j] - im[j + 4]);
        br[j] = t.re;
        bi[j] = t.im;
    }
    difLastFour(ar, ai, r, i);
    difLastFour(br, bi, r + 4, i + 4);
}

// The first pass (and the inverse's last pass) four groups at a time. With
// Q = n/edge groups, the group starting at point G*edge reads the points
// b + rev(q), q < edge, of the input, where b = rev(G*edge) < Q and rev
// reverses log2 n bits; for four consecutive b the reads of each q are four
// consecutive points, so the butterflies run on vectors whose lanes are
// groups, and a 4x4 transpose turns lanes back into each group's run of
// points. Lane l of b (b a multiple of 4) is the group starting at
// rev(b) + {0, n/2, n/4, 3n/4}[l]. Needs n >= 4*edge.
template <class V>
QV_FFT_INLINE void transpose4(const V *in, V *out)
{
    const V t0 = __builtin_shufflevector(in[0], in[1], 0, 4, 2, 6);
    const V t1 = __builtin_shufflevector(in[0], in[1], 1, 5, 3, 7);
    const V t2 = __builtin_shufflevector(in[2], in[3], 0, 4, 2, 6);
    const V t3 = __builtin_shufflevector(in[2], in[3], 1, 5, 3, 7);
    out[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    out[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    out[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    out[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// The group starts of the four lanes of b; rev(j) is revAt[j * revStride].
inline void laneGroups(size_t b, size_t n, const uint32_t *revAt, size_t revStride, size_t *groups)
{
    const size_t g0 = revAt[b * revStride];
    groups[0] = g0;
    groups[1] = g0 + n / 2;
    groups[2] = g0 + n / 4;
    groups[3] = g0 + 3 * n / 4;
}

// Runs fn(b) for every row start b (a multiple of 4) of a pass by lanes over
// 'rows' rows. Not in increasing order: the top bits of b, which become the
// low bits of the lanes' group positions, vary fastest, so that the groups
// written (or read) one after the other lie side by side and fill whole cache
// lines while those lines are still in the cache; the input rows read
// meanwhile are few enough to stay there until their neighbours are read.
template <class Fn>
QV_FFT_INLINE void forLaneRows(size_t rows, Fn fn)
{
    const size_t quads = rows / 4;
    const size_t inner = std::min<size_t>(quads, 16);
    const size_t outer = quads / inner;
    for (size_t lo = 0; lo < outer; lo++) {
        for (size_t hi = 0; hi < inner; hi++) fn(4 * (lo + hi * outer));
    }
}

// The first decimation-in-time pass into zr, zi (natural group order) with
// groups of 'edge' points; load(p, re, im) reads the four input points
// p .. p+3. The group width is a constant so that the butterflies' values
// stay in registers.
template <size_t edge, class T, class Load>
QV_FFT_INLINE void ditFirstByLanesOf(size_t n, const uint32_t *revAt, size_t revStride, T *zr, T *zi, Load load)
{
    using V = typename Quad<T>::type;
    forLaneRows(n / edge, [&](size_t b) QV_FFT_LAMBDA {
        V r[edge], i[edge], outR[edge], outI[edge];
        QV_FFT_UNROLL
        for (size_t q = 0; q < edge; q++) load(b + revAt[q * revStride], r[q], i[q]);
        ditFirst(edge, r, i, outR, outI);
        size_t groups[4];
        laneGroups(b, n, revAt, revStride, groups);
        QV_FFT_UNROLL
        for (size_t h = 0; h < edge; h += 4) {
            V tr[4], ti[4];
            transpose4(outR + h, tr);
            transpose4(outI + h, ti);
            QV_FFT_UNROLL
            for (size_t l = 0; l < 4; l++) {
                storeQuad(zr + groups[l] + h, tr[l]);
                storeQuad(zi + groups[l] + h, ti[l]);
            }
        }
    });
}

template <class T, class Load>
QV_FFT_INLINE void ditFirstByLanes(size_t n, const uint32_t *revAt, size_t revStride, T *zr, T *zi, Load load)
{
    if (edgeWidth(n) == 8) {
        ditFirstByLanesOf<8>(n, revAt, revStride, zr, zi, load);
    } else {
        ditFirstByLanesOf<4>(n, revAt, revStride, zr, zi, load);
    }
}

// The last decimation-in-frequency pass out of re, im (natural group order);
// store(p, re, im) writes the four output points p .. p+3.
template <size_t edge, class T, class Store>
QV_FFT_INLINE void difLastByLanesOf(size_t n, const uint32_t *revAt, size_t revStride, const T *re, const T *im,
                                    Store store)
{
    using V = typename Quad<T>::type;
    forLaneRows(n / edge, [&](size_t b) QV_FFT_LAMBDA {
        size_t groups[4];
        laneGroups(b, n, revAt, revStride, groups);
        V r[edge], i[edge], outR[edge], outI[edge];
        QV_FFT_UNROLL
        for (size_t h = 0; h < edge; h += 4) {
            V tr[4], ti[4];
            QV_FFT_UNROLL
            for (size_t l = 0; l < 4; l++) {
                loadQuad(re + groups[l] + h, tr[l]);
                loadQuad(im + groups[l] + h, ti[l]);
            }
            transpose4(tr, r + h);
            transpose4(ti, i + h);
        }
        difLast(edge, r, i, outR, outI);
        QV_FFT_UNROLL
        for (size_t q = 0; q < edge; q++) store(b + revAt[q * revStride], outR[q], outI[q]);
    });
}

template <class T, class Store>
QV_FFT_INLINE void difLastByLanes(size_t n, const uint32_t *revAt, size_t revStride, const T *re, const T *im,
                                  Store store)
{
    if (edgeWidth(n) == 8) {
        difLastByLanesOf<8>(n, revAt, revStride, re, im, store);
    } else {
        difLastByLanesOf<4>(n, revAt, revStride, re, im, store);
    }
}

// Forward transform of n points, in place, input in bit-reversed order and
// output in natural order. With the real and imaginary arrays exchanged it
// computes the unscaled inverse transform.
template <class T>
QV_FFT_INLINE void ditTransform(T *re, T *im, size_t n, const Twiddles<T> &tw)
{
    if (n < 2) return;
    if (n == 2) {
        const T ar = re[0], ai = im[0];
        re[0] = ar + re[1];
        im[0] = ai + im[1];
        re[1] = ar - re[1];
        im[1] = ai - im[1];
        return;
    }
    const size_t edge = edgeWidth(n);
    for (size_t g = 0; g < n; g += edge) {
        T r[8], i[8];
        std::copy_n(re + g, edge, r);
        std::copy_n(im + g, edge, i);
        ditFirst(edge, r, i, re + g, im + g);
    }
    ditPairedStages(re, im, n, edge, tw);
}

} // namespace

} // namespace qvfft

#endif
