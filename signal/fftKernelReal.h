#ifndef QV_FFT_KERNEL_REAL_H
#define QV_FFT_KERNEL_REAL_H

#include <cstddef>
#include <cstdint>

#include "signal/fftKernelEdges.h"

// The real transform's folding: N real points run as a complex transform of
// the N/2 pairs z[j] = x[2j] + i*x[2j+1], whose spectrum the split step
// separates into the spectrum of the N points (and the join step undoes).
// A part of the kernels (see fftKernelVectors.h).
namespace qvfft {

namespace {

// The real forward transform's half-length transform: gathers the pairs
// z[j] = x[2j] + i*x[2j+1] in bit-reversed order into split arrays, fused with
// the first stages, then runs the others.
template <class T>
QV_FFT_INLINE void pairsForward(const T *x, T *zr, T *zi, size_t m, const uint32_t *rev, const Twiddles<T> &tw)
{
    if (m < 4) {
        for (size_t j = 0; j < m; j++) {
            const size_t k = rev[2 * j];
            zr[j] = x[2 * k];
            zi[j] = x[2 * k + 1];
        }
        ditTransform(zr, zi, m, tw);
        return;
    }
    const size_t edge = edgeWidth(m);
    if (m >= 4 * edge && shufflesPay<T>()) {
        using V = typename Quad<T>::type;
        ditFirstByLanes(m, rev, 2, zr, zi, [x](size_t p, V &re, V &im) QV_FFT_LAMBDA { loadPairs(x + 2 * p, re, im); });
    } else {
        for (size_t g = 0; g < m; g += edge) {
            T r[8], i[8];
            for (size_t q = 0; q < edge; q++) {
                const size_t k = rev[2 * (g + q)];
                r[q] = x[2 * k];
                i[q] = x[2 * k + 1];
            }
            ditFirst(edge, r, i, zr + g, zi + g);
        }
    }
    ditPairedStages(zr, zi, m, edge, tw);
}

// The real inverse transform's half-length transform: an unscaled inverse of
// the m points in natural order (decimation in frequency on the exchanged
// arrays), whose bit-reversed results are scattered, scaled, back into the
// pairs x[2j], x[2j+1]; the last stages are fused with the scatter.
template <class T>
QV_FFT_INLINE void pairsInverse(T *zr, T *zi, T *x, size_t m, const uint32_t *rev, const Twiddles<T> &tw)
{
    const T scale = T(1) / static_cast<T>(m);
    if (m < 4) {
        // At most two points: the transform is its own bit-reversal.
        ditTransform(zi, zr, m, tw);
        for (size_t j = 0; j < m; j++) {
            x[2 * j] = zr[j] * scale;
            x[2 * j + 1] = zi[j] * scale;
        }
        return;
    }
    const size_t edge = edgeWidth(m);
    difPairedStages(zi, zr, m, edge, tw);
    if (m >= 4 * edge && shufflesPay<T>()) {
        using V = typename Quad<T>::type;
        // The arrays stay exchanged: the imaginary parts come out first.
        difLastByLanes(m, rev, 2, zi, zr, [x, scale](size_t p, const V &im, const V &re) QV_FFT_LAMBDA {
            storePairs(x + 2 * p, V(re * scale), V(im * scale));
        });
        return;
    }
    for (size_t g = 0; g < m; g += edge) {
        T r[8], i[8];
        difLast(edge, zi + g, zr + g, i, r);
        for (size_t q = 0; q < edge; q++) {
            const size_t j = rev[2 * (g + q)];
            x[2 * j] = r[q] * scale;
            x[2 * j + 1] = i[q] * scale;
        }
    }
}

// Bin k of the split step (below), on scalars or on four bins at once: from
// Z[k] = p1 + i*p2 and Z[M-k] = p3 + i*p4 to X[k] = xr + i*xi.
template <class U, class T>
QV_FFT_INLINE void splitBin(const U &p1, const U &p2, const U &p3, const U &p4, const U &wr, const U &wi, U &xr,
                            U &xi)
{
    const T half = T(0.5);
    const U h1r = half * (p1 + p3), h1i = half * (p2 - p4);
    const U h2r = half * (p2 + p4), h2i = half * (p3 - p1);
    xr = h1r + wr * h2r - wi * h2i;
    xi = h1i + wr * h2i + wi * h2r;
}

// Its inverse: from X[k] = p1 + i*p2 and X[M-k] = p3 + i*p4 to Z[k].
template <class U, class T>
QV_FFT_INLINE void joinBin(const U &p1, const U &p2, const U &p3, const U &p4, const U &wr, const U &wi, U &zr,
                           U &zi)
{
    const T half = T(0.5);
    const U h1r = half * (p1 + p3), h1i = half * (p2 - p4);
    const U h2r = -half * (p2 + p4), h2i = half * (p1 - p3);
    zr = h1r + wr * h2r + wi * h2i;
    zi = h1i + wr * h2i - wi * h2r;
}

// The split step of the real forward transform: from the half-length
// spectrum Z (split arrays) to the spectrum X of 2m points, four bins at a
// time (Z[M-k] read backwards) and the last few one by one. The sink takes
// X[0] and X[M] (both real), then the other bins:
// sink.edges(X0, XM), sink.quad(k, re, im) for bins k .. k+3 and
// sink.bin(k, re, im).
template <class T, class Sink>
QV_FFT_INLINE void splitSpectra(const T *__restrict zr, const T *__restrict zi, size_t m, const T *__restrict wr,
                                const T *__restrict wi, Sink sink)
{
    using V = typename Quad<T>::type;
    sink.edges(zr[0] + zi[0], zr[0] - zi[0]);
    size_t k = 1;
    for (; k + 4 <= m && shufflesPay<T>(); k += 4) {
        V p1, p2, p3, p4, w1, w2, xr, xi;
        loadQuad(zr + k, p1);
        loadQuad(zi + k, p2);
        loadReversed(zr + m - k - 3, p3);
        loadReversed(zi + m - k - 3, p4);
        loadQuad(wr + k, w1);
        loadQuad(wi + k, w2);
        splitBin<V, T>(p1, p2, p3, p4, w1, w2, xr, xi);
        sink.quad(k, xr, xi);
    }
    for (; k < m; k++) {
        T xr, xi;
        splitBin<T, T>(zr[k], zi[k], zr[m - k], zi[m - k], wr[k], wi[k], xr, xi);
        sink.bin(k, xr, xi);
    }
}

// Sinks of the split step: the packed layout [X0, XM, Re X1, Im X1, ...];
// and the power spectrum |X[k]|^2 of all 2m bins, the upper half mirrored.
template <class T>
struct PackedSink {
    T *x;
    QV_FFT_INLINE void edges(T first, T middle) const
    {
        x[0] = first;
        x[1] = middle;
    }
    template <class V>
    QV_FFT_INLINE void quad(size_t k, const V &re, const V &im) const
    {
        storePairs(x + 2 * k, re, im);
    }
    QV_FFT_INLINE void bin(size_t k, T re, T im) const
    {
        x[2 * k] = re;
        x[2 * k + 1] = im;
    }
};

template <class T>
struct PowerSink {
    T *x;
    size_t n;
    QV_FFT_INLINE void edges(T first, T middle) const
    {
        x[0] = first * first;
        x[n / 2] = middle * middle;
    }
    template <class V>
    QV_FFT_INLINE void quad(size_t k, const V &re, const V &im) const
    {
        const V power = re * re + im * im;
        storeQuad(x + k, power);
        storeQuad(x + n - k - 3, V(__builtin_shufflevector(power, power, 3, 2, 1, 0)));
    }
    QV_FFT_INLINE void bin(size_t k, T re, T im) const { x[k] = x[n - k] = re * re + im * im; }
};

// Its inverse: from the packed spectrum x to the half-length spectrum Z.
template <class T>
QV_FFT_INLINE void joinSpectra(const T *__restrict x, T *__restrict zr, T *__restrict zi, size_t m,
                               const T *__restrict wr, const T *__restrict wi)
{
    using V = typename Quad<T>::type;
    const T half = T(0.5);
    zr[0] = half * (x[0] + x[1]);
    zi[0] = half * (x[0] - x[1]);
    size_t k = 1;
    for (; k + 4 <= m && shufflesPay<T>(); k += 4) {
        V p1, p2, p3, p4, w1, w2, outR, outI;
        loadPairs(x + 2 * k, p1, p2);
        loadPairs(x + 2 * (m - k - 3), p3, p4);
        p3 = __builtin_shufflevector(p3, p3, 3, 2, 1, 0);
        p4 = __builtin_shufflevector(p4, p4, 3, 2, 1, 0);
        loadQuad(wr + k, w1);
        loadQuad(wi + k, w2);
        joinBin<V, T>(p1, p2, p3, p4, w1, w2, outR, outI);
        storeQuad(zr + k, outR);
        storeQuad(zi + k, outI);
    }
    for (; k < m; k++) {
        joinBin<T, T>(x[2 * k], x[2 * k + 1], x[2 * (m - k)], x[2 * (m - k) + 1], wr[k], wi[k], zr[k], zi[k]);
    }
}

} // namespace

} // namespace qvfft

#endif
