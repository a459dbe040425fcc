#ifndef QV_VALLOC_H
#define QV_VALLOC_H

#include <climits>

#include "vector/vtypes.h"

// Allocation, resizing and release of vectors and of owning vector sets.
//
// A vector allocated without a plug-in is bound to the default vector plug-in
// of that moment, and to none while there is no default. Its element arrays
// come from the bound plug-in's allocator when it has one, otherwise from the
// host heap; a vector of length 0 holds no array. Element arrays are never
// cleared, except the tail that resizing adds.

namespace qv {

template <class T>
struct VectorStorage {
    using Vector = qvVectorRecord<T>;
    using Set = qvVectorSetRecord<T>;

    // An uninitialised array of count elements (null for count < 1) from the
    // plug-in's allocator when it has one, else from the host heap; and its
    // release by the same rule.
    static T *allocArray(qvPlugin plugin, long count);
    static void freeArray(qvPlugin plugin, T *array);
    // The same for x's plug-in.
    static T *allocElements(const Vector *x, long count);
    // The array grown to count elements, x's first `length` kept.
    static T *reallocElements(const Vector *x, T *array, long count);
    // Give back the real or imaginary array (and the instance's buffer).
    static void releaseReal(Vector *x);
    static void releaseImag(Vector *x);
    // Replace the imaginary part by a new one of `length` elements, zeros
    // from zeroFrom on (uninitialised by default), and hand it to an
    // instance that takes it at once.
    static void allocImag(Vector *x, long zeroFrom = LONG_MAX);

    // A new real vector of max(length, 0) elements, locked; with unlock it
    // starts unlocked when it gets a vector instance.
    static Vector *alloc(qvPlugin plugin, long length, bool unlock);
    static Vector *allocComplex(qvPlugin plugin, long length, bool unlock);
    // A new unlocked vector that takes over an instance already holding the
    // elements; its host arrays are filled by the first pull.
    static Vector *allocFromInstance(qvPlugin plugin, void *instance, long length, bool complex);
    // A new locked vector around a caller's array (nothing is copied).
    static Vector *wrap(qvPlugin plugin, T *array, long length);
    // Changes x's length in place; growing appends zeros. A null x gives a
    // new zero vector.
    static Vector *resize(Vector *x, long length);
    static void release(Vector *x);

    static Set *allocSet(long num);
    static Set *resizeSet(Set *set, long num);
    static void releaseSet(Set *set);
};

} // namespace qv

// qvAllocVectorData, qvAllocFVectorData, qvAllocLVectorData, qvAllocSVectorData
// and the qvRealloc...VectorData twins.
#define QV_VECTOR_DATA_FUNCTIONS(P, T)                                                   \
    inline T *qvAlloc##P##VectorData(const qvVectorRecord<T> *x, long count)            \
    {                                                                                    \
        return qv::VectorStorage<T>::allocElements(x, count);                            \
    }                                                                                    \
    inline T *qvRealloc##P##VectorData(const qvVectorRecord<T> *x, T *array, long count) \
    {                                                                                    \
        return qv::VectorStorage<T>::reallocElements(x, array, count);                   \
    }
QV_VECTOR_DATA_FUNCTIONS(, double)
QV_VECTOR_DATA_FUNCTIONS(F, float)
QV_VECTOR_DATA_FUNCTIONS(L, long)
QV_VECTOR_DATA_FUNCTIONS(S, short)
#undef QV_VECTOR_DATA_FUNCTIONS

// xdvallocwithplugin, xdvalloc, xdvallocul (unlocked only for the flag 1),
// xdvalloclike, xdvallocfrominstance, xdvrialloc, xdvriallocul, xdvrealloc,
// xdvfree, xdvsalloc, xdvsrealloc, xdvsfree, and their xfv, xlv, xsv twins.
#define QV_VECTOR_STORAGE_FUNCTIONS(p, T)                                                         \
    inline qvVectorRecord<T> *x##p##vallocwithplugin(qvPlugin plugin, long length)              \
    {                                                                                             \
        return qv::VectorStorage<T>::alloc(plugin, length, false);                                \
    }                                                                                             \
    inline qvVectorRecord<T> *x##p##valloc(long length)                                           \
    {                                                                                             \
        return qv::VectorStorage<T>::alloc(nullptr, length, false);                               \
    }                                                                                             \
    inline qvVectorRecord<T> *x##p##vallocul(qvPlugin plugin, long length, qvBool unlock)       \
    {                                                                                             \
        return qv::VectorStorage<T>::alloc(plugin, length, unlock == 1);                          \
    }                                                                                             \
    inline qvVectorRecord<T> *x##p##valloclike(const qvVectorRecord<T> *model, long length)      \
    {                                                                                             \
        return qv::VectorStorage<T>::alloc(model->plugin, length, model->locked == 0);            \
    }                                                                                             \
    inline qvVectorRecord<T> *x##p##vallocfrominstance(qvPlugin plugin, void *instance,         \
                                                       long length, qvBool complex)              \
    {                                                                                             \
        return qv::VectorStorage<T>::allocFromInstance(plugin, instance, length, complex != 0);  \
    }                                                                                             \
    inline qvVectorRecord<T> *x##p##vrialloc(long length)                                         \
    {                                                                                             \
        return qv::VectorStorage<T>::allocComplex(nullptr, length, false);                        \
    }                                                                                             \
    inline qvVectorRecord<T> *x##p##vriallocul(qvPlugin plugin, long length, qvBool unlock)     \
    {                                                                                             \
        return qv::VectorStorage<T>::allocComplex(plugin, length, unlock == 1);                   \
    }                                                                                             \
    inline qvVectorRecord<T> *x##p##vrealloc(qvVectorRecord<T> *x, long length)                  \
    {                                                                                             \
        return qv::VectorStorage<T>::resize(x, length);                                           \
    }                                                                                             \
    inline void x##p##vfree(qvVectorRecord<T> *x) { qv::VectorStorage<T>::release(x); }          \
    inline qvVectorSetRecord<T> *x##p##vsalloc(long num)                                          \
    {                                                                                             \
        return qv::VectorStorage<T>::allocSet(num);                                               \
    }                                                                                             \
    inline qvVectorSetRecord<T> *x##p##vsrealloc(qvVectorSetRecord<T> *set, long num)            \
    {                                                                                             \
        return qv::VectorStorage<T>::resizeSet(set, num);                                         \
    }                                                                                             \
    inline void x##p##vsfree(qvVectorSetRecord<T> *set) { qv::VectorStorage<T>::releaseSet(set); }
QV_VECTOR_TYPES(QV_VECTOR_STORAGE_FUNCTIONS)
#undef QV_VECTOR_STORAGE_FUNCTIONS

#endif
