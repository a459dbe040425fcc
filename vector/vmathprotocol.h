#ifndef QV_VMATHPROTOCOL_H
#define QV_VMATHPROTOCOL_H

#include <climits>
#include <cmath>
#include <type_traits>

#include "vector/vlock.h"
#include "vector/vplugin.h"
#include "vector/vtypes.h"

// The vector math functions follow the vector core's rule (vector/vlock.h):
// a function first asks x's plug-in for its operation; when there is one it
// does the whole work on the instance, with the instance and the length
// first; otherwise the function works on the host arrays between pullForHost
// and, when it changes x, pushAfterHost.

namespace qv {

// The function for `operation` in the plug-in's list for element type T and
// the complex flag, as type F; null when the plug-in has no lists or lacks it.
template <class F, class T>
F listFunction(qvPlugin plugin, bool complex, VectorOp operation)
{
    const OperationList *list = operationList(plugin, VectorTraits<T>::listIndex, complex);
    return list != nullptr && list->has(operation) ? list->get<F>(operation) : nullptr;
}

// x's plug-in function for `operation` (from the list of x's complex flag)
// when x is plug-in computable; null otherwise.
template <class F, class T>
F pluginFunction(const qvVectorRecord<T> *x, VectorOp operation)
{
    const OperationList *list = oneVectorOperations(x, isComplex(x));
    return list != nullptr && list->has(operation) ? list->get<F>(operation) : nullptr;
}

// x's plug-in function for an operation that changes x and reads y, when x is
// plug-in computable and y has an instance; y's instance is then brought up
// to date for the call. Null otherwise.
template <class F, class T>
F pluginFunction(qvVectorRecord<T> *x, qvVectorRecord<T> *y, VectorOp operation)
{
    const OperationList *list = twoVectorOperations(x, y, x->plugin, isComplex(x), false);
    if (list == nullptr || !list->has(operation)) return nullptr;
    syncForPlugin(x, y);
    return list->get<F>(operation);
}

// A plug-in operation's double answer in the element type: rounded to float,
// or truncated toward zero for the integer types (saturating; NaN gives 0),
// a short keeping the low 16 bits of the long.
template <class T>
T fromPluginValue(double value)
{
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(value);
    } else {
        long whole = 0;
        if (value >= 0x1p63) {
            whole = LONG_MAX;
        } else if (value <= -0x1p63) {
            whole = LONG_MIN;
        } else if (!std::isnan(value)) {
            whole = static_cast<long>(value);
        }
        return static_cast<T>(whole);
    }
}

// The signatures of the math operations; scalars reach plug-ins as doubles
// for every element type.
namespace op {
using Apply = int (*)(void *vinstance, long length);
using ApplyScalar = int (*)(void *vinstance, long length, double value);
using ApplyTwoScalars = int (*)(void *vinstance, long length, double first, double second);
using Combine = int (*)(void *x, void *y, long length);
using CombineFlag = int (*)(void *x, void *y, long length, int flag);
using Reduce = double (*)(void *vinstance, long length);
using ReduceTwo = double (*)(void *x, void *y, long length);
using Extremum = double (*)(void *vinstance, long length, long *index);
using Seed = int (*)(unsigned int seed);
} // namespace op

} // namespace qv

#endif
