#ifndef QV_IMAGE_CHECKED_IMAGE_H
#define QV_IMAGE_CHECKED_IMAGE_H

// Image files decoded only after their own headers were checked: the content
// must be a PNG, BMP, JPEG, GIF or TIFF file (whatever its name), and the
// picture it declares within the pixel limit of every reader and writer
// (QV_DIB_MAX_PIXELS) and carried by the file's length. Only the decoder of
// the format found sees the bytes, so no other format a system library
// knows (icons, vector drawings that reach for other files, ...) is ever
// decoded.

#include <string>

#include "platform/image/qvDIBInfo.h"

typedef struct _GdkPixbuf GdkPixbuf;

namespace qv::image {

// Files longer than this are not read: longer than any file a writer makes
// of a picture within the pixel limit, at four bytes a pixel at the most
// (RGBA rows, or 24-bit BMP rows of one pixel padded to four) and a fourth
// more for row filters, headers and tables.
constexpr long long imageFileByteLimit = QV_DIB_MAX_PIXELS * 5LL;

struct CheckedImage {
    int type = -1;       // the format found, once the file was read
    std::string refusal; // why the file is refused, empty when it is not
};

// Reads and checks the file without decoding it.
CheckedImage checkImageFile(const char *path);

// Decodes a file that passes the checks into a new pixbuf (the caller
// unrefs it), or answers null with the reason in checked->refusal.
// checked->type is the format found.
GdkPixbuf *decodeImageFile(const char *path, CheckedImage *checked);

} // namespace qv::image

#endif
