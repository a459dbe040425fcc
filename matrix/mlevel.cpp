/*
 * Measures the largest magnitude in a float or double vector and can rescale the vector in place
 * from it. Both rescaling methods start from absMax and return the peak as it was before scaling.
 */
#include "matrix/mlevel.h"

#include <algorithm>
#include <cmath>

#include "base/qvDebug.h"
#include "vector/vmath.h"
#include "vector/voperate.h"

namespace {

// The level functions of one floating type, in its own arithmetic.
template <class T>
struct Level {
    // The largest magnitude sits at one of the two extremes: -5 and 3 give 5. A null vector gives
    // 0, which also makes scale and limit skip their work.
    static T absMax(qvVectorRecord<T> *x)
    {
        if (x == nullptr) return 0;
        return std::max(std::fabs(qv::VectorReduce<T>::max(x, nullptr)), std::fabs(qv::VectorReduce<T>::min(x, nullptr)));
    }

    static T scale(qvVectorRecord<T> *x, T peak)
    {
        const T largest = absMax(x);
        // A peak of 8 scaled to 2 divides by 4. An all-zero vector is skipped, as its divisor
        // would be 0.
        if (largest > 0) qv::ValueOperators<T>::scoper(x, "/", largest / peak);
        return largest;
    }

    static T limit(qvVectorRecord<T> *x, T limit)
    {
        const T largest = absMax(x);
        // Only ever reduces: with limit 4, a peak of 8 is halved and a peak of 3 stays.
        if (largest > 0 && largest > limit) {
            qvWarning("power is too big: %f\n", double(largest));
            qvWarning("execute normalization\n");
            qv::ValueOperators<T>::scoper(x, "*", limit / largest);
        }
        return largest;
    }
};

} // namespace

double dvabsmax(qvDVector x) { return Level<double>::absMax(x); }
double dvscaleabsmax(qvDVector x, double peak) { return Level<double>::scale(x, peak); }
double dvlimitabsmax(qvDVector x, double limit) { return Level<double>::limit(x, limit); }
float fvabsmax(qvFVector x) { return Level<float>::absMax(x); }
float fvscaleabsmax(qvFVector x, float peak) { return Level<float>::scale(x, peak); }
float fvlimitabsmax(qvFVector x, float limit) { return Level<float>::limit(x, limit); }
