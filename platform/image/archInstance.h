#ifndef QV_IMAGE_ARCH_INSTANCE_H
#define QV_IMAGE_ARCH_INSTANCE_H

#include <cstdio>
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

// Writes a GIF with the fixed palette into the stream; pixels are RGBA rows
// top-down.
bool writeFixedPaletteGif(std::FILE *output, const unsigned char *rgba, long width, long height);

} // namespace qv::image

#endif
