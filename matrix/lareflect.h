#ifndef QV_LAREFLECT_H
#define QV_LAREFLECT_H

#include <cmath>

#include "base/qvDebug.h"
#include "matrix/lascalar.h"

// Householder reflections H = I − τ v v^H with a unit vector v, built from a
// vector x so that H x = α e₁, and their application to blocks of matrices.
// The builders take any vector view (operator[] and set) of n elements,
// replace x by v and answer α and τ; a vector of zero norm gives v = 0,
// which stands for H = I.

namespace qv::la {

template <class S>
struct Reflection {
    S alpha;
    S tau;
    bool identity;
};

// The Euclidean norm of n magnitudes, scaled by the largest to stay in range
// (the first of equal maxima is the scale); 0 when every magnitude is 0.
template <class Magnitude>
double scaledNorm(long n, Magnitude magnitude)
{
    if (n <= 0) return 0;
    double m = magnitude(0);
    long b = 0;
    for (long i = 1; i < n; i++) {
        const double x = magnitude(i);
        if (x > m) {
            m = x;
            b = i;
        }
    }
    if (m == 0) return 0;
    double s = 0;
    for (long i = 0; i < n; i++) {
        const double t = i == b ? 1.0 : magnitude(i) / m;
        s += t * t;
    }
    return m * std::sqrt(s);
}

template <class X>
double normOf(const X &x, long n)
{
    return scaledNorm(n, [&](long i) { return mag(x[i]); });
}

template <class S, class X>
Reflection<S> noReflection(X &x, long n, S tau)
{
    for (long i = 0; i < n; i++) x.set(i, S(0));
    return {S(0), tau, true};
}

template <class S, class X>
void divideAll(X &x, long n, double d)
{
    for (long i = 0; i < n; i++) x.set(i, x[i] / d);
}

// Real reflection: α = −sign(x₀)·‖x‖ (−‖x‖ for x₀ = 0), τ = 2.
template <class X>
Reflection<double> reflectReal(X &x, long n)
{
    const double nrmx = normOf(x, n);
    if (nrmx > 0) {
        const double x0 = x[0];
        const double alpha = x0 < 0 ? nrmx : -nrmx;
        x.set(0, x0 - alpha);
        const double a = alpha / nrmx, x0n = x0 / nrmx;
        const double nrmv = nrmx * std::sqrt(a * (a - 2 * x0n) + 1);
        if (nrmv > 0) {
            divideAll<double>(x, n, nrmv);
            return {alpha, 2.0, false};
        }
    }
    qvDebug(100, "dvhouse", "nrmx (%g) is too small\n", nrmx);
    return noReflection<double>(x, n, 2.0);
}

// Complex reflection: α = −‖x‖·x₀/|x₀| (−‖x‖ for x₀ = 0), τ = 2. The weight
// α/x₀ (1 for x₀ = 0; 0 without a reflection) goes through weight.
template <class X>
Reflection<Cx> reflectComplex(X &x, long n, double *weight = nullptr)
{
    const double d = normOf(x, n);
    if (d > 0) {
        const Cx x0 = x[0];
        const double ax0 = mag(x0);
        double w = 1;
        Cx alpha = -d;
        if (ax0 != 0) {
            w = -d / ax0;
            alpha = x0 * w;
        }
        const Cx u0 = x0 - alpha;
        x.set(0, u0);
        const double length = d * std::sqrt(1 - norm2(x0 / d) + norm2(u0 / d));
        if (length > 0) {
            divideAll<Cx>(x, n, length);
            if (weight != nullptr) *weight = w;
            return {alpha, Cx(2), false};
        }
    }
    if (weight != nullptr) *weight = 0;
    return noReflection<Cx>(x, n, Cx(2));
}

// Complex reflection onto a real multiple of e₁: α = ∓‖x‖ (the sign opposite
// to Re x₀), τ = 1 + num / conj(num) with num = x^H u / ‖x‖², u = x − α e₁.
template <class X>
Reflection<Cx> reflectComplexToReal(X &x, long n)
{
    const double d = normOf(x, n);
    if (d > 0) {
        const Cx x0 = x[0];
        const double alpha = x0.re < 0 ? d : -d;
        const Cx u0 = {x0.re - alpha, x0.im};
        x.set(0, u0);
        const double h = 1 - norm2(x0 / d);
        const double length = d * std::sqrt(norm2(u0 / d) + h);
        if (length > 0) {
            const Cx xd = x0 / d, ud = u0 / d;
            const Cx num = {ud.re * xd.re + h + ud.im * xd.im, ud.im * xd.re - ud.re * xd.im};
            const double n2 = norm2(num);
            const Cx tau = {1 + (num.re * num.re - num.im * num.im) / n2, 2 * num.re * num.im / n2};
            divideAll<Cx>(x, n, length);
            return {Cx(alpha), tau, false};
        }
    }
    return noReflection<Cx>(x, n, Cx(2));
}

// The plain reflection of the scalar type: real, or complex with complex α.
template <class S, class X>
Reflection<S> reflect(X &x, long n)
{
    if constexpr (kComplex<S>) {
        return reflectComplex(x, n);
    } else {
        return reflectReal(x, n);
    }
}

// Rows r0 … r0+len−1 of m ← (I − τ v v^H) · those rows, over the columns
// c0 … c1−1; scratch holds c1 − c0 elements.
template <class S, class VV, class SV>
void reflectRows(MatView<S> m, long r0, long len, long c0, long c1, const VV &v, S tau, SV &scratch)
{
    if (c1 <= c0) return;
    for (long c = c0; c < c1; c++) scratch.set(c - c0, S(0));
    for (long l = 0; l < len; l++) {
        const S cv = conj(v[l]);
        for (long c = c0; c < c1; c++) scratch.set(c - c0, scratch[c - c0] + cv * m(r0 + l, c));
    }
    for (long l = 0; l < len; l++) {
        const S f = v[l] * tau;
        for (long c = c0; c < c1; c++) m.set(r0 + l, c, m(r0 + l, c) - f * scratch[c - c0]);
    }
}

// Columns c0 … c0+len−1 of m ← those columns · (I − τ v v^H), over the rows
// r0 … r1−1.
template <class S, class VV>
void reflectColumns(MatView<S> m, long r0, long r1, long c0, long len, const VV &v, S tau)
{
    for (long r = r0; r < r1; r++) {
        S s = 0;
        for (long l = 0; l < len; l++) s += m(r, c0 + l) * v[l];
        s = s * tau;
        for (long l = 0; l < len; l++) m.set(r, c0 + l, m(r, c0 + l) - s * conj(v[l]));
    }
}

} // namespace qv::la

#endif
