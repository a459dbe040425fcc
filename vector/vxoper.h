#ifndef QV_VXOPER_H
#define QV_VXOPER_H

#include "vector/vconstruct.h"
#include "vector/vcplxoper.h"
#include "vector/voper.h"
#include "vector/vscoper.h"

// Allocating forms of the operators: each returns a new vector, owned by the
// caller, and leaves its operands unchanged. Most of them change a clone of
// x with the in-place operator; the searches, the gather, the index mask and
// the histograms build their result themselves. Position lists and counts
// are long vectors; results that hold positions or values of x are bound to
// x's vector plug-in.

namespace qv {

template <class T>
struct AllocatingOperators {
    using Vector = qvVectorRecord<T>;
    using Real = element::Real<T>;

    // A clone of x changed by change(clone); null for a null x.
    template <class F>
    static Vector *changed(Vector *x, F change)
    {
        Vector *result = VectorMake<T>::clone(x);
        if (result != nullptr) change(result);
        return result;
    }

    // The positions (in increasing order) and the values of the elements
    // that are not zero in one of their parts (NaN counts as non-zero).
    static qvLVector find(Vector *x);
    static Vector *findValues(Vector *x);
    // Element index[i] of x at position i; 0 for positions outside x.
    static Vector *remap(Vector *x, qvLVector index);
    // The positions and values where x's real part compares true.
    static qvLVector scfind(Vector *x, const char *op, T value);
    static Vector *scfindValues(Vector *x, const char *op, T value);
    // A new vector of length elements, 1 at the listed positions, else 0.
    static Vector *idxmask(qvLVector index, long length);
    // A clone of x (zeros of y's length when x is null; null when both are)
    // morphed toward y.
    static Vector *morph(Vector *x, Vector *y, Real rate);
};

// Histograms of x's real parts, for double and float vectors; NaN is counted
// nowhere. By bin centres: two or more centres give bins split half-way
// between them; a single centre n asks for n bins (truncated; fewer than one
// gives null) spread evenly over x's range. The edges go to *edges when it is
// given (the caller frees them). By bin edges: [e0, e1), ..., and a last bin
// for values equal to the last edge; with outliers an underflow bin comes
// first and the last bin takes every value from the last edge on.
template <class T>
struct Histograms {
    using Vector = qvVectorRecord<T>;
    static qvLVector byCentres(Vector *x, Vector *centres, Vector **edges);
    static qvLVector byEdges(Vector *x, Vector *edges, int outliers);
};

// The type of the ramp and comparison arguments of the allocating forms: int
// for long and short vectors.
template <class T>
using WholeArgument = std::conditional_t<element::isInteger<T>, int, T>;

} // namespace qv

// xdvcplxoper, xdvfind, xdvfindv, xdvidxmask, xdvlinoper, xdvlogiand,
// xdvlogior, xdvlogixor, xdvmorph, xdvoper, xdvremap, xdvsceval, xdvscfind,
// xdvscfindv, xdvscoper, and their xfv, xlv, xsv twins.
#define QV_VECTOR_XOPER_FUNCTIONS(p, T)                                                                \
    inline qvVectorRecord<T> *x##p##vcplxoper(qvVectorRecord<T> *x, const char *op,                     \
                                              qv::element::Real<T> re, qv::element::Real<T> im)         \
    {                                                                                                  \
        return qv::AllocatingOperators<T>::changed(x, [&](qvVectorRecord<T> *c) { p##vcplxoper(c, op, re, im); }); \
    }                                                                                                  \
    inline qvLVector x##p##vfind(qvVectorRecord<T> *x) { return qv::AllocatingOperators<T>::find(x); } \
    inline qvVectorRecord<T> *x##p##vfindv(qvVectorRecord<T> *x)                                       \
    {                                                                                                  \
        return qv::AllocatingOperators<T>::findValues(x);                                              \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vidxmask(qvLVector index, int length)                              \
    {                                                                                                  \
        return qv::AllocatingOperators<T>::idxmask(index, length);                                     \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vlinoper(qvVectorRecord<T> *x, const char *op,                      \
                                             qv::WholeArgument<T> start, qv::WholeArgument<T> step)    \
    {                                                                                                  \
        return qv::AllocatingOperators<T>::changed(x, [&](qvVectorRecord<T> *c) { p##vlinoper(c, op, T(start), T(step)); }); \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vlogiand(qvVectorRecord<T> *x, qvVectorRecord<T> *y)               \
    {                                                                                                  \
        return qv::AllocatingOperators<T>::changed(x, [y](qvVectorRecord<T> *c) { p##vlogiand(c, y); }); \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vlogior(qvVectorRecord<T> *x, qvVectorRecord<T> *y)                \
    {                                                                                                  \
        return qv::AllocatingOperators<T>::changed(x, [y](qvVectorRecord<T> *c) { p##vlogior(c, y); }); \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vlogixor(qvVectorRecord<T> *x, qvVectorRecord<T> *y)               \
    {                                                                                                  \
        return qv::AllocatingOperators<T>::changed(x, [y](qvVectorRecord<T> *c) { p##vlogixor(c, y); }); \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vmorph(qvVectorRecord<T> *x, qvVectorRecord<T> *y,                 \
                                           qv::element::Real<T> rate)                                  \
    {                                                                                                  \
        return qv::AllocatingOperators<T>::morph(x, y, rate);                                          \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##voper(qvVectorRecord<T> *x, const char *op, qvVectorRecord<T> *y)  \
    {                                                                                                  \
        return qv::AllocatingOperators<T>::changed(x, [&](qvVectorRecord<T> *c) { p##voper(c, op, y); }); \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vremap(qvVectorRecord<T> *x, qvLVector index)                      \
    {                                                                                                  \
        return qv::AllocatingOperators<T>::remap(x, index);                                            \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vsceval(qvVectorRecord<T> *x, const char *op, qv::WholeArgument<T> value) \
    {                                                                                                  \
        return qv::AllocatingOperators<T>::changed(x, [&](qvVectorRecord<T> *c) { p##vsceval(c, op, T(value)); }); \
    }                                                                                                  \
    inline qvLVector x##p##vscfind(qvVectorRecord<T> *x, const char *op, qv::WholeArgument<T> value)  \
    {                                                                                                  \
        return qv::AllocatingOperators<T>::scfind(x, op, T(value));                                    \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vscfindv(qvVectorRecord<T> *x, const char *op, qv::WholeArgument<T> value) \
    {                                                                                                  \
        return qv::AllocatingOperators<T>::scfindValues(x, op, T(value));                              \
    }                                                                                                  \
    inline qvVectorRecord<T> *x##p##vscoper(qvVectorRecord<T> *x, const char *op, qv::element::Real<T> value) \
    {                                                                                                  \
        return qv::AllocatingOperators<T>::changed(x, [&](qvVectorRecord<T> *c) { p##vscoper(c, op, value); }); \
    }
QV_VECTOR_TYPES(QV_VECTOR_XOPER_FUNCTIONS)
#undef QV_VECTOR_XOPER_FUNCTIONS

// xdvhist, xdvhistc, xfvhist, xfvhistc.
#define QV_VECTOR_HIST_FUNCTIONS(p, T)                                                                 \
    inline qvLVector x##p##vhist(qvVectorRecord<T> *x, qvVectorRecord<T> *centres, qvVectorRecord<T> **edges) \
    {                                                                                                  \
        return qv::Histograms<T>::byCentres(x, centres, edges);                                    \
    }                                                                                                  \
    inline qvLVector x##p##vhistc(qvVectorRecord<T> *x, qvVectorRecord<T> *edges, int outliers)       \
    {                                                                                                  \
        return qv::Histograms<T>::byEdges(x, edges, outliers);                                  \
    }
QV_VECTOR_HIST_FUNCTIONS(d, double)
QV_VECTOR_HIST_FUNCTIONS(f, float)
#undef QV_VECTOR_HIST_FUNCTIONS

#endif
