// Fuzz target of the WAV reader: any bytes as a file, its header read and all
// its samples decoded as input_wav does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "plugins/wav/wavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    // The stream is opened for reading only, so the input is not written to despite the cast.
    FILE *stream = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (stream == nullptr) return 0;
    qv::wav::Layout layout;
    std::string error;
    if (qv::wav::readLayout(stream, static_cast<int64_t>(size), "fuzz.wav", layout, error) &&
        fseeko(stream, layout.dataOffset, SEEK_SET) == 0) {
        const int fileBytes = qv::wav::sampleBytes(layout.format);
        const int hostBytes = qv::wav::hostReadBytes(qv::wav::hostSampBit(layout.format));
        constexpr int block = 1024;
        // A block counts samples, not frames, so with three channels it ends inside a frame, after
        // 341 frames and one sample.
        std::vector<unsigned char> bytes(static_cast<size_t>(block * fileBytes));
        std::vector<unsigned char> samples(static_cast<size_t>(block * hostBytes));
        int64_t left = layout.frames * layout.format.channels;
        while (left > 0) {
            const int n = static_cast<int>(left < block ? left : block);
            const auto got = static_cast<int>(fread(bytes.data(), static_cast<size_t>(fileBytes), static_cast<size_t>(n), stream));
            qv::wav::decodeSamples(bytes.data(), got, layout.format, samples.data());
            // fread counts whole samples, so a header that declares more than the data holds ends
            // the loop here. The samples that did arrive are decoded first. With 2500 declared and
            // present, the blocks are 1024, 1024 and 452.
            if (got < n) break;
            left -= got;
        }
    }
    fclose(stream);
    return 0;
}
