#ifndef QV_SAMPLE_LAYOUT_H
#define QV_SAMPLE_LAYOUT_H

#include <cstdint>

// Moves the elements n places toward the end (n > 0) or the start (n < 0),
// setting the places left behind to 0. Nothing happens for a null array, a
// length of 0 or less, or n = 0.
void qvShiftDouble(double *array, long length, long n);
void qvShiftFloat(float *array, long length, long n);
void qvShiftLong(int32_t *array, long length, long n);
void qvShiftShort(short *array, long length, long n);

// Interleaved frames (one element per channel) to one block per channel, and
// back; elements are size bytes. qvDeinterleave copies
// min(src_length, dst_length) / num_channel frames into blocks of
// dst_length / num_channel elements; qvInterleave reads blocks of
// src_length / num_channel. Both return the number of elements copied (0 for
// null arrays, fewer than 1 channel or a size below 1).
long qvDeinterleave(const void *src, long src_length, void *dst, long dst_length, int num_channel, int size);
long qvInterleave(const void *src, long src_length, void *dst, long dst_length, int num_channel, int size);

#endif
