#include "signal/fftKernel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <numbers>
#include <type_traits>
#include <utility>

#include "base/qvDebug.h"
#include "base/qvMemory.h"

// The kernels are built for the baseline processor and for one with AVX2 and
// FMA, the better one chosen when the program loads; every helper they call
// is inlined into each build. ThreadSanitizer cannot run the loader's choice
// (it runs before the sanitizer is ready), so its builds keep the baseline;
// so do clang builds (the fuzzers), as clang does not clone templates.
#if defined(__SANITIZE_THREAD__) || defined(__clang__)
#define QV_FFT_CLONES
#else
#define QV_FFT_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
#define QV_FFT_INLINE inline __attribute__((always_inline))

namespace qvfft {

namespace {

constexpr int maxOrder = 30;

template <class T>
T *allocArray(size_t count)
{
    return static_cast<T *>(xqvMallocArray(count, sizeof(T)));
}

// The twiddle table of a precision.
template <class T>
std::pair<const T *, const T *> twiddles(const Tables &tables)
{
    if constexpr (std::is_same_v<T, double>) {
        return {tables.twiddleRe, tables.twiddleIm};
    } else {
        return {tables.twiddleReF, tables.twiddleImF};
    }
}

// Complex multiply-accumulate helpers on split values.
template <class T>
struct Cplx {
    T re, im;
};

template <class T>
QV_FFT_INLINE Cplx<T> mul(T ar, T ai, T wr, T wi)
{
    return {wr * ar - wi * ai, wr * ai + wi * ar};
}

// One decimation-in-time stage over the halves a and b = a + h of a group:
// t = w*b, b = a - t, a = a + t.
template <class T>
QV_FFT_INLINE void ditSpan(T *__restrict ar, T *__restrict ai, T *__restrict br, T *__restrict bi,
                           const T *__restrict wr, const T *__restrict wi, size_t h)
{
    for (size_t j = 0; j < h; j++) {
        const Cplx<T> t = mul(br[j], bi[j], wr[j], wi[j]);
        br[j] = ar[j] - t.re;
        bi[j] = ai[j] - t.im;
        ar[j] = ar[j] + t.re;
        ai[j] = ai[j] + t.im;
    }
}

// Two decimation-in-time stages, half spans q and 2q, over one group of 4q
// points in one pass: the same radix-2 butterflies, with the intermediate
// values kept in registers. w1 are the factors of span q, w2 those of 2q.
template <class T>
QV_FFT_INLINE void ditSpanPair(T *__restrict re, T *__restrict im, const T *__restrict w1r, const T *__restrict w1i,
                               const T *__restrict w2r, const T *__restrict w2i, size_t q)
{
    T *__restrict ar = re, *__restrict ai = im;
    T *__restrict br = re + q, *__restrict bi = im + q;
    T *__restrict cr = re + 2 * q, *__restrict ci = im + 2 * q;
    T *__restrict dr = re + 3 * q, *__restrict di = im + 3 * q;
    for (size_t j = 0; j < q; j++) {
        const Cplx<T> tb = mul(br[j], bi[j], w1r[j], w1i[j]);
        const Cplx<T> td = mul(dr[j], di[j], w1r[j], w1i[j]);
        const T a1r = ar[j] + tb.re, a1i = ai[j] + tb.im;
        const T b1r = ar[j] - tb.re, b1i = ai[j] - tb.im;
        const T c1r = cr[j] + td.re, c1i = ci[j] + td.im;
        const T d1r = cr[j] - td.re, d1i = ci[j] - td.im;
        const Cplx<T> tc = mul(c1r, c1i, w2r[j], w2i[j]);
        const Cplx<T> te = mul(d1r, d1i, w2r[j + q], w2i[j + q]);
        ar[j] = a1r + tc.re;
        ai[j] = a1i + tc.im;
        cr[j] = a1r - tc.re;
        ci[j] = a1i - tc.im;
        br[j] = b1r + te.re;
        bi[j] = b1i + te.im;
        dr[j] = b1r - te.re;
        di[j] = b1i - te.im;
    }
}

// One decimation-in-frequency stage: a = a + b, b = (a - b)*w.
template <class T>
QV_FFT_INLINE void difSpan(T *__restrict ar, T *__restrict ai, T *__restrict br, T *__restrict bi,
                           const T *__restrict wr, const T *__restrict wi, size_t h)
{
    for (size_t j = 0; j < h; j++) {
        const T dr = ar[j] - br[j];
        const T di = ai[j] - bi[j];
        ar[j] = ar[j] + br[j];
        ai[j] = ai[j] + bi[j];
        const Cplx<T> t = mul(dr, di, wr[j], wi[j]);
        br[j] = t.re;
        bi[j] = t.im;
    }
}

// Two decimation-in-frequency stages, half spans 2q and q, over one group of
// 4q points in one pass. w2 are the factors of span 2q, w1 those of q.
template <class T>
QV_FFT_INLINE void difSpanPair(T *__restrict re, T *__restrict im, const T *__restrict w2r, const T *__restrict w2i,
                               const T *__restrict w1r, const T *__restrict w1i, size_t q)
{
    T *__restrict ar = re, *__restrict ai = im;
    T *__restrict br = re + q, *__restrict bi = im + q;
    T *__restrict cr = re + 2 * q, *__restrict ci = im + 2 * q;
    T *__restrict dr = re + 3 * q, *__restrict di = im + 3 * q;
    for (size_t j = 0; j < q; j++) {
        const T a1r = ar[j] + cr[j], a1i = ai[j] + ci[j];
        const T b1r = br[j] + dr[j], b1i = bi[j] + di[j];
        const Cplx<T> c1 = mul(ar[j] - cr[j], ai[j] - ci[j], w2r[j], w2i[j]);
        const Cplx<T> d1 = mul(br[j] - dr[j], bi[j] - di[j], w2r[j + q], w2i[j + q]);
        ar[j] = a1r + b1r;
        ai[j] = a1i + b1i;
        const Cplx<T> b2 = mul(a1r - b1r, a1i - b1i, w1r[j], w1i[j]);
        br[j] = b2.re;
        bi[j] = b2.im;
        cr[j] = c1.re + d1.re;
        ci[j] = c1.im + d1.im;
        const Cplx<T> d2 = mul(c1.re - d1.re, c1.im - d1.im, w1r[j], w1i[j]);
        dr[j] = d2.re;
        di[j] = d2.im;
    }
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

// The decimation-in-time stages from half span 'edge' up to n/2, two at a time.
template <class T>
QV_FFT_INLINE void ditPairedStages(T *re, T *im, size_t n, size_t edge, const T *twr, const T *twi)
{
    for (size_t h = edge; h < n; h *= 4) {
        forGroups(n, 4 * h, h, [&](size_t g, auto q) {
            ditSpanPair(re + g, im + g, twr + h - 1, twi + h - 1, twr + 2 * h - 1, twi + 2 * h - 1, size_t{q});
        });
    }
}

// The decimation-in-frequency stages from half span n/2 down to 'edge', two at
// a time.
template <class T>
QV_FFT_INLINE void difPairedStages(T *re, T *im, size_t n, size_t edge, const T *twr, const T *twi)
{
    for (size_t h = n / 2; h / 2 >= edge; h /= 4) {
        const size_t q = h / 2;
        forGroups(n, 2 * h, q, [&](size_t g, auto qc) {
            difSpanPair(re + g, im + g, twr + h - 1, twi + h - 1, twr + q - 1, twi + q - 1, size_t{qc});
        });
    }
}

// z*e^(-i*pi*j/4) for j = 0 .. 3, the factors of the half span 4.
template <class T>
QV_FFT_INLINE Cplx<T> eighthTwiddle(size_t j, T re, T im)
{
    const T c = T(0.70710678118654752440);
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

// Forward transform of n points, in place, input in bit-reversed order and
// output in natural order. With the real and imaginary arrays exchanged it
// computes the unscaled inverse transform.
template <class T>
QV_FFT_INLINE void ditTransform(T *re, T *im, size_t n, const T *twr, const T *twi)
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
    ditPairedStages(re, im, n, edge, twr, twi);
}

// The real forward transform's half-length transform: gathers the pairs
// z[j] = x[2j] + i*x[2j+1] in bit-reversed order into split arrays, fused with
// the first stages, then runs the others.
template <class T>
QV_FFT_INLINE void pairsForward(const T *x, T *zr, T *zi, size_t m, const uint32_t *rev, const T *twr,
                                const T *twi)
{
    if (m < 4) {
        for (size_t j = 0; j < m; j++) {
            const size_t k = rev[2 * j];
            zr[j] = x[2 * k];
            zi[j] = x[2 * k + 1];
        }
        ditTransform(zr, zi, m, twr, twi);
        return;
    }
    const size_t edge = edgeWidth(m);
    for (size_t g = 0; g < m; g += edge) {
        T r[8], i[8];
        for (size_t q = 0; q < edge; q++) {
            const size_t k = rev[2 * (g + q)];
            r[q] = x[2 * k];
            i[q] = x[2 * k + 1];
        }
        ditFirst(edge, r, i, zr + g, zi + g);
    }
    ditPairedStages(zr, zi, m, edge, twr, twi);
}

// The real inverse transform's half-length transform: an unscaled inverse of
// the m points in natural order (decimation in frequency on the exchanged
// arrays), whose bit-reversed results are scattered, scaled, back into the
// pairs x[2j], x[2j+1]; the last stages are fused with the scatter.
template <class T>
QV_FFT_INLINE void pairsInverse(T *zr, T *zi, T *x, size_t m, const uint32_t *rev, const T *twr, const T *twi)
{
    const T scale = T(1) / static_cast<T>(m);
    if (m < 4) {
        // At most two points: the transform is its own bit-reversal.
        ditTransform(zi, zr, m, twr, twi);
        for (size_t j = 0; j < m; j++) {
            x[2 * j] = zr[j] * scale;
            x[2 * j + 1] = zi[j] * scale;
        }
        return;
    }
    const size_t edge = edgeWidth(m);
    difPairedStages(zi, zr, m, edge, twr, twi);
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

// The split step of the real forward transform: from the half-length
// spectrum Z (split arrays) to the packed spectrum x of 2m points.
template <class T>
QV_FFT_INLINE void splitSpectra(const T *__restrict zr, const T *__restrict zi, T *__restrict x, size_t m,
                                const T *__restrict wr, const T *__restrict wi)
{
    const T half = T(0.5);
    x[0] = zr[0] + zi[0];
    x[1] = zr[0] - zi[0];
    for (size_t k = 1; k < m; k++) {
        const T p1 = zr[k], p2 = zi[k], p3 = zr[m - k], p4 = zi[m - k];
        const T h1r = half * (p1 + p3), h1i = half * (p2 - p4);
        const T h2r = half * (p2 + p4), h2i = half * (p3 - p1);
        x[2 * k] = h1r + wr[k] * h2r - wi[k] * h2i;
        x[2 * k + 1] = h1i + wr[k] * h2i + wi[k] * h2r;
    }
}

// Its inverse: from the packed spectrum x to the half-length spectrum Z. The
// packed pairs are first split into xr, xi so that the loop reads contiguous
// arrays (one of them backwards) and vectorises.
template <class T>
QV_FFT_INLINE void joinSpectra(const T *__restrict x, T *__restrict xr, T *__restrict xi, T *__restrict zr,
                               T *__restrict zi, size_t m, const T *__restrict wr, const T *__restrict wi)
{
    const T half = T(0.5);
    for (size_t k = 0; k < m; k++) {
        xr[k] = x[2 * k];
        xi[k] = x[2 * k + 1];
    }
    zr[0] = half * (xr[0] + xi[0]);
    zi[0] = half * (xr[0] - xi[0]);
    for (size_t k = 1; k < m; k++) {
        const T p1 = xr[k], p2 = xi[k], p3 = xr[m - k], p4 = xi[m - k];
        const T h1r = half * (p1 + p3), h1i = half * (p2 - p4);
        const T h2r = -half * (p2 + p4), h2i = half * (p1 - p3);
        zr[k] = h1r + wr[k] * h2r + wi[k] * h2i;
        zi[k] = h1i + wr[k] * h2i - wi[k] * h2r;
    }
}

// Per-thread work area of the real transforms: grows to the largest length
// used on the thread and is reused, so a transform allocates nothing.
template <class T>
T *scratch(size_t count)
{
    struct Buffer {
        T *data = nullptr;
        size_t size = 0;
        ~Buffer() { free(data); }
    };
    thread_local Buffer buffer;
    if (buffer.size < count) {
        free(buffer.data);
        buffer.data = allocArray<T>(count);
        buffer.size = buffer.data != nullptr ? count : 0;
    }
    return buffer.data;
}

struct SharedTables {
    std::array<std::atomic<Tables *>, maxOrder + 1> byOrder{};
    std::mutex building;
    ~SharedTables()
    {
        for (auto &slot : byOrder) delete slot.load();
    }
};

} // namespace

Tables::~Tables()
{
    free(twiddleRe);
    free(twiddleIm);
    free(twiddleReF);
    free(twiddleImF);
    free(bitReverse);
}

Tables *newTables(int order)
{
    if (order < 0 || order > maxOrder) return nullptr;
    auto *tables = new (std::nothrow) Tables;
    if (tables == nullptr) return nullptr;
    const size_t n = size_t{1} << order;
    const size_t entries = n > 1 ? n - 1 : 1;
    tables->order = order;
    tables->length = n;
    tables->twiddleRe = allocArray<double>(entries);
    tables->twiddleIm = allocArray<double>(entries);
    tables->twiddleReF = allocArray<float>(entries);
    tables->twiddleImF = allocArray<float>(entries);
    tables->bitReverse = allocArray<uint32_t>(n);
    if (tables->twiddleRe == nullptr || tables->twiddleIm == nullptr || tables->twiddleReF == nullptr ||
        tables->twiddleImF == nullptr || tables->bitReverse == nullptr) {
        delete tables;
        return nullptr;
    }
    tables->twiddleRe[0] = 1.0;
    tables->twiddleIm[0] = 0.0;
    for (size_t h = 1; h < n; h *= 2) {
        for (size_t j = 0; j < h; j++) {
            const double angle = std::numbers::pi * static_cast<double>(j) / static_cast<double>(h);
            tables->twiddleRe[h - 1 + j] = std::cos(angle);
            tables->twiddleIm[h - 1 + j] = -std::sin(angle);
        }
    }
    for (size_t i = 0; i < entries; i++) {
        tables->twiddleReF[i] = static_cast<float>(tables->twiddleRe[i]);
        tables->twiddleImF[i] = static_cast<float>(tables->twiddleIm[i]);
    }
    tables->bitReverse[0] = 0;
    for (size_t i = 1; i < n; i++) {
        tables->bitReverse[i] =
            static_cast<uint32_t>((tables->bitReverse[i >> 1] >> 1) | ((i & 1) << (order - 1)));
    }
    return tables;
}

const Tables *sharedTables(int order)
{
    static SharedTables shared;
    if (order < 0 || order > maxOrder) return nullptr;
    auto &slot = shared.byOrder[static_cast<size_t>(order)];
    if (Tables *tables = slot.load(std::memory_order_acquire)) return tables;
    std::lock_guard lock(shared.building);
    if (slot.load(std::memory_order_relaxed) == nullptr) {
        slot.store(newTables(order), std::memory_order_release);
    }
    return slot.load(std::memory_order_relaxed);
}

const Tables *tablesForLength(int n)
{
    if (n < 2 || !std::has_single_bit(static_cast<unsigned>(n))) {
        qvPrintString("fft error: fft point must be a power of 2\n", qvGetStderr());
        return nullptr;
    }
    return sharedTables(std::countr_zero(static_cast<unsigned>(n)));
}

// The complex transform gathers the points in bit-reversed order into the
// scratch area, fused with the first stages, runs the others there, and
// copies the result back (scaled by 1/n for the inverse, which runs on the
// exchanged arrays): one sequential copy instead of a pass of scattered
// swaps and a separate scaling pass.
template <class T>
QV_FFT_CLONES void complexFFT(const Tables &tables, T *re, T *im, bool inverse)
{
    const size_t n = tables.length;
    const uint32_t *rev = tables.bitReverse;
    const auto [twr, twi] = twiddles<T>(tables);
    const T scale = T(1) / static_cast<T>(n);
    if (inverse) std::swap(re, im);
    // Four points or fewer (or no scratch to be had): reordered in place.
    T *zr = n >= 8 ? scratch<T>(2 * n) : nullptr;
    if (zr == nullptr) {
        for (size_t i = 0; i < n; i++) {
            const size_t j = rev[i];
            if (i < j) {
                std::swap(re[i], re[j]);
                std::swap(im[i], im[j]);
            }
        }
        ditTransform(re, im, n, twr, twi);
        if (!inverse) return;
        for (size_t i = 0; i < n; i++) {
            re[i] *= scale;
            im[i] *= scale;
        }
        return;
    }
    T *zi = zr + n;
    const size_t edge = edgeWidth(n);
    for (size_t g = 0; g < n; g += edge) {
        T r[8], i[8];
        for (size_t q = 0; q < edge; q++) {
            const size_t k = rev[g + q];
            r[q] = re[k];
            i[q] = im[k];
        }
        ditFirst(edge, r, i, zr + g, zi + g);
    }
    ditPairedStages(zr, zi, n, edge, twr, twi);
    if (!inverse) {
        std::copy_n(zr, n, re);
        std::copy_n(zi, n, im);
        return;
    }
    for (size_t i = 0; i < n; i++) {
        re[i] = zr[i] * scale;
        im[i] = zi[i] * scale;
    }
}

// The real transform of N = 2M points runs a complex transform of the M
// points z[j] = x[2j] + i*x[2j+1] in split form in the scratch area, and
// separates the spectra of the even and odd samples, for k = 1 .. M-1:
// X[k] = (Z[k] + conj Z[M-k])/2 - i*W^k*(Z[k] - conj Z[M-k])/2, W = e^(-2*pi*i/N),
// with X[0] and X[M] from Z[0]. The inverse undoes that split (with the
// conjugate twiddles) and runs the inverse complex transform. Both split
// loops run over every k so that they vectorise.
template <class T>
QV_FFT_CLONES bool realFFT(const Tables &tables, T *x, bool inverse)
{
    const size_t n = tables.length;
    const size_t m = n / 2;
    T *zr = scratch<T>(2 * n);
    if (zr == nullptr) return false;
    T *zi = zr + m;
    T *xr = zi + m;
    T *xi = xr + m;
    const uint32_t *rev = tables.bitReverse; // rev[2j] reverses the m-1 bits of j
    const auto [twr, twi] = twiddles<T>(tables);
    const T *wr = twr + m - 1; // e^(-2*pi*i*k/N), k < M
    const T *wi = twi + m - 1;

    if (!inverse) {
        pairsForward(x, zr, zi, m, rev, twr, twi);
        splitSpectra(zr, zi, x, m, wr, wi);
        return true;
    }

    joinSpectra(x, xr, xi, zr, zi, m, wr, wi);
    pairsInverse(zr, zi, x, m, rev, twr, twi);
    return true;
}

template void complexFFT<double>(const Tables &, double *, double *, bool);
template void complexFFT<float>(const Tables &, float *, float *, bool);
template bool realFFT<double>(const Tables &, double *, bool);
template bool realFFT<float>(const Tables &, float *, bool);

} // namespace qvfft
