/*
 * Builds image files in memory, moves them to and from disk, and holds decoded pixels beside the
 * record that describes them. A test usually asks layout() for a request, lets a back end fill in
 * the size and strides, then constructs an Image from the result to receive the pixels. The two
 * instance classes tie a back end's init and free calls to a scope, so an assertion that returns
 * early still releases the instance.
 */
#ifndef QV_TESTS_IMAGE_TEST_UTIL_H
#define QV_TESTS_IMAGE_TEST_UTIL_H

// Helpers of the image tests: files as bytes, pixel patterns, an instance of
// the platform layer and an open instance of a built-in image plug-in record.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/image/qvDIBInfo.h"
#include "platform/image/qvImageArch.h"
#include "toolkit/image/qvDIBitmapPluginRec.h"

// A file that cannot be opened gives the same empty vector as an empty file.
inline std::vector<unsigned char> fileBytes(const std::string &path)
{
    std::vector<unsigned char> bytes;
    FILE *stream = fopen(path.c_str(), "rb");
    if (stream == nullptr) return bytes;
    unsigned char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, stream)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(stream);
    return bytes;
}

// Truncates an existing file, so tests can reuse one path for samples of different sizes. A failed
// open is silent and shows only when the file is read.
inline void writeBytes(const std::string &path, const std::vector<unsigned char> &bytes)
{
    FILE *stream = fopen(path.c_str(), "wb");
    if (stream == nullptr) return;
    fwrite(bytes.data(), 1, bytes.size(), stream);
    fclose(stream);
}

// Stores the value in host byte order, growing the vector with zeros if the field ends past it.
inline void putU32(std::vector<unsigned char> &bytes, size_t offset, uint32_t value)
{
    if (bytes.size() < offset + 4) bytes.resize(offset + 4);
    memcpy(bytes.data() + offset, &value, 4);
}

inline void putU16(std::vector<unsigned char> &bytes, size_t offset, uint16_t value)
{
    if (bytes.size() < offset + 2) bytes.resize(offset + 2);
    memcpy(bytes.data() + offset, &value, 2);
}

// Unlike the writers this never grows the vector: offset + 4 must lie within it.
inline uint32_t u32At(const std::vector<unsigned char> &bytes, size_t offset)
{
    uint32_t value = 0;
    memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// A plain BMP file (40-byte header, no masks) whose pixel bytes are all fill.
inline std::vector<unsigned char> plainBmp(int32_t width, int32_t height, uint16_t bits, size_t pixelBytes,
                                           unsigned char fill)
{
    // Made whole at once: the headers are written into place, never grown.
    const size_t headers = 14 + 40;
    // pixelBytes is independent of the declared size, so 20000 x 20000 with 12 pixel bytes makes a
    // 66-byte file.
    std::vector<unsigned char> bytes(headers + pixelBytes, fill);
    std::fill(bytes.begin(), bytes.begin() + headers, 0);
    bytes[0] = 'B', bytes[1] = 'M';
    putU32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    putU32(bytes, 10, static_cast<uint32_t>(headers));
    putU32(bytes, 14, 40);
    putU32(bytes, 18, static_cast<uint32_t>(width));
    // A negative height keeps its two's complement bits, -3 becoming 0xFFFFFFFD, which BMP reads
    // as top-down rows.
    putU32(bytes, 22, static_cast<uint32_t>(height));
    putU16(bytes, 26, 1);
    putU16(bytes, 28, bits);
    return bytes;
}

// A buffer in a layout, with its pixel bytes.
struct Image {
    qvDIBitmapBuffer buffer{};
    std::vector<unsigned char> bytes;

    explicit Image(const qvDIBInfo &info) : bytes(static_cast<size_t>(info.line_stride) * info.height, 0)
    {
        buffer.info = info;
        // Points into this object's own vector. Moving an Image keeps the pointer valid; a copy
        // would still point at the source's bytes.
        buffer.pixels = bytes.data();
    }
    long size() const { return static_cast<long>(bytes.size()); }
    // Row 0 is the first in memory, whatever upside_down says. With strides 12 and 3, pixel(1, 2)
    // is byte 27.
    unsigned char *pixel(long x, long y) { return bytes.data() + y * buffer.info.line_stride + x * buffer.info.pixel_stride; }
};

inline qvDIBInfo layout(long format, long width, long height, long upsideDown = 0, long pixelStride = 0)
{
    qvDIBInfo info{};
    info.pixel_format = format;
    info.width = width;
    info.height = height;
    info.upside_down = upsideDown;
    info.bit_size = 8;
    info.pixel_stride = pixelStride != 0 ? pixelStride : qvDIBFormatPixelBytes(format);
    // The helper takes bits per pixel, hence the factor 8.
    info.line_stride = static_cast<long>(qvDIBAlignedRowBytes(width, info.pixel_stride * 8));
    return info;
}

// An instance of a plug-in record, called without the plug-in host.
class RecInstance {
public:
    explicit RecInstance(qvDIBitmapPluginRec *rec) : rec_(rec), instance_(rec->head.init_instance("test")) {}
    ~RecInstance() { rec_->head.free_instance(instance_); }
    // A copy would free the same instance twice.
    RecInstance(const RecInstance &) = delete;
    RecInstance &operator=(const RecInstance &) = delete;

    void *get() const { return instance_; }
    qvDIBitmapPluginRec *rec() const { return rec_; }

private:
    qvDIBitmapPluginRec *rec_;
    void *instance_;
};

inline const qvDIBitmapArchRec *arch() { return qvGetDIBitmapArchRec(); }

// An instance of the platform layer.
class ArchImage {
public:
    ArchImage() : instance_(arch()->init_instance()) {}
    ~ArchImage() { arch()->free_instance(instance_); }
    ArchImage(const ArchImage &) = delete;
    ArchImage &operator=(const ArchImage &) = delete;
    void *get() const { return instance_; }

private:
    void *instance_;
};

#endif
