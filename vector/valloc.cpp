#include "vector/valloc.h"

#include <algorithm>

#include "base/qvMemory.h"
#include "vector/vconstruct.h"
#include "vector/vplugin.h"

namespace qv {

template <class T>
T *VectorStorage<T>::allocElements(const Vector *, long count)
{
    if (count < 1) return nullptr;
    return static_cast<T *>(xqvMallocArray(static_cast<size_t>(count), sizeof(T)));
}

template <class T>
T *VectorStorage<T>::reallocElements(const Vector *, T *array, long count)
{
    return static_cast<T *>(xqvReallocArray(array, static_cast<size_t>(std::max(count, 1L)), sizeof(T)));
}

template <class T>
void VectorStorage<T>::releaseReal(Vector *x)
{
    xqvFree(x->data);
}

template <class T>
void VectorStorage<T>::releaseImag(Vector *x)
{
    xqvFree(x->imag);
}

template <class T>
void VectorStorage<T>::allocImag(Vector *x)
{
    releaseImag(x);
    x->imag = allocElements(x, x->length);
}

namespace {

// The record with its fields set as for a locked vector of no elements.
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

template <class T>
auto VectorStorage<T>::alloc(qvPlugin plugin, long length, bool) -> Vector *
{
    Vector *x = newRecord<T>(plugin);
    if (x == nullptr) return nullptr;
    x->length = std::max(length, 0L);
    x->data = allocElements(x, x->length);
    return unlessStorageMissing(x, false);
}

template <class T>
auto VectorStorage<T>::allocComplex(qvPlugin plugin, long length, bool unlock) -> Vector *
{
    Vector *x = alloc(plugin, length, unlock);
    if (x == nullptr) return nullptr;
    allocImag(x);
    return unlessStorageMissing(x, true);
}

template <class T>
auto VectorStorage<T>::allocFromInstance(qvPlugin plugin, void *instance, long length, bool complex)
    -> Vector *
{
    Vector *x = newRecord<T>(plugin);
    if (x == nullptr) return nullptr;
    x->instance = instance;
    x->locked = instance != nullptr ? QV_FALSE : QV_TRUE;
    x->length = std::max(length, 0L);
    x->data = allocElements(x, x->length);
    if (complex) x->imag = allocElements(x, x->length);
    return unlessStorageMissing(x, complex);
}

template <class T>
auto VectorStorage<T>::wrap(qvPlugin plugin, T *array, long length) -> Vector *
{
    Vector *x = newRecord<T>(plugin);
    if (x == nullptr) return nullptr;
    x->data = array;
    x->length = std::max(length, 0L);
    return x;
}

template <class T>
auto VectorStorage<T>::resize(Vector *x, long length) -> Vector *
{
    if (x == nullptr) return VectorMake<T>::ramp(nullptr, 0, 0, static_cast<RampValue<T>>(length), false);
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
    _xqvFree(x);
}

template <class T>
auto VectorStorage<T>::allocSet(long num) -> Set *
{
    auto *set = static_cast<Set *>(xqvMallocArray(1, sizeof(Set)));
    if (set == nullptr) return nullptr;
    num = std::max(num, 0L);
    set->num_vector = num;
    set->vector = static_cast<Vector **>(xqvMallocArray(static_cast<size_t>(std::max(num, 1L)), sizeof(Vector *)));
    if (set->vector == nullptr) {
        _xqvFree(set);
        return nullptr;
    }
    std::fill_n(set->vector, num, nullptr);
    return set;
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
