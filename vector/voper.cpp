/*
 * Combines a vector y into a vector x, element by element and in place: arithmetic, logic on truth
 * values, and a weighted blend. An operator given as text is parsed and sent to its method; the
 * five arithmetic methods then share one sequence that makes x complex if needed, offers the work
 * to the plug-in and, failing that, runs the method's own loop on the host arrays. Loops pair
 * elements up to the partner count, and each operator has its own rule for the elements of x
 * beyond it. Arithmetic needs a non-null y, whereas the blend accepts null for either vector.
 */
#include "vector/voper.h"

#include <algorithm>

#include "vector/vfill.h"
#include "vector/voperator.h"
#include "vector/vopplugin.h"
#include "vector/vopspan.h"

namespace qv {

namespace {

using namespace element;

// The name handed to the operator parser and the divide-by-zero warning, chosen by element type.
template <class T>
const char *operName()
{
    return TypedName<T, "?voper">::text;
}

// The five arithmetic operations work on a complex x when y is complex.
template <class T>
void matchImag(qvVectorRecord<T> *x, const qvVectorRecord<T> *y)
{
    // This establishes what the host loops rely on: when x has no imaginary part, y has none
    // either. It must therefore run before the spans are built.
    if (y->imag != nullptr && x->imag == nullptr) VectorFill<T>::zeroImag(x);
}

// The steps of the five arithmetic operations: x becomes complex when y is;
// the plug-in gets the operation when it offers it (with the reversal flag
// for minus, divide and power); otherwise hostLoop runs on the host arrays.
template <class T, class F>
void arithmetic(qvVectorRecord<T> *x, qvVectorRecord<T> *y, Arith arith, int reverse, F hostLoop)
{
    matchImag(x, y);
    // The operation is found by offset, so the arithmetic entries of VectorOp must stay
    // consecutive and in the order of Arith, with Arith::plus at zero.
    const auto op = static_cast<VectorOp>(static_cast<int>(VectorOp::plus) + static_cast<int>(arith));
    // Plus and times go without the flag, since swapping their operands does not change the
    // result.
    if (takesReversal(arith) ? offerPair(x, y, op, reverse) : offerPair(x, y, op)) return;
    pullForHost(y);
    // The guard on x lives until hostLoop has returned, so it covers the whole change; y is only
    // read and needs none.
    HostWrite<T> host(x);
    hostLoop(PairSpan<T>(x, y));
}

} // namespace

template <class T>
void VectorOperators<T>::oper(Vector *x, const char *op, Vector *y)
{
    const ParsedOperator parsed = parseArith(op, operName<T>());
    switch (parsed.arith) {
    case Arith::plus: plus(x, y); break;
    case Arith::minus: minus(x, y, parsed.reverse); break;
    case Arith::times: times(x, y); break;
    case Arith::divide: divide(x, y, parsed.reverse); break;
    case Arith::power: power(x, y, parsed.reverse); break;
    }
}

template <class T>
void VectorOperators<T>::plus(Vector *x, Vector *y)
{
    arithmetic(x, y, Arith::plus, 0, [](const PairSpan<T> &v) {
        const auto plus = [](T a, T b) { return add(a, b); };
        if (v.xi != nullptr && v.yi != nullptr) {
            zipParts(v.xr, v.xi, v.yr, v.yi, v.partners, plus);
        } else {
            // A real y leaves the imaginary part of x alone. Elements without a partner keep their
            // value: {1, 2, 3} plus {10, 20} gives {11, 22, 3}.
            zip(v.xr, v.yr, v.partners, plus);
        }
    });
}

template <class T>
void VectorOperators<T>::minus(Vector *x, Vector *y, int reverse)
{
    arithmetic(x, y, Arith::minus, reverse, [reverse](const PairSpan<T> &v) {
        if (reverse == 0) {
            const auto minus = [](T a, T b) { return sub(a, b); };
            if (v.xi != nullptr && v.yi != nullptr) {
                zipParts(v.xr, v.xi, v.yr, v.yi, v.partners, minus);
            } else {
                zip(v.xr, v.yr, v.partners, minus);
            }
            return;
        }
        // y - x; elements without a partner are negated.
        zip(v.xr, v.yr, v.partners, [](T a, T b) { return sub(b, a); });
        // A missing y counts as 0, and 0 - x is -x: {5, 7, 9} reversed against {1, 2} gives {-4,
        // -5, -9}.
        negate(v.xr + v.partners, v.n - v.partners);
        if (v.xi == nullptr) return;
        if (v.yi != nullptr) {
            zip(v.xi, v.yi, v.partners, [](T a, T b) { return sub(b, a); });
            negate(v.xi + v.partners, v.n - v.partners);
        } else {
            // A real y has imaginary part 0 everywhere, so the whole length is negated, partners
            // included.
            negate(v.xi, v.n);
        }
    });
}

template <class T>
void VectorOperators<T>::times(Vector *x, Vector *y)
{
    arithmetic(x, y, Arith::times, 0, [](const PairSpan<T> &v) {
        const auto times = [](T a, T b) { return mul(a, b); };
        if (v.xi == nullptr) {
            zip(v.xr, v.yr, v.partners, times);
        } else if (v.yi != nullptr) {
            for (long k = 0; k < v.partners; k++) {
                // All four parts are read first because xr[k] is overwritten before xi[k] is
                // formed. For (1 + 2i)(3 + 4i) the parts are 3 - 8 = -5 and 4 + 6 = 10.
                const T ar = v.xr[k], ai = v.xi[k], br = v.yr[k], bi = v.yi[k];
                v.xr[k] = sub(mul(ar, br), mul(ai, bi));
                v.xi[k] = add(mul(ar, bi), mul(ai, br));
            }
        } else {
            // A real y scales both parts of x, hence yr in both places.
            zipParts(v.xr, v.xi, v.yr, v.yr, v.partners, times);
        }
        v.zeroMissing();
    });
}

// One element of a complex division: x / y, or y / x reversed.
template <class T>
void divideComplex(T &xr, T &xi, T yr, T yi, bool yComplex, int reverse, const char *name)
{
    using Real = element::Real<T>;
    // A real divisor divides each part directly, which keeps integer division truncating: for
    // long, (7 + 5i) / 2 gives 3 + 2i, where the general formula below would round 3.5 and 2.5 up
    // to 4 and 3.
    if (reverse == 0 && !yComplex) {
        if (yr == 0) {
            warnDivideByZero(name);
            xr = byZero<T>(xr);
            xi = byZero<T>(xi);
        } else {
            xr = quotient(xr, yr);
            xi = quotient(xi, yr);
        }
        return;
    }
    // The divisor and the dividend.
    const T dr = reverse != 0 ? xr : yr, di = reverse != 0 ? xi : yi;
    const T nr = reverse != 0 ? yr : xr, ni = reverse != 0 ? yi : xi;
    if (dr == 0 && di == 0) {
        warnDivideByZero(name);
        xr = byZero<T>(nr);
        xi = byZero<T>(ni);
        return;
    }
    // The quotient is the dividend times the divisor's conjugate over the squared modulus. For (1
    // + 2i) / (3 + 4i), d is 25, re is 11 and im is 2, giving 0.44 + 0.08i; the integer types
    // round both to 0.
    const Real d = real<T>(squaredModulus(dr, di));
    // A real dividend has no imaginary terms.
    const Real re = real<T>(yComplex ? add(product(nr, dr), product(ni, di)) : product(nr, dr));
    // A real y gets this far only when reversed, as the dividend: 10 / (1 + 2i) has d = 5, re = 10
    // and im = -20, giving 2 - 4i.
    const Real im = real<T>(yComplex ? sub(product(ni, dr), product(nr, di)) : neg(product(nr, di)));
    xr = fromReal<T>(re / d);
    xi = fromReal<T>(im / d);
}

template <class T>
void VectorOperators<T>::divide(Vector *x, Vector *y, int reverse)
{
    arithmetic(x, y, Arith::divide, reverse, [reverse](const PairSpan<T> &v) {
        const char *name = operName<T>();
        if (v.xi != nullptr) {
            for (long k = 0; k < v.partners; k++) {
                divideComplex(v.xr[k], v.xi[k], v.yr[k], v.yi != nullptr ? v.yi[k] : T(0), v.yi != nullptr, reverse,
                              name);
            }
        } else if (!hasZero(reverse != 0 ? v.xr : v.yr, v.partners)) {
            // The scan for zeros has covered every divisor in use, so quotient's condition b != 0
            // holds and these loops need no test per element.
            if (reverse == 0) {
                zip(v.xr, v.yr, v.partners, [](T a, T b) { return quotient(a, b); });
            } else {
                zip(v.xr, v.yr, v.partners, [](T a, T b) { return quotient(b, a); });
            }
        } else {
            // Both real: a zero divisor warns and leaves 0, or the dividend
            // over the substitute.
            for (long k = 0; k < v.partners; k++) {
                const T divisor = reverse != 0 ? v.xr[k] : v.yr[k];
                const T dividend = reverse != 0 ? v.yr[k] : v.xr[k];
                if (divisor == 0) {
                    warnDivideByZero(name);
                    v.xr[k] = byZero<T>(dividend);
                } else {
                    v.xr[k] = quotient(dividend, divisor);
                }
            }
        }
        v.zeroMissing();
    });
}

template <class T>
void VectorOperators<T>::power(Vector *x, Vector *y, int reverse)
{
    arithmetic(x, y, Arith::power, reverse, [reverse](const PairSpan<T> &v) {
        // Missing elements: x ^ nothing is 1, nothing ^ x is 0.
        const T missing = reverse != 0 ? 0 : 1;
        if (v.xi == nullptr) {  // y is real too
            for (long k = 0; k < v.partners; k++) {
                const Real a = v.xr[k], b = v.yr[k];
                // Integer powers are computed in double and rounded, halves up: for long, 2 ^ 3
                // gives 8 and 2 ^ -1 gives 1.
                v.xr[k] = fromReal<T>(reverse != 0 ? element::power(b, a) : element::power(a, b));
            }
            std::fill(v.xr + v.partners, v.xr + v.n, missing);
            return;
        }
        for (long k = 0; k < v.partners; k++) {
            const Real ar = v.xr[k], ai = v.xi[k];
            const Real br = v.yr[k], bi = v.yi != nullptr ? Real(v.yi[k]) : Real(0);
            const Real baseRe = reverse != 0 ? br : ar, baseIm = reverse != 0 ? bi : ai;
            Real expRe = reverse != 0 ? ar : br, expIm = reverse != 0 ? ai : bi;
            if (baseRe == 0 && baseIm == 0) {
                // A zero base has no logarithm, so it is handled first and gives 0, for a zero
                // exponent too.
                v.xr[k] = 0;
                v.xi[k] = 0;
            } else if (ai == 0 && bi == 0) {
                // Both operands are real here, and xi[k] needs no store because it is already 0.
                v.xr[k] = fromReal<T>(element::power(baseRe, expRe));
            } else {
                // The power is exp(exponent · log(base)), and expOfProduct leaves it in expRe and
                // expIm. For i ^ 2 the logarithm is (0, π/2), the product (0, π) and the result
                // -1, up to rounding.
                Real lr = baseRe, li = baseIm;
                complexLog(lr, li);
                expOfProduct(lr, li, expRe, expIm);
                v.xr[k] = fromReal<T>(expRe);
                v.xi[k] = fromReal<T>(expIm);
            }
        }
        std::fill(v.xr + v.partners, v.xr + v.n, missing);
        std::fill(v.xi + v.partners, v.xi + v.n, T(0));
    });
}

template <class T>
void VectorOperators<T>::logical(Vector *x, Vector *y, Logic logic)
{
    // Only real parts count as truth values, so 0 + 3i is false. The imaginary part goes before
    // the plug-in is asked, so both routes see a real x.
    VectorStorage<T>::releaseImag(x);
    // Indexed by the value of Logic, so the order must follow that enumeration.
    constexpr VectorOp operations[] = {VectorOp::logiand, VectorOp::logior,
                                              VectorOp::logixor};
    if (offerPair(x, y, operations[static_cast<int>(logic)])) return;
    pullForHost(y);
    HostWrite<T> host(x);
    // Elements without a partner are not touched: on the host, {5, 0, 7} and {2, 3} under
    // conjunction give {1, 0, 7}.
    const PairSpan<T> v(x, y);
    switch (logic) {
    case Logic::conjunction: zip(v.xr, v.yr, v.partners, [](T a, T b) { return T(a != 0 && b != 0); }); break;
    case Logic::disjunction: zip(v.xr, v.yr, v.partners, [](T a, T b) { return T(a != 0 || b != 0); }); break;
    case Logic::exclusive: zip(v.xr, v.yr, v.partners, [](T a, T b) { return T((a != 0) != (b != 0)); }); break;
    }
}

template <class T>
void VectorOperators<T>::morph(Vector *x, Vector *y, Real rate)
{
    if (x == nullptr) return;
    // The weight of x: rate 0 keeps x and rate 1 takes y. With rate 0.25, x = 8 and y = 4 give 1 +
    // 6 = 7.
    const Real w = 1 - rate;
    if (y != nullptr && offerPair(x, y, VectorOp::morph, double(w), double(rate))) return;
    pullForHost(y);
    HostWrite<T> host(x);
    const long n = x->length;
    // A null y has no partners. Elements of x without one are blended with 0, that is, scaled by
    // w: an 8 at rate 0.25 becomes 6.
    const long partners = y != nullptr ? std::clamp(y->length, 0L, n) : 0;
    const auto blend = [rate, w](T a, T b) { return fromReal<T>(rate * Real(b) + w * Real(a)); };
    const auto scale = [w](T a) { return fromReal<T>(w * Real(a)); };
    zip(x->data, partners > 0 ? y->data : nullptr, partners, blend);
    update(x->data + partners, n - partners, scale);
    // Unlike arithmetic, the blend never makes x complex: a real x ignores the imaginary part of
    // y.
    if (x->imag == nullptr) return;
    // When y is real, this count is 0 and the whole imaginary part of x is scaled by w.
    const long imagPartners = y != nullptr && y->imag != nullptr ? partners : 0;
    zip(x->imag, imagPartners > 0 ? y->imag : nullptr, imagPartners, blend);
    update(x->imag + imagPartners, n - imagPartners, scale);
}

template struct VectorOperators<double>;
template struct VectorOperators<float>;
template struct VectorOperators<long>;
template struct VectorOperators<short>;

} // namespace qv
