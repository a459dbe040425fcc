#ifndef QV_FFT_KERNEL_ENTRIES_H
#define QV_FFT_KERNEL_ENTRIES_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "signal/fftKernelEdges.h"
#include "signal/fftKernelMemory.h"
#include "signal/fftKernelPasses.h"
#include "signal/fftKernelReal.h"
#include "signal/fftKernelVectors.h"

// The bodies of the transforms' entry points. Each entry point (a transform
// in one precision) is built in a unit of its own,
// fftKernel<Transform><Precision>.cpp, for the baseline processor and for
// x86-64-v3, with the one that suits the processor chosen when the program
// loads (base/qvClones.h); its body and every pass it runs are inlined into
// each build. So built, each entry point takes long to compile, and the
// units compile side by side. Their work area is per thread
// (fftKernelScratch.cpp).
namespace qvfft {

namespace {

// Split real and imaginary work arrays of m points each in the calling
// thread's work area (zr null when it cannot be had). The imaginary one
// starts a little past the end of the real one: a power of two apart, the
// runs that a pass reads from both at once would fall into the same sets of
// the first-level cache and, for long transforms, evict each other.
template <class T>
void splitScratch(size_t m, T *&zr, T *&zi)
{
    constexpr size_t pad = 256 / sizeof(T);
    zr = scratch<T>(2 * m + pad);
    zi = zr != nullptr ? zr + m + pad : nullptr;
}

// The complex transform gathers the points in bit-reversed order into the
// scratch area, fused with the first stages, runs the others there but the
// last, which writes back to the caller's arrays (scaled by 1/n for the
// inverse, which runs on the exchanged arrays): no pass of scattered swaps,
// no copy and no separate scaling pass.
template <class T>
QV_FFT_INLINE void complexTransform(const Tables &tables, T *re, T *im, bool inverse)
{
    const size_t n = tables.length;
    const uint32_t *rev = tables.bitReverse;
    const Twiddles<T> tw = twiddles<T>(tables);
    const T scale = T(1) / static_cast<T>(n);
    if (inverse) std::swap(re, im);
    // Four points or fewer (or no scratch to be had): reordered in place.
    T *zr = nullptr, *zi = nullptr;
    if (n >= 8) splitScratch(n, zr, zi);
    if (zr == nullptr) {
        for (size_t i = 0; i < n; i++) {
            const size_t j = rev[i];
            if (i < j) {
                std::swap(re[i], re[j]);
                std::swap(im[i], im[j]);
            }
        }
        ditTransform(re, im, n, tw);
        if (!inverse) return;
        for (size_t i = 0; i < n; i++) {
            re[i] *= scale;
            im[i] *= scale;
        }
        return;
    }
    const size_t edge = edgeWidth(n);
    if (n >= 4 * edge && shufflesPay<T>()) {
        using V = typename Quad<T>::type;
        ditFirstByLanes(n, rev, 1, zr, zi, [re, im](size_t p, V &r, V &i) QV_FFT_LAMBDA {
            loadQuad(re + p, r);
            loadQuad(im + p, i);
        });
    } else {
        for (size_t g = 0; g < n; g += edge) {
            T r[8], i[8];
            for (size_t q = 0; q < edge; q++) {
                const size_t k = rev[g + q];
                r[q] = re[k];
                i[q] = im[k];
            }
            ditFirst(edge, r, i, zr + g, zi + g);
        }
    }
    if (n == edge) {
        // The first pass was the whole transform.
        for (size_t i = 0; i < n; i++) {
            re[i] = inverse ? zr[i] * scale : zr[i];
            im[i] = inverse ? zi[i] * scale : zi[i];
        }
        return;
    }
    size_t h = ditStagesInBlocks(zr, zi, n, edge, tw);
    for (; 4 * h < n; h *= 4) ditStagePair(zr, zi, zr, zi, n, h, tw, keepResults);
    if (!inverse) {
        ditStagePair(zr, zi, re, im, n, h, tw, keepResults);
        return;
    }
    ditStagePair(zr, zi, re, im, n, h, tw, [scale](auto &a, auto &b, auto &c, auto &d) QV_FFT_LAMBDA {
        for (auto *z : {&a, &b, &c, &d}) {
            z->re *= scale;
            z->im *= scale;
        }
    });
}

// The real transform of N = 2M points runs a complex transform of the M
// points z[j] = x[2j] + i*x[2j+1] in split form in the scratch area, and
// separates the spectra of the even and odd samples, for k = 1 .. M-1:
// X[k] = (Z[k] + conj Z[M-k])/2 - i*W^k*(Z[k] - conj Z[M-k])/2, W = e^(-2*pi*i/N),
// with X[0] and X[M] from Z[0]. The inverse undoes that split (with the
// conjugate twiddles) and runs the inverse complex transform. Both split
// loops run over every k so that they vectorise.
template <class T>
QV_FFT_INLINE bool realTransform(const Tables &tables, T *x, bool inverse)
{
    const size_t n = tables.length;
    const size_t m = n / 2;
    T *zr, *zi;
    splitScratch(m, zr, zi);
    if (zr == nullptr) return false;
    const uint32_t *rev = tables.bitReverse; // rev[2j] reverses the m-1 bits of j
    const Twiddles<T> tw = twiddles<T>(tables);
    const T *wr = tw.re + m; // e^(-2*pi*i*k/N), k < M
    const T *wi = tw.im + m;

    if (!inverse) {
        pairsForward(x, zr, zi, m, rev, tw);
        splitSpectra(zr, zi, m, wr, wi, PackedSink<T>{x});
        return true;
    }

    joinSpectra(x, zr, zi, m, wr, wi);
    pairsInverse(zr, zi, x, m, rev, tw);
    return true;
}

// The forward real transform with the power spectrum taken in its split
// step: one pass less than the transform followed by the power of its
// packed output.
template <class T>
QV_FFT_INLINE bool realPowerTransform(const Tables &tables, T *x)
{
    const size_t n = tables.length;
    const size_t m = n / 2;
    T *zr, *zi;
    splitScratch(m, zr, zi);
    if (zr == nullptr) return false;
    const Twiddles<T> tw = twiddles<T>(tables);
    pairsForward(x, zr, zi, m, tables.bitReverse, tw);
    splitSpectra(zr, zi, m, tw.re + m, tw.im + m, PowerSink<T>{x, n});
    return true;
}

} // namespace

} // namespace qvfft

#endif
