/*
 * Moves numbers from a binary stream into caller arrays, converting them on the way. Apart from
 * the byte-for-byte readers, the functions pick a stored form, and where needed a weight or a byte
 * expansion, and pass them through a small local helper to readElements. That loop uses the array
 * itself as its buffer, so array must have room for length memory elements, however small the
 * stored ones are. Results count elements, not bytes, except that the byte readers count bytes.
 * Nothing here seeks or closes the stream, so successive calls continue where the last one
 * stopped.
 */
#include <cstdint>

#include "base/binaryElement.h"
#include "base/qvBinaryIo.h"
#include "base/qvDebug.h"
#include "base/qvG711.h"

using qv::binary::Packed24;
using qv::binary::readElements;
using qv::binary::Same;
using qv::binary::Stored;
using qv::binary::WhenNoneRead;

namespace {

constexpr auto keep = WhenNoneRead::keep;

// Element is the stored form and Mem the array type. Where they differ, Same still means a plain
// cast from one to the other.
template <class Element, class Mem>
long readPlain(Mem *array, long length, int swap, FILE *stream, WhenNoneRead none = keep)
{
    return readElements<Element>(array, length, swap, stream, none, Same{});
}

// File values times a weight; a weight of exactly 1 leaves them as read.
template <class Element, class Mem, class Weight>
long readWeighted(Mem *array, long length, Weight weight, int swap, FILE *stream)
{
    // The plain path lets readElements skip its loop when swap is 0 and the types match. Other
    // weights take the multiplying path, including 0, which turns finite values into zeros.
    if (weight == 1) return readPlain<Element>(array, length, swap, stream);
    return readElements<Element>(array, length, swap, stream, keep,
                                 [weight](typename Element::Value v) { return static_cast<Mem>(v * weight); });
}

// Integer samples into doubles times the weight.
template <class Element>
long readToDouble(double *array, long length, double weight, int swap, FILE *stream)
{
    // The sample is widened before the product, so 16-bit, 24-bit, 32-bit and float values all
    // enter it exactly. With a weight of 1.0 / 32768, a stored 16384 becomes 0.5.
    return readElements<Element>(array, length, swap, stream, keep,
                                 [weight](typename Element::Value v) { return static_cast<double>(v) * weight; });
}

// The signedness of Mem picks the extension: the stored bits FFFFFFFF become -1 in a long, but
// 4294967295 in an unsigned long that has 8 bytes.
template <class Mem>
long readLong32(const char *name, Mem *array, long length, int swap, FILE *stream)
{
    using Element = Stored<std::conditional_t<std::is_signed_v<Mem>, int32_t, uint32_t>>;
    // With zero, an empty read clears the whole array instead of keeping its old values. A null
    // stream returns earlier and leaves the array alone.
    const long n = readPlain<Element>(array, length, swap, stream, WhenNoneRead::zero);
    // Any count below length logs this, not just 0. A null array logs only the second message.
    if (array != nullptr && n < length) qvDebug(100, name, "fread failed: %ld, length = %ld\n", 0L, length);
    qvDebug(100, name, "length = %ld, ndata = %ld\n", length, n);
    return n;
}

template <class Convert>
long readBytesToShort(short *array, long length, FILE *stream, Convert convert)
{
    // Byte i expands into bytes 2i and 2i + 1 of the array. A forward loop would overwrite byte 1
    // with sample 0 before reading it. Single bytes have no order, hence the swap of 0.
    return readElements<Stored<unsigned char>>(array, length, 0, stream, keep, convert);
}

} // namespace

long qvFReadShort(short *array, long length, int swap, FILE *stream)
{
    return readPlain<Stored<short>>(array, length, swap, stream);
}

long qvFReadInt(int *array, long length, int swap, FILE *stream)
{
    return readPlain<Stored<int32_t>>(array, length, swap, stream);
}

// The stored form has 4 bytes even where long has 8, so the stream advances by 4 bytes per element
// and the sign is extended.
long qvFReadLong(long *array, long length, int swap, FILE *stream)
{
    return readPlain<Stored<int32_t>>(array, length, swap, stream);
}

long qvFReadULong(unsigned long *array, long length, int swap, FILE *stream)
{
    return readPlain<Stored<uint32_t>>(array, length, swap, stream);
}

long qvFReadLong64(int64_t *array, long length, int swap, FILE *stream)
{
    return readPlain<Stored<int64_t>>(array, length, swap, stream);
}

long qvFReadULong64(uint64_t *array, long length, int swap, FILE *stream)
{
    return readPlain<Stored<uint64_t>>(array, length, swap, stream);
}

long qvFReadFloat(float *array, long length, int swap, FILE *stream)
{
    return qvFReadFloatWeighted(array, length, 1.0f, swap, stream);
}

long qvFReadFloatWeighted(float *array, long length, float weight, int swap, FILE *stream)
{
    return readWeighted<Stored<float>>(array, length, weight, swap, stream);
}

long qvFReadDouble(double *array, long length, int swap, FILE *stream)
{
    return qvFReadDoubleWeighted(array, length, 1.0, swap, stream);
}

long qvFReadDoubleWeighted(double *array, long length, double weight, int swap, FILE *stream)
{
    const long n = readWeighted<Stored<double>>(array, length, weight, swap, stream);
    // n is never negative here; the failure message covers both an empty read and refused
    // arguments.
    if (n > 0) qvDebug(100, "qvFReadDoubleWeighted", "length = %ld, ndata = %ld\n", length, n);
    else qvDebug(100, "qvFReadDoubleWeighted", "failed: %ld, length = %ld\n", n, length);
    return n;
}

// Stores the same values as qvFReadLong, but also logs and clears the array when the stream yields
// nothing.
long qvFReadLong32(long *array, long length, int swap, FILE *stream)
{
    return readLong32("qvFReadLong32", array, length, swap, stream);
}

long qvFReadULong32(unsigned long *array, long length, int swap, FILE *stream)
{
    return readLong32("qvFReadULong32", array, length, swap, stream);
}

// The bytes FF FF FF give -1, and 00 00 80 without swap give -8388608. The unsigned reader turns
// the latter into 8388608.
long qvFReadLong24(int32_t *array, long length, int swap, FILE *stream)
{
    return readPlain<Packed24<int32_t>>(array, length, swap, stream, WhenNoneRead::zero);
}

long qvFReadULong24(uint32_t *array, long length, int swap, FILE *stream)
{
    return readPlain<Packed24<uint32_t>>(array, length, swap, stream, WhenNoneRead::zero);
}

// The raw readers have no swap flag: they take the bytes in the order of the host.
long qvFReadInt16Raw(int16_t *array, long length, FILE *stream)
{
    return readPlain<Stored<int16_t>>(array, length, 0, stream);
}

long qvFReadUInt16Raw(uint16_t *array, long length, FILE *stream)
{
    return readPlain<Stored<uint16_t>>(array, length, 0, stream);
}

long qvFReadInt32Raw(int32_t *array, long length, FILE *stream)
{
    return readPlain<Stored<int32_t>>(array, length, 0, stream);
}

long qvFReadUInt32Raw(uint32_t *array, long length, FILE *stream)
{
    return readPlain<Stored<uint32_t>>(array, length, 0, stream);
}

long qvFReadBytes(void *array, long length, FILE *stream)
{
    // This bypasses readElements, so after a short read the bytes past the returned count keep
    // their old contents instead of becoming zero.
    if (array == nullptr || length <= 0 || stream == nullptr) return 0;
    return static_cast<long>(fread(array, 1, static_cast<size_t>(length), stream));
}

long qvFReadInt8Raw(int8_t *array, long length, FILE *stream)
{
    return qvFReadBytes(array, length, stream);
}

long qvFReadShortToDouble(double *array, long length, int swap, FILE *stream)
{
    return qvFReadShortToDoubleWeighted(array, length, 1.0, swap, stream);
}

long qvFReadShortToDoubleWeighted(double *array, long length, double weight, int swap, FILE *stream)
{
    return readToDouble<Stored<int16_t>>(array, length, weight, swap, stream);
}

long qvFReadLong24ToDouble(double *array, long length, int swap, FILE *stream)
{
    return qvFReadLong24ToDoubleWeighted(array, length, 1.0, swap, stream);
}

long qvFReadLong24ToDoubleWeighted(double *array, long length, double weight, int swap, FILE *stream)
{
    return readToDouble<Packed24<int32_t>>(array, length, weight, swap, stream);
}

long qvFReadLong32ToDouble(double *array, long length, int swap, FILE *stream)
{
    return qvFReadLong32ToDoubleWeighted(array, length, 1.0, swap, stream);
}

long qvFReadLong32ToDoubleWeighted(double *array, long length, double weight, int swap, FILE *stream)
{
    return readToDouble<Stored<int32_t>>(array, length, weight, swap, stream);
}

// Reads 4-byte integers whatever the size of long on the host.
long qvFReadLongToDouble(double *array, long length, int swap, FILE *stream)
{
    return qvFReadLong32ToDoubleWeighted(array, length, 1.0, swap, stream);
}

long qvFReadLongToDoubleWeighted(double *array, long length, double weight, int swap, FILE *stream)
{
    return qvFReadLong32ToDoubleWeighted(array, length, weight, swap, stream);
}

long qvFReadFloatToDouble(double *array, long length, int swap, FILE *stream)
{
    return qvFReadFloatToDoubleWeighted(array, length, 1.0, swap, stream);
}

long qvFReadFloatToDoubleWeighted(double *array, long length, double weight, int swap, FILE *stream)
{
    return readToDouble<Stored<float>>(array, length, weight, swap, stream);
}

long qvFReadUInt8ToShort(short *array, long length, FILE *stream)
{
    // Unsigned bytes are centred on 128: 0 gives -32768, 128 gives 0 and 255 gives 32512.
    return readBytesToShort(array, length, stream, [](unsigned char b) { return static_cast<short>((b - 128) * 256); });
}

// The cast to int8_t restores the sign before scaling, so the byte FF gives -256 and 80 gives
// -32768.
long qvFReadInt8ToShort(short *array, long length, FILE *stream)
{
    return readBytesToShort(array, length, stream,
                            [](unsigned char b) { return static_cast<short>(static_cast<int8_t>(b) * 256); });
}

long qvFReadALawToShort(short *array, long length, FILE *stream)
{
    return readBytesToShort(array, length, stream, [](unsigned char b) { return static_cast<short>(qvALawToLinear(b)); });
}

long qvFReadULawToShort(short *array, long length, FILE *stream)
{
    return readBytesToShort(array, length, stream, [](unsigned char b) { return static_cast<short>(qvULawToLinear(b)); });
}
