#ifndef QV_VSORT_H
#define QV_VSORT_H

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

// The sorting routines of every element type.

namespace qv {

// Ascending order with NaN after every number: a strict weak order, so that
// a sort is defined whatever the data hold.
template <class T>
bool sortsBefore(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>) {
        return a < b || (std::isnan(b) && !std::isnan(a));
    } else {
        return a < b;
    }
}

template <class T>
void sortAscending(T *values, long n)
{
    if (n > 1) std::sort(values, values + n, sortsBefore<T>);
}

// Heap sort of values, ascending, applying every exchange to the parallel
// indices as well. Positions are 1-based (position k is element k - 1). It is
// not stable; a comparison with NaN is false, so a NaN stops a sift where it
// stands.
template <class T>
void indexHeapSort(T *values, long *indices, long n)
{
    const auto less = [values](long i, long j) { return values[i - 1] < values[j - 1]; };
    const auto exchange = [values, indices](long i, long j) {
        std::swap(values[i - 1], values[j - 1]);
        std::swap(indices[i - 1], indices[j - 1]);
    };
    const auto siftDown = [&](long k, long m) {
        for (long j = 2 * k; j <= m; j = 2 * k) {
            if (j < m && less(j, j + 1)) j++;
            if (!less(k, j)) break;
            exchange(k, j);
            k = j;
        }
    };
    for (long k = n / 2; k >= 1; k--) siftDown(k, n);
    for (long m = n; m >= 2; m--) {
        exchange(1, m);
        siftDown(1, m - 1);
    }
}

} // namespace qv

#endif
