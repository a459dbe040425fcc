/*
 * Composes WAV files in memory as strings, so that a test can bend any byte before writing them to
 * disk. Little-endian numbers go into chunk bodies, chunk() wraps a body with its name and size,
 * and riff() wraps the joined chunks into a whole file. save() and load() move such strings to and
 * from disk unchanged.
 */
#ifndef QV_TESTS_WAV_BYTES_H
#define QV_TESTS_WAV_BYTES_H

// RIFF/WAVE files built byte by byte, as the format describes them, for the
// WAV plug-in tests.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace wav_bytes {

// Shifting gives the low byte first on any host; bits above the sixteenth are dropped.
inline std::string le16(uint32_t v)
{
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}

inline std::string le32(uint32_t v)
{
    return le16(v & 0xFFFF) + le16(v >> 16);
}

// The size field counts the body without the padding: "abc" is stored with size 3 but takes 8 + 3
// + 1 = 12 bytes.
inline std::string chunk(const std::string &id, const std::string &body)
{
    std::string out = id + le32(static_cast<uint32_t>(body.size())) + body;
    if (body.size() & 1) out += '\0';
    return out;
}

inline std::string riff(const std::string &chunks)
{
    // The 4 counts the "WAVE" tag, which lies inside the size; the first 8 bytes of the file do
    // not.
    return "RIFF" + le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

constexpr uint16_t pcm = 1;
constexpr uint16_t ieeeFloat = 3;

// The body of a format chunk: plain (16 bytes, 18 with cbSize for floats) or
// extensible (40 bytes).
inline std::string fmtBody(uint16_t code, int channels, uint32_t rate, int bits, bool extensible = false,
                           int validBits = -1)
{
    const uint32_t block = static_cast<uint32_t>(channels * bits / 8);
    std::string body = le16(extensible ? 0xFFFE : code) + le16(static_cast<uint32_t>(channels)) + le32(rate) +
                       le32(rate * block) + le16(block) + le16(static_cast<uint32_t>(bits));
    if (extensible) {
        static const unsigned char tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        // The real sample code moves here, since the first field only says "extensible". The
        // lengths add up to 16 + 2 + 2 + 4 + 2 + 14 = 40 bytes.
        body += le16(22) + le16(static_cast<uint32_t>(validBits < 0 ? bits : validBits)) + le32(0) + le16(code) +
                std::string(reinterpret_cast<const char *>(tail), sizeof tail);
    } else if (code == ieeeFloat) {
        body += le16(0);
    }
    return body;
}

template <class T>
std::string samples(const std::vector<T> &values, int bytes = sizeof(T))
{
    std::string out;
    for (const T &value : values) {
        unsigned char raw[sizeof(T)];
        memcpy(raw, &value, sizeof(T));
        // Takes the first bytes of each value as they lie in memory. On a little-endian host, 3
        // bytes of an int32_t are its low 24 bits, so -1 becomes FF FF FF.
        out.append(reinterpret_cast<const char *>(raw), static_cast<size_t>(bytes));
    }
    return out;
}

inline void save(const std::string &path, const std::string &bytes)
{
    FILE *fp = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), fp);
    fclose(fp);
}

inline std::string load(const std::string &path)
{
    std::string bytes;
    FILE *fp = fopen(path.c_str(), "rb");
    if (fp == nullptr) return bytes;
    char block[4096];
    for (size_t n; (n = fread(block, 1, sizeof block, fp)) > 0;) bytes.append(block, n);
    fclose(fp);
    return bytes;
}

} // namespace wav_bytes

#endif
