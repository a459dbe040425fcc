#ifndef QV_FFT_KERNEL_VECTORS_H
#define QV_FFT_KERNEL_VECTORS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/qvClones.h"
#include "signal/fftKernel.h"

// The values the transform kernels work on: split complex values, vectors
// of four values, their moves, the kernels' view of the twiddle tables, and
// which paths pay in the build that runs.
//
// Like fftKernelPasses.h, fftKernelEdges.h, fftKernelReal.h and
// fftKernelEntries.h, a part of each kernel's unit
// (fftKernel<Transform><Precision>.cpp), split out by job: its helpers keep
// internal linkage, as the compiler builds the cloned kernels differently
// around helpers that other units could see.
//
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

// s = x + y, d = x - y.
template <class V>
QV_FFT_INLINE void sumDifference(const Cplx<V> &x, const Cplx<V> &y, Cplx<V> &s, Cplx<V> &d)
{
    s = {x.re + y.re, x.im + y.im};
    d = {x.re - y.re, x.im - y.im};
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

} // namespace

} // namespace qvfft

#endif
