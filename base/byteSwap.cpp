#include <algorithm>
#include <bit>

#include "base/qvByteSwap.h"

static_assert(std::endian::native == std::endian::little, "the library assumes a little-endian host");

namespace {

void reverseItems(unsigned char *bytes, long count, size_t size)
{
    for (long i = 0; i < count; i++, bytes += size) std::reverse(bytes, bytes + size);
}

// Elements whose memory width is their stored width: reverse the bytes where
// they lie, without loading them as values (a reversed float may be a
// signalling NaN).
template <class T>
void swapInPlace(T *array, long length)
{
    if (array != nullptr) reverseItems(reinterpret_cast<unsigned char *>(array), length, sizeof(T));
}

// Elements wider in memory than in a file: reverse the stored width and
// extend the result back into the element.
template <class Stored, class T>
void swapAsStored(T *array, long length)
{
    if (array == nullptr) return;
    for (long i = 0; i < length; i++) {
        Stored value = static_cast<Stored>(array[i]);
        swapInPlace(&value, 1);
        array[i] = static_cast<T>(value);
    }
}

} // namespace

void qvSwapShort(short *array, long length) { swapInPlace(array, length); }
void qvSwapInt(int *array, long length) { swapInPlace(array, length); }
void qvSwapLong(long *array, long length) { swapAsStored<int32_t>(array, length); }
void qvSwapULong(unsigned long *array, long length) { swapAsStored<uint32_t>(array, length); }
void qvSwapFloat(float *array, long length) { swapInPlace(array, length); }
void qvSwapDouble(double *array, long length) { swapInPlace(array, length); }
void qvSwapLong64(int64_t *array, long length) { swapInPlace(array, length); }
void qvSwapULong64(uint64_t *array, long length) { swapInPlace(array, length); }
void qvSwapInt64(int64_t *array, long length) { swapInPlace(array, length); }

void qvSwapBytes(void *buffer, long count, int size)
{
    if (buffer == nullptr || size < 2) return;
    reverseItems(static_cast<unsigned char *>(buffer), count, static_cast<size_t>(size));
}
