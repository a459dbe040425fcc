#include "vector/vreduce.h"

#include <functional>

#include "base/qvDebug.h"
#include "vector/vmathprotocol.h"

namespace qv {

namespace {

// The first element that no later one beats; (0, 0) for no elements.
template <class T, class Better>
T extremum(const T *data, long n, long *index, Better better)
{
    T best = n > 0 ? data[0] : T(0);
    long position = 0;
    for (long k = 1; k < n; k++) {
        if (better(data[k], best)) {
            best = data[k];
            position = k;
        }
    }
    if (index != nullptr) *index = position;
    return best;
}

using ExtremumOperation = double(void *instance, long length, long *index);

template <class T, class Better>
T vectorExtremum(qvVectorRecord<T> *x, long *index, const char *operation, Better better)
{
    if (auto *op = vectorOperation<ExtremumOperation>(x, operation)) {
        return fromPluginValue<T>(op(x->instance, x->length, index));
    }
    pullToHost(x);
    return extremum(x->data, x->length, index, better);
}

} // namespace

template <class T>
T VectorReduce<T>::max(Vector *x, long *index)
{
    return vectorExtremum(x, index, "maxfunc", std::greater<T>());
}

template <class T>
T VectorReduce<T>::min(Vector *x, long *index)
{
    qvDebug(100, TypedName<T, "?vmin">::text, "in\n");
    return vectorExtremum(x, index, "minfunc", std::less<T>());
}

template struct VectorReduce<double>;
template struct VectorReduce<float>;
template struct VectorReduce<long>;
template struct VectorReduce<short>;

} // namespace qv
