#ifndef QV_LASCALAR_H
#define QV_LASCALAR_H

#include <cmath>
#include <vector>

#include "matrix/mtypes.h"

// Element arithmetic of the decompositions. Each algorithm is written once
// for a scalar type S, double for real matrices and Cx for complex ones, and
// reads and writes the split real and imaginary arrays of matrices and
// vectors through views that present their elements as S.

namespace qv::la {

// The smallest magnitude that this library treats as distinct from zero in
// pivots and blocks: 2^-52.
inline constexpr double kEpsilon = 2.220446049250313e-16;

// sqrt(a² + b²) without overflow or needless underflow; 0 when both are 0.
inline double hypotOf(double a, double b)
{
    const double x = std::fabs(a), y = std::fabs(b);
    const double p = x > y ? x : y, q = x > y ? y : x;
    if (p == 0) return 0;
    const double r = q / p;
    return p * std::sqrt(1 + r * r);
}

// A complex number with plain arithmetic (no special handling of infinities
// in products, which would only cost time here).
struct Cx {
    double re = 0, im = 0;
    Cx() = default;
    Cx(double r, double i = 0) : re(r), im(i) {}

    Cx &operator+=(Cx b) { re += b.re; im += b.im; return *this; }
    Cx &operator-=(Cx b) { re -= b.re; im -= b.im; return *this; }
};

inline Cx operator+(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
inline Cx operator-(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
inline Cx operator-(Cx a) { return {-a.re, -a.im}; }
inline Cx operator*(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Cx operator*(Cx a, double b) { return {a.re * b, a.im * b}; }
inline Cx operator*(double a, Cx b) { return {a * b.re, a * b.im}; }
inline Cx operator/(Cx a, double b) { return {a.re / b, a.im / b}; }

// The quotient by scaling with the larger part of the divisor, which keeps
// intermediate values in range.
inline Cx operator/(Cx a, Cx b)
{
    if (std::fabs(b.re) >= std::fabs(b.im)) {
        if (b.re == 0) return {a.re / b.re, a.im / b.re};  // both parts 0: infinities or NaNs as in real division
        const double r = b.im / b.re, d = b.re + b.im * r;
        return {(a.re + a.im * r) / d, (a.im - a.re * r) / d};
    }
    const double r = b.re / b.im, d = b.re * r + b.im;
    return {(a.re * r + a.im) / d, (a.im * r - a.re) / d};
}

inline double conj(double x) { return x; }
inline Cx conj(Cx x) { return {x.re, -x.im}; }
inline double realOf(double x) { return x; }
inline double realOf(Cx x) { return x.re; }
inline double imagOf(double) { return 0; }
inline double imagOf(Cx x) { return x.im; }
inline double mag(double x) { return std::fabs(x); }
inline double mag(Cx x) { return hypotOf(x.re, x.im); }
inline double norm2(double x) { return x * x; }
inline double norm2(Cx x) { return x.re * x.re + x.im * x.im; }

template <class S>
inline constexpr bool kComplex = std::is_same_v<S, Cx>;

// The elements of a matrix through its row pointers. The complex view reads
// zeros where the matrix has no imaginary part; writing needs one.
template <class S>
struct MatView;

template <>
struct MatView<double> {
    double *const *re = nullptr;
    double operator()(long i, long j) const { return re[i][j]; }
    void set(long i, long j, double x) const { re[i][j] = x; }
};

template <>
struct MatView<Cx> {
    double *const *re = nullptr;
    double *const *im = nullptr;
    Cx operator()(long i, long j) const { return {re[i][j], im != nullptr ? im[i][j] : 0.0}; }
    void set(long i, long j, Cx x) const
    {
        re[i][j] = x.re;
        im[i][j] = x.im;
    }
};

template <class S>
MatView<S> view(const qvDMatrix a)
{
    if constexpr (kComplex<S>) {
        return {a->data, a->imag};
    } else {
        return {a->data};
    }
}

// The elements of split arrays of a vector; the same rules as MatView.
template <class S>
struct ArrView;

template <>
struct ArrView<double> {
    double *re = nullptr;
    double operator[](long i) const { return re[i]; }
    void set(long i, double x) const { re[i] = x; }
};

template <>
struct ArrView<Cx> {
    double *re = nullptr;
    double *im = nullptr;
    Cx operator[](long i) const { return {re[i], im != nullptr ? im[i] : 0.0}; }
    void set(long i, Cx x) const
    {
        re[i] = x.re;
        im[i] = x.im;
    }
};

template <class S>
ArrView<S> view(const qvDVector v)
{
    if constexpr (kComplex<S>) {
        return {v->data, v->imag};
    } else {
        return {v->data};
    }
}

// One column of a matrix as a vector.
template <class S>
struct ColumnView {
    MatView<S> m;
    long j;
    S operator[](long i) const { return m(i, j); }
    void set(long i, S x) const { m.set(i, j, x); }
};

// A work vector of scalars with the interface of the views.
template <class S>
struct Buffer {
    std::vector<S> v;
    explicit Buffer(long n) : v(static_cast<size_t>(n > 0 ? n : 0)) {}
    S operator[](long i) const { return v[static_cast<size_t>(i)]; }
    void set(long i, S x) { v[static_cast<size_t>(i)] = x; }
    S *data() { return v.data(); }
};

// Calls f with a value of the scalar type for the given kind: f(Cx{}) for a
// complex computation, f(0.0) for a real one.
template <class F>
decltype(auto) withScalar(bool complex, F &&f)
{
    if (complex) return f(Cx{});
    return f(0.0);
}

} // namespace qv::la

#endif
