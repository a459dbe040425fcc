#ifndef QV_FILE_POSITION_H
#define QV_FILE_POSITION_H

#include <cstdint>
#include <cstdio>

// Moves the position count bytes forward (count > 0) or back, stopping where
// the stream cannot move further (the start of the file); returns the signed
// number of bytes moved.
long qvFSkipByte(long count, FILE *stream);

// Seeks to offset from the start; the seek's status (0 on success). A
// negative offset leaves the position alone and gives -1.
int qvFSeekSet(int64_t offset, FILE *stream);

#endif
