/*
 * Shifts arrays in place, zeroing the places left free, and rearranges multichannel samples
 * between interleaved frames and one block per channel. The typed shift functions share one
 * template. Both rearrangements share copyFrames and differ in which buffer's length sets the
 * block size.
 */
#include <algorithm>
#include <cstring>

#include "base/qvSampleLayout.h"

namespace {

template <class T>
void shift(T *array, long length, long n)
{
    if (array == nullptr || length <= 0 || n == 0) return;
    // Everything is shifted out; handling it here also keeps the pointers below inside the array.
    if (n >= length || n <= -length) {
        std::fill(array, array + length, T{});
    } else if (n > 0) {
        // Copied from the end because the ranges overlap. With length 5 and n 2, elements 0 to 2
        // move to 2 to 4, then 0 and 1 are zeroed.
        std::copy_backward(array, array + length - n, array + length);
        std::fill(array, array + n, T{});
    } else {
        // n is negative, so subtracting it moves forward: with length 5 and n -2, elements 2 to 4
        // move to 0 to 2.
        std::copy(array - n, array + length, array);
        std::fill(array + length + n, array + length, T{});
    }
}

// Copies element f * num_channel + k of the interleaved side to element
// k * block + f of the block side (or back), for every frame f and channel k.
long copyFrames(const void *src, void *dst, long frames, long block, int num_channel, int size, bool toBlocks)
{
    const auto *from = static_cast<const unsigned char *>(src);
    auto *to = static_cast<unsigned char *>(dst);
    const auto bytes = static_cast<size_t>(size);
    for (long f = 0; f < frames; f++) {
        for (long k = 0; k < num_channel; k++) {
            const auto interleaved = static_cast<size_t>(f * num_channel + k) * bytes;
            const auto blocked = static_cast<size_t>(k * block + f) * bytes;
            if (toBlocks) memcpy(to + blocked, from + interleaved, bytes);
            else memcpy(to + interleaved, from + blocked, bytes);
        }
    }
    return frames * num_channel;
}

bool validLayout(const void *src, long src_length, const void *dst, long dst_length, int num_channel, int size)
{
    return src != nullptr && dst != nullptr && src_length > 0 && dst_length > 0 && num_channel >= 1 && size >= 1;
}

} // namespace

void qvShiftDouble(double *array, long length, long n) { shift(array, length, n); }
void qvShiftFloat(float *array, long length, long n) { shift(array, length, n); }
void qvShiftLong(int32_t *array, long length, long n) { shift(array, length, n); }
void qvShiftShort(short *array, long length, long n) { shift(array, length, n); }

long qvDeinterleave(const void *src, long src_length, void *dst, long dst_length, int num_channel, int size)
{
    if (!validLayout(src, src_length, dst, dst_length, num_channel, size)) return 0;
    // Lengths count samples over all channels, and an incomplete last frame is dropped.
    const long frames = std::min(src_length, dst_length) / num_channel;
    // Blocks are spaced by the destination's length, not by the frames copied. With 8 samples
    // going to 12 in 2 channels, the second channel starts at element 6, and elements 4 and 5 are
    // left as they were.
    return copyFrames(src, dst, frames, dst_length / num_channel, num_channel, size, true);
}

long qvInterleave(const void *src, long src_length, void *dst, long dst_length, int num_channel, int size)
{
    if (!validLayout(src, src_length, dst, dst_length, num_channel, size)) return 0;
    const long frames = std::min(src_length, dst_length) / num_channel;
    return copyFrames(src, dst, frames, src_length / num_channel, num_channel, size, false);
}
