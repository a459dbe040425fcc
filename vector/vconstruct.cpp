/*
 * Builds new vectors out of existing ones, number ramps or plain arrays, and converts vectors
 * between element types. A constructor first allocates its result, as a rule with the source's
 * plug-in and lock state, and adds an imaginary array where one is needed, since a fresh vector is
 * real and uninitialised. Many then try the plug-in's operations on the instances and fall back to
 * the host arrays when an operation or instance is missing. On the host path the sources are
 * pulled before their arrays are read, and the result is pushed after its arrays are written, so
 * that order must be kept.
 */
#include "vector/vconstruct.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "base/qvDebug.h"
#include "vector/vcopy.h"
#include "vector/vfill.h"
#include "vector/vlock.h"
#include "vector/vrange.h"

namespace qv {

namespace {

// The new vector allocated like x: x's plug-in (or the default one), and
// unlocked when x is.
template <class T, class U>
qvVectorRecord<T> *allocLike(const qvVectorRecord<U> *x, long length)
{
    // The element type T of the result is independent of x's type U, which lets convert use this
    // too. x must not be null.
    return VectorStorage<T>::alloc(x->plugin, length, x->locked == 0);
}

// A clone of x changed in place by change; null for a null x.
template <class T, class F>
qvVectorRecord<T> *changedClone(qvVectorRecord<T> *x, F change)
{
    // The change works on the clone, so x keeps its elements. The null check covers both a null x
    // and a failed allocation.
    qvVectorRecord<T> *result = VectorMake<T>::clone(x);
    if (result != nullptr) change(result);
    return result;
}

template <class T>
void fillZeros(T *array, long from, long to)
{
    if (array != nullptr && from < to) std::fill(array + from, array + to, T(0));
}

} // namespace

template <class T>
auto VectorMake<T>::clone(Vector *x) -> Vector *
{
    if (x == nullptr) return nullptr;
    Vector *result = allocLike<T>(x, x->length);
    if (result == nullptr) return nullptr;
    // The imaginary array must exist before the copy, or x's imaginary elements would have nowhere
    // to go.
    if (x->imag != nullptr) VectorStorage<T>::allocImag(result);
    VectorCopy<T>::copy(result, x);
    return result;
}

template <class T>
auto VectorMake<T>::realPart(Vector *x) -> Vector *
{
    // The result gets no imaginary array, so it stays real even when x is complex.
    Vector *result = allocLike<T>(x, x->length);
    if (result != nullptr) VectorCopy<T>::copy(result, x);
    return result;
}

template <class T>
auto VectorMake<T>::imagPart(Vector *x) -> Vector *
{
    // A real x has no array to copy, so the zeros come from a ramp with start and increment 0.
    // That result is locked and bound to the default plug-in, whatever x uses.
    if (x->imag == nullptr) return ramp(nullptr, 0, 0, static_cast<Ramp>(x->length), QV_FALSE);
    Vector *result = allocLike<T>(x, x->length);
    if (result == nullptr) return nullptr;
    if (const OperationList *ops = twoVectorOperations(result, x, x->plugin, true, false);
        ops != nullptr && ops->has(VectorOp::icopyr)) {
        syncForPlugin(result, x);
        ops->get<op::Copy>(VectorOp::icopyr)(result->instance, x->instance, x->length);
        // When x is not plug-in computable, control goes on to the host path, which writes the
        // same elements into the host array.
        if (pluginComputable(x)) return result;
    }
    pullForHost(x);
    std::copy_n(x->imag, x->length, result->data);
    pushAfterHost(result);
    return result;
}

template <class T>
auto VectorMake<T>::conjugate(Vector *x) -> Vector *
{
    return changedClone(x, VectorFill<T>::conj);
}

template <class T>
auto VectorMake<T>::complex(Vector *re, Vector *im) -> Vector *
{
    if (re == nullptr && im == nullptr) return nullptr;
    // The shorter operand sets the length: parts of 5 and 3 elements give 3. With one part
    // missing, the other's length counts alone.
    const long n = re == nullptr ? im->length : im == nullptr ? re->length : std::min(re->length, im->length);
    Vector *result = VectorStorage<T>::allocComplex(nullptr, n, false);
    if (result == nullptr) return nullptr;
    const auto given = {re, im};
    // A missing part passes every test, so it never decides the outcome by itself.
    auto every = [&given](auto test) {
        return std::all_of(given.begin(), given.end(), [&](Vector *v) { return v == nullptr || test(v); });
    };
    // The result was allocated locked; it is unlocked only if no given part is locked.
    if (result->instance != nullptr && every([](Vector *v) { return v->locked == 0; })) {
        VectorTransfer<T>::setLock(result, QV_FALSE);
    }
    // The plug-in copies only what is given; with a part missing, the host
    // path writes its zeros.
    const OperationList *ops = result->instance != nullptr ? operationList(result->plugin, VectorTraits<T>::listIndex, true)
                                                           : nullptr;
    if (ops != nullptr && ops->has(VectorOp::rcopy, VectorOp::rcopyi) && re != nullptr && im != nullptr &&
        every([](Vector *v) { return v->instance != nullptr; }) && (pluginComputable(re) || pluginComputable(im))) {
        // The copies below read instances only, so locked operands are pushed to theirs first.
        for (Vector *v : given) {
            if (v->locked != 0) VectorTransfer<T>::push(v, 1);
        }
        ops->get<op::Copy>(VectorOp::rcopy)(result->instance, re->instance, n);
        // Reads im's real part and writes it to the result's imaginary part, as the host path does
        // with im's data array.
        ops->get<op::Copy>(VectorOp::rcopyi)(result->instance, im->instance, n);
        if (pluginComputable(result)) return result;
    }
    pullForHost(re);
    pullForHost(im);
    for (auto [part, source] : {std::pair{result->data, re}, std::pair{result->imag, im}}) {
        if (source != nullptr) {
            std::copy_n(source->data, n, part);
        } else {
            // New arrays are not cleared, so a missing part has to be zeroed explicitly.
            fillZeros(part, 0, n);
        }
    }
    pushAfterHost(result);
    return result;
}

template <class T>
auto VectorMake<T>::swapped(Vector *x) -> Vector *
{
    return changedClone(x, VectorFill<T>::swapParts);
}

template <class T>
auto VectorMake<T>::cut(Vector *x, long offset, long length) -> Vector *
{
    // A negative length is treated as 0 and gives an empty vector.
    Vector *result = allocLike<T>(x, std::max(length, 0L));
    if (result == nullptr) return nullptr;
    if (x->imag != nullptr) VectorStorage<T>::allocImag(result);
    const Overlap range = overlap(offset, result->length, x->length);
    // The plug-in copies only a range that lies wholly inside x; otherwise
    // the host path writes the zeros.
    if (x->instance != nullptr && result->instance != nullptr && offset >= 0 &&
        range.count() == result->length && vectorPluginRec(x->plugin)->get_rptr(x->instance) != nullptr) {
        const OperationList *ops = operationList(x->plugin, VectorTraits<T>::listIndex, isComplex(x));
        if (ops != nullptr && ops->has(VectorOp::radd, VectorOp::iadd)) {
            // radd and iadd serve as copies between positions: from offset in x to position 0 of
            // the result.
            ops->get<op::Add>(VectorOp::radd)(result->instance, 0, x->instance, offset, result->length, 0);
            if (isComplex(result)) {
                ops->get<op::Add>(VectorOp::iadd)(result->instance, 0, x->instance, offset, result->length, 0);
            }
            if (pluginComputable(result)) return result;
        }
    }
    pullForHost(x);
    // [inside, outside) of the result comes from x; the rest is zeros.
    const long inside = range.count() > 0 ? long(WideIndex(range.first) - offset) : 0;
    // For x of 5 elements, offset -2 and length 4, the overlap is x[0] and x[1], so inside is 2
    // and outside 4: the result is 0, 0, x[0], x[1]. Offset 3 gives inside 0 and outside 2, so two
    // zeros follow x[3] and x[4]. Without any overlap both are 0 and the last fill clears
    // everything.
    const long outside = inside + range.count();
    for (auto [part, source] : {std::pair{result->data, x->data}, std::pair{result->imag, x->imag}}) {
        if (part == nullptr) continue;
        fillZeros(part, 0, inside);
        std::copy_n(source + range.first, range.count(), part + inside);
        fillZeros(part, outside, result->length);
    }
    pushAfterHost(result);
    return result;
}

template <class T>
auto VectorMake<T>::cat(Vector *x, Vector *y) -> Vector *
{
    Vector *result = allocLike<T>(x, x->length + y->length);
    if (result == nullptr) return nullptr;
    // One complex operand is enough to make the result complex.
    if (x->imag != nullptr || y->imag != nullptr) VectorStorage<T>::allocImag(result);
    // The plug-in path needs both parts from both operands; with one of them
    // real, the host path writes its imaginary zeros.
    if (x->locked == 0 && result->instance != nullptr && x->instance != nullptr && y->instance != nullptr &&
        isComplex(x) == isComplex(y)) {
        const OperationList *ops = operationList(result->plugin, VectorTraits<T>::listIndex, isComplex(result));
        if (ops != nullptr && ops->has(VectorOp::rcopy, VectorOp::radd, VectorOp::icopy, VectorOp::iadd)) {
            if (y->locked != 0) VectorTransfer<T>::push(y, 1);
            ops->get<op::Copy>(VectorOp::rcopy)(result->instance, x->instance, x->length);
            // Appends y behind x's elements: with 3 elements in x and 2 in y, y lands at positions
            // 3 and 4.
            ops->get<op::Add>(VectorOp::radd)(result->instance, x->length, y->instance, 0, y->length, 0);
            if (isComplex(result)) {
                ops->get<op::Copy>(VectorOp::icopy)(result->instance, x->instance, x->length);
                ops->get<op::Add>(VectorOp::iadd)(result->instance, x->length, y->instance, 0, y->length, 0);
            }
            // The result is unlocked here, like x, so its elements stay in the instance and the
            // host arrays are not filled.
            return result;
        }
    }
    pullForHost(x);
    pullForHost(y);
    long at = 0;
    for (Vector *source : {x, y}) {
        std::copy_n(source->data, source->length, result->data + at);
        if (result->imag != nullptr) {
            if (source->imag != nullptr) {
                std::copy_n(source->imag, source->length, result->imag + at);
            } else {
                // A real operand joined to a complex one contributes imaginary zeros over its own
                // stretch of the result.
                fillZeros(result->imag, at, at + source->length);
            }
        }
        at += source->length;
    }
    pushAfterHost(result);
    return result;
}

template <class T>
auto VectorMake<T>::indexed(Vector *x, qvLVector index, T re, T im, bool real, bool imag) -> Vector *
{
    return changedClone(x, [&](Vector *result) {
        if (real && imag) {
            VectorFill<T>::indexFillBoth(result, index, re, im);
        } else {
            // A single part takes a single value: re for the real part, otherwise im, with the
            // imag flag naming the target.
            VectorFill<T>::indexFill(result, index, real ? re : im, imag);
        }
    });
}

template <class T>
auto VectorMake<T>::ramp(qvPlugin plugin, Ramp start, Ramp increment, Ramp end, qvBool unlock) -> Vector *
{
    qvDebug(100, TypedName<T, "x?vinitul">::text, "unlock_flag = %d\n", unlock);
    const long count = VectorFill<T>::rampCount(0, start, increment, end);
    // An empty ramp still returns a vector, of length 0, so callers do not get null for it.
    if (count <= 0) {
        fputs("wrong value\n", stderr);
        return VectorStorage<T>::alloc(plugin, 0, unlock == 1);
    }
    Vector *result = VectorStorage<T>::alloc(plugin, count, unlock == 1);
    if (result == nullptr) return nullptr;
    if (unlock == 1 && result->instance != nullptr) {
        const OperationList *ops = operationList(result->plugin, VectorTraits<T>::listIndex, false);
        if (ops != nullptr && ops->has(VectorOp::rinit)) {
            // The operation takes the count twice, once as an int. Clamping keeps the cast in
            // range: 3000000000 is passed as 2147483647, while count keeps the full value.
            const int passedCount = static_cast<int>(std::min<long>(count, INT_MAX));
            ops->get<op::Ramp>(VectorOp::rinit)(result->instance, count, start, increment, passedCount);
            return result;
        }
    }
    VectorFill<T>::fillRamp(result->data, count, start, increment);
    pushAfterHost(result);
    return result;
}

template <class T>
auto VectorMake<T>::complexRamp(qvPlugin plugin, Ramp start, Ramp increment, Ramp end, qvBool unlock)
    -> Vector *
{
    Vector *result = ramp(plugin, start, increment, end, unlock);
    if (result == nullptr) return nullptr;
    // ramp has filled the real part only. The new imaginary array is uninitialised until the next
    // call writes the same ramp into it.
    VectorStorage<T>::allocImag(result);
    VectorFill<T>::ramp(result, start, increment, end, false, true);
    return result;
}

template <class T>
auto VectorMake<T>::copyOf(qvPlugin plugin, const T *array, long length) -> Vector *
{
    Vector *result = VectorStorage<T>::alloc(plugin, length, false);
    // Copies result->length elements, not length, because allocation turns a negative length into
    // 0; a length of -1 thus copies nothing.
    if (result != nullptr) std::copy_n(array, result->length, result->data);
    return result;
}

// The member bodies are visible only here, so a further element type needs its own instantiation
// or its callers will not link.
template struct VectorMake<double>;
template struct VectorMake<float>;
template struct VectorMake<long>;
template struct VectorMake<short>;

namespace {

// Truncation toward zero where the value fits [-2^(bits-1), 2^(bits-1));
// anything else, NaN included, gives the most negative value of that width.
template <class I>
I truncateOrMinimum(double value)
{
    // This is 2^(bits-1) as a double, for example 2147483648 for a 32-bit int. The maximum of a
    // 64-bit long already rounds up to 2^63, and adding 1 leaves that unchanged.
    constexpr double limit = static_cast<double>(std::numeric_limits<I>::max()) + 1.0;
    // The test must precede the cast, since casting an out-of-range double is undefined. NaN fails
    // both comparisons and so reaches the minimum.
    if (value >= -limit && value < limit) return static_cast<I>(value);
    return std::numeric_limits<I>::min();
}

// For double to short, 70000.0 becomes the int 70000 and then 4464 (70000 - 65536), while 1e10
// becomes the most negative int, whose low 16 bits give 0.
template <class To, class From>
To convertElement(From value)
{
    if constexpr (std::is_same_v<From, double> && std::is_same_v<To, long>) {
        return truncateOrMinimum<long>(value);
    } else if constexpr (std::is_same_v<From, double> && std::is_same_v<To, short>) {
        // Through a 32-bit integer, keeping its low 16 bits (no saturation).
        return static_cast<short>(truncateOrMinimum<int>(value));
    } else {
        return static_cast<To>(value);
    }
}

} // namespace

template <class To, class From>
qvVectorRecord<To> *convert(qvVectorRecord<From> *x)
{
    // Conversion has no plug-in path: x's host arrays must be current before the transforms read
    // them, and the result is pushed once both parts are written.
    pullForHost(x);
    qvVectorRecord<To> *result = allocLike<To>(x, x->length);
    if (result == nullptr) return nullptr;
    if (x->imag != nullptr) VectorStorage<To>::allocImag(result);
    std::transform(x->data, x->data + x->length, result->data, convertElement<To, From>);
    if (x->imag != nullptr) std::transform(x->imag, x->imag + x->length, result->imag, convertElement<To, From>);
    pushAfterHost(result);
    return result;
}

// These six pairs are the ones the header's conversion functions call; another pair needs a line
// here as well.
template qvVectorRecord<float> *convert(qvVectorRecord<double> *);
template qvVectorRecord<long> *convert(qvVectorRecord<double> *);
template qvVectorRecord<short> *convert(qvVectorRecord<double> *);
template qvVectorRecord<double> *convert(qvVectorRecord<short> *);
template qvVectorRecord<float> *convert(qvVectorRecord<short> *);
template qvVectorRecord<long> *convert(qvVectorRecord<short> *);

} // namespace qv
