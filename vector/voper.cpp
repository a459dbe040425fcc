#include "vector/voper.h"

#include <algorithm>

#include "vector/vfill.h"
#include "vector/voperator.h"
#include "vector/vopplugin.h"
#include "vector/vopspan.h"

namespace qv {

namespace {

using namespace element;

template <class T>
const char *operName()
{
    return TypedName<T, "?voper">::text;
}

// The five arithmetic operations work on a complex x when y is complex.
template <class T>
void matchImag(qvVectorRecord<T> *x, const qvVectorRecord<T> *y)
{
    if (y->imag != nullptr && x->imag == nullptr) VectorFill<T>::zeroImag(x);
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
    matchImag(x, y);
    if (offerPair(x, y, PluginOperation::plus)) return;
    HostWork<T> host(x, y);
    const PairSpan<T> v(x, y);
    const auto plus = [](T a, T b) { return add(a, b); };
    if (v.xi != nullptr && v.yi != nullptr) {
        zipParts(v.xr, v.xi, v.yr, v.yi, v.partners, plus);
    } else {
        zip(v.xr, v.yr, v.partners, plus);
    }
}

template <class T>
void VectorOperators<T>::minus(Vector *x, Vector *y, int reverse)
{
    matchImag(x, y);
    if (offerPair(x, y, PluginOperation::minus, reverse)) return;
    HostWork<T> host(x, y);
    const PairSpan<T> v(x, y);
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
    negate(v.xr + v.partners, v.n - v.partners);
    if (v.xi == nullptr) return;
    if (v.yi != nullptr) {
        zip(v.xi, v.yi, v.partners, [](T a, T b) { return sub(b, a); });
        negate(v.xi + v.partners, v.n - v.partners);
    } else {
        negate(v.xi, v.n);
    }
}

template <class T>
void VectorOperators<T>::times(Vector *x, Vector *y)
{
    matchImag(x, y);
    if (offerPair(x, y, PluginOperation::times)) return;
    HostWork<T> host(x, y);
    const PairSpan<T> v(x, y);
    const auto times = [](T a, T b) { return mul(a, b); };
    if (v.xi == nullptr) {
        zip(v.xr, v.yr, v.partners, times);
    } else if (v.yi != nullptr) {
        for (long k = 0; k < v.partners; k++) {
            const T ar = v.xr[k], ai = v.xi[k], br = v.yr[k], bi = v.yi[k];
            v.xr[k] = sub(mul(ar, br), mul(ai, bi));
            v.xi[k] = add(mul(ar, bi), mul(ai, br));
        }
    } else {
        zipParts(v.xr, v.xi, v.yr, v.yr, v.partners, times);
    }
    v.zeroMissing();
}

template <class T>
void VectorOperators<T>::divide(Vector *x, Vector *y, int reverse)
{
    matchImag(x, y);
    if (offerPair(x, y, PluginOperation::divide, reverse)) return;
    HostWork<T> host(x, y);
    const PairSpan<T> v(x, y);
    const char *name = operName<T>();
    if (v.xi == nullptr && reverse == 0 && !hasZero(v.yr, v.partners)) {
        zip(v.xr, v.yr, v.partners, [](T a, T b) { return quotient(a, b); });
    } else if (v.xi == nullptr && reverse != 0 && !hasZero(v.xr, v.partners)) {
        zip(v.xr, v.yr, v.partners, [](T a, T b) { return quotient(b, a); });
    } else {
        for (long k = 0; k < v.partners; k++) {
            T &xr = v.xr[k];
            const T yr = v.yr[k];
            if (v.xi == nullptr) {  // y is real too
                const T divisor = reverse != 0 ? xr : yr;
                const T dividend = reverse != 0 ? yr : xr;
                if (divisor == 0) {
                    warnDivideByZero(name);
                    xr = byZero<T>(dividend);
                } else {
                    xr = quotient(dividend, divisor);
                }
                continue;
            }
            T &xi = v.xi[k];
            const T yi = v.yi != nullptr ? v.yi[k] : T(0);
            if (reverse == 0 && v.yi == nullptr) {
                if (yr == 0) {
                    warnDivideByZero(name);
                    xr = byZero<T>(xr);
                    xi = byZero<T>(xi);
                } else {
                    xr = quotient(xr, yr);
                    xi = quotient(xi, yr);
                }
            } else if (reverse == 0) {
                if (yr == 0 && yi == 0) {
                    warnDivideByZero(name);
                    xr = byZero<T>(xr);
                    xi = byZero<T>(xi);
                } else {
                    const Real d = real<T>(squaredModulus(yr, yi));
                    const Real re = real<T>(add(product(xr, yr), product(xi, yi)));
                    const Real im = real<T>(sub(product(xi, yr), product(xr, yi)));
                    xr = fromReal<T>(re / d);
                    xi = fromReal<T>(im / d);
                }
            } else if (xr == 0 && xi == 0) {
                warnDivideByZero(name);
                xr = byZero<T>(yr);
                xi = byZero<T>(yi);
            } else {
                const Real d = real<T>(squaredModulus(xr, xi));
                const Real re = real<T>(add(product(yr, xr), product(yi, xi)));
                const Real im = real<T>(sub(product(yi, xr), product(yr, xi)));
                xr = fromReal<T>(re / d);
                xi = fromReal<T>(im / d);
            }
        }
    }
    v.zeroMissing();
}

template <class T>
void VectorOperators<T>::power(Vector *x, Vector *y, int reverse)
{
    matchImag(x, y);
    if (offerPair(x, y, PluginOperation::power, reverse)) return;
    HostWork<T> host(x, y);
    const PairSpan<T> v(x, y);
    if (v.xi == nullptr) {  // y is real too
        for (long k = 0; k < v.partners; k++) {
            const Real a = v.xr[k], b = v.yr[k];
            v.xr[k] = fromReal<T>(reverse != 0 ? element::power(b, a) : element::power(a, b));
        }
        std::fill(v.xr + v.partners, v.xr + v.n, T(reverse != 0 ? 0 : 1));
        return;
    }
    for (long k = 0; k < v.partners; k++) {
        Real ar = v.xr[k], ai = v.xi[k];
        const Real br = v.yr[k], bi = v.yi != nullptr ? Real(v.yi[k]) : Real(0);
        // The base and the exponent.
        const Real baseRe = reverse != 0 ? br : ar, baseIm = reverse != 0 ? bi : ai;
        Real expRe = reverse != 0 ? ar : br, expIm = reverse != 0 ? ai : bi;
        if (baseRe == 0 && baseIm == 0) {
            v.xr[k] = 0;
            v.xi[k] = 0;
        } else if (ai == 0 && bi == 0) {
            v.xr[k] = fromReal<T>(element::power(baseRe, expRe));
        } else {
            Real lr = baseRe, li = baseIm;
            complexLog(lr, li);
            expOfProduct(lr, li, expRe, expIm);
            v.xr[k] = fromReal<T>(expRe);
            v.xi[k] = fromReal<T>(expIm);
        }
    }
    // Missing elements: x ^ nothing is 1, nothing ^ x is 0.
    std::fill(v.xr + v.partners, v.xr + v.n, T(reverse != 0 ? 0 : 1));
    std::fill(v.xi + v.partners, v.xi + v.n, T(0));
}

template <class T>
void VectorOperators<T>::logical(Vector *x, Vector *y, Logic logic)
{
    VectorStorage<T>::releaseImag(x);
    constexpr PluginOperation operations[] = {PluginOperation::logiand, PluginOperation::logior,
                                              PluginOperation::logixor};
    if (offerPair(x, y, operations[static_cast<int>(logic)])) return;
    HostWork<T> host(x, y);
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
    const Real w = 1 - rate;
    if (y != nullptr && offerPair(x, y, PluginOperation::morph, double(w), double(rate))) return;
    HostWork<T> host(x, y);
    const long n = x->length;
    const long partners = y != nullptr ? std::clamp(y->length, 0L, n) : 0;
    const auto blend = [rate, w](T a, T b) { return fromReal<T>(rate * Real(b) + w * Real(a)); };
    const auto scale = [w](T a) { return fromReal<T>(w * Real(a)); };
    zip(x->data, partners > 0 ? y->data : nullptr, partners, blend);
    update(x->data + partners, n - partners, scale);
    if (x->imag == nullptr) return;
    const long imagPartners = y != nullptr && y->imag != nullptr ? partners : 0;
    zip(x->imag, imagPartners > 0 ? y->imag : nullptr, imagPartners, blend);
    update(x->imag + imagPartners, n - imagPartners, scale);
}

template struct VectorOperators<double>;
template struct VectorOperators<float>;
template struct VectorOperators<long>;
template struct VectorOperators<short>;

} // namespace qv
