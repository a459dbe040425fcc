#ifndef QV_TOOLKIT_IMAGE_FILE_H
#define QV_TOOLKIT_IMAGE_FILE_H

#include "base/qvTypes.h"
#include "platform/image/qvDIBInfo.h"

// Image files written through the platform image layer
// (platform/image/qvImageArch.h): PNG, BMP, JPEG, GIF or TIFF. The file appears whole or not at all: it takes its name only once
// every byte was written and flushed, and a failed write (a full disk, a
// file-size limit) leaves the previous file of that name as it was and no
// temporary behind. New files get 0666 less the umask; an existing file's
// permissions stay.

// Writes the pixels of buffer (size bytes, checked against its layout) as
// the file path in the format of type (an index of the layer's type list:
// png, bmp, jpeg, gif, tiff), or by the name's suffix for -1; 1 when the
// whole file was written, else 0.
qvBool qvSaveImageFile(const char *path, int type, const qvDIBitmapBuffer *buffer, long size);

#endif
