/*
 * Writes ramps, constants, zeros and single elements into vectors, and moves, swaps or replaces
 * their real and imaginary parts. The filling operations share one pattern: look up a plug-in
 * operation list and, if it offers the operation, let the plug-in do it and return; otherwise loop
 * over the host arrays inside a HostWrite guard. The parts are handled by exchanging array
 * pointers in the record and then telling the plug-in instance, so the two views stay in step.
 * ramp also serves zeroImag and the real-vector case of imagToReal.
 */
#include "vector/vfill.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <span>
#include <type_traits>

#include "vector/vlock.h"

namespace qv {

namespace {

void reportBadIncrement()
{
    fputs("bad increment value\n", stderr);
}

// Truncation toward zero that saturates instead of overflowing; NaN gives 0.
template <class F>
long truncateToLong(F value)
{
    if (!(value == value)) return 0;
    // 2^63 is exact in floating point while LONG_MAX is not, so the limits are compared as powers
    // of two; a value at or beyond them must not reach the cast, which would be undefined.
    if (value >= static_cast<F>(0x1p63)) return LONG_MAX;
    if (value <= static_cast<F>(-0x1p63)) return LONG_MIN;
    return static_cast<long>(value);
}

// truncateToLong may already have saturated at LONG_MAX, where a plain + 1 would overflow.
long plusOne(long count)
{
    return count == LONG_MAX ? LONG_MAX : count + 1;
}

} // namespace

template <class T>
long VectorFill<T>::rampCount(long length, Ramp start, Ramp increment, Ramp end)
{
    // Equal start and end pass for any increment and count 1. A zero increment passes too and is
    // handled below.
    if ((increment > 0 && start > end) || (increment < 0 && start < end)) {
        reportBadIncrement();
        return -1;
    }
    if constexpr (std::is_integral_v<T>) {
        if (increment == 0) return end > 0 ? end : length;
        // The span of two longs may not fit a long.
        const __int128 steps = (static_cast<__int128>(end) - start) / increment;
        // From 10 by -3 to 1: steps is -9 / -3 = 3, so the count is 4 (10, 7, 4, 1). The clamp
        // comes before the narrowing cast, which would otherwise drop high bits.
        return plusOne(static_cast<long>(std::min<__int128>(steps < 0 ? -steps : steps, LONG_MAX)));
    } else {
        const Ramp epsilon = static_cast<Ramp>(1e-10);
        if (increment == 0) {
            const long k = truncateToLong(end + epsilon);
            return k > 0 ? k : length;
        }
        // The epsilon rescues quotients that rounding left just under a whole number: in double
        // arithmetic 0.3 / 0.1 gives 2.9999999999999996, which would truncate to 2; with the
        // epsilon it gives 3, and the count is 4.
        return plusOne(truncateToLong((end - start) / increment + epsilon));
    }
}

template <class T>
void VectorFill<T>::fillRamp(T *array, long count, Ramp start, Ramp increment)
{
    if constexpr (std::is_integral_v<T>) {
        // Unsigned arithmetic wraps where the signed form would overflow; the
        // conversion back keeps the low bits.
        const auto first = static_cast<unsigned long>(start);
        const auto step = static_cast<unsigned long>(increment);
        for (long i = 0; i < count; i++) {
            // For a short ramp from 32767 by 1, element 1 is computed as 32768 and stored as
            // -32768.
            array[i] = static_cast<T>(static_cast<long>(first + static_cast<unsigned long>(i) * step));
        }
    } else if (increment == 0) {
        // i * increment has the same value and sign for every i, so one
        // element stands for all: the common fill with zeros or a constant.
        std::fill_n(array, std::max(count, 0L), static_cast<T>(0) * increment + start);
    } else {
        // Each element is computed from its index rather than from its neighbour, so rounding
        // errors do not add up along the ramp.
        for (long i = 0; i < count; i++) array[i] = static_cast<T>(i) * increment + start;
    }
}

template <class T>
qvBool VectorFill<T>::ramp(Vector *x, Ramp start, Ramp increment, Ramp end, bool real, bool imag)
{
    // The count comes first so that a bad increment returns before x is touched or given an
    // imaginary part.
    const long count = rampCount(x->length, start, increment, end);
    if (count < 0) return QV_FALSE;
    // A ramp longer than x is cut: 0 by 1 to 9 counts 10, but a vector of length 4 receives only 0
    // to 3.
    const long filled = std::min(count, x->length);
    if (imag && x->imag == nullptr) VectorStorage<T>::allocImag(x, filled);

    if (const OperationList *ops = oneVectorOperations(x, isComplex(x));
        ops != nullptr && ops->has(VectorOp::rinit, VectorOp::iinit)) {
        // The plug-in gets the count before it is cut to x's length, along with that length. It
        // takes an int, so large counts saturate; a plain cast would turn 3000000000 into a
        // negative number.
        const int passedCount = static_cast<int>(std::min<long>(count, INT_MAX));
        auto fill = [&](VectorOp op) {
            return ops->get<op::Ramp>(op)(x->instance, x->length, start, increment, passedCount);
        };
        // The imaginary part is filled only after the real fill has returned 1.
        if (real && imag) return fill(VectorOp::rinit) == 1 && fill(VectorOp::iinit) == 1;
        return fill(real ? VectorOp::rinit : VectorOp::iinit);
    }
    // Elements past the ramp keep their values, so an unlocked x must be pulled before the partial
    // write and pushed whole afterwards.
    HostWrite guard(x);
    if (real) fillRamp(x->data, filled, start, increment);
    if (imag && x->imag != nullptr) fillRamp(x->imag, filled, start, increment);
    return QV_TRUE;
}

template <class T>
void VectorFill<T>::zeroImag(Vector *x)
{
    // An end of 0 with increment 0 covers the whole vector.
    ramp(x, 0, 0, 0, false, true);
}

template <class T>
void VectorFill<T>::erase(Vector *x, long start, long count, int outside)
{
    const long first = std::clamp(start, 0L, x->length);
    // Limiting n by what is left after first keeps the range inside x: with length 10, start 8 and
    // count 5, n becomes 2.
    const long n = std::clamp(count, 0L, x->length - first);
    if (const OperationList *ops = oneVectorOperations(x, isComplex(x));
        ops != nullptr && ops->has(VectorOp::rerase, VectorOp::ierase)) {
        ops->get<op::Erase>(VectorOp::rerase)(x->instance, x->length, first, n, outside);
        if (isComplex(x)) ops->get<op::Erase>(VectorOp::ierase)(x->instance, x->length, first, n, outside);
        return;
    }
    HostWrite guard(x);
    for (T *part : {x->data, x->imag}) {
        if (part == nullptr) continue;
        if (outside == 0) {
            std::fill_n(part + first, n, T(0));
        } else {
            // With length 10, first 2 and n 3, this zeroes elements 0 to 1 and 5 to 9 and keeps 2
            // to 4.
            std::fill(part, part + first, T(0));
            std::fill(part + first + n, part + x->length, T(0));
        }
    }
}

template <class T>
qvBool VectorFill<T>::indexFill(Vector *x, qvLVector index, T value, bool imagPart)
{
    // Passes 0 where ramp passes its filled count: scattered positions give no leading run that is
    // sure to be written.
    if (imagPart && x->imag == nullptr) VectorStorage<T>::allocImag(x, 0);
    if (const OperationList *ops = twoVectorOperations(x, index, x->plugin, isComplex(x), false);
        ops != nullptr && ops->has(VectorOp::ridxnums, VectorOp::iidxnums)) {
        syncForPlugin(x, index);
        return ops->get<op::IndexFill>(imagPart ? VectorOp::iidxnums : VectorOp::ridxnums)(
            x->instance, x->length, index->instance, index->length, value);
    }
    HostWrite guard(x);
    // The index vector is only read, so it is pulled but needs no push afterwards.
    pullForHost(index);
    T *part = imagPart ? x->imag : x->data;
    // Repeated positions are harmless because they store the same value. With length 4, the index
    // {1, 1, 7, -1} changes element 1 alone.
    for (long k : std::span(index->data, static_cast<size_t>(index->length))) {
        if (k >= 0 && k < x->length) part[k] = value;
    }
    return QV_TRUE;
}

template <class T>
qvBool VectorFill<T>::indexFillBoth(Vector *x, qvLVector index, T re, T im)
{
    // If the real fill fails, the imaginary part is neither made nor changed.
    if (indexFill(x, index, re, false) != QV_TRUE) return QV_FALSE;
    return indexFill(x, index, im, true);
}

template <class T>
qvBool VectorFill<T>::setElement(Vector *x, long position, T value, bool imagPart)
{
    // Unlike indexFill, this does not create a missing imaginary part.
    if (imagPart && x->imag == nullptr) return QV_FALSE;
    if (position < 0 || position >= x->length) return QV_FALSE;
    const VectorOp setter = imagPart ? VectorOp::iset : VectorOp::rset;
    if (const OperationList *ops = oneVectorOperations(x, isComplex(x)); ops != nullptr && ops->has(setter)) {
        return ops->get<op::SetElement>(setter)(x->instance, position, &value);
    }
    // On this path an unlocked x is pulled and pushed whole for a single element, so loops over
    // many elements are better served by locking x first.
    HostWrite guard(x);
    (imagPart ? x->imag : x->data)[position] = value;
    return QV_TRUE;
}

template <class T>
void VectorFill<T>::conj(Vector *x)
{
    if (x->imag == nullptr) return;
    if (const OperationList *ops = oneVectorOperations(x, true); ops != nullptr && ops->has(VectorOp::conj)) {
        ops->get<op::Conj>(VectorOp::conj)(x->instance, x->length);
        return;
    }
    HostWrite guard(x);
    for (T &v : std::span(x->imag, static_cast<size_t>(x->length))) {
        if constexpr (std::is_integral_v<T>) {
            // Two's-complement negation: the most negative value stays.
            v = static_cast<T>(0 - static_cast<std::make_unsigned_t<T>>(v));
        } else {
            v = -v;
        }
    }
}

template <class T>
void VectorFill<T>::imagToReal(Vector *x)
{
    // A real vector has an imaginary part of zero, so the result is a vector of zeros.
    if (x->imag == nullptr) {
        ramp(x, 0, 0, 0, true, false);
        return;
    }
    // The instance turns its own imaginary buffer into the real one.
    VectorStorage<T>::freeArray(x->plugin, x->data);
    x->data = x->imag;
    x->imag = nullptr;
    // x->data is already the former imaginary array here, so the instance is given the host array
    // that its new real buffer belongs to.
    if (x->instance != nullptr) vectorPluginRec(x->plugin)->takeimag(x->instance, x->data, x->length);
}

template <class T>
void VectorFill<T>::swapParts(Vector *x)
{
    if (x->imag == nullptr) zeroImag(x);
    // Called before the host pointers are exchanged, so imag and data are passed in the order they
    // will have after the swap.
    if (x->instance != nullptr) vectorPluginRec(x->plugin)->riswap(x->instance, x->imag, x->data, x->length);
    std::swap(x->data, x->imag);
}

template <class T>
void VectorFill<T>::install(Vector *x, T *array, long length, bool imagPart)
{
    if (x == nullptr) return;
    if (imagPart) {
        VectorStorage<T>::releaseImag(x);
        x->imag = array;
    } else {
        if (array != nullptr) VectorStorage<T>::releaseReal(x);
        x->data = array;
    }
    // The new elements are in the host array; left unlocked, x would have them overwritten by the
    // next pull.
    x->locked = QV_TRUE;
    // One length serves both parts, so the array of the other part must hold at least this many
    // elements.
    x->length = std::max(length, 0L);
    // A plug-in without transfers works on the host arrays it was handed, so
    // it is handed the new one; others build their buffer at the next push.
    if (x->instance != nullptr && array != nullptr) {
        const qvVectorPluginRec *rec = vectorPluginRec(x->plugin);
        if (!imagPart && rec->runlock == nullptr) rec->ralloc(x->instance, array, x->length);
        if (imagPart && rec->iunlock == nullptr) rec->ialloc(x->instance, array, x->length);
    }
}

// The member templates are defined in this source file, so another element type needs its own line
// here to link.
template struct VectorFill<double>;
template struct VectorFill<float>;
template struct VectorFill<long>;
template struct VectorFill<short>;

} // namespace qv

qvBool svinitcore(qvSVector x, long start, long increment, long end, qvBool real, qvBool imag)
{
    return qv::VectorFill<short>::ramp(x, start, increment, end, real != 0, imag != 0);
}
