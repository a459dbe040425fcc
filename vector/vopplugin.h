#ifndef QV_VOPPLUGIN_H
#define QV_VOPPLUGIN_H

#include <algorithm>

#include "vector/vlock.h"
#include "vector/voperator.h"
#include "vector/vplugin.h"
#include "vector/vtypes.h"

// Where an operator runs (the rule of vector/vlock.h). An operation is first
// offered to the vector plug-in: when the target is plug-in computable (and a
// second vector operand has a vector instance) and the plug-in's operation
// list for the target's element type, complex or real as the target is,
// holds the operation, the plug-in does the whole work on the vector
// instances. Otherwise the work is done on the host arrays, with the elements
// of unlocked vectors brought to the host before and the target's sent back
// after (transfer mode 1).
//
// All of this is decided once per call; a vector bound to no plug-in costs a
// few tests per call and nothing per element.

namespace qv {

// The signatures of the operators' plug-in operations: the vector instance(s)
// and a length first, then the operation's own arguments (scalars as
// doubles, the reversal flag as an int).
template <class... Args>
using OneVectorOperation = int (*)(void *x, long length, Args...);
template <class... Args>
using TwoVectorOperation = int (*)(void *x, void *y, long length, Args...);
namespace op {
// Answers a new vector instance of count long positions.
using Find = void *(*)(void *x, long length, long *count);
using Remap = int (*)(void *result, void *index, long length, void *x, long xLength);
} // namespace op

// One vector: calls op(x's instance, x's length, args...) and answers true
// when the plug-in has it.
template <class T, class... Args>
bool offerSingle(qvVectorRecord<T> *x, VectorOp op, Args... args)
{
    const OperationList *list = oneVectorOperations(x, isComplex(x));
    if (list == nullptr || !list->has(op)) return false;
    list->get<OneVectorOperation<Args...>>(op)(x->instance, x->length, args...);
    return true;
}

// One of the five arithmetic operations whose list positions follow first
// in the order plus, minus, times, divide, power; the reversal flag follows
// the other arguments of minus, divide and power.
template <class T, class... Args>
bool offerArith(qvVectorRecord<T> *x, VectorOp first, Arith arith, int reverse, Args... args)
{
    const auto op = static_cast<VectorOp>(static_cast<int>(first) + static_cast<int>(arith));
    return takesReversal(arith) ? offerSingle(x, op, args..., reverse) : offerSingle(x, op, args...);
}

// A target x and an operand y: calls op(x's instance, y's instance, the
// shorter length, args...), after pushing a locked y when x is unlocked.
template <class T, class... Args>
bool offerPair(qvVectorRecord<T> *x, qvVectorRecord<T> *y, VectorOp op, Args... args)
{
    const OperationList *list = twoVectorOperations(x, y, x->plugin, isComplex(x), false);
    if (list == nullptr || !list->has(op)) return false;
    syncForPlugin(x, y);
    list->get<TwoVectorOperation<Args...>>(op)(x->instance, y->instance, std::min(x->length, y->length), args...);
    return true;
}

} // namespace qv

#endif
