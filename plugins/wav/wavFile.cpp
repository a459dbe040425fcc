/*
 * Turns RIFF/WAVE bytes into samples and back. Reading starts with readLayout, which walks the
 * chunks, hands the format chunk to readFormat and a LIST/INFO chunk to readInfo, and reports
 * where the data lie; decodeSamples then converts raw bytes by that format. Writing goes the other
 * way through headerBytes and encodeSamples. Both directions share the infoFields table and
 * sampleBytes, so a change there affects both. No state is kept between calls.
 */
#include "plugins/wav/wavFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace qv::wav {

namespace {

constexpr uint16_t formatPcm = 1;
constexpr uint16_t formatFloat = 3;
constexpr uint16_t formatExtensible = 0xFFFE;

// Compressed samples, which the reader does not decode, by the format code
// that declares them.
struct CompressedFormat {
    uint16_t code;
    const char *name;
};
constexpr CompressedFormat compressedFormats[] = {{2, "ADPCM"}, {6, "A-law"}, {7, "mu-law"}, {0x11, "ADPCM"}};

// A file name as one shell word: as it is when no shell reads any of its
// characters specially, else in single quotes (a quote in it as '\'').
std::string shellWord(const std::string &name)
{
    const auto plain = [](unsigned char c) { return std::isalnum(c) != 0 || std::strchr("%+,-./:=@_", c) != nullptr; };
    if (!name.empty() && std::all_of(name.begin(), name.end(), plain)) return name;
    std::string word = "'";
    // A quote closes the quoted part, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    for (const char c : name) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// The converted copy of a file, beside it: its name without the extension,
// then "-pcm.wav", never the file itself.
std::string pcmCopyName(const std::string &name)
{
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, the start of the name.
    const size_t base = name.find_last_of('/') + 1;
    const size_t dot = name.find_last_of('.');
    // A dot counts only after the first character of the last path component: dir/take.wav gives
    // dir/take-pcm.wav, while a.b/song and .wav keep their whole names before the suffix.
    const size_t end = dot != std::string::npos && dot > base ? dot : name.size();
    return name.substr(0, end) + "-pcm.wav";
}

// Why a format the reader does not take is refused: compressed samples are
// named with the conversion that makes the file readable.
std::string unsupportedFormat(uint16_t code, int bits, const std::string &name)
{
    for (const CompressedFormat &format : compressedFormats) {
        if (format.code != code) continue;
        return std::string(format.name) + " samples (format " + std::to_string(code) +
               ") are not read; convert them to PCM first, as with sox " + shellWord(name) + " -e signed-integer " +
               shellWord(pcmCopyName(name));
    }
    return "unsupported format " + std::to_string(code) + " with " + std::to_string(bits) + " bits";
}

// The 14 bytes that follow the format code in the sub-format GUID of the
// extensible form.
constexpr unsigned char guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t le16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t le32(const unsigned char *p)
{
    // Each byte is widened before its shift; a byte of 0x80 or more shifted by 24 as an int would
    // not fit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void put16(std::string &out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

void put32(std::string &out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

bool readAt(FILE *stream, int64_t offset, void *buffer, size_t size)
{
    return fseeko(stream, offset, SEEK_SET) == 0 && fread(buffer, 1, size, stream) == size;
}

// Song fields and the INFO chunk ids that hold them.
struct InfoField {
    char id[5];
    int bit;
    size_t offset;
    size_t size; // 0 for the track number
};

#define QV_INFO_TEXT(id, bit, name) InfoField{id, bit, offsetof(qvSongInfo, name), sizeof(qvSongInfo::name)}
const InfoField infoFields[] = {
    QV_INFO_TEXT("INAM", QV_SONG_TITLE, title),         QV_INFO_TEXT("IART", QV_SONG_ARTIST, artist),
    QV_INFO_TEXT("IPRD", QV_SONG_ALBUM, album),         QV_INFO_TEXT("IGNR", QV_SONG_GENRE, genre),
    QV_INFO_TEXT("ICRD", QV_SONG_RELEASE, release),     QV_INFO_TEXT("ICOP", QV_SONG_COPYRIGHT, copyright),
    QV_INFO_TEXT("IENG", QV_SONG_ENGINEER, engineer),   QV_INFO_TEXT("ISFT", QV_SONG_SOFTWARE, software),
    QV_INFO_TEXT("ISBJ", QV_SONG_SUBJECT, subject),     QV_INFO_TEXT("ICMT", QV_SONG_COMMENT, comment),
    InfoField{"ITRK", QV_SONG_TRACK, offsetof(qvSongInfo, track), 0},
};
#undef QV_INFO_TEXT

// Fills the song fields from the sub-chunks of a LIST/INFO body.
void readInfo(const std::vector<unsigned char> &body, qvSongInfo &song)
{
    // Starts past the INFO tag. The loop condition leaves room for an id and a size, which keeps
    // the subtraction below from wrapping.
    for (size_t at = 4; at + 8 <= body.size();) {
        const uint32_t size = le32(&body[at + 4]);
        if (size > body.size() - at - 8) break;
        const char *text = reinterpret_cast<const char *>(&body[at + 8]);
        const size_t length = strnlen(text, size);
        for (const InfoField &field : infoFields) {
            if (memcmp(&body[at], field.id, 4) != 0) continue;
            auto *target = reinterpret_cast<char *>(&song) + field.offset;
            if (field.size == 0) {
                // The text may lack a terminator, so atoi works on a bounded copy.
                song.track = atoi(std::string(text, length).c_str());
            } else {
                // Longer text is cut to leave room for the terminator; if an id occurs twice, the
                // later one wins.
                const size_t kept = std::min(length, field.size - 1);
                memcpy(target, text, kept);
                target[kept] = '\0';
            }
            song.info_mask |= field.bit;
        }
        // Chunks start at even offsets: a size of 5 advances 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
}

// Checks the format chunk and takes the format from it.
bool readFormat(const std::vector<unsigned char> &chunk, const std::string &name, Format &format, std::string &error)
{
    // Offsets within the chunk are code 0, channels 2, rate 4, block size 12 and bits 14, hence at
    // least 16 bytes. The byte rate at 8 is not checked.
    if (chunk.size() < 16) {
        error = "format chunk too short";
        return false;
    }
    uint16_t code = le16(&chunk[0]);
    format.channels = le16(&chunk[2]);
    format.sampleRate = le32(&chunk[4]);
    const uint16_t blockAlign = le16(&chunk[12]);
    format.containerBits = le16(&chunk[14]);
    if (code == formatExtensible) {
        // The extension runs from byte 18 to 39, which is 22 bytes, and its last 16 are the
        // sub-format GUID.
        if (chunk.size() < 40 || le16(&chunk[16]) < 22) {
            error = "extensible format chunk too short";
            return false;
        }
        // Fewer valid bits than the container holds are accepted; decoding still uses the full
        // container width.
        const uint16_t validBits = le16(&chunk[18]);
        if (memcmp(&chunk[26], guidTail, sizeof guidTail) != 0 || validBits > format.containerBits) {
            error = "unsupported extensible format";
            return false;
        }
        // The first two bytes of the GUID carry the real code, so the checks below serve both
        // forms.
        code = le16(&chunk[24]);
    }
    if (format.channels == 0) {
        error = "no channels";
        return false;
    }
    if (format.sampleRate == 0) {
        error = "sampling rate of 0";
        return false;
    }
    const int bits = format.containerBits;
    if (code == formatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
        format.encoding = Encoding::pcm;
    } else if (code == formatFloat && (bits == 32 || bits == 64)) {
        format.encoding = Encoding::ieeeFloat;
    } else {
        error = unsupportedFormat(code, bits, name);
        return false;
    }
    // Frames must be packed without padding, since decodeSamples steps by sampleBytes alone:
    // stereo at 16 bits needs a block size of 4.
    if (blockAlign != format.channels * sampleBytes(format)) {
        error = "block size " + std::to_string(blockAlign) + " does not hold " + std::to_string(format.channels) +
                " samples of " + std::to_string(bits) + " bits";
        return false;
    }
    return true;
}

// Copies the bytes because p may be unaligned for T. Their order is kept, so this relies on a
// little-endian host.
template <class T>
T loadLe(const unsigned char *p)
{
    T value;
    memcpy(&value, p, sizeof value);
    return value;
}

} // namespace

int sampleBytes(const Format &format)
{
    return format.containerBits / 8;
}

int hostSampBit(const Format &format)
{
    // 33 keeps 32-bit floats apart from 32-bit integers, and being above 32 it makes hostReadBytes
    // answer 8, the size of the doubles they are decoded to.
    if (format.encoding == Encoding::ieeeFloat) return format.containerBits == 32 ? 33 : 64;
    return format.containerBits;
}

int hostReadBytes(int samp_bit)
{
    if (samp_bit <= 16) return 2;
    if (samp_bit <= 32) return 4;
    return 8;
}

bool readLayout(FILE *stream, int64_t fileSize, const std::string &name, Layout &layout, std::string &error)
{
    // Clears what an earlier file left, so a missing chunk cannot show old values.
    layout = Layout{};
    unsigned char riff[12];
    if (fileSize < 12 || !readAt(stream, 0, riff, sizeof riff) || memcmp(riff, "RIFF", 4) != 0 ||
        memcmp(riff + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    bool haveFormat = false;
    bool haveData = false;
    int64_t dataBytes = 0;
    // The RIFF size is not trusted: streaming writers leave placeholders.
    for (int64_t at = 12; at + 8 <= fileSize;) {
        unsigned char head[8];
        if (!readAt(stream, at, head, sizeof head)) break;
        // Held in 64 bits so that adding it to the offset cannot overflow for any 32-bit chunk
        // size.
        const int64_t size = le32(head + 4);
        const int64_t body = at + 8;
        const int64_t left = fileSize - body;
        // Only the first data chunk counts. The walk goes on behind it, since song information may
        // follow the samples.
        if (memcmp(head, "data", 4) == 0 && !haveData) {
            haveData = true;
            layout.dataOffset = body;
            dataBytes = size;
            if (size > left) {
                // A recording cut short or a placeholder size: the data runs
                // to the end of the file, and no chunk follows.
                layout.truncated = true;
                dataBytes = left;
                break;
            }
        } else if (size > left) {
            break; // a chunk cut off at the end of the file is not read
        } else if (memcmp(head, "fmt ", 4) == 0 && !haveFormat) {
            // readFormat looks no further than byte 39, so 64 bytes are enough however large the
            // chunk claims to be.
            std::vector<unsigned char> chunk(static_cast<size_t>(std::min<int64_t>(size, 64)));
            if (!readAt(stream, body, chunk.data(), chunk.size())) break;
            if (!readFormat(chunk, name, layout.format, error)) return false;
            haveFormat = true;
        } else if (memcmp(head, "LIST", 4) == 0 && size >= 4 && size <= 65536) {
            std::vector<unsigned char> list(static_cast<size_t>(size));
            if (readAt(stream, body, list.data(), list.size()) && memcmp(list.data(), "INFO", 4) == 0)
                readInfo(list, layout.song);
        }
        at = body + size + (size & 1);
    }
    if (!haveFormat) {
        error = "no format chunk";
        return false;
    }
    if (!haveData) {
        error = "no data chunk";
        return false;
    }
    // readFormat has ruled out zero channels and zero bits, so the divisor is at least 1. A
    // partial last frame is dropped: 1003 bytes at 4 per frame give 250 frames.
    layout.frames = dataBytes / (layout.format.channels * sampleBytes(layout.format));
    return true;
}

void decodeSamples(const unsigned char *bytes, int count, const Format &format, void *out)
{
    const int size = sampleBytes(format);
    for (int i = 0; i < count; i++) {
        const unsigned char *p = bytes + static_cast<size_t>(i) * static_cast<size_t>(size);
        if (format.encoding == Encoding::ieeeFloat) {
            const double value = size == 4 ? static_cast<double>(loadLe<float>(p)) : loadLe<double>(p);
            static_cast<double *>(out)[i] = value;
        } else if (size == 1) {
            // 128 is silence in 8-bit files: bytes 0, 128 and 255 become -128, 0 and 127.
            static_cast<int16_t *>(out)[i] = static_cast<int16_t>(p[0] - 128);
        } else if (size == 2) {
            static_cast<int16_t *>(out)[i] = loadLe<int16_t>(p);
        } else if (size == 3) {
            const uint32_t value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                   static_cast<uint32_t>(p[2]) << 16;
            // Extends the sign of 24 bits: 0xFFFFFF flips to 0x7FFFFF, and taking away 0x800000
            // leaves -1.
            static_cast<int32_t *>(out)[i] = static_cast<int32_t>(value ^ 0x800000u) - 0x800000;
        } else {
            static_cast<int32_t *>(out)[i] = loadLe<int32_t>(p);
        }
    }
}

void encodeSamples(const void *in, int count, const Format &format, unsigned char *bytes)
{
    const int size = sampleBytes(format);
    for (int i = 0; i < count; i++) {
        unsigned char *p = bytes + static_cast<size_t>(i) * static_cast<size_t>(size);
        if (format.encoding == Encoding::ieeeFloat) {
            if (size == 4) memcpy(p, &static_cast<const float *>(in)[i], 4);
            else memcpy(p, &static_cast<const double *>(in)[i], 8);
        } else if (size == 1) {
            // Unsigned with its zero at 128, from 16-bit integers at 8-bit
            // scale.
            const int value = static_cast<const int16_t *>(in)[i] + 128;
            // Input beyond 8-bit scale is clipped: 200 gives 328 and is stored as 255.
            p[0] = static_cast<unsigned char>(std::clamp(value, 0, 255));
        } else if (size == 2) {
            memcpy(p, &static_cast<const int16_t *>(in)[i], 2);
        } else {
            const auto value = static_cast<uint32_t>(static_cast<const int32_t *>(in)[i]);
            // Writes the low byte first and stops after size bytes, so a 24-bit sample drops its
            // top byte: -2 becomes FE FF FF.
            for (int b = 0; b < size; b++) p[b] = static_cast<unsigned char>(value >> (8 * b));
        }
    }
}

std::string headerBytes(const Format &format, const qvSongInfo &song, uint64_t dataBytes)
{
    const bool extensible = format.channels > 2;
    const uint16_t code = format.encoding == Encoding::ieeeFloat ? formatFloat : formatPcm;
    // Channels and container bits must not be zero, as the fact chunk divides by this.
    const uint32_t blockAlign = static_cast<uint32_t>(format.channels * sampleBytes(format));

    std::string fmt;
    put16(fmt, extensible ? formatExtensible : code);
    put16(fmt, static_cast<uint32_t>(format.channels));
    put32(fmt, format.sampleRate);
    put32(fmt, format.sampleRate * blockAlign);
    put16(fmt, blockAlign);
    put16(fmt, static_cast<uint32_t>(format.containerBits));
    if (extensible) {
        // The extension holds 2 bytes of valid bits, 4 of speaker mask and a 16-byte GUID, 22 in
        // all, which makes the chunk 40 bytes.
        put16(fmt, 22);
        put16(fmt, static_cast<uint32_t>(format.containerBits));
        put32(fmt, 0); // no speaker positions
        put16(fmt, code);
        fmt.append(reinterpret_cast<const char *>(guidTail), sizeof guidTail);
    } else if (format.encoding == Encoding::ieeeFloat) {
        put16(fmt, 0);
    }

    std::string chunks = "fmt ";
    put32(chunks, static_cast<uint32_t>(fmt.size()));
    chunks += fmt;
    if (format.encoding == Encoding::ieeeFloat) {
        chunks += "fact";
        put32(chunks, 4);
        put32(chunks, static_cast<uint32_t>(dataBytes / blockAlign));
    }
    std::string info;
    for (const InfoField &field : infoFields) {
        if ((song.info_mask & field.bit) == 0) continue;
        std::string text;
        if (field.size == 0) {
            text = std::to_string(song.track);
        } else {
            const char *value = reinterpret_cast<const char *>(&song) + field.offset;
            text.assign(value, strnlen(value, field.size));
        }
        // Terminator and padding are part of the stored size: "Song" takes 4 + 1 bytes and is
        // padded to 6. Sub-chunk sizes are thus even and need no pad byte outside them.
        text += '\0';
        if (text.size() & 1) text += '\0';
        info.append(field.id, 4);
        put32(info, static_cast<uint32_t>(text.size()));
        info += text;
    }
    if (!info.empty()) {
        chunks += "LIST";
        put32(chunks, static_cast<uint32_t>(info.size() + 4));
        chunks += "INFO" + info;
    }
    chunks += "data";
    put32(chunks, static_cast<uint32_t>(dataBytes));

    std::string header = "RIFF";
    // The 4 is the WAVE tag. A pad byte for odd data is counted here but is not in the header, so
    // the writer has to add it after the samples. Stereo 16-bit without song fields has a 44-byte
    // header and a RIFF size of 36 plus the data.
    put32(header, static_cast<uint32_t>(4 + chunks.size() + dataBytes + (dataBytes & 1)));
    header += "WAVE" + chunks;
    return header;
}

// headerSize must be at least 8. The final 1 is kept for the pad byte: a 44-byte header leaves
// 4294967295 - 36 - 1 = 4294967258 bytes.
uint64_t maxDataBytes(size_t headerSize)
{
    // The RIFF size counts everything after its own field, pad byte included.
    return 0xFFFFFFFFu - (headerSize - 8) - 1;
}

} // namespace qv::wav
