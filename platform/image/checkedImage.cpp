#include "platform/image/checkedImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/image/archInstance.h"
#include "platform/image/declaredImage.h"
#include "platform/image/pixbufFile.h"

namespace qv::image {
namespace {

template <class... Args>
std::string formatted(const char *format, Args... args)
{
    const int length = std::snprintf(nullptr, 0, format, args...);
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.pop_back();
    return text;
}

// A file's bytes, left unfilled until the read fills them.
struct FileBytes {
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
};

// The whole of a regular file no longer than the limit, or false with the
// reason. Opened without waiting, so that a FIFO is refused, not waited on.
bool readWhole(const char *path, FileBytes *bytes, std::string *refusal)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *refusal = formatted("cannot open image file %s: %s", path, std::strerror(errno));
        return false;
    }
    struct stat info{};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *refusal = formatted("%s is not an image file", path);
    } else if (info.st_size > imageFileByteLimit) {
        *refusal = formatted("%s: image file longer than %lld bytes", path, imageFileByteLimit);
    } else {
        const auto length = static_cast<size_t>(info.st_size);
        bytes->data.reset(new (std::nothrow) unsigned char[length]);
        if (bytes->data == nullptr) *refusal = formatted("cannot read image file %s: %s", path, std::strerror(ENOMEM));
        while (bytes->data != nullptr && bytes->size < length) {
            const ssize_t n = read(fd, bytes->data.get() + bytes->size, length - bytes->size);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) *refusal = formatted("cannot read image file %s: %s", path, std::strerror(errno));
            if (n <= 0) break;
            bytes->size += static_cast<size_t>(n);
        }
    }
    close(fd);
    return refusal->empty();
}

// Why a declared picture is not decoded, or an empty text.
std::string refusalOf(const DeclaredImage &image, const char *path)
{
    if (image.type < 0) return formatted("%s is not a PNG, BMP, JPEG, GIF or TIFF file", path);
    if (image.damage != nullptr) return formatted("%s: %s", path, image.damage);
    const long long width = image.width;
    const long long height = image.height;
    if (!qvDIBPixelsWithinLimit(width, height)) {
        return formatted("%s: a picture of %lld x %lld pixels is larger than the %lld pixels an image may have", path,
                         width, height, static_cast<long long>(QV_DIB_MAX_PIXELS));
    }
    if (!image.fits) return formatted("%s: file too short for a picture of %lld x %lld pixels", path, width, height);
    if (image.passes > decodedPassPixelLimit / std::max(width * height, 1LL)) {
        return formatted("%s: %lld scans over a picture of %lld x %lld pixels are more than a decoder is let make",
                         path, static_cast<long long>(image.passes), width, height);
    }
    return {};
}

// The system's BMP decoder reads bit-field pixels right after the headers
// and masks, whatever the pixel offset says (the "bmp" plug-in's alpha
// files keep a second copy of the masks there): the bytes between go, and
// the offset follows.
void closeBitfieldGap(FileBytes *bytes)
{
    const SkippedBytes gap = bitfieldGap(bytes->data.get(), bytes->size);
    if (gap.count == 0) return;
    unsigned char *data = bytes->data.get();
    std::memmove(data + gap.at, data + gap.at + gap.count, bytes->size - gap.at - gap.count);
    bytes->size -= gap.count;
    for (int i = 0; i < 4; i++) data[10 + i] = static_cast<unsigned char>(gap.at >> (8 * i));
}

bool checkedBytes(const char *path, FileBytes *bytes, CheckedImage *checked)
{
    *checked = {};
    if (path == nullptr) {
        checked->refusal = "no image file named";
        return false;
    }
    if (!readWhole(path, bytes, &checked->refusal)) return false;
    const DeclaredImage image = declaredImage(bytes->data.get(), bytes->size);
    checked->type = image.type;
    checked->refusal = refusalOf(image, path);
    return checked->refusal.empty();
}

} // namespace

CheckedImage checkImageFile(const char *path)
{
    CheckedImage checked;
    FileBytes bytes;
    checkedBytes(path, &bytes, &checked);
    return checked;
}

GdkPixbuf *decodeImageFile(const char *path, CheckedImage *checked)
{
    FileBytes bytes;
    if (!checkedBytes(path, &bytes, checked)) return nullptr;
    if (checked->type == kBmp) closeBitfieldGap(&bytes);
    // The loader of the format found, and no other.
    GdkPixbuf *pixbuf = pixbufOfBytes(bytes.data.get(), bytes.size, pixbufFormatName(checked->type));
    if (pixbuf == nullptr) checked->refusal = formatted("%s: damaged %s file", path, pixbufFormatName(checked->type));
    return pixbuf;
}

} // namespace qv::image
