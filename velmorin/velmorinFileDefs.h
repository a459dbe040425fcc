#ifndef VELMORIN_FILE_DEFS_H
#define VELMORIN_FILE_DEFS_H

#include <cstdint>
#include <cstdio>

#include "base/qvTypes.h"
#include "matrix/matrix.h"
#include "vector/vector.h"

// The VLF parameter file: one analysis (F0 track, periodicity level, unvoiced
// F0, F0 candidates, aperiodicity or its sigmoid parameters, spectrogram) in
// one chunked binary file.
//
// Layout, every number in the file's byte order (little-endian unless the
// big-endian flag was set when writing):
//   header (18 bytes): "VLMN", the 16-bit mark 0xFEFF, headerSize (32-bit, 8),
//     formatId (16-bit, 0), numChannel (16-bit, 1), sampling frequency
//     (32-bit, Hz, rounded);
//   then chunks back to back: a 4-letter id, a 32-bit body size, the body.
//   String chunks "CHKL" (the ids of the data chunks, run together) and
//   "NXFL" (name of a following file) come first, each only when set.
//   A data chunk's body is a 30-byte data header - shiftMs (double), frames
//   (32-bit), fftl (32-bit), bits (16-bit), weight (double), dataSize
//   (32-bit) - and frames × order values, where order = dataSize / (bits / 8)
//   / frames. Values are stored as weight × v: doubles from 64 bits,
//   singles from 33 to 39, 32-bit integers at 32, 3-byte integers from 24 to
//   31, 16-bit integers from 16 to 23; integers are rounded (floor(x + 0.5)).
//   Depths whose size fields would not match the stored width (below 16, 40
//   to 63, 72 and more) are refused by writers and readers.
//
// Every size and count read from a file is checked against its chunk and the
// bytes left in the file before anything is allocated, and a data chunk's
// frame shift must be a positive number: a malformed file gets
// a warning and a false or null result. After any data read, successful or
// not, the next chunk is pending; a file whose chunks cannot be followed is
// marked failed and has no pending chunk.

#define VLF_DATA_HEADER_SIZE 30

typedef struct _VelmorinFile {
    FILE *fp;
    qvBool swapFlag;              // numbers are byte-swapped against the host
    long headerSize;              // read from the file; 8 when writing
    unsigned short formatId;      // read from the file; 0 when writing
    short numChannel;             // 1 until a header is loaded
    long samplingFrequency;       // Hz; 8000 until a header is loaded or written
    char *chunkList;              // owned, or null
    char *nextFile;               // owned, or null
    char nextChunkId[8];          // pending chunk's id; empty when none
    long nextChunkSize;           // pending chunk's body size
    // Reading state.
    int64_t fileSize;             // bytes in the file
    int64_t nextChunkOffset;      // where the pending chunk's body starts
    qvBool failed;                // reading: the chunks can no longer be followed;
                                  // writing: a write failed
    qvBool writing;
    void *output;                 // writing: the file being made (owned), else null
} VelmorinFile;

// Opening and closing. mode "r" or "w" (only the first letter counts).
// A file opened for writing appears whole or not at all: it is made beside
// its name and takes the name at the close, when every write succeeded.
VelmorinFile *vlfOpen(const char *filename, const char *mode);
// Closes the stream and frees the object; false when a write failed or the
// written data could not be flushed to the file, which then leaves no file
// and the name's previous file as it was.
qvBool vlfClose(VelmorinFile *file);

qvBool vlfSetNextFile(VelmorinFile *file, const char *nextFile);
const char *vlfGetNextFile(VelmorinFile *file);
qvBool vlfSetChunkList(VelmorinFile *file, const char *chunkList);
const char *vlfGetChunkList(VelmorinFile *file);
qvBool vlfSetEndian(VelmorinFile *file, int bigEndianFlag);
qvBool vlfGetEndian(VelmorinFile *file, int *bigEndianFlag);

// Writes the header and the string chunks of the chunk list and the next
// file's name.
qvBool vlfWriteHeader(VelmorinFile *file, double samplingFrequency);
// Reads the header and the string chunks and leaves the first data chunk
// pending; false when there is none.
qvBool vlfLoadHeader(VelmorinFile *file, double *samplingFrequency);
// The pending chunk's id (chunkId holds at least 5 characters) and size;
// false when no chunk is pending.
qvBool vlfLoadChunkInfo(VelmorinFile *file, char *chunkId, long *chunkSize);
// Moves chunkSize bytes on from the pending chunk's body and makes the chunk
// there pending.
qvBool vlfSkipChunk(VelmorinFile *file, long chunkSize);

// The pending data chunk: frames rows of order values (a two-dimensional
// array freed with xqvDMatFree), one vector of frames × order values, or a
// frames × order matrix. Out arguments may be null.
double **xvlfReadCustomData(VelmorinFile *file, double *shiftMs, long *frames, long *fftl, long *order, int *bits,
                            double *weight);
qvDVector xdvReadCustomData(VelmorinFile *file, double *shiftMs, long *fftl, int *bits, double *weight);
qvDMatrix xdmReadCustomData(VelmorinFile *file, double *shiftMs, long *fftl, int *bits, double *weight);

// One data chunk of the vector (frames = its length, fftl 1, order 1) or of
// the matrix (frames = rows, order = columns; an fftl of 0 or less becomes
// the smallest power of two of at least 2 and 2 × columns - 2). True when
// every value was written.
qvBool dvWriteCustomChunk(VelmorinFile *file, const char *chunkId, double shiftMs, long fftl, int bits, double weight,
                          qvDVector x);
qvBool dmWriteCustomChunk(VelmorinFile *file, const char *chunkId, double shiftMs, long fftl, int bits, double weight,
                          qvDMatrix x);

// Loaders of the typed chunks.
qvDVector xvlfLoadF0(VelmorinFile *file, double *shift, int *bits, double *weight);
qvDVector xvlfLoadUnvoicedF0(VelmorinFile *file, double *shift, int *bits, double *weight);
qvDVector xvlfLoadPeriodicityLevel(VelmorinFile *file, double *shift, int *bits, double *weight);
// One new set per frame of nparams vectors of ncandidates values; the caller
// frees each set and the array.
qvDVectors *xvlfLoadF0Candidates(VelmorinFile *file, long *length, double *shift, int *bits, double *weight);
qvDMatrix xvlfLoadAperiodicity(VelmorinFile *file, double *shift, long *fftl, int *bits, double *weight);
qvDMatrix xvlfLoadSpecgram(VelmorinFile *file, double *shift, long *fftl, int *bits, double *weight);

// Writers of the typed chunks: a shift of 0 is written as 1.0, bits 0 as 64,
// a weight of 0 as 1.0.
qvBool vlfWriteF0Chunk(VelmorinFile *file, qvDVector f0, double shift, int bits, double weight);
qvBool vlfWriteUnvoicedF0Chunk(VelmorinFile *file, qvDVector uvf0, double shift, int bits, double weight);
qvBool vlfWritePeriodicityLevelChunk(VelmorinFile *file, qvDVector level, double shift, int bits, double weight);
// "F0CN": length frames of the sets' vectors; the candidate count and the
// number of vectors per frame come from the first frame. Shorter or missing
// vectors are padded with 0.
qvBool vlfWriteF0CandidatesChunk(VelmorinFile *file, qvDVectors *f0CandidatesSeq, long length, double shift,
                                 int bits, double weight);
// "APSG" with fftl 2 for a two-column matrix, else "AP  " with a derived fftl.
qvBool vlfWriteAperiodicityChunk(VelmorinFile *file, qvDMatrix ap, double shift, int bits, double weight);
qvBool vlfWriteSpecgramChunk(VelmorinFile *file, qvDMatrix n2sgram, double shift, int bits, double weight);

#endif
