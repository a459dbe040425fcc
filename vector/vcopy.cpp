/*
 * Moves elements between vectors, between vectors and plain arrays, and between the members of a
 * set. Copies between two vectors generally ask for a plug-in's operation list first; when it
 * holds what is needed, both vectors are synced and the plug-in works on their instances.
 * Otherwise y is pulled to the host, a HostWrite guard is opened on x, and loops run over the data
 * and imag arrays. Array transfers stay on the host, and the set functions walk members in an
 * order that keeps unread ones intact.
 */
#include "vector/vcopy.h"

#include <algorithm>
#include <climits>

#include "vector/vfill.h"
#include "vector/vlock.h"
#include "vector/vrange.h"

namespace qv {

namespace {

using Wide = WideIndex;

// Visits the member indices of a set of m members in the order that lets a
// shift by n read every member before it is overwritten.
template <class F>
void forEachShiftIndex(long m, long n, F &&visit)
{
    // Member i takes from member i - n, so a positive n must start at the top. With m = 5 and n =
    // 2, member 4 reads member 2 before member 2 is replaced from member 0.
    if (n > 0) {
        for (long i = m - 1; i >= 0; i--) visit(i);
    } else {
        for (long i = 0; i < m; i++) visit(i);
    }
}

bool isMemberIndex(Wide i, long m)
{
    return i >= 0 && i < m;
}

// A copy between the parts of two vectors done by their plug-in when it can:
// the list of y's plug-in must hold the operation.
template <class T>
bool copiedInPlugin(qvVectorRecord<T> *x, qvVectorRecord<T> *y, VectorOp copy, bool complex, long count)
{
    const OperationList *ops = twoVectorOperations(x, y, y->plugin, complex, true);
    if (ops == nullptr || !ops->has(copy)) return false;
    syncForPlugin(x, y);
    ops->get<op::Copy>(copy)(x->instance, y->instance, count);
    return true;
}

} // namespace

template <class T>
long VectorCopy<T>::add(Vector *x, long xoff, Vector *y, long yoff, long count, int add)
{
    if (const OperationList *ops = twoVectorOperations(x, y, y->plugin, isComplex(y), true);
        ops != nullptr && ops->has(VectorOp::radd, VectorOp::iadd)) {
        syncForPlugin(x, y);
        // The count is cut to what remains after each offset: with count 10, 5 elements left in y
        // and 4 in x, n is 4.
        const long n = long(std::clamp<Wide>(std::min({Wide(count), Wide(y->length) - yoff, Wide(x->length) - xoff}),
                                             LONG_MIN, LONG_MAX));
        ops->get<op::Add>(VectorOp::radd)(x->instance, xoff, y->instance, yoff, n, add);
        if (isComplex(x) && isComplex(y)) ops->get<op::Add>(VectorOp::iadd)(x->instance, xoff, y->instance, yoff, n, add);
        return n;
    }
    pullForHost(y);
    HostWrite guard(x);
    // Source positions are walked forward from `first` while below `end`; the
    // walk stops where the destination would reach x's end.
    const Wide end = std::min<Wide>(Wide(yoff) + count, y->length);
    const Wide first = add != 0 ? std::max<Wide>(yoff, 0) : Wide(yoff);
    // With x of length 5, xoff 3, y of length 10, yoff 2 and count 6, end is 8, but x is full at
    // source position 2 + 5 - 3 = 4, so stop is 4. Sources 2 and 3 go to x's 3 and 4, and the
    // answer is 2.
    const Wide stop = first >= end ? first : std::min<Wide>(end, std::max<Wide>(first, Wide(yoff) + x->length - xoff));
    // Sources whose destination lies below 0 are passed over but still count in the answer: xoff
    // -2 with yoff 0 begins writing at source 2.
    const Wide writeFrom = std::max<Wide>(first, Wide(yoff) - xoff);
    const auto target = [&](Wide j) { return long(Wide(xoff) + j - yoff); };
    const bool both = x->imag != nullptr && y->imag != nullptr;

    // Copy mode only: source positions below 0 are zeros.
    const Wide zerosEnd = std::min<Wide>(stop, 0);
    // With yoff -3, xoff 0 and count 5, three zeros go to x's 0 to 2 and the copy below goes on at
    // 3. In add mode writeFrom is at least 0, so this block is skipped.
    if (writeFrom < zerosEnd) {
        const long at = target(writeFrom);
        const long n = long(zerosEnd - writeFrom);
        std::fill_n(x->data + at, n, T(0));
        if (both) std::fill_n(x->imag + at, n, T(0));
    }
    const Wide from = std::max<Wide>(writeFrom, 0);
    if (from < stop) {
        const long at = target(from);
        const long n = long(stop - from);
        // Forward, element by element: when x and y are one vector, a later
        // destination reads what this call has already written.
        auto walk = [at, from, n, add](T *dst, const T *src) {
            dst += at;
            src += long(from);
            if (add != 0) {
                for (long k = 0; k < n; k++) dst[k] += src[k];
            } else {
                for (long k = 0; k < n; k++) dst[k] = src[k];
            }
        };
        walk(x->data, y->data);
        if (both) walk(x->imag, y->imag);
    }
    return long(std::min<Wide>(stop - yoff, LONG_MAX));
}

template <class T>
long VectorCopy<T>::paste(Vector *x, Vector *y, long offset, long count, int addFlag)
{
    if (count <= 0 || count > y->length) count = y->length;
    return add(x, offset, y, 0, count, addFlag);
}

template <class T>
void VectorCopy<T>::cat(Vector *x, Vector *y)
{
    // Both lengths are taken before the resize: when x and y are one vector, y->length grows with
    // x, yet just the original elements are to be appended.
    const long old = x->length;
    const long added = y->length;
    VectorStorage<T>::resize(x, old + added);
    // The new length is the sign that the resize worked; without it nothing may be written past
    // the old end.
    if (x->length != old + added) return;
    if (x->imag == nullptr && y->imag != nullptr) {
        VectorFill<T>::ramp(x, 0, 0, static_cast<RampValue<T>>(old), false, true);
    }
    // A complex x with a real y takes the host path, which writes the zeros
    // of y's imaginary share.
    if (const OperationList *ops = twoVectorOperations(x, y, x->plugin, isComplex(x), false);
        ops != nullptr && ops->has(VectorOp::radd, VectorOp::iadd) && isComplex(x) == isComplex(y)) {
        syncForPlugin(x, y);
        ops->get<op::Add>(VectorOp::radd)(x->instance, old, y->instance, 0, added, 0);
        if (isComplex(y)) ops->get<op::Add>(VectorOp::iadd)(x->instance, old, y->instance, 0, added, 0);
        return;
    }
    pullForHost(y);
    HostWrite guard(x);
    std::copy_n(y->data, added, x->data + old);
    if (x->imag != nullptr) {
        if (y->imag != nullptr) {
            std::copy_n(y->imag, added, x->imag + old);
        } else {
            std::fill_n(x->imag + old, added, T(0));
        }
    }
}

template <class T>
void VectorCopy<T>::copy(Vector *x, Vector *y)
{
    const long count = std::min(x->length, y->length);
    const bool both = isComplex(x) && isComplex(y);
    if (const OperationList *ops = twoVectorOperations(x, y, y->plugin, isComplex(y), true);
        ops != nullptr && ops->has(VectorOp::rcopy, VectorOp::icopy)) {
        syncForPlugin(x, y);
        ops->get<op::Copy>(VectorOp::rcopy)(x->instance, y->instance, count);
        if (both) ops->get<op::Copy>(VectorOp::icopy)(x->instance, y->instance, count);
        return;
    }
    pullForHost(y);
    HostWrite guard(x);
    std::copy_n(y->data, count, x->data);
    if (both) std::copy_n(y->imag, count, x->imag);
}

template <class T>
void VectorCopy<T>::realToImag(Vector *x, Vector *y)
{
    if (x->imag == nullptr) VectorStorage<T>::allocImag(x, 0);
    const long count = std::min(x->length, y->length);
    if (copiedInPlugin(x, y, VectorOp::rcopyi, isComplex(y), count)) return;
    pullForHost(y);
    HostWrite guard(x);
    std::copy_n(y->data, count, x->imag);
}

template <class T>
void VectorCopy<T>::imagToReal(Vector *x, Vector *y)
{
    const long count = std::min(x->length, y->length);
    // A real y has no array to copy, so a ramp with start and step 0 writes zeros; its flags
    // select x's real part and leave the imaginary part alone.
    if (y->imag == nullptr) {
        VectorFill<T>::ramp(x, 0, 0, static_cast<RampValue<T>>(count), true, false);
        return;
    }
    if (copiedInPlugin(x, y, VectorOp::icopyr, true, count)) return;
    pullForHost(y);
    HostWrite guard(x);
    std::copy_n(y->imag, count, x->data);
}

template <class T>
long VectorCopy<T>::fromArrays(Vector *x, long offset, const T *re, const T *im, long count)
{
    if (im != nullptr && x->imag == nullptr) VectorStorage<T>::allocImag(x, 0);
    HostWrite guard(x);
    const Overlap range = overlap(offset, count, x->length);
    // Counts the array elements that fall before x's start. With offset -2, count 5 and x of
    // length 10, skipped is 2, so re[2] goes to x's 0 and the answer is 3.
    const long skipped = long(Wide(range.first) - offset);
    if (re != nullptr) std::copy_n(re + skipped, range.count(), x->data + range.first);
    if (im != nullptr) std::copy_n(im + skipped, range.count(), x->imag + range.first);
    return range.count();
}

template <class T>
long VectorCopy<T>::toArrays(Vector *x, long offset, T *re, T *im, long count)
{
    pullForHost(x);
    const Overlap range = overlap(offset, count, x->length);
    const long skipped = long(Wide(range.first) - offset);
    // Array elements that stand outside x are left as they were, not zeroed.
    if (re != nullptr) std::copy_n(x->data + range.first, range.count(), re + skipped);
    if (im != nullptr) {
        if (x->imag != nullptr) {
            std::copy_n(x->imag + range.first, range.count(), im + skipped);
        } else {
            std::fill_n(im + skipped, range.count(), T(0));
        }
    }
    return range.count();
}

template <class T>
void VectorCopy<T>::shiftCopy(Set *set, long n)
{
    if (set == nullptr || n == 0) return;
    forEachShiftIndex(set->num_vector, n, [set, n](long i) {
        Vector *member = set->vector[i];
        if (member == nullptr) return;
        // Cleared first because copy stops at the shorter length: a member of 6 that takes one of
        // 4 ends with two real zeros. Whichever member needed the old elements has already read
        // them.
        VectorFill<T>::ramp(member, 0, 0, 0, true, false);
        const Wide source = Wide(i) - n;
        if (isMemberIndex(source, set->num_vector) && set->vector[long(source)] != nullptr) {
            copy(member, set->vector[long(source)]);
        }
    });
}

template <class T>
void VectorCopy<T>::shift(Set *set, long n)
{
    if (set == nullptr || n == 0) return;
    forEachShiftIndex(set->num_vector, n, [set, n](long i) {
        // The swap below hands over ownership and leaves null in the source slot, so no vector is
        // held twice. With 4 members and n = 1, member 3 is freed, members 2, 1 and 0 move up, and
        // slot 0 ends null.
        VectorStorage<T>::release(set->vector[i]);
        set->vector[i] = nullptr;
        const Wide source = Wide(i) - n;
        if (isMemberIndex(source, set->num_vector)) std::swap(set->vector[i], set->vector[long(source)]);
    });
}

template struct VectorCopy<double>;
template struct VectorCopy<float>;
template struct VectorCopy<long>;
template struct VectorCopy<short>;

} // namespace qv
