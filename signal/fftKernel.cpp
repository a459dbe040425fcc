#include "signal/fftKernel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <numbers>
#include <type_traits>
#include <utility>

#include "base/qvClones.h"
#include "base/qvDebug.h"
#include "base/qvMemory.h"

// The kernels are built for the baseline processor and for x86-64-v3 (see
// base/qvClones.h), with contraction into fused multiply-adds allowed: their
// results are bounded against the reference transform, not pinned. Every
// helper they call is inlined into each build.
#define QV_FFT_INLINE inline __attribute__((always_inline))
// The same for a lambda: one left out of line would be built for the
// baseline processor alone, whichever build calls it.
#define QV_FFT_LAMBDA __attribute__((always_inline))
// Unrolls a loop over the few rows or lanes of a vectorised pass: rolled, its
// arrays of vectors live in memory rather than in registers.
#define QV_FFT_UNROLL _Pragma("GCC unroll 8")

namespace qvfft {

namespace {

constexpr int maxOrder = 30;

// An array of count elements starting on a cache line, inside a block (to be
// freed) that xqvMallocArray gives; null, and the block null, when it cannot
// be had. Vectors read from a line boundary never straddle two lines.
constexpr size_t lineBytes = 64;

template <class T>
T *alignedArray(size_t count, void *&block)
{
    block = count <= (SIZE_MAX - lineBytes) / sizeof(T) ? xqvMallocArray(count * sizeof(T) + lineBytes, 1) : nullptr;
    if (block == nullptr) return nullptr;
    const auto address = reinterpret_cast<uintptr_t>(block);
    return reinterpret_cast<T *>((address + lineBytes - 1) / lineBytes * lineBytes);
}

// The twiddle tables of a precision: the factors of each span and, after
// them, their cubes.
template <class T>
struct Twiddles {
    const T *re, *im, *cubeRe, *cubeIm;
};

template <class T>
Twiddles<T> twiddles(const Tables &tables)
{
    const size_t cubes = tables.length;
    if constexpr (std::is_same_v<T, double>) {
        return {tables.twiddleRe, tables.twiddleIm, tables.twiddleRe + cubes, tables.twiddleIm + cubes};
    } else {
        return {tables.twiddleReF, tables.twiddleImF, tables.twiddleReF + cubes, tables.twiddleImF + cubes};
    }
}

// Complex multiply-accumulate helpers on split values.
template <class T>
struct Cplx {
    T re, im;
};

// Four values of a precision in one vector (one AVX2 register for double in
// the x86-64-v3 build, two SSE registers in the baseline one), and the
// element type of a value that may be such a vector.
template <class T>
struct Quad;
template <>
struct Quad<double> {
    typedef double type __attribute__((vector_size(32)));
};
template <>
struct Quad<float> {
    typedef float type __attribute__((vector_size(16)));
};

template <class T>
struct ElementOf {
    using type = T;
};
template <>
struct ElementOf<Quad<double>::type> {
    using type = double;
};
template <>
struct ElementOf<Quad<float>::type> {
    using type = float;
};

// Unaligned moves of one vector.
template <class V, class T>
QV_FFT_INLINE void loadQuad(const T *p, V &v)
{
    std::memcpy(&v, p, sizeof v);
}

template <class V, class T>
QV_FFT_INLINE void storeQuad(T *p, const V &v)
{
    std::memcpy(p, &v, sizeof v);
}

// Whether a cloned kernel runs its x86-64-v3 build: exactly where the
// processor has that level. Never in builds without clones.
QV_FFT_INLINE bool runsAsV3Clone()
{
#if QV_HAS_CLONES
    return __builtin_cpu_supports("x86-64-v3") != 0;
#else
    return false;
#endif
}

// Whether the paths that shuffle values across lanes pay: always for float;
// for double only in code built with AVX, as without it the compiler builds
// the shuffles of four doubles through memory, and the scalar paths are
// faster. Of the two builds of a kernel, the x86-64-v3 one runs exactly
// where the processor has that level; a build without the two keeps the
// scalar paths unless it is built for AVX as a whole.
template <class T>
QV_FFT_INLINE bool shufflesPay()
{
    if constexpr (std::is_same_v<T, float>) {
        return true;
    } else {
#if defined(__AVX__)
        return true;
#else
        return runsAsV3Clone();
#endif
    }
}

// Interleaved pairs p[0], p[1], ..., p[6], p[7] to and from four real
// and four imaginary parts; and four values read in reverse order.
template <class V, class T>
QV_FFT_INLINE void loadPairs(const T *p, V &re, V &im)
{
    V lo, hi;
    loadQuad(p, lo);
    loadQuad(p + 4, hi);
    re = __builtin_shufflevector(lo, hi, 0, 2, 4, 6);
    im = __builtin_shufflevector(lo, hi, 1, 3, 5, 7);
}

template <class V, class T>
QV_FFT_INLINE void storePairs(T *p, const V &re, const V &im)
{
    storeQuad(p, V(__builtin_shufflevector(re, im, 0, 4, 1, 5)));
    storeQuad(p + 4, V(__builtin_shufflevector(re, im, 2, 6, 3, 7)));
}

template <class V, class T>
QV_FFT_INLINE void loadReversed(const T *p, V &v)
{
    loadQuad(p, v);
    v = __builtin_shufflevector(v, v, 3, 2, 1, 0);
}

template <class T>
QV_FFT_INLINE Cplx<T> mul(const T &ar, const T &ai, const T &wr, const T &wi)
{
    return {wr * ar - wi * ai, wr * ai + wi * ar};
}

// Four complex values at k of split arrays, in and out.
template <class V, class T>
QV_FFT_INLINE void loadComplex(const T *re, const T *im, size_t k, Cplx<V> &z)
{
    loadQuad(re + k, z.re);
    loadQuad(im + k, z.im);
}

template <class V, class T>
QV_FFT_INLINE void storeComplex(T *re, T *im, size_t k, const Cplx<V> &z)
{
    storeQuad(re + k, z.re);
    storeQuad(im + k, z.im);
}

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

// s = x + y, d = x - y.
template <class V>
QV_FFT_INLINE void sumDifference(const Cplx<V> &x, const Cplx<V> &y, Cplx<V> &s, Cplx<V> &d)
{
    s = {x.re + y.re, x.im + y.im};
    d = {x.re - y.re, x.im - y.im};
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

// Whether multiply-add fuses: in code built for FMA, as the x86-64-v3 build
// of a kernel is, which runs exactly where the processor has that level.
QV_FFT_INLINE bool fusesMultiplyAdd()
{
#if defined(__FMA__)
    return true;
#else
    return runsAsV3Clone();
#endif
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

// Per-thread work area of the real transforms: grows to the largest length
// used on the thread and is reused, so a transform allocates nothing.
template <class T>
T *scratch(size_t count)
{
    struct Buffer {
        void *block = nullptr;
        T *data = nullptr;
        size_t size = 0;
        ~Buffer() { free(block); }
    };
    thread_local Buffer buffer;
    if (buffer.size < count) {
        free(buffer.block);
        buffer.data = alignedArray<T>(count, buffer.block);
        buffer.size = buffer.data != nullptr ? count : 0;
    }
    return buffer.data;
}

// Split real and imaginary work arrays of m points each in the scratch area
// (zr null when it cannot be had). The imaginary one starts a little past the
// end of the real one: a power of two apart, the runs that a pass reads from
// both at once would fall into the same sets of the first-level cache and,
// for long transforms, evict each other.
template <class T>
void splitScratch(size_t m, T *&zr, T *&zi)
{
    constexpr size_t pad = 256 / sizeof(T);
    zr = scratch<T>(2 * m + pad);
    zi = zr != nullptr ? zr + m + pad : nullptr;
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

Tables::~Tables() { free(storage); }

Tables *newTables(int order)
{
    if (order < 0 || order > maxOrder) return nullptr;
    auto *tables = new (std::nothrow) Tables;
    if (tables == nullptr) return nullptr;
    const size_t n = size_t{1} << order;
    const size_t entries = 2 * n;
    // One block: the four twiddle tables and the permutation, each from a
    // cache line.
    const auto lines = [](size_t bytes) { return (bytes + lineBytes - 1) / lineBytes * lineBytes; };
    const size_t doubles = lines(entries * sizeof(double)), floats = lines(entries * sizeof(float));
    auto *base = alignedArray<unsigned char>(2 * doubles + 2 * floats + n * sizeof(uint32_t), tables->storage);
    if (base == nullptr) {
        delete tables;
        return nullptr;
    }
    tables->order = order;
    tables->length = n;
    tables->twiddleRe = reinterpret_cast<double *>(base);
    tables->twiddleIm = reinterpret_cast<double *>(base + doubles);
    tables->twiddleReF = reinterpret_cast<float *>(base + 2 * doubles);
    tables->twiddleImF = reinterpret_cast<float *>(base + 2 * doubles + floats);
    tables->bitReverse = reinterpret_cast<uint32_t *>(base + 2 * doubles + 2 * floats);
    // Entries 0 and n are not read.
    tables->twiddleRe[0] = tables->twiddleRe[n] = 1.0;
    tables->twiddleIm[0] = tables->twiddleIm[n] = 0.0;
    for (size_t h = 1; h < n; h *= 2) {
        for (size_t j = 0; j < h; j++) {
            const double angle = std::numbers::pi * static_cast<double>(j) / static_cast<double>(h);
            tables->twiddleRe[h + j] = std::cos(angle);
            tables->twiddleIm[h + j] = -std::sin(angle);
            const double cube = 1.5 * angle;
            tables->twiddleRe[n + h + j] = std::cos(cube);
            tables->twiddleIm[n + h + j] = -std::sin(cube);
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
// scratch area, fused with the first stages, runs the others there but the
// last, which writes back to the caller's arrays (scaled by 1/n for the
// inverse, which runs on the exchanged arrays): no pass of scattered swaps,
// no copy and no separate scaling pass.
template <class T>
QV_CLONES_FUSED void complexFFT(const Tables &tables, T *re, T *im, bool inverse)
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
QV_CLONES_FUSED bool realFFT(const Tables &tables, T *x, bool inverse)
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
QV_CLONES_FUSED bool realPowerFFT(const Tables &tables, T *x)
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

template void complexFFT<double>(const Tables &, double *, double *, bool);
template void complexFFT<float>(const Tables &, float *, float *, bool);
template bool realFFT<double>(const Tables &, double *, bool);
template bool realFFT<float>(const Tables &, float *, bool);
template bool realPowerFFT<double>(const Tables &, double *);
template bool realPowerFFT<float>(const Tables &, float *);

} // namespace qvfft
