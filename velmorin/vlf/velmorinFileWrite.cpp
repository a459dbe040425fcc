// Writing the data chunks of a parameter file.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/qvBase.h"
#include "base/qvFile.h"
#include "velmorin/vlf/velmorinFileStream.h"

namespace {

using velmorin::vlf::isOpen;
using velmorin::vlf::valueWidth;

// A chunk that cannot be written whole spoils a file open for writing: its
// close then leaves nothing.
qvBool settled(VelmorinFile *file, bool written)
{
    // Only a file open for writing is marked failed. A refused write on a file opened for reading
    // changes nothing but the return value.
    if (!written && isOpen(file) && file->writing) file->failed = QV_TRUE;
    return written ? QV_TRUE : QV_FALSE;
}

// Checks the chunk's sizes, then writes its head and data header.
bool writeDataHead(VelmorinFile *file, const char *caller, const char *chunkId, double shiftMs, long frames,
                   long fftl, int bits, double weight, long order)
{
    // These refusals print no warning, unlike the ones below. The caller passes the false on to
    // settled, which decides whether the file is spoiled.
    if (!isOpen(file) || !file->writing || chunkId == nullptr) return false;
    const int width = valueWidth(bits);
    if (width == 0) {
        qvWarning("%s: bit depth %d is not supported\n", caller, bits);
        return false;
    }
    // The reader multiplies by 1 / weight, so a weight of 0 or one that is not finite would lose
    // the values.
    if (!std::isfinite(weight) || weight == 0.0) {
        qvWarning("%s: weight %g cannot be undone by a reader\n", caller, weight);
        return false;
    }
    long dataSize = 0;
    // Each product is checked before it is used, and the limit leaves room for the data header,
    // because the chunk's 32-bit size counts both. For example, 1000 frames of 513 values of 8
    // bytes give a dataSize of 4104000.
    if (__builtin_mul_overflow(frames, order, &dataSize) || __builtin_mul_overflow(dataSize, width, &dataSize) ||
        dataSize > INT32_MAX - VLF_DATA_HEADER_SIZE || fftl > INT32_MAX || fftl < INT32_MIN) {
        qvWarning("%s: %ld frames of %ld values do not fit in a chunk\n", caller, frames, order);
        return false;
    }
    FILE *fp = file->fp;
    const int swap = file->swapFlag;
    const short storedBits = static_cast<short>(bits);
    // The sizes go out before any value, so the caller must follow with exactly frames * order
    // values. The chain stops at the first write that fails.
    const bool written = velmorin::vlf::writeChunkHead(file, chunkId, VLF_DATA_HEADER_SIZE + dataSize) &&
                         qvFWriteDouble(&shiftMs, 1, swap, fp) == 1 && qvFWriteLong32(&frames, 1, swap, fp) == 1 &&
                         qvFWriteLong32(&fftl, 1, swap, fp) == 1 && qvFWriteShort(&storedBits, 1, swap, fp) == 1 &&
                         qvFWriteDouble(&weight, 1, swap, fp) == 1 && qvFWriteLong32(&dataSize, 1, swap, fp) == 1;
    if (!written) qvDebug(50, caller, "write failed\n");
    return written;
}

// A short write counts as a failure, since the chunk's head has already promised the full count.
bool writeValues(VelmorinFile *file, const double *values, long count, int bits, double weight)
{
    return qvFWriteDoubleToBitWeighted(values, count, weight, bits, file->swapFlag, file->fp) == count;
}

// The typed writers' defaults.
struct ChunkScale {
    double shift;
    int bits;
    double weight;
    // A 0 argument selects the default: 0, 0, 0 becomes a shift of 1.0, 64 bits and a weight of
    // 1.0.
    ChunkScale(double shiftMs, int depth, double scale)
        : shift(shiftMs == 0.0 ? 1.0 : shiftMs), bits(depth == 0 ? 64 : depth), weight(scale == 0.0 ? 1.0 : scale)
    {
    }
};

qvBool writeVectorChunk(VelmorinFile *file, const char *chunkId, qvDVector x, const ChunkScale &scale)
{
    return dvWriteCustomChunk(file, chunkId, scale.shift, 1, scale.bits, scale.weight, x);
}

// The smallest power of two of at least 2 whose half spectrum has the
// columns; 0 when it does not fit a 32-bit field.
long fftLengthOfColumns(long columns)
{
    // An FFT length of fftl has fftl / 2 + 1 columns. So 513 columns need 1024, while 514 need
    // 1026 and get 2048; a single column stays at 2.
    long fftl = 2;
    while (fftl < 2 * columns - 2 && fftl <= INT32_MAX) fftl *= 2;
    return fftl <= INT32_MAX ? fftl : 0;
}

} // namespace

// The unnamed argument is ignored: a vector is stored as one value per frame with an FFT length
// field of 1.
qvBool dvWriteCustomChunk(VelmorinFile *file, const char *chunkId, double shiftMs, long, int bits, double weight,
                          qvDVector x)
{
    return settled(file, x != nullptr && x->length > 0 &&
                             writeDataHead(file, "dvWriteCustomChunk", chunkId, shiftMs, x->length, 1, bits, weight,
                                           1) &&
                             writeValues(file, x->data, x->length, bits, weight));
}

qvBool dmWriteCustomChunk(VelmorinFile *file, const char *chunkId, double shiftMs, long fftl, int bits, double weight,
                          qvDMatrix x)
{
    if (!qv::hasElements(x)) return settled(file, false);
    if (fftl <= 0) fftl = fftLengthOfColumns(x->col);
    // A length still 0 here means that the column count was too large for the field.
    if (fftl <= 0 || !writeDataHead(file, "dmWriteCustomChunk", chunkId, shiftMs, x->row, fftl, bits, weight, x->col)) {
        return settled(file, false);
    }
    // Rows are written one after another, so the values lie frame by frame. A failure part way
    // leaves an incomplete chunk, which is why it goes through settled.
    for (long i = 0; i < x->row; i++) {
        if (!writeValues(file, x->data[i], x->col, bits, weight)) return settled(file, false);
    }
    return QV_TRUE;
}

qvBool vlfWriteF0Chunk(VelmorinFile *file, qvDVector f0, double shift, int bits, double weight)
{
    return writeVectorChunk(file, "F0  ", f0, ChunkScale(shift, bits, weight));
}

qvBool vlfWriteUnvoicedF0Chunk(VelmorinFile *file, qvDVector uvf0, double shift, int bits, double weight)
{
    return writeVectorChunk(file, "UVF0", uvf0, ChunkScale(shift, bits, weight));
}

qvBool vlfWritePeriodicityLevelChunk(VelmorinFile *file, qvDVector level, double shift, int bits, double weight)
{
    return writeVectorChunk(file, "PRLV", level, ChunkScale(shift, bits, weight));
}

qvBool vlfWriteF0CandidatesChunk(VelmorinFile *file, qvDVectors *f0CandidatesSeq, long length, double shift,
                                 int bits, double weight)
{
    if (f0CandidatesSeq == nullptr || length <= 0) return settled(file, false);
    const qvDVectors first = f0CandidatesSeq[0];
    // The first frame's set fixes the shape of every frame, so it must have a first vector with
    // values.
    if (first == nullptr || first->num_vector <= 0 || first->vector[0] == nullptr || first->vector[0]->length <= 0) {
        return settled(file, false);
    }
    const long nparams = first->num_vector;
    const long ncandidates = first->vector[0]->length;
    const ChunkScale scale(shift, bits, weight);
    // The FFT length field carries the candidates per vector. With 3 vectors of 5 candidates it
    // holds 5 and the order is 15, so order divided by that field gives the vector count.
    if (!writeDataHead(file, "vlfWriteF0CandidatesChunk", "F0CN", scale.shift, length, ncandidates, scale.bits,
                       scale.weight, nparams * ncandidates)) {
        return settled(file, false);
    }
    // Score and power vectors hold only the peaks a frame found: what a
    // vector lacks is written as 0.
    std::vector<double> values(static_cast<size_t>(ncandidates));
    for (long i = 0; i < length; i++) {
        const qvDVectors set = f0CandidatesSeq[i];
        for (long j = 0; j < nparams; j++) {
            // A missing set or vector becomes null and is written as all zeros, which keeps each
            // frame the same size.
            const qvDVector x = set != nullptr && j < set->num_vector ? set->vector[j] : nullptr;
            // A vector longer than the first one is cut to ncandidates.
            const long n = x != nullptr ? std::min(x->length, ncandidates) : 0;
            std::copy_n(x != nullptr ? x->data : nullptr, n, values.begin());
            // The buffer is reused, so the tail must be cleared or the previous vector's values
            // would be written. With 5 candidates and a vector of 3, the last two become 0.
            std::fill(values.begin() + n, values.end(), 0.0);
            if (!writeValues(file, values.data(), ncandidates, scale.bits, scale.weight)) return settled(file, false);
        }
    }
    return QV_TRUE;
}

qvBool vlfWriteAperiodicityChunk(VelmorinFile *file, qvDMatrix ap, double shift, int bits, double weight)
{
    if (ap == nullptr) return settled(file, false);
    const ChunkScale scale(shift, bits, weight);
    // The column count alone picks the chunk id, so any two-column matrix is stored as APSG. Other
    // widths pass 0 and have their FFT length derived from the columns.
    const bool sigmoid = ap->col == 2;
    return dmWriteCustomChunk(file, sigmoid ? "APSG" : "AP  ", scale.shift, sigmoid ? 2 : 0, scale.bits, scale.weight,
                              ap);
}

qvBool vlfWriteSpecgramChunk(VelmorinFile *file, qvDMatrix n2sgram, double shift, int bits, double weight)
{
    const ChunkScale scale(shift, bits, weight);
    // The 0 has the FFT length derived from the columns, and an empty matrix is refused by the
    // callee.
    return dmWriteCustomChunk(file, "SPEC", scale.shift, 0, scale.bits, scale.weight, n2sgram);
}
