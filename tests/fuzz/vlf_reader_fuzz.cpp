// Fuzz target of the parameter-file reader: any bytes are opened as a file
// and read the way every caller reads one, chunk by chunk until none is
// pending. Malformed input must end in a refusal, never in a crash, a hang or
// an allocation the input does not justify.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/qvBase.h"
#include "tests/fuzz/fuzzInput.h"
#include "velmorin/velmorinFileDefs.h"

namespace {

void freeCandidates(qvDVectors *seq, long frames)
{
    for (long i = 0; i < frames; i++) xdvsfree(seq[i]);
    _xqvFree(seq);
}

// Reads the pending chunk with the reader its id asks for; the first letter
// of an unknown id picks one of the generic readers, or a skip.
void readChunk(VelmorinFile *file, const char *id, long size)
{
    double shift = 0, weight = 0;
    long fftl = 0, frames = 0, order = 0;
    int bits = 0;
    if (strcmp(id, "F0  ") == 0 || strcmp(id, "UVF0") == 0 || strcmp(id, "PRLV") == 0) {
        xdvfree(xvlfLoadF0(file, &shift, &bits, &weight));
    } else if (strcmp(id, "F0CN") == 0) {
        qvDVectors *seq = xvlfLoadF0Candidates(file, &frames, &shift, &bits, &weight);
        if (seq != nullptr) freeCandidates(seq, frames);
    } else if (strcmp(id, "AP  ") == 0 || strcmp(id, "APSG") == 0 || strcmp(id, "SPEC") == 0) {
        xdmfree(xvlfLoadSpecgram(file, &shift, &fftl, &bits, &weight));
    } else if (id[0] == 'R') {
        double **rows = xvlfReadCustomData(file, &shift, &frames, &fftl, &order, &bits, &weight);
        if (rows != nullptr) xqvDMatFree(rows, static_cast<int>(frames));
    } else if (id[0] == 'D') {
        xdvfree(xdvReadCustomData(file, &shift, &fftl, &bits, &weight));
    } else {
        vlfSkipChunk(file, size);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = fuzzInputPath(data, size);
    if (path == nullptr) return 0;
    VelmorinFile *file = vlfOpen(path, "r");
    if (file == nullptr) return 0;
    double fs = 0;
    vlfLoadHeader(file, &fs);
    char id[5];
    long chunkSize = 0;
    while (vlfLoadChunkInfo(file, id, &chunkSize)) readChunk(file, id, chunkSize);
    vlfClose(file);
    return 0;
}
