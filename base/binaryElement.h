#ifndef QV_BINARY_ELEMENT_H
#define QV_BINARY_ELEMENT_H

// Internal: how elements are stored in binary files, and the one reader and
// writer loop that every typed binary function of the library runs on.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include "base/qvNumber.h"

namespace qv::binary {

// An element stored with the bytes of T, reversed under the swap flag.
template <class T>
struct Stored {
    using Value = T;
    static constexpr size_t size = sizeof(T);

    static T load(const unsigned char *bytes, bool swap)
    {
        unsigned char copy[size];
        memcpy(copy, bytes, size);
        if (swap) std::reverse(copy, copy + size);
        T value;
        memcpy(&value, copy, size);
        return value;
    }
    static void store(T value, unsigned char *bytes, bool swap)
    {
        memcpy(bytes, &value, size);
        if (swap) std::reverse(bytes, bytes + size);
    }
};

// A 24-bit integer packed in 3 bytes, least significant first unless swapped;
// the signed form extends bit 23, the unsigned one zero-extends. Stores keep
// the low 24 bits.
template <class T>
struct Packed24 {
    using Value = T;
    static constexpr size_t size = 3;

    static T load(const unsigned char *bytes, bool swap)
    {
        const uint32_t low = swap ? bytes[2] : bytes[0];
        const uint32_t high = swap ? bytes[0] : bytes[2];
        const uint32_t value = high << 16 | uint32_t{bytes[1]} << 8 | low;
        if constexpr (std::is_signed_v<T>) return static_cast<T>(value ^ 0x800000u) - 0x800000;
        else return static_cast<T>(value);
    }
    static void store(T value, unsigned char *bytes, bool swap)
    {
        const auto bits = static_cast<uint32_t>(value);
        bytes[swap ? 2 : 0] = static_cast<unsigned char>(bits);
        bytes[1] = static_cast<unsigned char>(bits >> 8);
        bytes[swap ? 0 : 2] = static_cast<unsigned char>(bits >> 16);
    }
};

// No conversion between the file value and the memory element.
struct Same {};

// The rounded value (floor(x + 0.5)) reduced to the low bits that an integer
// of type Int keeps. Values beyond the 64-bit range saturate before the
// reduction and NaN gives 0, so no value is undefined.
template <class Int>
Int roundToLowBits(double x)
{
    const double rounded = qvRound(x);
    int64_t wide = 0;
    if (rounded >= 0x1p63) wide = std::numeric_limits<int64_t>::max();
    else if (rounded < -0x1p63) wide = std::numeric_limits<int64_t>::min();
    else if (!std::isnan(rounded)) wide = static_cast<int64_t>(rounded);
    using Unsigned = std::make_unsigned_t<Int>;
    return static_cast<Int>(static_cast<Unsigned>(static_cast<uint64_t>(wide)));
}

// What a reader does with the array when nothing at all could be read: leave
// it as it was, or set it to zero.
enum class WhenNoneRead { keep, zero };

// Reads up to length elements in one read into the array's own storage (a
// file element is never wider than its memory element), converts them in
// place from the last to the first, so each result lands at or after its
// source bytes, and zeroes the elements after the last one read. Returns the
// number read.
template <class Element, class Mem, class Convert>
long readElements(Mem *array, long length, int swap, FILE *stream, WhenNoneRead none, Convert convert)
{
    static_assert(Element::size <= sizeof(Mem), "a file element must fit its memory element");
    if (array == nullptr || length <= 0 || stream == nullptr) return 0;
    // A partial element at the end of the file may land in element 0.
    unsigned char first[sizeof(Mem)];
    memcpy(first, array, sizeof(Mem));
    auto *bytes = reinterpret_cast<unsigned char *>(array);
    const auto n = static_cast<long>(fread(bytes, Element::size, static_cast<size_t>(length), stream));
    if (n <= 0) {
        memcpy(array, first, sizeof(Mem));
        if (none == WhenNoneRead::zero) std::fill(array, array + length, Mem{});
        return 0;
    }
    constexpr bool plainCopy = std::is_same_v<Convert, Same> && std::is_same_v<typename Element::Value, Mem> &&
                               Element::size == sizeof(Mem);
    if (!plainCopy || swap != 0) {
        for (long i = n; i-- > 0;) {
            const auto value = Element::load(bytes + static_cast<size_t>(i) * Element::size, swap != 0);
            if constexpr (std::is_same_v<Convert, Same>) array[i] = static_cast<Mem>(value);
            else array[i] = convert(value);
        }
    }
    std::fill(array + n, array + length, Mem{});
    return n;
}

// Writes length elements: in one write when the memory already holds the file
// form, otherwise converted through a buffer and written a buffer at a time.
// Stops at the first short write; returns the number of elements written.
template <class Element, class Mem, class Convert>
long writeElements(const Mem *array, long length, int swap, FILE *stream, Convert convert)
{
    if (array == nullptr || length <= 0 || stream == nullptr) return 0;
    constexpr bool plainCopy = std::is_same_v<Convert, Same> && std::is_same_v<typename Element::Value, Mem> &&
                               Element::size == sizeof(Mem);
    if (plainCopy && swap == 0)
        return static_cast<long>(fwrite(array, sizeof(Mem), static_cast<size_t>(length), stream));

    unsigned char buffer[8192];
    constexpr long perBuffer = sizeof buffer / Element::size;
    long written = 0;
    while (written < length) {
        const long count = std::min(perBuffer, length - written);
        for (long i = 0; i < count; i++) {
            const Mem &value = array[written + i];
            typename Element::Value stored;
            if constexpr (std::is_same_v<Convert, Same>) stored = static_cast<typename Element::Value>(value);
            else stored = convert(value);
            Element::store(stored, buffer + static_cast<size_t>(i) * Element::size, swap != 0);
        }
        const auto n = static_cast<long>(fwrite(buffer, Element::size, static_cast<size_t>(count), stream));
        written += n;
        if (n < count) break;
    }
    return written;
}

} // namespace qv::binary

#endif
