/*
 * Reduces a vector to a scalar or a count, sorts it in place, or lists the positions of its peaks
 * or valleys. Where a matching vector operation exists, the plug-in is asked first through
 * pluginFunction; failing that, pullForHost runs before any loop, because the loops read the host
 * arrays data and imag directly. Integer totals go through element's add, sub and mul on values
 * already widened to Sum. Norm, median, variance and deviation are built on abssum, sqsum, sum,
 * max and sort, so a change to one of those reaches them too.
 */
#include "vector/vreduce.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "base/qvDebug.h"
#include "base/qvThreadScratch.h"
#include "vector/valloc.h"
#include "vector/vconstruct.h"
#include "vector/velementwise.h"
#include "vector/vmathprotocol.h"
#include "vector/vopelement.h"
#include "vector/vrange.h"
#include "vector/vsort.h"

namespace qv {

namespace {

using Count = long (*)(void *vinstance, long length, long direction);
using ComplexProduct = double (*)(void *vinstance, long length, double *imag);
using Peaks = long (*)(void *x, long length, long n, long width, int flags, void *idx);

using element::add;
using element::mul;
using element::sub;

// The plug-in's answer to a reduction, when x is plug-in computable and its
// list offers the operation; otherwise x is brought to the host for the
// caller's own loop.
template <class T>
bool reducedInPlugin(qvVectorRecord<T> *x, VectorOp operation, Sum<T> *answer)
{
    // The answer is written only when the plug-in computes it. On false it keeps the caller's
    // starting value, which the caller's loop then builds on.
    if (const auto inPlugin = pluginFunction<op::Reduce>(x, operation)) {
        *answer = fromPluginValue<Sum<T>>(inPlugin(x->instance, x->length));
        return true;
    }
    pullForHost(x);
    return false;
}

template <class T>
double magnitude(T re, T im)
{
    // Both parts are squared as doubles, so integer elements neither wrap nor lose the fraction of
    // the root before the caller converts it.
    return std::sqrt(double(re) * double(re) + double(im) * double(im));
}

// |v| as a Sum: a short's is exact, a long's wraps at the most negative value.
template <class T>
Sum<T> absoluteSum(T v)
{
    // Widening comes before the negation: the short -32768 becomes 32768, which a short could not
    // hold.
    const Sum<T> wide = v;
    return wide < 0 ? sub(Sum<T>(0), wide) : wide;
}

// a·b formed as a Sum.
template <class T>
Sum<T> productSum(T a, T b)
{
    // Both factors are widened before multiplying, so two shorts of 300 give 90000, beyond a
    // short's range.
    return mul(Sum<T>(a), Sum<T>(b));
}

// Whether a and b lie strictly on opposite sides of zero: by the sign of the
// product for floating values, by the signs themselves for integers (whose
// product may wrap).
template <class T>
bool oppositeSigns(T a, T b)
{
    // For long, 4294967296 times -4294967296 wraps to 0, and a product test would miss that
    // crossing.
    if constexpr (std::is_integral_v<T>) {
        // A zero on either side is no opposite sign, so 1, 0, -1 holds no crossing.
        return (a < 0 && b > 0) || (a > 0 && b < 0);
    } else {
        return a * b < 0;
    }
}

// The first element that no later one beats; (0, 0) for no elements.
template <class T, class Better>
T extremum(const T *data, long n, long *index, Better better)
{
    T best = n > 0 ? data[0] : T(0);
    long position = 0;
    for (long k = 1; k < n; k++) {
        // The comparison must stay strict for ties to keep the first position: the largest of 3,
        // 7, 7 is reported at 1.
        if (better(data[k], best)) {
            best = data[k];
            position = k;
        }
    }
    if (index != nullptr) *index = position;
    return best;
}

template <class T, class Better>
T vectorExtremum(qvVectorRecord<T> *x, long *index, VectorOp operation, Better better)
{
    if (const auto inPlugin = pluginFunction<op::Extremum>(x, operation)) {
        // The index pointer goes to the plug-in as the caller gave it, null included; only the
        // host path checks it here.
        return fromPluginValue<T>(inPlugin(x->instance, x->length, index));
    }
    pullForHost(x);
    return extremum(x->data, x->length, index, better);
}

template <class T>
void requireEqualLengths(const qvVectorRecord<T> *x, const qvVectorRecord<T> *y, const char *name)
{
    if (x->length != y->length) qvFatalError(name, "vector length must agree\n");
}

} // namespace

template <class T>
auto VectorReduce<T>::sum(Vector *x) -> Total
{
    Total total = 0;
    if (reducedInPlugin(x, VectorOp::sum, &total)) return total;
    for (long k = 0; k < x->length; k++) total = add(total, Total(x->data[k]));
    return total;
}

template <class T>
auto VectorReduce<T>::isum(Vector *x) -> Total
{
    Total total = 0;
    // The plug-in is asked before the test for an imaginary part, so a real vector reaches it as
    // well; the 0 for real vectors comes from the host side.
    if (reducedInPlugin(x, VectorOp::isum, &total) || x->imag == nullptr) return total;
    for (long k = 0; k < x->length; k++) total = add(total, Total(x->imag[k]));
    return total;
}

template <class T>
auto VectorReduce<T>::sqsum(Vector *x) -> Total
{
    Total total = 0;
    if (reducedInPlugin(x, VectorOp::sqsum, &total)) return total;
    // One running total covers both parts, so the single element 3+4i gives 9 + 16 = 25. A real
    // vector has a null imag, which is skipped.
    for (const T *part : {x->data, x->imag}) {
        if (part == nullptr) continue;
        for (long k = 0; k < x->length; k++) total = add(total, productSum(part[k], part[k]));
    }
    return total;
}

template <class T>
auto VectorReduce<T>::abssum(Vector *x) -> Total
{
    Total total = 0;
    if (reducedInPlugin(x, VectorOp::abssum, &total)) return total;
    if (const T *im = x->imag) {
        for (long k = 0; k < x->length; k++) {
            // Each magnitude is converted before it is added, so for long elements two values of
            // 1+1i give 1 + 1 = 2, not the truncated sum of 2.83.
            total = add(total, element::truncated<Total>(magnitude(x->data[k], im[k])));
        }
    } else {
        for (long k = 0; k < x->length; k++) total = add(total, absoluteSum(x->data[k]));
    }
    return total;
}

template <class T>
auto VectorReduce<T>::prod(Vector *x) -> Total
{
    // Zero is the answer for an empty vector, not a starting factor; the host loop starts from the
    // first element instead.
    Total product = 0;
    if (reducedInPlugin(x, VectorOp::prod, &product) || x->length == 0) return product;
    product = x->data[0];
    for (long k = 1; k < x->length; k++) product = mul(product, Total(x->data[k]));
    return product;
}

template <class T>
auto VectorReduce<T>::riprod(Vector *x, Total *imagOut) -> Total
{
    Total re = 0, im = 0;
    if (x->imag == nullptr) {
        // A real vector takes the plain product, with its own plug-in operation, and its imaginary
        // result stays 0.
        re = prod(x);
    } else if (const auto inPlugin = pluginFunction<ComplexProduct>(x, VectorOp::riprod)) {
        double imag = 0;
        re = fromPluginValue<Total>(inPlugin(x->instance, x->length, &imag));
        im = fromPluginValue<Total>(imag);
    } else if (pullForHost(x); x->length > 0) {
        re = x->data[0];
        im = x->imag[0];
        for (long k = 1; k < x->length; k++) {
            const Total a = x->data[k], b = x->imag[k];
            // The new real part waits in nextRe because the imaginary part still needs the old
            // one. For 1+2i times 3+4i, re becomes 3 - 8 = -5 and im 4 + 6 = 10.
            const Total nextRe = sub(mul(re, a), mul(im, b));
            im = add(mul(re, b), mul(im, a));
            re = nextRe;
        }
    }
    if (imagOut != nullptr) *imagOut = im;
    return re;
}

template <class T>
auto VectorReduce<T>::dot(Vector *x, Vector *y) -> Total
{
    if (x == nullptr || y == nullptr) return 0;
    requireEqualLengths(x, y, TypedName<T, "?vdot">::text);
    // Both vectors must be usable by the plug-in, since it receives both instances; otherwise both
    // are brought to the host.
    if (pluginComputable(y)) {
        if (const auto inPlugin = pluginFunction<op::ReduceTwo>(x, y, VectorOp::dot)) {
            return fromPluginValue<Total>(inPlugin(x->instance, y->instance, x->length));
        }
    }
    pullForHost(x);
    pullForHost(y);
    Total total = 0;
    for (long k = 0; k < x->length; k++) total = add(total, productSum(x->data[k], y->data[k]));
    return total;
}

template <class T>
void VectorReduce<T>::cplxdot(Vector *x, Vector *y, Total *reOut, Total *imOut)
{
    Total re = 0, im = 0;
    if (x != nullptr && y != nullptr) {
        requireEqualLengths(x, y, TypedName<T, "?vcplxdot">::text);
        // Two real vectors go through dot, which gives the plug-in its chance; with any imaginary
        // part the sum is formed on the host.
        if (x->imag == nullptr && y->imag == nullptr) {
            re = dot(x, y);
        } else {
            pullForHost(x);
            pullForHost(y);
            for (long k = 0; k < x->length; k++) {
                const T xr = x->data[k], xi = x->imag != nullptr ? x->imag[k] : T(0);
                const T yr = y->data[k], yi = y->imag != nullptr ? y->imag[k] : T(0);
                // Conjugating y puts the plus in the real part and the minus in the imaginary one:
                // 1+2i with 3+4i gives 3 + 8 = 11 and 6 - 4 = 2. A missing imaginary part counts
                // as 0.
                re = add(re, add(productSum(xr, yr), productSum(xi, yi)));
                im = add(im, sub(productSum(xi, yr), productSum(xr, yi)));
            }
        }
    }
    *reOut = re;
    *imOut = im;
}

template <class T>
auto VectorReduce<T>::norm(Vector *x, long p) -> Real
{
    if (p < -1) return -1;
    if (p == 1) return Real(abssum(x));
    if (p == 0 || p == 2) return std::sqrt(Real(sqsum(x)));
    pullForHost(x);
    if (p == -1) {
        // The magnitudes are formed in a clone because abs overwrites its argument and x must keep
        // its elements. The clone is owned here and released once its maximum is read.
        Vector *magnitudes = VectorMake<T>::clone(x);
        VectorFunctions<T>::abs(magnitudes);
        const T largest = max(magnitudes, nullptr);
        VectorStorage<T>::release(magnitudes);
        return Real(largest);
    }
    Real total = 0;
    for (long k = 0; k < x->length; k++) {
        const Real re = Real(x->data[k]), im = x->imag != nullptr ? Real(x->imag[k]) : Real(0);
        // The power p/2 of the squared magnitude equals |z|^p without a root per element. For p =
        // 3 and 3+4i, 25^1.5 = 125, whose cube root is 5. Real(p) keeps p/2 from being an integer
        // division.
        total += std::pow(re * re + im * im, Real(p) / 2);
    }
    return std::pow(total, Real(1) / Real(p));
}

template <class T>
T VectorReduce<T>::max(Vector *x, long *index)
{
    return vectorExtremum(x, index, VectorOp::maxfunc, std::greater<T>());
}

template <class T>
T VectorReduce<T>::min(Vector *x, long *index)
{
    qvDebug(100, TypedName<T, "?vmin">::text, "in\n");
    return vectorExtremum(x, index, VectorOp::minfunc, std::less<T>());
}

template <class T>
void VectorReduce<T>::sort(Vector *x)
{
    if (x == nullptr || x->length <= 1) return;
    if (const auto inPlugin = pluginFunction<op::Apply>(x, VectorOp::sort)) {
        // The plug-in sorts through the instance and nothing is copied to the host array here, so
        // a caller that reads data afterwards must pull first, as median does.
        inPlugin(x->instance, x->length);
        return;
    }
    // The host object is never used by name; its lifetime has to span the sort of the host array.
    HostWrite<T> host(x);
    sortAscending(x->data, x->length);
}

template <class T>
auto VectorReduce<T>::median(Vector *x) -> Real
{
    if (x == nullptr || x->length <= 0) return 0;
    if (const auto inPlugin = pluginFunction<op::Reduce>(x, VectorOp::median)) {
        return Real(inPlugin(x->instance, x->length));
    }
    sort(x);
    // When the plug-in has done the sorting, the sorted order must reach the host array before the
    // middle elements are read.
    if (pluginFunction<op::Apply>(x, VectorOp::sort) != nullptr) pullForHost(x);
    const long n = x->length;
    if (n % 2 == 1) return Real(x->data[n / 2]);
    // For 1, 2, 3, 4 the elements at 1 and 2 give (2 + 3) * 0.5 = 2.5. Adding as Total keeps two
    // large shorts from overflowing.
    return Real(add(Total(x->data[n / 2 - 1]), Total(x->data[n / 2]))) * Real(0.5);
}

template <class T>
auto VectorReduce<T>::var(Vector *x, Real *meanOut) -> Real
{
    const long n = x->length;
    if (n <= 1) return 0;
    const Real mean = Real(sum(x)) / Real(n);
    if (meanOut != nullptr) *meanOut = mean;
    // The squared deviations come from the totals without a second pass over the elements: 1, 2,
    // 3, 4 has mean 2.5 and square sum 30, so (30 - 25) / 3 is about 1.67.
    return (Real(sqsum(x)) - mean * mean * Real(n)) / Real(n - 1);
}

template <class T>
auto VectorReduce<T>::std(Vector *x, Real *meanOut) -> Real
{
    return Real(std::sqrt(double(var(x, meanOut))));
}

template <class T>
long VectorReduce<T>::zerocross(Vector *x, long direction)
{
    if (const auto inPlugin = pluginFunction<Count>(x, VectorOp::zerocross)) {
        return inPlugin(x->instance, x->length, direction);
    }
    pullForHost(x);
    const T *v = x->data;
    long count = 0;
    for (long k = 1; k < x->length; k++) {
        if (!oppositeSigns(v[k - 1], v[k])) continue;
        // Direction filters the crossings already found: 1, -1, 2 has two, of which one is rising
        // and one falling.
        if ((direction > 0 && !(v[k] > v[k - 1])) || (direction < 0 && !(v[k] < v[k - 1]))) continue;
        count++;
    }
    return count;
}

namespace {

// The search of PeakSearch. Values are compared as `orient` times the
// element, -1 turning valleys into peaks; differences are exact. Whether an
// index is a local extremum does not depend on the peaks found before, so
// with `flags & 1` the extrema are listed once and each peak's search runs
// over them alone, in the same order as over all indices.
template <class T>
long searchExtrema(long *idx, long wanted, const T *x, long length, long width, int flags, int orient)
{
    using Wide = std::conditional_t<std::is_floating_point_v<T>, T, WideIndex>;
    // Integers are widened to 128 bits so that negating the most negative long, or subtracting
    // distant values, cannot wrap.
    const auto value = [x, orient](long k) { return orient * Wide(x[k]); };
    const bool localOnly = (flags & 1) != 0;
    const bool zeroOutside = (flags & 2) != 0;
    const auto qualifies = [&](long j) {
        const bool first = j == 0, last = j == length - 1;
        // Without flag 2 the missing neighbour of an end gives a difference of 0, so the end is
        // judged by its one real neighbour. With flag 2 it is compared with 0: in -1, -3 index 0
        // is a peak under flag 1 alone but not with both flags. Both differences must be strict,
        // so a plateau such as 1, 2, 2, 1 holds no local extremum.
        const Wide left = !first ? value(j) - value(j - 1) : zeroOutside ? value(j) : Wide(0);
        const Wide right = !last ? value(j + 1) - value(j) : zeroOutside ? -value(j) : Wide(0);
        const bool inner = left > 0 && right < 0;
        return zeroOutside ? inner : inner || (first && right < 0) || (last && left > 0);
    };
    thread_local qv::ThreadScratch<std::vector<long>> extremaBuffer;
    std::vector<long> &extrema = *extremaBuffer;
    if (localOnly) {
        // The list belongs to the thread and outlives the call, so it must be emptied before it is
        // refilled.
        extrema.clear();
        for (long j = 0; j < length; j++) {
            if (qualifies(j)) extrema.push_back(j);
        }
    }
    const auto consider = [&](long i, long j) {
        // Positions within width on either side of an earlier peak are barred, ends included: a
        // peak at 5 with width 2 bars 3 to 7. The wide type keeps a huge width from overflowing.
        const bool excluded = std::any_of(idx, idx + i, [j, width](long peak) {
            return WideIndex(peak) - width <= j && j <= WideIndex(peak) + width;
        });
        // Here -1 means no candidate yet, so it must be tested before idx[i] is used as a
        // position. The strict comparison gives ties to the lowest index.
        if (!excluded && (idx[i] == -1 || value(j) > value(idx[i]))) idx[i] = j;
    };
    // Each round fills one slot with the best position still allowed. For 1, 5, 4, 6, 2 with width
    // 1, no flags and three wanted, the rounds find 3, then 1, then nothing, so 2 is returned.
    for (long i = 0; i < wanted; i++) {
        idx[i] = -1;
        if (localOnly) {
            for (const long j : extrema) consider(i, j);
        } else {
            for (long j = 0; j < length; j++) consider(i, j);
        }
        // The slot that failed is left at -1 and the slots after it are not written, so only the
        // first i entries are positions.
        if (idx[i] == -1) return i;
    }
    return wanted;
}

} // namespace

template <class T>
long PeakSearch<T>::peaks(qvLVector idx, qvVectorRecord<T> *x, long width, int flags)
{
    const long wanted = idx->length;
    // The plug-in writes the positions through idx's instance, so idx must be usable by it too;
    // otherwise the search fills idx's host array.
    if (pluginComputable(idx)) {
        if (const auto inPlugin = pluginFunction<Peaks>(x, VectorOp::nmax)) {
            return inPlugin(x->instance, x->length, wanted, width, flags, idx->instance);
        }
    }
    pullForHost(x);
    if (wanted <= 0) return wanted;
    const long found = searchExtrema(idx->data, wanted, x->data, x->length, width, flags, 1);
    if (found < wanted) qvDebug(100, TypedName<T, "?vnmax">::text, "peak not found: i = %ld\n", found);
    return found;
}

template <class T>
long PeakSearch<T>::valleys(qvLVector idx, qvVectorRecord<T> *x, long width, int flags)
{
    pullForHost(x);
    const long wanted = idx->length;
    // No plug-in operation is asked for valleys. Orientation -1 makes the smallest element the
    // highest value: 4, 1, 3 is searched as -4, -1, -3, and index 1 comes first.
    return wanted <= 0 ? wanted : searchExtrema(idx->data, wanted, x->data, x->length, width, flags, -1);
}

// The member definitions live in this source file, so other sources can link only the element
// types instantiated here.
template struct VectorReduce<double>;
template struct VectorReduce<float>;
template struct VectorReduce<long>;
template struct VectorReduce<short>;
template struct PeakSearch<double>;
template struct PeakSearch<float>;
template struct PeakSearch<long>;
template struct PeakSearch<short>;

} // namespace qv
