// Fuzz target of the readers of the files -syn takes: F0, periodicity level,
// tuned-F0 and voicing files as text (one number a line, read strictly,
// judged by the rule of F0 tracks at 16 kHz or taking any finite level) and
// as binary vectors, and aperiodicity and spectrogram files as binary
// matrices (both byte orders). The first byte picks the reader and its
// shape; the rest is the file.
#include <cstdint>

#include "matrix/matrix.h"
#include "tests/fuzz/fuzzInput.h"
#include "velmorin/core/velmorinF0Values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const char *path = fuzzInputPath(data + 1, size - 1);
    if (path == nullptr) return 0;
    const int choice = data[0];
    const int swap = (choice >> 2) & 1;
    // Columns as the road asks for them: two sigmoid parameters, or half an
    // FFT length of bins.
    const long columns = (choice & 0x40) != 0 ? 2 : 1L << ((choice >> 3) & 7);
    switch (choice & 3) {
    case 0: {
        // The byte-order bit picks a level's judgement (none) over an F0's.
        const qv::NumberJudgement f0 = [](double hz) {
            return velmorin::f0Fault(hz, 16000.0) == velmorin::F0Fault::none;
        };
        qv::NumberLinesFault fault;
        xdvfree(qv::xdvreadnumberlines(path, swap != 0 ? qv::NumberJudgement() : f0, &fault));
        break;
    }
    case 1: xdvfree(xdvreadfile(path, 0, swap)); break;
    case 2: xdmfree(xdmreadfile(path, columns + 1, swap)); break;
    default: xdmfree(xdmreadfile(path, columns, swap)); break;
    }
    return 0;
}
