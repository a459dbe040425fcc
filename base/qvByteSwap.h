#ifndef QV_BYTE_SWAP_H
#define QV_BYTE_SWAP_H

#include <cstdint>

// In-place byte reversal of arrays, for data stored in the other byte order.
// The host is little-endian. A null array or a length of 0 or less does
// nothing.
//
// qvSwapLong and qvSwapULong treat each element as the 32-bit value that a
// file holds (the file width of a long): the low 32 bits are reversed and the
// result is sign- (or zero-) extended into the element.

void qvSwapShort(short *array, long length);
void qvSwapInt(int *array, long length);
void qvSwapLong(long *array, long length);
void qvSwapULong(unsigned long *array, long length);
void qvSwapFloat(float *array, long length);
void qvSwapDouble(double *array, long length);
void qvSwapLong64(int64_t *array, long length);
void qvSwapULong64(uint64_t *array, long length);

// Stores each value as its big-endian byte sequence.
void qvSwapInt64(int64_t *array, long length);

// Reverses the bytes of each of count consecutive items of size bytes.
void qvSwapBytes(void *buffer, long count, int size);

#endif
