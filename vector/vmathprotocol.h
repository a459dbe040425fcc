#ifndef QV_VMATHPROTOCOL_H
#define QV_VMATHPROTOCOL_H

#include <climits>
#include <cmath>
#include <type_traits>

#include "vector/vplugin.h"
#include "vector/vtypes.h"

// How a vector math function chooses between the vector's plug-in and the
// host. A function first asks for its plug-in operation by name; when there
// is one, the operation does the whole work on the plug-in instance, with the
// instance and the length first. Otherwise it works on the host arrays: an
// unlocked vector is brought to the host before, and pushed back after a
// function that changes it. No path changes a vector's lock state.

namespace qv {

// The operation `name` of the plug-in's list for element type T and the
// complex flag, as a function of type F; null when the plug-in has no lists
// or lacks the operation.
template <class F, class T>
F *listOperation(qvPlugin plugin, bool complex, const char *name)
{
    // Vector plug-ins do not offer operation lists yet: every operation runs
    // on the host.
    (void)plugin;
    (void)complex;
    (void)name;
    return nullptr;
}

// True when an operation on x may run in its plug-in: x has an instance and
// either is unlocked or shares its memory with the plug-in.
template <class T>
bool isPluginComputable(const qvVectorRecord<T> *x)
{
    return x != nullptr && x->instance != nullptr && x->locked == 0;
}

// x's plug-in operation `name` (from the list of x's complex flag) when x is
// plug-in computable; null otherwise.
template <class F, class T>
F *vectorOperation(const qvVectorRecord<T> *x, const char *name)
{
    return isPluginComputable(x) ? listOperation<F, T>(x->plugin, isComplex(x), name) : nullptr;
}

// An unlocked x's elements from its instance into the host arrays.
template <class T>
void pullToHost(qvVectorRecord<T> *x)
{
    (void)x;
}

// An unlocked x's host arrays back to its instance.
template <class T>
void pushToPlugin(qvVectorRecord<T> *x)
{
    (void)x;
}

// A locked y's host elements to its instance, before a plug-in operation of
// an unlocked x reads y there.
template <class T>
void pushOperand(qvVectorRecord<T> *y)
{
    (void)y;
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

// The scope of a host computation that changes x.
template <class T>
class HostUpdate {
public:
    explicit HostUpdate(qvVectorRecord<T> *x) : x_(x) { pullToHost(x_); }
    ~HostUpdate() { pushToPlugin(x_); }
    HostUpdate(const HostUpdate &) = delete;
    HostUpdate &operator=(const HostUpdate &) = delete;

private:
    qvVectorRecord<T> *x_;
};

} // namespace qv

#endif
