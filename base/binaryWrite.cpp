/*
 * Sends caller arrays to a binary stream in a chosen stored form. The functions select that form
 * and a conversion, and writeElements does the looping, buffering and writing without changing the
 * array. Doubles bound for integer forms pass through roundToLowBits, which wraps values that do
 * not fit instead of clipping them, so scaling into range is up to the caller. A result below
 * length means that a write fell short or that the arguments were refused; data may still sit in
 * the buffer of the stream after a full count.
 */
#include <algorithm>
#include <cstdint>

#include "base/binaryElement.h"
#include "base/qvBinaryIo.h"
#include "base/qvG711.h"

using qv::binary::Packed24;
using qv::binary::roundToLowBits;
using qv::binary::Same;
using qv::binary::Stored;
using qv::binary::writeElements;

namespace {

// When the types match and swap is 0 this becomes a single fwrite; otherwise values are cast and
// pass through the buffer of writeElements.
template <class Element, class Mem>
long writePlain(const Mem *array, long length, int swap, FILE *stream)
{
    return writeElements<Element>(array, length, swap, stream, Same{});
}

// Values times a weight; a weight of exactly 1 writes them as they are.
template <class Element, class Mem, class Weight>
long writeWeighted(const Mem *array, long length, Weight weight, int swap, FILE *stream)
{
    // Skipping the product for 1 keeps the single-write path open. A weight of 0 is not special
    // and writes zeros for finite values.
    if (weight == 1) return writePlain<Element>(array, length, swap, stream);
    return writeElements<Element>(array, length, swap, stream, [weight](Mem v) { return v * weight; });
}

// Doubles times the weight, rounded, as integers of the element's width.
template <class Element>
long writeRounded(const double *array, long length, double weight, int swap, FILE *stream)
{
    using Int = typename Element::Value;
    // Halves round upward: 2.5 gives 3 and -2.5 gives -2. For a 16-bit element, 40000 wraps to
    // -25536. Far beyond the 64-bit range, saturation leaves odd-looking low bits: 1e30 is written
    // as -1 and -1e30 as 0. A 24-bit element is first reduced to 32 bits here and then to 24 in
    // its store.
    return writeElements<Element>(array, length, swap, stream,
                                  [weight](double v) { return roundToLowBits<Int>(v * weight); });
}

// Here swap describes the array, not the output: each input value is reversed before scaling, and
// the shorts leave in host order. The reversal has to come first, because dividing a value with
// its bytes in the wrong order would scale the wrong number.
long writeLongToShort(const int32_t *array, long length, int swap, FILE *stream, double divisor)
{
    // The divisor is a double, so the fraction survives until rounding: 65664 / 256.0 is 256.5 and
    // is written as 257.
    return writeElements<Stored<int16_t>>(array, length, 0, stream, [swap, divisor](int32_t v) {
        if (swap != 0) v = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(v)));
        return roundToLowBits<int16_t>(v / divisor);
    });
}

// Division truncated toward zero: the upper byte of the magnitude.
int upperByte(short s)
{
    // Results run from -128 to 127. Small negative samples go to 0, not -1: -255 gives 0 and -256
    // gives -1. An arithmetic right shift would give -1 for both.
    return s / 256;
}

// Each short becomes one byte, so the output is half the size of the input and needs no byte
// order.
template <class Convert>
long writeShortToByte(const short *array, long length, FILE *stream, Convert convert)
{
    return writeElements<Stored<unsigned char>>(array, length, 0, stream, convert);
}

} // namespace

long qvFWriteShort(const short *array, long length, int swap, FILE *stream)
{
    return writePlain<Stored<short>>(array, length, swap, stream);
}

long qvFWriteInt(const int *array, long length, int swap, FILE *stream)
{
    return writePlain<Stored<int32_t>>(array, length, swap, stream);
}

// Where long has 8 bytes, just the low 32 bits are written: 4294967298 goes out as 2.
long qvFWriteLong(const long *array, long length, int swap, FILE *stream)
{
    return writePlain<Stored<int32_t>>(array, length, swap, stream);
}

long qvFWriteULong(const unsigned long *array, long length, int swap, FILE *stream)
{
    return writePlain<Stored<uint32_t>>(array, length, swap, stream);
}

long qvFWriteLong32(const long *array, long length, int swap, FILE *stream)
{
    return qvFWriteLong(array, length, swap, stream);
}

long qvFWriteULong32(const unsigned long *array, long length, int swap, FILE *stream)
{
    return qvFWriteULong(array, length, swap, stream);
}

long qvFWriteLong64(const int64_t *array, long length, int swap, FILE *stream)
{
    return writePlain<Stored<int64_t>>(array, length, swap, stream);
}

long qvFWriteULong64(const uint64_t *array, long length, int swap, FILE *stream)
{
    return writePlain<Stored<uint64_t>>(array, length, swap, stream);
}

// The top byte is dropped without a check, so 0x01000005 is written as 5. Values from -8388608 to
// 8388607 read back unchanged through qvFReadLong24.
long qvFWriteLong24(const int32_t *array, long length, int swap, FILE *stream)
{
    return writePlain<Packed24<int32_t>>(array, length, swap, stream);
}

long qvFWriteULong24(const uint32_t *array, long length, int swap, FILE *stream)
{
    return writePlain<Packed24<uint32_t>>(array, length, swap, stream);
}

long qvFWriteFloat(const float *array, long length, int swap, FILE *stream)
{
    return writePlain<Stored<float>>(array, length, swap, stream);
}

// The product is computed and stored in single precision.
long qvFWriteFloatWeighted(const float *array, long length, float weight, int swap, FILE *stream)
{
    return writeWeighted<Stored<float>>(array, length, weight, swap, stream);
}

long qvFWriteDouble(const double *array, long length, int swap, FILE *stream)
{
    return writePlain<Stored<double>>(array, length, swap, stream);
}

long qvFWriteDoubleWeighted(const double *array, long length, double weight, int swap, FILE *stream)
{
    return writeWeighted<Stored<double>>(array, length, weight, swap, stream);
}

long qvFWriteInt16Raw(const int16_t *array, long length, FILE *stream)
{
    return writePlain<Stored<int16_t>>(array, length, 0, stream);
}

long qvFWriteUInt16Raw(const uint16_t *array, long length, FILE *stream)
{
    return writePlain<Stored<uint16_t>>(array, length, 0, stream);
}

long qvFWriteInt32Raw(const int32_t *array, long length, FILE *stream)
{
    return writePlain<Stored<int32_t>>(array, length, 0, stream);
}

long qvFWriteUInt32Raw(const uint32_t *array, long length, FILE *stream)
{
    return writePlain<Stored<uint32_t>>(array, length, 0, stream);
}

long qvFWriteBytes(const void *array, long length, FILE *stream)
{
    // The cast gives the untyped memory a one-byte element, which makes length a byte count and
    // allows a single fwrite.
    return writePlain<Stored<unsigned char>>(static_cast<const unsigned char *>(array), length, 0, stream);
}

long qvFWriteInt8Raw(const int8_t *array, long length, FILE *stream)
{
    return writePlain<Stored<int8_t>>(array, length, 0, stream);
}

long qvFWriteDoubleToFloat(const double *array, long length, int swap, FILE *stream)
{
    return qvFWriteDoubleToFloatWeighted(array, length, 1.0, swap, stream);
}

long qvFWriteDoubleToFloatWeighted(const double *array, long length, double weight, int swap, FILE *stream)
{
    // The product is taken in double and narrowed once, at the end. Even a weight of 1 needs this
    // conversion, so there is no plain path.
    return writeElements<Stored<float>>(array, length, swap, stream,
                                        [weight](double v) { return static_cast<float>(v * weight); });
}

long qvFWriteDoubleToShort(const double *array, long length, int swap, FILE *stream)
{
    return qvFWriteDoubleToShortWeighted(array, length, 1.0, swap, stream);
}

long qvFWriteDoubleToShortWeighted(const double *array, long length, double weight, int swap, FILE *stream)
{
    return writeRounded<Stored<int16_t>>(array, length, weight, swap, stream);
}

long qvFWriteDoubleToLong24(const double *array, long length, int swap, FILE *stream)
{
    return qvFWriteDoubleToLong24Weighted(array, length, 1.0, swap, stream);
}

// A result of 8388608 keeps the bits 800000 and reads back as -8388608.
long qvFWriteDoubleToLong24Weighted(const double *array, long length, double weight, int swap, FILE *stream)
{
    return writeRounded<Packed24<int32_t>>(array, length, weight, swap, stream);
}

long qvFWriteDoubleToLong32(const double *array, long length, int swap, FILE *stream)
{
    return qvFWriteDoubleToLong32Weighted(array, length, 1.0, swap, stream);
}

long qvFWriteDoubleToLong32Weighted(const double *array, long length, double weight, int swap, FILE *stream)
{
    return writeRounded<Stored<int32_t>>(array, length, weight, swap, stream);
}

// The output has 4 bytes per value whatever the size of long on the host.
long qvFWriteDoubleToLong(const double *array, long length, int swap, FILE *stream)
{
    return qvFWriteDoubleToLong32Weighted(array, length, 1.0, swap, stream);
}

long qvFWriteDoubleToLongWeighted(const double *array, long length, double weight, int swap, FILE *stream)
{
    return qvFWriteDoubleToLong32Weighted(array, length, weight, swap, stream);
}

// A divisor of 256 drops the low 8 of 24 bits; the 32-bit variant below uses 65536 to drop 16.
long qvFWriteLong24ToShort(const int32_t *array, long length, int swap, FILE *stream)
{
    return writeLongToShort(array, length, swap, stream, 256.0);
}

long qvFWriteLong32ToShort(const int32_t *array, long length, int swap, FILE *stream)
{
    return writeLongToShort(array, length, swap, stream, 65536.0);
}

// Adding 128 moves the range to 0 through 255: -32768 gives 0, 0 gives 128 and 32767 gives 255.
// Samples made by qvFReadUInt8ToShort return to their original bytes.
long qvFWriteShortToUInt8(const short *array, long length, FILE *stream)
{
    return writeShortToByte(array, length, stream,
                            [](short s) { return static_cast<unsigned char>(upperByte(s) + 128); });
}

long qvFWriteShortToInt8(const short *array, long length, FILE *stream)
{
    // The cast keeps the two's complement pattern, so an upper byte of -1 is written as FF.
    return writeShortToByte(array, length, stream, [](short s) { return static_cast<unsigned char>(upperByte(s)); });
}

long qvFWriteShortToALaw(const short *array, long length, FILE *stream)
{
    return writeShortToByte(array, length, stream, [](short s) { return qvLinearToALaw(s); });
}

long qvFWriteShortToULaw(const short *array, long length, FILE *stream)
{
    return writeShortToByte(array, length, stream, [](short s) { return qvLinearToULaw(s); });
}
