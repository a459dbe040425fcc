#ifndef QV_IMAGE_CHECKED_IMAGE_H
#define QV_IMAGE_CHECKED_IMAGE_H

// Image files decoded only after their own headers were checked: the content
// must be a PNG, BMP, JPEG, GIF or TIFF file (whatever its name), and the
// picture it declares within the decoded pixel limit and carried by the
// file's length. Only the decoder of the format found sees the bytes, so no
// other format a system library knows (icons, vector drawings that reach
// for other files, ...) is ever decoded.

#include <string>

typedef struct _GdkPixbuf GdkPixbuf;

namespace qv::image {

// Files longer than this are not read: more than any picture within the
// pixel limit needs.
constexpr long long imageFileByteLimit = 1LL << 28;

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
