#include "vector/valloc.h"

#include <algorithm>
#include <memory>

#include "base/qvMemory.h"
#include "vector/vconstruct.h"
#include "vector/vlock.h"
#include "vector/vplugin.h"

namespace qv {

template <class T>
T *VectorStorage<T>::allocArray(qvPlugin plugin, long count)
{
    if (count < 1) return nullptr;
    const qvVectorPluginRec *rec = vectorPluginRec(plugin);
    uint64_t bytes;
    if (rec != nullptr && rec->alloc != nullptr && !__builtin_mul_overflow(count, sizeof(T), &bytes)) {
        return static_cast<T *>(rec->alloc(plugin->instance, bytes));
    }
    // The host heap; a count whose byte size overflows fails there under the
    // library's allocation-failure rule.
    return static_cast<T *>(xqvMallocArray(static_cast<size_t>(count), sizeof(T)));
}

template <class T>
void VectorStorage<T>::freeArray(qvPlugin plugin, T *array)
{
    const qvVectorPluginRec *rec = vectorPluginRec(plugin);
    if (rec != nullptr && rec->free != nullptr) {
        rec->free(plugin->instance, array);
    } else {
        _xqvFree(array);
    }
}

template <class T>
T *VectorStorage<T>::allocElements(const Vector *x, long count)
{
    return allocArray(x->plugin, count);
}

template <class T>
T *VectorStorage<T>::reallocElements(const Vector *x, T *array, long count)
{
    const qvVectorPluginRec *rec = vectorPluginRec(x->plugin);
    uint64_t bytes;
    if (rec != nullptr && rec->realloc != nullptr && !__builtin_mul_overflow(count, sizeof(T), &bytes)) {
        return static_cast<T *>(rec->realloc(x->plugin->instance, array, bytes));
    }
    if (rec != nullptr && rec->alloc != nullptr) {
        T *grown = allocElements(x, count);
        if (grown == nullptr) return nullptr;
        if (array != nullptr) std::copy_n(array, std::min(x->length, count), grown);
        freeArray(x->plugin, array);
        return grown;
    }
    return static_cast<T *>(xqvReallocArray(array, static_cast<size_t>(std::max(count, 1L)), sizeof(T)));
}

namespace {

// Gives back one of x's arrays with the instance's buffer that mirrors it.
template <class T>
void releasePart(qvVectorRecord<T> *x, T *&array, void *(*qvVectorPluginRec::*buffer)(void *),
                 int (*qvVectorPluginRec::*release)(void *))
{
    if (array == nullptr) return;
    if (x->instance != nullptr) {
        const qvVectorPluginRec *rec = vectorPluginRec(x->plugin);
        if ((rec->*buffer)(x->instance) != nullptr) (rec->*release)(x->instance);
    }
    VectorStorage<T>::freeArray(x->plugin, array);
    array = nullptr;
}

} // namespace

template <class T>
void VectorStorage<T>::releaseReal(Vector *x)
{
    releasePart(x, x->data, &qvVectorPluginRec::get_rptr, &qvVectorPluginRec::rfree);
}

template <class T>
void VectorStorage<T>::releaseImag(Vector *x)
{
    releasePart(x, x->imag, &qvVectorPluginRec::get_iptr, &qvVectorPluginRec::ifree);
}

template <class T>
void VectorStorage<T>::allocImag(Vector *x, long zeroFrom)
{
    releaseImag(x);
    x->imag = allocElements(x, x->length);
    if (x->imag != nullptr && zeroFrom < x->length) std::fill(x->imag + std::max(zeroFrom, 0L), x->imag + x->length, T(0));
    // A locked vector whose plug-in transfers the imaginary part gets its
    // buffer at the first push instead.
    if (x->instance != nullptr) {
        const qvVectorPluginRec *rec = vectorPluginRec(x->plugin);
        if (x->locked == 0 || rec->iunlock == nullptr) rec->ialloc(x->instance, x->imag, x->length);
    }
}

namespace {

// The record with its fields set as for a locked vector of no elements, bound
// to the plug-in or else the default one.
template <class T>
qvVectorRecord<T> *newRecord(qvPlugin plugin)
{
    auto *x = static_cast<qvVectorRecord<T> *>(xqvMallocArray(1, sizeof(qvVectorRecord<T>)));
    if (x == nullptr) return nullptr;
    *x = {0, nullptr, nullptr, plugin != nullptr ? plugin : qvGetDefaultVectorPlugin(), nullptr, QV_TRUE};
    return x;
}

// With the memory-failure exit switched off an allocation may come back
// null: the vector is then reported missing, never left without storage.
template <class T>
qvVectorRecord<T> *unlessStorageMissing(qvVectorRecord<T> *x, bool complex)
{
    if (x->length > 0 && (x->data == nullptr || (complex && x->imag == nullptr))) {
        VectorStorage<T>::release(x);
        return nullptr;
    }
    return x;
}

} // namespace

// A record owned until it is handed out: an allocation that throws (inside
// a qv::ThrowingAllocations scope) releases it.
template <class T>
using OwnedRecord = std::unique_ptr<qvVectorRecord<T>, void (*)(qvVectorRecord<T> *)>;

template <class T>
auto VectorStorage<T>::alloc(qvPlugin plugin, long length, bool unlock) -> Vector *
{
    OwnedRecord<T> owned(newRecord<T>(plugin), release);
    if (owned == nullptr) return nullptr;
    owned->length = std::max(length, 0L);
    owned->data = allocElements(owned.get(), owned->length);
    Vector *x = unlessStorageMissing(owned.release(), false);
    if (x == nullptr) return nullptr;
    VectorTransfer<T>::createInstance(x);
    // A fresh vector that starts unlocked is handed to its instance with
    // transfer mode 2: its host arrays hold nothing yet.
    if (unlock && x->instance != nullptr) {
        VectorTransfer<T>::push(x, 2);
        x->locked = QV_FALSE;
    }
    return x;
}

template <class T>
auto VectorStorage<T>::allocComplex(qvPlugin plugin, long length, bool unlock) -> Vector *
{
    OwnedRecord<T> x(alloc(plugin, length, unlock), release);
    if (x == nullptr) return nullptr;
    allocImag(x.get());
    return unlessStorageMissing(x.release(), true);
}

template <class T>
auto VectorStorage<T>::allocFromInstance(qvPlugin plugin, void *instance, long length, bool complex)
    -> Vector *
{
    OwnedRecord<T> x(newRecord<T>(plugin), release);
    if (x == nullptr) return nullptr;
    // An instance needs a plug-in to belong to.
    if (x->plugin != nullptr && instance != nullptr) {
        x->instance = instance;
        x->locked = QV_FALSE;
    }
    x->length = std::max(length, 0L);
    x->data = allocElements(x.get(), x->length);
    if (complex) x->imag = allocElements(x.get(), x->length);
    return unlessStorageMissing(x.release(), complex);
}

template <class T>
auto VectorStorage<T>::wrap(qvPlugin plugin, T *array, long length) -> Vector *
{
    Vector *x = newRecord<T>(plugin);
    if (x == nullptr) return nullptr;
    x->data = array;
    x->length = std::max(length, 0L);
    VectorTransfer<T>::createInstance(x);
    return x;
}

template <class T>
auto VectorStorage<T>::resize(Vector *x, long length) -> Vector *
{
    if (x == nullptr) return VectorMake<T>::ramp(nullptr, 0, 0, static_cast<RampValue<T>>(length), QV_FALSE);
    length = std::max(length, 0L);
    if (length > x->length) {
        // A failed reallocation (with the memory-failure exit off) leaves the
        // array, and so the vector, as it was.
        auto grow = [x, length](T *&array) {
            T *grown = reallocElements(x, array, length);
            if (grown == nullptr) return false;
            std::fill(grown + x->length, grown + length, T(0));
            array = grown;
            return true;
        };
        if (!grow(x->data)) return x;
        if (x->imag != nullptr && !grow(x->imag)) return x;
        // Nothing moves: the instance only learns of the new length.
        if (x->instance != nullptr) {
            const qvVectorPluginRec *rec = vectorPluginRec(x->plugin);
            if (rec->get_rptr(x->instance) != nullptr) rec->resize(x->instance, x->data, x->imag, x->length, length);
        }
    }
    x->length = length;
    return x;
}

template <class T>
void VectorStorage<T>::release(Vector *x)
{
    if (x == nullptr) return;
    releaseReal(x);
    releaseImag(x);
    // Elements that only the instance held are not saved.
    if (x->instance != nullptr) vectorPluginRec(x->plugin)->free_vinstance(x->plugin->instance, x->instance);
    _xqvFree(x);
}

template <class T>
auto VectorStorage<T>::allocSet(long num) -> Set *
{
    std::unique_ptr<Set, void (*)(void *)> set(static_cast<Set *>(xqvMallocArray(1, sizeof(Set))), _xqvFree);
    if (set == nullptr) return nullptr;
    num = std::max(num, 0L);
    set->num_vector = num;
    set->vector = static_cast<Vector **>(xqvMallocArray(static_cast<size_t>(std::max(num, 1L)), sizeof(Vector *)));
    if (set->vector == nullptr) return nullptr;
    std::fill_n(set->vector, num, nullptr);
    return set.release();
}

template <class T>
auto VectorStorage<T>::resizeSet(Set *set, long num) -> Set *
{
    if (set == nullptr) return allocSet(num);
    if (num <= set->num_vector) return set;
    auto **members = static_cast<Vector **>(xqvReallocArray(set->vector, static_cast<size_t>(num), sizeof(Vector *)));
    if (members == nullptr) return set;
    std::fill(members + set->num_vector, members + num, nullptr);
    set->vector = members;
    set->num_vector = num;
    return set;
}

template <class T>
void VectorStorage<T>::releaseSet(Set *set)
{
    if (set == nullptr) return;
    if (set->vector != nullptr) {
        std::for_each_n(set->vector, set->num_vector, release);
        xqvFree(set->vector);
    }
    _xqvFree(set);
}

template struct VectorStorage<double>;
template struct VectorStorage<float>;
template struct VectorStorage<long>;
template struct VectorStorage<short>;

} // namespace qv
