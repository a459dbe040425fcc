/*
 * Carries vector elements between the host arrays and the buffers of a plug-in instance, and
 * attaches vectors to plug-ins. pull and push do the copying through the slots of the plug-in's
 * record and leave the locked flag alone; lock and unlock wrap them and then flip the flag, while
 * sync only refreshes the side that is out of date. rebind builds on these: it locks the vector,
 * dismantles the old instance, moves the arrays, has createInstance make the new one and restores
 * the unlocked state.
 */
#include "vector/vlock.h"

#include <algorithm>
#include <type_traits>

#include "base/qvDebug.h"
#include "vector/valloc.h"

namespace qv {

namespace {

// Dereferences the record without a test. Callers first make sure x has an instance, which
// createInstance makes only once it has found a record.
template <class T>
const qvVectorPluginRec &slotsOf(const qvVectorRecord<T> *x)
{
    return *vectorPluginRec(x->plugin);
}

// Only the double vectors trace their pushes.
template <class T>
void tracePush(const char *text)
{
    if constexpr (std::is_same_v<T, double>) qvDebug(100, "dvunlockcore", "%s", text);
}

} // namespace

template <class T>
qvBool VectorTransfer<T>::pull(Vector *x, int mode)
{
    const qvVectorPluginRec &rec = slotsOf(x);
    // A plug-in without this slot works on the host arrays themselves, so there is nothing to
    // copy. The imaginary slot is tested separately below.
    if (rec.rlock != nullptr) {
        if (rec.get_rptr(x->instance) == nullptr) rec.ralloc(x->instance, x->data, x->length);
        rec.rlock(x->instance, x->data, x->length, mode);
    }
    if (x->imag != nullptr && rec.ilock != nullptr) {
        if (rec.get_iptr(x->instance) == nullptr) rec.ialloc(x->instance, x->imag, x->length);
        rec.ilock(x->instance, x->imag, x->length, mode);
    }
    return QV_TRUE;
}

template <class T>
qvBool VectorTransfer<T>::push(Vector *x, int mode)
{
    tracePush<T>("in\n");
    const qvVectorPluginRec &rec = slotsOf(x);
    if (rec.runlock != nullptr) {
        // A locked vector may have an instance but no buffer yet, as after createInstance with a
        // plug-in that has transfers; the buffer is made at its first push.
        if (rec.get_rptr(x->instance) == nullptr) {
            tracePush<T>("call first ralloc\n");
            rec.ralloc(x->instance, x->data, x->length);
        }
        rec.runlock(x->instance, x->data, x->length, mode);
    }
    if (x->imag != nullptr && rec.iunlock != nullptr) {
        if (rec.get_iptr(x->instance) == nullptr) {
            tracePush<T>("call first ialloc\n");
            rec.ialloc(x->instance, x->imag, x->length);
        }
        rec.iunlock(x->instance, x->imag, x->length, mode);
    }
    return QV_TRUE;
}

namespace {

// Moves the valid elements to the other side (pull to lock, push to unlock)
// and records it; false when they are there already.
template <class T>
qvBool switchSide(qvVectorRecord<T> *x, qvBool locked)
{
    // A null vector and one already on the wanted side both give false, so false need not mean
    // that a transfer failed.
    if (x == nullptr || x->locked == locked) return QV_FALSE;
    if (x->instance != nullptr) {
        // Mode 0 accompanies a change of side; sync and the host-work helpers pass mode 1 because
        // the flag stays as it is. The flag is updated only after the transfer.
        locked ? VectorTransfer<T>::pull(x, 0) : VectorTransfer<T>::push(x, 0);
        x->locked = locked;
    }
    return QV_TRUE;
}

} // namespace

template <class T>
qvBool VectorTransfer<T>::lock(Vector *x)
{
    return switchSide(x, QV_TRUE);
}

template <class T>
qvBool VectorTransfer<T>::unlock(Vector *x)
{
    return switchSide(x, QV_FALSE);
}

template <class T>
qvBool VectorTransfer<T>::sync(Vector *x)
{
    if (x == nullptr || x->instance == nullptr) return QV_FALSE;
    // Copies from the side that holds the valid elements to the other: a locked vector is pushed,
    // an unlocked one pulled.
    return x->locked != 0 ? push(x, 1) : pull(x, 1);
}

template <class T>
qvBool VectorTransfer<T>::setLock(Vector *x, qvBool lock)
{
    if (x == nullptr) return QV_FALSE;
    if (lock == 0) {
        // Only an instance can hold the valid elements.
        if (x->instance == nullptr) return QV_FALSE;
        const qvVectorPluginRec &rec = slotsOf(x);
        // Once unlocked, x is read through the instance's buffers, so missing ones are made before
        // the flag changes.
        if (rec.get_rptr(x->instance) == nullptr) rec.ralloc(x->instance, x->data, x->length);
        if (x->imag != nullptr && rec.get_iptr(x->instance) == nullptr) rec.ialloc(x->instance, x->imag, x->length);
    }
    x->locked = lock != 0 ? QV_TRUE : QV_FALSE;
    return QV_TRUE;
}

template <class T>
T *VectorTransfer<T>::realPointer(Vector *x)
{
    if (x == nullptr) return nullptr;
    qvDebug(100, TypedName<T, "?vgetrptr">::text, "locked = %d\n", x->locked);
    // The answer depends on the lock state, so a pointer obtained here should be fetched again
    // after x is locked, unlocked or rebound.
    if (x->instance == nullptr || x->locked != 0) return x->data;
    void *buffer = slotsOf(x).get_rptr(x->instance);
    if constexpr (std::is_same_v<T, double>) qvDebug(100, "dvgetrptr", "ptr = %ld\n", reinterpret_cast<long>(buffer));
    return static_cast<T *>(buffer);
}

template <class T>
T *VectorTransfer<T>::imagPointer(Vector *x)
{
    if (x == nullptr) return nullptr;
    if (x->instance == nullptr || x->locked != 0) return x->imag;
    return static_cast<T *>(slotsOf(x).get_iptr(x->instance));
}

template <class T>
qvBool VectorTransfer<T>::createInstance(Vector *x)
{
    const qvVectorPluginRec *rec = vectorPluginRec(x->plugin);
    if (rec == nullptr) return QV_FALSE;
    constexpr const char *name = TypedName<T, "x?valloc">::text;
    qvDebug(100, name, "call get_vinstance\n");
    if (rec->get_vinstance == nullptr) return QV_FALSE;
    // The letter tells the plug-in which element type the instance is for.
    x->instance = rec->get_vinstance(x->plugin->instance, VectorTraits<T>::letter);
    if (x->instance == nullptr) return QV_FALSE;
    qvDebug(100, name, "get_vinstance done\n");
    // A plug-in without transfers computes on the host arrays themselves.
    if (rec->runlock == nullptr) rec->ralloc(x->instance, x->data, x->length);
    return QV_TRUE;
}

template <class T>
qvBool VectorTransfer<T>::rebind(Vector *x, qvPlugin plugin)
{
    if (x == nullptr) return QV_FALSE;
    // Returns before any work, so rebinding to the same plug-in does not recreate a missing
    // instance.
    if (plugin == x->plugin) return QV_TRUE;
    // Elements that only the old instance holds must reach the host arrays
    // before that instance goes.
    const bool wasUnlocked = x->instance != nullptr && x->locked == 0;
    if (wasUnlocked) lock(x);

    if (const qvVectorPluginRec *old = vectorPluginRec(x->plugin)) {
        if (x->instance != nullptr) {
            // Buffers are released before free_vinstance below, while the instance still exists,
            // and only those that were made.
            if (old->get_rptr(x->instance) != nullptr) old->rfree(x->instance);
            if (old->get_iptr(x->instance) != nullptr) old->ifree(x->instance);
        }
        // The arrays move when the new plug-in provides them, or leave the old
        // one's provider for the host heap.
        const qvVectorPluginRec *next = vectorPluginRec(plugin);
        const bool nextAllocates = next != nullptr && next->alloc != nullptr;
        if (nextAllocates || old->alloc != nullptr || old->free != nullptr) {
            // A null provider means the host heap. When neither plug-in has its own allocator and
            // the old one has no free slot, the arrays stay where they are.
            const qvPlugin provider = nextAllocates ? plugin : nullptr;
            for (T **array : {&x->data, &x->imag}) {
                if (*array == nullptr) continue;
                T *moved = VectorStorage<T>::allocArray(provider, x->length);
                if (moved == nullptr) continue;
                std::copy_n(*array, x->length, moved);
                // x->plugin still names the old plug-in here, so the old array goes back to the
                // provider it came from; this is why x->plugin is reassigned only after this
                // block.
                VectorStorage<T>::freeArray(x->plugin, *array);
                *array = moved;
            }
        }
        if (x->instance != nullptr) {
            old->free_vinstance(x->plugin->instance, x->instance);
            x->instance = nullptr;
        }
    }

    x->plugin = plugin;
    // createInstance reads x->plugin, so the assignment must come first. If it fails, x stays
    // bound to the new plug-in without an instance, and its elements remain in the host arrays.
    const qvBool bound = plugin == nullptr ? QV_TRUE : createInstance(x);
    // Without a new instance x stays locked, since no buffer could hold its elements.
    if (wasUnlocked && x->instance != nullptr) unlock(x);
    return bound;
}

// The templates are defined in this source file, so these four element types are the ones other
// files can link against.
template struct VectorTransfer<double>;
template struct VectorTransfer<float>;
template struct VectorTransfer<long>;
template struct VectorTransfer<short>;

} // namespace qv
