#ifndef QV_MOWNED_H
#define QV_MOWNED_H

// Owning handles of matrices and matrix sets, beside those of vectors: the
// record goes back through its free function (xdmfree, xdmsfree and their
// twins) when the handle goes, on every path.
#include <memory>

#include "matrix/mstorage.h"
#include "vector/vowned.h"

namespace qv {

struct MatrixFree {
    template <class T>
    void operator()(qvMatrixRecord<T> *a) const
    {
        MatrixStorage<T>::release(a);
    }
    template <class T>
    void operator()(qvMatrixSetRecord<T> *set) const
    {
        MatrixStorage<T>::releaseSet(set);
    }
};

template <class T>
using OwnedMatrixOf = std::unique_ptr<qvMatrixRecord<T>, MatrixFree>;

using OwnedDMatrix = OwnedMatrixOf<double>;
using OwnedDMatrices = std::unique_ptr<qvMatrixSetRecord<double>, MatrixFree>;

} // namespace qv

#endif
