#ifndef QV_VOPELEMENT_H
#define QV_VOPELEMENT_H

#include <climits>
#include <cmath>
#include <limits>
#include <type_traits>

#include "base/qvBase.h"
#include "vector/vmath.h"

// Element arithmetic of the operators, written once for the four element
// types.
//
// Exact integer results (sums, differences, products of integers, quotients
// of integers) wrap in two's complement without overflow: they are formed in
// unsigned 64-bit arithmetic and a short keeps the low 16 bits. Results that
// are not exact integer operations are computed in Real (double for long and
// short elements) and stored rounded with qvRound.

namespace qv::element {

template <class T>
inline constexpr bool isInteger = std::is_integral_v<T>;

// The type non-exact results are computed in: the element type itself for
// float and double, double for long and short.
template <class T>
using Real = std::conditional_t<isInteger<T>, double, T>;

// The type integer terms of a rounded result are formed in before they are
// converted to Real: long for the integer types.
template <class T>
using Term = std::conditional_t<isInteger<T>, long, T>;

template <class T>
constexpr T add(T a, T b)
{
    if constexpr (isInteger<T>) {
        return static_cast<T>(static_cast<unsigned long>(a) + static_cast<unsigned long>(b));
    } else {
        return a + b;
    }
}

template <class T>
constexpr T sub(T a, T b)
{
    if constexpr (isInteger<T>) {
        return static_cast<T>(static_cast<unsigned long>(a) - static_cast<unsigned long>(b));
    } else {
        return a - b;
    }
}

template <class T>
constexpr T mul(T a, T b)
{
    if constexpr (isInteger<T>) {
        return static_cast<T>(static_cast<unsigned long>(a) * static_cast<unsigned long>(b));
    } else {
        return a * b;
    }
}

template <class T>
constexpr T neg(T a)
{
    return sub<T>(0, a);
}

// -a: floating values change sign; integers wrap (the most negative value
// keeps its value).
template <class T>
constexpr T negative(T a)
{
    if constexpr (isInteger<T>) {
        return neg(a);
    } else {
        return -a;
    }
}

// |a|; the most negative integer keeps its value.
template <class T>
constexpr T absolute(T a)
{
    if constexpr (isInteger<T>) {
        return a < 0 ? neg(a) : a;
    } else {
        return std::fabs(a);
    }
}

// a / b for b != 0: integers truncate toward zero, and the one quotient that
// overflows (the most negative value by -1) wraps to itself.
template <class T>
constexpr T quotient(T a, T b)
{
    if constexpr (isInteger<T>) {
        if (b == -1) return neg(a);
        return static_cast<T>(a / b);
    } else {
        return a / b;
    }
}

// A value in the integer type I, truncated; one outside I's range, or NaN,
// gives I's most negative value.
template <class I>
I truncateOrMinimum(double value)
{
    constexpr double limit = static_cast<double>(std::numeric_limits<I>::max()) + 1.0;
    if (value >= -limit && value < limit) return static_cast<I>(value);
    return std::numeric_limits<I>::min();
}

// A double as an element by truncation: float rounds to nearest, double
// keeps it; long truncates toward zero (out of range or NaN: the most
// negative long); short truncates to an int by the same rule and keeps its
// low 16 bits.
template <class T>
T truncated(double value)
{
    if constexpr (std::is_same_v<T, long>) {
        return truncateOrMinimum<long>(value);
    } else if constexpr (std::is_same_v<T, short>) {
        return static_cast<short>(truncateOrMinimum<int>(value));
    } else {
        return static_cast<T>(value);
    }
}

// A computed value as an element: float and double as it is; long and short
// rounded with qvRound (halves up), a short through an int whose low 16 bits
// it keeps.
template <class T>
T fromReal(Real<T> value)
{
    if constexpr (std::is_same_v<T, long>) {
        return truncateOrMinimum<long>(qvRound(value));
    } else if constexpr (std::is_same_v<T, short>) {
        return static_cast<short>(truncateOrMinimum<int>(qvRound(value)));
    } else {
        return value;
    }
}

// An integer term (or a floating value) as a Real.
template <class T>
Real<T> real(Term<T> value)
{
    return static_cast<Real<T>>(value);
}

// a·b as a term: the product of two integers in long arithmetic.
template <class T>
Term<T> product(T a, T b)
{
    return mul<Term<T>>(a, b);
}

// re² + im² as a term.
template <class T>
Term<T> squaredModulus(T re, T im)
{
    return add(product(re, re), product(im, im));
}

// The result part of a division whose divisor is zero: float and double
// divide a non-zero dividend by the substitute 1e-10 (a zero one stays 0);
// integers have no substitute and give 0.
template <class T>
T byZero(Real<T> dividend)
{
    if constexpr (isInteger<T>) {
        return 0;
    } else {
        return dividend != 0 ? dividend / static_cast<T>(1e-10) : 0;
    }
}

template <class R>
R power(R base, R exponent)
{
    return std::pow(base, exponent);
}

// The complex logarithm and exponential of a pair, in place.
inline void complexLog(double &re, double &im)
{
    clog(&re, &im);
}

inline void complexLog(float &re, float &im)
{
    clogf(&re, &im);
}

inline void complexExp(double &re, double &im)
{
    cexp(&re, &im);
}

inline void complexExp(float &re, float &im)
{
    cexpf(&re, &im);
}

// (re, im) := exp((lr + li·i) · (re + im·i)): a complex power through the
// logarithm (lr, li) of its base, the exponent given in (re, im).
template <class R>
void expOfProduct(R lr, R li, R &re, R &im)
{
    const R er = re * lr - im * li;
    const R ei = im * lr + re * li;
    re = er;
    im = ei;
    complexExp(re, im);
}

} // namespace qv::element

#endif
