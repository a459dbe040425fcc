#ifndef QV_VRANGE_H
#define QV_VRANGE_H

#include <algorithm>

// Offsets and counts reach the vector library from callers unchecked; sums of
// them are formed in a wider type so that no combination overflows.

namespace qv {

using WideIndex = __int128;

// The positions [first, last) of a vector of `length` elements that a range
// [offset, offset + count) covers; empty for a count of 0 or less.
struct Overlap {
    long first;
    long last;
    long count() const { return last - first; }
};

inline Overlap overlap(long offset, long count, long length)
{
    const WideIndex first = std::max<WideIndex>(offset, 0);
    const WideIndex last = std::min<WideIndex>(WideIndex(offset) + std::max(count, 0L), length);
    return last > first ? Overlap{long(first), long(last)} : Overlap{0, 0};
}

} // namespace qv

#endif
