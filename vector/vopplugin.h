#ifndef QV_VOPPLUGIN_H
#define QV_VOPPLUGIN_H

#include <algorithm>

#include "vector/voperator.h"
#include "vector/vtypes.h"

// Where an operator runs. An operation is first offered to the vector
// plug-in: when the target is plug-in computable (and a second vector operand
// has a vector instance) and the plug-in's operation list for the target's
// element type, complex or real as the target is, holds the operation, the
// plug-in does the whole work on the vector instances. Otherwise the work is
// done on the host arrays, with the elements of unlocked vectors brought to
// the host before and the target's sent back after (transfer mode 1).
//
// All of this is decided once per call; a vector bound to no plug-in costs a
// few tests per call and nothing per element.

namespace qv {

// The operations' positions in a plug-in's operation lists. The five
// complex-scalar positions carry no name, so no plug-in fills them.
enum class PluginOperation : int {
    plus = 20,
    minus,
    times,
    divide,
    power,
    logiand,
    logior,
    logixor,
    scplus,
    scminus,
    sctimes,
    scdivide,
    scpower,
    cplxplus,
    cplxminus,
    cplxtimes,
    cplxdivide,
    cplxpower,
    linplus,
    linminus,
    lintimes,
    lindivide,
    linpower,
    morph,
    find,
    remap,
    scevalle,
    scevallt,
    scevalge,
    scevalgt,
    scevaleq,
    scevalne,
};

template <class T>
struct PluginSite {
    using Vector = qvVectorRecord<T>;

    // Whether x has a vector instance and is unlocked or bound to a plug-in
    // that keeps no copy of its own (no rlock slot).
    static bool computable(const Vector *x);
    // The entry for op in the operation list of x's plug-in for T, complex
    // or real; null without a plug-in or entry.
    static void *listed(const Vector *x, PluginOperation op, bool complex);
    // The plug-in's function for op when x is plug-in computable and its
    // plug-in's list (complex when x has an imaginary part) holds op.
    static void *function(const Vector *x, PluginOperation op)
    {
        return computable(x) ? listed(x, op, isComplex(x)) : nullptr;
    }
    // Transfers with mode 1, each only for an unlocked vector: the
    // instance's elements to the host, and the host's to the instance.
    static void pull(Vector *x);
    static void push(Vector *x);
    // Sends a locked vector's host elements to its instance (when it has
    // one), so that a plug-in operation reads them.
    static void pushLocked(Vector *x);
    // Hands a locked vector's elements to its instance for good (unlocked).
    static void unlock(Vector *x);
};

// One vector: calls op(x's instance, x's length, args...) and answers true
// when the plug-in has it.
template <class T, class... Args>
bool offerSingle(qvVectorRecord<T> *x, PluginOperation op, Args... args)
{
    void *f = PluginSite<T>::function(x, op);
    if (f == nullptr) return false;
    reinterpret_cast<void (*)(void *, long, Args...)>(f)(x->instance, x->length, args...);
    return true;
}

// One of the five arithmetic operations whose list positions follow first
// in the order plus, minus, times, divide, power; the reversal flag follows
// the other arguments of minus, divide and power.
template <class T, class... Args>
bool offerArith(qvVectorRecord<T> *x, PluginOperation first, Arith arith, int reverse, Args... args)
{
    const auto op = static_cast<PluginOperation>(static_cast<int>(first) + static_cast<int>(arith));
    return takesReversal(arith) ? offerSingle(x, op, args..., reverse) : offerSingle(x, op, args...);
}

// A target x and an operand y: calls op(x's instance, y's instance, the
// shorter length, args...), after pushing a locked y when x is unlocked.
template <class T, class... Args>
bool offerPair(qvVectorRecord<T> *x, qvVectorRecord<T> *y, PluginOperation op, Args... args)
{
    if (y->instance == nullptr) return false;
    void *f = PluginSite<T>::function(x, op);
    if (f == nullptr) return false;
    if (!x->locked) PluginSite<T>::pushLocked(y);
    reinterpret_cast<void (*)(void *, void *, long, Args...)>(f)(x->instance, y->instance,
                                                                 std::min(x->length, y->length), args...);
    return true;
}

// Host work on a target (and a read-only operand) for the life of the
// object: unlocked vectors are pulled on construction, the operand first,
// and an unlocked target is pushed on destruction.
template <class T>
class HostWork {
public:
    explicit HostWork(qvVectorRecord<T> *target, qvVectorRecord<T> *operand = nullptr) : target_(target)
    {
        if (operand != nullptr) PluginSite<T>::pull(operand);
        PluginSite<T>::pull(target);
    }
    ~HostWork() { PluginSite<T>::push(target_); }
    HostWork(const HostWork &) = delete;
    HostWork &operator=(const HostWork &) = delete;

private:
    qvVectorRecord<T> *target_;
};

// Reads a vector on the host: an unlocked one is pulled, never pushed.
template <class T>
void readOnHost(qvVectorRecord<T> *x)
{
    if (x != nullptr) PluginSite<T>::pull(x);
}

} // namespace qv

#endif
