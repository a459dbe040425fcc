#ifndef QV_VREDUCE_H
#define QV_VREDUCE_H

#include "vector/vtypes.h"

// Functions that read a vector and answer a scalar: extrema and their
// positions. Each offers the work to the vector's plug-in first.

namespace qv {

template <class T>
struct VectorReduce {
    using Vector = qvVectorRecord<T>;

    // The largest (smallest) real element; its first position goes through
    // index when given. An element that compares unordered (NaN) never
    // replaces the answer. An empty vector answers 0 at position 0.
    static T max(Vector *x, long *index);
    static T min(Vector *x, long *index);
};

} // namespace qv

inline double dvmax(qvDVector x, long *index) { return qv::VectorReduce<double>::max(x, index); }
inline double dvmin(qvDVector x, long *index) { return qv::VectorReduce<double>::min(x, index); }
inline float fvmax(qvFVector x, long *index) { return qv::VectorReduce<float>::max(x, index); }
inline float fvmin(qvFVector x, long *index) { return qv::VectorReduce<float>::min(x, index); }
inline long lvmax(qvLVector x, long *index) { return qv::VectorReduce<long>::max(x, index); }

#endif
