#ifndef QV_MLINE_H
#define QV_MLINE_H

#include <algorithm>
#include <climits>
#include <type_traits>

#include "matrix/mtypes.h"
#include "vector/vmath.h"

// Lines: a row or a column of a matrix, or a vector, as a sequence of
// elements with its real and (when present) imaginary part. The one
// transfer kernel behind every cut, paste and crop works on them.

namespace qv {

// Elements k of a contiguous array (a row, or a vector).
template <class T>
struct FlatPart {
    T *p;
    bool present() const { return p != nullptr; }
    T &operator[](long k) const { return p[k]; }
};

// Elements k of one column, reached through the row pointers.
template <class T>
struct ColumnPart {
    T *const *rows;
    long at;
    bool present() const { return rows != nullptr; }
    T &operator[](long k) const { return rows[k][at]; }
};

template <class Part>
struct Line {
    Part re;
    Part im;      // not present for a real line
    long length;  // 0 for a line that lies outside its matrix
};

template <class T>
Line<FlatPart<T>> vectorLine(const qvVectorRecord<T> *v)
{
    return {{v->data}, {v->imag}, v->length};
}

// Row i of a; a row outside a (or of a matrix without elements) is empty.
template <class T>
Line<FlatPart<T>> rowLine(const qvMatrixRecord<T> *a, long i)
{
    if (!hasElements(a) || i < 0 || i >= a->row) return {{nullptr}, {nullptr}, 0};
    return {{a->data[i]}, {isComplex(a) ? a->imag[i] : nullptr}, a->col};
}

template <class T>
Line<ColumnPart<T>> columnLine(const qvMatrixRecord<T> *a, long j)
{
    if (!hasElements(a) || j < 0 || j >= a->col) return {{nullptr, 0}, {nullptr, 0}, 0};
    return {{a->data, j}, {isComplex(a) ? a->imag : nullptr, j}, a->row};
}

// The row or column index base + k, or -1 (no line) when that is not a long.
inline long lineIndex(long base, long k)
{
    const __int128 i = __int128(base) + k;
    return i >= 0 && i <= __int128(LONG_MAX) ? long(i) : -1;
}

// A new vector of length elements for lines of a: complex when a is.
template <class T>
qvVectorRecord<T> *vectorFor(const qvMatrixRecord<T> *a, long length)
{
    return isComplex(a) ? VectorStorage<T>::allocComplex(nullptr, length, false)
                        : VectorStorage<T>::alloc(nullptr, length, false);
}

// Walks target[t0 + k] ← source[s0 + k] for k in [0, n). Targets outside the
// target line are skipped. A source inside its line is copied (add false) or
// added; one outside it writes zeros in copy mode and is skipped in add mode.
// Imaginary parts move only when both lines have one, except that with
// clearImag a complex target of a real source gets zero imaginary parts in
// copy mode. Offsets and counts may be any longs. Answers the number of
// target elements written or added to.
template <class D, class S>
long transfer(const Line<D> &target, long t0, const Line<S> &source, long s0, long n, bool add, bool clearImag)
{
    using Wide = __int128;
    const Wide kLo = std::max<Wide>(0, -Wide(t0));
    const Wide kHi = std::min<Wide>(n, Wide(target.length) - t0);
    if (kHi <= kLo) return 0;
    const Wide in0 = std::clamp<Wide>(-Wide(s0), kLo, kHi);
    const Wide in1 = std::clamp<Wide>(Wide(source.length) - s0, in0, kHi);
    // Past this point every index below fits a long.
    const long tBase = t0, sBase = s0;
    const long lo = long(kLo), hi = long(kHi), inLo = long(in0), inHi = long(in1);

    auto move = [&](const D &to, const S &from) {
        if (add) {
            // Integer sums wrap.
            for (long k = inLo; k < inHi; k++) {
                auto &sum = to[tBase + k];
                sum = element::add<std::remove_reference_t<decltype(sum)>>(sum, from[sBase + k]);
            }
        } else {
            for (long k = inLo; k < inHi; k++) to[tBase + k] = from[sBase + k];
        }
    };
    auto clear = [&](const D &to, long from, long until) {
        for (long k = from; k < until; k++) to[tBase + k] = 0;
    };
    move(target.re, source.re);
    if (!add) {
        clear(target.re, lo, inLo);
        clear(target.re, inHi, hi);
    }
    if (target.im.present()) {
        if (source.im.present()) {
            move(target.im, source.im);
            if (!add) {
                clear(target.im, lo, inLo);
                clear(target.im, inHi, hi);
            }
        } else if (clearImag && !add) {
            clear(target.im, lo, hi);
        }
    }
    return add ? inHi - inLo : hi - lo;
}

} // namespace qv

#endif
