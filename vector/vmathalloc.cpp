/*
 * Builds the results that need a new vector: phases, differences, random numbers, sorted copies
 * and long vectors of positions. The value functions run an in-place function on a clone or a
 * fresh allocation; the position functions ask x's plug-in first and otherwise work on the host
 * arrays. A plug-in writes into an unlocked result, while the host code fills a locked one and
 * unlocks it at the end if x is unlocked.
 */
#include "vector/vmathalloc.h"

#include <algorithm>

#include "vector/valloc.h"
#include "vector/vfill.h"
#include "vector/vlock.h"
#include "vector/vmathprotocol.h"
#include "vector/vsort.h"

namespace qv {

namespace {

using Extrema = long (*)(void *x, long length, long n, long width, int flags, void *idx);

// Positions of up to n extrema of x in a new long vector of x's plug-in,
// which ends in x's lock state.
template <class T>
qvLVector extremaPositions(qvVectorRecord<T> *x, long n, long width, int flags, bool valleys)
{
    const VectorOp operation = valleys ? VectorOp::nmin : VectorOp::nmax;
    if (const auto inPlugin = pluginFunction<Extrema>(x, operation)) {
        qvLVector result = VectorStorage<long>::alloc(x->plugin, n, true);
        const long found = inPlugin(x->instance, x->length, n, width, flags, result->instance);
        // The answered count becomes the length, held between 0 and the room allocated: with n =
        // 5, a count of 3 gives length 3 and a count of -1 an empty vector.
        return VectorStorage<long>::resize(result, std::clamp(found, 0L, result->length));
    }
    pullForHost(x);
    qvLVector result = VectorStorage<long>::alloc(x->plugin, n, false);
    const long found =
        valleys ? PeakSearch<T>::valleys(result, x, width, flags) : PeakSearch<T>::peaks(result, x, width, flags);
    VectorStorage<long>::resize(result, std::clamp(found, 0L, result->length));
    // Unlocking comes last, so that the host array holds the final positions when they are
    // transferred.
    if (x->locked == 0) VectorTransfer<long>::unlock(result);
    return result;
}

} // namespace

template <class T>
auto VectorMathMake<T>::angle(Vector *x) -> Vector *
{
    if (x == nullptr) return nullptr;
    if (x->imag == nullptr) return VectorMake<T>::ramp(nullptr, 0, 0, x->length, QV_FALSE);
    return applied(x, VectorFunctions<T>::angle);
}

template <class T>
auto VectorMathMake<T>::codiff(Vector *x, double coef) -> Vector *
{
    if (x == nullptr) return nullptr;
    if (x->length <= 1) return VectorStorage<T>::alloc(x->plugin, 0, x->locked == 0);
    Vector *copy = applied(x, [coef](Vector *y) { VectorFunctions<T>::codiff(y, coef); });
    // The last element has no successor, so it is cut off: {1, 2, 4} with coef 0.5 gives {1.5, 3}.
    return VectorStorage<T>::resize(copy, x->length - 1);
}

template <class T>
auto VectorMathMake<T>::gauss(qvPlugin plugin, long length, T mean, T deviation, qvBool unlock) -> Vector *
{
    // Only the value 1 asks for an unlocked vector; any other non-zero value gives a locked one.
    Vector *x = VectorStorage<T>::alloc(plugin, length, unlock == 1);
    VectorFunctions<T>::gauss(x, mean, deviation);
    return x;
}

template <class T>
auto VectorMathMake<T>::randun(qvPlugin plugin, long length, qvBool unlock) -> Vector *
{
    Vector *x = VectorStorage<T>::alloc(plugin, length, unlock == 1);
    VectorFunctions<T>::randun(x);
    return x;
}

template <class T>
auto VectorMathMake<T>::median(Vector *x, Statistic<T> *medianOut) -> Vector *
{
    if (medianOut == nullptr) return nullptr;
    // The reduction sorts the vector it is given, so it gets the clone and x keeps its order.
    Vector *copy = VectorMake<T>::clone(x);
    *medianOut = VectorReduce<T>::median(copy);
    return copy;
}

template <class T>
qvLVector VectorMathMake<T>::peaks(Vector *x, long n, long width, int flags)
{
    return x != nullptr ? extremaPositions(x, n, width, flags, false) : nullptr;
}

template <class T>
qvLVector VectorMathMake<T>::valleys(Vector *x, long n, long width, int flags)
{
    return x != nullptr ? extremaPositions(x, n, width, flags, true) : nullptr;
}

// The positions start as 0, 1, 2, ... and move together with the elements: {30, 10, 20} becomes
// {10, 20, 30} with positions {1, 2, 0}.
template <class T>
qvLVector VectorMathMake<T>::sortIndex(Vector *x)
{
    if (x == nullptr || x->length < 2) return nullptr;
    const long n = x->length;
    if (const auto inPlugin = pluginFunction<op::Combine>(x, VectorOp::sortidx)) {
        qvLVector positions = VectorStorage<long>::alloc(x->plugin, n, true);
        VectorFill<long>::ramp(positions, 0, 1, n - 1, true, false);
        inPlugin(x->instance, positions->instance, n);
        return positions;
    }
    qvLVector positions = VectorMake<long>::ramp(nullptr, 0, 1, n - 1, QV_FALSE);
    {
        HostWrite<T> host(x);
        // Heap sort is not stable, so equal elements may come out with their positions in either
        // order.
        indexHeapSort(x->data, positions->data, n);
    }
    if (x->locked == 0) VectorTransfer<long>::unlock(positions);
    return positions;
}

template struct VectorMathMake<double>;
template struct VectorMathMake<float>;

// The integer types have no real-valued or random forms.
#define QV_INTEGER_MATH_MAKE(T)                                                              \
    template auto VectorMathMake<T>::codiff(Vector *, double) -> Vector *;                   \
    template auto VectorMathMake<T>::median(Vector *, Statistic<T> *) -> Vector *;           \
    template qvLVector VectorMathMake<T>::peaks(Vector *, long, long, int);                  \
    template qvLVector VectorMathMake<T>::valleys(Vector *, long, long, int);                \
    template qvLVector VectorMathMake<T>::sortIndex(Vector *);
// Members are listed one by one here, so a new method for the integer types must join the macro's
// list or its callers will not link.
QV_INTEGER_MATH_MAKE(long)
QV_INTEGER_MATH_MAKE(short)
#undef QV_INTEGER_MATH_MAKE

} // namespace qv
