// Reading the data chunks of a parameter file.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/qvBase.h"
#include "base/qvFile.h"
#include "velmorin/vlf/velmorinFileStream.h"

namespace velmorin::vlf {

// Turns the pending data chunk into a row array, a vector, a matrix or sets of candidate vectors.
// A reader has readDataHeader check the data header and derive the values per frame, allocates
// zeroed storage, fills it through readValues, and ends with finishRead, which makes the following
// chunk pending. A data header with unusable values costs just its own chunk, while one that
// cannot be read, or a chunk that overruns the file, sets failed and ends reading. The loaders at
// the end are mostly thin calls of the general readers.
int valueWidth(int bits)
{
    // 16 to 23 bits give 2 bytes, 24 to 31 give 3 and 32 to 39 give 4. 48 bits first gets width 4,
    // but 48 / 8 is 6, so the result is 0, which readDataHeader refuses; depths below 16 end the
    // same way.
    int width = 0;
    if (bits >= 64) {
        width = 8;
    } else if (bits >= 33) {
        width = 4;
    } else if (bits == 32) {
        width = 4;
    } else if (bits >= 24) {
        width = 3;
    } else if (bits >= 16) {
        width = 2;
    }
    // The size fields count bits / 8 bytes a value; a depth where that is not
    // the stored width cannot describe its own data.
    return width != 0 && bits / 8 == width ? width : 0;
}

// On true, order is at least 1, the values fit in the chunk and the position is at the first
// value. On false, a different chunk may already be pending, so callers just return.
bool readDataHeader(VelmorinFile *file, const char *caller, DataHeader &header)
{
    if (!isOpen(file) || file->writing || file->failed || file->nextChunkId[0] == '\0') return false;
    const long chunkSize = file->nextChunkSize;
    // A size past the end of the file also hides where the next chunk starts, so this sets failed
    // instead of moving on.
    if (chunkSize < 0 || chunkSize > file->fileSize - file->nextChunkOffset) {
        refuse(file, Then::fail, caller, "chunk \"%s\" of %ld bytes does not fit in the file\n", file->nextChunkId,
               chunkSize);
        return false;
    }
    FILE *fp = file->fp;
    const int swap = file->swapFlag;
    long frames = 0;
    long fftl = 0;
    short bits = 0;
    long dataSize = 0;
    if (chunkSize >= VLF_DATA_HEADER_SIZE &&
        (qvFSeek64(fp, file->nextChunkOffset, SEEK_SET) != 0 || qvFReadDouble(&header.shiftMs, 1, swap, fp) != 1 ||
         qvFReadLong32(&frames, 1, swap, fp) != 1 || qvFReadLong32(&fftl, 1, swap, fp) != 1 ||
         qvFReadShort(&bits, 1, swap, fp) != 1 || qvFReadDouble(&header.weight, 1, swap, fp) != 1 ||
         qvFReadLong32(&dataSize, 1, swap, fp) != 1)) {
        qvDebug(10, caller, "read failed\n");
        refuse(file, Then::fail, caller, "the data header of chunk \"%s\" cannot be read\n", file->nextChunkId);
        return false;
    }
    header.frames = frames;
    header.fftl = fftl;
    header.bits = bits;
    header.dataSize = dataSize;
    const int width = valueWidth(bits);
    // With dataSize 4100, width 4 and 100 frames: 4100 / 4 = 1025 values, 1025 / 100 = 10 per
    // frame. The 25 left over are not read, and moveToNextChunk steps over them. Zero frames or an
    // unsupported depth give 0 instead of a division by zero.
    header.order = frames > 0 && width > 0 ? dataSize / width / frames : 0;

    char problem[160] = "";
    if (chunkSize < VLF_DATA_HEADER_SIZE) {
        snprintf(problem, sizeof problem, "%ld bytes cannot hold a data header", chunkSize);
    } else if (dataSize < 0 || dataSize > chunkSize - VLF_DATA_HEADER_SIZE) {
        snprintf(problem, sizeof problem, "data size %ld does not fit in a chunk of %ld bytes", dataSize, chunkSize);
    } else if (width == 0) {
        snprintf(problem, sizeof problem, "bit depth %d is not supported", header.bits);
    } else if (!std::isfinite(header.weight) || header.weight == 0.0) {
        snprintf(problem, sizeof problem, "weight %g cannot be undone", header.weight);
    } else if (header.order <= 0) {
        snprintf(problem, sizeof problem, "%ld frames of %ld bytes hold no values", frames, dataSize);
    } else if (!std::isfinite(header.shiftMs) || header.shiftMs <= 0.0) {
        // Frames are placed by their shift: without a positive one no frame
        // has a time.
        snprintf(problem, sizeof problem, "frame shift %g ms is not a positive number", header.shiftMs);
    }
    if (problem[0] != '\0') {
        // The chunk size was checked against the file above, so the next chunk can be reached
        // despite this one.
        refuse(file, Then::nextChunk, caller, "chunk \"%s\": %s\n", file->nextChunkId, problem);
        return false;
    }
    return true;
}

// Hands on 1 / weight as the factor, 0.25 for a weight of 4, which is why readDataHeader refuses
// 0, infinity and NaN. A negative result counts as 0 values, so the callers' totals cannot shrink.
long readValues(VelmorinFile *file, const DataHeader &header, double *values, long count)
{
    const long n =
        qvFReadBitToDoubleWeighted(values, count, 1.0 / header.weight, header.bits, file->swapFlag, file->fp);
    return std::max(n, 0L);
}

} // namespace velmorin::vlf

namespace {

using velmorin::vlf::DataHeader;
using velmorin::vlf::readDataHeader;
using velmorin::vlf::readValues;
using velmorin::vlf::refuse;
using velmorin::vlf::Then;
using velmorin::vlf::valueWidth;

// Reads the rows (already zero) until a row comes short. Returns the values
// read.
long readRows(VelmorinFile *file, const DataHeader &header, double *const *rows)
{
    long total = 0;
    for (long i = 0; i < header.frames; i++) {
        const long n = readValues(file, header, rows[i], header.order);
        total += n;
        // After a short row the position no longer matches the start of the next one, so the
        // remaining rows stay zero. The lower count goes to the log line in finishRead.
        if (n < header.order) break;
    }
    return total;
}

// Logs the read, hands out the header fields asked for and makes the next
// chunk pending.
void finishRead(VelmorinFile *file, const char *caller, const DataHeader &header, long valuesRead, double *shiftMs,
                long *fftl, int *bits, double *weight, bool logWeight = true)
{
    const long readByte = VLF_DATA_HEADER_SIZE + valuesRead * valueWidth(header.bits);
    if (logWeight) {
        qvDebug(20, caller, "readByte = %ld, chunkSize = %ld, weight = %f, bitst = %d\n", readByte,
                file->nextChunkSize, header.weight, header.bits);
    } else {
        qvDebug(20, caller, "readByte = %ld, chunkSize = %ld\n", readByte, file->nextChunkSize);
    }
    if (shiftMs != nullptr) *shiftMs = header.shiftMs;
    if (fftl != nullptr) *fftl = header.fftl;
    if (bits != nullptr) *bits = header.bits;
    if (weight != nullptr) *weight = header.weight;
    // Has to come last, since it replaces the nextChunkSize logged above. It goes by the chunk
    // size, so a short read does not upset it.
    velmorin::vlf::moveToNextChunk(file);
}

qvDVector zeroVector(long length)
{
    qvDVector x = xdvalloc(length);
    if (x != nullptr) std::fill_n(x->data, length, 0.0);
    return x;
}

} // namespace

double **xvlfReadCustomData(VelmorinFile *file, double *shiftMs, long *frames, long *fftl, long *order, int *bits,
                            double *weight)
{
    DataHeader header;
    if (!readDataHeader(file, "xvlfReadCustomData", header)) return nullptr;
    // Both counts fit an int: each is at most a 32-bit data size.
    const int rows = static_cast<int>(header.frames);
    const int cols = static_cast<int>(header.order);
    double **data = xqvDMatAlloc(rows, cols);
    // The chunk stays pending here, and a new read starts again at nextChunkOffset.
    if (data == nullptr) return nullptr;
    // Clears all rows through the first one, which relies on the rows lying in one block.
    std::fill_n(data[0], header.frames * header.order, 0.0);
    const long n = readRows(file, header, data);
    if (frames != nullptr) *frames = header.frames;
    if (order != nullptr) *order = header.order;
    finishRead(file, "xvlfReadCustomData", header, n, shiftMs, fftl, bits, weight, false);
    return data;
}

// Reads the frames as one flat run: 200 frames of 3 values give a vector of 600. The count per
// frame is not handed out.
qvDVector xdvReadCustomData(VelmorinFile *file, double *shiftMs, long *fftl, int *bits, double *weight)
{
    DataHeader header;
    if (!readDataHeader(file, "xdvReadCustomData", header)) return nullptr;
    const long length = header.frames * header.order;
    qvDVector x = zeroVector(length);
    if (x == nullptr) return nullptr;
    const long n = readValues(file, header, x->data, length);
    finishRead(file, "xdvReadCustomData", header, n, shiftMs, fftl, bits, weight);
    return x;
}

// One row per frame; the column count comes from the data size, not from fftl, which is passed on
// unchecked.
qvDMatrix xdmReadCustomData(VelmorinFile *file, double *shiftMs, long *fftl, int *bits, double *weight)
{
    DataHeader header;
    if (!readDataHeader(file, "xdmReadCustomData", header)) return nullptr;
    qvDMatrix m = xdmalloc(header.frames, header.order);
    if (m == nullptr) return nullptr;
    std::fill_n(m->data[0], header.frames * header.order, 0.0);
    const long n = readRows(file, header, m->data);
    finishRead(file, "xdmReadCustomData", header, n, shiftMs, fftl, bits, weight);
    return m;
}

// The chunk id is not compared here, so the caller has to pick the loader by what vlfLoadChunkInfo
// reports. The fftl field is dropped.
qvDVector xvlfLoadF0(VelmorinFile *file, double *shift, int *bits, double *weight)
{
    return xdvReadCustomData(file, shift, nullptr, bits, weight);
}

qvDVector xvlfLoadUnvoicedF0(VelmorinFile *file, double *shift, int *bits, double *weight)
{
    return xdvReadCustomData(file, shift, nullptr, bits, weight);
}

qvDVector xvlfLoadPeriodicityLevel(VelmorinFile *file, double *shift, int *bits, double *weight)
{
    return xdvReadCustomData(file, shift, nullptr, bits, weight);
}

qvDMatrix xvlfLoadAperiodicity(VelmorinFile *file, double *shift, long *fftl, int *bits, double *weight)
{
    return xdmReadCustomData(file, shift, fftl, bits, weight);
}

// Frames become rows here, and fftl is handed out as well, unlike in the vector loaders.
qvDMatrix xvlfLoadSpecgram(VelmorinFile *file, double *shift, long *fftl, int *bits, double *weight)
{
    return xdmReadCustomData(file, shift, fftl, bits, weight);
}

// The fftl field holds the number of candidates here. With 12 values per frame and 4 candidates,
// each frame gets 12 / 4 = 3 vectors of 4 values, which lie in the file one after the other.
// Callers find the number of candidates as the length of a vector.
qvDVectors *xvlfLoadF0Candidates(VelmorinFile *file, long *length, double *shift, int *bits, double *weight)
{
    static const char caller[] = "xvlfLoadF0Candidates";
    DataHeader header;
    if (!readDataHeader(file, caller, header)) return nullptr;
    const long ncandidates = header.fftl;
    // The first test keeps zero out of the remainder and of the division below.
    if (ncandidates <= 0 || ncandidates > header.order || header.order % ncandidates != 0) {
        refuse(file, Then::nextChunk, caller, "chunk \"%s\": %ld candidates do not divide %ld values per frame\n",
               file->nextChunkId, ncandidates, header.order);
        return nullptr;
    }
    const long nparams = header.order / ncandidates;
    auto *seq = static_cast<qvDVectors *>(xqvMallocArray(header.frames, sizeof(qvDVectors)));
    if (seq == nullptr) return nullptr;
    // Every frame gets its full set of zero vectors; reading stops at the
    // first short read and leaves the rest zero.
    long total = 0;
    bool reading = true;
    for (long i = 0; i < header.frames; i++) {
        seq[i] = xdvsalloc(nparams);
        for (long j = 0; j < nparams; j++) {
            qvDVector x = zeroVector(ncandidates);
            seq[i]->vector[j] = x;
            // Without this vector its values stay unread in the file, and reading on would put
            // them into the next one.
            if (x == nullptr) reading = false;
            if (!reading) continue;
            const long n = readValues(file, header, x->data, ncandidates);
            total += n;
            reading = n == ncandidates;
        }
    }
    if (length != nullptr) *length = header.frames;
    finishRead(file, caller, header, total, shift, nullptr, bits, weight);
    return seq;
}
