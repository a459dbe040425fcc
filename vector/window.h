#ifndef QV_WINDOW_H
#define QV_WINDOW_H

// Tapering windows: Blackman, Hamming, Hann, Hanning (the Hann variant
// without zero end points) and Gaussian, each also normalised (divided by its
// root mean square, so that Σ w² / n = 1), and the normalised rectangular
// window. Each fills a plain array, fills a vector in place (through its
// plug-in when it offers the window) or makes a new vector; the ul forms
// choose the new vector's plug-in (null: the default) and lock state.
//
// A window of n > 1 points fills n values, one of 1 point is {1}, and one of
// 0 points or fewer writes nothing. Values are computed in double precision.
// The Gaussian window is exp(-0.5 (alpha (i - h) / h)²) with h = (n - 1) / 2,
// alpha 2.5 unless given.

#include "vector/vtypes.h"

namespace qv {

enum class WindowShape { blackman, hamming, hann, hanning, gauss, boxcar };

struct WindowKind {
    WindowShape shape;
    bool normalised;
};

template <class T>
struct Window {
    using Vector = qvVectorRecord<T>;

    static void fill(T *values, long n, WindowKind kind, double alpha);
    // Fills x's real part.
    static void fill(Vector *x, WindowKind kind, double alpha);
    static Vector *make(qvPlugin plugin, long n, WindowKind kind, double alpha, int unlock);
};

constexpr double defaultGaussAlpha = 2.5;

} // namespace qv

// For a window name W: W and Wf (arrays), dvW and fvW (in place), xdvW,
// xdvWul, xfvW and xfvWul (new vectors).
#define QV_WINDOW_FUNCTIONS(name, kind)                                                               \
    inline void name(double *values, long n) { qv::Window<double>::fill(values, n, kind, 0); }      \
    inline void name##f(float *values, long n) { qv::Window<float>::fill(values, n, kind, 0); }     \
    inline void dv##name(qvDVector x) { qv::Window<double>::fill(x, kind, 0); }                      \
    inline void fv##name(qvFVector x) { qv::Window<float>::fill(x, kind, 0); }                       \
    inline qvDVector xdv##name##ul(qvPlugin plugin, long n, int unlock)                             \
    {                                                                                                \
        return qv::Window<double>::make(plugin, n, kind, 0, unlock);                                 \
    }                                                                                                \
    inline qvDVector xdv##name(long n) { return qv::Window<double>::make(nullptr, n, kind, 0, 0); } \
    inline qvFVector xfv##name##ul(qvPlugin plugin, long n, int unlock)                             \
    {                                                                                                \
        return qv::Window<float>::make(plugin, n, kind, 0, unlock);                                  \
    }                                                                                                \
    inline qvFVector xfv##name(long n) { return qv::Window<float>::make(nullptr, n, kind, 0, 0); }
QV_WINDOW_FUNCTIONS(blackman, (qv::WindowKind{qv::WindowShape::blackman, false}))
QV_WINDOW_FUNCTIONS(hamming, (qv::WindowKind{qv::WindowShape::hamming, false}))
QV_WINDOW_FUNCTIONS(hann, (qv::WindowKind{qv::WindowShape::hann, false}))
QV_WINDOW_FUNCTIONS(hanning, (qv::WindowKind{qv::WindowShape::hanning, false}))
QV_WINDOW_FUNCTIONS(nblackman, (qv::WindowKind{qv::WindowShape::blackman, true}))
QV_WINDOW_FUNCTIONS(nhamming, (qv::WindowKind{qv::WindowShape::hamming, true}))
QV_WINDOW_FUNCTIONS(nhann, (qv::WindowKind{qv::WindowShape::hann, true}))
QV_WINDOW_FUNCTIONS(nhanning, (qv::WindowKind{qv::WindowShape::hanning, true}))
QV_WINDOW_FUNCTIONS(nboxcar, (qv::WindowKind{qv::WindowShape::boxcar, true}))
#undef QV_WINDOW_FUNCTIONS

// The Gaussian windows: W and Wf (arrays, with alpha), dvW and fvW (alpha
// 2.5), dvWex and fvWex (with alpha), and the new-vector forms xdvW, xdvWul,
// xdvWex, xdvWexul and their xfv twins.
#define QV_GAUSS_WINDOW_TYPED(p, T, name, normalised)                                                      \
    inline void p##v##name##ex(qvVectorRecord<T> *x, T alpha)                                             \
    {                                                                                                      \
        qv::Window<T>::fill(x, {qv::WindowShape::gauss, normalised}, alpha);                               \
    }                                                                                                      \
    inline void p##v##name(qvVectorRecord<T> *x) { p##v##name##ex(x, T(qv::defaultGaussAlpha)); }          \
    inline qvVectorRecord<T> *x##p##v##name##exul(qvPlugin plugin, long n, T alpha, int unlock)           \
    {                                                                                                      \
        return qv::Window<T>::make(plugin, n, {qv::WindowShape::gauss, normalised}, alpha, unlock);        \
    }                                                                                                      \
    inline qvVectorRecord<T> *x##p##v##name##ex(long n, T alpha)                                          \
    {                                                                                                      \
        return x##p##v##name##exul(nullptr, n, alpha, 0);                                                  \
    }                                                                                                      \
    inline qvVectorRecord<T> *x##p##v##name##ul(qvPlugin plugin, long n, int unlock)                      \
    {                                                                                                      \
        return x##p##v##name##exul(plugin, n, T(qv::defaultGaussAlpha), unlock);                           \
    }                                                                                                      \
    inline qvVectorRecord<T> *x##p##v##name(long n) { return x##p##v##name##exul(nullptr, n, T(qv::defaultGaussAlpha), 0); }
#define QV_GAUSS_WINDOW_FUNCTIONS(name, normalised)                                                        \
    inline void name(double *values, long n, double alpha)                                                \
    {                                                                                                      \
        qv::Window<double>::fill(values, n, {qv::WindowShape::gauss, normalised}, alpha);                  \
    }                                                                                                      \
    inline void name##f(float *values, long n, float alpha)                                               \
    {                                                                                                      \
        qv::Window<float>::fill(values, n, {qv::WindowShape::gauss, normalised}, alpha);                   \
    }                                                                                                      \
    QV_GAUSS_WINDOW_TYPED(d, double, name, normalised)                                                     \
    QV_GAUSS_WINDOW_TYPED(f, float, name, normalised)
QV_GAUSS_WINDOW_FUNCTIONS(gausswin, false)
QV_GAUSS_WINDOW_FUNCTIONS(ngausswin, true)
#undef QV_GAUSS_WINDOW_FUNCTIONS
#undef QV_GAUSS_WINDOW_TYPED

#endif
