#include "vector/vreduce.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "base/qvDebug.h"
#include "vector/valloc.h"
#include "vector/vconstruct.h"
#include "vector/velementwise.h"
#include "vector/vmathprotocol.h"
#include "vector/vrange.h"
#include "vector/vsort.h"

namespace qv {

namespace {

using Count = long (*)(void *vinstance, long length, long direction);
using ComplexProduct = double (*)(void *vinstance, long length, double *imag);
using Peaks = long (*)(void *x, long length, long n, long width, int flags, void *idx);

// The plug-in's answer to a reduction, when x is plug-in computable and its
// list offers the operation; otherwise x is brought to the host for the
// caller's own loop.
template <class T>
bool reducedInPlugin(qvVectorRecord<T> *x, VectorOp operation, T *answer)
{
    if (const auto inPlugin = pluginFunction<op::Reduce>(x, operation)) {
        *answer = fromPluginValue<T>(inPlugin(x->instance, x->length));
        return true;
    }
    pullForHost(x);
    return false;
}

template <class T>
double magnitude(T re, T im)
{
    return std::sqrt(double(re) * double(re) + double(im) * double(im));
}

// The first element that no later one beats; (0, 0) for no elements.
template <class T, class Better>
T extremum(const T *data, long n, long *index, Better better)
{
    T best = n > 0 ? data[0] : T(0);
    long position = 0;
    for (long k = 1; k < n; k++) {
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
        return fromPluginValue<T>(inPlugin(x->instance, x->length, index));
    }
    pullForHost(x);
    return extremum(x->data, x->length, index, better);
}

template <class T>
void requireEqualLengths(const qvVectorRecord<T> *x, const qvVectorRecord<T> *y, const char *name)
{
    if (x->length != y->length) {
        std::fprintf(stderr, "%s: vector length must agree\n", name);
        std::exit(1);
    }
}

} // namespace

template <class T>
T VectorReduce<T>::sum(Vector *x)
{
    T total = 0;
    if (reducedInPlugin(x, VectorOp::sum, &total)) return total;
    for (long k = 0; k < x->length; k++) total += x->data[k];
    return total;
}

template <class T>
T VectorReduce<T>::isum(Vector *x)
{
    T total = 0;
    if (reducedInPlugin(x, VectorOp::isum, &total) || x->imag == nullptr) return total;
    for (long k = 0; k < x->length; k++) total += x->imag[k];
    return total;
}

template <class T>
T VectorReduce<T>::sqsum(Vector *x)
{
    T total = 0;
    if (reducedInPlugin(x, VectorOp::sqsum, &total)) return total;
    for (const T *part : {x->data, x->imag}) {
        if (part == nullptr) continue;
        for (long k = 0; k < x->length; k++) total += part[k] * part[k];
    }
    return total;
}

template <class T>
T VectorReduce<T>::abssum(Vector *x)
{
    T total = 0;
    if (reducedInPlugin(x, VectorOp::abssum, &total)) return total;
    if (const T *im = x->imag) {
        for (long k = 0; k < x->length; k++) total += T(magnitude(x->data[k], im[k]));
    } else {
        for (long k = 0; k < x->length; k++) total += std::abs(x->data[k]);
    }
    return total;
}

template <class T>
T VectorReduce<T>::prod(Vector *x)
{
    T product = 0;
    if (reducedInPlugin(x, VectorOp::prod, &product) || x->length == 0) return product;
    product = x->data[0];
    for (long k = 1; k < x->length; k++) product *= x->data[k];
    return product;
}

template <class T>
T VectorReduce<T>::riprod(Vector *x, T *imagOut)
{
    T re = 0, im = 0;
    if (x->imag == nullptr) {
        re = prod(x);
    } else if (const auto inPlugin = pluginFunction<ComplexProduct>(x, VectorOp::riprod)) {
        double imag = 0;
        re = fromPluginValue<T>(inPlugin(x->instance, x->length, &imag));
        im = fromPluginValue<T>(imag);
    } else if (pullForHost(x); x->length > 0) {
        re = x->data[0];
        im = x->imag[0];
        for (long k = 1; k < x->length; k++) {
            const T a = x->data[k], b = x->imag[k];
            const T nextRe = re * a - im * b;
            im = re * b + im * a;
            re = nextRe;
        }
    }
    if (imagOut != nullptr) *imagOut = im;
    return re;
}

template <class T>
T VectorReduce<T>::dot(Vector *x, Vector *y)
{
    if (x == nullptr || y == nullptr) return 0;
    requireEqualLengths(x, y, TypedName<T, "?vdot">::text);
    if (pluginComputable(y)) {
        if (const auto inPlugin = pluginFunction<op::ReduceTwo>(x, y, VectorOp::dot)) {
            return fromPluginValue<T>(inPlugin(x->instance, y->instance, x->length));
        }
    }
    pullForHost(x);
    pullForHost(y);
    T total = 0;
    for (long k = 0; k < x->length; k++) total += x->data[k] * y->data[k];
    return total;
}

template <class T>
void VectorReduce<T>::cplxdot(Vector *x, Vector *y, T *reOut, T *imOut)
{
    T re = 0, im = 0;
    if (x != nullptr && y != nullptr) {
        requireEqualLengths(x, y, TypedName<T, "?vcplxdot">::text);
        if (x->imag == nullptr && y->imag == nullptr) {
            re = dot(x, y);
        } else {
            pullForHost(x);
            pullForHost(y);
            for (long k = 0; k < x->length; k++) {
                const T xr = x->data[k], xi = x->imag != nullptr ? x->imag[k] : T(0);
                const T yr = y->data[k], yi = y->imag != nullptr ? y->imag[k] : T(0);
                re += xr * yr + xi * yi;
                im += xi * yr - xr * yi;
            }
        }
    }
    *reOut = re;
    *imOut = im;
}

template <class T>
double VectorReduce<T>::norm(Vector *x, long p)
{
    if (p < -1) return -1;
    if (p == 1) return abssum(x);
    if (p == 0 || p == 2) return std::sqrt(sqsum(x));
    pullForHost(x);
    if (p == -1) {
        Vector *magnitudes = VectorMake<T>::clone(x);
        VectorFunctions<T>::abs(magnitudes);
        const double largest = max(magnitudes, nullptr);
        VectorStorage<T>::release(magnitudes);
        return largest;
    }
    double total = 0;
    for (long k = 0; k < x->length; k++) {
        const double re = x->data[k], im = x->imag != nullptr ? x->imag[k] : 0.0;
        total += std::pow(re * re + im * im, double(p) / 2);
    }
    return std::pow(total, 1.0 / double(p));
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
        inPlugin(x->instance, x->length);
        return;
    }
    HostWrite<T> host(x);
    sortAscending(x->data, x->length);
}

template <class T>
double VectorReduce<T>::median(Vector *x)
{
    if (x == nullptr || x->length <= 0) return 0;
    if (const auto inPlugin = pluginFunction<op::Reduce>(x, VectorOp::median)) {
        return inPlugin(x->instance, x->length);
    }
    sort(x);
    if (pluginFunction<op::Apply>(x, VectorOp::sort) != nullptr) pullForHost(x);
    const long n = x->length;
    return n % 2 == 1 ? double(x->data[n / 2]) : (double(x->data[n / 2 - 1]) + double(x->data[n / 2])) / 2;
}

template <class T>
double VectorReduce<T>::var(Vector *x, double *meanOut)
{
    const long n = x->length;
    if (n <= 1) return 0;
    const double mean = double(sum(x)) / double(n);
    if (meanOut != nullptr) *meanOut = mean;
    return (double(sqsum(x)) - mean * mean * double(n)) / double(n - 1);
}

template <class T>
double VectorReduce<T>::std(Vector *x, double *meanOut)
{
    return std::sqrt(var(x, meanOut));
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
        if (!(v[k - 1] * v[k] < 0)) continue;
        if ((direction > 0 && !(v[k] > v[k - 1])) || (direction < 0 && !(v[k] < v[k - 1]))) continue;
        count++;
    }
    return count;
}

namespace {

// The search of PeakSearch. Values are compared as `orient` times the
// element, -1 turning valleys into peaks; differences are exact.
template <class T>
long searchExtrema(long *idx, long wanted, const T *x, long length, long width, int flags, int orient)
{
    using Wide = std::conditional_t<std::is_floating_point_v<T>, T, WideIndex>;
    const auto value = [x, orient](long k) { return orient * Wide(x[k]); };
    const bool localOnly = (flags & 1) != 0;
    const bool zeroOutside = (flags & 2) != 0;
    for (long i = 0; i < wanted; i++) {
        idx[i] = -1;
        for (long j = 0; j < length; j++) {
            const bool excluded = std::any_of(idx, idx + i, [j, width](long peak) {
                return WideIndex(peak) - width <= j && j <= WideIndex(peak) + width;
            });
            if (excluded) continue;
            if (idx[i] != -1 && !(value(j) > value(idx[i]))) continue;
            if (localOnly) {
                const bool first = j == 0, last = j == length - 1;
                const Wide left = !first ? value(j) - value(j - 1) : zeroOutside ? value(j) : Wide(0);
                const Wide right = !last ? value(j + 1) - value(j) : zeroOutside ? -value(j) : Wide(0);
                bool qualifies = left > 0 && right < 0;
                if (!zeroOutside) qualifies = qualifies || (first && right < 0) || (last && left > 0);
                if (!qualifies) continue;
            }
            idx[i] = j;
        }
        if (idx[i] == -1) return i;
    }
    return wanted;
}

} // namespace

template <class T>
long PeakSearch<T>::peaks(qvLVector idx, qvVectorRecord<T> *x, long width, int flags)
{
    const long wanted = idx->length;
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
    return wanted <= 0 ? wanted : searchExtrema(idx->data, wanted, x->data, x->length, width, flags, -1);
}

template struct VectorReduce<double>;
template struct PeakSearch<double>;
template float VectorReduce<float>::max(Vector *, long *);
template float VectorReduce<float>::min(Vector *, long *);
template long VectorReduce<long>::max(Vector *, long *);

} // namespace qv
