#ifndef QV_VREDUCE_H
#define QV_VREDUCE_H

#include <type_traits>

#include "vector/vtypes.h"

// Functions that read a vector and answer a scalar or a count: sums,
// products, dot products and norms, extrema and their positions, medians,
// variances, zero crossings and peaks; and the ascending sort. Each offers
// the work to the vector's plug-in first. Unless said otherwise only the real
// part takes part.

namespace qv {

// The type sums, products and dot products of T elements are answered in:
// the element type for float and double, long for long and short (whose
// products are formed in long before they are summed). Integer sums and
// products wrap in two's complement.
template <class T>
using Sum = std::conditional_t<std::is_integral_v<T>, long, T>;

// The type of medians, means, variances and norms: the element type for
// float and double, double for long and short.
template <class T>
using Statistic = std::conditional_t<std::is_integral_v<T>, double, T>;

template <class T>
struct VectorReduce {
    using Vector = qvVectorRecord<T>;
    using Total = Sum<T>;
    using Real = Statistic<T>;

    // Sums in index order; 0 for an empty vector. isum sums the imaginary
    // part (0 for a real vector); sqsum both parts' squares; abssum the
    // magnitudes (of complex integer elements truncated).
    static Total sum(Vector *x);
    static Total isum(Vector *x);
    static Total sqsum(Vector *x);
    static Total abssum(Vector *x);
    // Products from the first element; 0 for an empty vector. riprod is the
    // complex product's real part, its imaginary part going through imagOut.
    static Total prod(Vector *x);
    static Total riprod(Vector *x, Total *imagOut);
    // Σ x·y over real parts, and Σ x·conj(y) over complex ones. Null vectors
    // give 0; vectors of different lengths end the process.
    static Total dot(Vector *x, Vector *y);
    static void cplxdot(Vector *x, Vector *y, Total *reOut, Total *imOut);
    // p = 1: sum of magnitudes; 0 or 2: Euclidean; -1: largest magnitude;
    // 3 and more: (Σ |z|^p)^(1/p); below -1: -1.
    static Real norm(Vector *x, long p);

    // The largest (smallest) real element; its first position goes through
    // index when given. An element that compares unordered (NaN) never
    // replaces the answer. An empty vector answers 0 at position 0.
    static T max(Vector *x, long *index);
    static T min(Vector *x, long *index);

    // Ascending sort of the real part, NaN last; the imaginary part stays.
    static void sort(Vector *x);
    // Sorts x and answers its middle value (the mean of the two middle ones
    // for an even length, their sum formed as a Sum); 0 for a null or empty x.
    static Real median(Vector *x);
    // Sample variance and deviation from sum and sqsum; the mean goes through
    // meanOut. Fewer than 2 elements give 0 and leave meanOut alone.
    static Real var(Vector *x, Real *meanOut);
    static Real std(Vector *x, Real *meanOut);
    // Neighbours of strictly opposite sign: all (direction 0), rising only
    // (direction > 0) or falling only (direction < 0). Integers are judged by
    // their signs, floating values by the sign of their product.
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
// dvnorm, dvmax, dvmin, dvsort, dvmedian, dvstd, dvvar, dvzerocross, and their
// fv, lv, sv twins.
#define QV_VECTOR_REDUCTIONS(p, T)                                                                  \
    inline qv::Sum<T> p##vsum(qvVectorRecord<T> *x) { return qv::VectorReduce<T>::sum(x); }        \
    inline qv::Sum<T> p##visum(qvVectorRecord<T> *x) { return qv::VectorReduce<T>::isum(x); }      \
    inline qv::Sum<T> p##vsqsum(qvVectorRecord<T> *x) { return qv::VectorReduce<T>::sqsum(x); }    \
    inline qv::Sum<T> p##vabssum(qvVectorRecord<T> *x) { return qv::VectorReduce<T>::abssum(x); }  \
    inline qv::Sum<T> p##vprod(qvVectorRecord<T> *x) { return qv::VectorReduce<T>::prod(x); }      \
    inline qv::Sum<T> p##vriprod(qvVectorRecord<T> *x, qv::Sum<T> *imag_out)                      \
    {                                                                                               \
        return qv::VectorReduce<T>::riprod(x, imag_out);                                            \
    }                                                                                               \
    inline qv::Sum<T> p##vdot(qvVectorRecord<T> *x, qvVectorRecord<T> *y)                           \
    {                                                                                               \
        return qv::VectorReduce<T>::dot(x, y);                                                      \
    }                                                                                               \
    inline void p##vcplxdot(qvVectorRecord<T> *x, qvVectorRecord<T> *y, qv::Sum<T> *re_out,         \
                            qv::Sum<T> *im_out)                                                     \
    {                                                                                               \
        qv::VectorReduce<T>::cplxdot(x, y, re_out, im_out);                                         \
    }                                                                                               \
    inline qv::Statistic<T> p##vnorm(qvVectorRecord<T> *x, long p) { return qv::VectorReduce<T>::norm(x, p); } \
    inline T p##vmax(qvVectorRecord<T> *x, long *index) { return qv::VectorReduce<T>::max(x, index); } \
    inline T p##vmin(qvVectorRecord<T> *x, long *index) { return qv::VectorReduce<T>::min(x, index); } \
    inline void p##vsort(qvVectorRecord<T> *x) { qv::VectorReduce<T>::sort(x); }                    \
    inline qv::Statistic<T> p##vmedian(qvVectorRecord<T> *x) { return qv::VectorReduce<T>::median(x); } \
    inline qv::Statistic<T> p##vstd(qvVectorRecord<T> *x, qv::Statistic<T> *mean_out)               \
    {                                                                                               \
        return qv::VectorReduce<T>::std(x, mean_out);                                               \
    }                                                                                               \
    inline qv::Statistic<T> p##vvar(qvVectorRecord<T> *x, qv::Statistic<T> *mean_out)               \
    {                                                                                               \
        return qv::VectorReduce<T>::var(x, mean_out);                                               \
    }                                                                                               \
    inline long p##vzerocross(qvVectorRecord<T> *x, long direction)                                 \
    {                                                                                               \
        return qv::VectorReduce<T>::zerocross(x, direction);                                        \
    }
QV_VECTOR_TYPES(QV_VECTOR_REDUCTIONS)
#undef QV_VECTOR_REDUCTIONS

// In-place peak search: double vectors only.
inline long dvnmax(qvLVector idx, qvDVector x, long width, int flags)
{
    return qv::PeakSearch<double>::peaks(idx, x, width, flags);
}

#endif
