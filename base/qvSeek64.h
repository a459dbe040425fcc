#ifndef QV_SEEK64_H
#define QV_SEEK64_H

#include <cstdint>
#include <cstdio>

// 64-bit stream positions, and 64-bit values that may be stored in the other
// byte order: a non-zero swap flag means the stored value is byte-reversed.

// Seek as fseeko does; the result is its status (0 on success).
int qvFSeek64(FILE *stream, int64_t offset, int origin);
int qvFSeekOffset64(FILE *stream, int64_t offset, int origin);
int64_t qvFTell64(FILE *stream);

// Seeks to the stored offset, reversing its bytes first when swap is set.
int qvFSeekInt64Swapped(FILE *stream, const int64_t *offset, int swap, int origin);

// The stored value in processor order.
int64_t qvGetInt64Swapped(const int64_t *stored, int swap);
// Stores value in the stored order.
void qvSetInt64Swapped(int64_t value, int64_t *stored, int swap);
// Adds addend to the stored value in processor order, stores the sum back in
// the stored order, and returns the stored form.
int64_t qvAddInt64Swapped(int64_t *stored, int addend, int swap);

#endif
