#ifndef VELMORIN_FILE_STREAM_H
#define VELMORIN_FILE_STREAM_H

// Pieces shared by the parameter file's header, reading and writing code.
#include <cstdint>

#include "velmorin/velmorinFileDefs.h"

namespace velmorin::vlf {

// The data header of a data chunk, with the derived number of values per
// frame.
struct DataHeader {
    double shiftMs = 0.0;
    long frames = 0;
    long fftl = 0;
    int bits = 0;
    double weight = 1.0;
    long dataSize = 0;
    long order = 0;
};

bool isOpen(const VelmorinFile *file);

// Bytes each value takes in a file of that depth; 0 when the depth is not
// supported (below 16, or a depth whose bits / 8 is not the stored width).
int valueWidth(int bits);

// Reads and checks the pending chunk's data header. False, with a warning
// for a malformed one, when it gives no values; the next chunk is then
// pending (or the file failed).
bool readDataHeader(VelmorinFile *file, const char *caller, DataHeader &header);

// Makes the chunk behind the pending one pending: at the end of the file
// nothing is pending; a chunk that cannot be followed marks the file failed.
void moveToNextChunk(VelmorinFile *file);

// Reads the id and size of the chunk at the current position into the
// pending fields. False at the end of the file (nothing pending).
bool readChunkInfo(VelmorinFile *file);

// Warns "caller: text" about the pending chunk, then either goes on with the
// chunk behind it or gives up the file's chunks (nothing pending afterwards).
enum class Then { nextChunk, fail };
void refuse(VelmorinFile *file, Then then, const char *caller, const char *format, ...) QV_PRINTF_LIKE(4, 5);

// Reads count values of the header's depth times 1 / weight; the rest of the
// array stays as it is. Returns the number read.
long readValues(VelmorinFile *file, const DataHeader &header, double *values, long count);

// Writes a chunk id and a 32-bit size.
bool writeChunkHead(VelmorinFile *file, const char *chunkId, long size);

} // namespace velmorin::vlf

#endif
