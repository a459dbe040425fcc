#ifndef QV_IMAGE_ARCH_INSTANCE_H
#define QV_IMAGE_ARCH_INSTANCE_H

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "platform/image/qvDIBInfo.h"

typedef struct _GdkPixbuf GdkPixbuf;

namespace qv::image {

// File types by type index; kTypeCount entries.
enum { kPng, kBmp, kJpeg, kGif, kTiff, kTypeCount };

// One open image of the platform back end.
struct ArchInstance {
    int typeIndex = -1;
    int writeType = -1;          // the encoder chosen when open for writing
    std::FILE *output = nullptr; // the caller's stream write encodes into
    GdkPixbuf *pixbuf = nullptr; // the decoded file while open for reading
    std::string refusal;         // why the last open for reading failed
};

// The type index of a suffix given with its dot (any case), or -1.
int typeOfSuffix(const char *suffix);
// The gdk-pixbuf format name of a type index ("png", "bmp", "jpeg", "tiff").
const char *pixbufFormatName(int type);

long archRead(void *instance, qvDIBitmapBuffer *buffer, long size);
int archWrite(void *instance, const qvDIBitmapBuffer *buffer, long size);
int archOpen(void *instance, const char *name, const char *mode);
int archClose(void *instance);
int archGetInfo(void *instance, qvDIBInfo *info, long *strict);
int archIsSupported(const char *name);

// The rows of a picture, whichever way its height's sign says they lie.
inline long rowsOf(const qvDIBInfo &info) { return info.height < 0 ? -info.height : info.height; }

// Row y (top row first) of a buffer that fits its layout, as straight RGBA
// (alpha not premultiplied, 255 for formats without it): width * 4 bytes.
void straightRow(const qvDIBitmapBuffer *buffer, long y, unsigned char *rgba);
// Room for one such row, or null without the memory.
inline std::unique_ptr<unsigned char[]> rgbaRow(long width)
{
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[static_cast<size_t>(width) * 4]);
}

// Writes the buffer's pixels as a GIF with the fixed palette into the
// stream.
bool writeFixedPaletteGif(std::FILE *output, const qvDIBitmapBuffer *buffer);

} // namespace qv::image

#endif
