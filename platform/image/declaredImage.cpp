#include "platform/image/declaredImage.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#include "platform/image/archInstance.h"

namespace qv::image {
namespace {

constexpr uint64_t unbounded = std::numeric_limits<uint64_t>::max();

uint64_t product(uint64_t a, uint64_t b)
{
    return b != 0 && a > unbounded / b ? unbounded : a * b;
}

uint64_t sum(uint64_t a, uint64_t b)
{
    return a > unbounded - b ? unbounded : a + b;
}

// A file's bytes read as integers of either byte order; a read past the end
// answers 0 and marks the view short.
class Bytes {
public:
    Bytes(const unsigned char *data, size_t size) : data_(data), size_(size) {}

    size_t size() const { return size_; }
    bool has(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
    bool begins(const char *magic) const
    {
        const size_t length = std::strlen(magic);
        return has(0, length) && std::memcmp(data_, magic, length) == 0;
    }
    unsigned byte(uint64_t offset) const { return static_cast<unsigned>(read(offset, 1, false)); }
    uint64_t le(uint64_t offset, int count) const { return read(offset, count, false); }
    uint64_t be(uint64_t offset, int count) const { return read(offset, count, true); }
    uint64_t read(uint64_t offset, int count, bool bigEndian) const
    {
        if (!has(offset, static_cast<uint64_t>(count))) {
            short_ = true;
            return 0;
        }
        uint64_t value = 0;
        for (int i = 0; i < count; i++) {
            const unsigned char b = data_[offset + static_cast<uint64_t>(bigEndian ? i : count - 1 - i)];
            value = value << 8 | b;
        }
        return value;
    }
    // The offset of the first byte of that value from offset on, or size().
    uint64_t find(unsigned char value, uint64_t offset) const
    {
        if (offset >= size_) return size_;
        const void *found = std::memchr(data_ + offset, value, size_ - offset);
        return found != nullptr ? static_cast<uint64_t>(static_cast<const unsigned char *>(found) - data_) : size_;
    }
    bool isShort() const { return short_; }

private:
    const unsigned char *data_;
    size_t size_;
    mutable bool short_ = false;
};

// The rule every format's length check ends in: a small picture always
// fits; a larger one when the bytes it needs at the densest coding are there.
bool fitsIn(uint64_t pixels, uint64_t needed, uint64_t carried)
{
    return pixels <= static_cast<uint64_t>(smallPicturePixels) || needed <= carried;
}

DeclaredImage declared(int type, uint64_t width, uint64_t height)
{
    DeclaredImage image;
    image.type = type;
    image.width = static_cast<int64_t>(std::min<uint64_t>(width, INT64_MAX));
    image.height = static_cast<int64_t>(std::min<uint64_t>(height, INT64_MAX));
    return image;
}

DeclaredImage damaged(int type, const char *why)
{
    DeclaredImage image;
    image.type = type;
    image.damage = why;
    return image;
}

// PNG: the IHDR chunk. Deflate gives at most 1032 bytes for one, so the
// filtered rows can be no longer than 1032 times the file.
DeclaredImage png(const Bytes &bytes)
{
    if (bytes.be(12, 4) != 0x49484452 || bytes.isShort()) return damaged(kPng, "no PNG image header");
    const uint64_t width = bytes.be(16, 4);
    const uint64_t height = bytes.be(20, 4);
    const unsigned depth = bytes.byte(24);
    static const unsigned channelsOfColour[] = {1, 0, 3, 1, 2, 0, 4};
    const unsigned colour = bytes.byte(25);
    const unsigned channels = colour < 7 ? channelsOfColour[colour] : 0;
    if (bytes.isShort() || width == 0 || height == 0 || channels == 0 || depth == 0 || depth > 16) {
        return damaged(kPng, "damaged PNG image header");
    }
    DeclaredImage image = declared(kPng, width, height);
    const uint64_t rowBytes = (width * depth * channels + 7) / 8 + 1;
    image.fits = fitsIn(product(width, height), product(rowBytes, height), product(1032, bytes.size()));
    return image;
}

// BMP: the file and information headers, the latter of one of the sizes its
// versions have, the colour table and the pixels' offset: a decoder reads
// (and skips) as many bytes as the headers claim, so they must be in the
// file. Plain and bit-field rows are all in the file (the last row's padding
// may be missing); run-length coded rows may end early, so those always fit.
DeclaredImage bmp(const Bytes &bytes)
{
    const uint64_t offset = bytes.le(10, 4);
    const uint64_t headerSize = bytes.le(14, 4);
    int64_t width = 0;
    int64_t height = 0;
    uint64_t bits = 0;
    uint64_t compression = 0;
    uint64_t tableBytes = 0;
    static const uint64_t versionSizes[] = {40, 52, 56, 64, 108, 124};
    if (headerSize == 12) {
        width = static_cast<int64_t>(bytes.le(18, 2));
        height = static_cast<int64_t>(bytes.le(20, 2));
        bits = bytes.le(24, 2);
        tableBytes = bits <= 8 ? 3u << bits : 0;
    } else if (std::find(std::begin(versionSizes), std::end(versionSizes), headerSize) != std::end(versionSizes)) {
        width = static_cast<int32_t>(bytes.le(18, 4));
        height = static_cast<int32_t>(bytes.le(22, 4));
        bits = bytes.le(28, 2);
        compression = bytes.le(30, 4);
        const uint64_t colours = bytes.le(46, 4);
        tableBytes = 4 * (colours != 0 ? colours : bits <= 8 ? 1u << bits : 0);
    }
    // A negative height stands for rows stored top row first.
    height = height < 0 ? -height : height;
    if (bytes.isShort() || width <= 0 || height == 0 || !bytes.has(14 + headerSize, tableBytes) ||
        offset > bytes.size()) {
        return damaged(kBmp, "damaged BMP header");
    }
    DeclaredImage image = declared(kBmp, static_cast<uint64_t>(width), static_cast<uint64_t>(height));
    const bool runLength = compression == 1 || compression == 2;
    if (!runLength) {
        const uint64_t lineBits = product(static_cast<uint64_t>(width), bits);
        const uint64_t lastRow = (lineBits + 7) / 8;
        const uint64_t stride = (lineBits + 31) / 32 * 4;
        const uint64_t needed = sum(product(stride, static_cast<uint64_t>(height) - 1), lastRow);
        const uint64_t carried = bytes.size() - offset;
        image.fits = fitsIn(product(image.width, image.height), needed, carried);
    }
    return image;
}

// The data sub-blocks of a GIF block from offset: the offset after them and
// the bytes they carry.
uint64_t afterSubBlocks(const Bytes &bytes, uint64_t offset, uint64_t *carried)
{
    while (bytes.has(offset, 1)) {
        const unsigned length = bytes.byte(offset);
        offset += 1 + length;
        if (carried != nullptr) *carried += length;
        if (length == 0) break;
    }
    return offset;
}

uint64_t colourTableBytes(unsigned flags)
{
    return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0;
}

// GIF: the screen and every frame. A decoder composes the frames on a
// picture of the screen's size, grown to hold frames beyond it. One byte of
// LZW codes (3 bits or more each, a code 4096 pixels at most) yields fewer
// than 4096 * 8 / 3 pixels; 4096 bounds the ratio reached in practice too.
DeclaredImage gif(const Bytes &bytes)
{
    constexpr uint64_t pixelsPerByte = 4096 * 8 / 3;
    uint64_t width = bytes.le(6, 2);
    uint64_t height = bytes.le(8, 2);
    if (bytes.isShort()) return damaged(kGif, "damaged GIF screen descriptor");
    bool framesFit = true;
    for (uint64_t at = 13 + colourTableBytes(bytes.byte(10)); bytes.has(at, 1);) {
        const unsigned introducer = bytes.byte(at);
        if (introducer == 0x21) {
            at = afterSubBlocks(bytes, at + 2, nullptr);
        } else if (introducer == 0x2C && bytes.has(at, 11)) {
            const uint64_t frameWidth = bytes.le(at + 5, 2);
            const uint64_t frameHeight = bytes.le(at + 7, 2);
            // Decoders make a picture of each frame, which cannot be empty.
            if (frameWidth == 0 || frameHeight == 0) return damaged(kGif, "empty GIF frame");
            width = std::max(width, bytes.le(at + 1, 2) + frameWidth);
            height = std::max(height, bytes.le(at + 3, 2) + frameHeight);
            uint64_t carried = 0;
            at = afterSubBlocks(bytes, at + 10 + colourTableBytes(bytes.byte(at + 9)) + 1, &carried);
            const uint64_t pixels = frameWidth * frameHeight;
            framesFit = framesFit && fitsIn(pixels, pixels, product(pixelsPerByte, carried));
        } else {
            break; // the trailer, or bytes a decoder stops at
        }
    }
    if (width == 0 || height == 0) return damaged(kGif, "GIF file without a picture");
    DeclaredImage image = declared(kGif, width, height);
    const uint64_t pixels = width * height;
    image.fits = framesFit && fitsIn(pixels, pixels, product(pixelsPerByte, bytes.size()));
    return image;
}

bool isFrameMarker(unsigned marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// A JPEG frame header (SOFn) whose length field is at offset.
DeclaredImage jpegFrame(const Bytes &bytes, uint64_t at, unsigned marker)
{
    const uint64_t height = bytes.be(at + 3, 2);
    const uint64_t width = bytes.be(at + 5, 2);
    const unsigned components = bytes.byte(at + 7);
    unsigned widest = 1;
    unsigned narrowest = 16;
    for (unsigned i = 0; i < components; i++) {
        const unsigned sampling = bytes.byte(at + 9 + 3 * i);
        const unsigned area = (sampling >> 4) * (sampling & 15);
        widest = std::max(widest, area);
        narrowest = std::min(narrowest, area);
    }
    // A height of 0 is given later (a DNL marker), which decoders refuse.
    // Grey, colour and CMYK pictures have 1, 3 and 4 components; a
    // progressive decoder keeps every component's coefficients.
    if (bytes.isShort() || width == 0 || height == 0 || (components != 1 && components != 3 && components != 4) ||
        narrowest == 0) {
        return damaged(kJpeg, "damaged JPEG frame header");
    }
    // The system's decoder, fed a damaged arithmetic-coded file piece by
    // piece, can spin without end; such files are rare enough to refuse.
    if (marker >= 0xC9) return damaged(kJpeg, "arithmetic-coded JPEG, which is not decoded");
    DeclaredImage image = declared(kJpeg, width, height);
    const bool lossless = (marker & 3) == 3;
    const uint64_t pixelsPerBit = lossless ? 1 : 64 * widest / narrowest;
    const uint64_t pixels = width * height;
    image.fits = fitsIn(pixels, pixels, product(8 * pixelsPerBit, bytes.size()));
    return image;
}

// The offset of the next marker after a scan's coded data from offset: the
// next 0xFF that is neither a stuffed 0xFF byte nor a restart marker.
uint64_t afterCodedData(const Bytes &bytes, uint64_t offset)
{
    for (uint64_t at = bytes.find(0xFF, offset); bytes.has(at, 2); at = bytes.find(0xFF, at + 1)) {
        const unsigned next = bytes.byte(at + 1);
        if (next != 0 && (next < 0xD0 || next > 0xD7)) return at;
    }
    return bytes.size();
}

// JPEG: the frame header and the scans. Every block of the component that
// covers the most pixels per block takes a bit at least (its first DC code);
// samples of a lossless frame take a bit each. Each scan is a pass of the
// decoder over its part of the picture.
DeclaredImage jpeg(const Bytes &bytes)
{
    DeclaredImage image = damaged(kJpeg, "no JPEG frame header before the first scan");
    int64_t scans = 0;
    for (uint64_t at = 2; bytes.has(at, 2) && bytes.byte(at) == 0xFF;) {
        while (bytes.has(at, 1) && bytes.byte(at) == 0xFF) at++;
        const unsigned marker = bytes.byte(at++);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        const uint64_t length = bytes.be(at, 2);
        if (marker == 0xD9 || length < 2) break;
        if (marker == 0xDA) {
            if (image.damage != nullptr) break;
            scans++;
            at = afterCodedData(bytes, at + length);
            continue;
        }
        if (isFrameMarker(marker) && image.damage != nullptr) image = jpegFrame(bytes, at, marker);
        at += length;
    }
    image.passes = std::max<int64_t>(scans, 1);
    return image;
}

// TIFF: the first directory, the one decoders read. The coded strips of
// each compression carry at most so many raw bytes per byte.
struct TiffLayout {
    bool big = false;
    bool bigEndian = false;
};

uint64_t tiffRatio(uint64_t compression)
{
    switch (compression) {
    case 1: return 1;      // none
    case 32773: return 64; // PackBits: 2 bytes repeat one 128 times
    case 5: return 4096;   // LZW
    case 8:
    case 32946: return 1032; // deflate
    default: return unbounded;
    }
}

DeclaredImage tiff(const Bytes &bytes, TiffLayout layout)
{
    auto number = [&](uint64_t at, int count) { return bytes.read(at, count, layout.bigEndian); };
    const int offsetBytes = layout.big ? 8 : 4;
    const uint64_t directory = number(layout.big ? 8 : 4, offsetBytes);
    const uint64_t entries = number(directory, layout.big ? 8 : 2);
    const uint64_t entryBytes = layout.big ? 20 : 12;
    const uint64_t first = directory + (layout.big ? 8 : 2);
    // Each tag as decoders take it: its first entry, of any integer type.
    enum { widthTag, heightTag, bitsTag, compressionTag, samplesTag, tagCount };
    static const uint64_t tags[tagCount] = {256, 257, 258, 259, 277};
    uint64_t values[tagCount] = {0, 0, 1, 1, 1};
    uint64_t counts[tagCount] = {};
    for (uint64_t i = 0; i < entries && bytes.has(first + i * entryBytes, entryBytes); i++) {
        const uint64_t at = first + i * entryBytes;
        const uint64_t *tag = std::find(tags, tags + tagCount, number(at, 2));
        const auto k = static_cast<size_t>(tag - tags);
        if (k == tagCount || counts[k] != 0) continue;
        // BYTE, SHORT, LONG and LONG8 and their signed twins.
        const uint64_t type = number(at + 2, 2);
        const int valueBytes = type == 1 || type == 6     ? 1
                               : type == 3 || type == 8   ? 2
                               : type == 4 || type == 9   ? 4
                               : type == 16 || type == 17 ? 8
                                                          : 0;
        const uint64_t count = number(at + 4, offsetBytes);
        if (valueBytes == 0 || count == 0) return damaged(kTiff, "damaged TIFF image directory");
        const uint64_t valueAt = at + 4 + static_cast<uint64_t>(offsetBytes);
        const bool inPlace = product(count, static_cast<uint64_t>(valueBytes)) <= static_cast<uint64_t>(offsetBytes);
        values[k] = number(inPlace ? valueAt : number(valueAt, offsetBytes), valueBytes);
        counts[k] = count;
    }
    const uint64_t width = values[widthTag];
    const uint64_t height = values[heightTag];
    const uint64_t bits = values[bitsTag];
    const uint64_t compression = values[compressionTag];
    const uint64_t samples = values[samplesTag];
    const uint64_t bitsListed = std::max<uint64_t>(counts[bitsTag], 1);
    if (width == 0 || height == 0 || bits == 0 || bits > 64 || samples == 0 || samples > 64 ||
        (bitsListed != 1 && bitsListed != samples)) {
        return damaged(kTiff, "damaged TIFF image directory");
    }
    DeclaredImage image = declared(kTiff, width, height);
    const uint64_t pixels = product(width, height);
    const uint64_t rowBytes = (product(width, bits * samples) + 7) / 8;
    const uint64_t raw = product(rowBytes, height);
    if (compression == 6 || compression == 7) {
        image.fits = fitsIn(pixels, pixels, product(8 * 64 * 16, bytes.size())); // JPEG, as above
    } else if (compression == 2 || compression == 3 || compression == 4 || compression == 32771) {
        image.fits = fitsIn(pixels, height, product(8, bytes.size())); // fax codes: a bit a row at least
    } else {
        image.fits = fitsIn(pixels, raw, product(tiffRatio(compression), bytes.size()));
    }
    return image;
}

} // namespace

SkippedBytes bitfieldGap(const unsigned char *data, size_t size)
{
    const Bytes bytes(data, size);
    if (!bytes.begins("BM")) return {};
    const uint64_t offset = bytes.le(10, 4);
    const uint64_t headerSize = bytes.le(14, 4);
    const uint64_t compression = bytes.le(30, 4);
    const uint64_t colours = bytes.le(46, 4);
    // A colour table beside the masks is left as it is.
    if (bytes.isShort() || headerSize < 40 || compression != 3 || colours != 0) return {};
    const uint64_t pixels = 14 + headerSize + (headerSize == 40 ? 12 : 0);
    if (offset <= pixels || offset > size) return {};
    return {pixels, offset - pixels};
}

DeclaredImage declaredImage(const unsigned char *data, size_t size)
{
    const Bytes bytes(data, size);
    if (bytes.begins("\x89PNG\r\n\x1a\n")) return png(bytes);
    if (bytes.begins("BM")) return bmp(bytes);
    if (bytes.begins("GIF87a") || bytes.begins("GIF89a")) return gif(bytes);
    if (bytes.begins("\xFF\xD8\xFF")) return jpeg(bytes);
    for (const bool bigEndian : {false, true}) {
        if (!bytes.begins(bigEndian ? "MM" : "II")) continue;
        const uint64_t version = bytes.read(2, 2, bigEndian);
        if (version == 42) return tiff(bytes, {false, bigEndian});
        // BigTIFF: 8-byte offsets.
        if (version == 43 && bytes.read(4, 2, bigEndian) == 8) return tiff(bytes, {true, bigEndian});
    }
    return {};
}

} // namespace qv::image
