#ifndef QV_VREDUCE_H
#define QV_VREDUCE_H

#include "vector/vtypes.h"

// Functions that read a vector and answer a scalar or a count: sums,
// products, dot products and norms, extrema and their positions, medians,
// variances, zero crossings and peaks; and the ascending sort. Each offers
// the work to the vector's plug-in first. Unless said otherwise only the real
// part takes part.

namespace qv {

template <class T>
struct VectorReduce {
    using Vector = qvVectorRecord<T>;

    // Sums in index order; 0 for an empty vector. isum sums the imaginary
    // part (0 for a real vector); sqsum both parts' squares; abssum the
    // magnitudes.
    static T sum(Vector *x);
    static T isum(Vector *x);
    static T sqsum(Vector *x);
    static T abssum(Vector *x);
    // Products from the first element; 0 for an empty vector. riprod is the
    // complex product's real part, its imaginary part going through imagOut.
    static T prod(Vector *x);
    static T riprod(Vector *x, T *imagOut);
    // Σ x·y over real parts, and Σ x·conj(y) over complex ones. Null vectors
    // give 0; vectors of different lengths end the process.
    static T dot(Vector *x, Vector *y);
    static void cplxdot(Vector *x, Vector *y, T *reOut, T *imOut);
    // p = 1: sum of magnitudes; 0 or 2: Euclidean; -1: largest magnitude;
    // 3 and more: (Σ |z|^p)^(1/p); below -1: -1.
    static double norm(Vector *x, long p);

    // The largest (smallest) real element; its first position goes through
    // index when given. An element that compares unordered (NaN) never
    // replaces the answer. An empty vector answers 0 at position 0.
    static T max(Vector *x, long *index);
    static T min(Vector *x, long *index);

    // Ascending sort of the real part, NaN last; the imaginary part stays.
    static void sort(Vector *x);
    // Sorts x and answers its middle value (the mean of the two middle ones
    // for an even length); 0 for a null or empty x.
    static double median(Vector *x);
    // Sample variance and deviation; the mean goes through meanOut. Fewer
    // than 2 elements give 0 and leave meanOut alone.
    static double var(Vector *x, double *meanOut);
    static double std(Vector *x, double *meanOut);
    // Neighbours of strictly opposite sign: all (direction 0), rising only
    // (direction > 0) or falling only (direction < 0).
    static long zerocross(Vector *x, long direction);
};

// Peak and valley search: up to idx's length positions of x's real part,
// highest (lowest) first, each at least width + 1 from the ones before.
// flags & 1: only local extrema count; flags & 2: the ends are compared with
// a 0 outside the vector. Answers how many were found; the positions go to
// idx's host array.
template <class T>
struct PeakSearch {
    static long peaks(qvLVector idx, qvVectorRecord<T> *x, long width, int flags);
    static long valleys(qvLVector idx, qvVectorRecord<T> *x, long width, int flags);
};

} // namespace qv

// dvsum, dvisum, dvsqsum, dvabssum, dvprod, dvriprod, dvdot, dvcplxdot,
// dvnorm, dvmax, dvmin, dvsort, dvmedian, dvstd, dvvar, dvzerocross, dvnmax.
inline double dvsum(qvDVector x) { return qv::VectorReduce<double>::sum(x); }
inline double dvisum(qvDVector x) { return qv::VectorReduce<double>::isum(x); }
inline double dvsqsum(qvDVector x) { return qv::VectorReduce<double>::sqsum(x); }
inline double dvabssum(qvDVector x) { return qv::VectorReduce<double>::abssum(x); }
inline double dvprod(qvDVector x) { return qv::VectorReduce<double>::prod(x); }
inline double dvriprod(qvDVector x, double *imag_out) { return qv::VectorReduce<double>::riprod(x, imag_out); }
inline double dvdot(qvDVector x, qvDVector y) { return qv::VectorReduce<double>::dot(x, y); }
inline void dvcplxdot(qvDVector x, qvDVector y, double *re_out, double *im_out)
{
    qv::VectorReduce<double>::cplxdot(x, y, re_out, im_out);
}
inline double dvnorm(qvDVector x, long p) { return qv::VectorReduce<double>::norm(x, p); }
inline double dvmax(qvDVector x, long *index) { return qv::VectorReduce<double>::max(x, index); }
inline double dvmin(qvDVector x, long *index) { return qv::VectorReduce<double>::min(x, index); }
inline void dvsort(qvDVector x) { qv::VectorReduce<double>::sort(x); }
inline double dvmedian(qvDVector x) { return qv::VectorReduce<double>::median(x); }
inline double dvstd(qvDVector x, double *mean_out) { return qv::VectorReduce<double>::std(x, mean_out); }
inline double dvvar(qvDVector x, double *mean_out) { return qv::VectorReduce<double>::var(x, mean_out); }
inline long dvzerocross(qvDVector x, long direction) { return qv::VectorReduce<double>::zerocross(x, direction); }
inline long dvnmax(qvLVector idx, qvDVector x, long width, int flags)
{
    return qv::PeakSearch<double>::peaks(idx, x, width, flags);
}

// fvmax, fvmin, lvmax.
inline float fvmax(qvFVector x, long *index) { return qv::VectorReduce<float>::max(x, index); }
inline float fvmin(qvFVector x, long *index) { return qv::VectorReduce<float>::min(x, index); }
inline long lvmax(qvLVector x, long *index) { return qv::VectorReduce<long>::max(x, index); }

#endif
