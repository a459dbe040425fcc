#ifndef QV_TESTS_VLF_TEST_UTIL_H
#define QV_TESTS_VLF_TEST_UTIL_H

// Helpers of the parameter-file tests: owned records, file bytes, and the
// reading loop every caller of the reader runs.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/qvBase.h"
#include "matrix/matrix.h"
#include "matrix/mowned.h"
#include "tests/support/base_test_util.h"
#include "vector/vector.h"
#include "velmorin/velmorinFileDefs.h"

using Bytes = std::vector<uint8_t>;
using Values = std::vector<double>;

struct FileCloser {
    void operator()(VelmorinFile *file) const { vlfClose(file); }
};
using FilePtr = std::unique_ptr<VelmorinFile, FileCloser>;
using VectorPtr = qv::OwnedDVector;
using MatrixPtr = qv::OwnedDMatrix;

inline VectorPtr makeVector(const Values &values)
{
    qvDVector x = xdvalloc(static_cast<long>(values.size()));
    std::copy(values.begin(), values.end(), x->data);
    return VectorPtr(x);
}

inline Values valuesOf(const qvDVector x)
{
    return Values(x->data, x->data + x->length);
}

// rows × cols values f(i, j).
template <class F>
MatrixPtr makeMatrix(long rows, long cols, F f)
{
    qvDMatrix m = xdmalloc(rows, cols);
    for (long i = 0; i < rows; i++) {
        for (long j = 0; j < cols; j++) m->data[i][j] = f(i, j);
    }
    return MatrixPtr(m);
}

// A candidate sequence: frames sets of the given vectors.
class Candidates {
public:
    Candidates(long frames, const std::vector<Values> &members) : sets_(static_cast<size_t>(frames))
    {
        for (auto &set : sets_) {
            set = xdvsalloc(static_cast<long>(members.size()));
            for (size_t j = 0; j < members.size(); j++) set->vector[j] = makeVector(members[j]).release();
        }
    }
    // Takes over a sequence read from a file.
    Candidates(qvDVectors *seq, long frames) : sets_(seq, seq + frames) { _xqvFree(seq); }
    ~Candidates()
    {
        for (qvDVectors set : sets_) xdvsfree(set);
    }
    Candidates(const Candidates &) = delete;
    Candidates &operator=(const Candidates &) = delete;

    qvDVectors *data() { return sets_.data(); }
    long frames() const { return static_cast<long>(sets_.size()); }
    qvDVectors operator[](long i) const { return sets_[static_cast<size_t>(i)]; }

private:
    std::vector<qvDVectors> sets_;
};

inline Bytes readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Numbers as a file of either byte order holds them, spelled out byte by byte.
class ByteWriter {
public:
    explicit ByteWriter(bool bigEndian) : big_(bigEndian) {}
    ByteWriter &text(const char *s)
    {
        bytes_.insert(bytes_.end(), s, s + strlen(s));
        return *this;
    }
    ByteWriter &raw(std::initializer_list<uint8_t> b)
    {
        bytes_.insert(bytes_.end(), b);
        return *this;
    }
    ByteWriter &i16(int v) { return number(static_cast<uint64_t>(static_cast<uint16_t>(v)), 2); }
    ByteWriter &i32(long v) { return number(static_cast<uint64_t>(static_cast<uint32_t>(v)), 4); }
    ByteWriter &f64(double v)
    {
        uint64_t bits;
        memcpy(&bits, &v, sizeof bits);
        return number(bits, 8);
    }
    const Bytes &bytes() const { return bytes_; }

private:
    ByteWriter &number(uint64_t v, int width)
    {
        for (int i = 0; i < width; i++) {
            const int shift = 8 * (big_ ? width - 1 - i : i);
            bytes_.push_back(static_cast<uint8_t>(v >> shift));
        }
        return *this;
    }
    bool big_;
    Bytes bytes_;
};

// A little-endian 44-byte WAV header and the samples, of the given format
// tag (1 integer, 3 float), bits and rate field.
inline Bytes waveBytes(uint32_t rate, int tag, int bits, const std::vector<double> &samples)
{
    const uint32_t bytesPerSample = static_cast<uint32_t>(bits) / 8;
    const auto dataSize = static_cast<uint32_t>(samples.size()) * bytesPerSample;
    ByteWriter w(false);
    w.text("RIFF").i32(36 + dataSize).text("WAVEfmt ").i32(16).i16(tag).i16(1);
    w.i32(static_cast<long>(rate)).i32(static_cast<long>(rate * bytesPerSample)).i16(static_cast<int>(bytesPerSample));
    w.i16(bits).text("data").i32(dataSize);
    for (double v : samples) {
        if (tag == 3) {
            const auto f = static_cast<float>(v);
            uint32_t word;
            std::memcpy(&word, &f, sizeof word);
            w.i32(static_cast<long>(word));
        } else {
            w.i16(static_cast<int>(std::lround(v * 32767.0)));
        }
    }
    return w.bytes();
}

// What a reading loop found: each chunk's id and whether its loader gave a
// result. Unknown chunks are skipped.
struct ReadOutcome {
    bool opened = false;
    bool header = false;
    std::vector<std::string> loaded;
    std::vector<std::string> refused;
    int rounds = 0;
};

inline ReadOutcome readAll(const std::string &path)
{
    ReadOutcome outcome;
    FilePtr file(vlfOpen(path.c_str(), "r"));
    if (!file) return outcome;
    outcome.opened = true;
    outcome.header = vlfLoadHeader(file.get(), nullptr) == QV_TRUE;
    char id[5];
    long size = 0;
    // A reader that never moves on would spin here; the cap turns that into
    // a test failure.
    while (vlfLoadChunkInfo(file.get(), id, &size) && outcome.rounds++ < 100) {
        const std::string chunk = id;
        bool ok = true;
        if (chunk == "F0  " || chunk == "UVF0" || chunk == "PRLV") {
            VectorPtr x(xvlfLoadF0(file.get(), nullptr, nullptr, nullptr));
            ok = x != nullptr;
        } else if (chunk == "F0CN") {
            long frames = 0;
            qvDVectors *seq = xvlfLoadF0Candidates(file.get(), &frames, nullptr, nullptr, nullptr);
            ok = seq != nullptr;
            if (seq != nullptr) Candidates owned(seq, frames);
        } else if (chunk == "AP  " || chunk == "APSG" || chunk == "SPEC") {
            MatrixPtr m(xvlfLoadSpecgram(file.get(), nullptr, nullptr, nullptr, nullptr));
            ok = m != nullptr;
        } else {
            ok = vlfSkipChunk(file.get(), size) == QV_TRUE;
        }
        (ok ? outcome.loaded : outcome.refused).push_back(chunk);
    }
    return outcome;
}

// The values of a parameter file's F0 and periodicity chunks and of its
// matrix chunks (rows one after another), by chunk id; other chunks are
// skipped. Empty when the file cannot be read.
inline std::map<std::string, Values> chunkValues(const std::string &path)
{
    std::map<std::string, Values> values;
    FilePtr file(vlfOpen(path.c_str(), "r"));
    if (!file || !vlfLoadHeader(file.get(), nullptr)) return values;
    char id[5];
    long size = 0;
    while (vlfLoadChunkInfo(file.get(), id, &size)) {
        const std::string chunk = id;
        if (chunk == "F0  " || chunk == "UVF0" || chunk == "PRLV") {
            VectorPtr x(xvlfLoadF0(file.get(), nullptr, nullptr, nullptr));
            if (x != nullptr) values[chunk] = valuesOf(x.get());
        } else if (chunk == "AP  " || chunk == "APSG" || chunk == "SPEC") {
            MatrixPtr m(xvlfLoadSpecgram(file.get(), nullptr, nullptr, nullptr, nullptr));
            for (long i = 0; m != nullptr && i < m->row; i++) {
                values[chunk].insert(values[chunk].end(), m->data[i], m->data[i] + m->col);
            }
        } else if (!vlfSkipChunk(file.get(), size)) {
            break;
        }
    }
    return values;
}

#endif
