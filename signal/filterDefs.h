#ifndef QV_FILTER_DEFS_H
#define QV_FILTER_DEFS_H

// Helpers shared by the filter sources.

#include "vector/vector.h"

namespace qvfilter {

inline bool isComplex(const _qvDVector *x)
{
    return x->imag != nullptr;
}

} // namespace qvfilter

#endif
