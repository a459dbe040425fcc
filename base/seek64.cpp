/*
 * Moves and reports stream positions with 64-bit offsets, and handles 64-bit values stored in
 * either byte order. The swapped calls all go through the getter and setter, where a nonzero swap
 * means that the stored bytes are reversed.
 */
#include <sys/types.h>

#include "base/qvByteSwap.h"
#include "base/qvSeek64.h"

static_assert(sizeof(off_t) == sizeof(int64_t), "stream offsets must be 64 bits");

int qvFSeek64(FILE *stream, int64_t offset, int origin)
{
    return fseeko(stream, offset, origin);
}

int qvFSeekOffset64(FILE *stream, int64_t offset, int origin)
{
    return qvFSeek64(stream, offset, origin);
}

int64_t qvFTell64(FILE *stream)
{
    return ftello(stream);
}

int qvFSeekInt64Swapped(FILE *stream, const int64_t *offset, int swap, int origin)
{
    return qvFSeek64(stream, qvGetInt64Swapped(offset, swap), origin);
}

int64_t qvGetInt64Swapped(const int64_t *stored, int swap)
{
    // Swapped in a copy, so the caller's stored value stays as it was.
    int64_t value = *stored;
    if (swap != 0) qvSwapInt64(&value, 1);
    return value;
}

void qvSetInt64Swapped(int64_t value, int64_t *stored, int swap)
{
    *stored = value;
    if (swap != 0) qvSwapInt64(stored, 1);
}

int64_t qvAddInt64Swapped(int64_t *stored, int addend, int swap)
{
    // Wrapping addition, as the stored form is a plain 64-bit pattern.
    const auto sum = static_cast<uint64_t>(qvGetInt64Swapped(stored, swap)) + static_cast<uint64_t>(int64_t{addend});
    qvSetInt64Swapped(static_cast<int64_t>(sum), stored, swap);
    // Answers the stored form, with its bytes reversed when swap is set.
    return *stored;
}
