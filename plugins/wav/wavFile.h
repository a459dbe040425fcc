#ifndef QV_PLUGINS_WAV_FILE_H
#define QV_PLUGINS_WAV_FILE_H

// RIFF/WAVE files: reading the header, decoding samples into the form the
// host takes them in, encoding the host's samples, and writing the header.
// Standard C++ only, so the plug-in libraries stand alone.

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/qvSongInfo.h"

namespace qv::wav {

enum class Encoding { pcm, ieeeFloat };

struct Format {
    Encoding encoding = Encoding::pcm;
    int channels = 0;
    uint32_t sampleRate = 0;
    int containerBits = 0; // bits each sample occupies on file: 8, 16, 24, 32 or 64
};

// Bytes of one sample on file.
int sampleBytes(const Format &format);

// The bits per sample the host sees: the container's for integers, 33 for
// 32-bit floats, 64 for doubles.
int hostSampBit(const Format &format);

// Bytes of one sample in the host's buffer when reading: 2 up to 16 bits, 4
// up to 32, 8 above (floats are delivered as doubles).
int hostReadBytes(int samp_bit);

// What the header of a readable file says.
struct Layout {
    Format format;
    int64_t dataOffset = 0;
    int64_t frames = 0;     // whole frames in the data chunk, within the file
    bool truncated = false; // the data chunk claimed more than the file holds
    qvSongInfo song{};      // from LIST/INFO
};

// Reads the header of a RIFF/WAVE stream that holds fileSize bytes, the
// file `name` (as the reason gives it in the conversion that makes a file of
// compressed samples readable). On failure, the reason in error and false.
// Every size read is checked against the file before it is used.
bool readLayout(FILE *stream, int64_t fileSize, const std::string &name, Layout &layout, std::string &error);

// Decodes count samples from file bytes into the host's form for the format
// (16-bit or 32-bit integers at their own scale, 8-bit samples centred on 0,
// floats widened to doubles).
void decodeSamples(const unsigned char *bytes, int count, const Format &format, void *out);

// Encodes count samples from the host's form for writing (16-bit integers
// below 24 bits, 32-bit integers to 32, 32-bit floats at 33, doubles at 64);
// 8-bit samples are stored unsigned, offset by 128.
void encodeSamples(const void *in, int count, const Format &format, unsigned char *bytes);

// The header of a file being written, sizes filled in from the data bytes.
// Plain PCM or float for up to 2 channels, the extensible form beyond; float
// files carry a fact chunk; song information a LIST/INFO chunk.
std::string headerBytes(const Format &format, const qvSongInfo &song, uint64_t dataBytes);

// The largest data chunk a RIFF file can describe behind a header.
uint64_t maxDataBytes(size_t headerSize);

} // namespace qv::wav

#endif
