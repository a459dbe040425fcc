#ifndef QV_MFRAME_H
#define QV_MFRAME_H

#include <cstdio>

#include "vector/vector.h"

// Frames of a raw sample stream (doubles for kind 1, 16-bit samples read as
// doubles of the same value for kind 0, in the host's byte order or
// swapped), read with a frame shift: the valid part of the frame read last
// is kept, so that overlapping frames read every sample once and a stream
// (standard input too) is read front to back. The kept frame is one for
// each thread: frames of one stream at a time on a thread, and threads that
// read streams of their own do not meet.
//
// The working length is length when it lies in 1 … the vector's length,
// else the vector's length. Samples missing at the end of the stream are
// zeros; the readers answer the new samples read, the writer the samples
// written.

// The first frame: a negative shift puts -shift zeros before the samples
// (it must be less than the vector's length, else "-shift must be less than
// input length" and 0); a positive one skips that many samples first.
long dvfreadframe(qvDVector x, long shift, long length, int swap, int kind, FILE *stream);
// The next frame, shift samples after the previous one (a negative shift
// prints "shift must be 0 or more" and answers 0). When the previous frame
// could not be kept (short of memory, with the memory-failure exit flag at
// 0) no next frame follows from it: -1, with the vector and the stream left
// as they are, until a first frame is read again.
long dvfreadnextframe(qvDVector x, long shift, long length, int swap, int kind, FILE *stream);
long dvfreaddoubleframe(qvDVector x, long shift, long length, int swap, FILE *stream);
long dvfreadshortframe(qvDVector x, long shift, long length, int swap, FILE *stream);
long dvfreadnextdoubleframe(qvDVector x, long shift, long length, int swap, FILE *stream);
long dvfreadnextshortframe(qvDVector x, long shift, long length, int swap, FILE *stream);

// Writes the first elements (16-bit samples rounded, halves upward, without
// clipping), then moves the vector's contents shift places towards its
// start, the places left free becoming 0.
long dvfwriteframe(qvDVector x, long shift, long length, int swap, int kind, FILE *stream);
long dvfwritedoubleframe(qvDVector x, long shift, long length, int swap, FILE *stream);
long dvfwriteshortframe(qvDVector x, long shift, long length, int swap, FILE *stream);

#endif
