/*
 * Builds new vectors from existing ones: positions or values of non-zero elements, elements
 * gathered by an index list, masks, morphed copies and histogram counts. The searches try the
 * plug-in's own find first and otherwise count on the host, allocate exactly that many elements
 * and fill them in a second pass. The scalar searches reduce to these by marking a clone with a
 * comparison and, for values, gathering from the original through remap. Results belong to the
 * caller, and intermediate vectors are released here. The histograms reduce both kinds of bin
 * description to ascending edges and place each value by binary search.
 */
#include "vector/vxoper.h"

#include <algorithm>
#include <cmath>

#include "vector/vfill.h"
#include "vector/vmath.h"
#include "vector/vopplugin.h"

namespace qv {

namespace {

template <class T>
bool isNonZero(const qvVectorRecord<T> *x, long k)
{
    // NaN differs from 0 and so counts as non-zero; negative zero does not.
    return x->data[k] != 0 || (x->imag != nullptr && x->imag[k] != 0);
}

template <class T>
long countNonZero(const qvVectorRecord<T> *x)
{
    long count = 0;
    // Uses the same test as the loops that fill the results. If the two ever disagreed, those
    // loops would write past the allocated length or leave elements unset.
    for (long k = 0; k < x->length; k++) count += isNonZero(x, k) ? 1 : 0;
    return count;
}

// A new vector of length zeros bound to plugin (the default one for null).
template <class T>
qvVectorRecord<T> *zeros(qvPlugin plugin, long length)
{
    qvVectorRecord<T> *result = VectorStorage<T>::alloc(plugin, length, false);
    if (result != nullptr) VectorFill<T>::ramp(result, 0, 0, 0, true, false);
    return result;
}

// The positions of x's non-zero elements that the plug-in's "find" answers,
// as an unlocked long vector; null when the plug-in has no "find".
template <class T>
qvLVector findOnPlugin(qvVectorRecord<T> *x)
{
    const OperationList *list = oneVectorOperations(x, isComplex(x));
    if (list == nullptr || !list->has(VectorOp::find)) return nullptr;
    long count = 0;
    // The call returns the instance holding the positions and stores their number in count, which
    // must be known before the instance can be wrapped as a vector.
    void *instance = list->get<op::Find>(VectorOp::find)(x->instance, x->length, &count);
    return VectorStorage<long>::allocFromInstance(x->plugin, instance, count, false);
}

// These overloads let the Histograms templates reach the double or float routine through the
// vector's type.
double smallest(qvDVector x)
{
    return dvmin(x, nullptr);
}

float smallest(qvFVector x)
{
    return fvmin(x, nullptr);
}

double largest(qvDVector x)
{
    return dvmax(x, nullptr);
}

float largest(qvFVector x)
{
    return fvmax(x, nullptr);
}

} // namespace

template <class T>
qvLVector AllocatingOperators<T>::find(Vector *x)
{
    // A null answer, for whatever reason, falls through to the host search.
    if (qvLVector onPlugin = findOnPlugin(x)) return onPlugin;
    pullForHost(x);
    qvLVector result = VectorStorage<long>::alloc(x->plugin, countNonZero(x), false);
    if (result == nullptr) return nullptr;
    long *positions = result->data;
    for (long k = 0; k < x->length; k++) {
        // Positions are 0-based and ascending: 0, 5, 0, 7 gives 1, 3.
        if (isNonZero(x, k)) *positions++ = k;
    }
    // The result follows x: if x's valid elements are with its plug-in, the result moves there
    // too. This has to wait until the host array is filled.
    if (!x->locked) VectorTransfer<long>::unlock(result);
    return result;
}

template <class T>
auto AllocatingOperators<T>::findValues(Vector *x) -> Vector *
{
    if (qvLVector positions = findOnPlugin(x)) {
        Vector *result = remap(x, positions);
        // Released whether or not remap succeeded; a null result is simply passed on.
        VectorStorage<long>::release(positions);
        return result;
    }
    pullForHost(x);
    const long count = countNonZero(x);
    Vector *result = isComplex(x) ? VectorStorage<T>::allocComplex(x->plugin, count, false)
                                  : VectorStorage<T>::alloc(x->plugin, count, false);
    if (result == nullptr) return nullptr;
    long i = 0;
    for (long k = 0; k < x->length; k++) {
        if (!isNonZero(x, k)) continue;
        result->data[i] = x->data[k];
        if (x->imag != nullptr) result->imag[i] = x->imag[k];
        i++;
    }
    if (!x->locked) VectorTransfer<T>::unlock(result);
    return result;
}

template <class T>
auto AllocatingOperators<T>::remap(Vector *x, qvLVector index) -> Vector *
{
    // The result is complex exactly when x is, which is why the host loop may read x->imag after
    // testing only result->imag.
    Vector *result = isComplex(x) ? VectorStorage<T>::allocComplex(x->plugin, index->length, false)
                                  : VectorStorage<T>::alloc(x->plugin, index->length, false);
    if (result == nullptr) return nullptr;
    if (const OperationList *list = twoVectorOperations(x, index, result->plugin, isComplex(result), false);
        list != nullptr && list->has(VectorOp::remap)) {
        // Both steps come before the call because it reads the instances of x, index and result,
        // which must be current by then.
        syncForPlugin(x, index);
        VectorTransfer<T>::unlock(result);
        list->get<op::Remap>(VectorOp::remap)(result->instance, index->instance, result->length, x->instance,
                                              x->length);
        return result;
    }
    pullForHost(x);
    pullForHost(index);
    for (long i = 0; i < result->length; i++) {
        const long p = index->data[i];
        // An index outside x yields 0 and keeps its place. With x = 5, 6, 7 the list 2, -1, 0, 3
        // gives 7, 0, 5, 0.
        const bool inside = p >= 0 && p < x->length;
        result->data[i] = inside ? x->data[p] : T(0);
        if (result->imag != nullptr) result->imag[i] = inside ? x->imag[p] : T(0);
    }
    if (!x->locked) VectorTransfer<T>::unlock(result);
    return result;
}

template <class T>
qvLVector AllocatingOperators<T>::scfind(Vector *x, const char *op, T value)
{
    // sceval overwrites its vector with marks, so it works on a clone and x keeps its values. For
    // a real x = 3, 8, 5 and "greater than 4" the marks are 0, 1, 1 and the positions 1, 2.
    Vector *marks = VectorMake<T>::clone(x);
    if (marks == nullptr) return nullptr;
    ValueOperators<T>::sceval(marks, op, value);
    qvLVector positions = find(marks);
    VectorStorage<T>::release(marks);
    return positions;
}

template <class T>
auto AllocatingOperators<T>::scfindValues(Vector *x, const char *op, T value) -> Vector *
{
    qvLVector positions = scfind(x, op, value);
    if (positions == nullptr) return nullptr;
    // Gathers from x, not from the marks, which hold only the outcome of the comparison.
    Vector *result = remap(x, positions);
    VectorStorage<long>::release(positions);
    return result;
}

template <class T>
auto AllocatingOperators<T>::idxmask(qvLVector index, long length) -> Vector *
{
    Vector *result = VectorStorage<T>::alloc(nullptr, length, false);
    if (result != nullptr) ValueOperators<T>::idxmask(result, index);
    return result;
}

template <class T>
auto AllocatingOperators<T>::morph(Vector *x, Vector *y, Real rate) -> Vector *
{
    if (x == nullptr && y == nullptr) return nullptr;
    // A missing x is replaced by zeros of y's length; otherwise a clone is morphed in place and x
    // stays unchanged.
    Vector *result = x != nullptr ? VectorMake<T>::clone(x) : zeros<T>(nullptr, y->length);
    VectorOperators<T>::morph(result, y, rate);
    return result;
}

template <class T>
qvLVector Histograms<T>::byCentres(Vector *x, Vector *centres, Vector **edgesOut)
{
    // On this and the other early null returns *edgesOut is left untouched.
    if (centres == nullptr || centres->length < 1) return nullptr;
    pullForHost(centres);
    // Lifts an edge just above the boundary, so a value equal to it falls into the lower bin. In
    // double, centres 0 and 1 give the edge 0.5 + 2^-52, and 0.5 is counted in bin 0.
    const T nudge = T(0x1p-52);
    Vector *edges = nullptr;
    // A single centre is read as the number of bins; two or more are the centres themselves.
    if (centres->length == 1) {
        const T n = centres->data[0];
        const long bins = element::truncateOrMinimum<long>(double(n));
        if (bins < 1) return nullptr;
        T low = 0, high = 0;
        if (x->length > 0) {
            low = smallest(x);
            high = largest(x);
        }
        // With no spread the width would be 0, so the range is widened. Four bins around 7 run
        // from 3.5 to 10.5 with width 1.75.
        if (low == high) {
            low -= std::floor(n) - T(0.5);
            high += std::ceil(n) - T(0.5);
        }
        // Only interior edges are stored, so the end bins are open and need no range check. One
        // bin has no edges and takes every value except NaN.
        edges = VectorStorage<T>::alloc(nullptr, bins - 1, false);
        if (edges == nullptr) return nullptr;
        const T width = (high - low) / n;
        T running = low;
        for (long k = 0; k < edges->length; k++) {
            running += width;
            // The nudge goes into the stored edge but not into running, so it doesn't accumulate.
            edges->data[k] = running + nudge;
        }
    } else {
        edges = VectorStorage<T>::alloc(nullptr, centres->length - 1, false);
        if (edges == nullptr) return nullptr;
        const T *c = centres->data;
        // Edges are midpoints: centres 1, 3, 7 give about 2 and 5. The centres must ascend, or the
        // binary search below is undefined.
        for (long k = 0; k < edges->length; k++) edges->data[k] = (c[k] + c[k + 1]) * T(0.5) + nudge;
    }
    qvLVector counts = zeros<long>(nullptr, edges->length + 1);
    if (counts != nullptr) {
        pullForHost(x);
        const T *e = edges->data;
        const long count = edges->length;
        for (long k = 0; k < x->length; k++) {
            const T v = x->data[k];
            // NaN is below no edge, so the search would otherwise put it into the last bin.
            if (std::isnan(v)) continue;
            counts->data[std::upper_bound(e, e + count, v) - e]++;
        }
    }
    // Ownership of the edges passes to the caller, even when counts is null.
    if (edgesOut != nullptr) {
        *edgesOut = edges;
    } else {
        VectorStorage<T>::release(edges);
    }
    return counts;
}

template <class T>
qvLVector Histograms<T>::byEdges(Vector *x, Vector *edges, int outliers)
{
    const long count = edges->length;
    // With outliers, edges 0, 1, 2 give four slots: below 0, from 0, from 1, and 2 or more.
    // Without, they give three, the last holding only values equal to 2.
    qvLVector counts = zeros<long>(nullptr, outliers != 0 ? count + 1 : count);
    if (counts == nullptr) return nullptr;
    pullForHost(x);
    pullForHost(edges);
    const T *e = edges->data;
    for (long k = 0; k < x->length; k++) {
        const T v = x->data[k];
        if (std::isnan(v)) continue;
        // The number of edges at or below v: the bin with an underflow bin.
        const long j = std::upper_bound(e, e + count, v) - e;
        if (outliers != 0) {
            // j runs from 0 to count, matching the count + 1 slots.
            counts->data[j]++;
        } else if (j > 0 && (j < count || v == e[count - 1])) {
            counts->data[std::min(j, count) - 1]++;
        }
    }
    return counts;
}

// Histograms exist for the floating types only, as smallest and largest have just those two
// overloads.
template struct AllocatingOperators<double>;
template struct AllocatingOperators<float>;
template struct AllocatingOperators<long>;
template struct AllocatingOperators<short>;
template struct Histograms<double>;
template struct Histograms<float>;

} // namespace qv
