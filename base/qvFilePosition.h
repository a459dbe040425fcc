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

// The bytes of a file behind a header of offset bytes: its size less the
// offset, 0 when that is not positive or the file cannot be examined. A path
// whose file name is "-" or "stdin" measures the standard input.
int64_t qvGetFileSize(const char *path, int64_t offset);

#endif
