#include "matrix/msearch.h"

#include <algorithm>
#include <vector>

namespace qv {

namespace {

template <class T>
bool better(T candidate, T best, bool largest)
{
    // Strict in both directions, so an equal element never wins here. Comparisons with NaN are
    // false: a later NaN is passed over, while one that starts as the best stays.
    return largest ? candidate > best : candidate < best;
}

// A new index vector of n zeros; null when it cannot be had.
qvLVector zeroIndices(long n)
{
    qvLVector v = VectorStorage<long>::alloc(nullptr, n, false);
    if (v != nullptr) std::fill_n(v->data, v->length, 0L);
    return v;
}

} // namespace

template <class T>
T MatrixSearch<T>::extreme(const Matrix *a, long *row, long *col, bool largest)
{
    long bestRow = 0, bestCol = 0;
    T best = hasElements(a) ? a->data[0][0] : T(0);
    // Read row by row; an equal element counts as met first when it lies in
    // an earlier column.
    for (long i = 0; hasElements(a) && i < a->row; i++) {
        for (long j = 0; j < a->col; j++) {
            const T x = a->data[i][j];
            // With a maximum of 5 at (0, 2), (1, 0) and (2, 0), the scan holds (0, 2), moves to
            // (1, 0) because 0 < 2, and then leaves (2, 0) alone.
            if (better(x, best, largest) || (x == best && j < bestCol)) {
                best = x;
                bestRow = i;
                bestCol = j;
            }
        }
    }
    if (row != nullptr) *row = bestRow;
    if (col != nullptr) *col = bestCol;
    return best;
}

template <class T>
qvLVector MatrixSearch<T>::columnIndices(const Matrix *a, bool largest)
{
    if (a == nullptr) return nullptr;
    qvLVector index = zeroIndices(a->col);
    if (index == nullptr || !hasElements(a)) return index;
    // A running best per column lets the matrix be walked row by row; row 0 supplies the starting
    // values.
    std::vector<T> best(a->data[0], a->data[0] + a->col);
    for (long i = 1; i < a->row; i++) {
        for (long j = 0; j < a->col; j++) {
            if (better(a->data[i][j], best[static_cast<size_t>(j)], largest)) {
                best[static_cast<size_t>(j)] = a->data[i][j];
                index->data[j] = i;
            }
        }
    }
    return index;
}

template <class T>
qvLVector MatrixSearch<T>::rowIndices(const Matrix *a, bool largest)
{
    if (a == nullptr) return nullptr;
    qvLVector index = zeroIndices(a->row);
    if (index == nullptr || !hasElements(a)) return index;
    for (long i = 0; i < a->row; i++) {
        const T *line = a->data[i];
        long bestCol = 0;
        for (long j = 1; j < a->col; j++) {
            if (better(line[j], line[bestCol], largest)) bestCol = j;
        }
        index->data[i] = bestCol;
    }
    return index;
}

template struct MatrixSearch<double>;
template struct MatrixSearch<float>;
template struct MatrixSearch<long>;
template struct MatrixSearch<short>;

} // namespace qv
