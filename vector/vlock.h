#ifndef QV_VLOCK_H
#define QV_VLOCK_H

#include "vector/vplugin.h"
#include "vector/vtypes.h"

// Where the valid elements of a vector are, and how they move between the
// host arrays and the buffers of its vector plug-in instance.
//
// A locked vector (locked 1) has its valid elements in the host arrays; an
// unlocked one in its instance's buffers (only a vector with an instance is
// ever unlocked). To pull is to bring the instance's elements into the host
// arrays, to push the reverse; neither changes `locked`. A vector is plug-in
// computable when it has an instance and is unlocked, or its plug-in computes
// on the host arrays themselves (it has no rlock slot).
//
// Every operation on vectors follows one rule: when the vector it changes is
// plug-in computable and the plug-in offers the operation, the operation runs
// in the plug-in and nothing moves; otherwise it runs on the host arrays
// between a pull and a push of each unlocked vector involved. The helpers
// below are that rule, one per step, for the operations of every vector
// library. Without vector plug-ins no vector has an instance, so each helper
// is one test per call.

namespace qv {

template <class T>
struct VectorTransfer {
    using Vector = qvVectorRecord<T>;

    static qvBool pull(Vector *x, int mode);  // x must have an instance
    static qvBool push(Vector *x, int mode);  // x must have an instance
    static qvBool lock(Vector *x);
    static qvBool unlock(Vector *x);
    static qvBool sync(Vector *x);
    // Declares where the valid elements are without moving any; a vector
    // without an instance cannot be unlocked.
    static qvBool setLock(Vector *x, qvBool lock);
    // The valid real or imaginary elements: the instance's buffer of an
    // unlocked vector, else the host array.
    static T *realPointer(Vector *x);
    static T *imagPointer(Vector *x);
    // Asks x's plug-in for x's vector instance.
    static qvBool createInstance(Vector *x);
    // Binds x to another plug-in (or none), moving its host arrays to the new
    // plug-in's allocator. An unlocked x is pulled first and unlocked again
    // in its new instance.
    static qvBool rebind(Vector *x, qvPlugin plugin);
};

template <class T>
bool pluginComputable(const qvVectorRecord<T> *x)
{
    return x->instance != nullptr && (x->locked == 0 || vectorPluginRec(x->plugin)->rlock == nullptr);
}

// Before host work that reads x: an unlocked x is pulled (mode 1).
template <class T>
void pullForHost(qvVectorRecord<T> *x)
{
    if (x != nullptr && x->instance != nullptr && x->locked == 0) VectorTransfer<T>::pull(x, 1);
}

// After host work that wrote x: an unlocked x is pushed (mode 1).
template <class T>
void pushAfterHost(qvVectorRecord<T> *x)
{
    if (x->instance != nullptr && x->locked == 0) VectorTransfer<T>::push(x, 1);
}

// Host work that writes x, from construction to destruction: an unlocked x is
// pulled first, because the push afterwards sends whole arrays.
template <class T>
class HostWrite {
public:
    explicit HostWrite(qvVectorRecord<T> *x) : x_(x) { pullForHost(x_); }
    ~HostWrite() { pushAfterHost(x_); }
    HostWrite(const HostWrite &) = delete;
    HostWrite &operator=(const HostWrite &) = delete;

private:
    qvVectorRecord<T> *x_;
};

// One vector: the operation list of x's plug-in for x's element type, when x
// is plug-in computable; null otherwise.
template <class T>
const OperationList *oneVectorOperations(const qvVectorRecord<T> *x, bool complex)
{
    if (!pluginComputable(x)) return nullptr;
    return operationList(x->plugin, VectorTraits<T>::listIndex, complex);
}

// A destination x and a vector y that is read: the list of `lists` (the
// plug-in of y or of x, as the operation says) for x's element type, when x
// is plug-in computable and y has an instance, and, for operations that copy
// into x, x's instance already has a real buffer; null otherwise.
template <class T, class U>
const OperationList *twoVectorOperations(const qvVectorRecord<T> *x, const qvVectorRecord<U> *y, qvPlugin lists,
                                         bool complex, bool needsRealBuffer)
{
    if (!pluginComputable(x) || y->instance == nullptr) return nullptr;
    if (needsRealBuffer && vectorPluginRec(x->plugin)->get_rptr(x->instance) == nullptr) return nullptr;
    return operationList(lists, VectorTraits<T>::listIndex, complex);
}

// Before a plug-in operation of x reads y: y's instance is brought up to date
// when x is unlocked and y is locked.
template <class T, class U>
void syncForPlugin(const qvVectorRecord<T> *x, qvVectorRecord<U> *y)
{
    if (x->locked == 0 && y->locked != 0 && y->instance != nullptr) VectorTransfer<U>::push(y, 1);
}

} // namespace qv

// dvislocked, dvisplugincomputable, dvlock, dvunlock, dvsync, dvsetlock,
// dvlockcore, dvunlockcore, dvgetrptr, dvgetiptr, dvgetplugin, dvgetvinstance,
// dvsetplugin, and their fv, lv, sv twins.
#define QV_VECTOR_LOCK_FUNCTIONS(p, T)                                                                   \
    inline qvBool p##vislocked(qvVectorRecord<T> *x) { return x != nullptr && x->locked != 0; }          \
    inline qvBool p##visplugincomputable(qvVectorRecord<T> *x)                                           \
    {                                                                                                    \
        return x != nullptr && qv::pluginComputable(x);                                                  \
    }                                                                                                    \
    inline qvBool p##vlock(qvVectorRecord<T> *x) { return qv::VectorTransfer<T>::lock(x); }              \
    inline qvBool p##vunlock(qvVectorRecord<T> *x) { return qv::VectorTransfer<T>::unlock(x); }          \
    inline qvBool p##vsync(qvVectorRecord<T> *x) { return qv::VectorTransfer<T>::sync(x); }              \
    inline qvBool p##vsetlock(qvVectorRecord<T> *x, qvBool lock)                                         \
    {                                                                                                    \
        return qv::VectorTransfer<T>::setLock(x, lock);                                                  \
    }                                                                                                    \
    inline qvBool p##vlockcore(qvVectorRecord<T> *x, int mode) { return qv::VectorTransfer<T>::pull(x, mode); } \
    inline qvBool p##vunlockcore(qvVectorRecord<T> *x, int mode)                                         \
    {                                                                                                    \
        return qv::VectorTransfer<T>::push(x, mode);                                                     \
    }                                                                                                    \
    inline T *p##vgetrptr(qvVectorRecord<T> *x) { return qv::VectorTransfer<T>::realPointer(x); }        \
    inline T *p##vgetiptr(qvVectorRecord<T> *x) { return qv::VectorTransfer<T>::imagPointer(x); }        \
    inline qvPlugin p##vgetplugin(qvVectorRecord<T> *x) { return x != nullptr ? x->plugin : nullptr; }   \
    inline qvBool p##vgetvinstance(qvVectorRecord<T> *x) { return qv::VectorTransfer<T>::createInstance(x); } \
    inline qvBool p##vsetplugin(qvVectorRecord<T> *x, qvPlugin plugin)                                   \
    {                                                                                                    \
        return qv::VectorTransfer<T>::rebind(x, plugin);                                                 \
    }
QV_VECTOR_TYPES(QV_VECTOR_LOCK_FUNCTIONS)
#undef QV_VECTOR_LOCK_FUNCTIONS

#endif
