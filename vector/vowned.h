#ifndef QV_VOWNED_H
#define QV_VOWNED_H

// Owning handles of vectors, vector sets and work arrays: the record goes
// back through its free function (xdvfree, xdvsfree and their twins,
// _xqvFree) when the handle goes, on every path. The layers above add their own records the same way
// (matrix/mowned.h, signal/owned.h, velmorin/core/velmorinOwned.h).
#include <algorithm>
#include <memory>

#include "base/qvMemory.h"
#include "vector/valloc.h"

namespace qv {

struct VectorFree {
    template <class T>
    void operator()(qvVectorRecord<T> *x) const
    {
        VectorStorage<T>::release(x);
    }
    template <class T>
    void operator()(qvVectorSetRecord<T> *set) const
    {
        VectorStorage<T>::releaseSet(set);
    }
};

// Work arrays taken from the base allocator (xqvMallocArray and its kin).
struct BlockFree {
    void operator()(void *block) const { _xqvFree(block); }
};

template <class T>
using OwnedVectorOf = std::unique_ptr<qvVectorRecord<T>, VectorFree>;
template <class T>
using OwnedVectorSetOf = std::unique_ptr<qvVectorSetRecord<T>, VectorFree>;

using OwnedDVector = OwnedVectorOf<double>;
using OwnedFVector = OwnedVectorOf<float>;
using OwnedLVector = OwnedVectorOf<long>;
using OwnedSVector = OwnedVectorOf<short>;
using OwnedDVectors = OwnedVectorSetOf<double>;

// A new vector of max(length, 0) zeros (an imaginary part of zeros too when
// complex), bound like xdvalloc's; null when memory runs short, so that a
// failed allocation is never written through.
template <class T = double>
qvVectorRecord<T> *zeros(long length, bool complex = false)
{
    qvVectorRecord<T> *v = complex ? VectorStorage<T>::allocComplex(nullptr, length, false)
                                   : VectorStorage<T>::alloc(nullptr, length, false);
    if (v == nullptr) return nullptr;
    std::fill_n(v->data, v->length, T(0));
    if (complex) std::fill_n(v->imag, v->length, T(0));
    return v;
}

} // namespace qv

#endif
